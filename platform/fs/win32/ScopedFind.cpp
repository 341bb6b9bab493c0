/*
 * Lists a folder through one search handle; the constructor already fetches the first entry, so
 * callers read Entry() before the first call to Next().
 */
#include "platform/fs/win32/ScopedFind.h"

namespace fs {

ScopedFind::ScopedFind(const std::wstring& folder) {
    std::wstring pattern = folder;
    // "C:\a" becomes "C:\a\*", while an empty folder gives "*", the current directory.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    m_find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &m_entry, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
}

ScopedFind::~ScopedFind() {
    if (Valid()) FindClose(m_find);
}

bool ScopedFind::Next() { return Valid() && FindNextFileW(m_find, &m_entry); }

}  // namespace fs
