/*
 * Starts a program with its output and error tied to two pipes and gathers what it prints in
 * memory. Pump is the one place that reads: ReadLine calls it in short steps until a line is
 * complete, Wait calls it until both pipes have ended and then reaps the child. m_outRead marks
 * how much of the output ReadLine has already handed out, and a set m_exitCode means the child is
 * reaped.
 */
#include "tests/tools/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace toolstest {

namespace {

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
{
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends out of the child, except for the copies made by dup2
    // below, which do not inherit the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, errPipe[1], STDERR_FILENO);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int failed = posix_spawn(&m_pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    // The parent must drop its write ends, or read would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (failed) {
        CloseFd(m_outFd);
        CloseFd(m_errFd);
        m_pid = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess()
{
    // Once m_exitCode is set the pid may belong to another process, so a signal is sent just
    // before reaping.
    if (m_pid > 0 && !m_exitCode) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    CloseFd(m_outFd);
    CloseFd(m_errFd);
}

ChildProcess::Result ChildProcess::Run(const std::string& program, const std::vector<std::string>& args)
{
    ChildProcess child(program, args);
    return child.Wait();
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        const std::size_t newline = m_out.find('\n', m_outRead);
        if (newline != std::string::npos) {
            std::string line = m_out.substr(m_outRead, newline - m_outRead);
            m_outRead = newline + 1;
            return line;
        }
        // An unfinished last line is not returned here; it stays in m_out and Wait hands it out.
        if (m_outFd < 0 || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        // Steps of 100 ms let the deadline be looked at again while the child is silent.
        Pump(100);
    }
}

void ChildProcess::Signal(int signalNumber)
{
    if (m_pid > 0 && !m_exitCode)
        kill(m_pid, signalNumber);
}

ChildProcess::Result ChildProcess::Wait()
{
    // Both pipes are emptied before waitpid: a child blocked on a full pipe would never exit.
    while (m_outFd >= 0 || m_errFd >= 0)
        Pump(-1);
    if (!m_exitCode) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by SIGKILL (9) gives 137.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return Result{*m_exitCode, m_out.substr(m_outRead), m_err};
}

// Reads whatever is ready on either pipe; false when nothing came within the time-out.
bool ChildProcess::Pump(int timeoutMs)
{
    // poll skips negative descriptors, so a pipe already closed needs no special case.
    pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0)
        return false;
    std::string* sinks[2] = {&m_out, &m_err};
    int* fdsOwned[2] = {&m_outFd, &m_errFd};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        // A hang-up without data also sets revents; read then returns 0 and the pipe is closed.
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0)
            sinks[i]->append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            CloseFd(*fdsOwned[i]);
    }
    return true;
}

void ChildProcess::CloseFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    // Setting -1 makes a second call harmless and tells the loops that this pipe has ended.
    fd = -1;
}

}  // namespace toolstest
