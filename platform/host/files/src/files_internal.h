// Helpers shared by the file layer's sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::host::files {

// Colours: the model numbers them red + green*256 + blue*65536, the package as RRGGBB.
inline std::uint32_t ToRgb(std::int32_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
}
inline std::int32_t FromRgb(unsigned red, unsigned green, unsigned blue) {
  return static_cast<std::int32_t>((red & 0xff) | ((green & 0xff) << 8) | ((blue & 0xff) << 16));
}

// How a formula's result of the empty text is saved: a zero-width space (U+200B), kept with
// xml:space="preserve". Other programs show the cell empty and keep the saved result instead of
// computing it again; reading gives the empty text back.
inline constexpr const char kEmptyResultMark[] = "\xE2\x80\x8B";

// The text of a cell error value ("#N/A" for CVErr(2042)).
inline const char* ErrorText(std::int32_t code) {
  switch (code) {
    case 2000:
      return "#NULL!";
    case 2007:
      return "#DIV/0!";
    case 2015:
      return "#VALUE!";
    case 2023:
      return "#REF!";
    case 2029:
      return "#NAME?";
    case 2036:
      return "#NUM!";
    default:
      return "#N/A";
  }
}

// A column width as the package stores it (whole pixels over the 7-pixel digit, with padding)
// in the model's characters, rounded to hundredths as the host shows them.
double ModelColumnWidth(double packageWidth);

// The last part of a path and the folder before it ("" without one).
std::string_view BaseName(std::string_view path);
std::string_view FolderName(std::string_view path);
// A workbook's Path for a file name: the folder as the caller wrote it for a drive path
// ("C:\Data"), else the Linux folder of the mapped path.
std::string ShownFolder(const std::string& given, const std::string& mapped);
// A drive-relative name ("C:book.xlsx", "C:sub\\book.xlsx") as the drive path it maps to
// ("C:\\book.xlsx"), so that a workbook opened by one is named, and saved, as its file; any
// other name as it stands.
std::string DriveRooted(const std::string& given);

}  // namespace platform::host::files
