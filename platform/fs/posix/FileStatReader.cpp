#include "platform/fs/FileStatReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/StatRecord.h"

namespace fs {

FileStatReader::FileStatReader(std::string folder) : m_folder(std::move(folder)) {
    const NativePath native(m_folder);
    if (!m_folder.empty() && native.Valid()) m_fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileStatReader::~FileStatReader() {
    if (m_fd >= 0) close(m_fd);
}

std::optional<FileStat> FileStatReader::Get(const std::string& relative) const {
    if (m_fd < 0 || relative.empty() || relative.front() == '/') return GetFileStat(m_folder + relative);
    const NativePath native(relative);
    struct stat st {};
    if (!native.Valid() || fstatat(m_fd, native.c_str(), &st, 0) != 0) return std::nullopt;
    return ToFileStat(st);
}

}  // namespace fs
