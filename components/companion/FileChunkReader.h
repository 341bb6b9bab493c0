#pragma once
// Reads a file in large chunks so a list of thousands of small records costs a handful of
// system calls. Errors of the file object pass through as its exceptions.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fs {
class File;
}

namespace companion {

class FileChunkReader {
public:
    explicit FileChunkReader(fs::File& file);

    // False when the file ends before count bytes arrived.
    bool ReadExact(void* destination, size_t count);
    bool Skip(size_t count);

private:
    bool Refill();
    size_t Take(void* destination, size_t count);

    static constexpr size_t kChunkSize = 64 * 1024;
    fs::File& m_file;
    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
    size_t m_end = 0;
};

}  // namespace companion
