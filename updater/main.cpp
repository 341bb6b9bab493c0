// Quillarn: the lobby's automatic updater. Takes no arguments; any number of
// instances may run.
#include "platform/proc/Process.h"
#include "updater/CUpdateApp.h"

int main() {
    CUpdateApp app(AppContext::ForExecutable(proc::ExecutablePath()));
    return app.Run();
}
