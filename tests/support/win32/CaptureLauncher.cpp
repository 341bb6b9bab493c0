// quillarn-test-capture <out-file> <err-file> <program> [args...]
// Runs program with its standard output and error in the two files and exits with its exit
// code (125 when the files cannot be opened, 127 when the program cannot be started).
#include "platform/proc/Process.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: quillarn-test-capture <out-file> <err-file> <program> [args...]\n");
        return 125;
    }
    // Reopened in binary mode: the test compares bytes as the program wrote them.
    if (!std::freopen(argv[1], "wb", stdout) || !std::freopen(argv[2], "wb", stderr)) return 125;
    const std::vector<std::string> args(argv + 4, argv + argc);
    const int pid = proc::SpawnWaitable(argv[3], args, "");
    if (pid <= 0) {
        std::fprintf(stderr, "quillarn-test-capture: cannot start %s\n", argv[3]);
        return 127;
    }
    return proc::WaitExitCode(pid);
}
