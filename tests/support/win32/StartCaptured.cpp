#include "tests/support/ChildProcess.h"

#include "platform/proc/Process.h"

namespace testsupport {

// There is no shell to redirect with, so a small launcher beside the test programs opens the
// two files as its own standard output and error and starts the program, which inherits them.
// Ending the child ends the launcher; the program's exit code comes back as the launcher's.
int StartCaptured(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
    const std::filesystem::path launcher =
        std::filesystem::path(proc::ExecutablePath()).parent_path() / "quillarn-test-capture.exe";
    std::vector<std::string> launcherArgs = {outFile.string(), errFile.string(), program};
    launcherArgs.insert(launcherArgs.end(), args.begin(), args.end());
    return proc::SpawnWaitable(launcher.string(), launcherArgs, workDir);
}

}  // namespace testsupport
