// The manifest body as the updater reads it: parsed by the hardened XML document, every item
// element read for name, size and key, the name put through the item-name rules and given its
// place. Checks that every path of a name the rules accept stays inside the program folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/text/Text.h"
#include "platform/xml/Document.h"
#include "updater/item/ItemName.h"
#include "updater/item/ItemPlace.h"

namespace {

// A backslash that stands alone; the trail byte of a double-byte character may be 0x5C too.
bool HasSingleByteBackslash(std::string_view path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (text::IsLeadByte(static_cast<unsigned char>(path[i])))
            ++i;
        else if (path[i] == '\\')
            return true;
    }
    return false;
}

// A path below a folder: relative, native separators only, never climbing out.
void CheckStaysInside(const std::string& path) {
    fuzz::Check(path.empty() || path.front() != '/', "an accepted name gives a relative path", path);
    fuzz::Check(!HasSingleByteBackslash(path), "a local path has native separators only", path);
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        fuzz::Check(std::string_view(path).substr(start, end - start) != "..", "an accepted name climbs out", path);
        start = end + 1;
    }
}

void ReadItem(const xml::Node& node) {
    if (!node.IsElement()) return;
    const auto name = node.GetAttributeUtf8("name");
    const auto size = node.GetAttributeUtf8("size");
    const auto key = node.GetAttributeUtf8("key");
    if (size) ItemName::ParseSize(*size);
    if (!name || !key) return;
    const std::string narrow = text::FromUtf8(*name);
    text::FromUtf8(*key);
    if (ItemName::IsUnsafe(narrow) || !ItemName::FitsQueueRecord(narrow)) return;
    const ItemPlace place = ItemPlace::Of(narrow, "Quillarn");
    fuzz::Check(!place.localPath.empty(), "an accepted name gives a path", narrow);
    CheckStaysInside(place.localPath);
    CheckStaysInside(place.installedPath);
    CheckStaysInside(place.packageFolder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto document = xml::Document::Parse(body);
    if (!document) return 0;
    document->Root().NameUtf8();
    for (const xml::Node& node : document->SelectNodes("/manifest/velmora/item")) ReadItem(node);
    return 0;
}
