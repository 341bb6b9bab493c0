#pragma once
// A new regular file open for writing, as made by Folder::CreateNewFile. The destructor closes it.
#include <cstddef>

#include "platform/fs/FileTimes.h"

namespace fs {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    bool IsOpen() const { return m_fd >= 0; }

    // Writes all size bytes; false (errno set) when that failed, the disk being full included.
    bool Write(const void* data, size_t size);

    // Sets the last access and last write times; kNoFileTime leaves that time as it is.
    // (A creation time cannot be set on this platform.)
    bool SetTimes(FileTime lastAccess, FileTime lastWrite);

    // Closes the file; false when the close reported an error (data may not have been stored).
    bool Close();

private:
    friend class Folder;
    explicit OutputFile(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

}  // namespace fs
