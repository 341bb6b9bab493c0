// The public face of the window system: each call is carried over to the window's own
// thread (WindowManager::OnWindowThread) and handed to the engine's parts there:
// WindowLifecycle, WindowGeometry, WindowVisibility, the painting and the behaviours.
#include "platform/ui/WindowApi.h"

#include <algorithm>

#include "platform/ui/MessageBoxBehaviour.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowLifecycle.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

// ---- creation and destruction ----

Hwnd CreateWindowWithStyles(uint32_t exStyle, const std::string& className, const std::string& textCp936, uint32_t style, int x,
                    int y, int cx, int cy, Hwnd parent, int id, Window* object) {
    // Runs directly on the caller and not through OnWindowThread, because there is no handle yet
    // by which a window's thread could be found.
    return WindowLifecycle::Create(exStyle, className, textCp936, style, x, y, cx, cy, parent, id, object);
}

bool DestroyWindow(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false,
                                               [](WindowData& d) { return WindowLifecycle::Destroy(d.hwnd); });
}

// ---- messages ----

LResult SendWindowMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    auto data = WindowManager::Find(hwnd);
    if (!data) return 0;
    // On the window's own thread the message is a plain nested call; queueing it there and waiting
    // would block the very thread that has to handle it.
    if (WindowManager::IsCurrentThread(*data)) return WindowManager::Dispatch(hwnd, msg, wParam, lParam);
    // The reference is let go before the wait, so a blocked sender does not hold on to the record
    // while the window's thread works. The lambda captures only the handle and the message, and
    // Dispatch starts again from the handle.
    data.reset();
    return WindowManager::CallOnWindowThread(hwnd, [=] { return WindowManager::Dispatch(hwnd, msg, wParam, lParam); });
}

// Nothing waits for the handling, so a pointer in wParam or lParam must stay valid until the
// window's thread gets to the message. SendWindowMessage has no such demand, as its caller blocks
// meanwhile.
bool PostWindowMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    return WindowManager::Post(hwnd, msg, wParam, lParam);
}

// ---- relations ----

bool IsWindow(Hwnd hwnd) { return WindowManager::Find(hwnd) != nullptr; }

Hwnd GetParent(Hwnd hwnd) {
    // A child answers with its parent, a top-level window with its owner, and one that has neither
    // with 0. GetOwner leaves out the first step.
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [](WindowData& d) { return d.parent ? d.parent : d.owner; });
}

Hwnd GetOwner(Hwnd hwnd) {
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [](WindowData& d) { return d.owner; });
}

Hwnd GetDlgItem(Hwnd dialog, int id) {
    return WindowManager::OnWindowThread<Hwnd>(dialog, 0, [id](WindowData& d) -> Hwnd {
        // Only direct children are searched, topmost first, so when two share an id the upper one
        // in Z order is found. A child that is no longer registered is passed over.
        for (Hwnd child : d.children) {
            auto c = WindowManager::Find(child);
            if (c && c->id == id) return child;
        }
        return 0;
    });
}

int GetDlgCtrlID(Hwnd hwnd) {
    // A result of 0 is ambiguous: the window may have the id 0 or may be gone.
    return WindowManager::OnWindowThread<int>(hwnd, 0, [](WindowData& d) { return d.id; });
}

Hwnd GetTopWindow(Hwnd parent) {
    return WindowManager::OnWindowThread<Hwnd>(
        parent, 0, [](WindowData& d) { return d.children.empty() ? Hwnd(0) : d.children.front(); });
}

// GW_CHILD and GW_OWNER are answered from the window's own record; the other relations need the
// parent's child list, so a window without a parent gets 0 for them. With children {7, 5, 9},
// topmost first, window 5 has 7 as GW_HWNDPREV and 9 as GW_HWNDNEXT; GW_HWNDFIRST gives 7 and
// GW_HWNDLAST gives 9, also when asked from those windows themselves.
Hwnd GetWindow(Hwnd hwnd, uint32_t relation) {
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [relation](WindowData& d) -> Hwnd {
        if (relation == GW_CHILD) return d.children.empty() ? 0 : d.children.front();
        if (relation == GW_OWNER) return d.owner;
        auto parent = WindowManager::Find(d.parent);
        if (!parent) return 0;
        const std::vector<Hwnd>& siblings = parent->children;
        auto self = std::find(siblings.begin(), siblings.end(), d.hwnd);
        switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            // The end check on `self` has to come before `self + 1`, which may not be formed from
            // the end iterator. The last sibling gets 0; there is no wrapping round.
            return (self != siblings.end() && self + 1 != siblings.end()) ? *(self + 1) : 0;
        case GW_HWNDPREV:
            return (self != siblings.end() && self != siblings.begin()) ? *(self - 1) : 0;
        default:
            return 0;
        }
    });
}

