// Where windows stand on a fixed desktop of 1024 x 768 pixels: each window's rectangle and
// parent, for the code that centres a dialog. A window made by `CreateHiddenWindow` starts with
// an empty rectangle at 0, 0 and no parent; `SetWindowGeometry` gives it a place.
#pragma once

#include "platform/system/win32_types.h"

namespace platform::system {

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

inline constexpr LONG kDesktopWidth = 1024;
inline constexpr LONG kDesktopHeight = 768;

// The desktop window (never 0; its rectangle is the whole desktop).
HWND GetDesktopWindow();
// The window's parent; 0 for none and for a handle that is no window.
HWND GetParent(HWND window);
// False for a handle that is no window.
bool GetWindowRect(HWND window, RECT& rect);
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
// For the stand-ins that make windows: a window's parent and rectangle.
bool SetWindowGeometry(HWND window, HWND parent, const RECT& rect);

}  // namespace platform::system
