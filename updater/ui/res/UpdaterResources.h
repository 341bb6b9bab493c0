#pragma once
// The updater's pictures, embedded in the program: icon 128 and bitmaps 129 to 132.

// Registers them with gfx by number; call once at start-up, before any window is made.
void RegisterUpdaterResources();
