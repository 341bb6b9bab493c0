/*
 * Move-only owner of a handle: a move empties its source, so each handle is closed by one owner.
 */
#pragma once
// A kernel object handle closed when the owner goes.
#include "platform/win32/WindowsApi.h"

#include <utility>

namespace proc::detail {

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        // Without this check a self-move would close the handle and leave the object empty.
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    // Both failure values count as empty: CreateFileW returns INVALID_HANDLE_VALUE, while many
    // other calls give null.
    bool Valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    void Reset() {
        if (Valid()) CloseHandle(m_handle);
        // Cleared so that a later Reset or the destructor closes nothing twice.
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace proc::detail
