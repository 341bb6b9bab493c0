// Dialogs from registered templates, the dialog keyboard, subclassing, and the end
// of the loop when the main window goes.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Input.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

constexpr int kTemplate = 9001;
// The template's controls besides Cancel.
constexpr int kBarId = 1000;
constexpr int kLabelId = 1001;

// Sizes and item rectangles are in dialog units, the rectangles as left, top, right and bottom
// edges. extraStyle lets a test add WS_VISIBLE to an otherwise hidden dialog.
DialogTemplate TestTemplate(uint32_t extraStyle = 0) {
    DialogTemplate t;
    t.style = WS_POPUP | DS_CENTER | DS_SETFONT | extraStyle;
    t.cx = 244;
    t.cy = 66;
    t.fontFaceCp936 = "\xCB\xCE\xCC\xE5";
    t.fontPointSize = 9;
    t.items = {
        {IDCANCEL, "button", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, {192, 49, 233, 62}},
        {kBarId, "msctls_progress32", "", WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH, 0, {10, 22, 234, 31}},
        {kLabelId, "static", "label", WS_CHILD | WS_VISIBLE, 0, {77, 7, 231, 15}},
    };
    return t;
}

// Counts the calls of the dialog's hooks. OnOK and OnCancel do not pass on to Dialog, so Enter,
// Escape or a close is only counted and the window stays for further checks.
class TestDialog : public Dialog {
public:
    bool OnInitDialog() override {
        ++initCount;
        return Dialog::OnInitDialog();
    }
    void DoDataExchange() override {
        ++exchangeCount;
        bound = m_bar.SubclassDlgItem(kBarId, this);
    }
    void OnOK() override { ++okCount; }
    void OnCancel() override { ++cancelCount; }

    // A subclassed bar: sees messages first, Default() reaches the control.
    class Bar : public ProgressCtrl {
    public:
        // Runs while the bar is being bound. It notes the handle to show that m_hWnd is already
        // set at this point, and changes a style to show that the window can be used.
        void PreSubclassWindow() override {
            handleDuringBinding = m_hWnd;
            ModifyStyle(0, PBS_VERTICAL);
        }
        LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
            if (msg == PBM_SETPOS) ++positions;
            // The message must go on after being counted, or the control would never take the new
            // position.
            return ProgressCtrl::WindowProc(msg, w, l);
        }
        Hwnd handleDuringBinding = 0;
        int positions = 0;
    } m_bar;
    int initCount = 0, exchangeCount = 0, okCount = 0, cancelCount = 0;
    bool bound = false;
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The template has to be registered before Create can find it by its id.
        RegisterDialogTemplate(kTemplate, TestTemplate());
        ASSERT_TRUE(dialog.Create(kTemplate));
    }
    void TearDown() override {
        dialog.DestroyWindow();
        // Pumps until the call gives true, so what the destroyed dialog left behind is worked off
        // before the next test.
        while (PumpPendingMessages() == false) {}
    }
    TestDialog dialog;
};

TEST_F(Dialogs, ControlsComeFromTheTemplateInPixels) {
    struct Expect {
        int id;
        gfx::Rect rect;
        const char* className;
    };
    // One unit is one and a half pixels here, with halves rounded up, and position and size are
    // converted separately. For Cancel, the top 49 gives 73.5, so 74, and the height 13 gives
    // 19.5, so 20; the bottom edge is therefore 94, not 93 as 62 units alone would give.
    for (Expect e :
         {Expect{IDCANCEL, {288, 74, 350, 94}, "button"}, Expect{kBarId, {15, 33, 351, 47}, "msctls_progress32"},
          Expect{kLabelId, {116, 11, 347, 23}, "static"}}) {
        Hwnd h = dialog.GetDlgItem(e.id);
        ASSERT_NE(h, 0u) << e.id;
        gfx::Rect r = GetWindowRect(h);
        // The window rectangle is in screen coordinates. Only its corner is converted to the
        // dialog's client area, and the size is then added back.
        gfx::Point tl = dialog.ScreenToClient({r.left, r.top});
        EXPECT_EQ((gfx::Rect{tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()}), e.rect) << e.id;
        EXPECT_EQ(GetWindowClassName(h), e.className);
        const gfx::Font* font = GetFont(h);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->PointSize(), 9);
    }
    // 244 by 66 units make 366 by 99 pixels.
    EXPECT_EQ(dialog.GetClientRect(), (gfx::Rect{0, 0, 366, 99}));
    EXPECT_FALSE(dialog.IsWindowVisible()) << "the template is not visible";
    EXPECT_EQ(GetCaption(dialog.GetDlgItem(kLabelId)), "label");
}

