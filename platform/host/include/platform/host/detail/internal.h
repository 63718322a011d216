// Helpers shared by the object model's sources and its workbook file layer (platform/host/files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace platform::host::detail {

using platform::automation::Variant;

inline constexpr const char* kSource = "Marketbook";

// The host's own failure (1004) with a text.
[[noreturn]] void Fail(std::string description);
[[noreturn]] void FailMember(std::string_view member, std::string_view cls);  // "X method of Y class failed"
[[noreturn]] void Detached();                                                 // 424

bool EqualNoCase(std::string_view a, std::string_view b);

// A cell holds a date as the sheet's serial (of the 1900 date system); the runtime's dates are
// automation dates. They differ before 1 March 1900: the sheet counts a 29 February 1900 that
// never was (serial 60), so serial 1 is 1 January 1900 where the automation date 1 is
// 31 December 1899. Times alone (below 1) and anything from serial 61 on are the same in both;
// serial 60 has no automation date and gives 28 February. In the 1904 date system of a file,
// serial 0 is 1 January 1904 (FileSerial turns the file's serial into the cell's and back).
inline double SerialToDate(double serial, bool date1904 = false) {
  if (date1904) return serial + 1462;
  if (serial >= 60 || serial < 1) return serial;
  return serial + 1;
}
inline double DateToSerial(double date, bool date1904 = false) {
  if (date1904) return date - 1462;
  if (date >= 61 || date < 1) return date;
  return date - 1;
}
// A cell's serial as the file's serial of its date system, and back.
inline double CellToFileSerial(double serial, bool date1904) { return date1904 ? serial - 1462 : serial; }
inline double FileToCellSerial(double serial, bool date1904) { return date1904 ? serial + 1462 : serial; }

// A word that reads as a reference: an A1 cell of the grid ("B2") or anything of the R1C1
// shape ("R", "C", "RC", "R1C1", "R2", "C3", "R1C", "RC1", any case). No defined name may be
// spelled so, or a formula would change meaning when read back in the other notation.
bool ReadsAsReference(std::string_view word);
std::string Lower(std::string_view s);

// An optional argument's value: Missing (or Empty when allowed) gives the default.
bool IsGiven(const Variant& v);
std::int32_t LongOr(const Variant& v, std::int32_t fallback);
bool BoolOr(const Variant& v, bool fallback);
std::string StringOr(const Variant& v, const std::string& fallback);

// A text typed into a cell: what the cell then stores. `numberFormat` receives a format the
// entry implies (dates, times, percentages) and stays empty otherwise; `formula` receives a
// formula text; `quotePrefix` tells a text typed after an apostrophe, which the cell keeps
// as text without the apostrophe.
struct Entry {
  Variant value;
  std::string formula;
  std::string numberFormat;
  bool quotePrefix = false;
};
Entry ParseEntry(const std::string& text, bool textFormat);

// The text of a value as the Formula property shows a constant ("." decimals, full digits).
std::string ConstantText(const Variant& value);

// How one value counts for SUM, AVERAGE, COUNT, MIN and MAX, in formulas and through
// WorksheetFunction alike: inside ranges and arrays only numbers (dates included) count, and
// logical values, texts and empty cells are skipped; a value given directly counts also as a
// logical value (1 or 0) or a numeric text. `out` receives the number.
enum class Counted { Skip, Number, Error, NotNumber };
Counted CountAsNumber(const Variant& v, bool direct, double& out);
// ISNUMBER's test: a number or a date, never a logical value or a text.
bool IsNumberValue(const Variant& v);

// Wildcard match (* ? and ~ escapes); `whole` False finds the pattern anywhere.
bool WildcardMatch(std::string_view pattern, std::string_view text, bool whole, bool matchCase);

}  // namespace platform::host::detail
