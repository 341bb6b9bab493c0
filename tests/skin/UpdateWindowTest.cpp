// The update window pixel for pixel: the background after start-up, the bars, the
// labels and the button, and the parent's side of the transparent-child contract.
#include <gtest/gtest.h>

#include <memory>

#include "SkinTestSupport.h"
#include "platform/ui/Input.h"
#include "updater/ui/TransparentChildren.h"
#include "updater/ui/UpdaterTemplates.h"

using namespace skintest;

namespace {

// A bar's one-pixel frame and its unfilled track share this colour, so ExpectBar needs no separate
// case for the border.
constexpr gfx::Color kWhite = gfx::Rgb(255, 255, 255);
constexpr gfx::Color kBlack = gfx::Rgb(0, 0, 0);
// The rows of the fill picture, top to bottom.
constexpr gfx::Color kFillRows[12] = {
    gfx::Rgb(0xA3, 0xDB, 0xF8), gfx::Rgb(0x95, 0xD6, 0xF7), gfx::Rgb(0x8C, 0xD2, 0xF6), gfx::Rgb(0x82, 0xCA, 0xF6),
    gfx::Rgb(0x77, 0xC1, 0xF5), gfx::Rgb(0x6F, 0xB7, 0xF4), gfx::Rgb(0x5A, 0xAF, 0xF3), gfx::Rgb(0x52, 0xA6, 0xF2),
    gfx::Rgb(0x46, 0x9D, 0xF1), gfx::Rgb(0x38, 0x93, 0xF0), gfx::Rgb(0x37, 0x8B, 0xF0), gfx::Rgb(0x3F, 0x8D, 0xDE)};

// Each test gets its own freshly created window, so a press, a hover or a changed caption can't
// leak into the next test. Only what PrepareProgram sets up is shared by the process.
class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareProgram();
        dlg = std::make_unique<TestUpdateDlg>();
        // A fatal failure here makes the test framework skip the test body but still run TearDown.
        ASSERT_TRUE(dlg->Create(CUpdateDlg::IDD));
        // The first paints arrive as messages. Without this pump a test would compare a window
        // that isn't fully drawn yet.
        Pump();
    }
    void TearDown() override {
        dlg->DestroyWindow();
        // Pumping repeats until the call returns true, so messages left by the destruction are
        // handled while the dialog object still exists. Only then is it released.
        while (!ui::PumpPendingMessages()) {}
        dlg.reset();
    }
    ui::Hwnd Item(int id) const { return dlg->GetDlgItem(id); }
    // Composes a new frame on every call, so changes show up only after a Pump. Cropping by the
    // child's rectangle makes (0, 0) the control's own corner.
    gfx::Bitmap ItemPixels(int id) const { return Crop(Frame(*dlg), ChildRect(Item(id))); }
    // Cut with the same rectangle as ItemPixels, so equal coordinates in the two pictures mean the
    // same spot of the window.
    gfx::Bitmap BackgroundUnder(int id) const { return Crop(Background(), ChildRect(Item(id))); }

    std::unique_ptr<TestUpdateDlg> dlg;
};

// ---- the window ----

TEST_F(UpdateWindow, AfterStartUpTheWindowIsThePictureSize) {
    EXPECT_EQ(dlg->GetClientRect(), (gfx::Rect{0, 0, 368, 100}));
    EXPECT_EQ(dlg->GetWindowRect().Width(), 368);
    ASSERT_TRUE(dlg->m_pMemDC && dlg->m_pMemBitmap);
    EXPECT_EQ(*dlg->m_pMemBitmap, Background()) << "the surface is the picture, unchanged";
    // Compares addresses, not pixels: the memory DC must have this very bitmap selected, not an
    // equal copy.
    EXPECT_EQ(dlg->m_pMemDC->GetBitmap(), dlg->m_pMemBitmap.get());
    EXPECT_EQ(ui::GetCaption(dlg->m_hWnd), "\xD7\xD4\xB6\xAF\xB8\xFC\xD0\xC2");
}

