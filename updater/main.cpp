// Quillarn: the lobby's automatic updater. Started by the lobby without arguments; any number of
// instances may run. --help and --version print and end before anything else happens (no
// window, no log, no file); other arguments are ignored, as they always were.
#include <cstring>
#include <string>

#include "platform/proc/Console.h"
#include "platform/proc/Process.h"
#include "updater/CUpdateApp.h"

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
    CUpdateApp app(AppContext::ForExecutable(proc::ExecutablePath()));
    return app.Run();
}
