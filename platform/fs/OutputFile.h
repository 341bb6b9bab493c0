#pragma once
// A new regular file open for writing, as made by Folder::CreateNewFile. The destructor closes it.
#include <cstddef>

#include "platform/fs/FileTimes.h"
#include "platform/fs/NativeHandle.h"

namespace fs {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    bool IsOpen() const { return m_handle != kNoNativeHandle; }

    // Writes all size bytes; false (fs::LastError() set) when that failed, the disk being full included.
    bool Write(const void* data, size_t size);

    // Sets the last access and last write times; kNoFileTime leaves that time as it is.
    // (The creation time is left as the system set it.)
    bool SetTimes(FileTime lastAccess, FileTime lastWrite);

    // Closes the file; false when the close reported an error (data may not have been stored).
    bool Close();

private:
    friend class Folder;
    explicit OutputFile(NativeHandle handle) : m_handle(handle) {}

    NativeHandle m_handle = kNoNativeHandle;
};

}  // namespace fs
