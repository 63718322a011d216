// Window rectangles and parents on the fixed desktop.
#include "platform/system/window_geometry.h"

#include <map>

#include "platform/system/message_loop.h"

namespace platform::system {

namespace {

struct Geometry {
  HWND parent = 0;
  RECT rect;
};

// Holds the place of each window that was given one; a live window may have no entry.
std::map<HWND, Geometry>& Places() {
  static std::map<HWND, Geometry> places;
  return places;
}

HWND& Desktop() {
  static HWND desktop = 0;
  return desktop;
}

}  // namespace

// Makes the desktop on first use and again if its window has been destroyed, so the handle can
// change.
HWND GetDesktopWindow() {
  HWND& desktop = Desktop();
  if (desktop == 0 || !IsWindow(desktop)) {
    desktop = CreateHiddenWindow();
    Places()[desktop] = Geometry{0, RECT{0, 0, kDesktopWidth, kDesktopHeight}};
  }
  return desktop;
}

HWND GetParent(HWND window) {
  if (!IsWindow(window)) return 0;
  const auto found = Places().find(window);
  // The parent is checked on reading, so a window whose parent is gone reports 0.
  return found == Places().end() || !IsWindow(found->second.parent) ? 0 : found->second.parent;
}

// A live window without a recorded place succeeds with an empty rectangle; for a dead one rect is
// left untouched.
bool GetWindowRect(HWND window, RECT& rect) {
  if (!IsWindow(window)) return false;
  const auto found = Places().find(window);
  rect = found == Places().end() ? RECT{} : found->second.rect;
  return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool /*repaint*/) {
  if (!IsWindow(window)) return false;
  // Keeps the recorded parent. With x 10 and width 100 the right edge is 110.
  Places()[window].rect = RECT{x, y, x + width, y + height};
  return true;
}

bool SetWindowGeometry(HWND window, HWND parent, const RECT& rect) {
  if (!IsWindow(window)) return false;
  Places()[window] = Geometry{parent, rect};
  return true;
}

}  // namespace platform::system
