#include "platform/fs/FileStatReader.h"

#include <utility>

namespace fs {

// Windows offers no look-up relative to an open folder handle short of the native API, so every
// name is looked up by its whole path; the answers are the same.
FileStatReader::FileStatReader(std::string folder) : m_folder(std::move(folder)) {}

FileStatReader::~FileStatReader() = default;

std::optional<FileStat> FileStatReader::Get(const std::string& relative) const {
    return GetFileStat(m_folder + relative);
}

}  // namespace fs
