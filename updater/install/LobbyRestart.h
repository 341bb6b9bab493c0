#pragma once
// The end of a run: the lobby started again from the updater's folder with "-noupdate", so it
// does not start the updater once more. Not waited for.
#include <string>

// The lobby program's path, and whether it could be started.
struct LobbyStart {
    std::string program;
    bool started = false;
};

LobbyStart RestartLobby(const std::string& exePath);
