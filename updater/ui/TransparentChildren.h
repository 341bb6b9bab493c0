#pragma once
// The transparent-child contract between a window that keeps a background picture
// and the children that show it behind their own drawing.
#include <cstdint>

#include "platform/gfx/Dc.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Types.h"
#include "platform/ui/Window.h"

// Property a transparent child carries (non-null; the children store their own handle).
inline constexpr const char* kTransparentCtrlTag = "###tranparentctrl_tag###";
// Child -> parent: wParam = the child's DC, lParam = the child's window; non-zero when served.
constexpr uint32_t WM_DRAWCHILDBKGND = ui::WM_USER + 1021;
// Parent -> child during a refresh: an answer of exactly 1 exempts the child.
constexpr uint32_t WM_QUERYSKIPREFRESH = 0x1095;

// Copies the part of `source` (in the parent's client coordinates) that lies under
// `child` into `destination` at (0, 0). Without a source nothing is copied.
void CopyParentBackground(ui::Hwnd child, gfx::Dc* source, gfx::Dc* destination);

// Invalidates, with erasing, every visible transparent child of `parent` that does
// not ask to be skipped.
void RefreshTransparentChildren(ui::Hwnd parent);

// The child's side, shared by the skinned controls: tag the window once (an existing
// value stays), and fetch the parent's background into `dc` before drawing.
void TagTransparentChild(ui::Hwnd child);
void DrawParentBackground(ui::Hwnd child, gfx::Dc* dc);
