// The sheet arrays of a downloaded chain: a result item's fields as rows and columns, the test
// for a block with nothing in it, the fit to the sheet with the conversion of number texts, and
// the sheet's usable extent.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/late_bound.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "run_support.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace rt = platform::runtime;
using common::Get;
using common::ObjectIn;
using run::Trace;

namespace {

// Name and data of one result item, read out once so that masDFS can go over them several times
// without further late-bound calls.
struct Field {
  std::string name;
  Variant data;
};

// Keeps the collection's own order, which later decides the order of the sheet columns.
std::vector<Field> FieldsOf(pa::Object& fields) {
  std::vector<Field> out;
  common::ForEach(fields, [&](const Variant& item) {
    pa::Object& field = ObjectIn(item);
    out.push_back({pa::CStr(Get(field, "Name")), Get(field, "Data")});
  });
  return out;
}

// The column that names the options: TICKER, or SYMBOL in an item without one.
std::string SymbolField(const std::vector<Field>& fields) {
  // The comparison is exact, so a field named in lower case is not recognised. SYMBOL is returned
  // without a check that such a field exists; if it doesn't, no column gets the Calls or Puts
  // title.
  for (const Field& f : fields)
    if (f.name == "TICKER") return "TICKER";
  return "SYMBOL";
}

// Only dates and numbers can be zero here. A text "0" or an Empty value gives false and is written
// as it is.
bool IsZero(const Variant& v) {
  switch (v.Type()) {
    case pa::VarType::Date:
    case pa::VarType::Double:
    case pa::VarType::Long:
    case pa::VarType::Integer:
      return pa::CDbl(v) == 0;
    default:
      return false;
  }
}

// A text that is a plain number, "." the decimal point whatever the regional settings: an
// optional sign, digits, at most one point and an exponent. Its value in `out`.
bool ReadsAsNumber(const std::string& text, double& out, bool& whole) {
  const std::string t = rt::Trim(text);
  if (t.empty()) return false;
  bool digit = false;
  for (char c : t) {
    // Letters other than the exponent's are refused up front, because from_chars would otherwise
    // accept words such as "inf" and "nan" as numbers.
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
      return false;
  }
  if (!digit) return false;
  // from_chars takes no leading plus, so one is skipped by hand below. Without this test "+-5"
  // would then pass as -5.
  if (t[0] == '+' && t.size() > 1 && (t[1] == '-' || t[1] == '+')) return false;
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, t.data() + t.size(), out);
  // The whole text must be consumed: "1.2.3" stops at the second point and "5-3" at the minus, so
  // both stay texts. A value outside the range of a Double is refused here too.
  if (error != std::errc() || end != t.data() + t.size()) return false;
  // Whole is judged by spelling, not by value: "100" is whole, while "100.0" and "1e2" are not and
  // end up as Doubles.
  whole = t.find_first_of(".eE") == std::string::npos;
  return true;
}

}  // namespace

Variant ProgressBarWindow::OutMasValue(const Variant& element) {
  if (!element.IsString()) return element;
  std::string text = element.AsString();
  double value = 0;
  bool whole = false;
  // The commas are replaced in a copy, so a refused text goes back with its commas intact. "12,5"
  // gives 12.5, but "1,234.5" becomes "1.234.5", has two points and stays a text. A number written
  // with a comma is a Double in every case.
  if (text.find(',') != std::string::npos) {
    for (char& c : text)
      if (c == ',') c = '.';
    return ReadsAsNumber(text, value, whole) ? Variant(value) : element;
  }
  if (!ReadsAsNumber(text, value, whole)) return element;
  if (!whole) return Variant(value);
  // A whole number beyond the Long range stays a Double.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return Variant(value);
  return Variant(static_cast<std::int32_t>(value));
}

