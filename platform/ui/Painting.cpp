/*
 * Collects invalid areas, runs the paint handlers and composes window surfaces into frames.
 * Invalidating merges a rectangle into the window's update area and puts its handle in the queue's
 * paintPending set. PaintPass empties that set, sends WM_NCPAINT and WM_PAINT so that windows draw
 * into their own surfaces, and marks the top-level window's frame dirty. PresentDirty then lays
 * the surfaces over each other and hands the picture to the display, so it has to follow PaintPass
 * for new drawing to show in the same frame.
 */
#include <algorithm>
#include <cstring>

#include "platform/display/Display.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

namespace {

// The bounding box of both: two 10-pixel squares in opposite corners of a 100-pixel window make
// the whole window the area to repaint.
gfx::Rect Union(const gfx::Rect& a, const gfx::Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

int Depth(Hwnd hwnd) {
    int depth = 0;
    for (auto d = WindowManager::Find(hwnd); d && d->parent; d = WindowManager::Find(d->parent)) ++depth;
    return depth;
}

// Copies the part `area` (in `out` coordinates) of a window surface whose top-left lies at `origin`.
void CopySurface(const gfx::Bitmap& surface, gfx::Point origin, const gfx::Rect& area, gfx::Bitmap& out) {
    // Clipped to the target and then to the source, so the row and column arithmetic below stays
    // inside both bitmaps.
    gfx::Rect clipped = area.Intersect({0, 0, out.Width(), out.Height()});
    clipped = clipped.Intersect({origin.x, origin.y, origin.x + surface.Width(), origin.y + surface.Height()});
    if (clipped.IsEmpty()) return;
    // Three bytes per pixel.
    size_t bytes = size_t(clipped.Width()) * 3;
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const uint8_t* src = surface.Row(y - origin.y) + size_t(clipped.left - origin.x) * 3;
        std::memcpy(out.Row(y) + size_t(clipped.left) * 3, src, bytes);
    }
}

// Lays the visible children of `parent` (whose window top-left is at `origin` in `out`)
// over `out`, bottom of the Z order first, each clipped to its parent's client area.
void ComposeChildren(const WindowData& parent, gfx::Point origin, const gfx::Rect& clip, gfx::Bitmap& out) {
    gfx::Point offset = parent.ClientOffset();
    gfx::Point clientOrigin{origin.x + offset.x, origin.y + offset.y};
    gfx::Rect clientArea = gfx::Rect{clientOrigin.x, clientOrigin.y, clientOrigin.x + parent.ClientWidth(),
                                     clientOrigin.y + parent.ClientHeight()}
                               .Intersect(clip);
    // The list starts with the topmost child, so walking it backwards lets higher siblings
    // overwrite lower ones.
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
        auto child = WindowManager::Find(*it);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        gfx::Point childOrigin{clientOrigin.x + child->windowRect.left, clientOrigin.y + child->windowRect.top};
        gfx::Rect childArea = gfx::Rect{childOrigin.x, childOrigin.y, childOrigin.x + child->windowRect.Width(),
                                        childOrigin.y + child->windowRect.Height()}
                                  .Intersect(clientArea);
        // Skips the whole subtree: descendants are clipped to this area and could not show either.
        if (childArea.IsEmpty()) continue;
        CopySurface(child->surface, childOrigin, childArea, out);
        ComposeChildren(*child, childOrigin, childArea, out);
    }
}

