// The controls' own state and notifications: progress range and position, push
// button pressing and clicking, owner drawing handed back to the control's object,
// and mouse-leave tracking.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WindowApi.h"

using namespace ui;
using uitest::Received;
using uitest::RecordingWindow;

namespace {

// The fixture gives each test a visible 200 by 100 top-level window with parent as its object.
// Controls created under top send their notifications to that window, so they end up in
// parent.log, where Commands() and Count() look for them. Tests act through messages or simulated
// input, pump the queue, and then read the logs or the control's state.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        top = uitest::MakeTopLevel(200, 100, true, &parent);
        // Drains what creating the window left to do. The log is not cleared here, so it may
        // already hold messages, and tests look for particular ones rather than at its total size.
        uitest::PumpAll();
    }
    void TearDown() override {
        // The window goes while parent, its object, still exists: TearDown runs before the
        // fixture's members are destroyed.
        DestroyWindow(top);
        uitest::PumpAll();
    }
    // Copies the WM_COMMAND entries out in the order they arrived, so a result taken earlier does
    // not change when more messages are logged.
    std::vector<Received> Commands() const {
        std::vector<Received> out;
        for (auto& r : parent.log) {
            if (r.msg == WM_COMMAND) out.push_back(r);
        }
        return out;
    }
    RecordingWindow parent;
    Hwnd top = 0;
};

// One clamping case: set is the position asked for, and expected is the position after it is held
// to low..high, both ends included.
struct RangeCase {
    int32_t low, high, set, expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase. A case then prints as "150 in 0..100 gives 100" instead of raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.set << " in " << c.low << ".." << c.high << " gives " << c.expected;
}

// The parameter interface is added on its own because Controls already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class ProgressClamp : public Controls, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ProgressClamp, PositionStaysWithinTheRange) {
    Hwnd bar = CreateWindowWithStyles(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 14, top, 1000);
    const RangeCase& c = GetParam();
    // The low limit travels in wParam and the high one in lParam. A negative low limit such as -50
    // is widened with its sign.
    SendWindowMessage(bar, PBM_SETRANGE32, WParam(intptr_t(c.low)), LParam(c.high));
    SendWindowMessage(bar, PBM_SETPOS, WParam(intptr_t(c.set)));
    EXPECT_EQ(SendWindowMessage(bar, PBM_GETPOS), c.expected);
    ProgressRange range;
    // A wParam of 1 makes the low limit the result and 0 the high one. The record is filled with
    // both limits, and the second call shows that it may be left out.
    EXPECT_EQ(SendWindowMessage(bar, PBM_GETRANGE, 1, LParam(&range)), c.low);
    EXPECT_EQ(SendWindowMessage(bar, PBM_GETRANGE, 0, 0), c.high);
    EXPECT_EQ(range.iLow, c.low);
    EXPECT_EQ(range.iHigh, c.high);
}

// Covers a position inside, above and below the range, a range not starting at 0, an empty range,
// and one wholly below zero: 150 in 0..100 gives 100, and 0 in 10..20 gives 10. In the last case
// high minus low does not fit in 32 bits, so clamping must not depend on that difference.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressClamp,
                         ::testing::Values(RangeCase{0, 100, 50, 50}, RangeCase{0, 100, 150, 100},
                                           RangeCase{0, 100, -5, 0}, RangeCase{10, 20, 0, 10}, RangeCase{0, 0, 7, 0},
                                           RangeCase{-50, -10, -30, -30},
                                           RangeCase{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX}));

TEST_F(Controls, ProgressRangeChangeMovesThePositionIntoIt) {
    ProgressCtrl bar;
    Hwnd h = CreateWindowWithStyles(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 14, top, 1000);
    ASSERT_TRUE(bar.SubclassWindow(h));
    bar.SetRange32(0, 1000);
    EXPECT_EQ(bar.SetPos(800), 0) << "the previous position";
    // Narrowing the range is enough to move the position: 800 lies above the new limit and becomes
    // 500 with no further SetPos.
    bar.SetRange32(0, 500);
    EXPECT_EQ(bar.GetPos(), 500);
    // Starting from -1 shows that GetRange really writes both values, since neither expected limit
    // is -1.
    int32_t low = -1, high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 500);
}

