#pragma once
// What a publication did to the site (or, in a dry run, would do): the summary printed for people
// and, with --json, for CI.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/ManifestItem.h"
#include "tools/publish/ReleaseItem.h"

namespace publish {

struct PublishedItem {
    enum class State { added, changed, kept };

    State state = State::added;
    ReleaseItem::Kind kind = ReleaseItem::Kind::plainFile;
    ManifestItem entry;      // name always; size and digests once the site file is known
    bool described = false;  // false in a dry run for an item that would be written anew
};

struct Publication {
    bool dryRun = false;
    std::filesystem::path site;
    std::vector<PublishedItem> items;          // by name
    std::vector<ManifestItem> removed;         // left the release this time; their site files go
    std::vector<std::string> earlierRemovals;  // listed as removed since an earlier publication
    bool siteChanged = false;                  // any file of the site written or deleted (or it would be)
    bool manifestWritten = false;              // a new update.xml (or it would be)
    std::uint64_t serial = 0;                  // the manifest's, new or unchanged
    std::optional<std::uint64_t> previousSerial;
    std::string expires;                   // empty: none
    std::optional<std::string> publicKey;  // the signing key's text when the manifest is signed
    bool signatureRemoved = false;
    std::vector<std::string> warnings;

    std::size_t Count(PublishedItem::State state) const;
};

}  // namespace publish
