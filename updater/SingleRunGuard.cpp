#include "updater/SingleRunGuard.h"

#include <charconv>

#include "platform/fs/Path.h"
#include "platform/proc/Process.h"

SingleRunGuard::SingleRunGuard(const std::string& exePath) : m_path(fs::RenameExtension(exePath, ".lock")) {
    if (exePath.empty()) return;  // no program folder known: nowhere to put the lock
    // Existing contents are kept until the lock is ours: a refused open must not change the file.
    const unsigned mode =
        fs::File::modeCreate | fs::File::modeNoTruncate | fs::File::modeReadWrite | fs::File::shareDenyWrite;
    fs::FileException error;
    if (m_lock.Open(m_path, mode, &error)) {
        m_state = State::held;
        WriteOwnProcessId();
    } else if (error.m_cause == fs::FileException::sharingViolation) {
        m_state = State::heldElsewhere;
        m_holder = ReadHolderProcessId();
    }
}

void SingleRunGuard::WriteOwnProcessId() {
    const std::string id = std::to_string(proc::CurrentProcessId());
    try {
        m_lock.SetLength(0);
        m_lock.Write(id.data(), static_cast<unsigned>(id.size()));
    } catch (const fs::FileException&) {
        // The id only serves a log line; the lock holds without it.
    }
}

int SingleRunGuard::ReadHolderProcessId() const {
    fs::File file;
    if (!file.Open(m_path, fs::File::modeRead | fs::File::shareDenyNone)) return 0;
    char text[32];
    unsigned size = 0;
    try {
        size = file.Read(text, sizeof text);
    } catch (const fs::FileException&) {
        return 0;
    }
    int id = 0;
    const auto [end, failure] = std::from_chars(text, text + size, id);
    return failure == std::errc() && end == text + size ? id : 0;
}
