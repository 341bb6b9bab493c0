/*
 * Starts a program whose two outputs go to files in the object's own temporary folder, and reads
 * those files back. ReadLine and Wait share one offset into the standard output, so no byte of it
 * is handed out twice. The exit code stays empty until Wait has reaped the child, and the other
 * methods take it as the sign that the pid is no longer theirs to use.
 */
#include "tests/support/ChildProcess.h"

#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

const char* const kOut = "out";
const char* const kErr = "err";

// The files appear only once the child runs.
std::string ReadIfPresent(const std::filesystem::path& file) { return ReadFileIfPresent(file).value_or(""); }

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir) {
    m_pid = StartCaptured(program, args, workDir, m_outputs / kOut, m_outputs / kErr);
    if (m_pid <= 0) throw std::runtime_error("cannot start " + program);
}

// Kills before waiting, since a program that does not end by itself would block the wait for good.
ChildProcess::~ChildProcess() {
    if (!m_exitCode) {
        proc::Kill(m_pid);
        proc::WaitExitCode(m_pid);
    }
}

ChildProcess::Result ChildProcess::Run(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& workDir) {
    ChildProcess child(program, args, workDir);
    return child.Wait();
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        const std::string out = ReadIfPresent(m_outputs / kOut);
        // With "first\nsecond\n" the newline is found at 5, so "first" is returned and the offset
        // becomes 6. A last line without a newline is left for Wait.
        const std::size_t newline = out.find('\n', m_outRead);
        if (newline != std::string::npos) {
            std::string line = out.substr(m_outRead, newline - m_outRead);
            m_outRead = newline + 1;
            if (line.ends_with('\r')) line.pop_back();  // text-mode output on Windows
            return line;
        }
        // Checked after the file was read, so a patience of zero still looks once.
        if (m_exitCode || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::Terminate() {
    if (!m_exitCode) proc::Terminate(m_pid);
}

ChildProcess::Result ChildProcess::Wait() {
    if (!m_exitCode) m_exitCode = proc::WaitExitCode(m_pid);
    const std::string out = ReadIfPresent(m_outputs / kOut);
    // What Wait hands over counts as read: ReadLine never gives it out a second time.
    std::string rest = out.substr(std::min(m_outRead, out.size()));
    m_outRead = out.size();
    return Result{*m_exitCode, std::move(rest), ReadIfPresent(m_outputs / kErr)};
}

}  // namespace testsupport