TEST_F(UpdateWindow, OutsideTheControlsTheFrameIsTheBackground) {
    gfx::Bitmap frame = Frame(*dlg);
    gfx::Bitmap background = Background();
    ASSERT_EQ(frame.Width(), 368);
    ASSERT_EQ(frame.Height(), 100);
    // The rectangles come from the live children, so the area left out follows the controls
    // wherever they really are.
    std::vector<gfx::Rect> controls;
    for (int id : {ui::IDCANCEL, IDC_PROGRESS_FILE, IDC_STATIC_FILE, IDC_PROGRESS_TOTAL, IDC_STATIC_SIZE})
        controls.push_back(ChildRect(Item(id)));
    // Differences are counted and checked once, so a wrong background gives one failure instead of
    // up to 36,800.
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 368; ++x) {
            bool underControl = false;
            for (auto& r : controls) underControl = underControl || r.Contains({x, y});
            if (!underControl && frame.GetPixel(x, y) != background.GetPixel(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Right and bottom are exclusive: a bar from 15 to 351 and 33 to 47 is 336 x 14, the size
// ExpectBar demands, and the button from 288 to 353 and 74 to 96 is 65 x 22.
TEST_F(UpdateWindow, ControlsSitWhereTheTemplatePutsThem) {
    EXPECT_EQ(ChildRect(Item(IDC_PROGRESS_FILE)), (gfx::Rect{15, 33, 351, 47}));
    EXPECT_EQ(ChildRect(Item(IDC_PROGRESS_TOTAL)), (gfx::Rect{15, 54, 351, 68}));
    EXPECT_EQ(ChildRect(Item(IDC_STATIC_FILE)), (gfx::Rect{116, 11, 347, 23}));
    EXPECT_EQ(ChildRect(Item(IDC_STATIC_SIZE)), (gfx::Rect{18, 78, 267, 90}));
    EXPECT_EQ(ChildRect(Item(ui::IDCANCEL)), (gfx::Rect{288, 74, 353, 96}))
        << "one frame of the strip, not the template's 62 x 20";
}

TEST_F(UpdateWindow, SizeChangeToTheSameSizeStillRebuildsTheSurface) {
    dlg->m_pMemBitmap->SetPixel(5, 5, gfx::Rgb(1, 2, 3));  // a mark the rebuild must wipe out
    // This is the size the window already has. A handler that returned early on an unchanged size
    // would leave the mark at (5, 5) and fail the comparison.
    dlg->SendWindowMessage(ui::WM_SIZE, 0, ui::MakeLParam(368, 100));
    EXPECT_EQ(*dlg->m_pMemBitmap, Background());
}

TEST_F(UpdateWindow, MinimisedTheWindowShowsItsIconCentred) {
    dlg->ShowWindow(ui::SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(dlg->IsIconic());
    gfx::Bitmap frame = Frame(*dlg);
    const gfx::IconImage* image = dlg->m_hIcon.BestImage(gfx::kSystemIconSize);
    ASSERT_NE(image, nullptr);
    // The added 1 rounds an odd leftover up. Here 336 and 68 are even, so the integer division
    // drops it again.
    const int left = (368 - 32 + 1) / 2, top = (100 - 32 + 1) / 2;  // 168, 34
    int opaque = 0;
    for (int y = 0; y < image->Height(); ++y) {
        for (int x = 0; x < image->Width(); ++x) {
            // Only fully opaque pixels have a colour known from the icon alone; the others depend
            // on what lies beneath.
            if (image->AlphaAt(x, y) != 255) continue;
            ++opaque;
            EXPECT_EQ(frame.GetPixel(left + x, top + y), image->color.GetPixel(x, y)) << x << "," << y;
        }
    }
    // Without this check an icon with no opaque pixel would pass the loop without comparing
    // anything.
    EXPECT_GT(opaque, 0);
    // The answer is the address of the dialog's own icon member, not a copy.
    EXPECT_EQ(dlg->SendWindowMessage(ui::WM_QUERYDRAGICON), ui::LResult(&dlg->m_hIcon));
}

TEST_F(UpdateWindow, EnterDoesNothingAndEscapeCancels) {
    ui::InputKeyDown(dlg->m_hWnd, ui::VK_RETURN);
    Pump();
    EXPECT_TRUE(ui::IsWindow(dlg->m_hWnd));
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_FALSE(dlg->m_bAbort.IsRaised());
    ui::InputKeyDown(dlg->m_hWnd, ui::VK_ESCAPE);
    Pump();
    // Escape raises the abort flag and disables the button, the same two effects
    // ButtonClickIsTheCancelCommand expects from a click.
    EXPECT_TRUE(dlg->m_bAbort.IsRaised());
    EXPECT_FALSE(dlg->m_btnCancel.IsWindowEnabled());
    Pump();
    // The strip holds frames 65 pixels wide, so the fourth, index 3, starts at 3 * 65 = 195.
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), Crop(ButtonStrip(), {195, 0, 260, 22})) << "the disabled frame";
}

// ---- the bars ----

void ExpectBar(const gfx::Bitmap& bar, int fillWidth) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. It also requires the
    // helper to return void.
    ASSERT_EQ(bar.Width(), 336);
    ASSERT_EQ(bar.Height(), 14);
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 336; ++x) {
            // The fill starts inside the frame at column 1 and covers rows 1 to 12, which map to
            // kFillRows[0] to [11]. A width of 3 fills columns 1 to 3; the full 334 ends at column
            // 334 and leaves column 335 white.
            bool filled = x >= 1 && x < 1 + fillWidth && y >= 1 && y < 13;
            gfx::Color expected = filled ? kFillRows[y - 1] : kWhite;
            ASSERT_EQ(bar.GetPixel(x, y), expected) << "at " << x << "," << y << " fill " << fillWidth;
        }
    }
}

