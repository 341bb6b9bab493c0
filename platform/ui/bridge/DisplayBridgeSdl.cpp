/*
 * Passes window calls straight through to the display piece under the same window handle, and
 * brings input back the other way. Poll fetches the display's events and turns them one by one
 * into DisplayInput, so its caller handles only the bridge's own types. The bridge keeps no state
 * of its own between calls.
 */
#include "platform/display/Display.h"
#include "platform/ui/DisplayBridge.h"

namespace ui {

bool DisplayBridge::Open(Hwnd hwnd, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) {
    return display::Open(hwnd, width, height, titleUtf8, icon);
}
void DisplayBridge::Close(Hwnd hwnd) { display::Close(hwnd); }
void DisplayBridge::Show(Hwnd hwnd) { display::Show(hwnd); }
void DisplayBridge::Hide(Hwnd hwnd) { display::Hide(hwnd); }
void DisplayBridge::Minimize(Hwnd hwnd) { display::Minimize(hwnd); }
void DisplayBridge::SetTitle(Hwnd hwnd, const std::string& titleUtf8) { display::SetTitle(hwnd, titleUtf8); }
void DisplayBridge::SetIcon(Hwnd hwnd, const gfx::Icon& icon) { display::SetIcon(hwnd, icon); }
void DisplayBridge::SetSize(Hwnd hwnd, int width, int height) { display::SetSize(hwnd, width, height); }
void DisplayBridge::Present(Hwnd hwnd, const gfx::Bitmap& picture) { display::Present(hwnd, picture); }

// Appends in the order the display reported the events; out is not cleared, so entries already in
// it stay in front.
void DisplayBridge::Poll(std::vector<DisplayInput>& out) {
    std::vector<display::Event> events;
    display::PollEvents(events);
    for (const display::Event& e : events) {
        DisplayInput in;
        in.window = e.window;
        in.x = e.x;
        in.y = e.y;
        in.key = e.key;
        // Kinds are matched by name rather than cast, so the two enums may number their values
        // differently.
        switch (e.kind) {
        case display::EventKind::mouseMove: in.kind = DisplayInput::Kind::mouseMove; break;
        case display::EventKind::mouseDown: in.kind = DisplayInput::Kind::mouseDown; break;
        case display::EventKind::mouseUp: in.kind = DisplayInput::Kind::mouseUp; break;
        case display::EventKind::mouseLeave: in.kind = DisplayInput::Kind::mouseLeave; break;
        case display::EventKind::keyDown: in.kind = DisplayInput::Kind::keyDown; break;
        case display::EventKind::closeRequest: in.kind = DisplayInput::Kind::close; break;
        case display::EventKind::exposed: in.kind = DisplayInput::Kind::exposed; break;
        case display::EventKind::minimized: in.kind = DisplayInput::Kind::minimized; break;
        case display::EventKind::restored: in.kind = DisplayInput::Kind::restored; break;
        // A kind without a case above becomes other and is dropped below, so a new display event
        // reaches no window until it gets a case.
        default: in.kind = DisplayInput::Kind::other; break;
        }
        // Compares the button alone, whatever the kind: a mouseDown of another button still
        // arrives, with false here.
        in.leftButton = e.button == display::buttonLeft;
        if (in.kind != DisplayInput::Kind::other) out.push_back(in);
    }
}

}  // namespace ui
