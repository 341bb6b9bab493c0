#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "FileDescriptor.h"
#include "ForwardedConnection.h"

// Listens on a local address and forwards every connection to one target with a fixed delay each
// way, all connections on one thread: each direction keeps its bytes in arrival order and
// releases them when they are due, and a timer wakes the loop for the earliest one.
class DelayForwarder {
public:
    struct Options {
        sockaddr_in listen{};
        sockaddr_in target{};
        ForwardClock::duration delay{};
        std::size_t bufferLimit = 0;  // per direction of a connection
        std::ostream* connectionLog = nullptr;  // gets "connection <n>" for each one forwarded
    };

    // Binds and listens; throws std::runtime_error with the reason when it cannot.
    explicit DelayForwarder(const Options& options);

    // The address it listens on (with the port the system chose for port 0).
    std::string ListenAddress() const;
    // Forwards until the process is ended.
    [[noreturn]] void Run();

private:
    void AcceptAll();
    void Open(FileDescriptor client);
    void PumpDue();
    void ArmTimer();
    void Watch(int fd, std::uint64_t tag);

    Options options_;
    FileDescriptor listener_;
    FileDescriptor poll_;
    FileDescriptor timer_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<ForwardedConnection>> connections_;
    std::vector<std::uint64_t> noticed_;  // connections with events since the last pump
    std::vector<char> scratch_;
};
