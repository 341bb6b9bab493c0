// Test helper: proc_probe <report file> [args...]
// Writes its current folder and then every argument after the report file, each as
// "<length>:<bytes>\n", and exits with code 7. Arguments that change the ending:
//   --terminate        ends by SIGTERM
//   --exit=<n>         exits with code n
//   --await-termination  holds termination requests, writes the report, and exits with 0 when
//                      asked to end from outside (3 for an interrupt)
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/proc/Signals.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::unique_ptr<proc::TerminationRequests> termination;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--await-termination") == 0)
            termination = std::make_unique<proc::TerminationRequests>();
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) return 3;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 4;
    std::fprintf(out, "%zu:%s\n", std::strlen(cwd), cwd);
    bool terminate = false;
    int exitCode = 7;
    for (int i = 2; i < argc; ++i) {
        std::fprintf(out, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
        terminate = terminate || std::strcmp(argv[i], "--terminate") == 0;
        if (std::strncmp(argv[i], "--exit=", 7) == 0) exitCode = std::atoi(argv[i] + 7);
    }
    std::fclose(out);
    if (terminate) std::raise(SIGTERM);
    if (termination) return termination->Wait() == proc::TerminationCause::requested ? 0 : 3;
    return exitCode;
}
