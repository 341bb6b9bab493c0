#include "updater/InstalledFiles.h"

#include <exception>
#include <utility>

#include "updater/digest/FileDigest.h"

InstalledFiles::InstalledFiles(std::string folder, DigestCache& cache)
    : m_folder(std::move(folder)), m_stats(m_folder), m_cache(cache), m_workers(m_folder) {}

std::size_t InstalledFiles::Look(std::string name) {
    File file;
    file.stat = m_stats.Get(name);
    // Only a plain file is digested ahead; anything else is opened when its turn comes, which
    // fails as reading it would.
    if (file.stat && file.stat->regular) {
        file.trusted = m_cache.Trusted(name, *file.stat);
        if (!file.trusted) file.ticket = m_workers.Add(name);
    }
    file.name = std::move(name);
    m_files.push_back(std::move(file));
    return m_files.size() - 1;
}

void InstalledFiles::Finish() { m_workers.Finish(); }

std::string InstalledFiles::DigestOf(std::size_t index) {
    const File& file = m_files.at(index);
    if (file.trusted) return *file.trusted;
    if (file.ticket == kNoTicket) return GetFileMD5(m_folder + file.name);
    const DigestWorkers::Answer& answer = m_workers.AnswerOf(file.ticket);
    if (answer.failure) std::rethrow_exception(answer.failure);
    m_cache.Remember(file.name, *file.stat, answer.digest);
    return answer.digest;
}