std::string GetWindowClassName(Hwnd hwnd) {
    return WindowManager::OnWindowThread<std::string>(hwnd, {}, [](WindowData& d) { return d.className; });
}

// ---- state ----

bool SetCaption(Hwnd hwnd, const std::string& textCp936) {
    // Goes through WM_SETTEXT instead of writing the record, so the window's own handling of the
    // message takes part. The pointer into the string is good enough because the send returns only
    // after the handling.
    return SendWindowMessage(hwnd, WM_SETTEXT, 0, LParam(textCp936.c_str())) != 0;
}

std::string GetCaption(Hwnd hwnd) {
    // Both messages are dispatched within one visit to the window's thread, so no other thread's
    // message is handled between measuring and copying.
    return WindowManager::OnWindowThread<std::string>(hwnd, {}, [hwnd](WindowData&) {
        LResult length = WindowManager::Dispatch(hwnd, WM_GETTEXTLENGTH, 0, 0);
        if (length <= 0) return std::string();
        // One byte more than the length leaves room for the terminator. For "OK" the length is 2
        // and the buffer 3; WM_GETTEXT writes 'O', 'K' and the terminator and returns 2, and the
        // resize cuts the terminator off.
        std::string buffer(size_t(length) + 1, '\0');
        LResult copied = WindowManager::Dispatch(hwnd, WM_GETTEXT, WParam(buffer.size()), LParam(buffer.data()));
        // The answer may come from a handler that returns something else than it copied; the clamp
        // keeps a negative or too large count from reaching resize.
        buffer.resize(size_t(std::clamp<LResult>(copied, 0, length)));
        return buffer;
    });
}

bool EnableWindow(Hwnd hwnd, bool enable) {
    return WindowManager::OnWindowThread<bool>(hwnd, false,
                                               [enable](WindowData& d) { return WindowVisibility::Enable(d, enable); });
}

bool IsWindowEnabled(Hwnd hwnd) {
    // Looks at the window's own WS_DISABLED bit only, not at its ancestors. A window that is gone
    // reads as disabled.
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) { return !(d.style & WS_DISABLED); });
}

bool ShowWindow(Hwnd hwnd, int command) {
    return WindowManager::OnWindowThread<bool>(hwnd, false,
                                               [command](WindowData& d) { return WindowVisibility::Show(d, command); });
}

bool IsWindowVisible(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false,
                                               [](WindowData& d) { return WindowVisibility::IsVisible(d); });
}

bool IsIconic(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) { return d.iconic; });
}

uint32_t GetStyle(Hwnd hwnd) {
    return WindowManager::OnWindowThread<uint32_t>(hwnd, 0, [](WindowData& d) { return d.style; });
}

uint32_t GetExStyle(Hwnd hwnd) {
    return WindowManager::OnWindowThread<uint32_t>(hwnd, 0, [](WindowData& d) { return d.exStyle; });
}

void SetStyle(Hwnd hwnd, uint32_t style) {
    WindowManager::OnWindowThread<int>(hwnd, 0, [style](WindowData& d) {
        // Only the bits are stored: no message is sent, nothing is repainted and EnabledChanged is
        // not called. A changed WS_BORDER reaches the client rectangle with the next
        // WM_NCCALCSIZE. The 0 returned merely satisfies the helper's result type.
        d.style = style;
        return 0;
    });
}

const gfx::Font* GetFont(Hwnd hwnd) { return reinterpret_cast<const gfx::Font*>(SendWindowMessage(hwnd, WM_GETFONT, 0, 0)); }

// ---- properties ----

