/*
 * Builds windows and takes them down on the calling thread, with messages sent while the handle
 * can still be dispatched to. Create registers a hidden record, links it to its parent or to the
 * thread's top-level set and binds the object before the first message; publishing and showing
 * come last. Destroy marks the record, takes down owned windows and children, sends the window's
 * own last messages, and then removes it from the registry, the queue, its parent and its object.
 */
#include "platform/ui/WindowLifecycle.h"

#include <algorithm>

#include "platform/display/Display.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TopLevelPublication.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClassRegistry.h"
#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

namespace {

std::shared_ptr<WindowData> MakeRecord(uint32_t exStyle, const std::string& className, const std::string& textCp936,
                                       uint32_t style, gfx::Rect rect, Hwnd parent, Hwnd owner, int id) {
    auto data = std::make_shared<WindowData>();
    data->queue = WindowManager::CurrentQueue();
    data->className = className;
    data->behaviour = WindowClassRegistry::Create(className, *data);
    data->text = textCp936;
    // The record starts hidden even when WS_VISIBLE was asked for, so that the later Show sees a
    // change from hidden to visible and does its full work.
    data->style = style & ~WS_VISIBLE;
    data->exStyle = exStyle;
    data->id = id;
    data->parent = parent;
    data->owner = owner;
    data->windowRect = rect;
    // The client area equals the whole window until WM_NCCALCSIZE has been answered.
    data->clientRect = rect;
    data->surface = gfx::Bitmap(rect.Width(), rect.Height());
    return data;
}

// Placement asked for, a centred top-level window put in the middle of the work area.
gfx::Rect Placement(bool child, uint32_t style, int x, int y, int cx, int cy) {
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (!child && (style & DS_CENTER)) {
        const gfx::Rect& area = WindowGeometry::kWorkArea;
        // DS_CENTER overrides the position passed in: a 400 x 300 window in the 1920 x 1040 work
        // area lands at (760, 370).
        x = area.left + (area.Width() - cx) / 2;
        y = area.top + (area.Height() - cy) / 2;
    }
    return {x, y, x + cx, y + cy};
}

// WM_NCCREATE through WM_MOVE; false when the window refused or went meanwhile.
bool SendCreationMessages(Hwnd hwnd, WindowData& data) {
    // Zero refuses the window, and Destroy then undoes the registration and links made by Create.
    // The caller's shared pointer keeps `data` valid even if a handler destroys the window.
    if (!WindowManager::Dispatch(hwnd, WM_NCCREATE, 0, 0)) {
        WindowLifecycle::Destroy(hwnd);
        return false;
    }
    gfx::Rect client = data.windowRect;
    // With wParam 0 the message carries a bare rectangle, where SetPos passes an NcCalcSizeParams
    // with wParam 1.
    WindowManager::Dispatch(hwnd, WM_NCCALCSIZE, 0, LParam(&client));
    data.clientRect = WindowGeometry::ClampInside(client, data.windowRect);
    if (WindowManager::Dispatch(hwnd, WM_CREATE, 0, 0) == -1) {
        WindowLifecycle::Destroy(hwnd);
        return false;
    }
    // A window destroyed during the earlier messages makes Dispatch return 0, which is no refusal
    // here, so the registry has to be asked.
    if (!WindowManager::Find(hwnd)) return false;
    WindowManager::Dispatch(hwnd, WM_SIZE, SIZE_RESTORED,
                            MakeLParam(uint16_t(data.ClientWidth()), uint16_t(data.ClientHeight())));
    WindowManager::Dispatch(hwnd, WM_MOVE, 0, PointToLParam(data.clientRect.left, data.clientRect.top));
    return WindowManager::Find(hwnd) != nullptr;
}

void DestroyOwnedWindows(WindowData& data) {
    // Walks a copy, because each Destroy erases its window from topLevels. One destroyed earlier
    // in the loop is skipped by the lookup.
    for (Hwnd other : std::vector<Hwnd>(data.queue->topLevels.begin(), data.queue->topLevels.end())) {
        auto otherData = WindowManager::Find(other);
        if (otherData && otherData->owner == data.hwnd) WindowLifecycle::Destroy(other);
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
    // The walk starts from the record and not from its handle, so it works although the window is
    // already unregistered.
    WindowData* top = WindowGeometry::TopLevelOf(data);
    if (top && top->hover == data.hwnd) top->hover = 0;
}

}  // namespace

Hwnd WindowLifecycle::Create(uint32_t exStyle, const std::string& className, const std::string& textCp936,
                             uint32_t style, int x, int y, int cx, int cy, Hwnd parent, int id, Window* object) {
    std::shared_ptr<WindowData> parentData;
    if (parent) {
        parentData = WindowManager::Find(parent);
        // A parent being destroyed is refused because its children have been or are about to be
        // copied for destruction, and a late one could be missed.
        if (!parentData || !WindowManager::IsCurrentThread(*parentData) || parentData->destroying) return 0;
    }
    if (object && object->m_hWnd) return 0;
    // Without WS_CHILD the `parent` argument becomes the owner, and the new window is a top-level
    // one.
    bool child = (style & WS_CHILD) && parentData;
    auto data = MakeRecord(exStyle, className, textCp936, style, Placement(child, style, x, y, cx, cy),
                           child ? parent : 0, child ? 0 : parent, id);
    Hwnd hwnd = WindowManager::Register(data);
    if (child) {
        parentData->children.push_back(hwnd);  // later controls lie below earlier ones
    } else {
        data->queue->topLevels.insert(hwnd);
    }
    // Binding needs the handle given by Register, and must come before the creation messages so
    // that the object's own WindowProc receives them.
    if (object) WindowManager::Bind(*data, object);
    if (!SendCreationMessages(hwnd, *data)) return 0;
    data->ncPaintNeeded = true;
    InvalidateLocal(*data, nullptr, true);
    if (!child) {
        data->publication =
            TopLevelPublication::Publish(hwnd, data->behaviour->PublishedClassName(), text::ToUtf8(data->text));
    }
    // Tests the style asked for, since the record's copy had WS_VISIBLE removed.
    if (style & WS_VISIBLE) WindowVisibility::Show(*data, SW_SHOW);
    return hwnd;
}

bool WindowLifecycle::Destroy(Hwnd hwnd) {
    auto data = WindowManager::Find(hwnd);
    if (!data || !WindowManager::IsCurrentThread(*data) || data->destroying) return false;
    // Guards against re-entry: a WM_DESTROY handler that destroys the same window again gets
    // false.
    data->destroying = true;
    DestroyOwnedWindows(*data);
    if (data->displayOpen) {
        display::Close(hwnd);
        data->displayOpen = false;
    }
    // A copy again, as each child removes itself from this list in ForgetWindow.
    for (Hwnd child : std::vector<Hwnd>(data->children)) Destroy(child);
    // Both messages must go out before Unregister, because Dispatch finds the window through the
    // registry.
    WindowManager::Dispatch(hwnd, WM_DESTROY, 0, 0);
    WindowManager::Dispatch(hwnd, WM_NCDESTROY, 0, 0);
    // The handle goes first, so an ipc handler blocked on a send to it returns before
    // the publication waits for that handler.
    WindowManager::Unregister(hwnd);
    TopLevelPublication::Retire(std::move(data->publication));
    ForgetWindow(*data);
    // The object stays bound through the last message, and its handle is cleared only now. The
    // local shared pointer keeps the record alive up to here.
    WindowManager::Unbind(*data);
    ThreadQueue& queue = *data->queue;
    if (queue.mainWindow == hwnd) {
        queue.mainWindow = 0;
        PostQuitMessage(0);
    }
    return true;
}

}  // namespace ui
