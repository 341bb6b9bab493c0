/*
 * Sends a file to httplib block by block through one buffer. Open measures the file, and Provide
 * then seeks, reads, writes, counts and paces one block a call, at whatever offset httplib asks
 * for.
 */
#include "tools/site/FileBody.h"

#include <httplib.h>

namespace site {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

std::shared_ptr<FileBody> FileBody::Open(const std::filesystem::path& file, std::uint32_t throttleKiBps) {
    // Opening at the end makes tellg return the length.
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream) return nullptr;
    const std::streamoff size = stream.tellg();
    if (size < 0) return nullptr;
    return std::shared_ptr<FileBody>(new FileBody(std::move(stream), std::uint64_t(size), throttleKiBps));
}

FileBody::FileBody(std::ifstream stream, std::uint64_t size, std::uint32_t throttleKiBps)
    : m_stream(std::move(stream)), m_size(size), m_throttle(throttleKiBps), m_block(kBlockSize) {}

bool FileBody::Provide(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    const std::size_t count = m_throttle.BlockSize(std::min(length, m_block.size()));
    m_stream.seekg(static_cast<std::streamoff>(offset));
    m_stream.read(m_block.data(), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(m_stream.gcount()) != count) return false;
    if (!sink.write(m_block.data(), count)) return false;
    // Counted only after a successful write, so Sent() leaves out a block whose write failed.
    m_sent += count;
    m_throttle.Pace(m_sent);
    return true;
}

}  // namespace site
