#include "platform/ui/WindowApi.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Text.h"
#include "platform/ui/DisplayBridge.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TopLevelPublication.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

// The screen the window system places top-level windows on; the display shows
// them centred on the real screen.
constexpr gfx::Rect kWorkArea{0, 0, 1920, 1040};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

ClassKind KindOf(const std::string& className) {
    std::string name = Lower(className);
    if (name == "dialog") return ClassKind::dialog;
    if (name == "button") return ClassKind::button;
    if (name == "static") return ClassKind::staticText;
    if (name == "msctls_progress32") return ClassKind::progress;
    if (name == "messagebox") return ClassKind::messageBox;
    return ClassKind::plain;
}

std::string PublishedClassName(const WindowData& data) {
    switch (data.kind) {
    case ClassKind::dialog: return "Dialog";
    case ClassKind::messageBox: return "MessageBox";
    default: return data.className;
    }
}

gfx::Rect ClampInside(gfx::Rect inner, const gfx::Rect& outer) {
    inner.left = std::clamp(inner.left, outer.left, outer.right);
    inner.top = std::clamp(inner.top, outer.top, outer.bottom);
    inner.right = std::clamp(inner.right, inner.left, outer.right);
    inner.bottom = std::clamp(inner.bottom, inner.top, outer.bottom);
    return inner;
}

void ApplyZOrder(WindowData& data, Hwnd after) {
    std::vector<Hwnd>* siblings = nullptr;
    std::shared_ptr<WindowData> parent = WindowManager::Find(data.parent);
    if (!parent) return;   // top-level windows keep no order among themselves
    siblings = &parent->children;
    auto self = std::find(siblings->begin(), siblings->end(), data.hwnd);
    if (self == siblings->end()) return;
    siblings->erase(self);
    if (after == HWND_TOP) {
        siblings->insert(siblings->begin(), data.hwnd);
    } else if (after == HWND_BOTTOM) {
        siblings->push_back(data.hwnd);
    } else {
        auto pos = std::find(siblings->begin(), siblings->end(), after);
        siblings->insert(pos == siblings->end() ? siblings->end() : pos + 1, data.hwnd);
    }
    MarkFrameDirty(data);
}

void OpenOnDisplay(WindowData& data) {
    if (data.displayOpen) return;
    const gfx::Icon* icon = data.iconBig.IsEmpty() ? nullptr : &data.iconBig;
    if (!DisplayBridge::Open(data.hwnd, data.windowRect.Width(), data.windowRect.Height(),
                             text::ToUtf8(data.text), icon)) {
        return;
    }
    data.displayOpen = true;
    data.queue->usesDisplay = true;
}

void DestroyOwnedWindows(WindowData& data) {
    for (Hwnd other : std::vector<Hwnd>(data.queue->topLevels.begin(), data.queue->topLevels.end())) {
        auto otherData = WindowManager::Find(other);
        if (otherData && otherData->owner == data.hwnd) DestroyLocal(other);
    }
}

void ForgetWindow(WindowData& data) {
    ThreadQueue& queue = *data.queue;
    queue.paintPending.erase(data.hwnd);
    queue.topLevels.erase(data.hwnd);
    ForgetTimers(queue, data.hwnd);
    if (queue.capture == data.hwnd) queue.capture = 0;
    if (auto parent = WindowManager::Find(data.parent)) {
        std::erase(parent->children, data.hwnd);
        MarkFrameDirty(*parent);
    }
    if (WindowData* top = TopLevelData(data); top && top->hover == data.hwnd) top->hover = 0;
}

}  // namespace

// ---- creation and destruction ----

