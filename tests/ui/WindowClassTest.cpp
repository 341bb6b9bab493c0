// Window classes as objects: each window of a class gets its own behaviour object,
// which keeps its state and falls back on the plain processing; a class is found by
// its name, letter case ignored.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowClassRegistry.h"
#include "platform/ui/WindowData.h"

using namespace ui;

namespace {

// Both numbers lie in the range from WM_USER up, which is left to window classes for messages of
// their own, so they don't collide with system messages.
constexpr uint32_t kAddOne = WM_USER + 7;
constexpr uint32_t kGetCount = WM_USER + 8;
constexpr gfx::Color kTallyFace = gfx::Rgb(10, 20, 30);

// A control kind made outside the built-in list: a counter with its own background.
class TallyBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;
    // kAddOne answers with the count after adding, so the first one returns 1. Messages other than
    // these two go to the base class, which the painting test relies on.
    LResult Handle(uint32_t msg, WParam w, LParam l) override {
        if (msg == kAddOne) return ++m_count;
        if (msg == kGetCount) return m_count;
        return WindowBehaviour::Handle(msg, w, l);
    }
    gfx::Color Background() const override { return kTallyFace; }

private:
    int m_count = 0;
};

class WindowClasses : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the class must be registered before a
    // window can be created under its name.
    static void SetUpTestSuite() { WindowClassRegistry::Register<TallyBehaviour>("QuillarnTally"); }
    void SetUp() override {
        top = uitest::MakeTopLevel(120, 40, true);
        uitest::PumpAll();
    }
    void TearDown() override {
        DestroyWindow(top);
        uitest::PumpAll();
    }
    Hwnd top = 0;
};

TEST_F(WindowClasses, EachWindowKeepsItsOwnState) {
    Hwnd a = CreateWindowWithStyles(0, "QuillarnTally", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, 1);
    Hwnd b = CreateWindowWithStyles(0, "quillarntally", "", WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, top, 2);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    SendWindowMessage(a, kAddOne);
    SendWindowMessage(a, kAddOne);
    SendWindowMessage(b, kAddOne);
    // Two increments went to a and one to b. A behaviour object shared by the class would answer 3
    // for both.
    EXPECT_EQ(SendWindowMessage(a, kGetCount), 2);
    EXPECT_EQ(SendWindowMessage(b, kGetCount), 1) << "the class name is found whatever its letter case";
    EXPECT_EQ(GetWindowClassName(b), "quillarntally") << "the name stays as it was given";
}

TEST_F(WindowClasses, AClassFallsBackOnThePlainProcessing) {
    Hwnd tally = CreateWindowWithStyles(0, "QuillarnTally", "x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, top, 1);
    // An unregistered class name still yields a working window, with plain behaviour only.
    Hwnd plain = CreateWindowWithStyles(0, "NoSuchClass", "y", WS_CHILD | WS_VISIBLE, 30, 0, 20, 20, top, 2);
    uitest::PumpAll();
    EXPECT_EQ(GetCaption(tally), "x");
    // A tally window would answer 1 here, so 0 shows that no TallyBehaviour was attached.
    EXPECT_EQ(SendWindowMessage(plain, kAddOne), 0) << "an unknown class knows no such message";
    gfx::Bitmap frame = ComposeFrame(top);
    // The rectangle is given as left, top, right, bottom. The tally child covers x 0 to 19, and
    // the plain one, created at x 30 with width 20, covers x 30 to 49.
    EXPECT_TRUE(uitest::SameColorIn(frame, {0, 0, 20, 20}, kTallyFace))
        << "its own background, erased by the plain path";
    EXPECT_TRUE(uitest::SameColorIn(frame, {30, 0, 50, 20}, gfx::Rgb(255, 255, 255)));
}

}  // namespace
