// The zip reader and ExtractZip on any bytes as an archive: every entry is listed, then the
// whole archive is unpacked into a package folder that sits alone in its parent. Checks that
// nothing appears outside the package folder and that the current folder is restored.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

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
    const std::string outside = fuzz::DescribeTree(parent);
    std::string others;
    for (size_t at = 0; at < outside.size();) {
        const size_t end = outside.find('\n', at);
        const std::string line = outside.substr(at, end - at);
        if (line != "pkg/" && line.rfind("pkg/", 0) != 0) others += line + "\n";
        at = end + 1;
    }
    fuzz::Check(others.empty(), "written outside the package folder", others);
    fuzz::Check(fuzz::DescribeTree(start).empty(), "written into the current folder", fuzz::DescribeTree(start));
    fuzz::Check(fuzz::DescribeTree(scratch) .find(" -> link") == std::string::npos, "a symbolic link was made",
                fuzz::DescribeTree(scratch));
    fuzz::RemoveTree(parent);
    return 0;
}
