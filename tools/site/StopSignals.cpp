/*
 * Blocks SIGINT and SIGTERM in the constructing thread and collects them with sigwait; both steps
 * build the same set, because sigwait needs its signals blocked beforehand.
 */
#include "tools/site/StopSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace site {

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals()
{
    // A client closing its connection must not end the server.
    signal(SIGPIPE, SIG_IGN);
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int StopSignals::Wait()
{
    const sigset_t set = StopSet();
    int signalNumber = 0;
    while (sigwait(&set, &signalNumber) != 0) {
    }
    return signalNumber;
}

// Sent to the process, so any waiting thread can take it.
void StopSignals::Interrupt() { kill(getpid(), SIGTERM); }

}  // namespace site
