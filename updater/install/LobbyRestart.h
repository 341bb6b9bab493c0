#pragma once
// The end of a run: the lobby started again from the updater's folder with "-noupdate", so it
// does not start the updater once more. Neither waited for nor checked.
#include <string>

void RestartLobby(const std::string& exePath);
