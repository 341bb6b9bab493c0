/*
 * Builds, paints and runs a modal box with a single OK button. Run measures the text to size the
 * window, creates it and its children, disables the owner and pumps messages until the box is
 * answered or gone. An answer reaches Handle as WM_COMMAND or WM_CLOSE and only sets a flag, which
 * the modal loop checks between steps. Run destroys the window after reading the result, so the
 * handlers must leave it standing.
 */
#include "platform/ui/MessageBoxBehaviour.h"

#include <algorithm>

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowData.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

// Layout of the plain system box: a white message area with the icon and the text,
// and a grey button band with OK at the right.
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kBandHeight = 44;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kMinTextWidth = 120;
constexpr int kMaxTextWidth = 480;
constexpr gfx::Color kMessageArea = gfx::Rgb(255, 255, 255);
constexpr gfx::Color kBand = gfx::Rgb(240, 240, 240);
constexpr gfx::Color kInfoBlue = gfx::Rgb(0, 102, 204);
const char kOkText[] = "\xC8\xB7\xB6\xA8";  // 确定

gfx::Size MeasureText(const std::string& text) {
    gfx::Dc dc;
    dc.SelectFont(&DefaultGuiFont());
    gfx::Rect r{0, 0, kMaxTextWidth, 0};
    // DT_CALCRECT only adjusts the rectangle, so no bitmap is selected. The other flags match
    // those in Paint, so that both break lines by the same rules.
    dc.DrawFormattedText(text, r, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    // A text 40 pixels wide still gets 120, and an empty one gets the height of one line.
    return {std::clamp(r.Width(), kMinTextWidth, kMaxTextWidth), std::max(r.Height(), DefaultGuiFont().LineHeight())};
}

// The information sign: a blue disc with a white "i".
void DrawInformationIcon(gfx::Dc& dc, int left, int top) {
    const int r = kIconSize / 2;
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            // Twice the distance from the pixel's centre to the disc's centre, which keeps the
            // test in integers. For x = 0 this is -31; with dy = -1 the sum 962 is within 4 * 16 *
            // 16 = 1024 and is drawn, while the corner's 1922 is not.
            int dx = 2 * x + 1 - kIconSize;
            int dy = 2 * y + 1 - kIconSize;
            if (dx * dx + dy * dy <= 4 * r * r) dc.SetPixel(left + x, top + y, kInfoBlue);
        }
    }
    dc.FillSolidRect({left + 14, top + 7, left + 18, top + 11}, gfx::Rgb(255, 255, 255));
    dc.FillSolidRect({left + 14, top + 13, left + 18, top + 25}, gfx::Rgb(255, 255, 255));
}

}  // namespace

void MessageBoxBehaviour::SetBody(const std::string& textCp936) {
    if (m_body == textCp936) return;
    m_body = textCp936;
    Invalidate();
}

void MessageBoxBehaviour::Answer() {
    // Repeated answers do no harm, as the result is the same each time.
    m_answered = true;
    m_result = IDOK;  // one OK button: OK, Enter, Escape and closing all answer OK
}

void MessageBoxBehaviour::Paint() {
    PaintDc paint(Data().hwnd);
    gfx::Dc& dc = paint.Dc();
    int width = Data().ClientWidth();
    int height = Data().ClientHeight();
    dc.FillSolidRect({0, 0, width, height - kBandHeight}, kMessageArea);
    dc.FillSolidRect({0, height - kBandHeight, width, height}, kBand);
    DrawInformationIcon(dc, kMargin, kMargin);
    // The text starts right of the icon, at 16 * 2 + 32 = 64, and 8 pixels below the icon's top.
    gfx::Rect textRect{kMargin * 2 + kIconSize, kMargin + 8, width - kMargin, height - kBandHeight - 4};
    dc.SelectFont(&DefaultGuiFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(gfx::Rgb(0, 0, 0));
    dc.DrawFormattedText(m_body, textRect, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
}

LResult MessageBoxBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Escape arrives as IDCANCEL from the dialog keyboard, although the box has no such
        // button.
        if (LoWord(wParam) == IDOK || LoWord(wParam) == IDCANCEL) Answer();
        return 0;
    case WM_CLOSE:
        Answer();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers everything
    case WM_PAINT:
        Paint();
        return 0;
    default:
        return WindowBehaviour::Handle(msg, wParam, lParam);
    }
}

namespace {
// Null once the box is gone. Callers look it up afresh after pumping, because a kept pointer could
// outlive the window.
MessageBoxBehaviour* BoxOf(Hwnd box) {
    WindowData* d = WindowManager::Local(box);
    return d ? dynamic_cast<MessageBoxBehaviour*>(d->behaviour.get()) : nullptr;
}
}  // namespace

int MessageBoxBehaviour::Run(Hwnd owner, const std::string& text, const std::string& caption) {
    gfx::Size textSize = MeasureText(text);
    int width = kMargin * 3 + kIconSize + textSize.cx;
    // The 8 is the amount by which Paint lowers the text. A text of 200 by 16 gives a width of 48
    // + 32 + 200 = 280 and a height of 32 + 32 + 44 = 108.
    int height = kMargin * 2 + std::max(kIconSize, textSize.cy + 8) + kBandHeight;
    Hwnd box =
        CreateWindowWithStyles(0, "MessageBox", caption, WS_POPUP | WS_BORDER | DS_CENTER, 0, 0, width, height, owner, 0);
    if (!box) return 0;
    if (MessageBoxBehaviour* created = BoxOf(box)) created->SetBody(text);
    // The text is also kept by a hidden static child of the usual id, so programs that
    // look for a box's text find it where they would on the reference system.
    CreateWindowWithStyles(0, "static", text, WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, box, IDC_MESSAGE_TEXT);
    gfx::Rect client = GetClientRect(box);
    // Centred in the band: the top is (44 + 23) / 2 = 33 above the bottom edge, leaving 11 pixels
    // above the button and 10 below.
    Hwnd ok = CreateWindowWithStyles(0, "button", kOkText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                             client.right - kMargin - kButtonWidth, client.bottom - (kBandHeight + kButtonHeight) / 2,
                             kButtonWidth, kButtonHeight, box, IDOK);
    SendWindowMessage(ok, WM_SETFONT, WParam(&DefaultGuiFont()), 0);

    // An owner that was already disabled, for example by another box, must stay disabled
    // afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, false);
    ShowWindow(box, SW_SHOW);
    // Also ends when the quit message is seen; the box is then unanswered and the result stays 0.
    RunModalLoop([box] {
        MessageBoxBehaviour* running = BoxOf(box);
        return !running || running->IsAnswered();
    });
    int result = 0;
    if (MessageBoxBehaviour* answered = BoxOf(box)) result = answered->IsAnswered() ? answered->Result() : 0;
    if (ownerWasEnabled) EnableWindow(owner, true);
    DestroyWindow(box);
    return result;
}

}  // namespace ui
