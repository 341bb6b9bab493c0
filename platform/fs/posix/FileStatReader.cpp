/*
 * Looks up files below one folder through a descriptor held open for the object's lifetime,
 * falling back to whole paths when there is none.
 */
#include "platform/fs/FileStatReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/ErrnoRecord.h"
#include "platform/fs/posix/StatRecord.h"

namespace fs {

FileStatReader::FileStatReader(std::string folder) : m_folder(std::move(folder)) {
    const NativePath native(m_folder);
    // A failed open is not reported here; Get then takes the path route.
    if (!m_folder.empty() && native.Valid()) m_folderHandle = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileStatReader::~FileStatReader() {
    if (m_folderHandle != kNoNativeHandle) close(static_cast<int>(m_folderHandle));
}

std::optional<FileStat> FileStatReader::Get(const std::string& relative) const {
    // Plain joining adds no separator. A leading slash comes here because fstatat would ignore the
    // folder for an absolute name.
    if (m_folderHandle == kNoNativeHandle || relative.empty() || relative.front() == '/')
        return GetFileStat(m_folder + relative);
    const NativePath native(relative);
    struct stat st {};
    if (!native.Valid()) return std::nullopt;
    if (fstatat(static_cast<int>(m_folderHandle), native.c_str(), &st, 0) != 0) {
        RecordErrno();
        return std::nullopt;
    }
    return ToFileStat(st);
}

}  // namespace fs
