// Quillarn: the lobby's automatic updater. Takes no arguments. One run at a time on an
// installation: started while a run goes on, it ends at once, with a line in the run log.
#include "platform/fs/Path.h"
#include "platform/proc/Process.h"
#include "updater/CUpdateApp.h"
#include "updater/shared/RunLog.h"
#include "updater/SingleRunGuard.h"

int main() {
    const std::string exePath = proc::ExecutablePath();
    const SingleRunGuard guard(exePath);
    if (guard.GetState() == SingleRunGuard::State::heldElsewhere) {
        RunLog log;
        log.Open(fs::RenameExtension(exePath, ".log"), RunLog::Rotation::never);
        log.Printf("another run (process %d) is updating this installation; this start ends", guard.HolderProcessId());
        return 0;
    }
    CUpdateApp app(AppContext::ForExecutable(exePath));
    return app.Run();
}
