#pragma once
// The installed files' digests, kept beside the version record so that the check at every
// lobby start reads only the files that changed. An entry holds a file's system record (size,
// modification and change time, file id) and its digest text. The answer is the same as reading
// the file: any write changes the change time, and an entry whose change time is not older than
// the cache's own writing (a change within the same clock tick) is read again. A cache that is
// missing, damaged or made for another folder is ignored and rebuilt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/fs/FileStat.h"

// A download whose digest was checked against its key: the installation records it once the
// file is in place, so the next check need not read it again.
struct VerifiedDownload {
    std::int32_t index = 0;  // of the item in the queue
    fs::FileStat stat;       // of the received file, taken after it was closed
    std::string digest;      // digest text of the received bytes
};

class DigestCache {
public:
    static constexpr const char* kFileName = "verinfo.digests";
    static constexpr std::size_t kDigestLength = 32;  // of a digest text

    // folder: the program folder, ending with a separator. Loads its cache.
    explicit DigestCache(std::string folder);

    // The digest text of the regular file folder + name whose record is `stat`: the remembered
    // one while it may be trusted, otherwise read from the file and remembered. Throws
    // fs::FileException when the file cannot be read.
    std::string DigestOf(std::string_view name, const fs::FileStat& stat);

    // The remembered digest while it may be trusted for a file whose record is `stat`, else
    // nullopt (the file must be read, and its digest remembered). The text stays valid until
    // the next Remember.
    std::optional<std::string_view> Trusted(std::string_view name, const fs::FileStat& stat);

    // Remembers a digest worked out elsewhere (while the file was downloaded).
    void Remember(std::string_view name, const fs::FileStat& stat, std::string_view digest);

    // Writes the cache when it changed: a new file renamed over the old one, so a reader sees
    // the old cache or the new one. dropUnused leaves out the entries no call asked for since
    // the load (files the release no longer has). A failure leaves the old cache; it only costs
    // reading the files again.
    void Save(bool dropUnused);

private:
    static constexpr std::uint32_t kUnused = UINT32_MAX;
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    struct Entry {
        std::string_view name;  // in the loaded text, or in m_addedNames
        fs::FileStat stat;
        std::array<char, kDigestLength> digest{};
        std::uint32_t firstUse = kUnused;  // order of the first call that asked for it
    };

    void Load();
    bool Parse();
    std::string Header() const;
    std::string Serialise(bool dropUnused) const;
    std::size_t Find(std::string_view name);
    void MarkUsed(Entry& entry);

    std::string m_folder;
    std::string m_path;
    // Entries are views into the loaded text: thousands of them cost no allocation each. They
    // are written in the order the check asks for them, so the next check finds each entry
    // where the previous one was found, without a table of names.
    std::string m_text;
    std::vector<Entry> m_entries;
    std::deque<std::string> m_addedNames;  // names not in the loaded text; a deque keeps them in place
    std::unordered_map<std::string_view, std::size_t> m_index;  // built at the first lookup out of order
    std::size_t m_next = 0;  // where the next lookup in order is expected
    std::uint32_t m_uses = 0;
    std::int64_t m_writtenNs = 0;  // modification time of the loaded cache file
    bool m_changed = false;
};
