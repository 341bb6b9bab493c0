#pragma once
// One run at a time on an installation. The run holds a file beside the program open for
// writing while it denies writing to every other open; the system lets go of it when the
// process ends, however it ends, so a killed run never blocks the next one. The file holds the
// holder's process id, for the run log of an updater that found it held.
#include <string>

#include "platform/fs/File.h"

class SingleRunGuard {
public:
    enum class State {
        held,           // this process holds the installation: the run goes on
        heldElsewhere,  // another run holds it: this one ends without touching anything
        unavailable,    // no lock could be made (a folder without writing, say): the run goes on unguarded
    };

    // exePath: the program; the lock file is its path with ".lock" for the extension.
    explicit SingleRunGuard(const std::string& exePath);

    State GetState() const { return m_state; }
    // With heldElsewhere: the holder's process id; 0 when it cannot be read.
    int HolderProcessId() const { return m_holder; }
    const std::string& LockPath() const { return m_path; }

private:
    void WriteOwnProcessId();
    int ReadHolderProcessId() const;

    std::string m_path;
    fs::File m_lock;
    State m_state = State::unavailable;
    int m_holder = 0;
};
