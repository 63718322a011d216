/*
 * Holds the screen's size and mouse pointer behind range checks, in one shared instance that
 * TheScreen creates on first use.
 */
#include "platform/ui/screen.h"

#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

void Screen::SetSize(float width, float height) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(width > 0) || !(height > 0)) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  width_ = width;
  height_ = height;
}

void Screen::MousePointer(int pointer) {
  if ((pointer < 0 || pointer > 15) && pointer != 99)
    RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  mouse_pointer_ = pointer;
}

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

}  // namespace platform::ui