Hwnd CreateWindowEx(uint32_t exStyle, const std::string& className, const std::string& textCp936,
                    uint32_t style, int x, int y, int cx, int cy, Hwnd parent, int id, Window* object) {
    auto queue = WindowManager::CurrentQueue();
    std::shared_ptr<WindowData> parentData;
    if (parent) {
        parentData = WindowManager::Find(parent);
        if (!parentData || !WindowManager::IsCurrentThread(*parentData) || parentData->destroying) return 0;
    }
    if (object && object->m_hWnd) return 0;
    auto data = std::make_shared<WindowData>();
    data->queue = queue;
    data->className = className;
    data->kind = KindOf(className);
    data->text = textCp936;
    data->style = style & ~WS_VISIBLE;
    data->exStyle = exStyle;
    data->id = id;
    bool child = (style & WS_CHILD) && parentData;
    data->parent = child ? parent : 0;
    data->owner = child ? 0 : parent;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (!child && (style & DS_CENTER)) {
        x = kWorkArea.left + (kWorkArea.Width() - cx) / 2;
        y = kWorkArea.top + (kWorkArea.Height() - cy) / 2;
    }
    data->windowRect = {x, y, x + cx, y + cy};
    data->clientRect = data->windowRect;
    data->surface = gfx::Bitmap(cx, cy);
    Hwnd hwnd = WindowManager::Register(data);
    if (child) {
        parentData->children.push_back(hwnd);   // later controls lie below earlier ones
    } else {
        queue->topLevels.insert(hwnd);
    }
    if (object) WindowManager::Bind(*data, object);

    if (!WindowManager::Dispatch(hwnd, WM_NCCREATE, 0, 0)) {
        DestroyLocal(hwnd);
        return 0;
    }
    gfx::Rect client = data->windowRect;
    WindowManager::Dispatch(hwnd, WM_NCCALCSIZE, 0, LParam(&client));
    data->clientRect = ClampInside(client, data->windowRect);
    if (WindowManager::Dispatch(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyLocal(hwnd);
        return 0;
    }
    if (!WindowManager::Find(hwnd)) return 0;
    WindowManager::Dispatch(hwnd, WM_SIZE, SIZE_RESTORED,
                            MakeLParam(uint16_t(data->ClientWidth()), uint16_t(data->ClientHeight())));
    WindowManager::Dispatch(hwnd, WM_MOVE, 0, PointToLParam(data->clientRect.left, data->clientRect.top));
    if (!WindowManager::Find(hwnd)) return 0;
    data->ncPaintNeeded = true;
    InvalidateLocal(*data, nullptr, true);
    if (!child) data->publication = TopLevelPublication::Publish(hwnd, PublishedClassName(*data), text::ToUtf8(data->text));
    if (style & WS_VISIBLE) ShowLocal(*data, SW_SHOW);
    return hwnd;
}

bool DestroyLocal(Hwnd hwnd) {
    auto data = WindowManager::Find(hwnd);
    if (!data || !WindowManager::IsCurrentThread(*data) || data->destroying) return false;
    data->destroying = true;
    DestroyOwnedWindows(*data);
    if (data->displayOpen) {
        DisplayBridge::Close(hwnd);
        data->displayOpen = false;
    }
    for (Hwnd child : std::vector<Hwnd>(data->children)) DestroyLocal(child);
    WindowManager::Dispatch(hwnd, WM_DESTROY, 0, 0);
    WindowManager::Dispatch(hwnd, WM_NCDESTROY, 0, 0);
    // The handle goes first, so an ipc handler blocked on a send to it returns before
    // the publication waits for that handler.
    WindowManager::Unregister(hwnd);
    TopLevelPublication::Retire(std::move(data->publication));
    ForgetWindow(*data);
    WindowManager::Unbind(*data);
    ThreadQueue& queue = *data->queue;
    if (queue.mainWindow == hwnd) {
        queue.mainWindow = 0;
        PostQuitMessage(0);
    }
    return true;
}

bool DestroyWindow(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) { return DestroyLocal(d.hwnd); });
}

// ---- messages ----

