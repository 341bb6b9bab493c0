#pragma once
// The system's stat record in the form the rest of the program keys on.
#include <sys/stat.h>

#include "platform/fs/FileStat.h"

namespace fs {

FileStat ToFileStat(const struct stat& st);

}  // namespace fs