bool SetProperty(Hwnd hwnd, const std::string& name, uintptr_t value) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [&](WindowData& d) {
        // Adds the name or overwrites its value. Only the number is kept, so whatever it may point
        // to stays the caller's to release. Capturing by reference works because the caller blocks
        // until this has run.
        d.props[name] = value;
        return true;
    });
}

uintptr_t GetProperty(Hwnd hwnd, const std::string& name) {
    return WindowManager::OnWindowThread<uintptr_t>(hwnd, 0, [&](WindowData& d) -> uintptr_t {
        // Looked up with find, since operator[] would add an entry for every name merely asked
        // about.
        auto it = d.props.find(name);
        return it == d.props.end() ? 0 : it->second;
    });
}

uintptr_t RemoveProperty(Hwnd hwnd, const std::string& name) {
    return WindowManager::OnWindowThread<uintptr_t>(hwnd, 0, [&](WindowData& d) -> uintptr_t {
        auto it = d.props.find(name);
        if (it == d.props.end()) return 0;
        // The value is read before the erase, which invalidates the iterator.
        uintptr_t value = it->second;
        d.props.erase(it);
        return value;
    });
}

// ---- geometry ----

gfx::Rect GetWindowRect(Hwnd hwnd) {
    return WindowManager::OnWindowThread<gfx::Rect>(
        hwnd, {}, [](WindowData& d) { return WindowGeometry::WindowRectOnScreen(d); });
}

gfx::Rect GetClientRect(Hwnd hwnd) {
    return WindowManager::OnWindowThread<gfx::Rect>(hwnd, {}, [](WindowData& d) {
        // The stored clientRect is in the parent's coordinates, so only its size is used here.
        return gfx::Rect{0, 0, d.ClientWidth(), d.ClientHeight()};
    });
}

// With the client origin at (100, 50) on the screen, the screen point (130, 70) becomes (30, 20);
// ClientToScreen adds the origin back. For a window that is gone both give the point back
// unchanged, not (0, 0).
gfx::Point ScreenToClient(Hwnd hwnd, gfx::Point screen) {
    return WindowManager::OnWindowThread<gfx::Point>(hwnd, screen, [screen](WindowData& d) {
        gfx::Point origin = WindowGeometry::ClientOriginOnScreen(d);
        return gfx::Point{screen.x - origin.x, screen.y - origin.y};
    });
}

gfx::Point ClientToScreen(Hwnd hwnd, gfx::Point client) {
    return WindowManager::OnWindowThread<gfx::Point>(hwnd, client, [client](WindowData& d) {
        gfx::Point origin = WindowGeometry::ClientOriginOnScreen(d);
        return gfx::Point{client.x + origin.x, client.y + origin.y};
    });
}

bool SetWindowPos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    return WindowManager::OnWindowThread<bool>(
        hwnd, false, [=](WindowData& d) { return WindowGeometry::SetPos(d, after, x, y, cx, cy, flags); });
}

bool MoveWindow(Hwnd hwnd, int x, int y, int cx, int cy, bool repaint) {
    // SWP_NOZORDER makes the 0 passed for `after` meaningless, so a move leaves the Z order as it
    // is.
    return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// ---- painting ----

bool InvalidateRect(Hwnd hwnd, const gfx::Rect* rect, bool erase) {
    // The rectangle is copied and travels inside the lambda, so the work on the window's thread
    // does not depend on the caller's pointer. An empty optional stands for null.
    std::optional<gfx::Rect> area;
    if (rect) area = *rect;
    return WindowManager::OnWindowThread<bool>(hwnd, false, [area, erase](WindowData& d) {
        InvalidateLocal(d, area ? &*area : nullptr, erase);
        return true;
    });
}

bool ValidateRect(Hwnd hwnd, const gfx::Rect* rect) {
    (void)rect;  // validation is whole-window: the update area is one rectangle
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
        // The area and the erase flag go together, as the flag has meaning only for a pending
        // area. ncPaintNeeded stays as it is, so a border repaint already asked for is not lost.
        d.update.reset();
        d.eraseNeeded = false;
        return true;
    });
}

bool UpdateWindow(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
        // Painting has to come before presenting, or the new pixels would not be part of what this
        // call presents. PresentDirty is given the thread's whole queue, not just this window.
        PaintTree(d.hwnd);
        PresentDirty(*d.queue);
        return true;
    });
}

