/*
 * Runs a single-threaded epoll loop that accepts clients, opens a matching connection to the
 * target and moves bytes both ways. Each wake-up takes the same steps: record the readiness the
 * events report, pump the connections that were noticed or are due, then set the timer for the
 * earliest waiting chunk. Event tags carry a connection's id and side, and connections_ maps the
 * id to the object that holds both sockets. noticed_ gathers ids during a batch; PumpDue empties
 * it and is also where connections are erased.
 */
#include "DelayForwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// The two highest values stand for the forwarder's own descriptors. Connection ids count up from
// 1, so their shifted tags stay far below these.
constexpr std::uint64_t kListenerTag = ~std::uint64_t{0};
constexpr std::uint64_t kTimerTag = kListenerTag - 1;
constexpr std::size_t kReadSize = 64 * 1024;

std::runtime_error Failure(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

// Packs the side into the lowest bit: id 5 becomes 10 or 11, and Run gets them back with tag >> 1
// and tag & 1.
std::uint64_t Tag(std::uint64_t id, ForwardedConnection::Side side) {
    return id << 1 | static_cast<std::uint64_t>(side);
}

// Small writes leave at once: the link's delay is the forwarder's, not Nagle's.
void SendAtOnce(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A blocking connect: the target is local, so it completes or fails at once.
FileDescriptor ConnectTo(const sockaddr_in& target) {
    // Every failure returns an invalid descriptor, and a socket already opened is closed as fd
    // goes out of scope. The whole loop waits while the connect runs.
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return fd;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) return {};
    // Must follow the connect, which would otherwise return before it completes. The loop needs a
    // non-blocking socket, as it reads and writes until EAGAIN.
    if (::fcntl(fd.Get(), F_SETFL, O_NONBLOCK) != 0) return {};
    SendAtOnce(fd.Get());
    return fd;
}

}  // namespace

DelayForwarder::DelayForwarder(const Options& options)
    : options_(options),
      listener_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
      poll_(::epoll_create1(EPOLL_CLOEXEC)),
      timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      scratch_(kReadSize) {
    if (!listener_.Valid() || !poll_.Valid() || !timer_.Valid()) throw Failure("cannot set up");
    // SO_REUSEADDR lets a restarted forwarder bind a fixed port while old connections are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&options_.listen), sizeof options_.listen) != 0)
        throw Failure("cannot bind");
    if (::listen(listener_.Get(), SOMAXCONN) != 0) throw Failure("cannot listen");
    Watch(listener_.Get(), kListenerTag);
    Watch(timer_.Get(), kTimerTag);
}

std::string DelayForwarder::ListenAddress() const {
    // Asks the kernel rather than options_, which may still hold port 0.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &bound.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(bound.sin_port));
}

void DelayForwarder::Watch(int fd, std::uint64_t tag) {
    epoll_event event{};
    // Edge-triggered: each stream keeps whether its side is readable or writable until it
    // meets EAGAIN, so a stream held back by its buffer limit needs no change of interest.
    event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    event.data.u64 = tag;
    if (::epoll_ctl(poll_.Get(), EPOLL_CTL_ADD, fd, &event) != 0) throw Failure("cannot watch a descriptor");
}

void DelayForwarder::Run() {
    std::vector<epoll_event> events(256);
    for (;;) {
        // A signal leaves count at -1, so the event loop below is skipped and the round goes on to
        // pump and arm as usual.
        const int count = ::epoll_wait(poll_.Get(), events.data(), static_cast<int>(events.size()), -1);
        if (count < 0 && errno != EINTR) throw Failure("cannot wait for events");
        for (int i = 0; i < count; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == kListenerTag) {
                AcceptAll();
            } else if (tag == kTimerTag) {
                // Reading clears the expiration count; the value is not needed, since PumpDue
                // finds what is due by the clock.
                std::uint64_t expirations = 0;
                (void)::read(timer_.Get(), &expirations, sizeof expirations);
            } else if (auto found = connections_.find(tag >> 1); found != connections_.end()) {
                found->second->Notice(static_cast<ForwardedConnection::Side>(tag & 1), events[i].events);
                noticed_.push_back(tag >> 1);
            }
        }
        // Pump before arming: pumping removes and adds chunks, which changes the earliest due
        // time.
        PumpDue();
        ArmTimer();
    }
}

