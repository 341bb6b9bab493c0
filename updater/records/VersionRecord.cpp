#include "updater/records/VersionRecord.h"

#include <algorithm>

#include "platform/fs/FileException.h"
#include "platform/fs/Profile.h"
#include "platform/text/Text.h"
#include "updater/item/ItemPlace.h"

namespace {

constexpr const char* kSection = "Version";
// The record's value is read into 33 characters: at most 32 take part.
constexpr std::size_t kRecordedKeyLength = 32;

}  // namespace

VersionRecord::VersionRecord(const std::string& folder) : m_path(folder + kFileName) {}

bool VersionRecord::Names(const ItemPlace& package, const std::string& key) const {
    return KeyNames(package.versionLookupKey, key);
}

bool VersionRecord::NamesUnderEitherKey(const ItemPlace& package, const std::string& key) const {
    return KeyNames(package.versionLookupKey, key) || KeyNames(package.versionRecordKey, key);
}

bool VersionRecord::Record(const ItemPlace& package, const std::string& digest) const {
    try {
        return fs::WriteIniString(kSection, package.versionRecordKey, digest, m_path);
    } catch (const fs::FileException&) {
        return false;
    }
}

bool VersionRecord::Forget(const ItemPlace& package, const std::string& key) const {
    bool gone = true;
    for (const std::string* recordKey : {&package.versionLookupKey, &package.versionRecordKey})
        if (KeyNames(*recordKey, key)) gone = fs::DeleteIniKey(kSection, *recordKey, m_path) && gone;
    return gone;
}

bool VersionRecord::KeyNames(const std::string& recordKey, const std::string& key) const {
    std::string recorded = fs::ReadIniString(kSection, recordKey, "", m_path);
    recorded.resize(std::min(recorded.size(), kRecordedKeyLength));
    return text::EqualsNoCase(recorded, key);
}
