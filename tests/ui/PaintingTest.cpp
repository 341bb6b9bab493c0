// Invalidation, erase and paint messages, the frame path, and composition of the
// presented picture.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowApi.h"

using namespace ui;
using uitest::RecordingWindow;

namespace {

// Each test window gets a colour of its own, so a pixel of the composed frame tells which window
// drew it.
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kGreen = gfx::Rgb(0, 255, 0);
constexpr gfx::Color kBlue = gfx::Rgb(0, 0, 255);

// Fills its client area with one colour when painted.
class ColorWindow : public RecordingWindow {
public:
    explicit ColorWindow(gfx::Color c) : color(c) {}
    // WM_PAINT does not reach the base class, so it is logged here, before PaintDc is made. The
    // erase message sent while PaintDc begins painting therefore follows WM_PAINT in the log.
    LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
        if (msg != WM_PAINT) return RecordingWindow::WindowProc(msg, w, l);
        log.push_back({msg, w, l});
        PaintDc dc(*this);
        paintRects.push_back(dc.PaintRect());
        // Fills the whole client area, whatever part was invalid; paintRects keeps the part that
        // was asked for.
        dc->FillSolidRect(GetClientRect(), color);
        return 0;
    }
    gfx::Color color;
    std::vector<gfx::Rect> paintRects;
};

class Painting : public ::testing::Test {
protected:
    void SetUp() override {
        top = uitest::MakeTopLevel(100, 60, true, &topObject);
        uitest::PumpAll();
        // Forgets the first paint, so each test counts only what it caused itself.
        topObject.log.clear();
        topObject.paintRects.clear();
    }
    void TearDown() override {
        DestroyWindow(top);
        uitest::PumpAll();
    }
    ColorWindow topObject{kBlue};
    Hwnd top = 0;
};

TEST_F(Painting, InvalidationsAreCoalescedIntoOnePaint) {
    gfx::Rect a{0, 0, 10, 10}, b{50, 20, 60, 30};
    InvalidateRect(top, &a, false);
    InvalidateRect(top, &b, false);
    uitest::PumpAll();
    EXPECT_EQ(topObject.Count(WM_PAINT), 1);
    ASSERT_EQ(topObject.paintRects.size(), 1u);
    // The two areas become their bounding rectangle: 0..10 by 0..10 and 50..60 by 20..30 give
    // 0..60 by 0..30.
    EXPECT_EQ(topObject.paintRects[0], (gfx::Rect{0, 0, 60, 30}));
    EXPECT_EQ(topObject.Count(WM_ERASEBKGND), 0) << "no erase was asked for";
}

TEST_F(Painting, EraseComesFromBeginPaintWhenAnyInvalidationAskedForIt) {
    gfx::Rect a{0, 0, 10, 10};
    InvalidateRect(top, &a, true);
    // Asks for no erase, but must not cancel the erase wanted by the call before it.
    InvalidateRect(top, nullptr, false);
    uitest::PumpAll();
    EXPECT_EQ(topObject.Sequence({WM_PAINT, WM_ERASEBKGND}), (std::vector<uint32_t>{WM_PAINT, WM_ERASEBKGND}));
}

TEST_F(Painting, PaintingWaitsUntilTheQueueIsEmpty) {
    InvalidateRect(top, nullptr, false);
    PostWindowMessage(top, WM_USER + 7, 0, 0);
    PostWindowMessage(top, WM_USER + 8, 0, 0);
    uitest::PumpAll();
    // The invalidation came first, yet the paint comes last, after both posted messages.
    EXPECT_EQ(topObject.Sequence({WM_USER + 7, WM_USER + 8, WM_PAINT}),
              (std::vector<uint32_t>{WM_USER + 7, WM_USER + 8, WM_PAINT}));
}

TEST_F(Painting, HiddenWindowsPaintWhenShown) {
    ShowWindow(top, SW_HIDE);
    // Nothing can be painted while the window is hidden; the paint comes after it is shown again.
    InvalidateRect(top, nullptr, true);
    uitest::PumpAll();
    EXPECT_EQ(topObject.Count(WM_PAINT), 0);
    ShowWindow(top, SW_SHOW);
    uitest::PumpAll();
    EXPECT_EQ(topObject.Count(WM_PAINT), 1);
}

TEST_F(Painting, UpdateWindowPaintsAtOnce) {
    InvalidateRect(top, nullptr, false);
    // Paints inside the call, with no pumping in between.
    UpdateWindow(top);
    EXPECT_EQ(topObject.Count(WM_PAINT), 1);
    uitest::PumpAll();
    EXPECT_EQ(topObject.Count(WM_PAINT), 1) << "nothing left to paint";
}

