// Orrinvale: the stand-in lobby host (see Lobby.h).
#include "Lobby.h"

#include "platform/fs/Path.h"
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"

#include <iostream>

int main(int argc, char** argv) {
    // Before any thread exists, so every thread leaves termination requests to the main thread.
    proc::TerminationRequests termination;
    std::string executable = proc::ExecutablePath();
    if (executable.empty()) {
        std::cerr << "Orrinvale: cannot tell its own folder\n";
        return 1;
    }
    lobby::Lobby lobby(fs::RemoveFileSpec(executable), std::vector<std::string>(argv + 1, argv + argc));
    return lobby.Run(termination);
}
