#pragma once
// The run log beside the program: what each run decided and why, for the release
// engineers and support people who read it when a player says "the update failed".
// Bounded: a log that grew past kRotateBytes is moved aside to "<log>.1" (replacing the
// older one) when a run opens it, so the last few runs are kept and no more.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/fs/File.h"
#include "platform/text/Text.h"
#include "platform/thread/Mutex.h"

class RunLog {
public:
    static constexpr std::uint64_t kRotateBytes = 128 * 1024;

    RunLog() = default;
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    enum class Rotation { whenLarge, never };

    // Opens the log for appending. A log that cannot be written is left out silently:
    // the log must never stop an update. Rotation::never leaves a large log where it is (for a
    // start that must not move the files of a run going on).
    void Open(const std::string& path, Rotation rotation = Rotation::whenLarge);
    bool IsOpen() const;

    // One line, code page 936 text; written as UTF-8 with the time in front. Thread-safe.
    void Write(const std::string& text);
    void Printf(const char* format, ...) QUILLARN_PRINTF_LIKE(2, 3);

private:
    mutable thread::Mutex m_mutex;
    fs::File m_file QUILLARN_GUARDED_BY(m_mutex);
};
