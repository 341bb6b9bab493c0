#include "platform/ui/TopLevelPublication.h"

// Built when the ipc piece is not part of the build: windows stay private to the process.
namespace ui {

std::unique_ptr<TopLevelPublication> TopLevelPublication::Publish(Hwnd, const std::string&, const std::string&) {
    return nullptr;
}

}  // namespace ui
