#include "updater/digest/FileDigest.h"

#include "platform/fs/File.h"
#include "updater/digest/Md5.h"

#include <memory>

namespace {
// Reads in 64 KiB pieces: memory stays flat whatever the file's size, and a system
// call per KiB would cost more time than the digest itself.
constexpr unsigned kReadSize = 64 * 1024;
}  // namespace

std::string GetFileMD5(const std::string& path) {
    fs::File file(path, fs::File::modeRead | fs::File::shareDenyWrite | fs::File::typeBinary);
    Md5 md5;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadSize]);
    for (unsigned got; (got = file.Read(buffer.get(), kReadSize)) > 0;) md5.Update(buffer.get(), got);
    return Md5::ToHex(md5.Final());
}