TEST_F(Dialogs, InitialisationBindsTheControlsOnce) {
    EXPECT_EQ(dialog.initCount, 1);
    EXPECT_EQ(dialog.exchangeCount, 1);
    EXPECT_TRUE(dialog.bound);
    EXPECT_EQ(dialog.m_bar.handleDuringBinding, dialog.GetDlgItem(kBarId));
    EXPECT_TRUE(GetStyle(dialog.GetDlgItem(kBarId)) & PBS_VERTICAL);
    dialog.m_bar.SetRange32(0, 10);
    EXPECT_EQ(dialog.m_bar.SetPos(4), 0);
    EXPECT_EQ(dialog.m_bar.GetPos(), 4) << "Default() reaches the control's own procedure";
    // The bar's own WindowProc saw the message once, and the control behind it still took the
    // position.
    EXPECT_EQ(dialog.m_bar.positions, 1);
    EXPECT_FALSE(dialog.m_bar.SubclassWindow(dialog.GetDlgItem(kLabelId))) << "an object binds one window";
}

TEST_F(Dialogs, EscapeIsCancelAndEnterIsOk) {
    dialog.ShowWindow(SW_SHOW);
    InputKeyDown(dialog.m_hWnd, VK_ESCAPE);
    EXPECT_EQ(dialog.cancelCount, 1);
    InputKeyDown(dialog.m_hWnd, VK_RETURN);
    EXPECT_EQ(dialog.okCount, 1);
    // This key goes to the bar, not the dialog, and is posted, so it is the message pump that has
    // to turn it into a cancel.
    PostWindowMessage(dialog.GetDlgItem(kBarId), WM_KEYDOWN, VK_ESCAPE, 0);
    PumpPendingMessages();
    EXPECT_EQ(dialog.cancelCount, 2) << "keys for a control work the dialog";
}

TEST_F(Dialogs, CancelButtonClickIsTheCancelCommand) {
    dialog.ShowWindow(SW_SHOW);
    PumpPendingMessages();
    // Cancel covers 288..350 by 74..94 in pixels, so (300, 80) is a point on it.
    InputMouseButton(dialog.m_hWnd, 300, 80, true);
    InputMouseButton(dialog.m_hWnd, 300, 80, false);
    EXPECT_EQ(dialog.cancelCount, 1);
}

TEST_F(Dialogs, CloseOfAPlainDialogIsCancel) {
    dialog.SendWindowMessage(WM_CLOSE);
    EXPECT_EQ(dialog.cancelCount, 1);
    // The counting OnCancel does not end the dialog, so the window must outlive the close message.
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));
}

TEST(DialogLifetime, DestroyingTheMainWindowEndsTheLoop) {
    RegisterDialogTemplate(kTemplate, TestTemplate());
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    EXPECT_EQ(GetMainWindow(), dialog.m_hWnd);
    Hwnd bar = dialog.GetDlgItem(kBarId);
    // Messages are still queued when the window goes; they must not keep the loop from ending.
    dialog.PostWindowMessage(WM_USER + 1);
    PostWindowMessage(dialog.m_hWnd, WM_CLOSE + 0x1000, 0, 0);
    DestroyWindow(dialog.m_hWnd);
    EXPECT_EQ(dialog.m_hWnd, 0u);
    EXPECT_EQ(dialog.m_bar.m_hWnd, 0u) << "the bound control is let go";
    EXPECT_FALSE(IsWindow(bar));
    // Returns instead of waiting for messages, because the main window is already gone.
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(GetMainWindow(), 0u);
}

TEST(DialogLifetime, ObjectGoingFirstDestroysItsWindow) {
    RegisterDialogTemplate(kTemplate, TestTemplate());
    Hwnd hwnd = 0;
    {
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create(kTemplate));
        hwnd = dialog.m_hWnd;
        // Create made this the main window. Taking that role away first keeps its destruction from
        // ending the message loop for later tests.
        SetMainWindow(0);
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(DialogLifetime, UnknownTemplateCreatesNothing) {
    Dialog dialog;
    EXPECT_FALSE(dialog.Create(424242));
    EXPECT_EQ(dialog.m_hWnd, 0u);
}

TEST(DialogLifetime, VisibleTemplateIsShownAfterInitialisation) {
    // Uses an id of its own, so kTemplate keeps its hidden form.
    RegisterDialogTemplate(kTemplate + 1, TestTemplate(WS_VISIBLE));
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate + 1));
    // Clears the main window before the dialog object goes, so that its end does not count as the
    // end of the program.
    SetMainWindow(0);
    EXPECT_TRUE(dialog.IsWindowVisible());
}

}  // namespace