TEST_F(Controls, ProgressChangesRepaintWithEraseOnlyWhenSomethingChanged) {
    RecordingWindow spy;
    Hwnd bar = CreateWindowWithStyles(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 14, top, 1000, &spy);
    // The new bar's first paint has to be over before the log is cleared, or it would be counted
    // with the ones under test.
    uitest::PumpAll();
    spy.log.clear();
    SendWindowMessage(bar, PBM_SETPOS, 10);
    // Both changes come before the next pump, so they share one paint and one erase.
    SendWindowMessage(bar, PBM_SETPOS, 20);
    uitest::PumpAll();
    EXPECT_EQ(spy.Count(WM_PAINT), 1);
    EXPECT_EQ(spy.Count(WM_ERASEBKGND), 1);
    spy.log.clear();
    // The position is already 20, so this leaves nothing to repaint.
    SendWindowMessage(bar, PBM_SETPOS, 20);
    uitest::PumpAll();
    EXPECT_EQ(spy.Count(WM_PAINT), 0);
}

TEST_F(Controls, ProgressRangeSetAgainRedrawsNothing) {
    RecordingWindow spy;
    Hwnd bar = CreateWindowWithStyles(0, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 14, top, 1000, &spy);
    SendWindowMessage(bar, PBM_SETRANGE32, 0, 500);
    uitest::PumpAll();
    spy.log.clear();
    // The result packs the range before the call, low limit in the low word and high limit in the
    // high word. It is given even when the call changes nothing.
    EXPECT_EQ(SendWindowMessage(bar, PBM_SETRANGE32, 0, 500), MakeLParam(0, 500)) << "the previous range all the same";
    uitest::PumpAll();
    EXPECT_EQ(spy.Count(WM_PAINT), 0);
    SendWindowMessage(bar, PBM_SETRANGE32, 0, 600);
    uitest::PumpAll();
    EXPECT_EQ(spy.Count(WM_PAINT), 1);
}

// Labels and buttons redraw for a new text only: the same text again changes nothing.
TEST_F(Controls, TheSameTextAgainRedrawsNothing) {
    // Both classes must behave alike; the trace names the class in a failure message.
    for (const char* className : {"static", "button"}) {
        SCOPED_TRACE(className);
        RecordingWindow spy;
        Hwnd h = CreateWindowWithStyles(0, className, "12 KB", WS_CHILD | WS_VISIBLE, 0, 0, 80, 14, top, 1001, &spy);
        uitest::PumpAll();
        spy.log.clear();
        // Setting an equal text still reports success; only the redraw is left out.
        EXPECT_TRUE(SetCaption(h, "12 KB"));
        uitest::PumpAll();
        EXPECT_EQ(spy.Count(WM_PAINT), 0);
        EXPECT_EQ(spy.Count(WM_ERASEBKGND), 0);
        EXPECT_TRUE(SetCaption(h, "16 KB"));
        uitest::PumpAll();
        EXPECT_EQ(spy.Count(WM_PAINT), 1);
        EXPECT_EQ(GetCaption(h), "16 KB");
        // An empty text is a real change and replaces the old one.
        EXPECT_TRUE(SetCaption(h, ""));
        EXPECT_EQ(GetCaption(h), "");
        // Ends the window inside the loop body, while the spy of this round still exists.
        DestroyWindow(h);
    }
}

