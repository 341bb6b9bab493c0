#pragma once
// The records of many files below one folder. Where the system can look a name up from an open
// folder (POSIX systems), each name is, not again through every folder above it: the check at
// every lobby start asks for thousands. Elsewhere every name is looked up by its whole path.
#include <optional>
#include <string>

#include "platform/fs/FileStat.h"
#include "platform/fs/NativeHandle.h"

namespace fs {

class FileStatReader {
public:
    // folder: ends with a separator. When it cannot be opened, every name is looked up by its
    // whole path, with the same answers.
    explicit FileStatReader(std::string folder);
    ~FileStatReader();
    FileStatReader(const FileStatReader&) = delete;
    FileStatReader& operator=(const FileStatReader&) = delete;

    // What GetFileStat(folder + relative) gives.
    std::optional<FileStat> Get(const std::string& relative) const;

private:
    std::string m_folder;
    NativeHandle m_folderHandle = kNoNativeHandle;  // stays kNoNativeHandle where it is not used
};

}  // namespace fs