bool RedrawFrame(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
        // Only marks the work: the flag says what is due and paintPending says for which window,
        // so both are needed. The set keeps repeated requests as one entry.
        d.ncPaintNeeded = true;
        d.queue->paintPending.insert(d.hwnd);
        return true;
    });
}

// ---- mouse ----

bool TrackMouseEvent(TrackMouseEventRecord* request) {
    if (!request || request->cbSize < 16) return false;
    WindowData* d = WindowManager::Local(request->hwndTrack);
    if (!d) return false;
    // Cancelling is settled first, so TME_CANCEL with TME_LEAVE withdraws a request and never
    // makes one. A WM_MOUSELEAVE that is already posted still arrives.
    if (request->dwFlags & TME_CANCEL) {
        if (request->dwFlags & TME_LEAVE) d->leaveTracked = false;
        return true;
    }
    if (!(request->dwFlags & TME_LEAVE)) return true;
    // Counts requests for a leave, including those answered at once below; cancels are not
    // counted.
    ++d->leaveRequests;
    // The window under the mouse is recorded only in the top-level record, so the comparison needs
    // that one and not the tracked window's own.
    WindowData* top = WindowGeometry::TopLevelOf(*d);
    if (!top || top->hover != d->hwnd) {
        // The mouse is not over the window: the leave is due at once.
        PostWindowMessage(d->hwnd, WM_MOUSELEAVE, 0, 0);
        d->leaveTracked = false;
        return true;
    }
    d->leaveTracked = true;
    return true;
}

Hwnd SetCapture(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    if (!d) return 0;
    // Capture belongs to the thread's queue, so each UI thread has at most one capturing window.
    // The previous one is returned and not told of the change here.
    Hwnd previous = d->queue->capture;
    d->queue->capture = hwnd;
    return previous;
}

bool ReleaseCapture() {
    // There is no handle to go by, so this acts on the calling thread's own queue; another
    // thread's capture is untouched. The result is true even when nothing was captured.
    WindowManager::CurrentQueue()->capture = 0;
    return true;
}

Hwnd GetCapture() { return WindowManager::CurrentQueue()->capture; }

// ---- message box ----

int ShowMessageBox(Hwnd owner, const std::string& textCp936, const std::string& captionCp936, uint32_t type) {
    (void)type;  // the box always shows the information sign and one OK button
    // Without a living owner the box runs on the calling thread and disables no window for itself.
    // With one, the strings may be captured by reference because the caller waits until the box
    // has been answered.
    if (owner && IsWindow(owner)) {
        return WindowManager::OnWindowThread<int>(
            owner, 0, [&](WindowData& d) { return MessageBoxBehaviour::Run(d.hwnd, textCp936, captionCp936); });
    }
    return MessageBoxBehaviour::Run(0, textCp936, captionCp936);
}

// ---- dialog units ----

namespace {
// Rounds to the nearest whole number, halves away from zero; the denominator must be positive. 5 *
// 6 / 4 is 7.5: (30 + 2) / 4 gives 8. For -5 the product is negated first and the result is -8,
// because integer division cuts towards zero. The product is a long long so that it cannot
// overflow int before the division.
int ScaleRounded(int value, int numerator, int denominator) {
    long long product = (long long)value * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}
}  // namespace

// Units with left 5 and width 5 give left 8 and width 8, so right is 16, whereas converting the
// right edge 10 by itself would give 15. This way controls of equal size in units stay equal in
// pixels wherever they stand.
gfx::Rect MapDialogRect(const gfx::Rect& units) {
    // Base units of the 12-pixel dialog font: 6 x 12 pixels per 4 x 8 units.
    // Position and size are converted apart, each rounded, as the dialog manager does.
    int left = ScaleRounded(units.left, 6, 4);
    int top = ScaleRounded(units.top, 12, 8);
    return {left, top, left + ScaleRounded(units.Width(), 6, 4), top + ScaleRounded(units.Height(), 12, 8)};
}

Hwnd FindTopWindow(const std::string& className) { return WindowManager::FindTopLevel(className); }

}  // namespace ui
