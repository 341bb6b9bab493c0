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

// POSIX: the registry folder: $QUILLARN_WINDOW_DIR, else $XDG_RUNTIME_DIR/quillarn-windows, else
// /tmp/quillarn-windows-<uid>. Windows: "" (the registry is the desktop's own list of windows).
std::string RegistryFolder();

// POSIX: why the registry folder cannot be read when it exists but is not this user's alone (a
// link, another user's, open to others): the reason ListWindows finds nothing there. nullopt when
// it can be read or does not exist yet. Windows: always nullopt.
std::optional<std::string> RegistryFolderProblem();

// POSIX: the live registered windows of this user, oldest registration first; entries of processes
// that are gone are skipped and removed; empty when the folder is missing or unsafe.
// Windows: every top-level window of the desktop, in the system's order (topmost first; a window
// made later comes before an older one of the same Z order).
std::vector<WindowInfo> ListWindows();

// The window of the class (letter case ignored, as window classes are) that a sender is meant to
// reach: POSIX, the oldest registration; Windows, what FindWindow answers.
std::optional<WindowInfo> FindTopWindow(std::string_view className);

// Delivers the message and waits until the window's handler has returned its result.
// nullopt when the window is gone or did not answer, its owner is not a process of this user, or
// (Windows) the number is above 0xFFFF, where the window system has no messages, or the system
// would read the message's parameters as addresses in this process.
std::optional<int64_t> SendWindowMessage(const WindowInfo& window, const Message& message);

// Delivers the message without waiting for it to be handled (its result is dropped). False when
// it cannot be delivered, for the same reasons as SendWindowMessage's nullopt. A window may post
// to itself from its handler: the message is handled after the current one.
bool PostWindowMessage(const WindowInfo& window, const Message& message);

// Lets the window's process bring its windows in front of this one's, to be called before asking
// it to. Windows keeps the front for the process the user last worked with, which may be this
// one, unless that process grants it on; false when it cannot. POSIX: nothing to grant, true.
bool LetComeToFront(const WindowInfo& window);

}  // namespace ipc
