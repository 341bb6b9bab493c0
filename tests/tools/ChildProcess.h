#pragma once
// A program of the build run as a child for a test: its standard output and error are captured,
// it can be sent a signal, and it is always ended and reaped when the object goes.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace toolstest {

class ChildProcess {
public:
    struct Result {
        int exitCode = -1;  // 128 + signal number when a signal ended it
        std::string out;
        std::string err;
    };

    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs to the end and returns what it printed.
    static Result Run(const std::string& program, const std::vector<std::string>& args);

    // Next line of standard output without its newline; nullopt when output ended or nothing
    // came for the patience given (a guard against a hanging test, not a measurement).
    std::optional<std::string> ReadLine(std::chrono::seconds patience = std::chrono::seconds(20));
    void Signal(int signalNumber);
    // Collects the rest of the output and waits for the end.
    Result Wait();

private:
    bool Pump(int timeoutMs);
    void CloseFd(int& fd);

    int m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::size_t m_outRead = 0;
    std::string m_err;
    std::optional<int> m_exitCode;
};

}  // namespace toolstest
