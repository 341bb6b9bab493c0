#pragma once
// Ending a process politely: a program that runs until it is told to stop waits for the
// termination request on its main thread instead of in an asynchronous signal handler.

namespace proc {

// Created first thing in main, before any thread starts: from then on termination requests
// (SIGTERM, SIGINT) are held for Wait() instead of killing the process. Threads started later
// inherit that; programs started with Spawn do not.
class TerminationRequests {
public:
    TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Blocks until a termination request arrives; returns its signal number.
    int Wait();

    // Asks the own process to end, as if terminated from outside; callable from any thread.
    static void RequestOwnTermination();
};

// Asks another process to end (SIGTERM). False when there is no such process.
// A peer closing its connection must not end a server: writes then fail with an error instead.
void IgnoreBrokenPipes();

bool Terminate(int pid);

// Ends another process at once (SIGKILL); it gets no chance to clean up.
bool Kill(int pid);

}  // namespace proc