TEST_F(Painting, ChildrenAreComposedInZOrderAndClippedToTheParent) {
    ColorWindow lower(kRed), upper(kGreen);
    // The window created first lies on top. It covers 10..40 both ways, and the other covers
    // 20..120 by 20..50, cut off at the parent's width of 100. So (25, 25) is in both, (45, 25)
    // only in the lower one, and (45, 55) in neither.
    Hwnd a = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top, 1, &upper);
    Hwnd b = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 30, top, 2, &lower);
    uitest::PumpAll();
    gfx::Bitmap frame = ComposeFrame(top);
    ASSERT_EQ(frame.Width(), 100);
    EXPECT_EQ(frame.GetPixel(5, 5), kBlue);
    EXPECT_EQ(frame.GetPixel(15, 15), kGreen);
    EXPECT_EQ(frame.GetPixel(25, 25), kGreen) << "the first child lies on top";
    EXPECT_EQ(frame.GetPixel(45, 25), kRed);
    EXPECT_EQ(frame.GetPixel(99, 49), kRed) << "clipped at the parent's edge";
    EXPECT_EQ(frame.GetPixel(45, 55), kBlue);
    // With the upper window hidden, the lower one shows at the point they shared.
    ShowWindow(a, SW_HIDE);
    uitest::PumpAll();
    EXPECT_EQ(ComposeFrame(top).GetPixel(25, 25), kRed);
    DestroyWindow(b);
    uitest::PumpAll();
    EXPECT_EQ(ComposeFrame(top).GetPixel(45, 25), kBlue);
}

TEST_F(Painting, AChildPaintsOnlyItself) {
    ColorWindow child(kRed);
    Hwnd c = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, 1, &child);
    uitest::PumpAll();
    topObject.log.clear();
    InvalidateRect(c, nullptr, true);
    uitest::PumpAll();
    // One paint from its creation and one from the invalidation.
    EXPECT_EQ(child.Count(WM_PAINT), 2);
    EXPECT_EQ(topObject.Count(WM_PAINT), 0);
}

TEST_F(Painting, PresentedFramesFollowPainting) {
    uint64_t before = GetPresentedFrameCount(top);
    uitest::PumpAll();
    EXPECT_EQ(GetPresentedFrameCount(top), before) << "nothing changed";
    InvalidateRect(top, nullptr, false);
    // A second request before the pump adds no second frame.
    InvalidateRect(top, nullptr, false);
    uitest::PumpAll();
    EXPECT_EQ(GetPresentedFrameCount(top), before + 1);
}

TEST_F(Painting, WindowDcDrawingShowsInTheFrame) {
    {
        // The inner scope ends the drawing before the frame is composed.
        WindowDc dc(top);
        dc->FillSolidRect({0, 0, 5, 5}, kRed);
    }
    EXPECT_EQ(ComposeFrame(top).GetPixel(4, 4), kRed);
    // Right and bottom edges are not part of a rectangle: a fill of 0..5 ends at pixel 4.
    EXPECT_EQ(ComposeFrame(top).GetPixel(5, 5), kBlue);
}

// The non-client area: the default calculation takes the border off, a window that
// answers the frame-change path itself keeps the whole rectangle.
class FrameKeeper : public RecordingWindow {
public:
    LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
        // Only the form with a nonzero wParam is answered here; the other form goes on to the
        // default calculation.
        if (msg == WM_NCCALCSIZE && w) {
            log.push_back({msg, w, l});
            auto* p = reinterpret_cast<NcCalcSizeParams*>(l);
            // The first rectangle is left as it came in, so the client area becomes the whole
            // window.
            p->rgrc[2] = p->rgrc[0];
            return 0;
        }
        return RecordingWindow::WindowProc(msg, w, l);
    }
};

TEST_F(Painting, FrameChangeRecalculatesTheClientArea) {
    FrameKeeper keeper;
    Hwnd c = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 40, 20, top, 1, &keeper);
    // At creation the default calculation still applies and takes one pixel off each side: 40 by
    // 20 becomes 38 by 18.
    EXPECT_EQ(GetClientRect(c), (gfx::Rect{0, 0, 38, 18}));
    uitest::PumpAll();
    EXPECT_EQ(GetWindowSurface(c).GetPixel(0, 0), gfx::Rgb(100, 100, 100)) << "the default border is painted";
    keeper.log.clear();
    // The zeros for position and size are ignored because of the flags; the call only has the
    // frame calculated again.
    SetWindowPos(c, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(GetClientRect(c), (gfx::Rect{0, 0, 40, 20}));
    ASSERT_FALSE(keeper.log.empty());
    EXPECT_EQ(keeper.log.front().msg, uint32_t(WM_NCCALCSIZE));
    EXPECT_EQ(keeper.log.front().wParam, 1u);
    // The window keeps its size, but the client area goes from 38 by 18 to 40 by 20, and that
    // alone calls for WM_SIZE.
    EXPECT_EQ(keeper.Count(WM_SIZE), 1) << "the client area grew";
    EXPECT_EQ(GetWindowRect(c).Width(), 40);
}

TEST_F(Painting, SizeChangesSendWmSizeWithTheNewClientSize) {
    topObject.log.clear();
    SetWindowPos(top, 0, 0, 0, 120, 70, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(topObject.Count(WM_SIZE), 1);
    for (auto& r : topObject.log) {
        if (r.msg == WM_SIZE) {
            // The new client width is in the low word and the height in the high word.
            EXPECT_EQ(r.lParam, MakeLParam(120, 70));
        }
    }
    SetWindowPos(top, 0, 0, 0, 120, 70, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(topObject.Count(WM_SIZE), 1) << "an unchanged size sends none";
    EXPECT_EQ(ComposeFrame(top).Width(), 120);
}

}  // namespace