Variant ProgressBarWindow::masDFS(std::int16_t kind, pa::Object& fields, std::int16_t mySourceKind,
                                  const std::string& Ticker) {
  common::TracedProcedure frame(ErrHandler(), Trace("masDFS"));
  // Assigned only once a block is complete, so an error halfway leaves it Empty rather than half
  // filled.
  Variant result;
  frame.Step([&] {
    if (kind < 1 || kind > 3) return;
    const std::vector<Field> list = FieldsOf(fields);
    const auto count = static_cast<std::int32_t>(list.size());
    if (kind == 1) {
      // Sized for every field, though array fields and STATUS are skipped below. With five fields,
      // one of them an array and one STATUS, columns 4 and 5 stay Empty.
      pa::SafeArray block = pa::SafeArray::Matrix(2, count);
      std::int32_t column = 1;
      for (const Field& f : list) {
        if (f.data.IsArray() || f.name == "STATUS") continue;
        block.Set(1, column, Variant(f.name));
        block.Set(2, column, f.data);
        ++column;
      }
      result = Variant(std::move(block));
      return;
    }
    const std::string symbol = SymbolField(list);
    const Variant title(kind == 2 ? "Calls" : "Puts");
    if (!Ticker.empty() && (mySourceKind == kSourceKindTicker || mySourceKind == kSourceKindExchange)) {
      // The one option the row names.
      pa::SafeArray block = pa::SafeArray::Matrix(2, count);
      std::int32_t column = 1;
      // Index of the wanted option in the symbol field. The other fields are read at this same
      // index, so their arrays must run parallel to it, and the symbol field must come before them
      // for their values to be picked up.
      std::int32_t found = -1;
      bool have = false;
      const std::string wanted = rt::UCase(Ticker);
      for (const Field& f : list) {
        if (!f.data.IsArray()) continue;
        const pa::SafeArray& values = f.data.Array();
        block.Set(1, column, f.name == symbol ? title : Variant(f.name));
        if (!have && f.name == symbol) {
          for (std::int32_t k = values.LBound(1); k <= values.UBound(1); ++k) {
            // Letter case is ignored and the first match wins. With no match the second row stays
            // Empty, which is what masEmpty looks for.
            if (rt::UCase(pa::CStr(values.Get(k))) == wanted) {
              block.Set(2, column, values.Get(k));
              found = k;
              have = true;
              break;
            }
          }
        } else if (have) {
          block.Set(2, column, values.Get(found));
        }
        ++column;
      }
      result = Variant(std::move(block));
      return;
    }
    // The whole chain, sized by the first field.
    if (list.empty() || !list.front().data.IsArray()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    const pa::SafeArray& first = list.front().data.Array();
    // One row per element plus the title row: bounds 0 to 4 give 4 - 0 + 2 = 6 rows.
    const std::int32_t rows = first.UBound(1) - first.LBound(1) + 2;
    pa::SafeArray block = pa::SafeArray::Matrix(rows, count);
    std::int32_t column = 1;
    for (const Field& f : list) {
      if (!f.data.IsArray()) continue;
      const pa::SafeArray& values = f.data.Array();
      block.Set(1, column, f.name == symbol ? title : Variant(f.name));
      const std::int32_t low = values.LBound(1);
      const std::int32_t high = values.UBound(1);
      // The first element decides the type of the whole column. If it is a text, zeros further
      // down are kept.
      const pa::VarType type = high >= low ? values.Get(low).Type() : pa::VarType::Empty;
      const bool date = type == pa::VarType::Date;
      const bool number =
          type == pa::VarType::Double || type == pa::VarType::Long || type == pa::VarType::Integer;
      for (std::int32_t k = low; k <= high; ++k) {
        const Variant& value = values.Get(k);
        // Counts from index 0, which lands in row 2 under the title. A field longer than the first
        // one runs past the block and raises the error below; a shorter one leaves its last cells
        // Empty.
        const std::int32_t row = k + 2;
        // The zero test below reads column 1 of the same row, so the first array field has to be
        // the one naming the options. While that column itself is being filled its cell is still
        // Empty, so a zero number there is blanked.
        if (row < 1 || row > rows) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
        // Zero dates stand nowhere, zero numbers only in rows that name an option.
        if ((date && IsZero(value)) ||
            (number && IsZero(value) && rt::Trim(pa::CStr(block.Get(row, 1))).empty())) {
          block.Set(row, column, Variant(""));
        } else {
          block.Set(row, column, value);
        }
      }
      ++column;
    }
    result = Variant(std::move(block));
  });
  return frame.Result(result);
}

// Starts from true, so a value that is no array, a block without two dimensions and a block with
// only a title row all count as empty. A chain whose first field has no elements gives such a
// one-row block.
bool ProgressBarWindow::masEmpty(const Variant& array) {
  common::TracedProcedure frame(ErrHandler(), Trace("masEmpty"));
  bool result = true;
  frame.Step([&] {
    if (!array.IsArray()) return;
    const pa::SafeArray& block = array.Array();
    const std::int32_t second = block.LBound(1) + 1;
    if (block.Dimensions() != 2 || second > block.UBound(1)) return;
    for (std::int32_t j = block.LBound(2); j <= block.UBound(2); ++j)
      if (!block.Get(second, j).IsEmpty()) return void(result = false);
  });
  return frame.Result(result);
}

// Starts at the last used cell, beyond which nothing is filled, so End runs on to the sheet's
// edge. The row is reduced by one and the column is not: 1000 rows give 999. Errors are cleared
// here without a trace.
void ProgressBarWindow::fnLastRowColumn(std::int32_t& last_row, std::int32_t& last_column) {
  try {
    Ref<ph::Worksheet> sheet = OwnerObject().App().ActiveSheet();
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Range> corner = sheet->Cells(1, 1)->SpecialCells(ph::xl::CellTypeLastCell);
    last_row = corner->End(ph::xl::Down)->Row() - 1;
    last_column = corner->End(ph::xl::ToRight)->Column();
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
}

Variant ProgressBarWindow::OutMasRange(const std::string& StartAddress, Variant& array, std::string& target,
                                       bool* cut) {
  common::TracedProcedure frame(ErrHandler(), Trace("OutMasRange"));
  Variant result;
  if (cut) *cut = false;
  frame.Step([&] {
    if (!array.IsArray()) {
      target = StartAddress;
      return;
    }
    // Zeros stand for an extent that could not be read. The kept counts then come out below one
    // and nothing is written.
    std::int32_t last_row = 0;
    std::int32_t last_column = 0;
    fnLastRowColumn(last_row, last_column);
    Ref<ph::Worksheet> sheet = OwnerObject().App().ActiveSheet();
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Range> start = sheet->Range(Variant(StartAddress));
    pa::SafeArray& block = array.Array();
    const std::int32_t rows = block.UBound(1) - block.LBound(1) + 1;
    const std::int32_t columns = block.UBound(2) - block.LBound(2) + 1;
    // With last column 256, a block of 10 columns starting at 250 keeps 6 and fills 250 to 255.
    const std::int32_t kept_columns =
        start->Column() + columns > last_column ? last_column - start->Column() : columns;
    // With last_row 999, a block of 10 rows starting at 995 keeps 4 and fills 995 to 998.
    const std::int32_t kept_rows = start->Row() + rows > last_row ? last_row - start->Row() : rows;
    if (cut) *cut = kept_rows < rows || kept_columns < columns;
    // Beyond the sheet's edge: nothing of the block can be written.
    if (kept_rows < 1 || kept_columns < 1) {
      target = StartAddress;
      return;
    }
    // Converts in the caller's own array, titles and cells about to be cut included. A block with
    // no room has already returned and is left untouched.
    for (Variant& element : block.MutableElements()) element = OutMasValue(element);
    if (kept_rows == rows && kept_columns == columns) {
      result = array;
    } else {
      pa::SafeArray part = pa::SafeArray::Matrix(kept_rows, kept_columns);
      for (std::int32_t r = 1; r <= kept_rows; ++r)
        for (std::int32_t c = 1; c <= kept_columns; ++c)
          part.Set(r, c, block.Get(block.LBound(1) + r - 1, block.LBound(2) + c - 1));
      result = Variant(std::move(part));
    }
    // The corner is counted from the start cell: "B5" with 3 rows and 2 columns gives "B5:$C$7".
    target = StartAddress + ":" + start->Cells(kept_rows, kept_columns)->Address(true, true);
  });
  return frame.Result(result);
}

}  // namespace options
