#pragma once

#include "platform/ipc/WindowInfo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc::detail {

// The published description of one registered window (the endpoint is not stored: it is the
// socket beside the description).
struct WindowDescription {
    int pid = 0;
    std::string className;
    std::string titleUtf8;
    bool visible = false;
    uint64_t registeredNs = 0;  // ordering of registrations across processes
};

inline constexpr std::size_t maxDescriptionBytes = 256 * 1024;

// Line-based text; values have control bytes and '%' escaped as %XX so a title can hold anything.
std::string FormatDescription(const WindowDescription& description);
std::optional<WindowDescription> ParseDescription(std::string_view text);

// Writes text to tmpPath and renames it over path, so readers see the old or the new text only.
bool WriteFileAtomically(const std::string& path, const std::string& tmpPath, const std::string& text);

// The content of a regular file of this user, not through a link, of at most maxSize bytes.
std::optional<std::string> ReadOwnSmallFile(const std::string& path, std::size_t maxSize);

}  // namespace ipc::detail
