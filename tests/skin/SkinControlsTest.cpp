// The skinned controls on their own, under a parent that does not serve backgrounds:
// the fallback to erasing, binding details, and the rounding of the bar's fill.
#include <gtest/gtest.h>

#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/PrivateWindowRegistry.h"
#include "updater/ui/CSkinButton.h"
#include "updater/ui/CSkinStatic.h"
#include "updater/ui/MulDiv.h"
#include "updater/ui/TransparentChildren.h"
#include "updater/ui/res/UpdaterResources.h"

namespace {

// The setup is process-wide, so it sits in the initialiser of a static: the first test to call
// this runs it, and later calls find it done.
void Prepare() {
    static bool done = [] {
        testsupport::UsePrivateWindowRegistry("quillarn-skinctl-test");
        RegisterUpdaterResources();
        return true;
    }();
    (void)done;
}

// A parent without the background service: it records the requests and erases white.
class PlainParent : public ui::Window {
public:
    // Keeps the DC of each background request and of each erase asked for from outside. Requests
    // still go on to the base class, whose answer of zero sends the skinned controls to their
    // fallback.
    ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
        if (msg == WM_DRAWCHILDBKGND) requestDcs.push_back(w);
        if (msg == ui::WM_ERASEBKGND && !inOwnPaint) eraseDcs.push_back(w);
        if (msg == ui::WM_PAINT) {
            // Painting the parent can send it an erase of its own. The flag marks that time, so
            // eraseDcs holds what the children asked for and can be compared with requestDcs.
            inOwnPaint = true;
            ui::LResult r = ui::Window::WindowProc(msg, w, l);
            inOwnPaint = false;
            return r;
        }
        return ui::Window::WindowProc(msg, w, l);
    }
    std::vector<ui::WParam> requestDcs, eraseDcs;
    bool inOwnPaint = false;
};

class SkinControls : public ::testing::Test {
protected:
    void SetUp() override {
        Prepare();
        top = ui::CreateWindowWithStyles(0, "plain", "", ui::WS_POPUP | ui::WS_VISIBLE, 0, 0, 200, 100, 0, 0, &parent);
        ui::PumpPendingMessages();
        // Showing the parent may already have recorded messages; the lists are emptied so that a
        // test sees just what its own children cause.
        parent.requestDcs.clear();
        parent.eraseDcs.clear();
    }
    // The window goes before the fixture does, because it still refers to the parent member.
    // Pumping here handles leftover messages while that object exists.
    void TearDown() override {
        ui::DestroyWindow(top);
        ui::PumpPendingMessages();
    }
    ui::Hwnd Child(const char* className, uint32_t style, int x, int y, int cx, int cy, int id) {
        return ui::CreateWindowWithStyles(0, className, "", ui::WS_CHILD | ui::WS_VISIBLE | style, x, y, cx, cy, top, id);
    }
    PlainParent parent;
    ui::Hwnd top = 0;
};

TEST_F(SkinControls, ParentAnsweringZeroIsAskedToEraseIntoTheChildsDc) {
    CSkinStatic label;
    CSkinButton button;
    ASSERT_TRUE(label.SubclassWindow(Child("static", 0, 10, 10, 100, 12, 1)));
    ASSERT_TRUE(button.SubclassWindow(Child("button", 0, 10, 40, 62, 20, 2)));
    label.SetCaption("text");
    ui::PumpPendingMessages();
    ASSERT_EQ(parent.requestDcs.size(), 2u);
    // Comparing the whole lists checks the order and the number as well as the DCs: one erase for
    // each request.
    EXPECT_EQ(parent.eraseDcs, parent.requestDcs) << "each fallback erase gets the DC of the request";
    gfx::Bitmap frame = ui::ComposeFrame(top);
    // The label covers x 10 to 109 and y 10 to 21, so this is its bottom right pixel, well clear
    // of the short text.
    EXPECT_EQ(frame.GetPixel(109, 21), gfx::Rgb(255, 255, 255)) << "the parent's erase shows under the label";
}

