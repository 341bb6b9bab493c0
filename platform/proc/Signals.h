#pragma once
// Ending a process politely: a program that runs until it is told to stop waits for the
// termination request on its main thread instead of in an asynchronous handler.

namespace proc {

// Why a process was asked to end.
enum class TerminationCause {
    requested,    // asked from outside (Terminate, SIGTERM, WM_CLOSE, the console closing) or by itself
    interrupted,  // the keyboard's interrupt (Ctrl+C, Ctrl+Break)
};

// Created first thing in main, before any thread starts: from then on termination requests are
// held for Wait() instead of ending the process. Threads started later leave them to Wait() too;
// programs started with Spawn do not inherit that.
// POSIX: SIGTERM and SIGINT are blocked and taken by Wait. Windows: the console's control events
// and WM_CLOSE / WM_QUIT sent to a hidden window of the process (so Terminate reaches it).
class TerminationRequests {
public:
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Blocks until a termination request arrives.
    TerminationCause Wait();

    // Asks the own process to end, as if terminated from outside; callable from any thread.
    static void RequestOwnTermination();
};

// A peer closing its connection must not end a server: writes then fail with an error instead.
// (Nothing to do on Windows, where a broken pipe is only an error.)
void IgnoreBrokenPipes();

// Asks another process to end (POSIX: SIGTERM; Windows: WM_CLOSE to its top-level windows, and a
// console program's control event). False when there is no such process or nothing could be asked.
bool Terminate(int pid);

// Ends another process at once; it gets no chance to clean up.
bool Kill(int pid);

// The exit code WaitExitCode gives for a process ended by Kill: 128 + SIGKILL on POSIX, and the
// same number, given to TerminateProcess, on Windows.
inline constexpr int kKilledExitCode = 137;

}  // namespace proc
