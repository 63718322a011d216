/*
 * Computes worksheet functions over arguments that may be plain values, arrays or ranges. The
 * aggregates pass their arguments through Walk, which flattens them to single values, and the
 * numeric ones let detail::CountAsNumber decide what counts. Match and Index work by position
 * instead: ToTable gives them a row-by-row list with its shape, except that Index answers a range
 * with a range. A function without a result raises an error that carries its own name.
 */
#include "platform/host/worksheet_function.h"

#include <algorithm>
#include <limits>

#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"

namespace platform::host {

using namespace platform::automation;

namespace {

// Does not return, which the callers rely on: Match, for one, ends its exact search with this call
// and must not run on into the sorted search.
[[noreturn]] void Unable(const char* fn) {
  detail::Fail(std::string("Unable to get the ") + fn + " property of the WorksheetFunction class");
}

// Calls f(value, direct) for every value an argument stands for.
template <class F>
void Walk(const Variant& arg, F f) {
  // A missing argument adds nothing. `direct` is true only for a value passed as the argument
  // itself; values out of a range or an array get false, so that the counting rules can tell the
  // two apart.
  if (arg.IsMissing()) return;
  if (arg.IsObject()) {
    auto* r = dynamic_cast<Range*>(arg.AsObject());
    if (!r) RaiseError(errnum::TypeMismatch);
    for (const Rect& a : r->AreaRects()) {
      // Each area is read through a range of its own, so all areas of a multiple selection are
      // covered. An area whose value is not an array, such as a single cell, still counts as not
      // direct.
      Range part(r->Worksheet(), {a});
      const Variant v = part.Value();
      if (v.IsArray()) {
        for (const Variant& e : v.Array().Elements()) f(e, false);
      } else {
        f(v, false);
      }
    }
    return;
  }
  if (arg.IsArray()) {
    for (const Variant& e : arg.Array().Elements()) f(e, false);
    return;
  }
  f(arg, true);
}

// The numbers of the arguments by the rules of Min, Max, Sum and Average.
std::vector<double> Numbers(const std::vector<Variant>& args, const char* fn) {
  std::vector<double> out;
  for (const Variant& a : args)
    Walk(a, [&](const Variant& v, bool direct) {
      double d = 0;
      // One value that is neither a number nor skippable fails the whole call, under the name of
      // the function that asked.
      switch (detail::CountAsNumber(v, direct, d)) {
        case detail::Counted::Number:
          out.push_back(d);
          return;
        case detail::Counted::Skip:
          return;
        default:
          Unable(fn);
      }
    });
  return out;
}

// A range or array as a flat list of values, with its shape.
struct Table {
  std::vector<Variant> values;  // row by row
  // The value at row r and column c, counted from 1, is at (r - 1) * columns + (c - 1): in a table
  // of 2 rows and 3 columns, row 2 column 1 is at index 3.
  std::int32_t rows = 0, columns = 0;
};

// Only the first area of a range is used. A single value becomes a 1 by 1 table and a
// one-dimensional array one row; more than two dimensions raise a type mismatch. Lower bounds do
// not matter: an array from 0 to 4 gives 5 columns.
Table ToTable(const Variant& v) {
  Table t;
  Variant x = v;
  if (x.IsObject()) {
    auto* r = dynamic_cast<Range*>(x.AsObject());
    if (!r) RaiseError(errnum::TypeMismatch);
    x = Range(r->Worksheet(), {r->First()}).Value();
  }
  if (!x.IsArray()) {
    t.values.push_back(x);
    t.rows = t.columns = 1;
    return t;
  }
  const SafeArray& a = x.Array();
  if (a.Dimensions() == 1) {
    t.rows = 1;
    t.columns = a.UBound(1) - a.LBound(1) + 1;
    for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i) t.values.push_back(a.Get(i));
  } else if (a.Dimensions() == 2) {
    t.rows = a.UBound(1) - a.LBound(1) + 1;
    t.columns = a.UBound(2) - a.LBound(2) + 1;
    for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i)
      for (std::int32_t j = a.LBound(2); j <= a.UBound(2); ++j) t.values.push_back(a.Get(i, j));
  } else {
    RaiseError(errnum::TypeMismatch);
  }
  return t;
}