// The expected width is (pos - low) * 334 / (high - low), rounded to the nearest pixel. For
// -100..100 at 0 that is 100 * 334 / 200 = 167; for 0..668 at 1 it is 0.5, which becomes 1.
struct BarCase {
    int32_t low, high, pos;
    int fillWidth;
};

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// BarCase. Failures then show the values in words.
void PrintTo(const BarCase& c, std::ostream* out) {
    *out << c.pos << " of " << c.low << ".." << c.high << " fills " << c.fillWidth;
}

// The parameter interface is added beside the fixture, so each case also gets a new window from
// UpdateWindow::SetUp.
class Bars : public UpdateWindow, public ::testing::WithParamInterface<BarCase> {};

TEST_P(Bars, FillFollowsThePosition) {
    const BarCase& c = GetParam();
    for (int id : {IDC_PROGRESS_FILE, IDC_PROGRESS_TOTAL}) {
        // The range is sent before the position because the position is measured within it and
        // clamped to it: 250 in 0..100 counts as 100.
        ui::SendWindowMessage(Item(id), ui::PBM_SETRANGE32, ui::WParam(intptr_t(c.low)), c.high);
        ui::SendWindowMessage(Item(id), ui::PBM_SETPOS, ui::WParam(intptr_t(c.pos)), 0);
    }
    Pump();
    ExpectBar(ItemPixels(IDC_PROGRESS_FILE), c.fillWidth);
    ExpectBar(ItemPixels(IDC_PROGRESS_TOTAL), c.fillWidth);
}

INSTANTIATE_TEST_SUITE_P(Positions, Bars,
                         ::testing::Values(BarCase{0, 100, 0, 0},      // at low: the track only
                                           BarCase{0, 100, 100, 334},  // at high: the whole inner area
                                           BarCase{0, 100, 50, 167}, BarCase{0, 100, 1, 3},  // 3.34 rounds to 3
                                           BarCase{0, 1000, 1, 0},                           // rounds to nothing
                                           BarCase{0, 668, 1, 1},                            // a half rounds up
                                           BarCase{0, 0, 0, 0},                              // an empty range: no fill
                                           BarCase{0, 100, 250, 334},                        // clamped to high
                                           BarCase{-100, 100, 0, 167}));

TEST_F(UpdateWindow, BarsStartAsABareTrack) { ExpectBar(ItemPixels(IDC_PROGRESS_FILE), 0); }

TEST_F(UpdateWindow, ShorterFillLeavesNoTraceOfTheLongerOne) {
    ui::SendWindowMessage(Item(IDC_PROGRESS_FILE), ui::PBM_SETRANGE32, 0, 100);
    ui::SendWindowMessage(Item(IDC_PROGRESS_FILE), ui::PBM_SETPOS, 100, 0);
    // The full bar must really be painted before the position drops. Without this pump both
    // changes could end in a single paint and the test would prove nothing about leftovers.
    Pump();
    ui::SendWindowMessage(Item(IDC_PROGRESS_FILE), ui::PBM_SETPOS, 10, 0);
    Pump();
    // 10 * 334 / 100 = 33.4 gives 33, so columns 34 to 334, filled a moment ago, must be white
    // again.
    ExpectBar(ItemPixels(IDC_PROGRESS_FILE), 33);
}

