/*
 * Moves, releases and closes an owned descriptor, with -1 meaning none, so repeated closes do
 * nothing.
 */
#include "FileDescriptor.h"

#include <sys/socket.h>
#include <unistd.h>

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void FileDescriptor::Abort() {
    if (fd_ < 0) return;
    // Lingering with a zero timeout makes close drop unsent data and send a reset.
    const linger abortive{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    Close();
}
