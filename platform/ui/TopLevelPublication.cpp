#include "platform/ui/TopLevelPublication.h"

#include <vector>

#include "platform/thread/ThreadEnd.h"
#include "platform/ui/Messages.h"

namespace ui {

namespace {

using RetiredList = std::vector<std::unique_ptr<TopLevelPublication>>;

// The thread's retired publications; the thread-local variable only points at them (see
// thread::ThreadEnd), and they go when the thread ends.
thread_local RetiredList* t_retired = nullptr;

void ReleaseList(void* state) { delete static_cast<RetiredList*>(state); }

RetiredList& Retired() {
    if (!t_retired) {
        t_retired = new RetiredList;
        thread::ThreadEnd::Register(&ReleaseList, t_retired);
    }
    return *t_retired;
}

}  // namespace

void TopLevelPublication::Retire(std::unique_ptr<TopLevelPublication> publication) {
    if (publication) Retired().push_back(std::move(publication));
}

void TopLevelPublication::ReleaseRetired() {
    RetiredList released;
    released.swap(Retired());
}

bool TopLevelPublication::AcceptsRemoteMessage(uint32_t msg) {
    switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND:     // lParam is a window handle, a number
    case WM_SYSCOMMAND:  // lParam is a screen point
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