TEST_F(UpdateWindow, BarsTakeNoRoomForABorderAfterTheFrameChange) {
    ui::Hwnd bar = Item(IDC_PROGRESS_FILE);
    EXPECT_EQ(ui::GetClientRect(bar), (gfx::Rect{0, 0, 336, 14}));
    // With a WParam of 0 the LParam points to a plain rectangle that is rewritten in place. The
    // answer takes one pixel off each side, although the bar's real client area above is still the
    // full 336 x 14.
    gfx::Rect proposed{0, 0, 336, 14};
    ui::SendWindowMessage(bar, ui::WM_NCCALCSIZE, 0, ui::LParam(&proposed));
    EXPECT_EQ(proposed, (gfx::Rect{1, 1, 335, 13})) << "without valid-area request: the system's calculation";
}

// ---- the labels ----

// The expected label: the background under it with the text drawn as one black line.
gfx::Bitmap ExpectedLabel(const gfx::Bitmap& background, const std::string& text, unsigned extraFlags = 0) {
    // Works on a copy of the background and draws with the program's own text routine. The
    // comparison therefore checks font, colour, position and flags, not the shapes of the letters.
    gfx::Bitmap out = background;
    gfx::Dc dc;
    dc.SelectBitmap(&out);
    gfx::Font font("\xCB\xCE\xCC\xE5", 9);
    dc.SelectFont(&font);
    // Keeps the background visible between the strokes; an opaque mode would fill the text's box.
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(kBlack);
    gfx::Rect r{0, 0, out.Width(), out.Height()};
    // Without extra flags '&' is treated as a prefix. Callers pass DT_NOPREFIX to have the text
    // drawn literally.
    dc.DrawFormattedText(text, r, gfx::DT_SINGLELINE | extraFlags);
    return out;
}

// Walks the size of a, so b must be at least as large.
int CountDiffering(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
}

TEST_F(UpdateWindow, LabelShowsTheBackgroundAndBlackText) {
    gfx::Bitmap label = ItemPixels(IDC_STATIC_FILE);
    gfx::Bitmap background = BackgroundUnder(IDC_STATIC_FILE);
    EXPECT_EQ(label, ExpectedLabel(background, "\xD7\xBC\xB1\xB8\xCF\xC2\xD4\xD8..."));
    // A second check that doesn't rely on ExpectedLabel: each pixel is either pure black or
    // untouched background, so smoothed grey edges would fail.
    int black = 0;
    for (int y = 0; y < label.Height(); ++y) {
        for (int x = 0; x < label.Width(); ++x) {
            gfx::Color c = label.GetPixel(x, y);
            if (c == kBlack) {
                ++black;
            } else {
                EXPECT_EQ(c, background.GetPixel(x, y));
            }
        }
    }
    // A label that drew nothing would satisfy the loop above, so some ink is demanded.
    EXPECT_GT(black, 20) << "the initial text is drawn";
}

TEST_F(UpdateWindow, LabelTextCases) {
    struct Case {
        std::string text;
        std::string shownAs;  // drawn without prefix processing
        bool underline;
    };
    const std::string longText(80, 'W');
    for (const Case& c :
         {Case{"", "", false}, Case{"abc", "abc", false}, Case{"a&&b", "a&b", false}, Case{longText, longText, false},
          Case{"line1\nline2", "line1\nline2", false}, Case{"&x.zip", "x.zip", true}}) {
        dlg->m_staticSize.SetCaption(c.text);
        Pump();
        gfx::Bitmap label = ItemPixels(IDC_STATIC_SIZE);
        gfx::Bitmap background = BackgroundUnder(IDC_STATIC_SIZE);
        EXPECT_EQ(label, ExpectedLabel(background, c.text)) << c.text;
        // For "a&&b" prefix processing and the literal "a&b" must give the same picture. For
        // "&x.zip" the literal "x.zip" lacks the underline, so the two must differ.
        gfx::Bitmap plain = ExpectedLabel(background, c.shownAs, gfx::DT_NOPREFIX);
        if (c.underline) {
            EXPECT_GT(CountDiffering(label, plain), 0) << "the character after '&' is underlined";
            // The underline may only add ink: every black pixel of the plain text must still be
            // black.
            for (int y = 0; y < label.Height(); ++y) {
                for (int x = 0; x < label.Width(); ++x) {
                    if (plain.GetPixel(x, y) == kBlack) {
                        EXPECT_EQ(label.GetPixel(x, y), kBlack);
                    }
                }
            }
        } else {
            EXPECT_EQ(label, plain) << c.text;
        }
    }
    // The loop ended on another caption, so the long text is set again before its right edge is
    // examined.
    dlg->m_staticSize.SetCaption(longText);
    Pump();
    gfx::Bitmap full = ItemPixels(IDC_STATIC_SIZE);
    // Two columns are examined because the very last one may fall into a gap beside a letter's
    // stroke.
    bool inkAtRightEdge = false;
    for (int y = 0; y < full.Height(); ++y)
        inkAtRightEdge = inkAtRightEdge || full.GetPixel(full.Width() - 1, y) == kBlack ||
                         full.GetPixel(full.Width() - 2, y) == kBlack;
    EXPECT_TRUE(inkAtRightEdge) << "a long text runs to the edge and is cut there";
    dlg->m_staticSize.SetCaption("ab");
    Pump();
    EXPECT_EQ(ItemPixels(IDC_STATIC_SIZE), ExpectedLabel(BackgroundUnder(IDC_STATIC_SIZE), "ab"))
        << "nothing of the old text remains";
}

