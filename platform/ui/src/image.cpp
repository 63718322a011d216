/*
 * Holds small pictures as rows of colour values and gives the image control a property to carry
 * one. A picture is checked once, when it is built, so later reads only need to check their
 * coordinates.
 */
#include "platform/ui/image.h"

#include <utility>

#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }

constexpr int kMaxSide = 256;

}  // namespace

Picture::Picture(int width, int height, std::vector<OleColor> pixels) {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) BadValue();
  // Pixel computes its offset from width and height alone, so the vector must hold exactly one
  // entry for each position.
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) BadValue();
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
}

Picture Picture::FromRows(const std::vector<std::string_view>& rows,
                          const std::vector<std::pair<char, OleColor>>& palette) {
  if (rows.empty()) BadValue();
  const std::size_t width = rows.front().size();
  std::vector<OleColor> pixels;
  pixels.reserve(width * rows.size());
  for (std::string_view row : rows) {
    if (row.size() != width) BadValue();
    for (const char c : row) {
      // A character without a palette entry stays transparent, and when a key occurs twice the
      // later entry wins.
      OleColor colour = kTransparentPixel;
      for (const auto& [key, value] : palette)
        if (key == c) colour = value;
      pixels.push_back(colour);
    }
  }
  return Picture(static_cast<int>(width), static_cast<int>(rows.size()), std::move(pixels));
}

OleColor Picture::Pixel(int x, int y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) BadValue();
  // Rows lie one after another from the top: in a picture 4 wide, x 1 and y 2 give entry 2 * 4 + 1
  // = 9.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

Image::Image(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {}

Picture Image::Picture() const {
  Touch();
  return s_.picture;
}

void Image::Picture(platform::ui::Picture picture) {
  Touch();
  s_.picture = std::move(picture);
}

}  // namespace platform::ui
