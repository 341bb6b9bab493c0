// The manifest check: which items of the site's current release are out of date here.
#include <algorithm>
#include <exception>
#include <mutex>

#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/net/HttpGet.h"
#include "platform/text/Text.h"
#include "platform/xml/Document.h"
#include "updater/CUpdateDlg.h"
#include "updater/digest/FileDigest.h"
#include "updater/ItemName.h"

namespace {

constexpr const char* kItemPath = "/manifest/velmora/item";
// The version record's value is read into 33 characters: at most 32 take part.
constexpr std::size_t kRecordedKeyLength = 32;

struct ManifestItem {
    std::string name;  // code page 936
    std::uint32_t size = 0;
    std::string key;
};

// Raised inside the check for anything that makes the whole check fail.
struct ManifestError {};

ManifestItem ReadItem(const xml::Node& node)
{
    if (!node.IsElement())
        throw ManifestError{};
    auto name = node.GetAttributeUtf8("name");
    auto size = name ? node.GetAttributeUtf8("size") : std::nullopt;
    auto key = size ? node.GetAttributeUtf8("key") : std::nullopt;
    if (!key)
        throw ManifestError{};
    auto parsedSize = ItemName::ParseSize(*size);
    if (!parsedSize)
        throw ManifestError{};
    ManifestItem item{text::FromUtf8(*name), *parsedSize, text::FromUtf8(*key)};
    // A name that leaves the program folder, or that the queue record cannot hold
    // whole (a cut name would fetch and install the wrong file), fails the check.
    if (ItemName::IsUnsafe(item.name) || !ItemName::FitsQueueRecord(item.name))
        throw ManifestError{};
    return item;
}

}  // namespace

int CUpdateDlg::CheckManifest(const std::string& url)
{
    try {
        const net::HttpResponse response = net::HttpGet(url, m_context.manifestTimeouts);
        if (response.status != 200)
            return -1;
        const auto document = xml::Document::Parse(response.body);
        if (!document)
            return -1;

        const std::string versionFile = m_strAppDir + "verinfo.ini";
        for (const xml::Node& node : document->SelectNodes(kItemPath)) {
            const ManifestItem item = ReadItem(node);
            bool stale;
            if (ItemName::IsPackage(item.name)) {
                std::string recorded = fs::GetPrivateProfileString(
                    "Version", ItemName::VersionRecordBase(item.name), "", versionFile);
                recorded.resize(std::min(recorded.size(), kRecordedKeyLength));
                stale = !text::EqualsNoCase(recorded, item.key);
            } else {
                const std::string path = m_strAppDir + ItemName::ToLocalPath(item.name);
                stale = !fs::PathFileExists(path) || GetFileMD5(path) != item.key;
            }
            if (stale) {
                m_nTotalSize += item.size;  // unsigned 32-bit: wraps like the bar's counter
                AddItem(item.name.c_str(), item.key);
            }
        }
        std::lock_guard lock(m_csQueue);
        return int(m_items.size());
    } catch (const ManifestError&) {
        return -1;
    } catch (const std::exception&) {
        return -1;
    }
}