TEST_F(UpdateWindow, ControlsCarryTheTagWithTheirOwnHandle) {
    // The property's value is the control's own handle. The bars answer 0, which is what a window
    // without the property gives.
    for (int id : {ui::IDCANCEL, IDC_STATIC_FILE, IDC_STATIC_SIZE})
        EXPECT_EQ(ui::GetProperty(Item(id), kTransparentCtrlTag), uintptr_t(Item(id)));
    for (int id : {IDC_PROGRESS_FILE, IDC_PROGRESS_TOTAL}) EXPECT_EQ(ui::GetProperty(Item(id), kTransparentCtrlTag), 0u);
    // The type occupies only some of the style bits, so the others are masked off before
    // comparing.
    EXPECT_EQ(ui::GetStyle(Item(IDC_STATIC_FILE)) & ui::SS_TYPEMASK, ui::SS_OWNERDRAW);
    EXPECT_EQ(ui::GetStyle(Item(ui::IDCANCEL)) & ui::BS_TYPEMASK, ui::BS_OWNERDRAW);
}

// ---- the button ----

gfx::Bitmap StripFrame(int frame) { return Crop(ButtonStrip(), {frame * 65, 0, frame * 65 + 65, 22}); }

TEST_F(UpdateWindow, ButtonFramesFollowTheStateByPriority) {
    ui::Hwnd button = Item(ui::IDCANCEL);
    gfx::Rect r = ChildRect(button);
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(0)) << "normal";

    // Coordinates are in the dialog's client area, hence the button's corner plus an offset. The
    // pointer stays there for the next steps, so hover and press hold together.
    ui::InputMouseMove(dlg->m_hWnd, r.left + 5, r.top + 5);
    Pump();
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(1)) << "mouse over";

    ui::InputMouseButton(dlg->m_hWnd, r.left + 5, r.top + 5, true);
    Pump();
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(2)) << "pressed wins over mouse over";

    ui::EnableWindow(button, false);
    Pump();
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(3)) << "disabled wins over pressed";
    // Sets the pressed state again on the disabled button, in case disabling had cleared it; frame
    // 3 must win even then.
    ui::SendWindowMessage(button, ui::BM_SETSTATE, 1, 0);
    Pump();
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(3));

    ui::EnableWindow(button, true);
    ui::SendWindowMessage(button, ui::BM_SETSTATE, 0, 0);
    // Released at (5, 5), outside the button, so the press doesn't end as a click. A click would
    // cancel and disable the button, and frame 0 couldn't return.
    ui::InputMouseButton(dlg->m_hWnd, 5, 5, false);
    ui::InputMouseMove(dlg->m_hWnd, 5, 5);
    Pump();
    EXPECT_EQ(ItemPixels(ui::IDCANCEL), StripFrame(0)) << "back to normal after leaving";
    EXPECT_FALSE(dlg->m_btnCancel.m_bHover);
}

