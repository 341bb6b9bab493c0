#include "updater/RunningRunWindow.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/Messages.h"

namespace {

// The published classes of the updater's top-level windows.
constexpr std::string_view kDialogClass = "Dialog";
constexpr std::string_view kBoxClass = "MessageBox";

std::optional<ipc::WindowInfo> WindowToBringForward(int processId) {
    std::optional<ipc::WindowInfo> dialog;
    for (ipc::WindowInfo& window : ipc::ListWindows()) {
        if (window.pid != processId || !window.visible) continue;
        if (window.className == kBoxClass) return std::move(window);
        if (window.className == kDialogClass && !dialog) dialog = std::move(window);
    }
    return dialog;
}

}  // namespace

bool RunningRunWindow::AskToComeToFront(int processId) {
    if (processId <= 0) return false;
    const std::optional<ipc::WindowInfo> window = WindowToBringForward(processId);
    if (!window) return false;
    // Without the grant Windows would only flash the running window's taskbar button.
    ipc::LetComeToFront(*window);
    return ipc::PostWindowMessage(*window, ipc::Message{ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0});
}
