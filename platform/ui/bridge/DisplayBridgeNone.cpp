#include "platform/ui/DisplayBridge.h"

// Built when the display piece is not part of the build: windows are composed and
// counted as presented, but nothing reaches a screen.
namespace ui {

bool DisplayBridge::Open(Hwnd, int, int, const std::string&, const gfx::Icon*) { return false; }
void DisplayBridge::Close(Hwnd) {}
void DisplayBridge::Show(Hwnd) {}
void DisplayBridge::Hide(Hwnd) {}
void DisplayBridge::Minimize(Hwnd) {}
void DisplayBridge::SetTitle(Hwnd, const std::string&) {}
void DisplayBridge::SetIcon(Hwnd, const gfx::Icon&) {}
void DisplayBridge::SetSize(Hwnd, int, int) {}
void DisplayBridge::Present(Hwnd, const gfx::Bitmap&) {}
void DisplayBridge::Poll(std::vector<DisplayInput>&) {}

}  // namespace ui