// -1, 0, 1 between two values of one kind; nullopt when the kinds differ.
std::optional<int> Order(const Variant& a, const Variant& b) {
  // Booleans are kept out of the numbers, so True and 1 are of different kinds and never compare
  // as equal.
  const bool an = a.IsNumber() && a.Type() != VarType::Boolean,
             bn = b.IsNumber() && b.Type() != VarType::Boolean;
  if (an && bn) {
    const double x = CDbl(a), y = CDbl(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.IsString() && b.IsString()) {
    // Both sides are lowered first, so text compares without regard to case.
    const std::string x = detail::Lower(a.AsString()), y = detail::Lower(b.AsString());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.Type() == VarType::Boolean && b.Type() == VarType::Boolean)
    return a.AsBoolean() == b.AsBoolean() ? 0 : a.AsBoolean() ? 1 : -1;
  return std::nullopt;
}

}  // namespace

double WorksheetFunction::Min(const std::vector<Variant>& args) const {
  const auto n = Numbers(args, "Min");
  // Without any numbers the result is 0 and not an error; Max does the same.
  return n.empty() ? 0 : *std::min_element(n.begin(), n.end());
}

double WorksheetFunction::Max(const std::vector<Variant>& args) const {
  const auto n = Numbers(args, "Max");
  return n.empty() ? 0 : *std::max_element(n.begin(), n.end());
}

double WorksheetFunction::Sum(const std::vector<Variant>& args) const {
  double s = 0;
  for (double x : Numbers(args, "Sum")) s += x;
  return s;
}

double WorksheetFunction::Average(const std::vector<Variant>& args) const {
  const auto n = Numbers(args, "Average");
  // With no numbers there is nothing to divide by, so this raises an error where Min, Max and Sum
  // give 0.
  if (n.empty()) Unable("Average");
  double s = 0;
  for (double x : n) s += x;
  return s / static_cast<double>(n.size());
}

// Unlike Sum, this does not fail on a value that is no number; it leaves it out. Text that
// CountAsNumber rejects still counts if it reads as a date.
double WorksheetFunction::Count(const std::vector<Variant>& args) const {
  double count = 0;
  for (const Variant& a : args)
    Walk(a, [&](const Variant& v, bool direct) {
      double d = 0;
      const detail::Counted c = detail::CountAsNumber(v, direct, d);
      if (c == detail::Counted::Number || (c == detail::Counted::NotNumber && v.IsString() && IsDate(v)))
        ++count;
    });
  return count;
}

double WorksheetFunction::CountA(const std::vector<Variant>& args) const {
  double count = 0;
  for (const Variant& a : args)
    Walk(a, [&](const Variant& v, bool) {
      // Whatever is not Empty counts, error values and Booleans included.
      if (!v.IsEmpty()) ++count;
    });
  return count;
}

