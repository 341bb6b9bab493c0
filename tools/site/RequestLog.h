#pragma once
// One line per request, written whole and flushed at once so scripts can follow it; safe to use
// from the server's worker threads.
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/thread/Mutex.h"

namespace site {

class RequestLog {
public:
    // Empty path: standard output. Throws std::runtime_error when the file cannot be opened.
    explicit RequestLog(const std::string& path);

    void Record(std::string_view method, std::string_view target, int status, std::uint64_t bytes, bool complete);

    // Printable form of a request target: bytes outside printable ASCII become \xNN, so a line
    // in the log is always one request.
    static std::string Printable(std::string_view text);

private:
    thread::Mutex m_mutex;
    std::ofstream m_file;
    std::ostream* m_out QUILLARN_PT_GUARDED_BY(m_mutex);
};

}  // namespace site