LResult SendMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    auto data = WindowManager::Find(hwnd);
    if (!data) return 0;
    if (WindowManager::IsCurrentThread(*data)) return WindowManager::Dispatch(hwnd, msg, wParam, lParam);
    data.reset();
    return WindowManager::CallOnWindowThread(hwnd, [=] { return WindowManager::Dispatch(hwnd, msg, wParam, lParam); });
}

bool PostMessage(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam) {
    return WindowManager::Post(hwnd, msg, wParam, lParam);
}

// ---- relations ----

bool IsWindow(Hwnd hwnd) { return WindowManager::Find(hwnd) != nullptr; }

Hwnd GetParent(Hwnd hwnd) {
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [](WindowData& d) { return d.parent ? d.parent : d.owner; });
}

Hwnd GetOwner(Hwnd hwnd) {
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [](WindowData& d) { return d.owner; });
}

Hwnd GetDlgItem(Hwnd dialog, int id) {
    return WindowManager::OnWindowThread<Hwnd>(dialog, 0, [id](WindowData& d) -> Hwnd {
        for (Hwnd child : d.children) {
            auto c = WindowManager::Find(child);
            if (c && c->id == id) return child;
        }
        return 0;
    });
}

int GetDlgCtrlID(Hwnd hwnd) {
    return WindowManager::OnWindowThread<int>(hwnd, 0, [](WindowData& d) { return d.id; });
}

Hwnd GetTopWindow(Hwnd parent) {
    return WindowManager::OnWindowThread<Hwnd>(parent, 0, [](WindowData& d) {
        return d.children.empty() ? Hwnd(0) : d.children.front();
    });
}

Hwnd GetWindow(Hwnd hwnd, uint32_t relation) {
    return WindowManager::OnWindowThread<Hwnd>(hwnd, 0, [relation](WindowData& d) -> Hwnd {
        if (relation == GW_CHILD) return d.children.empty() ? 0 : d.children.front();
        if (relation == GW_OWNER) return d.owner;
        auto parent = WindowManager::Find(d.parent);
        if (!parent) return 0;
        const std::vector<Hwnd>& siblings = parent->children;
        auto self = std::find(siblings.begin(), siblings.end(), d.hwnd);
        switch (relation) {
        case GW_HWNDFIRST: return siblings.front();
        case GW_HWNDLAST: return siblings.back();
        case GW_HWNDNEXT: return (self != siblings.end() && self + 1 != siblings.end()) ? *(self + 1) : 0;
        case GW_HWNDPREV: return (self != siblings.end() && self != siblings.begin()) ? *(self - 1) : 0;
        default: return 0;
        }
    });
}

std::string GetClassName(Hwnd hwnd) {
    return WindowManager::OnWindowThread<std::string>(hwnd, {}, [](WindowData& d) { return d.className; });
}

// ---- state ----

bool SetWindowText(Hwnd hwnd, const std::string& textCp936) {
    return SendMessage(hwnd, WM_SETTEXT, 0, LParam(textCp936.c_str())) != 0;
}

std::string GetWindowText(Hwnd hwnd) {
    return WindowManager::OnWindowThread<std::string>(hwnd, {}, [hwnd](WindowData&) {
        LResult length = WindowManager::Dispatch(hwnd, WM_GETTEXTLENGTH, 0, 0);
        if (length <= 0) return std::string();
        std::string buffer(size_t(length) + 1, '\0');
        LResult copied = WindowManager::Dispatch(hwnd, WM_GETTEXT, WParam(buffer.size()), LParam(buffer.data()));
        buffer.resize(size_t(std::clamp<LResult>(copied, 0, length)));
        return buffer;
    });
}

bool EnableWindow(Hwnd hwnd, bool enable) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [enable](WindowData& d) {
        bool wasDisabled = (d.style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
        d.style = enable ? (d.style & ~WS_DISABLED) : (d.style | WS_DISABLED);
        if (!enable && d.queue->capture == d.hwnd) d.queue->capture = 0;
        WindowManager::Dispatch(d.hwnd, WM_ENABLE, enable ? 1 : 0, 0);
        if (d.kind == ClassKind::button || d.kind == ClassKind::staticText) InvalidateLocal(d, nullptr, true);
        return wasDisabled;
    });
}