TEST_F(Controls, ButtonClickNotifiesTheParent) {
    Hwnd button = CreateWindowWithStyles(0, "button", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 60, 20, top, 7);
    // Input is given in the coordinates of top. The button spans 20..80 by 30..50, so (25, 35) is
    // inside it.
    InputMouseButton(top, 25, 35, true);
    EXPECT_EQ(SendWindowMessage(button, BM_GETSTATE) & BST_PUSHED, LResult(BST_PUSHED)) << "pressed while held";
    // Pressing only sets the pushed state; the command comes with the release.
    EXPECT_TRUE(Commands().empty());
    InputMouseButton(top, 26, 36, false);
    EXPECT_EQ(SendWindowMessage(button, BM_GETSTATE) & BST_PUSHED, 0);
    auto commands = Commands();
    ASSERT_EQ(commands.size(), 1u);
    // The low word holds the control's id and the high word the notification code, while lParam
    // carries the button's handle.
    EXPECT_EQ(commands[0].wParam, MakeWParam(7, BN_CLICKED));
    EXPECT_EQ(Hwnd(commands[0].lParam), button);
}

TEST_F(Controls, ButtonReleasedOutsideDoesNotClick) {
    Hwnd button = CreateWindowWithStyles(0, "button", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 60, 20, top, 7);
    InputMouseButton(top, 25, 35, true);
    // (150, 90) is outside the button but still inside top. The held button follows the mouse
    // there and drops its pushed look.
    InputMouseMove(top, 150, 90);
    EXPECT_EQ(SendWindowMessage(button, BM_GETSTATE) & BST_PUSHED, 0) << "not pressed while the mouse is off it";
    InputMouseMove(top, 30, 35);
    EXPECT_EQ(SendWindowMessage(button, BM_GETSTATE) & BST_PUSHED, LResult(BST_PUSHED)) << "pressed again when back";
    InputMouseMove(top, 150, 90);
    // The release decides: the button was pressed and re-entered, but the mouse is off it now, so
    // no command is sent.
    InputMouseButton(top, 150, 90, false);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Controls, DisabledButtonIgnoresTheMouse) {
    Hwnd button = CreateWindowWithStyles(0, "button", "OK", WS_CHILD | WS_VISIBLE | WS_DISABLED, 20, 30, 60, 20, top, 7);
    InputMouseButton(top, 25, 35, true);
    InputMouseButton(top, 25, 35, false);
    EXPECT_TRUE(Commands().empty());
    // The whole state is compared with 0, not just the pushed bit, so a disabled button may not
    // keep any trace of the click.
    EXPECT_EQ(SendWindowMessage(button, BM_GETSTATE), 0);
}

// Records the draw requests the parent passes back.
class OwnerDrawn : public Button {
public:
    // The record is copied for checks after the call. The device context is checked here, while
    // the request is being handled, and later checks read only the plain fields.
    void DrawItem(DrawItemRecord* record) override {
        records.push_back(*record);
        EXPECT_NE(record->hDC, nullptr);
    }
    std::vector<DrawItemRecord> records;
};