// Gives a position counted from 1 within a single row or column. Type 0 looks for the first match
// in any order; a positive type, the default, expects ascending data and a negative one descending
// data.
double WorksheetFunction::Match(const Variant& lookup, const Variant& lookupArray,
                                const Variant& matchType) const {
  const Table t = ToTable(lookupArray);
  if (t.rows != 1 && t.columns != 1) Unable("Match");
  const std::int32_t type = detail::LongOr(matchType, 1);
  Variant key = lookup;
  // A key given as an object, such as a cell, is replaced by its default value before it is
  // compared.
  if (key.IsObject()) key = DefaultValue(key);
  if (type == 0) {
    for (std::size_t i = 0; i < t.values.size(); ++i) {
      const Variant& v = t.values[i];
      // Between two texts the key serves as a wildcard pattern; every other pair must be of one
      // kind and equal.
      if (key.IsString() && v.IsString()) {
        if (detail::WildcardMatch(key.AsString(), v.AsString(), true, false))
          return static_cast<double>(i + 1);
      } else if (const auto o = Order(v, key); o && *o == 0) {
        return static_cast<double>(i + 1);
      }
    }
    Unable("Match");
  }
  // Sorted data: the last position whose value does not pass the key.
  std::int64_t found = -1;
  // With 10, 20, 30 and key 25, 20 is the last value not above the key and the result is 2; key 5
  // finds nothing and raises an error. Among equal values the last one wins. Values of another
  // kind are stepped over, while the first value past the key ends the search.
  for (std::size_t i = 0; i < t.values.size(); ++i) {
    const auto o = Order(t.values[i], key);
    if (!o) continue;
    if (type > 0 ? *o <= 0 : *o >= 0)
      found = static_cast<std::int64_t>(i);
    else
      break;
  }
  if (found < 0) Unable("Match");
  return static_cast<double>(found + 1);
}

// An index of 0 stands for the whole row or column. A range gives back a range over the chosen
// cells; an array gives back values.
Variant WorksheetFunction::Index(const Variant& array, const Variant& row, const Variant& column) const {
  std::int32_t r = detail::LongOr(row, 0);
  std::int32_t c = detail::LongOr(column, 0);
  if (array.IsObject()) {
    auto* range = dynamic_cast<Range*>(array.AsObject());
    if (!range) RaiseError(errnum::TypeMismatch);
    const Rect a = range->First();
    // With a single index, a one-row source takes it as the column: Index(range, 3) on one row
    // means row 1, column 3. For a one-column source the column is 1, and for any other shape the
    // whole row is meant.
    if (!detail::IsGiven(column) && a.RowCount() == 1) {
      c = r;
      r = 1;
    } else if (!detail::IsGiven(column)) {
      c = a.ColumnCount() == 1 ? 1 : 0;
    }
    if (r < 0 || c < 0 || r > a.RowCount() || c > a.ColumnCount()) Unable("Index");
    // Starts from the whole area and narrows only the sides with an index above 0. In B3:E40, row
    // 2 and column 3 give row 3 + 2 - 1 = 4 and column 2 + 3 - 1 = 4, which is D4.
    Rect out = a;
    if (r > 0) out.top = out.bottom = a.top + r - 1;
    if (c > 0) out.left = out.right = a.left + c - 1;
    return Variant(MakeRef<Range>(range->Worksheet(), std::vector<Rect>{out}));
  }
  const Table t = ToTable(array);
  if (!detail::IsGiven(column)) {
    if (t.rows == 1) {
      c = r;
      r = 1;
    } else {
      c = t.columns == 1 ? 1 : 0;
    }
  }
  if (r < 0 || c < 0 || r > t.rows || c > t.columns) Unable("Index");
  // The cast comes first so that the multiplication is done in std::size_t and not in 32 bits.
  if (r > 0 && c > 0) return t.values[static_cast<std::size_t>(r - 1) * t.columns + (c - 1)];
  // A whole row or column as a 1-based array.
  if (r > 0) {
    SafeArray out = SafeArray::Vector(1, t.columns);
    for (std::int32_t j = 1; j <= t.columns; ++j)
      out.Set(j, t.values[static_cast<std::size_t>(r - 1) * t.columns + j - 1]);
    return Variant(std::move(out));
  }
  // A column stays upright as a two-dimensional array, rows by 1, whereas a row above comes back
  // one-dimensional.
  SafeArray out = SafeArray::Matrix(t.rows, 1);
  for (std::int32_t i = 1; i <= t.rows; ++i)
    out.Set(i, 1, t.values[static_cast<std::size_t>(i - 1) * t.columns + (c > 0 ? c - 1 : 0)]);
  return Variant(std::move(out));
}

}  // namespace platform::host
