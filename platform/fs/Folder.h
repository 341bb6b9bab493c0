#pragma once
// A folder below which names from outside (archive entries, a manifest's names) are created,
// looked at and removed safely: every name is
// looked up from the folder one component at a time, links (symbolic links, junctions, other
// reparse points) are never followed, and absolute names, drive letters, ".." components and
// (on Windows) names of alternate data streams are refused, so nothing made through it lies
// outside it.
// Either separator ('/' or '\\') ends a component; empty and "." components are skipped.
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/Access.h"
#include "platform/fs/NativeHandle.h"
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

    // Creates every missing level of relative, the shortest first, each with the given access
    // (less the umask on POSIX systems). True when every level now exists as a real folder; false
    // (fs::LastError() set) at the first level that could not be made or is something else (a
    // file, a link).
    bool CreateSubfolders(std::string_view relative, Access access = Access::PublicFolder()) const;

    // Creates the regular file relative, whose folders must exist already; a file already there is
    // replaced by a new one (never written through, so a link or a second hard link at that name
    // cannot redirect the data). Its access is exactly the one given (on POSIX systems the
    // permission bits, umask not applied, unless it is Access::SystemDefault(); on Windows a file
    // the owner may not write is read-only). A closed OutputFile (fs::LastError() set) when that
    // failed.
    OutputFile CreateNewFile(std::string_view relative, Access access) const;

    // What lies at relative, every level looked up without following a link. kLink when any level,
    // the last one included, is a link; kOther for a device, a pipe, or a level above the last that
    // is no folder.
    enum class EntryKind { kMissing, kFile, kFolder, kLink, kOther };
    EntryKind KindOf(std::string_view relative) const;

    // Removes what lies at relative: a file, a link (itself, never followed) or a real folder with
    // everything in it (links met inside are removed themselves, never entered). The levels above
    // are looked up without following a link. True when nothing is left at relative (nothing was
    // there included); otherwise fs::LastError() says why.
    bool RemoveEntry(std::string_view relative) const;

private:
    Folder(NativeHandle handle, bool owned) : m_handle(handle), m_owned(owned) {}

    NativeHandle m_handle;  // kNoNativeHandle for Current() on systems without a handle for it
    bool m_owned;
};

}  // namespace fs
