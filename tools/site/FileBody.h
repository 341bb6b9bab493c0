#pragma once
// The body of one file response, read from disk block by block as the connection takes it, so
// large files are never held in memory. The length is that of the file as it was opened.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "tools/site/Throttle.h"

namespace httplib {
class DataSink;
}

namespace site {

class FileBody {
public:
    // nullptr when the file cannot be opened.
    static std::shared_ptr<FileBody> Open(const std::filesystem::path& file, std::uint32_t throttleKiBps);

    std::uint64_t Size() const { return m_size; }
    // Body bytes handed to the connection so far.
    std::uint64_t Sent() const { return m_sent; }

    // httplib's content provider: sends a block of the bytes from offset (at most length);
    // false ends the response (the file shrank, or the client went away).
    bool Provide(std::size_t offset, std::size_t length, httplib::DataSink& sink);

    // The callable given to httplib for the bytes from `first` on; a named type so the request
    // log can find the body again and report what was really sent.
    struct Provider {
        std::shared_ptr<FileBody> body;
        std::uint64_t first = 0;
        bool operator()(std::size_t offset, std::size_t length, httplib::DataSink& sink) const {
            return body->Provide(static_cast<std::size_t>(first) + offset, length, sink);
        }
    };

private:
    FileBody(std::ifstream stream, std::uint64_t size, std::uint32_t throttleKiBps);

    std::ifstream m_stream;
    std::uint64_t m_size;
    Throttle m_throttle;
    std::uint64_t m_sent = 0;
    std::vector<char> m_block;
};

}  // namespace site