bool IsWindowEnabled(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) { return !(d.style & WS_DISABLED); });
}

bool ShowLocal(WindowData& d, int command) {
    bool wasVisible = (d.style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        d.style &= ~WS_VISIBLE;
        WindowManager::Dispatch(d.hwnd, WM_SHOWWINDOW, 0, 0);
        if (d.IsTopLevel()) {
            if (d.displayOpen) DisplayBridge::Hide(d.hwnd);
            if (d.publication) d.publication->SetVisible(false);
        } else {
            MarkFrameDirty(d);
        }
        return true;
    }
    bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
    bool iconicChanged = false;
    if (minimize != d.iconic && (minimize || command == SW_RESTORE || command == SW_SHOWNORMAL)) {
        d.iconic = minimize;
        iconicChanged = true;
    }
    if (!wasVisible) {
        d.style |= WS_VISIBLE;
        WindowManager::Dispatch(d.hwnd, WM_SHOWWINDOW, 1, 0);
        InvalidateTree(d);
        if (d.IsTopLevel()) {
            OpenOnDisplay(d);
            if (d.displayOpen) DisplayBridge::Show(d.hwnd);
            if (d.publication) d.publication->SetVisible(true);
        }
    } else if (iconicChanged) {
        InvalidateLocal(d, nullptr, true);
    }
    if (iconicChanged && d.iconic && d.displayOpen) DisplayBridge::Minimize(d.hwnd);
    MarkFrameDirty(d);
    return wasVisible;
}

bool ShowWindow(Hwnd hwnd, int command) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [command](WindowData& d) { return ShowLocal(d, command); });
}

bool IsVisibleLocal(const WindowData& data) {
    const WindowData* d = &data;
    std::shared_ptr<WindowData> hold;
    while (d) {
        if (!(d->style & WS_VISIBLE)) return false;
        if (!d->parent) return true;
        hold = WindowManager::Find(d->parent);
        d = hold.get();
    }
    return false;
}

bool IsWindowVisible(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) { return IsVisibleLocal(d); });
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
        d.style = style;
        return 0;
    });
}

const gfx::Font* GetFont(Hwnd hwnd) {
    return reinterpret_cast<const gfx::Font*>(SendMessage(hwnd, WM_GETFONT, 0, 0));
}

// ---- properties ----

bool SetProp(Hwnd hwnd, const std::string& name, uintptr_t value) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [&](WindowData& d) {
        d.props[name] = value;
        return true;
    });
}

uintptr_t GetProp(Hwnd hwnd, const std::string& name) {
    return WindowManager::OnWindowThread<uintptr_t>(hwnd, 0, [&](WindowData& d) -> uintptr_t {
        auto it = d.props.find(name);
        return it == d.props.end() ? 0 : it->second;
    });
}

uintptr_t RemoveProp(Hwnd hwnd, const std::string& name) {
    return WindowManager::OnWindowThread<uintptr_t>(hwnd, 0, [&](WindowData& d) -> uintptr_t {
        auto it = d.props.find(name);
        if (it == d.props.end()) return 0;
        uintptr_t value = it->second;
        d.props.erase(it);
        return value;
    });
}

// ---- geometry ----

WindowData* TopLevelData(WindowData& data) {
    WindowData* d = &data;
    while (d->parent) {
        auto parent = WindowManager::Find(d->parent);
        if (!parent) return nullptr;
        d = parent.get();   // kept alive by the registry
    }
    return d;
}

gfx::Point ClientOriginScreen(const WindowData& data) {
    gfx::Point origin{data.clientRect.left, data.clientRect.top};
    if (!data.parent) return origin;
    auto parent = WindowManager::Find(data.parent);
    if (!parent) return origin;
    gfx::Point parentOrigin = ClientOriginScreen(*parent);
    return {origin.x + parentOrigin.x, origin.y + parentOrigin.y};
}

