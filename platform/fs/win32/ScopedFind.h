#pragma once
// A folder search (FindFirstFileExW) closed when it goes out of scope.
#include <string>

#include "platform/win32/WindowsApi.h"

namespace fs {

class ScopedFind {
public:
    // Starts listing the entries of folder (its system form); Valid() false when that failed.
    explicit ScopedFind(const std::wstring& folder);
    ~ScopedFind();
    ScopedFind(const ScopedFind&) = delete;
    ScopedFind& operator=(const ScopedFind&) = delete;

    bool Valid() const { return m_find != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& Entry() const { return m_entry; }
    // Moves to the next entry; false at the end (GetLastError() ERROR_NO_MORE_FILES) or on error.
    bool Next();

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_entry{};
};

}  // namespace fs
