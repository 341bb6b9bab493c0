#include "updater/install/LobbyRestart.h"

#include "platform/fs/Path.h"
#include "platform/proc/Process.h"

namespace {

constexpr const char* kLobbyProgram = "Orrinvale";
constexpr const char* kLobbyArgument = "-noupdate";

}  // namespace

LobbyStart RestartLobby(const std::string& exePath) {
    const std::string programFolder = fs::RemoveFileSpec(exePath);
    LobbyStart start{fs::Combine(programFolder, kLobbyProgram)};
    start.started = proc::Spawn(start.program, {kLobbyArgument}, programFolder) != -1;
    return start;
}
