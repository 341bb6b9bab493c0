#pragma once

#include "platform/ipc/posix/UniqueFd.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace ipc::detail {

struct PeerIdentity {
    pid_t pid;
    uid_t uid;
};

enum class ConnectResult { connected, gone, busy, failed };

// Connects a stream socket to path. nonBlocking: a listener whose queue is full gives busy
// instead of a wait.
ConnectResult ConnectUnix(const std::string& path, bool nonBlocking, UniqueFd& socket);

// A listening socket bound at path (which must not exist). Returns an invalid fd and sets errno
// on failure; ENAMETOOLONG when the path does not fit an address.
UniqueFd ListenUnix(const std::string& path);

bool FitsSocketAddress(const std::string& path);

// The process at the other end, as the kernel saw it when it connected or listened.
std::optional<PeerIdentity> PeerOf(int fd);
bool IsOwnUser(const PeerIdentity& peer);

bool SendAll(int fd, const void* data, std::size_t size);

// Reads exactly size bytes. timeoutMs < 0 waits without limit. wakeFd (or -1) ends the wait
// when it becomes readable. False on end of stream, error, time-out or wake-up.
bool ReadExact(int fd, void* data, std::size_t size, int timeoutMs, int wakeFd);

}  // namespace ipc::detail
