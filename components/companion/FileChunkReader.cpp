/*
 * Serves requests of any length from one buffer: ReadExact drains it through Take and calls Refill
 * only once it is empty. Skip takes the same path with a null destination, so skipped bytes are
 * still read from the file.
 */
#include "components/companion/FileChunkReader.h"

#include <algorithm>
#include <cstring>

#include "platform/fs/File.h"

namespace companion {

FileChunkReader::FileChunkReader(fs::File& file) : m_file(file), m_buffer(kChunkSize) {}

bool FileChunkReader::ReadExact(void* destination, size_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        if (m_position == m_end && !Refill()) {
            return false;
        }
        // With 10 bytes buffered and 172 wanted, this pass takes 10 and the next, after a refill,
        // at most 162.
        const size_t taken = Take(out, count);
        if (out != nullptr) {
            out += taken;
        }
        count -= taken;
    }
    return true;
}

bool FileChunkReader::Skip(size_t count) { return ReadExact(nullptr, count); }

bool FileChunkReader::Refill() {
    m_position = 0;
    m_end = m_file.Read(m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
    return m_end > 0;
}

size_t FileChunkReader::Take(void* destination, size_t count) {
    const size_t taken = std::min(count, m_end - m_position);
    if (destination != nullptr) {
        std::memcpy(destination, m_buffer.data() + m_position, taken);
    }
    m_position += taken;
    return taken;
}

}  // namespace companion