TEST_F(SkinControls, BindingKeepsAnExistingTag) {
    CSkinStatic label;
    CSkinButton button;
    ui::Hwnd l = Child("static", 0, 10, 10, 100, 12, 1);
    ui::Hwnd b = Child("button", 0, 10, 40, 62, 20, 2);
    // The tags must be set before SubclassWindow, since binding a control without a tag stores its
    // own handle there.
    ui::SetProperty(l, kTransparentCtrlTag, 77);
    ui::SetProperty(b, kTransparentCtrlTag, 78);
    ASSERT_TRUE(label.SubclassWindow(l));
    ASSERT_TRUE(button.SubclassWindow(b));
    EXPECT_EQ(ui::GetProperty(l, kTransparentCtrlTag), 77u);
    EXPECT_EQ(ui::GetProperty(b, kTransparentCtrlTag), 78u);
}

TEST_F(SkinControls, ButtonTakesTheFrameSizeWhateverItWasGiven) {
    struct SizeCase {
        int cx, cy;
    };
    for (SizeCase c : {SizeCase{62, 20}, SizeCase{200, 50}, SizeCase{1, 1}}) {
        CSkinButton button;
        ui::Hwnd b = Child("button", 0, 5, 6, c.cx, c.cy, 2);
        ASSERT_TRUE(button.SubclassWindow(b));
        gfx::Rect r = ui::GetWindowRect(b);
        EXPECT_EQ(r.Width(), 65);
        EXPECT_EQ(r.Height(), 22);
        gfx::Point tl = ui::ScreenToClient(top, {r.left, r.top});
        EXPECT_EQ(tl, (gfx::Point{5, 6})) << "not moved";
        // Destroyed within the loop, while the button object bound to it is still in scope; the
        // next round uses the same id again.
        ui::DestroyWindow(b);
    }
}

TEST_F(SkinControls, StripWidthNotAMultipleOfFourTruncatesTheFrame) {
    std::optional<std::vector<uint8_t>> original = gfx::LookUpResource(132, gfx::ResourceType::bitmap);
    ASSERT_TRUE(original);
    // Four frames share the strip: 261 / 4 is 65 with 1 left over, and the spare column is
    // dropped.
    gfx::Bitmap wide(261, 22, gfx::Rgb(10, 20, 30));
    std::vector<uint8_t> bytes = gfx::WriteBmp(wide);
    gfx::RegisterResource(132, gfx::ResourceType::bitmap, bytes);
    CSkinButton button;
    ui::Hwnd b = Child("button", 0, 5, 6, 62, 20, 2);
    bool bound = button.SubclassWindow(b);
    // The real strip goes back before the assertion, because a failed ASSERT leaves the test at
    // once and later tests would load the wide one.
    gfx::RegisterResource(132, gfx::ResourceType::bitmap, *original);
    ASSERT_TRUE(bound);
    EXPECT_EQ(ui::GetWindowRect(b).Width(), 65);
}

TEST(MulDivRounding, RoundsToNearestHalvesAwayFromZero) {
    struct Case {
        int64_t a, b, c;
        int expected;
    };
    // 334 * 1 / 668 is exactly a half and gives 1, its negative gives -1, and 334 / 669 falls just
    // short and gives 0. A zero divisor and a result too large for 32 bits both give -1.
    for (Case c : {Case{334, 50, 100, 167}, Case{334, 1, 100, 3}, Case{334, 0, 0, -1}, Case{334, 1, 668, 1},
                   Case{334, 1, 669, 0}, Case{-334, 1, 668, -1}, Case{334, 100, 100, 334},
                   Case{334, 4294967295LL, 4294967295LL, 334}, Case{0x7FFFFFFF, 2, 1, -1}}) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

}  // namespace
