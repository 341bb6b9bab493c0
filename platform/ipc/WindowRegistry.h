#pragma once

#include "platform/ipc/Message.h"
#include "platform/ipc/RegistryError.h"
#include "platform/ipc/WindowInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ipc {

// The registry folder: $QUILLARN_WINDOW_DIR, else $XDG_RUNTIME_DIR/quillarn-windows,
// else /tmp/quillarn-windows-<uid>.
std::string RegistryFolder();

// Live windows of this user, oldest registration first. Entries of processes that are gone are
// skipped and removed. Empty when the folder is missing or unsafe.
std::vector<WindowInfo> ListWindows();

// The first live window whose class matches (letter case ignored, as window classes are).
std::optional<WindowInfo> FindTopWindow(std::string_view className);

// Delivers the message and waits until the window's handler has returned its result.
// nullopt when the window is gone or its owner is not a process of this user.
std::optional<int64_t> SendWindowMessage(const WindowInfo& window, const Message& message);

}  // namespace ipc
