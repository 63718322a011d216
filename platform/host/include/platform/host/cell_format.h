// The format of a cell (number format, font, fill, borders, alignment), interned so that a
// cell stores only a small style number, and the number-format rules that turn a value into
// the text a cell shows.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace platform::host {

struct BorderLine {
  std::int32_t lineStyle = -4142;  // xl::None
  std::int32_t weight = 2;         // xl::Thin
  std::int32_t color = 0;          // RGB as the host numbers it: red + green*256 + blue*65536
  auto operator<=>(const BorderLine&) const = default;
};

// Edge order: left, top, bottom, right.
enum BorderEdge { kLeft = 0, kTop = 1, kBottom = 2, kRight = 3 };

struct CellFormat {
  std::string numberFormat = "General";
  std::string fontName = "Calibri";
  double fontSize = 11;
  bool bold = false;
  bool italic = false;
  std::int32_t underline = -4142;  // xl::None
  bool fontColorAuto = true;
  std::int32_t fontColor = 0;
  bool filled = false;  // an interior colour is set
  std::int32_t interiorColor = 16777215;
  std::int32_t pattern = -4142;            // xl::None without a fill, xl::Solid with one
  std::int32_t horizontalAlignment = 1;    // xl::HAlignGeneral
  std::int32_t verticalAlignment = -4107;  // xl::VAlignBottom
  bool wrapText = false;
  std::array<BorderLine, 4> borders{};
  // Font attributes the files keep: a line through the text, and raised (1) or lowered (2) text.
  bool strikethrough = false;
  std::int32_t script = 0;
  // Text rotation as the files number it (1 to 90 degrees up, 91 to 180 down to 90 degrees,
  // 255 stacked letters), the cell's lock under sheet protection and whether protection hides
  // its formula.
  std::int32_t textRotation = 0;
  bool locked = true;
  bool formulaHidden = false;
  // The text was typed after an apostrophe: it stands as text, whatever it reads like.
  bool quotePrefix = false;
  auto operator<=>(const CellFormat&) const = default;
};

// Interned formats. Style 0 is the default format; numbers are never reused.
using StyleId = std::uint32_t;
StyleId InternFormat(const CellFormat& format);
const CellFormat& FormatOf(StyleId id);
inline constexpr StyleId DefaultStyle = 0;

// The host's default palette of 56 colours; ColorIndex 1..56.
std::int32_t PaletteColor(std::int32_t index);  // 9 outside 1..56
// The palette index of a colour: the first exact match, else the nearest colour.
std::int32_t PaletteIndexOf(std::int32_t color);

// How a number format types a numeric value when it is read back as `Value`.
enum class FormatKind { General, Number, Date, Currency, Text };
FormatKind KindOfFormat(std::string_view numberFormat);

// The text a cell shows for `value` under `numberFormat` (the `Text` property, ignoring the
// column width). Dates and times follow the codes d dd ddd dddd m mm mmm mmmm yy yyyy h hh
// m mm (minutes after h or before s) s ss AM/PM; numbers 0 # . , % E+ and quoted literals;
// up to four sections separated by ";".
std::string FormatValue(const platform::automation::Variant& value, std::string_view numberFormat);

// The General form of a number: at most 11 characters, scientific where it must be.
std::string GeneralNumber(double x);

// The number format the host gives a cell when a date is written into a General cell.
std::string DefaultDateFormat();

}  // namespace platform::host
