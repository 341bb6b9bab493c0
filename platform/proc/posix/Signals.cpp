#include "platform/proc/Signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace proc {

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TerminationRequests::TerminationRequests() {
    sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The signals stay blocked: a request arriving while the program winds down must not cut it short.
TerminationRequests::~TerminationRequests() = default;

TerminationCause TerminationRequests::Wait() {
    sigset_t set = TerminationSet();
    int number = 0;
    while (sigwait(&set, &number) != 0) {}
    return number == SIGINT ? TerminationCause::interrupted : TerminationCause::requested;
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

void TerminationRequests::RequestOwnTermination() { kill(getpid(), SIGTERM); }

bool Terminate(int pid) { return pid > 0 && kill(pid, SIGTERM) == 0; }

bool Kill(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

}  // namespace proc
