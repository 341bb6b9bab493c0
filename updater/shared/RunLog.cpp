#include "updater/shared/RunLog.h"

#include <chrono>
#include <ctime>

#include "platform/fs/FileSystem.h"
#include "platform/text/Text.h"

namespace {

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    // gmtime's static buffer is read at once, under the log's lock.
    parts = *std::gmtime(&seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(millis));
    return text;
}

}  // namespace

void RunLog::Open(const std::string& path, Rotation rotation) {
    thread::MutexLock lock(m_mutex);
    if (rotation == Rotation::whenLarge) {
        fs::File existing;
        if (existing.Open(path, fs::File::modeRead | fs::File::shareDenyNone) && existing.GetLength() > kRotateBytes) {
            existing.Abort();
            fs::MovePath(path, path + ".1", fs::moveReplaceExisting);
        }
    }
    const unsigned mode =
        fs::File::modeCreate | fs::File::modeNoTruncate | fs::File::modeWrite | fs::File::shareDenyNone;
    if (m_file.Open(path, mode)) {
        try {
            m_file.SeekToEnd();
        } catch (const fs::FileException&) {
            m_file.Abort();
        }
    }
}

bool RunLog::IsOpen() const {
    thread::MutexLock lock(m_mutex);
    return m_file.IsOpen();
}

void RunLog::Write(const std::string& text) {
    thread::MutexLock lock(m_mutex);
    if (!m_file.IsOpen()) return;
    std::string line = UtcNow() + ' ' + text::ToUtf8(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';  // one entry, one line, whatever a server or a library put in the text
    line += '\n';
    try {
        // Another instance may have written since: every line goes to the current end.
        m_file.SeekToEnd();
        m_file.Write(line.data(), unsigned(line.size()));
    } catch (const fs::FileException&) {
        m_file.Abort();
    }
}

void RunLog::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = text::FormatV(format, args);  // the same printf family on every system
    va_end(args);
    Write(line.c_str());
}
