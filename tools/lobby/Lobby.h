#pragma once

#include "LobbyLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace proc {
class TerminationRequests;
}

namespace lobby {

inline constexpr const char* windowClass = "QVXOrrinvaleClass";
inline constexpr const char* windowTitle = "Orrinvale";
inline constexpr const char* updaterName = "Quillarn";  // base name, without the system's ending
inline constexpr uint32_t updateNotifyMessage = 1126;   // WM_USER + 102 from the updater

// The stand-in lobby: puts a new updater in place, logs its start, owns the lobby window, starts
// the updater, and runs until it is terminated or told that an update run follows.
class Lobby {
public:
    Lobby(std::string folder, std::vector<std::string> args);

    int Run(proc::TerminationRequests& termination);

private:
    void PutUpdaterCopyInPlace();
    void LogStart();
    bool UpdatesAllowed() const;
    void StartUpdater();
    int64_t OnMessage(uint32_t msg, uint64_t wParam);

    std::string m_folder;
    std::vector<std::string> m_args;
    LobbyLog m_log;
};

}  // namespace lobby
