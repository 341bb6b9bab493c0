#pragma once
// A folder below which names from outside (archive entries) are created safely: every name is
// looked up from the folder one component at a time, symbolic links are never followed, and
// absolute names or ".." components are refused, so nothing made through it lies outside it.
// Either separator ('/' or '\\') ends a component; empty and "." components are skipped.
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/OutputFile.h"

namespace fs {

class Folder {
public:
    // The process's current folder, whatever it is at the time of each use.
    static Folder Current();
    // The folder at path (links in path itself are followed: the caller chose it). Empty when it
    // is not an existing folder.
    static std::optional<Folder> Open(const std::string& path);

    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;

    // Creates every missing level of relative, the shortest first, each with permission bits mode
    // (less the umask). True when every level now exists as a real folder; false (errno set) at the
    // first level that could not be made or is something else (a file, a link).
    bool CreateSubfolders(std::string_view relative, unsigned mode = 0755) const;

    // Creates the regular file relative, whose folders must exist already; a file already there is
    // replaced by a new one (never written through, so a link or a second hard link at that name
    // cannot redirect the data). The permission bits are exactly mode & 0777 (no set-id or sticky
    // bits, umask not applied). A closed OutputFile (errno set) when that failed.
    OutputFile CreateNewFile(std::string_view relative, unsigned mode) const;

private:
    Folder(int fd, bool owned) : m_fd(fd), m_owned(owned) {}

    int m_fd;
    bool m_owned;
};

}  // namespace fs