TEST_F(Controls, OwnerDrawingIsHandedBackToTheControlsObject) {
    OwnerDrawn object;
    Hwnd button = CreateWindowWithStyles(0, "button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 20, 30, 60, 20, top, 9);
    // Binding comes before the pump so that the first paint already finds the object.
    ASSERT_TRUE(object.SubclassWindow(button));
    uitest::PumpAll();
    ASSERT_FALSE(object.records.empty());
    // This refers into records, which grows in the loop below and may move its elements, so it is
    // used only before that loop.
    const DrawItemRecord& r = object.records.back();
    EXPECT_EQ(r.CtlType, ODT_BUTTON);
    EXPECT_EQ(r.CtlID, 9u);
    EXPECT_EQ(r.hwndItem, button);
    // The rectangle is in the button's own coordinates: it starts at 0,0 although the button sits
    // at 20,30.
    EXPECT_EQ(r.rcItem, (gfx::Rect{0, 0, 60, 20}));
    EXPECT_EQ(r.itemState, 0u);
    EXPECT_EQ(parent.Count(WM_DRAWITEM), int(object.records.size())) << "the request goes through the parent";

    struct StateCase {
        bool pressed, disabled;
        uint32_t state;
    };
    // The plain state, 0, was checked above. These cases show that pressed and disabled are
    // separate bits that combine.
    for (StateCase c : {StateCase{true, false, ODS_SELECTED}, StateCase{false, true, ODS_DISABLED},
                        StateCase{true, true, ODS_SELECTED | ODS_DISABLED}}) {
        object.SetState(c.pressed);
        EnableWindow(button, !c.disabled);
        // Asks for a repaint outright, so each round draws with the new state whether or not the
        // two calls before it cause a redraw.
        InvalidateRect(button, nullptr, false);
        uitest::PumpAll();
        EXPECT_EQ(object.records.back().itemState, c.state);
    }
}

TEST_F(Controls, OwnerDrawnStaticAsksAsAStatic) {
    struct Label : ui::Window {
        void DrawItem(DrawItemRecord* r) override { types.push_back(r->CtlType); }
        std::vector<uint32_t> types;
    } label;
    Hwnd h = CreateWindowWithStyles(0, "static", "x", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 50, 12, top, 5);
    ASSERT_TRUE(label.SubclassWindow(h));
    uitest::PumpAll();
    // Drops the requests from the first paint, so that exactly one entry must come from the text
    // change.
    label.types.clear();
    SetCaption(h, "changed");
    uitest::PumpAll();
    EXPECT_EQ(label.types, std::vector<uint32_t>{ODT_STATIC}) << "a text change redraws the label";
}

// Asks for a leave notification on its first move.
class Tracker : public RecordingWindow {
public:
    LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
        // The flag limits this to one request per visit; the leave message clears it, and the next
        // move asks again.
        if (msg == WM_MOUSEMOVE && !tracking) {
            TrackMouseEventRecord r;
            r.dwFlags = TME_LEAVE;
            r.hwndTrack = m_hWnd;
            // Keeps the outcome, so a refused request is tried again on the next move.
            tracking = TrackMouseEvent(&r);
        }
        if (msg == WM_MOUSELEAVE) tracking = false;
        return RecordingWindow::WindowProc(msg, w, l);
    }
    bool tracking = false;
};

TEST_F(Controls, MouseLeaveFollowsATrackingRequest) {
    Tracker tracker;
    Hwnd h = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 20, top, 3, &tracker);
    InputMouseMove(top, 55, 55);
    // The child spans 50..90 by 50..70, so both moves are inside it, yet only the first makes a
    // request.
    InputMouseMove(top, 60, 55);
    uitest::PumpAll();
    EXPECT_EQ(GetLeaveRequestCount(h), 1);
    EXPECT_TRUE(IsLeaveTracked(h));
    EXPECT_EQ(tracker.Count(WM_MOUSELEAVE), 0);
    InputMouseMove(top, 5, 5);
    uitest::PumpAll();
    EXPECT_EQ(tracker.Count(WM_MOUSELEAVE), 1);
    EXPECT_FALSE(IsLeaveTracked(h));

    // Coming back in makes the second request, which is why the count below is 2.
    InputMouseMove(top, 55, 55);
    InputMouseLeave(top);
    uitest::PumpAll();
    EXPECT_EQ(tracker.Count(WM_MOUSELEAVE), 2) << "leaving the top-level window leaves the child too";
    EXPECT_EQ(GetLeaveRequestCount(h), 2);
}

TEST_F(Controls, TrackingRequestsAreChecked) {
    Tracker tracker;
    Hwnd h = CreateWindowWithStyles(0, "plain", "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 20, top, 3, &tracker);
    TrackMouseEventRecord tooSmall;
    // Eight bytes cannot hold the record's fields, so the request is refused.
    tooSmall.cbSize = 8;
    tooSmall.dwFlags = TME_LEAVE;
    tooSmall.hwndTrack = h;
    EXPECT_FALSE(TrackMouseEvent(&tooSmall));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    TrackMouseEventRecord notOver;
    notOver.dwFlags = TME_LEAVE;
    notOver.hwndTrack = h;
    // No mouse input was given in this test. The request is accepted all the same, and its answer
    // arrives with the next pump.
    EXPECT_TRUE(TrackMouseEvent(&notOver));
    uitest::PumpAll();
    EXPECT_EQ(tracker.Count(WM_MOUSELEAVE), 1) << "the mouse is not over it: the leave is due at once";
}

}  // namespace