bool PaintOne(Hwnd hwnd) {
    auto d = WindowManager::Find(hwnd);
    // Returns before any flag is cleared, so a hidden window keeps its update area.
    if (!d || d->destroying || !WindowVisibility::IsVisible(*d)) return false;
    bool painted = false;
    if (d->ncPaintNeeded) {
        // Cleared before the dispatch, so that a request made by the handler itself is not lost.
        d->ncPaintNeeded = false;
        gfx::Dc dc;
        dc.SelectBitmap(&d->surface);
        WindowManager::Dispatch(hwnd, WM_NCPAINT, WParam(&dc), 0);
        MarkFrameDirty(*d);
        painted = true;
    }
    // The WM_NCPAINT handler may have destroyed the window, hence the second lookup.
    if (d->update && WindowManager::Find(hwnd)) {
        // The handler's BeginPaint takes this area; what it invalidates meanwhile waits for the next pass.
        d->painting = d->update;
        d->paintingErase = d->eraseNeeded;
        d->update.reset();
        d->eraseNeeded = false;
        WindowManager::Dispatch(hwnd, WM_PAINT, 0, 0);
        // A handler that created no PaintDc leaves the area behind; a PaintDc made later, outside
        // WM_PAINT, must not pick it up.
        d->painting.reset();
        d->paintingErase = false;
        MarkFrameDirty(*d);
        painted = true;
    }
    return painted;
}

std::unique_ptr<gfx::Dc> ClientDc(WindowData& d, const gfx::Rect& clientClip) {
    auto dc = std::make_unique<gfx::Dc>();
    dc->SelectBitmap(&d.surface);
    gfx::Point offset = d.ClientOffset();
    dc->SetOrigin(offset);
    // The clip is set in surface coordinates: with a client offset of (3, 22), the client area 0,
    // 0, 50, 20 becomes 3, 22, 53, 42.
    gfx::Rect device = clientClip;
    device.Offset(offset.x, offset.y);
    dc->SetClipRect(device);
    dc->SelectFont(d.font ? d.font : &DefaultGuiFont());
    return dc;
}

}  // namespace

const gfx::Font& DefaultGuiFont() {
    // One instance for the whole process, built on first use, so its address can be handed out as
    // a WM_SETFONT parameter.
    static const gfx::Font font;  // the 12-pixel dialog font
    return font;
}

void InvalidateLocal(WindowData& d, const gfx::Rect* rect, bool erase) {
    gfx::Rect client{0, 0, d.ClientWidth(), d.ClientHeight()};
    // Null means the whole client area. A rectangle entirely outside it is ignored, along with its
    // erase request.
    gfx::Rect area = rect ? rect->Intersect(client) : client;
    if (area.IsEmpty()) return;
    d.update = d.update ? Union(*d.update, area) : area;
    // Once asked for, erasing stays due until the area is painted, even if later calls pass false.
    d.eraseNeeded = d.eraseNeeded || erase;
    d.queue->paintPending.insert(d.hwnd);
}

void InvalidateTree(WindowData& d) {
    d.ncPaintNeeded = true;
    InvalidateLocal(d, nullptr, true);
    // InvalidateLocal returns early when the client area is empty, but the non-client area still
    // has to be painted.
    d.queue->paintPending.insert(d.hwnd);
    for (Hwnd child : d.children) {
        if (auto c = WindowManager::Find(child)) InvalidateTree(*c);
    }
}

void MarkFrameDirty(const WindowData& data) {
    WindowData* top = WindowGeometry::TopLevelOf(const_cast<WindowData&>(data));
    if (top) top->frameDirty = true;
}

bool PaintPass(ThreadQueue& queue) {
    if (queue.paintPending.empty()) return false;
    // Taken as a copy and cleared first: what handlers invalidate goes into the emptied set and
    // waits for the next pass.
    std::vector<Hwnd> pending(queue.paintPending.begin(), queue.paintPending.end());
    queue.paintPending.clear();
    // Parents first: a child's drawing may ask its parent for the background.
    std::vector<std::pair<int, Hwnd>> ordered;
    for (Hwnd h : pending) ordered.emplace_back(Depth(h), h);
    // Sorts by depth, then by handle, so windows of equal depth are painted in a fixed order.
    std::sort(ordered.begin(), ordered.end());
    bool painted = false;
    // PaintOne stands first because || would skip the call once something had been painted.
    for (auto& [depth, h] : ordered) painted = PaintOne(h) || painted;
    return painted;
}

