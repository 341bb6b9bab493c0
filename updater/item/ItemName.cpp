#include "updater/item/ItemName.h"

#include "platform/fs/Path.h"
#include "platform/text/Text.h"
#include "updater/rules/NameSafety.h"

namespace ItemName {

bool IsUnsafe(std::string_view name) { return rules::FindUnsafeName(name) != rules::UnsafeName::kNone; }

bool LostInConversion(std::string_view name) {
    return name.find('?') != std::string_view::npos || !text::ToUtf8Strict(name);
}

bool FitsQueueRecord(std::string_view name) { return name.size() < kQueueRecordSize; }

bool IsPackage(std::string_view name) { return text::EqualsNoCase(fs::FindExtension(name), ".zip"); }

std::string VersionRecordBase(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::string PackageRecordKey(std::string_view name) { return fs::RemoveExtension(name); }

std::string ToLocalPath(std::string_view name) {
    std::string path(name);
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (text::IsLeadByte(static_cast<unsigned char>(path[i])))
            ++i;  // the second byte of a double-byte character may be 0x5C: no separator
        else if (fs::IsSeparator(path[i]))
            path[i] = fs::kSeparator;
    }
    return path;
}

std::optional<std::uint32_t> ParseSize(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return std::uint32_t(value);
}

}  // namespace ItemName