// Accepts until nothing is left, because an edge-triggered listener does not report again the
// connections already waiting.
void DelayForwarder::AcceptAll() {
    for (;;) {
        FileDescriptor client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN, or out of descriptors: the backlog keeps the rest for later
        }
        Open(std::move(client));
    }
}

void DelayForwarder::Open(FileDescriptor client) {
    FileDescriptor target = ConnectTo(options_.target);
    if (!target.Valid()) {
        client.Abort();  // the client sees the refusal as a reset
        return;
    }
    SendAtOnce(client.Get());
    // Ids are not reused, so one cannot come to mean a later connection.
    const std::uint64_t id = nextId_++;
    auto connection = std::make_unique<ForwardedConnection>(std::move(client), std::move(target), options_.delay,
                                                            options_.bufferLimit);
    Watch(connection->Descriptor(ForwardedConnection::Side::Client), Tag(id, ForwardedConnection::Side::Client));
    Watch(connection->Descriptor(ForwardedConnection::Side::Target), Tag(id, ForwardedConnection::Side::Target));
    connections_.emplace(id, std::move(connection));
    if (options_.connectionLog) *options_.connectionLog << "connection " << id << std::endl;
    // Has the new connection pumped in this same round, without waiting for its first event.
    noticed_.push_back(id);
}

void DelayForwarder::PumpDue() {
    const auto now = ForwardClock::now();
    // Only collects ids here; erasing a connection inside this loop would invalidate its iterator.
    for (const auto& [id, connection] : connections_) {
        const auto due = connection->NextRelease();
        if (due && *due <= now) noticed_.push_back(id);
    }
    // A connection may be listed for both its sides and for being due. Sorting first lets unique
    // drop the repeats: 3, 1, 3 becomes 1, 3, and each is pumped once.
    std::sort(noticed_.begin(), noticed_.end());
    noticed_.erase(std::unique(noticed_.begin(), noticed_.end()), noticed_.end());
    for (const std::uint64_t id : noticed_) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) continue;
        ForwardedConnection& connection = *found->second;
        const bool healthy = connection.Pump(scratch_);
        // Resets the connection after a failure, so that it does not look like an orderly end.
        if (!healthy) connection.Abort();
        if (!healthy || connection.Ended()) connections_.erase(found);  // closing removes it from epoll
    }
    noticed_.clear();
}

// Works out the earliest release afresh each round. When nothing is waiting, wakeUp stays zero and
// settime disarms the timer.
void DelayForwarder::ArmTimer() {
    std::optional<ForwardClock::time_point> earliest;
    for (const auto& entry : connections_) {
        const auto due = entry.second->NextRelease();
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    itimerspec wakeUp{};
    if (earliest) {
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(earliest->time_since_epoch()).count();
        // steady_clock is CLOCK_MONOTONIC here; a zero time would disarm the timer instead.
        wakeUp.it_value.tv_sec = static_cast<time_t>(since / 1'000'000'000);
        // 12,000,000,000 ns becomes 12 s and 1 ns: the clamp costs at most one nanosecond.
        wakeUp.it_value.tv_nsec = std::max<long>(static_cast<long>(since % 1'000'000'000), 1);
    }
    // The time is absolute, so a release that passed while the loop was busy fires at once rather
    // than being lost.
    if (::timerfd_settime(timer_.Get(), TFD_TIMER_ABSTIME, &wakeUp, nullptr) != 0) throw Failure("cannot set the timer");
}
