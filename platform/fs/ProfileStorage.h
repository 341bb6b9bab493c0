#pragma once
// How a settings file is read and replaced on each system; the rules of its content live in
// Profile.cpp. Used inside platform/fs only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fs {

// The whole content of the plain file at path; nullopt when it is missing, no plain file or
// unreadable (fs::LastError() set).
std::optional<std::string> ReadProfileFile(const std::string& path);

// Replaces the file's content with update(current content), current being "" for a file that is
// not there yet. The new content goes to a temporary file beside it that is then renamed over it,
// so a crash never leaves half a file; a link is written through to its target, and the file keeps
// its access. False (fs::LastError() set) when the file is no plain file, cannot be read, or the
// new one cannot be written.
bool UpdateProfileFile(const std::string& path, const std::function<std::string(std::string_view)>& update);

}  // namespace fs
