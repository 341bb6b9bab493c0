#pragma once
// A Windows handle closed when it goes out of scope.
#include <utility>

#include "platform/win32/WindowsApi.h"

namespace fs {

class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }
    HANDLE Release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    // Closes the handle held (keeping the thread's last error, which callers may still read).
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (Valid()) {
            const DWORD saved = GetLastError();
            CloseHandle(m_handle);
            SetLastError(saved);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace fs
