#pragma once
// The installed plain files the check asks about. Every file's record is taken first (one system
// call each, on two threads when there are many); then, in manifest order, a file's digest comes
// from the digest cache while the cache vouches for it, and is otherwise read on the digest
// workers while the check looks at the next files. Answers are asked for in the
// same order afterwards, so the check decides item by item as if it had read each file then.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/FileStat.h"
#include "platform/fs/FileStatReader.h"
#include "updater/records/DigestCache.h"
#include "updater/check/DigestWorkers.h"

class InstalledFiles {
public:
    // folder: the program folder, ending with a separator; cache: its digest cache.
    InstalledFiles(std::string folder, DigestCache& cache);

    // Looks at folder + each name, in order: file i is names[i]. The names (local paths) must
    // stay in place while this object lives: a release of thousands of files is not copied name
    // by name. Called once.
    void Look(const std::vector<const std::string*>& names);
    // Waits until every file that had to be read is read.
    void Finish();

    bool Exists(std::size_t index) const { return m_files.at(index).exists; }
    // The digest text of an existing file, valid while this object lives; throws what reading it
    // raised (fs::FileException when it cannot be opened or read). A digest that was read is
    // remembered in the cache.
    std::string_view DigestOf(std::size_t index);

private:
    static constexpr std::size_t kNoTicket = static_cast<std::size_t>(-1);

    struct File {
        const std::string* name = nullptr;
        fs::FileStat stat;
        bool exists = false;
        bool trusted = false;                      // digest holds the cache's text
        std::array<char, DigestCache::kDigestLength> digest{};
        std::size_t ticket = kNoTicket;            // of the workers' read
        std::string readWhenAsked;                 // a file that is not plain is read when its turn comes
    };

    void TakeRecords();
    void TakeRecords(std::size_t first, std::size_t end);
    void Dispatch(File& file);

    std::string m_folder;
    fs::FileStatReader m_stats;
    DigestCache& m_cache;
    DigestWorkers m_workers;
    std::vector<File> m_files;
};
