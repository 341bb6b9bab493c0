// The release tool's extra work for a big item, alone: its chunk index written as the tool
// writes it. Prints the seconds it took and the index's size.
// Usage: bench_delta_index <file> <index to write>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tools/publish/ChunkIndexFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file> <index to write>\n", argv[0]);
        return 2;
    }
    publish::ManifestItem entry;
    entry.name = std::filesystem::path(argv[1]).filename().string();
    const auto start = std::chrono::steady_clock::now();
    publish::ChunkIndexFile::Write(argv[1], argv[2], entry);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %llu\n", took.count(), static_cast<unsigned long long>(std::filesystem::file_size(argv[2])));
}
