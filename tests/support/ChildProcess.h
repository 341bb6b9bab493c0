#pragma once
// A program run as a child for a test: its standard output and error are captured, it can be
// asked to end, and it is always ended and reaped when the object goes.
#include "tests/support/TempFolder.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess {
public:
    struct Result {
        int exitCode = -1;  // 128 + signal number when a signal ended it
        std::string out;
        std::string err;
    };

    // Runs in workDir (the current folder when empty); throws when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs to the end and returns what it printed.
    static Result Run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workDir = "");

    // Next line of standard output without its newline; nullopt when nothing came for the
    // patience given (a guard against a hanging test, not a measurement).
    std::optional<std::string> ReadLine(std::chrono::seconds patience = std::chrono::seconds(20));
    // Asks the program to end as the system's own termination request does.
    void Terminate();
#ifndef _WIN32
    // Any POSIX signal (e.g. SIGINT, as a terminal's Ctrl-C sends it).
    void Signal(int signalNumber);
#endif
    // Waits for the end and collects the output not read yet.
    Result Wait();

private:
    TempFolder m_outputs;
    int m_pid = -1;
    std::size_t m_outRead = 0;
    std::optional<int> m_exitCode;
};

// Starts program with its standard output and error written to the files given; the pid for
// proc::WaitExitCode, -1 when it cannot be started. One implementation per OS.
int StartCaptured(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                  const std::filesystem::path& outFile, const std::filesystem::path& errFile);

}  // namespace testsupport