TEST_F(UpdateWindow, HoverAsksOnceForTheLeaveAndRepaintsOnce) {
    ui::Hwnd button = Item(ui::IDCANCEL);
    gfx::Rect r = ChildRect(button);
    // Start-up has already drawn the button, so later counts are measured from this value.
    int drawsBefore = dlg->drawRequests[ui::IDCANCEL];
    ui::InputMouseMove(dlg->m_hWnd, r.left + 3, r.top + 3);
    Pump();
    EXPECT_TRUE(dlg->m_btnCancel.m_bHover);
    EXPECT_EQ(ui::GetLeaveRequestCount(button), 1);
    EXPECT_EQ(dlg->drawRequests[ui::IDCANCEL], drawsBefore + 1);
    // All five moves stay inside the button, so the hover state doesn't change.
    for (int i = 0; i < 5; ++i) ui::InputMouseMove(dlg->m_hWnd, r.left + 4 + i, r.top + 4);
    Pump();
    EXPECT_EQ(ui::GetLeaveRequestCount(button), 1) << "later moves ask nothing";
    EXPECT_EQ(dlg->drawRequests[ui::IDCANCEL], drawsBefore + 1) << "and repaint nothing";
    ui::InputMouseLeave(dlg->m_hWnd);
    Pump();
    EXPECT_FALSE(dlg->m_btnCancel.m_bHover);
    // Two draws in all: one for entering and one for leaving.
    EXPECT_EQ(dlg->drawRequests[ui::IDCANCEL], drawsBefore + 2);
}

TEST_F(UpdateWindow, ButtonClickIsTheCancelCommand) {
    gfx::Rect r = ChildRect(Item(ui::IDCANCEL));
    // Press and release both land on the button, which makes them a click.
    ui::InputMouseButton(dlg->m_hWnd, r.left + 10, r.top + 10, true);
    ui::InputMouseButton(dlg->m_hWnd, r.left + 10, r.top + 10, false);
    Pump();
    EXPECT_TRUE(dlg->m_bAbort.IsRaised());
    EXPECT_FALSE(dlg->m_btnCancel.IsWindowEnabled());
}

