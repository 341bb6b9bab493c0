#pragma once
// Whether the OS gives this process a screen to show windows on (implemented per OS). The
// headless choice made from it lives in Display.cpp, the same on every OS.
namespace display {

bool ScreenPresent();

}  // namespace display