gfx::Rect GetWindowRect(Hwnd hwnd) {
    return WindowManager::OnWindowThread<gfx::Rect>(hwnd, {}, [](WindowData& d) {
        gfx::Rect r = d.windowRect;
        if (auto parent = WindowManager::Find(d.parent)) {
            gfx::Point origin = ClientOriginScreen(*parent);
            r.Offset(origin.x, origin.y);
        }
        return r;
    });
}

gfx::Rect GetClientRect(Hwnd hwnd) {
    return WindowManager::OnWindowThread<gfx::Rect>(hwnd, {}, [](WindowData& d) {
        return gfx::Rect{0, 0, d.ClientWidth(), d.ClientHeight()};
    });
}

gfx::Point ScreenToClient(Hwnd hwnd, gfx::Point screen) {
    return WindowManager::OnWindowThread<gfx::Point>(hwnd, screen, [screen](WindowData& d) {
        gfx::Point origin = ClientOriginScreen(d);
        return gfx::Point{screen.x - origin.x, screen.y - origin.y};
    });
}

gfx::Point ClientToScreen(Hwnd hwnd, gfx::Point client) {
    return WindowManager::OnWindowThread<gfx::Point>(hwnd, client, [client](WindowData& d) {
        gfx::Point origin = ClientOriginScreen(d);
        return gfx::Point{client.x + origin.x, client.y + origin.y};
    });
}

bool SetWindowPosLocal(WindowData& d, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    Hwnd hwnd = d.hwnd;
    gfx::Rect oldWindow = d.windowRect;
    gfx::Rect oldClient = d.clientRect;
    gfx::Rect newWindow = oldWindow;
    if (!(flags & SWP_NOMOVE)) newWindow = {x, y, x + oldWindow.Width(), y + oldWindow.Height()};
    if (!(flags & SWP_NOSIZE)) {
        newWindow.right = newWindow.left + std::max(cx, 0);
        newWindow.bottom = newWindow.top + std::max(cy, 0);
    }
    bool sizeChanged = newWindow.Width() != oldWindow.Width() || newWindow.Height() != oldWindow.Height();
    bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
    bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    if (!(flags & SWP_NOZORDER)) ApplyZOrder(d, after);

    WindowPos pos{hwnd, after, newWindow.left, newWindow.top, newWindow.Width(), newWindow.Height(), flags};
    d.windowRect = newWindow;
    if (sizeChanged || frameChanged) {
        NcCalcSizeParams params;
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        WindowManager::Dispatch(hwnd, WM_NCCALCSIZE, 1, LParam(&params));
        if (!WindowManager::Find(hwnd)) return false;
        d.clientRect = ClampInside(params.rgrc[0], newWindow);
    } else {
        d.clientRect = oldClient;
        d.clientRect.Offset(newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    }
    if (sizeChanged) d.surface = gfx::Bitmap(newWindow.Width(), newWindow.Height());
    if (sizeChanged || frameChanged) {
        d.ncPaintNeeded = true;
        if (!(flags & SWP_NOREDRAW)) InvalidateLocal(d, nullptr, true);
        if (d.IsTopLevel() && d.displayOpen && sizeChanged) {
            DisplayBridge::SetSize(hwnd, newWindow.Width(), newWindow.Height());
        }
    }
    if (sizeChanged || moved || frameChanged) MarkFrameDirty(d);
    WindowManager::Dispatch(hwnd, WM_WINDOWPOSCHANGED, 0, LParam(&pos));
    if (!WindowManager::Find(hwnd)) return false;
    bool clientSizeChanged = d.clientRect.Width() != oldClient.Width() || d.clientRect.Height() != oldClient.Height();
    if (clientSizeChanged) {
        WindowManager::Dispatch(hwnd, WM_SIZE, SIZE_RESTORED,
                                MakeLParam(uint16_t(d.ClientWidth()), uint16_t(d.ClientHeight())));
    }
    if (moved) WindowManager::Dispatch(hwnd, WM_MOVE, 0, PointToLParam(d.clientRect.left, d.clientRect.top));
    if (!WindowManager::Find(hwnd)) return false;
    if (flags & SWP_SHOWWINDOW) ShowLocal(d, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowLocal(d, SW_HIDE);
    return true;
}

bool SetWindowPos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [=](WindowData& d) {
        return SetWindowPosLocal(d, after, x, y, cx, cy, flags);
    });
}

