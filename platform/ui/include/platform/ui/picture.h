// A small picture: a bitmap of whole pixels, each a colour (0x00BBGGRR) or transparent. Image
// controls show one, and a property grid's cell button carries one in place of its ellipsis.
// A default-made picture is no picture at all (what a control holds before one is given).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

// A pixel that lets the background show through.
inline constexpr OleColor kTransparentPixel = -1;

class Picture {
 public:
  Picture() = default;
  // `pixels` row by row from the top left. A width or height outside 1 to 256, or a pixel count
  // other than width x height, raises 380.
  Picture(int width, int height, std::vector<OleColor> pixels);
  // Rows of equal length, one character a pixel: each character is looked up in `palette`
  // (pairs of a character and its colour); a character the palette lacks is transparent.
  static Picture FromRows(const std::vector<std::string_view>& rows,
                          const std::vector<std::pair<char, OleColor>>& palette);

  bool IsEmpty() const noexcept { return width_ == 0; }
  // In pixels; 0 for no picture.
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  // A pixel's colour; outside the picture raises 380.
  OleColor Pixel(int x, int y) const;

  friend bool operator==(const Picture&, const Picture&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<OleColor> pixels_;
};

}  // namespace platform::ui
