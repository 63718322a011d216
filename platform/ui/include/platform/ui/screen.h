// The display the dialogs are laid out on. There is no display here: the screen reports a
// 1024 x 768 one at 15 twips a pixel, which a test or the host program may change, and keeps the
// mouse pointer a command sets (an hourglass while it works) so that it can be read back.
#pragma once

namespace platform::ui {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbHourglass = 11;

class Screen {
 public:
  // Size in twips.
  float Width() const noexcept { return width_; }
  float Height() const noexcept { return height_; }
  // Sets the size in twips; a negative or zero side raises 380.
  void SetSize(float width, float height);

  int MousePointer() const noexcept { return mouse_pointer_; }
  // Takes 0 to 15 and 99 (a custom pointer); any other value raises 380.
  void MousePointer(int pointer);

 private:
  float width_ = 1024 * 15;
  float height_ = 768 * 15;
  int mouse_pointer_ = vbDefault;
};

// The one screen of the process.
Screen& TheScreen();

}  // namespace platform::ui
