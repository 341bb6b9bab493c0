// Windows as a tree: relations, Z order, state, properties, geometry, destruction.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/WindowApi.h"

using namespace ui;
using uitest::RecordingWindow;

namespace {

// Each test starts with a hidden top-level window and three visible children in a row. The i-th
// child sits at x = 10 + 40 * i with control id 100 + i, so they stand at 10, 50 and 90 with ids
// 100, 101 and 102.
class WindowTree : public ::testing::Test {
protected:
    void SetUp() override {
        top = uitest::MakeTopLevel(200, 100, false, &topObject);
        ASSERT_NE(top, 0u);
        for (int i = 0; i < 3; ++i) {
            children[i] =
                CreateWindowWithStyles(0, "static", "child", WS_CHILD | WS_VISIBLE, 10 + 40 * i, 10, 30, 20, top, 100 + i);
            ASSERT_NE(children[i], 0u);
        }
    }
    void TearDown() override {
        // A test may have destroyed the window itself, so the handle is checked first.
        if (IsWindow(top)) DestroyWindow(top);
        uitest::PumpAll();
    }
    RecordingWindow topObject;
    Hwnd top = 0;
    Hwnd children[3]{};
};

TEST_F(WindowTree, ChildrenAreWalkedInCreationOrderFromTheTop) {
    std::vector<Hwnd> walked;
    // GetWindow returns 0 after the last sibling, which ends the walk.
    for (Hwnd h = GetTopWindow(top); h; h = GetWindow(h, GW_HWNDNEXT)) walked.push_back(h);
    EXPECT_EQ(walked, (std::vector<Hwnd>{children[0], children[1], children[2]}));
    EXPECT_EQ(GetParent(children[1]), top);
    EXPECT_EQ(GetDlgItem(top, 101), children[1]);
    EXPECT_EQ(GetDlgItem(top, 999), 0u);
    EXPECT_EQ(GetDlgCtrlID(children[2]), 102);
}

TEST_F(WindowTree, ZOrderChangesMoveAChild) {
    // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored, and only the Z order changes.
    SetWindowPos(children[2], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(top), children[2]);
    SetWindowPos(children[2], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // At the bottom again, children[2] follows children[1] and has no next sibling.
    EXPECT_EQ(GetWindow(children[1], GW_HWNDNEXT), children[2]);
    EXPECT_EQ(GetWindow(children[2], GW_HWNDNEXT), 0u);
}

TEST_F(WindowTree, VisibilityIncludesEveryAncestor) {
    EXPECT_FALSE(IsWindowVisible(children[0])) << "the top-level window is hidden";
    // WS_VISIBLE is the child's own flag and stays set while a hidden ancestor keeps it off the
    // screen. IsWindowVisible needs the flag on the whole chain.
    EXPECT_TRUE(GetStyle(children[0]) & WS_VISIBLE);
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(children[0]));
    ShowWindow(children[0], SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(children[0]));
    // Hiding one child leaves its sibling visible.
    EXPECT_TRUE(IsWindowVisible(children[1]));
}

TEST_F(WindowTree, TextIsKeptAsCodePage936) {
    // The escapes are four two-byte characters. The caption must come back byte for byte, without
    // conversion to another encoding.
    const std::string text = "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8 a&b";  // 正在下载 a&b
    EXPECT_TRUE(SetCaption(children[0], text));
    EXPECT_EQ(GetCaption(children[0]), text);
    EXPECT_TRUE(SetCaption(children[0], ""));
    EXPECT_EQ(GetCaption(children[0]), "");
}

TEST_F(WindowTree, PropertiesByName) {
    EXPECT_EQ(GetProperty(children[0], "tag"), 0u);
    EXPECT_TRUE(SetProperty(children[0], "tag", 42));
    EXPECT_EQ(GetProperty(children[0], "tag"), 42u);
    // The same name on a sibling is a separate property, and an absent one reads as 0.
    EXPECT_EQ(GetProperty(children[1], "tag"), 0u);
    EXPECT_EQ(RemoveProperty(children[0], "tag"), 42u);
    EXPECT_EQ(GetProperty(children[0], "tag"), 0u);
}

TEST_F(WindowTree, EnableReportsThePreviousState) {
    EXPECT_TRUE(IsWindowEnabled(children[0]));
    // The result tells whether the window was disabled before the call: false here, as it was
    // enabled, and true for the next call, which finds it disabled.
    EXPECT_FALSE(EnableWindow(children[0], false));
    EXPECT_FALSE(IsWindowEnabled(children[0]));
    EXPECT_TRUE(EnableWindow(children[0], true));
    EXPECT_TRUE(IsWindowEnabled(children[0]));
}

TEST_F(WindowTree, ChildRectanglesConvertToTheParentsClientArea) {
    gfx::Rect r = GetWindowRect(children[1]);
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 20);
    gfx::Point topLeft = ScreenToClient(top, {r.left, r.top});
    // children[1] was placed at x = 10 + 40 * 1 = 50 and y = 10. The parent has no border, so its
    // client area starts at its own corner.
    EXPECT_EQ(topLeft, (gfx::Point{50, 10}));
    EXPECT_EQ(ScreenToClient(children[1], {r.left, r.top}), (gfx::Point{0, 0}));
    EXPECT_EQ(GetClientRect(children[1]), (gfx::Rect{0, 0, 30, 20}));
}

