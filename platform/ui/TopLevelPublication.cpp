#include "platform/ui/TopLevelPublication.h"

#include <vector>

#include "platform/ui/Messages.h"

namespace ui {

namespace {
thread_local std::vector<std::unique_ptr<TopLevelPublication>> t_retired;
}  // namespace

void TopLevelPublication::Retire(std::unique_ptr<TopLevelPublication> publication) {
    if (publication) t_retired.push_back(std::move(publication));
}

void TopLevelPublication::ReleaseRetired() {
    std::vector<std::unique_ptr<TopLevelPublication>> released;
    released.swap(t_retired);
}

bool TopLevelPublication::AcceptsRemoteMessage(uint32_t msg) {
    switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND:  // lParam is a window handle, a number
    case WM_GETTEXTLENGTH:
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
    case BM_CLICK:
    case BM_GETSTATE:
    case BM_SETSTATE:
    case PBM_SETRANGE:
    case PBM_SETPOS:
    case PBM_DELTAPOS:
    case PBM_SETSTEP:
    case PBM_STEPIT:
    case PBM_SETRANGE32:
    case PBM_GETPOS:
        return true;
    default:
        return false;
    }
}

}  // namespace ui
