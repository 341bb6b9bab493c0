#pragma once
// Remembers the process's current folder and makes it current again when the guard goes out of
// scope, on every way out (early returns and exceptions included).
#include <string>

class CurrentFolderGuard {
public:
    CurrentFolderGuard();
    ~CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

    // False when the current folder could not be learnt (then nothing can be restored).
    bool IsSaved() const { return !m_saved.empty(); }

private:
    std::string m_saved;
};