TEST_F(WindowTree, DestroyTakesChildrenFirstAndInvalidatesEveryHandle) {
    RecordingWindow childObject;
    // Attaches the recorder to a window that already exists, so that the child's WM_DESTROY can be
    // counted.
    ASSERT_TRUE(childObject.SubclassWindow(children[0]));
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_EQ(childObject.Count(WM_DESTROY), 1);
    EXPECT_EQ(topObject.Count(WM_DESTROY), 1);
    // Destruction also clears the handle in the attached object, so the object doesn't go on
    // naming a dead window.
    EXPECT_EQ(childObject.m_hWnd, 0u);
    EXPECT_EQ(topObject.m_hWnd, 0u);
    for (Hwnd h : children) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(DestroyWindow(top)) << "a second destroy finds nothing";
    // A message to a handle that is gone is answered with 0 instead of failing.
    EXPECT_EQ(SendWindowMessage(top, WM_GETTEXTLENGTH), 0);
    Hwnd next = uitest::MakeTopLevel(10, 10, false);
    // children[2] was the last handle given out, so a greater value shows that the numbers keep
    // rising.
    EXPECT_GT(next, children[2]) << "handles are never reused";
    DestroyWindow(next);
}

TEST_F(WindowTree, PostedMessagesArriveThroughTheLoopInOrder) {
    PostWindowMessage(top, WM_USER + 1, 1, 0);
    PostWindowMessage(top, WM_USER + 2, 2, 0);
    EXPECT_EQ(topObject.Count(WM_USER + 1), 0) << "nothing is handled before the loop runs";
    uitest::PumpAll();
    EXPECT_EQ(topObject.Sequence({WM_USER + 1, WM_USER + 2}), (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2}));
}

TEST(WindowCreation, SendsTheCreationMessagesInOrder) {
    RecordingWindow object;
    Hwnd h = CreateWindowWithStyles(0, "plain", "x", WS_POPUP | WS_BORDER, 0, 0, 50, 40, 0, 0, &object);
    ASSERT_NE(h, 0u);
    // Sequence drops other messages that arrive in between, so only the relative order of these
    // four is fixed.
    EXPECT_EQ(object.Sequence({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE}),
              (std::vector<uint32_t>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE}));
    // 50 - 2 = 48 wide and 40 - 2 = 38 high.
    EXPECT_EQ(GetClientRect(h), (gfx::Rect{0, 0, 48, 38})) << "the border takes one pixel on each side";
    DestroyWindow(h);
}

TEST(WindowCreation, RefusedByCreateGivesNoWindow) {
    struct Refusing : ui::Window {
        LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
            // Answering WM_CREATE with -1 refuses the creation; the other messages take the normal
            // path.
            return msg == WM_CREATE ? -1 : ui::Window::WindowProc(msg, w, l);
        }
    } object;
    EXPECT_EQ(CreateWindowWithStyles(0, "plain", "", WS_POPUP, 0, 0, 5, 5, 0, 0, &object), 0u);
    // The object was already attached when it got WM_CREATE, so the failed creation has to detach
    // it again.
    EXPECT_EQ(object.m_hWnd, 0u);
}

TEST(WindowCreation, ChildOfAMissingParentIsRefused) {
    // WS_CHILD needs an existing parent, and 0xFFFFFF is no window here.
    EXPECT_EQ(CreateWindowWithStyles(0, "static", "", WS_CHILD, 0, 0, 5, 5, 0xFFFFFF, 1), 0u);
}

}  // namespace
