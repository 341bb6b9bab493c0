#pragma once
// The installed plain files the check asks about. Each file's record is taken in manifest order;
// its digest comes from the digest cache while the cache vouches for it, and is otherwise read
// on the digest workers while the check looks at the next files. Answers are asked for in the
// same order afterwards, so the check decides item by item as if it had read each file then.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/FileStat.h"
#include "platform/fs/FileStatReader.h"
#include "updater/DigestCache.h"
#include "updater/DigestWorkers.h"

class InstalledFiles {
public:
    // folder: the program folder, ending with a separator; cache: its digest cache.
    InstalledFiles(std::string folder, DigestCache& cache);

    // Looks at folder + name (a local path); returns the file's index.
    std::size_t Look(std::string name);
    // Waits until every file that had to be read is read.
    void Finish();

    bool Exists(std::size_t index) const { return m_files.at(index).stat.has_value(); }
    // The digest text of an existing file; throws what reading it raised (fs::FileException
    // when it cannot be opened or read). A digest that was read is remembered in the cache.
    std::string DigestOf(std::size_t index);

private:
    static constexpr std::size_t kNoTicket = static_cast<std::size_t>(-1);

    struct File {
        std::string name;
        std::optional<fs::FileStat> stat;    // nullopt: nothing there
        std::optional<std::string> trusted;  // the cache's digest
        std::size_t ticket = kNoTicket;      // of the workers' read
    };

    std::string m_folder;
    fs::FileStatReader m_stats;
    DigestCache& m_cache;
    DigestWorkers m_workers;
    std::vector<File> m_files;
};