bool MoveWindow(Hwnd hwnd, int x, int y, int cx, int cy, bool repaint) {
    return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// ---- painting ----

bool InvalidateRect(Hwnd hwnd, const gfx::Rect* rect, bool erase) {
    std::optional<gfx::Rect> area;
    if (rect) area = *rect;
    return WindowManager::OnWindowThread<bool>(hwnd, false, [area, erase](WindowData& d) {
        InvalidateLocal(d, area ? &*area : nullptr, erase);
        return true;
    });
}

bool ValidateRect(Hwnd hwnd, const gfx::Rect* rect) {
    (void)rect;   // validation is whole-window: the update area is one rectangle
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
        d.update.reset();
        d.eraseNeeded = false;
        return true;
    });
}

bool UpdateWindow(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
        PaintTree(d.hwnd);
        PresentDirty(*d.queue);
        return true;
    });
}

bool RedrawFrame(Hwnd hwnd) {
    return WindowManager::OnWindowThread<bool>(hwnd, false, [](WindowData& d) {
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
    if (request->dwFlags & TME_CANCEL) {
        if (request->dwFlags & TME_LEAVE) d->leaveTracked = false;
        return true;
    }
    if (!(request->dwFlags & TME_LEAVE)) return true;
    ++d->leaveRequests;
    WindowData* top = TopLevelData(*d);
    if (!top || top->hover != d->hwnd) {
        // The mouse is not over the window: the leave is due at once.
        PostMessage(d->hwnd, WM_MOUSELEAVE, 0, 0);
        d->leaveTracked = false;
        return true;
    }
    d->leaveTracked = true;
    return true;
}

Hwnd SetCapture(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    if (!d) return 0;
    Hwnd previous = d->queue->capture;
    d->queue->capture = hwnd;
    return previous;
}

bool ReleaseCapture() {
    WindowManager::CurrentQueue()->capture = 0;
    return true;
}

Hwnd GetCapture() { return WindowManager::CurrentQueue()->capture; }

// ---- message box ----

int MessageBox(Hwnd owner, const std::string& textCp936, const std::string& captionCp936, uint32_t type) {
    if (owner && IsWindow(owner)) {
        return WindowManager::OnWindowThread<int>(owner, 0, [&](WindowData& d) {
            return RunMessageBoxLocal(d.hwnd, textCp936, captionCp936, type);
        });
    }
    return RunMessageBoxLocal(0, textCp936, captionCp936, type);
}

// ---- dialog units ----

namespace {
int ScaleRounded(int value, int numerator, int denominator) {
    long long product = (long long)value * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}
}  // namespace

gfx::Rect MapDialogRect(const gfx::Rect& units) {
    // Base units of the 12-pixel dialog font: 6 x 12 pixels per 4 x 8 units.
    // Position and size are converted apart, each rounded, as the dialog manager does.
    int left = ScaleRounded(units.left, 6, 4);
    int top = ScaleRounded(units.top, 12, 8);
    return {left, top, left + ScaleRounded(units.Width(), 6, 4), top + ScaleRounded(units.Height(), 12, 8)};
}

Hwnd FindWindow(const std::string& className) { return WindowManager::FindTopLevel(className); }

}  // namespace ui
