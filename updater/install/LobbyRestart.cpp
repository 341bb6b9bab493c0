#include "updater/install/LobbyRestart.h"

#include "platform/fs/Path.h"
#include "platform/proc/Process.h"

namespace {

constexpr const char* kLobbyProgram = "Orrinvale";
constexpr const char* kLobbyArgument = "-noupdate";

}  // namespace

void RestartLobby(const std::string& exePath) {
    const std::string programFolder = fs::RemoveFileSpec(exePath);
    proc::Spawn(fs::Combine(programFolder, kLobbyProgram), {kLobbyArgument}, programFolder);
}
