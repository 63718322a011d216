// Cell references as text: A1 and R1C1 forms, absolute and relative, whole rows and columns,
// sheet-qualified (with quotes where the name needs them) and several areas joined by ",".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

// A block of cells, 1-based and inclusive.
struct Rect {
  std::int32_t top = 1, left = 1, bottom = 1, right = 1;

  std::int32_t RowCount() const noexcept { return bottom - top + 1; }
  std::int32_t ColumnCount() const noexcept { return right - left + 1; }
  std::int64_t CellCount() const noexcept { return std::int64_t{RowCount()} * ColumnCount(); }
  bool Contains(std::int32_t row, std::int32_t column) const noexcept {
    return row >= top && row <= bottom && column >= left && column <= right;
  }
  bool WholeColumns() const noexcept;
  bool WholeRows() const noexcept;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two blocks; nullopt when they do not meet.
std::optional<Rect> Intersect(const Rect& a, const Rect& b) noexcept;

// "A" for 1, "IV" for 256; empty outside 1..MaxColumns.
std::string ColumnLetters(std::int32_t column);

// Which edges of an area were written absolute ("$A$1", "R1C1") rather than relative ("A1",
// "R[1]C"). The rows of whole columns and the columns of whole rows count as absolute.
struct AbsoluteEdges {
  bool top = true, left = true, bottom = true, right = true;
  bool All() const noexcept { return top && left && bottom && right; }
  friend bool operator==(const AbsoluteEdges&, const AbsoluteEdges&) = default;
};

// A reference read from text. `sheet` and `workbook` are empty when the text names none.
struct ParsedReference {
  std::string workbook;
  std::string sheet;
  std::vector<Rect> areas;
  std::vector<AbsoluteEdges> absolute;  // one for each area
};

// Reads a reference in the given style (xl::A1 or xl::R1C1). Relative R1C1 parts count from
// (baseRow, baseColumn). Texts that are no reference, or that leave the grid, give nullopt.
// Every area may carry the same sheet prefix; different sheets give nullopt.
std::optional<ParsedReference> ParseReference(std::string_view text, std::int32_t style,
                                              std::int32_t baseRow = 1, std::int32_t baseColumn = 1);

// One area as text. A1: "$A$1", "$A$1:$B$2", "$A:$B", "$1:$3"; R1C1: "R1C1", "R[1]C[-2]",
// "C1:C2", "R1:R3", relative parts counted from (baseRow, baseColumn).
std::string FormatArea(const Rect& area, bool rowAbsolute, bool columnAbsolute, std::int32_t style,
                       std::int32_t baseRow = 1, std::int32_t baseColumn = 1);
// The same with each edge absolute or relative on its own ("$A2:B$3").
std::string FormatArea(const Rect& area, const AbsoluteEdges& absolute, std::int32_t style,
                       std::int32_t baseRow = 1, std::int32_t baseColumn = 1);

// The sheet name as a reference prefix needs it: quoted (inner quotes doubled) when it holds
// anything but letters, digits, "_" and ".", starts with a digit, or reads as a cell reference.
std::string QuoteSheetName(std::string_view name);
// "Sheet1!" or "'My Sheet'!"; with a workbook "[Book1]Sheet1!" or "'[My Book]My Sheet'!".
std::string SheetPrefix(std::string_view workbook, std::string_view sheet);

}  // namespace platform::host
