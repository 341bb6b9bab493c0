#include "updater/check/InstalledFiles.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "updater/digest/FileDigest.h"

namespace {
// Below this many files a second thread costs about what it saves.
constexpr std::size_t kFilesWorthASecondThread = 512;
}  // namespace

InstalledFiles::InstalledFiles(std::string folder, DigestCache& cache)
    : m_folder(std::move(folder)), m_stats(m_folder), m_cache(cache), m_workers(m_folder) {}

void InstalledFiles::Look(const std::vector<const std::string*>& names) {
    m_files.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) m_files[i].name = names[i];
    TakeRecords();
    for (File& file : m_files) Dispatch(file);
}

// One record per file, and little else: each is a system call that waits on the kernel's name
// lookup, so with thousands of files a second thread takes the later half meanwhile.
void InstalledFiles::TakeRecords() {
    std::size_t split = m_files.size();
    std::exception_ptr failure;
    std::jthread helper;  // joined when this ends, whichever way
    if (m_files.size() >= kFilesWorthASecondThread && std::thread::hardware_concurrency() > 1) {
        split = m_files.size() / 2;
        try {
            helper = std::jthread([this, split, &failure] {
                try {
                    TakeRecords(split, m_files.size());
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            split = m_files.size();  // no thread to be had: all of them here
        }
    }
    TakeRecords(0, split);
    if (helper.joinable()) helper.join();
    if (failure) std::rethrow_exception(failure);
}

void InstalledFiles::TakeRecords(std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
        File& file = m_files[i];
        const auto stat = m_stats.Get(*file.name);
        file.exists = stat.has_value();
        if (stat) file.stat = *stat;
    }
}

// Only a plain file is digested ahead; anything else is opened when its turn comes, which fails
// as reading it would.
void InstalledFiles::Dispatch(File& file) {
    if (!file.exists || !file.stat.regular) return;
    if (const auto trusted = m_cache.Trusted(*file.name, file.stat)) {
        std::copy(trusted->begin(), trusted->end(), file.digest.begin());
        file.trusted = true;
    } else {
        file.ticket = m_workers.Add(*file.name);
    }
}

void InstalledFiles::Finish() { m_workers.Finish(); }

std::string_view InstalledFiles::DigestOf(std::size_t index) {
    File& file = m_files.at(index);
    if (file.trusted) return std::string_view(file.digest.data(), file.digest.size());
    if (file.ticket == kNoTicket) {
        file.readWhenAsked = GetFileMD5(m_folder + *file.name);
        return file.readWhenAsked;
    }
    const DigestWorkers::Answer& answer = m_workers.AnswerOf(file.ticket);
    if (answer.failure) std::rethrow_exception(answer.failure);
    m_cache.Remember(*file.name, file.stat, answer.digest);
    return answer.digest;
}
