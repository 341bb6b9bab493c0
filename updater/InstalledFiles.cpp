#include "updater/InstalledFiles.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "updater/digest/FileDigest.h"

InstalledFiles::InstalledFiles(std::string folder, DigestCache& cache, std::size_t expectedFiles)
    : m_folder(std::move(folder)), m_stats(m_folder), m_cache(cache), m_workers(m_folder) {
    m_files.reserve(expectedFiles);
}

std::size_t InstalledFiles::Look(const std::string& name) {
    File& file = m_files.emplace_back();
    file.name = &name;
    const auto stat = m_stats.Get(name);
    file.exists = stat.has_value();
    if (stat) file.stat = *stat;
    // Only a plain file is digested ahead; anything else is opened when its turn comes, which
    // fails as reading it would.
    if (file.exists && file.stat.regular) {
        if (const auto trusted = m_cache.Trusted(name, file.stat)) {
            std::copy(trusted->begin(), trusted->end(), file.digest.begin());
            file.trusted = true;
        } else {
            file.ticket = m_workers.Add(name);
        }
    }
    return m_files.size() - 1;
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
