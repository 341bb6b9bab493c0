#pragma once
// Turns SIGINT and SIGTERM into an orderly stop: the signals are blocked in the constructing
// thread and every thread it starts afterwards, and Wait takes them synchronously, so no work
// has to happen inside a signal handler.
namespace site {

class StopSignals {
public:
    StopSignals();  // call before any other thread is started
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Blocks until SIGINT or SIGTERM arrives (or Interrupt is called); returns the signal.
    int Wait();
    // Wakes Wait from any thread, e.g. when the server ended by itself.
    static void Interrupt();
};

}  // namespace site
