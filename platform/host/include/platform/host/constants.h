// Numeric constants of the spreadsheet object model, as callers pass them by number.
#pragma once

#include <cstdint>

namespace platform::host {

// Size of the grid: the host version's, one for the process. Before version 12 it is
// 65,536 rows by 256 columns; from 12 on 1,048,576 by 16,384 (set with Application::SetVersion).
inline std::int32_t MaxRows = 65536;
// Not constant: this and MaxRows change at run time, so a bound copied earlier goes stale once the
// grid is set again. Until then both hold the small grid, whose last column, 256, is IV.
inline std::int32_t MaxColumns = 256;
inline constexpr std::int32_t LargeGridRows = 1048576;
// The last column is then XFD. A whole large grid has 1,048,576 × 16,384 = 17,179,869,184 cells,
// which overflows 32 bits, while the small grid's 16,777,216 fit; count cells in 64 bits.
inline constexpr std::int32_t LargeGridColumns = 16384;
// Sets the grid for a host version's major number.
inline void SetGridForVersion(int major) {
  // The bound is inclusive: 11 gives 65,536 rows, 12 gives 1,048,576. Both branches assign, so a
  // later call with a lower version shrinks the grid again.
  MaxRows = major >= 12 ? LargeGridRows : 65536;
  // Tests the same bound as the rows; the two must switch together, or the grid would mix the
  // sizes of two versions.
  MaxColumns = major >= 12 ? LargeGridColumns : 256;
}

namespace xl {
// Reference styles.
inline constexpr std::int32_t A1 = 1;
inline constexpr std::int32_t R1C1 = -4150;
// End directions.
inline constexpr std::int32_t Down = -4121;
inline constexpr std::int32_t Up = -4162;
inline constexpr std::int32_t ToLeft = -4159;
inline constexpr std::int32_t ToRight = -4161;
// Shift directions of Insert and Delete.
inline constexpr std::int32_t ShiftDown = -4121;
// The shift codes repeat the End codes of the same direction (Up is also -4162), so a bare number
// does not tell which set it came from.
inline constexpr std::int32_t ShiftUp = -4162;
inline constexpr std::int32_t ShiftToRight = -4161;
inline constexpr std::int32_t ShiftToLeft = -4159;
// ConvertFormula's ToAbsolute.
inline constexpr std::int32_t Absolute = 1;
// Only the row is fixed: a reference to B2 becomes B$2, and with the next code $B2.
inline constexpr std::int32_t AbsRowRelColumn = 2;
inline constexpr std::int32_t RelRowAbsColumn = 3;
inline constexpr std::int32_t Relative = 4;
// CutCopyMode.
inline constexpr std::int32_t Copy = 1;
// PasteSpecial.
inline constexpr std::int32_t PasteAll = -4104;
inline constexpr std::int32_t PasteValues = -4163;
inline constexpr std::int32_t PasteFormats = -4122;
// The same number as None below.
inline constexpr std::int32_t PasteSpecialOperationNone = -4142;
// Sheet visibility.
inline constexpr std::int32_t SheetVisible = -1;
inline constexpr std::int32_t SheetHidden = 0;
// Nonzero like SheetVisible, so a plain truth test would take a very hidden sheet for a visible
// one; compare with SheetVisible instead.
inline constexpr std::int32_t SheetVeryHidden = 2;
// SpecialCells.
inline constexpr std::int32_t CellTypeLastCell = 11;
// Find.
inline constexpr std::int32_t ByRows = 1;
inline constexpr std::int32_t ByColumns = 2;
inline constexpr std::int32_t Next = 1;
inline constexpr std::int32_t Previous = 2;
// The same number as PasteValues; the argument it is passed in decides the meaning.
inline constexpr std::int32_t Values = -4163;
inline constexpr std::int32_t Formulas = -4123;
inline constexpr std::int32_t Whole = 1;
inline constexpr std::int32_t Part = 2;
// Sort.
inline constexpr std::int32_t Ascending = 1;
inline constexpr std::int32_t Descending = 2;
inline constexpr std::int32_t Guess = 0;
inline constexpr std::int32_t Yes = 1;
// No is 2, not zero, and Guess is the zero one: compare with the names, never test for truth.
inline constexpr std::int32_t No = 2;
inline constexpr std::int32_t TopToBottom = 1;
inline constexpr std::int32_t LeftToRight = 2;
// Alignment.
inline constexpr std::int32_t HAlignGeneral = 1;
inline constexpr std::int32_t HAlignLeft = -4131;
inline constexpr std::int32_t HAlignCenter = -4108;
inline constexpr std::int32_t HAlignRight = -4152;
inline constexpr std::int32_t VAlignBottom = -4107;
inline constexpr std::int32_t VAlignTop = -4160;
inline constexpr std::int32_t VAlignCenter = -4108;
// Colours, patterns, lines.
inline constexpr std::int32_t Automatic = -4105;
// Negative like Automatic, so neither can be mistaken for a palette index, which runs from 1 to
// 56.
inline constexpr std::int32_t None = -4142;
inline constexpr std::int32_t Solid = 1;
inline constexpr std::int32_t UnderlineSingle = 2;
inline constexpr std::int32_t UnderlineDouble = -4119;
inline constexpr std::int32_t Continuous = 1;
inline constexpr std::int32_t Hairline = 1;
inline constexpr std::int32_t Thin = 2;
// Weights do not sort by number: Medium is negative, yet lies between Thin (2) and Thick (4).
// Finding the heavier of two lines needs an explicit ranking.
inline constexpr std::int32_t Medium = -4138;
inline constexpr std::int32_t Thick = 4;
// Border edges; the diagonals, which the host keeps none of.
inline constexpr std::int32_t DiagonalDown = 5;
inline constexpr std::int32_t DiagonalUp = 6;
// From here to InsideHorizontal the codes run 7 to 12 without a gap, so a loop over that range
// covers the edges and inside lines and leaves out the diagonals, 5 and 6.
inline constexpr std::int32_t EdgeLeft = 7;
inline constexpr std::int32_t EdgeTop = 8;
inline constexpr std::int32_t EdgeBottom = 9;
inline constexpr std::int32_t EdgeRight = 10;
inline constexpr std::int32_t InsideVertical = 11;
inline constexpr std::int32_t InsideHorizontal = 12;
// Conditional formats.
inline constexpr std::int32_t CellValue = 1;
inline constexpr std::int32_t Expression = 2;
inline constexpr std::int32_t Between = 1;
// This and Between are the operators that need two formulas, a lower and an upper bound; the
// comparisons from 3 to 8 use one.
inline constexpr std::int32_t NotBetween = 2;
inline constexpr std::int32_t Equal = 3;
inline constexpr std::int32_t NotEqual = 4;
inline constexpr std::int32_t Greater = 5;
inline constexpr std::int32_t Less = 6;
inline constexpr std::int32_t GreaterEqual = 7;
inline constexpr std::int32_t LessEqual = 8;
// Calculation.
inline constexpr std::int32_t CalculationAutomatic = -4105;
// Automatic and manual are negative but semiautomatic is 2, so the sign or size of a mode says
// nothing.
inline constexpr std::int32_t CalculationManual = -4135;
inline constexpr std::int32_t CalculationSemiautomatic = 2;
// International items.
inline constexpr std::int32_t CountryCode = 1;
inline constexpr std::int32_t DecimalSeparator = 3;
inline constexpr std::int32_t ThousandsSeparator = 4;
inline constexpr std::int32_t ListSeparator = 5;
// These codes pick which setting is asked for and are not the setting itself; they are neither
// contiguous nor listed in numeric order.
inline constexpr std::int32_t DateSeparator = 17;
inline constexpr std::int32_t TimeSeparator = 18;
inline constexpr std::int32_t DateOrder = 32;
inline constexpr std::int32_t TimeLeadingZero = 45;
inline constexpr std::int32_t DayLeadingZero = 42;
inline constexpr std::int32_t MonthLeadingZero = 41;
inline constexpr std::int32_t Hour24 = 33;
// Document property types.
inline constexpr std::int32_t PropertyTypeNumber = 1;
inline constexpr std::int32_t PropertyTypeBoolean = 2;
inline constexpr std::int32_t PropertyTypeDate = 3;
inline constexpr std::int32_t PropertyTypeString = 4;
// Numbers have two codes, 1 and 5, so a test for a numeric property has to accept both.
inline constexpr std::int32_t PropertyTypeFloat = 5;
}  // namespace xl

}  // namespace platform::host
