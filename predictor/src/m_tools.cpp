/*
 * Checks and splits range references and turns a range's cells into an array of single-precision
 * numbers. Reference parsing is delegated to nnaddin, and this code adds the limit on row numbers,
 * taken from the active sheet. A failed conversion returns an empty Variant and leaves its reason
 * in one shared text, which LastRangeError exposes until the next conversion clears it.
 */
#include "ctvnptr/m_tools.h"

#include "nnaddin/range_reference.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"

namespace ctvnptr::mTools {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

std::string& LastError() {
  static std::string text;
  return text;
}

Ref<ph::Worksheet> ActiveSheetOf(ph::Application& application) {
  Ref<ph::Worksheet> sheet = application.ActiveSheet();
  if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
  return sheet;
}

// The active sheet's last row minus 1: from its last used cell down to the end of the data.
std::int32_t RowLimit(ph::Application& application) {
  const Ref<ph::Range> last = ActiveSheetOf(application)->Cells()->SpecialCells(ph::xl::CellTypeLastCell);
  return last->End(ph::xl::Down)->Row() - 1;
}

bool ValidRow(const std::string& digits, std::int32_t limit) {
  // Nine digits reach at most 999999999, which still fits a 32-bit integer; longer text is refused
  // before it is converted.
  if (digits.size() > 9) return false;  // beyond any grid
  const std::int32_t row = nnaddin::RowNumberOf(digits);
  return row >= 1 && row <= limit;
}

// Empty cells and Booleans count as numbers, while dates and error values are refused before
// IsNumeric is asked.
bool NumericCell(const Variant& v) {
  if (v.IsEmpty() || v.Type() == pa::VarType::Boolean) return true;
  if (v.Type() == pa::VarType::Date || v.Type() == pa::VarType::Error) return false;
  return pa::IsNumeric(v);
}

}  // namespace

const std::string& LastRangeError() { return LastError(); }

std::string ConvertToA1(ph::Application& application, const std::string& reference) {
  return nnaddin::ConvertToA1(application, reference);
}

std::string mReplace(const std::string& text, const std::string& pattern, const std::string& replacement) {
  return nnaddin::mReplace(text, pattern, replacement);
}

bool SplitRangeReference(ph::Application& application, const std::string& reference, std::string& sheet,
                         std::string& first_cell, std::string& last_cell) {
  // The limit is read before the reference is parsed, so having no active sheet raises an error
  // even for a malformed reference.
  const std::int32_t limit = RowLimit(application);
  const auto parts = nnaddin::MatchRangeReference(ConvertToA1(application, reference));
  if (!parts) return false;
  if (!ValidRow(parts->first_row, limit)) return false;
  // The last row is checked only if the reference has a second part.
  if (!parts->last_part.empty() && !ValidRow(parts->last_row, limit)) return false;
  return nnaddin::PlaceRangeReference(application, *parts, sheet, first_cell, last_cell);
}

Variant Range2ArraySingle(const ph::Range& range) {
  LastError().clear();
  Variant values = range.Value();
  // A range of one cell yields a plain value, so it is wrapped in a 1 by 1 array and the loop
  // below needs no special case.
  if (!values.IsArray()) {
    SafeArray one(pa::VarType::Variant, {{1, 1}, {1, 1}});
    one.Set(1, 1, values);
    values = Variant(std::move(one));
  }
  const SafeArray& cells = values.Array();
  const std::int32_t rows = cells.UBound(1), columns = cells.UBound(2);
  SafeArray out(pa::VarType::Single, {{1, rows}, {1, columns}});
  for (std::int32_t c = 1; c <= columns; ++c) {
    for (std::int32_t r = 1; r <= rows; ++r) {
      const Variant& v = cells.Get(r, c);
      if (!NumericCell(v)) {
        // One unsuitable cell rejects the whole range; no partly filled array is returned.
        LastError() = kOnlyNumericCells;
        return Variant();
      }
      out.Set(r, c, Variant(pa::CSng(v)));
    }
  }
  return Variant(std::move(out));
}

}  // namespace ctvnptr::mTools
