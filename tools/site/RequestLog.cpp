/*
 * Writes one line per request to the log file, or to standard output when no path is given. Each
 * line is built before the lock is taken, so threads wait only for the writing.
 */
#include "tools/site/RequestLog.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace site {

RequestLog::RequestLog(const std::string& path) : m_out(&std::cout) {
    if (path.empty()) return;
    m_file.open(path, std::ios::app);
    if (!m_file) throw std::runtime_error("cannot open the log file " + path);
    m_out = &m_file;
}

void RequestLog::Record(std::string_view method, std::string_view target, int status, std::uint64_t bytes,
                        bool complete) {
    std::string line =
        Printable(method) + ' ' + Printable(target) + ' ' + std::to_string(status) + ' ' + std::to_string(bytes);
    if (!complete) line += " incomplete";
    line += '\n';
    thread::MutexLock lock(m_mutex);
    *m_out << line << std::flush;
}

std::string RequestLog::Printable(std::string_view text) {
    std::string printable;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Spaces are escaped because they separate the fields, and backslashes so that an escape
        // cannot be mistaken for the request's own text: "/a b" gives "/a\x20b".
        if (byte > 0x20 && byte < 0x7f && c != '\\') {
            printable += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        printable += escaped;
    }
    return printable;
}

}  // namespace site
