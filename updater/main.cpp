// Quillarn: the lobby's automatic updater. Started by the lobby without arguments. One run at a
// time on an installation: started while a run goes on, it asks that run's window to come to the
// front and ends at once, with a line in the run log. --help and --version print and end before anything else happens (no lock, no window, no
// log, no file); other arguments are passed by, as they always were.
#include <cstring>
#include <string>

#include "platform/fs/Path.h"
#include "platform/proc/Console.h"
#include "platform/proc/Process.h"
#include "updater/CUpdateApp.h"
#include "updater/RunningRunWindow.h"
#include "updater/shared/RunLog.h"
#include "updater/SingleRunGuard.h"

namespace {

constexpr const char* kHelp =
    "usage: Quillarn [--help | --version]\n"
    "\n"
    "The lobby's automatic updater. The lobby starts it without arguments; it then reads\n"
    "Quillarn.INI beside it, checks the update site's update.xml, tells the lobby whether an\n"
    "update follows, fetches and installs what is out of date, removes what left the release,\n"
    "and starts the lobby again with -noupdate. What each run did goes to Quillarn.log beside it.\n"
    "\n"
    "  --help     print this text and end\n"
    "  --version  print the version and end\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        proc::WriteToStandardOutput(kHelp);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        proc::WriteToStandardOutput(std::string("Quillarn ") + QUILLARN_VERSION + "\n");
        return 0;
    }
    const std::string exePath = proc::ExecutablePath();
    const SingleRunGuard guard(exePath);
    if (guard.GetState() == SingleRunGuard::State::heldElsewhere) {
        const bool asked = RunningRunWindow::AskToComeToFront(guard.HolderProcessId());
        RunLog log;
        log.Open(fs::RenameExtension(exePath, ".log"), RunLog::Rotation::never);
        log.Printf("another run (process %d) is updating this installation; this start ends (%s)",
                   guard.HolderProcessId(),
                   asked ? "its window was asked to come to the front" : "no shown window of it to bring to the front");
        return 0;
    }
    CUpdateApp app(AppContext::ForExecutable(exePath));
    return app.Run();
}
