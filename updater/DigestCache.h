#pragma once
// The installed files' digests, kept beside the version record so that the check at every
// lobby start reads only the files that changed. An entry holds a file's system record (size,
// modification and change time, file id) and its digest text. The answer is the same as reading
// the file: any write changes the change time, and an entry whose change time is not older than
// the cache's own writing (a change within the same clock tick) is read again. A cache that is
// missing, damaged or made for another folder is ignored and rebuilt.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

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

    // folder: the program folder, ending with a separator. Loads its cache.
    explicit DigestCache(std::string folder);

    // The digest text of the regular file folder + name whose record is `stat`: the remembered
    // one while it may be trusted, otherwise read from the file and remembered. Throws
    // fs::FileException when the file cannot be read.
    std::string DigestOf(const std::string& name, const fs::FileStat& stat);

    // The remembered digest while it may be trusted for a file whose record is `stat`, else
    // nullopt (the file must be read, and its digest remembered).
    std::optional<std::string> Trusted(const std::string& name, const fs::FileStat& stat);

    // Remembers a digest worked out elsewhere (while the file was downloaded).
    void Remember(const std::string& name, const fs::FileStat& stat, const std::string& digest);

    // Writes the cache when it changed: a new file renamed over the old one, so a reader sees
    // the old cache or the new one. dropUnused leaves out the entries no call asked for since
    // the load (files the release no longer has). A failure leaves the old cache; it only costs
    // reading the files again.
    void Save(bool dropUnused);

private:
    struct Entry {
        fs::FileStat stat;
        std::string digest;
        bool used = false;
    };

    void Load();
    bool Parse(const std::string& text);
    std::string Header() const;
    std::string Serialise(bool dropUnused) const;

    std::string m_folder;
    std::string m_path;
    std::unordered_map<std::string, Entry> m_entries;
    std::int64_t m_writtenNs = 0;  // modification time of the loaded cache file
    bool m_changed = false;
};
