#pragma once
#include <string>

// Digest text (32 lower-case hex digits) of the file at `path`. The file is opened
// for reading with writing denied to others, so a file still being written elsewhere
// is refused: throws fs::FileException when it cannot be opened or read.
std::string GetFileMD5(const std::string& path);