void PaintTree(Hwnd hwnd) {
    auto d = WindowManager::Find(hwnd);
    if (!d) return;
    // Paints only if the window was pending, and takes it out of the set so the next pass does not
    // repeat it.
    if (d->queue->paintPending.erase(hwnd)) PaintOne(hwnd);
    // Iterates over a copy, since a paint handler may create or destroy children.
    for (Hwnd child : std::vector<Hwnd>(d->children)) PaintTree(child);
}

void PresentDirty(ThreadQueue& queue) {
    for (Hwnd hwnd : std::vector<Hwnd>(queue.topLevels.begin(), queue.topLevels.end())) {
        auto d = WindowManager::Find(hwnd);
        // A hidden window stays dirty and is presented once it is visible. The message loop
        // applies the same test, so it does not keep running frames for it.
        if (!d || !d->frameDirty || !(d->style & WS_VISIBLE)) continue;
        d->frameDirty = false;
        // Counted even when no display is open, which makes the number usable headless.
        ++d->framesPresented;
        if (d->displayOpen) display::Present(hwnd, ComposeLocal(*d));
    }
}

gfx::Bitmap ComposeLocal(const WindowData& d) {
    gfx::Bitmap out = d.surface;
    // A minimised window shows only its own drawing (its icon), not its children.
    if (!d.iconic) ComposeChildren(d, {0, 0}, {0, 0, out.Width(), out.Height()}, out);
    return out;
}

// ---- drawing contexts ----

PaintDc::PaintDc(Hwnd hwnd) : m_hwnd(hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    if (!d) {
        // An unknown window still gets a drawing context, one with no surface selected, so m_dc is
        // never null after construction.
        m_dc = std::make_unique<gfx::Dc>();
        return;
    }
    bool erase = false;
    if (d->painting) {
        m_paintRect = *d->painting;
        erase = d->paintingErase;
        // Left as an empty rectangle rather than reset: a second PaintDc in the same handler then
        // gets an empty clip and does not take the newer update area below.
        d->painting = gfx::Rect{};
        d->paintingErase = false;
    } else if (d->update) {
        // Outside a paint pass the pending area is taken directly; the handle stays in
        // paintPending, but PaintOne then finds no update left.
        m_paintRect = *d->update;
        erase = d->eraseNeeded;
        d->update.reset();
        d->eraseNeeded = false;
    }
    m_dc = ClientDc(*d, m_paintRect);
    if (erase && !m_paintRect.IsEmpty()) {
        // Sent only after m_dc exists, because the handler draws the background through it. A
        // nonzero answer means it did the erasing.
        m_erased = WindowManager::Dispatch(hwnd, WM_ERASEBKGND, WParam(m_dc.get()), 0) != 0;
    }
}

PaintDc::~PaintDc() {
    // Looked up again by handle, as the window may have been destroyed while the context was open.
    if (WindowData* d = WindowManager::Local(m_hwnd)) MarkFrameDirty(*d);
}

WindowDc::WindowDc(Hwnd hwnd) : m_hwnd(hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    if (!d) {
        m_dc = std::make_unique<gfx::Dc>();
        return;
    }
    // Clipped to the whole client area and not to the update area, which stays pending: drawing
    // this way validates nothing.
    m_dc = ClientDc(*d, {0, 0, d->ClientWidth(), d->ClientHeight()});
}

WindowDc::~WindowDc() {
    if (WindowData* d = WindowManager::Local(m_hwnd)) MarkFrameDirty(*d);
}

// ---- frames ----

gfx::Bitmap ComposeFrame(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    // Works for a child window too; the picture then leaves out its parent and any sibling lying
    // over it.
    return d ? ComposeLocal(*d) : gfx::Bitmap();
}

gfx::Bitmap GetWindowSurface(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    return d ? d->surface : gfx::Bitmap();
}

uint64_t GetPresentedFrameCount(Hwnd topLevel) {
    WindowData* d = WindowManager::Local(topLevel);
    return d ? d->framesPresented : 0;
}

}  // namespace ui
