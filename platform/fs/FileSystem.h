#pragma once
// Folder and file operations. Results are bool as the system defines them; on failure
// fs::LastError() holds the reason (Error.h).
#include <optional>
#include <string>
#include <vector>

namespace fs {

enum MoveFlags : unsigned {
    moveReplaceExisting = 1,  // an existing destination file is replaced
    moveCopyAllowed = 2       // across file systems the move is done as copy then delete
};

// Creates one folder level with the system's default access. False when it exists or the parent
// is missing.
bool CreateFolder(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);

// Moves (renames) src to dst. Without moveReplaceExisting an existing dst makes it fail
// (Error::exists). Across file systems it needs moveCopyAllowed: the data is copied, then src is
// deleted. When a file is replaced, the replaced file's access (permission bits, read-only
// attribute) is kept; otherwise the source's goes with it.
bool MovePath(const std::string& src, const std::string& dst, unsigned flags);

// Swaps what lies at the two paths (files or folders) in one step, so that at every moment each
// path names one of the two. False when either is missing or when the system cannot swap
// (Error::cannotSwap; always so on Windows): the caller then needs another way.
bool ExchangePaths(const std::string& first, const std::string& second);

// Deletes one file (not a folder).
bool RemoveFile(const std::string& path);

// Deletes a file or a folder with everything in it. Links (symbolic links, junctions and other
// reparse points) are removed, never followed, so nothing outside the tree is touched. True when
// nothing is left at the path.
bool DeleteTree(const std::string& path);

// Names of the entries of a folder ("." and ".." left out), unsorted; empty when unreadable.
// An entry whose name has no code page 936 form is left out, and LastError() is then
// Error::unnamable (Error::none when every entry was listed).
std::vector<std::string> ListDirectory(const std::string& path);

// "" when unknown, or (Error::unnamable) when the folder's name has no code page 936 form.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& path);

// The name under which the C library's fopen (and the libraries that open files with it, such as
// FreeType) can open the file at path: the system's own form here; on Windows, where fopen takes
// the ANSI code page, that form or else the file's short name. nullopt when there is none.
std::optional<std::string> PathForCLibrary(const std::string& path);

}  // namespace fs
