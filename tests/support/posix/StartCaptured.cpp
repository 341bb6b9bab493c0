#include "tests/support/ChildProcess.h"

#include "platform/proc/Process.h"

#include <signal.h>

namespace testsupport {

namespace {

// The platform's spawn passes no redirections, so a shell sets them up and then becomes the
// program (signals reach the program itself); the arguments reach it through "$@" untouched.
const char* const kRedirectingShell = "out=$1; err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"";

}  // namespace

int StartCaptured(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
    std::vector<std::string> shellArgs = {"-c", kRedirectingShell, "sh", outFile.string(), errFile.string(), program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return proc::SpawnWaitable("/bin/sh", shellArgs, workDir);
}

void ChildProcess::Signal(int signalNumber) {
    if (!m_exitCode) kill(m_pid, signalNumber);
}

}  // namespace testsupport
