#pragma once
// The Windows backend turns the thread's system error into the fs error at its interface.
#include "platform/fs/Error.h"
#include "platform/fs/NativeHandle.h"
#include "platform/fs/OsError.h"
#include "platform/win32/WindowsApi.h"

namespace fs {

// Records the reason GetLastError() holds; returns false for use in "return RecordWinError();".
inline bool RecordWinError() {
    const DWORD code = GetLastError();
    RecordError(ErrorOfOsCode(static_cast<long>(code)), static_cast<long>(code));
    return false;
}

inline bool RecordWinError(DWORD code) {
    SetLastError(code);
    return RecordWinError();
}

// Passes a result through, recording the system's reason when it is a failure.
inline bool ReportWinError(bool ok) { return ok || RecordWinError(); }

inline HANDLE ToHandle(NativeHandle value) { return reinterpret_cast<HANDLE>(value); }
inline NativeHandle FromHandle(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

}  // namespace fs