// Pixels that differ from the strip frame: the caption drawn over it.
gfx::Rect InkBounds(const gfx::Bitmap& drawn, const gfx::Bitmap& frame) {
    // Starts inside out, so the first differing pixel sets all four sides. With no difference
    // right stays -1 and the width is negative, which callers use to detect missing text.
    gfx::Rect box{1000, 1000, -1, -1};
    for (int y = 0; y < drawn.Height(); ++y) {
        for (int x = 0; x < drawn.Width(); ++x) {
            if (drawn.GetPixel(x, y) == frame.GetPixel(x, y)) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            // Right and bottom are exclusive, so Width() is the number of columns spanned.
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

TEST_F(UpdateWindow, ButtonTextIsCentredAndMovesWhenPressed) {
    EXPECT_EQ(InkBounds(ItemPixels(ui::IDCANCEL), StripFrame(0)).right, -1) << "no text: only the frame";
    dlg->m_btnCancel.SetCaption("X");
    dlg->m_btnCancel.Invalidate(false);
    Pump();
    gfx::Rect normal = InkBounds(ItemPixels(ui::IDCANCEL), StripFrame(0));
    ASSERT_GT(normal.Width(), 0);
    // Left plus right is twice the centre, compared with the button's width of 65 to avoid halves.
    // A difference of 2 means one pixel off centre.
    EXPECT_LE(std::abs((normal.left + normal.right) - 65), 2) << "centred across";
    EXPECT_LE(std::abs((normal.top + normal.bottom) - 22), 4) << "centred down";
    // Presses the button without the mouse, so no click and no cancel follow.
    dlg->m_btnCancel.SetState(true);
    Pump();
    // The ink is measured against the pressed frame; against frame 0 the change of picture itself
    // would count as text.
    gfx::Rect pressed = InkBounds(ItemPixels(ui::IDCANCEL), StripFrame(2));
    EXPECT_EQ(pressed.left, normal.left + 1);
    EXPECT_EQ(pressed.top, normal.top + 1);
    EXPECT_EQ(pressed.Width(), normal.Width());
}

// ---- the contract, parent's side ----

// A tagged plain child that can ask to be skipped.
class ExtraChild : public ui::Window {
public:
    ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
        if (msg == WM_QUERYSKIPREFRESH) {
            ++queries;
            // Answered here without the base class, so the reply is exactly the value the test has
            // set.
            return skip;
        }
        // Only counted; the base class still handles the paint.
        if (msg == ui::WM_PAINT) ++paints;
        return ui::Window::WindowProc(msg, w, l);
    }
    int queries = 0, paints = 0;
    ui::LResult skip = 0;
};

TEST_F(UpdateWindow, RebuildRefreshesTaggedChildrenUnlessTheyAskToBeSkipped) {
    ExtraChild skipping, refreshed, untagged;
    skipping.skip = 1;
    auto make = [&](ExtraChild& o, int id, bool tag) {
        ui::Hwnd h = ui::CreateWindowWithStyles(0, "plain", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 5, 5, dlg->m_hWnd, id, &o);
        // The tag needs the handle as its value, so it can be set only after creation.
        if (tag) ui::SetProperty(h, kTransparentCtrlTag, h);
    };
    make(skipping, 50, true);
    make(refreshed, 51, true);
    make(untagged, 52, false);
    // Lets the new children do their first paint, so the counts below contain only what the
    // rebuild causes.
    Pump();
    // A copy, because the dialog keeps counting in its own map.
    std::map<int, int> drawsBefore = dlg->drawRequests;
    int skippingPaints = skipping.paints, refreshedPaints = refreshed.paints;

    dlg->RebuildBackground();
    Pump();
    EXPECT_EQ(skipping.queries, 1);
    EXPECT_EQ(skipping.paints, skippingPaints) << "an answer of 1 exempts the child";
    EXPECT_EQ(refreshed.queries, 1);
    EXPECT_EQ(refreshed.paints, refreshedPaints + 1);
    EXPECT_EQ(untagged.queries, 0) << "an untagged child is never asked";
    for (int id : {ui::IDCANCEL, IDC_STATIC_FILE, IDC_STATIC_SIZE})
        EXPECT_EQ(dlg->drawRequests[id], drawsBefore[id] + 1) << id;
    for (int id : {IDC_PROGRESS_FILE, IDC_PROGRESS_TOTAL})
        EXPECT_EQ(dlg->drawRequests[id], drawsBefore[id]) << "bars are not transparent";
}

TEST_F(UpdateWindow, HiddenWindowsRebuildInvalidatesNothing) {
    ExtraChild child;
    ui::Hwnd h = ui::CreateWindowWithStyles(0, "plain", "", ui::WS_CHILD | ui::WS_VISIBLE, 0, 0, 5, 5, dlg->m_hWnd, 50, &child);
    ui::SetProperty(h, kTransparentCtrlTag, h);
    // The child keeps its own visible style; only its parent is hidden, and that alone must keep
    // it from being asked.
    dlg->ShowWindow(ui::SW_HIDE);
    Pump();
    dlg->SendWindowMessage(ui::WM_SIZE, 0, ui::MakeLParam(368, 100));
    EXPECT_EQ(child.queries, 0) << "no child of a hidden window counts as visible";
}

TEST_F(UpdateWindow, ChildBackgroundIsExactlyThePictureUnderIt) {
    ui::Hwnd label = Item(IDC_STATIC_SIZE);
    // The label's size, 249 x 12, in a filler colour, so any pixel the handler fails to copy shows
    // up.
    gfx::Bitmap target(249, 12, gfx::Rgb(1, 2, 3));
    gfx::Dc dc;
    dc.SelectBitmap(&target);
    // The label's handle tells the dialog which part of the picture to copy; the target's (0, 0)
    // stands for the label's corner.
    EXPECT_EQ(dlg->SendWindowMessage(WM_DRAWCHILDBKGND, ui::WParam(&dc), ui::LParam(label)), 1);
    EXPECT_EQ(target, BackgroundUnder(IDC_STATIC_SIZE));
}

TEST(UpdateWindowContract, RequestBeforeTheFirstSizeChangeIsAnsweredAndCopiesNothing) {
    // Called directly because the fixture isn't used: its SetUp would create the window and with
    // it the surface.
    PrepareProgram();
    TestUpdateDlg dlg;  // not created: no size change yet
    ASSERT_FALSE(dlg.m_pMemDC);
    gfx::Bitmap target(20, 10, gfx::Rgb(9, 8, 7));
    gfx::Bitmap before = target;
    gfx::Dc dc;
    dc.SelectBitmap(&target);
    // There is no window to send to, so the handler is called directly, with 0 for the child. It
    // still answers 1, and the target keeps its colour.
    EXPECT_EQ(dlg.OnDrawChildBkgnd(ui::WParam(&dc), 0), 1);
    EXPECT_EQ(target, before);
}

}  // namespace
