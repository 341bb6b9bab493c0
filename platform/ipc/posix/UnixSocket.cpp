/*
 * Wraps Linux Unix-domain stream sockets: connecting and listening by path, asking the kernel who
 * the peer is, and moving exact byte counts. Failures come back as return values, and ListenUnix
 * also leaves the reason in errno. Reads can be bounded: ReadExact sets one deadline and lets
 * WaitReadable wait before each recv. SendAll has no limit of its own and goes on until the bytes
 * are taken or send fails.
 */
#include "platform/ipc/posix/UnixSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace ipc::detail {

namespace {

using Clock = std::chrono::steady_clock;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (!FitsSocketAddress(path)) return false;
    // The extra byte is the terminating null, for which FitsSocketAddress has left room.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until fd is readable; false on time-out, wake-up or poll failure.
bool WaitReadable(int fd, int wakeFd, Clock::time_point deadline, bool limited) {
    for (;;) {
        int waitMs = -1;
        if (limited) {
            // Worked out again on each round, so an interrupted poll does not lengthen the wait.
            // The cast rounds down: less than one full millisecond counts as expired.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            waitMs = static_cast<int>(left);
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready = poll(fds, wakeFd >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // A wake-up wins even when data has arrived too.
        if (wakeFd >= 0 && fds[1].revents != 0) return false;
        return true;  // readable, or an error/hang-up the next recv reports
    }
}

}  // namespace

// Strictly less, to leave room for the null: sun_path has 108 bytes on Linux, so 107 characters is
// the longest path.
bool FitsSocketAddress(const std::string& path) { return !path.empty() && path.size() < sizeof(sockaddr_un::sun_path); }

ConnectResult ConnectUnix(const std::string& path, bool nonBlocking, UniqueFd& socket) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) return ConnectResult::failed;
    int type = SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
    UniqueFd fd(::socket(AF_UNIX, type, 0));
    if (!fd.Valid()) return ConnectResult::failed;
    int rc;
    do rc = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Either the name exists and nobody listens, or the name is missing; both mean the window
        // is gone. EAGAIN is a full queue on a non-blocking connect.
        if (errno == ECONNREFUSED || errno == ENOENT) return ConnectResult::gone;
        return errno == EAGAIN ? ConnectResult::busy : ConnectResult::failed;
    }
    // Only the connect was meant not to wait. Left non-blocking, a full buffer would make SendAll
    // fail with EAGAIN.
    if (nonBlocking) {
        int flags = fcntl(fd.Get(), F_GETFL);
        fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // The caller's socket is changed on success only.
    socket = std::move(fd);
    return ConnectResult::connected;
}

UniqueFd ListenUnix(const std::string& path) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        errno = ENAMETOOLONG;
        return UniqueFd();
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return UniqueFd();
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
    if (::listen(fd.Get(), 16) != 0) {
        // bind has created the name by now, so it must be removed here, and unlink may overwrite
        // the errno the caller needs. A failed bind removes nothing, since the name may be
        // another's.
        int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return UniqueFd();
    }
    return fd;
}

std::optional<PeerIdentity> PeerOf(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return PeerIdentity{credentials.pid, credentials.uid};
}

bool IsOwnUser(const PeerIdentity& peer) { return peer.uid == geteuid(); }

bool SendAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process. send may take only part of the data, hence the loop.
        ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool ReadExact(int fd, void* data, std::size_t size, int timeoutMs, int wakeFd) {
    char* bytes = static_cast<char*>(data);
    bool limited = timeoutMs >= 0;
    // One deadline for the whole call, so a peer that trickles single bytes cannot extend it.
    auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    while (size > 0) {
        if ((limited || wakeFd >= 0) && !WaitReadable(fd, wakeFd, deadline, limited)) return false;
        ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero is end of stream: the peer closed before all the bytes came.
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace ipc::detail
