// The zip reader and ExtractZip on any bytes as an archive: every entry is listed, then the
// whole archive is unpacked into a package folder that sits alone in its parent. Checks that
// nothing appears outside the package folder and that the current folder is restored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "updater/zip/ExtractZip.h"
#include "updater/zip/ZipReader.h"

namespace {

void ListEntries(const std::string& archive) {
    ZipReaderPtr reader(ZipReader::Open(archive.c_str()));
    if (!reader) return;
    ZipEntry count{};
    if (ZipReader::GetEntry(reader.get(), -1, count) != kZipOk) return;
    for (int i = 0; i < count.index; ++i) {
        ZipEntry entry{};
        ZipReader::GetEntry(reader.get(), i, entry);
        fuzz::Check(std::char_traits<char>::length(entry.name) < sizeof entry.name, "entry name terminated");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& scratch = fuzz::ScratchFolder();
    const std::string archive = scratch + "/package.zip";
    const std::string parent = scratch + "/install";
    const std::string package = parent + "/pkg";
    const std::string start = scratch + "/start";
    std::filesystem::create_directories(start);
    std::filesystem::current_path(start);
    fuzz::WriteFile(archive, data, size);

    ListEntries(archive);
    ExtractZip(archive.c_str(), package.c_str());

    fuzz::Check(std::filesystem::current_path() == start, "current folder restored");
    std::vector<std::string> outside;
    for (const std::string& path : fuzz::TreeOf(parent))
        if (path.rfind("pkg/", 0) != 0) outside.push_back(path);
    fuzz::Check(outside.empty(), "written outside the package folder", fuzz::Describe(outside));
    const std::vector<std::string> current = fuzz::TreeOf(start);
    fuzz::Check(current.empty(), "written into the current folder", fuzz::Describe(current));
    for (const std::string& path : fuzz::TreeOf(scratch))
        fuzz::Check(!path.ends_with(" -> link"), "a symbolic link was made", path);
    fuzz::RemoveTree(parent);
    return 0;
}
