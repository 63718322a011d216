// The functions the host computes itself (SUM, IF, VLOOKUP, ...): their table, their arguments
// and how each is computed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "formula_evaluator.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/cell_format.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"

namespace platform::host::detail {

using namespace platform::automation;

// An array of constants counts as cells do: its numbers, not its texts or logical values. Kept
// out of Collect, whose frame every level of nested calls pays.
bool Evaluator::CollectConstants(const Node& a, std::vector<double>& out, Variant& error, bool skipErrors) {
  for (const Node& e : a.args) {
    if (e.kind == NK::Number) out.push_back(e.number);
    if (e.kind == NK::Error && !skipErrors) {
      // An error constant keeps its code in the node's number, so it is rebuilt from there.
      // Numbers already appended stay in out, and callers must drop them when this returns false.
      error = Variant::ErrorValue(static_cast<std::int32_t>(e.number));
      return false;
    }
  }
  return true;
}

// Gathers the numbers of a call's arguments into out, in argument order, and a range column by
// column. False means error holds what the function must return. With skipErrors, as COUNT asks,
// errors and unreadable direct values are passed over instead. The flag handed to CountAsNumber
// tells a directly given value (true) from a cell's content (false).
bool Evaluator::Collect(const Node& call, std::vector<double>& out, Variant& error, bool skipErrors) {
  for (const Node& a : call.args) {
    if (a.kind == NK::Array) {
      if (!CollectConstants(a, out, error, skipErrors)) return false;
      continue;
    }
    // arrays_ is above zero while SUMPRODUCT evaluates its arguments. An expression over ranges
    // inside it is then collected element by element rather than as one value.
    if (arrays_ && ArrayExpression(a)) {
      if (!CollectArray(a, out, error, skipErrors)) return false;
      continue;
    }
    Val v = Eval(a);
    if (v.isRef) {
      Worksheet& ws = *v.sheet;
      const Rect& r = v.rect;
      for (std::int32_t c = r.left; c <= r.right; ++c) {
        // A column's cells are ordered by row, so the walk starts at the first one held at or
        // below the top and stops past the bottom. The cost follows the cells held and not the
        // height of the range, which keeps a whole-column SUM cheap.
        const auto& col = ws.Store().ColumnCells(c);
        for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it) {
          // A constant is read straight from the store. A cell with a formula goes through
          // CellResult, because its stored value alone is not relied on here.
          const Variant x = it->second.formula.empty() ? it->second.value : CellResult(ws, it->first, c);
          double d = 0;
          const Counted kind = CountAsNumber(x, false, d);
          if (kind == Counted::Error) {
            if (skipErrors) continue;
            error = x;
            return false;
          }
          // In a cell, content that is not a number is passed over silently. The same content
          // given directly as an argument ends in #VALUE! in the switch below.
          if (kind == Counted::Number) out.push_back(d);
        }
      }
      continue;
    }
    if (a.kind == NK::Missing) continue;
    double d = 0;
    switch (CountAsNumber(v.v, true, d)) {
      case Counted::Number:
        out.push_back(d);
        break;
      case Counted::Skip:
        break;
      case Counted::Error:
        if (skipErrors) break;
        error = v.v;
        return false;
      case Counted::NotNumber:
        if (skipErrors) break;
        error = Err(CellError::Value);
        return false;
    }
  }
  return true;
}

// Shared frame of the functions that reduce a list of numbers. reduce runs only when Collect met
// no error to report, but the list may still be empty, so each reducer must decide what an empty
// list gives: MIN gives 0, AVERAGE gives #DIV/0!, MEDIAN gives #NUM!.
template <class Reduce>
Variant Evaluator::Aggregate(const Node& n, bool skipErrors, Reduce reduce) {
  std::vector<double> xs;
  Variant error;
  if (!Collect(n, xs, error, skipErrors)) return error;
  return reduce(xs);
}

Variant Evaluator::Sum(const Node& n) {
  return Aggregate(n, false, [](const std::vector<double>& xs) {
    return Checked(std::accumulate(xs.begin(), xs.end(), 0.0));
  });
}

Variant Evaluator::Min(const Node& n) {
  return Aggregate(n, false, [](const std::vector<double>& xs) {
    return xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
  });
}

Variant Evaluator::Max(const Node& n) {
  return Aggregate(n, false, [](const std::vector<double>& xs) {
    return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
  });
}

Variant Evaluator::Average(const Node& n) {
  return Aggregate(n, false, [](const std::vector<double>& xs) {
    if (xs.empty()) return Err(CellError::Div0);
    return Checked(std::accumulate(xs.begin(), xs.end(), 0.0) / static_cast<double>(xs.size()));
  });
}

Variant Evaluator::Count(const Node& n) {
  // With errors skipped, Collect cannot fail on a bad value, so COUNT gives a number even when its
  // range holds errors.
  return Aggregate(n, true,
                   [](const std::vector<double>& xs) { return Variant(static_cast<double>(xs.size())); });
}

Variant Evaluator::Abs(const Node& n) {
  double d;
  Variant error;
  if (!Operand(Scalar(Eval(n.args[0])), d, error)) return error;
  return std::fabs(d);
}

Variant Evaluator::Round(const Node& n) {
  const Variant x = Scalar(Eval(n.args[0])), k = Scalar(Eval(n.args[1]));
  double d, digits;
  Variant error;
  if (!Operand(x, d, error) || !Operand(k, digits, error)) return error;
  // Halves away from zero, as the worksheet rounds; the decimal text avoids binary drift.
  // Beyond 308 places either way the result no longer changes (and the count must fit an int).
  const int places = static_cast<int>(std::trunc(std::clamp(digits, -308.0, 308.0)));
  // Negative digits scale down. ROUND(1250,-2) has scale 0.01, so 1250 becomes 12.5, rounds to 13
  // and is divided back to 1300.
  const double scale = std::pow(10.0, places);
  if (!std::isfinite(d * scale)) return Checked(d);  // finer than the number's own precision
  char buf[64];
  // Fifteen significant digits drop the binary residue before the half is judged. For
  // ROUND(1.005,2) the product is 100.49999999999999, printed as 100.5, which rounds to 101 and
  // gives 1.01. Rounding the product directly would give 1.
  std::snprintf(buf, sizeof buf, "%.15g", d * scale);
  double y = std::round(std::strtod(buf, nullptr)) / scale;
  return Checked(y);
}

Variant Evaluator::If(const Node& n) {
  Variant c = Scalar(Eval(n.args[0]));
  if (c.IsError()) return c;
  double d;
  if (!Number(c, d)) return Err(CellError::Value);
  // Just the chosen branch is evaluated, so an error in the other one does not surface. A branch
  // written but left empty gives 0, while a third argument left out altogether gives FALSE:
  // IF(0,5,) is 0 and IF(0,5) is FALSE.
  if (d != 0) return n.args[1].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[1]));
  if (n.args.size() < 3) return false;
  return n.args[2].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[2]));
}

Variant Evaluator::IsError(const Node& n) { return Scalar(Eval(n.args[0])).IsError(); }

Variant Evaluator::IsNumber(const Node& n) { return IsNumberValue(Scalar(Eval(n.args[0]))); }

Variant Evaluator::NotAvailable(const Node&) { return Err(CellError::NA); }

Variant Evaluator::True(const Node&) { return true; }

Variant Evaluator::False(const Node&) { return false; }

// ---- Arguments of the functions below.
bool Evaluator::Given(const Node& n, std::size_t i) {
  // False both for an argument beyond the end of the list and for one written empty. Callers that
  // treat the two differently compare i with n.args.size() themselves.
  return i < n.args.size() && n.args[i].kind != NK::Missing;
}

// Reduces the argument to a single value. One that is not given comes back as an empty Variant,
// which looks the same as a reference to a blank cell; use Given to tell them apart.
Variant Evaluator::Arg(const Node& n, std::size_t i) {
  return Given(n, i) ? Scalar(Eval(n.args[i])) : Variant();
}

bool Evaluator::NumberArg(const Node& n, std::size_t i, double& d, Variant& error, double fallback) {
  // An argument left empty (LEFT("Calc",)) is the number 0, not the one left out.
  if (!Given(n, i)) {
    // fallback serves the left-out argument alone: LEFT("Calc") takes its fallback of 1 character,
    // LEFT("Calc",) takes 0.
    d = i < n.args.size() ? 0 : fallback;
    return true;
  }
  return Operand(Arg(n, i), d, error);
}

// An error value is handed on as the function's result rather than turned into its text. On false,
// t is left as it was.
bool Evaluator::TextArg(const Node& n, std::size_t i, std::string& t, Variant& error) {
  const Variant v = Arg(n, i);
  if (v.IsError()) {
    error = v;
    return false;
  }
  t = Text(v);
  return true;
}

// Unlike Arg, this keeps a reference as a reference, so the caller can read its rectangle. Callers
// must test isRef before touching sheet or rect, since an argument may evaluate to a plain value
// or not be given.
Val Evaluator::RefArg(const Node& n, std::size_t i) { return Given(n, i) ? Eval(n.args[i]) : Val{}; }

// i and j count from 0 at the top left corner of v's rectangle. v must be a reference, and the
// offsets are not checked against its size here, so callers keep them inside.
Variant Evaluator::At(const Val& v, std::int32_t i, std::int32_t j) {
  return CellResult(*v.sheet, v.rect.top + i, v.rect.left + j);
}

// ---- Texts, counted in characters (UTF-8 sequences), not bytes.
std::size_t Evaluator::Characters(const std::string& s) {
  std::size_t n = 0;
  // A UTF-8 continuation byte has 10 as its top two bits. Counting the other bytes counts
  // characters: "é" is the two bytes C3 A9 and adds 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Gives the byte offset just after the first k characters. A k beyond the text stops at s.size(),
// so the result is a valid argument for substr. For "aéb" and k = 2 it is 3.
std::size_t Evaluator::ByteOf(const std::string& s, std::size_t k) {
  std::size_t i = 0;
  for (; i < s.size() && k > 0; --k) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// ---- Dates: serials of the workbook format, whose 1900 has a 29 February (serial 60), so
std::int64_t Evaluator::DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end, where it shifts no later month. The result is a day number with 1
  // January 1970 as 0: that date gives era 4, year 369 of the era and day 306, hence 584388 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * k + 2) / 5 is the number of days before month k counted from March: 31 for April (k =
  // 1), 61 for May (k = 2). The -3 is added in unsigned arithmetic, where the wrap cancels out for
  // months above 2.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same 400-year eras of 146097 days and the same year
// starting in March.
void Evaluator::CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365; without that, the last days of a long run of
  // years would be put in the following year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // This must follow the month, because January and February move back to the next calendar year.
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Serial of the first day of a month. Counted from 30 December 1899, 1 January 1900 is day 2 and
// becomes serial 1, while 1 March 1900 is day 61 and stays 61. The step between the two branches
// leaves serial 60 free for the format's 29 February 1900.
double Evaluator::MonthStart(std::int64_t y, unsigned m) {
  const std::int64_t r = DaysFromCivil(y, m, 1) - DaysFromCivil(1899, 12, 30);
  return static_cast<double>(r < 61 ? r - 1 : r);
}

// Splits a serial into year, month and day, ignoring its time of day; false when it is out of
// range. The negated test also turns away NaN, and the bound is kLastSerial + 1 so that a time
// during the last day still counts.
bool Evaluator::SerialDate(double serial, std::int64_t& y, unsigned& m, unsigned& d) {
  if (!(serial >= 0) || serial >= kLastSerial + 1) return false;
  const auto s = static_cast<std::int64_t>(std::floor(serial));
  // Serial 0 is a day 0 of January 1900, which no calendar routine would give, so it is answered
  // here. Serial 60 is handled likewise, as that date does not exist in the real calendar.
  if (s == 0) return y = 1900, m = 1, d = 0, true;
  if (s == 60) return y = 1900, m = 2, d = 29, true;
  // Serials below 60 lie one day short of the real count. 59 becomes day 60 after 30 December
  // 1899, which is 28 February 1900; from 61 on the serial is used as it is.
  CivilFromDays((s < 60 ? s + 1 : s) + DaysFromCivil(1899, 12, 30), y, m, d);
  return true;
}

// Rounds the magnitude and puts the sign back afterwards, so Up means away from zero and Down
// means towards zero for either sign: -2.1 rounded up to 0 digits is -3, rounded down -2. The
// passage through decimal text serves the same end as in Round.
Variant Evaluator::RoundAt(double d, double digits, Rounding how) {
  const int places = static_cast<int>(std::trunc(std::clamp(digits, -308.0, 308.0)));
  const double scale = std::pow(10.0, places);
  if (!std::isfinite(d * scale)) return Checked(d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", std::fabs(d * scale));
  const double a = std::strtod(buf, nullptr);
  const double r = how == Rounding::Nearest ? std::round(a)
                   : how == Rounding::Up    ? std::ceil(a)
                                            : std::floor(a);
  // Adding 0.0 turns a negative zero, such as -0.4 rounded down, into plain 0.
  return Checked(std::copysign(r, d) / scale + 0.0);
}

Variant Evaluator::Rounded(const Node& n, Rounding how, bool digitsOptional) {
  double d, digits;
  Variant error;
  if (!NumberArg(n, 0, d, error) || !NumberArg(n, 1, digits, error, 0)) return error;
  if (!digitsOptional && n.args.size() < 2) return Err(CellError::Value);
  return RoundAt(d, digits, how);
}

// ---- Matching: a lookup's exact match and the criteria of the conditional functions.
bool Evaluator::Wildcard(std::string_view p, std::string_view s) {
  std::size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '*') {
      // Remembers the latest star and where its run begins. On a later mismatch only this star is
      // retried, taking one byte more; earlier stars need no retry. With "*ab" against "aab", b
      // fails on the second a, the star takes the first a, and the rest matches.
      starP = pi++;
      starS = si;
      continue;
    }
    if (pi < p.size()) {
      char pc = p[pi];
      std::size_t step = 1;
      if (pc == '~' && pi + 1 < p.size() && (p[pi + 1] == '*' || p[pi + 1] == '?' || p[pi + 1] == '~'))
        pc = p[pi + 1], step = 2;
      else if (pc == '?') {
        // A question mark takes a whole character, so the continuation bytes after its first byte
        // are passed too.
        ++pi;
        ++si;
        while (si < s.size() && (static_cast<unsigned char>(s[si]) & 0xC0) == 0x80) ++si;
        continue;
      }
      if (pc == s[si]) {
        pi += step;
        ++si;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    pi = starP + 1;
    si = ++starS;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The text is used up; what is left of the pattern may only have been stars, skipped just
  // before.
  return pi == p.size();
}

bool Evaluator::HasWildcard(std::string_view s) { return s.find_first_of("*?~") != std::string_view::npos; }

// Equality for exact lookups: kinds must agree, so the text "1" does not equal the number 1, and
// texts compare without case. Wildcards are read in v, the value sought, and not in the cell.
bool Evaluator::SameValue(const Variant& cell, const Variant& v, bool wildcards) {
  if (v.IsString()) {
    if (!cell.IsString()) return false;
    const std::string a = Lower(cell.AsString()), p = Lower(v.AsString());
    return wildcards && HasWildcard(p) ? Wildcard(p, a) : a == p;
  }
  if (v.Type() == VarType::Boolean)
    return cell.Type() == VarType::Boolean && cell.AsBoolean() == v.AsBoolean();
  return IsNumberValue(cell) && CDbl(cell) == CDbl(v);
}

// Tells whether a cell is of the sought value's kind. Find orders only such pairs and steps over
// the rest.
bool Evaluator::Comparable(const Variant& cell, const Variant& v) {
  if (v.IsString()) return cell.IsString();
  if (v.Type() == VarType::Boolean) return cell.Type() == VarType::Boolean;
  return IsNumberValue(cell);
}

// Turns a criterion into an operator and a value once, so that Meets need not parse it for each
// cell. ">=10" becomes Ge with the number 10. A value that is not a text is compared as it stands,
// with a blank one taken as 0.
Evaluator::Criterion Evaluator::MakeCriterion(const Variant& c) {
  Criterion k;
  if (!c.IsString()) {
    k.value = c.IsEmpty() ? Variant(0.0) : c;
    return k;
  }
  k.written = true;
  std::string_view s = c.AsString();
  // The two-character operators must come first, or "<=5" would be read as "<" followed by the
  // text "=5".
  static constexpr std::pair<const char*, Criterion::Op> kOps[] = {
      {"<=", Criterion::Le}, {">=", Criterion::Ge}, {"<>", Criterion::Ne},
      {"<", Criterion::Lt},  {">", Criterion::Gt},  {"=", Criterion::Eq}};
  for (const auto& [text, op] : kOps)
    if (s.substr(0, std::strlen(text)) == text) {
      k.op = op;
      s.remove_prefix(std::strlen(text));
      break;
    }
  if (s.empty()) {
    if (k.op == Criterion::Eq && c.AsString().empty()) k.written = false;  // "": blank or empty text
    return k;
  }
  // The operand is tried as a number, then a logical value, then an error value, and is a text
  // only when those fail. Texts are lowered here because Meets lowers the cell's text before
  // comparing.
  if (const auto d = TextNumber(s)) {
    k.value = *d;
  } else if (EqualNoCase(s, "TRUE") || EqualNoCase(s, "FALSE")) {
    k.value = EqualNoCase(s, "TRUE");
  } else if (const Variant e = ParseEntry(std::string(s), false).value; e.IsError()) {
    k.value = e;
  } else {
    k.value = Lower(s);
  }
  return k;
}

// Tests one cell against a criterion. The branches go by the kind of the criterion's value, and a
// cell of another kind meets it only under <>. So ">5" passes over texts, while "<>5" takes them.
bool Evaluator::Meets(const Criterion& k, const Variant& cell) {
  const bool ne = k.op == Criterion::Ne;
  if (k.value.IsEmpty()) {
    // "" finds blank cells and empty texts, "=" blank cells only, "<>" all but blank cells.
    const bool blank = cell.IsEmpty() || (!k.written && cell.IsString() && cell.AsString().empty());
    return ne ? !blank : k.op == Criterion::Eq && blank;
  }
  if (k.value.IsError()) {
    const bool same = cell.IsError() && cell.AsErrorCode() == k.value.AsErrorCode();
    return k.op == Criterion::Eq ? same : ne && !same;
  }
  // An error in a cell does not spread through the criterion: it simply differs, and so meets only
  // <>.
  if (cell.IsError()) return ne;
  int order;
  if (k.written && cell.IsString() && k.value.IsNumber() && (k.op == Criterion::Eq || ne)) {
    // A criterion written as a number finds the texts that read as that number too.
    const auto d = platform::runtime::ParseNumber(cell.AsString());
    // Comparing with ne covers both operators at once: a text that reads as the number meets Eq,
    // one that does not meets Ne.
    return (d && *d == CDbl(k.value)) != ne;
  }
  if (k.value.IsString()) {
    if (!cell.IsString()) return ne;
    const std::string a = Lower(cell.AsString());
    const std::string& p = k.value.AsString();
    // Wildcards work for equality and inequality only. Under the ordering operators a * or ? is an
    // ordinary character.
    if (k.op == Criterion::Eq || ne) return (HasWildcard(p) ? Wildcard(p, a) : a == p) != ne;
    order = a < p ? -1 : a > p ? 1 : 0;
  } else if (k.value.Type() == VarType::Boolean) {
    if (cell.Type() != VarType::Boolean) return ne;
    order = static_cast<int>(cell.AsBoolean()) - static_cast<int>(k.value.AsBoolean());
  } else {
    if (!IsNumberValue(cell)) return ne;
    const double a = CDbl(cell), b = CDbl(k.value);
    order = a < b ? -1 : a > b ? 1 : 0;
  }
  switch (k.op) {
    case Criterion::Eq:
      return order == 0;
    case Criterion::Ne:
      return order != 0;
    case Criterion::Lt:
      return order < 0;
    case Criterion::Le:
      return order <= 0;
    case Criterion::Gt:
      return order > 0;
    case Criterion::Ge:
      return order >= 0;
  }
  return false;
}

// Calls each(i, j) for the positions where the criteria are met and returns how many there are,
// counting those not visited too. Offsets run from 0 and apply to each range alike. c.ranges must
// not be empty, as its first range sets the shape.
template <class Each>
std::int64_t Evaluator::Select(const Conditions& c, const Val* values, Each each) {
  const Rect& shape = c.ranges.front().rect;
  std::int32_t rows = 0, cols = 0;
  // Widens the visited area to the last cell held in a range, within the shape. Because the widest
  // extent over the condition ranges and the values is taken, a position outside the area is blank
  // in each of them.
  auto extent = [&](const Val& v) {
    const CellStore& store = std::as_const(v.sheet->Store());
    const std::int32_t right = std::min(v.rect.right, store.LastColumnHeld());
    for (std::int32_t col = v.rect.left; col <= right; ++col) {
      const auto& cells = store.ColumnCells(col);
      if (cells.empty()) continue;
      auto last = cells.end();
      --last;
      rows = std::max(rows, std::min(shape.RowCount(), last->first - v.rect.top + 1));
      cols = std::max(cols, std::min(shape.ColumnCount(), col - v.rect.left + 1));
    }
  };
  for (const Val& v : c.ranges) extent(v);
  if (values) extent(*values);
  std::int64_t met = 0;
  for (std::int32_t i = 0; i < rows; ++i)
    for (std::int32_t j = 0; j < cols; ++j) {
      bool ok = true;
      for (std::size_t k = 0; ok && k < c.ranges.size(); ++k)
        ok = Meets(c.criteria[k], At(c.ranges[k], i, j));
      if (!ok) continue;
      ++met;
      each(i, j);
    }
  // The positions not visited are blank everywhere, so either they meet the criteria together or
  // none does. For COUNTIF(A1:A100,"") with the last cell held in A4, 4 rows are visited and 96
  // are added here. each is not called for them, which loses nothing since their values are blank
  // too.
  bool blanks = true;
  for (const Criterion& k : c.criteria) blanks = blanks && Meets(k, Variant());
  if (blanks) met += shape.CellCount() - std::int64_t{rows} * cols;
  return met;
}

// Reads range and criterion pairs from argument first onwards. A single argument left at the end
// is not read, which is how SUMIF's third argument passes through; callers that allow only pairs
// check the count beforehand.
bool Evaluator::ReadConditions(const Node& n, std::size_t first, Conditions& c, Variant& error) {
  for (std::size_t i = first; i + 1 < n.args.size(); i += 2) {
    Val r = RefArg(n, i);
    if (!r.isRef) {
      error = r.v.IsError() ? r.v : Err(CellError::Value);
      return false;
    }
    const Variant k = Arg(n, i + 1);
    if (k.IsError()) {
      error = k;
      return false;
    }
    // Ranges are walked in step by offset, so a range of another shape than the first would pair
    // the wrong cells.
    if (!c.ranges.empty() && (r.rect.RowCount() != c.ranges.front().rect.RowCount() ||
                              r.rect.ColumnCount() != c.ranges.front().rect.ColumnCount())) {
      error = Err(CellError::Value);
      return false;
    }
    c.ranges.push_back(r);
    c.criteria.push_back(MakeCriterion(k));
  }
  return true;
}

// Keeps the top left corner of the values and gives them the condition range's size:
// SUMIF(A1:A10,">5",C1) adds up C1:C10. The size is cut at the sheet's edge. The new rectangle is
// noted as read, since it can reach cells that the written reference does not name.
Val Evaluator::Shaped(Val v, const Rect& shape) {
  v.rect.bottom = std::min(MaxRows, v.rect.top + shape.RowCount() - 1);
  v.rect.right = std::min(MaxColumns, v.rect.left + shape.ColumnCount() - 1);
  NoteFormulaRead(v.sheet, v.rect);
  return v;
}

// Common body of the conditional functions. pairs selects the argument order of the functions
// whose name ends in S, and sum or average says that there are values to add. With neither, the
// result is the number of positions met.
Variant Evaluator::Conditional(const Node& n, bool pairs, bool sum, bool average) {
  Conditions c;
  Variant error;
  Val values;
  const bool hasValues = sum || average;
  if (pairs) {
    // SUMIFS and AVERAGEIFS name the values first; COUNTIFS has none.
    if (hasValues) {
      values = RefArg(n, 0);
      if (!values.isRef) return values.v.IsError() ? values.v : Err(CellError::Value);
    }
    // Once the values are set aside, the arguments must pair up. Without this, ReadConditions
    // would drop a lone last range unnoticed.
    if ((n.args.size() - (hasValues ? 1 : 0)) % 2 != 0) return Err(CellError::Value);
    if (!ReadConditions(n, hasValues ? 1 : 0, c, error)) return error;
    if (hasValues && (values.rect.RowCount() != c.ranges.front().rect.RowCount() ||
                      values.rect.ColumnCount() != c.ranges.front().rect.ColumnCount()))
      return Err(CellError::Value);
  } else {
    if (!ReadConditions(n, 0, c, error)) return error;
    if (hasValues) {
      // Without a third argument the condition range itself supplies the values.
      values = Given(n, 2) ? RefArg(n, 2) : c.ranges.front();
      if (!values.isRef) return values.v.IsError() ? values.v : Err(CellError::Value);
      values = Shaped(values, c.ranges.front().rect);
    }
  }
  double total = 0;
  std::int64_t counted = 0;
  const std::int64_t met = Select(c, hasValues ? &values : nullptr, [&](std::int32_t i, std::int32_t j) {
    // Select has no early stop, so after the first error the remaining calls do nothing and that
    // error is returned below.
    if (!hasValues || error.IsError()) return;
    // Shaped may have cut the values at the sheet's edge, leaving them smaller than the
    // conditions; positions beyond them add nothing.
    if (i >= values.rect.RowCount() || j >= values.rect.ColumnCount()) return;
    const Variant x = At(values, i, j);
    if (x.IsError()) {
      error = x;
      return;
    }
    // counted is kept apart from the count Select returns: a met position whose value is a text or
    // blank must not lower the average.
    if (IsNumberValue(x)) total += CDbl(x), ++counted;
  });
  if (error.IsError()) return error;
  if (!hasValues) return static_cast<double>(met);
  if (average) return counted == 0 ? Err(CellError::Div0) : Checked(total / static_cast<double>(counted));
  return Checked(total);
}

// Evaluates an expression as a matrix: operators and signs work element by element, a range gives
// its cells, and another value gives a 1 by 1 matrix. When the foot of a matrix is a run of alike
// rows, tail is the index of the first of them, and that one row stands for the run.
Evaluator::Matrix Evaluator::ArrayOf(const Node& n) {
  Matrix m;
  if (n.kind == NK::Paren) return ArrayOf(n.args[0]);
  if (const Variant* b = bound_.empty() ? nullptr : Bound(n)) return Matrix{1, 1, {*b}};
  if (TakesSingleValues(n)) return ElementWise(n);
  if (n.kind == NK::Binary) {
    // A chain of operators sits in one node and is folded from the left: operand k is joined to
    // the result so far by the operator n.text[k - 1].
    Matrix acc = ArrayOf(n.args[0]);
    for (std::size_t k = 1; k < n.args.size(); ++k) {
      const Matrix b = ArrayOf(n.args[k]);
      Matrix out;
      // A side with one row or one column is repeated along the other: 3 by 1 with 1 by 2 gives 3
      // by 2. Between 2 and 3 rows nothing is repeated, and the third row is #N/A.
      out.rows = std::max(acc.rows, b.rows);
      out.cols = std::max(acc.cols, b.cols);
      out.tail = SharedTail({&acc, &b}, out.rows);
      const std::int32_t visit = out.tail >= 0 ? out.tail + 1 : out.rows;
      out.cells.reserve(static_cast<std::size_t>(visit) * static_cast<std::size_t>(out.cols));
      const Variant *lastA = nullptr, *lastB = nullptr;  // the operands of the last result
      for (std::int32_t i = 0; i < visit; ++i)
        for (std::int32_t j = 0; j < out.cols; ++j) {
          // A position one operand lacks is #N/A, as in a spreadsheet's array arithmetic.
          const bool inA = (acc.rows == 1 || i < acc.rows) && (acc.cols == 1 || j < acc.cols);
          const bool inB = (b.rows == 1 || i < b.rows) && (b.cols == 1 || j < b.cols);
          if (!inA || !inB) {
            out.cells.push_back(Err(CellError::NA));
            // The last cell pushed is now #N/A and not a computed result, so the shortcut for
            // equal operands must not copy it.
            lastA = lastB = nullptr;
            continue;
          }
          const Variant &x = acc.at(i, j), &y = b.at(i, j);
          // Runs of equal operands (the blank tail of a whole column) give the result once.
          if (lastA && SameScalar(*lastA, x) && SameScalar(*lastB, y)) {
            out.cells.push_back(out.cells.back());
            continue;
          }
          out.cells.push_back(Binary(n.text[k - 1], x, y));
          lastA = &x, lastB = &y;
        }
      acc = std::move(out);
    }
    return acc;
  }
  if (n.kind == NK::Sign || n.kind == NK::Percent) {
    m = ArrayOf(n.args[0]);
    for (Variant& x : m.cells) x = SignedValue(n, x);
    return m;
  }
  const Val v = Eval(n);
  if (!v.isRef) {
    m.cells.push_back(v.v);
    return m;
  }
  // The limit goes by the size of the rectangle, before anything is allocated; a larger one
  // becomes a single #VALUE!.
  if (v.rect.CellCount() > kMaxArrayCells) {
    m.cells.push_back(Err(CellError::Value));
    return m;
  }
  m.rows = v.rect.RowCount();
  m.cols = v.rect.ColumnCount();
  // Blank, then the cells each column holds: a whole column is read without visiting its blanks,
  // and the blank rows below its last cell are held once.
  Worksheet& ws = *v.sheet;
  std::int32_t below = 0;  // the rows down to the last cell held
  for (std::int32_t c = v.rect.left; c <= v.rect.right; ++c) {
    const auto& col = std::as_const(ws.Store()).ColumnCells(c);
    auto it = col.upper_bound(v.rect.bottom);
    if (it != col.begin() && (--it)->first >= v.rect.top) below = std::max(below, it->first - v.rect.top + 1);
  }
  // Worth doing only when two or more blank rows lie at the foot. With 1000 rows and the last cell
  // in the third, below is 3, so tail is 3 and row 3, counted from 0, stands for the 997 blank
  // rows.
  if (m.rows > 1 && below < m.rows - 1) m.tail = below;
  // Cells start out blank, row after row, and the loop below fills in those the sheet holds. It
  // cannot write past the held rows, because below covered the last cell of each column.
  m.cells.resize(static_cast<std::size_t>(m.Held()) * static_cast<std::size_t>(m.cols));
  for (std::int32_t j = 0; j < m.cols; ++j) {
    const std::int32_t c = v.rect.left + j;
    const auto& col = std::as_const(ws.Store()).ColumnCells(c);
    for (auto it = col.lower_bound(v.rect.top); it != col.end() && it->first <= v.rect.bottom; ++it)
      m.cells[static_cast<std::size_t>(it->first - v.rect.top) * static_cast<std::size_t>(m.cols) +
              static_cast<std::size_t>(j)] = CellResult(ws, it->first, c);
  }
  return m;
}

// ---- Lookup and reference.
Variant Evaluator::Lookup(const Node& n, bool vertical) {
  Variant v = Arg(n, 0);
  if (v.IsError()) return v;
  const Val table = RefArg(n, 1);
  if (!table.isRef) return table.v.IsError() ? table.v : Err(CellError::NA);
  double index, approximate;
  Variant error;
  if (!NumberArg(n, 2, index, error)) return error;
  if (n.args.size() > 3) {
    if (!Operand(Arg(n, 3), approximate, error)) return error;
  } else {
    approximate = 1;
  }
  // The clamp comes before the cast so that a huge index cannot overflow the integer. Fractions
  // are cut, so 2.9 means 2.
  const auto k = static_cast<std::int32_t>(std::trunc(std::clamp(index, -1.0, 1e6)));
  if (k < 1) return Err(CellError::Value);
  const Rect& r = table.rect;
  if (k > (vertical ? r.ColumnCount() : r.RowCount())) return Err(CellError::Ref);
  // A blank value matches nothing. The test stands after those of the index, so a bad index is
  // reported first.
  if (v.IsEmpty()) return Err(CellError::NA);
  const std::int32_t count = vertical ? r.RowCount() : r.ColumnCount();
  auto key = [&](std::int32_t i) { return vertical ? At(table, i, 0) : At(table, 0, i); };
  // A fourth argument other than 0, or none at all, asks for the nearest key not above the value;
  // 0 asks for an exact match.
  const std::int32_t found = Find(v, count, key, approximate != 0 ? 1 : 0);
  if (found < 0) return Err(CellError::NA);
  return vertical ? At(table, found, k - 1) : At(table, k - 1, found);
}

// Returns the position, from 0, of the key that fits v, or -1. key(i) reads one key on demand, so
// a halving search evaluates only the cells it meets. Type 0 takes the first equal key, with
// wildcards; 1 the last key not above v; -1 the last key not below it.
template <class Key>
std::int32_t Evaluator::Find(const Variant& v, std::int32_t count, Key key, int type) {
  if (type == 0) {
    for (std::int32_t i = 0; i < count; ++i)
      if (SameValue(key(i), v, true)) return i;
    return -1;
  }
  if (type < 0) {
    // Descending keys are read in order up to the first one below the value.
    std::int32_t found = -1;
    for (std::int32_t i = 0; i < count; ++i) {
      const Variant x = key(i);
      if (!Comparable(x, v)) continue;
      // For 30, 20, 10 and the value 15, 30 and 20 are accepted in turn and 10 ends the search,
      // leaving position 1.
      if (CompareValues(x, v) < 0) break;
      found = i;
    }
    return found;
  }
  // Ascending keys are taken as sorted and searched by halving, as a spreadsheet does: unsorted keys
  // give what the halving meets. A key of another kind at the middle stands for the nearest
  // one of the value's kind before it; with none there, the search goes on after it.
  std::int32_t found = -1, lo = 0, hi = count - 1;
  // For 10, 20, 30, 40 and the value 25: the middle is 20, kept as found; then 30 is too large and
  // the search ends at position 1. An equal key also moves the search on to the right, so among
  // equal sorted keys the last one wins.
  while (lo <= hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    std::int32_t at = mid;
    Variant x = key(at);
    while (!Comparable(x, v) && at > lo) x = key(--at);
    if (!Comparable(x, v)) {
      // Nothing from lo to mid can be compared with the value, so that whole stretch is dropped.
      lo = mid + 1;
      continue;
    }
    const int order = CompareValues(x, v);
    if (order <= 0) {
      found = at;
      lo = mid + 1;
    } else {
      // Continues below at rather than mid, because the keys between them are of another kind and
      // were already stepped over.
      hi = at - 1;
    }
  }
  return found;
}

Variant Evaluator::VLookup(const Node& n) { return Lookup(n, true); }

Variant Evaluator::HLookup(const Node& n) { return Lookup(n, false); }

Variant Evaluator::Match(const Node& n) {
  Variant v = Arg(n, 0);
  if (v.IsError()) return v;
  const Val range = RefArg(n, 1);
  if (!range.isRef) return range.v.IsError() ? range.v : Err(CellError::NA);
  double type;
  Variant error;
  if (!NumberArg(n, 2, type, error, 1)) return error;
  const Rect& r = range.rect;
  if (r.RowCount() != 1 && r.ColumnCount() != 1) return Err(CellError::NA);
  if (v.IsEmpty()) return Err(CellError::NA);
  // A single cell counts as a column of one row. The position returned to the sheet counts from 1,
  // whereas Find counts from 0.
  const bool column = r.ColumnCount() == 1;
  const std::int32_t found = Find(
      v, column ? r.RowCount() : r.ColumnCount(),
      [&](std::int32_t i) { return column ? At(range, i, 0) : At(range, 0, i); },
      type > 0   ? 1
      : type < 0 ? -1
                 : 0);
  if (found < 0) return Err(CellError::NA);
  return static_cast<double>(found + 1);
}

// Returns a reference when given one, so the result can serve as a range in an outer call such as
// SUM. The row and column count from 1, and 0 takes the whole extent in that direction.
Val Evaluator::Index(const Node& n) {
  Val a = RefArg(n, 0);
  double row, column;
  Variant error;
  if (!NumberArg(n, 1, row, error) || !NumberArg(n, 2, column, error)) return Val{error};
  if (Given(n, 3)) return Val{Err(CellError::Ref)};  // areas of a multiple reference
  row = std::trunc(std::clamp(row, -1.0, 1e7));
  column = std::trunc(std::clamp(column, -1.0, 1e7));
  if (row < 0 || column < 0) return Val{Err(CellError::Value)};
  if (!a.isRef) {
    if ((row == 0 || row == 1) && (column == 0 || column == 1)) return a;
    return Val{Err(CellError::Ref)};
  }
  Rect r = a.rect;
  // One index into a single row or column counts along it.
  if (!Given(n, 2) && r.RowCount() == 1 && r.ColumnCount() > 1) std::swap(row, column), row = 0;
  if (row > r.RowCount() || column > r.ColumnCount()) return Val{Err(CellError::Ref)};
  // The right side is worked out from the old top before either edge is set. INDEX(B2:D5,0,2)
  // skips this line and narrows only the columns, giving C2:C5.
  if (row > 0) r.top = r.bottom = r.top + static_cast<std::int32_t>(row) - 1;
  if (column > 0) r.left = r.right = r.left + static_cast<std::int32_t>(column) - 1;
  a.rect = r;
  return a;
}

// Evaluates the index and the chosen argument only, and returns the latter as it is, so it may be
// a reference.
Val Evaluator::Choose(const Node& n) {
  double k;
  Variant error;
  if (!NumberArg(n, 0, k, error)) return Val{error};
  k = std::trunc(std::clamp(k, 0.0, 1e6));
  // The index itself is args[0], so with four arguments the choices are 1 to 3 and k doubles as
  // the position in args.
  if (k < 1 || k >= static_cast<double>(n.args.size())) return Val{Err(CellError::Value)};
  const Node& chosen = n.args[static_cast<std::size_t>(k)];
  if (chosen.kind == NK::Missing) return Val{Variant(0.0)};
  return Eval(chosen);
}

Val Evaluator::Indirect(const Node& n) {
  // What the text names may change with any cell, name or sheet: computed on every read.
  ++g_state->unkeptMet;
  std::string text;
  Variant error;
  if (!TextArg(n, 0, text, error)) return Val{error};
  double a1 = 1;
  if (!NumberArg(n, 1, a1, error, 1)) return Val{error};
  if (text.empty() || text.front() == '=') return Val{Err(CellError::Ref)};
  std::unique_ptr<Formula> inner;
  try {
    // The text is parsed as a formula at this cell's own place, which is what relative R1C1
    // references count from.
    inner = ParseFormula("=" + text, ws_, row_, col_, a1 != 0 ? xl::A1 : xl::R1C1);
  } catch (const Error&) {
    return Val{Err(CellError::Ref)};
  }
  // Only a formula that is nothing but one reference or one name is accepted; "A1+1" parses but
  // ends in #REF!.
  const Node& root = inner->root;
  if (root.kind == NK::Ref) return RefVal(inner->refs[static_cast<std::size_t>(root.ref)]);
  if (root.kind == NK::Name) {
    // A text that names no range is no reference.
    Val v = NameVal(root);
    // An error a name evaluates to is passed on, except #NAME?, which becomes #REF! like a name
    // standing for a plain value.
    if (!v.isRef && !(v.v.IsError() && v.v.AsErrorCode() != static_cast<std::int32_t>(CellError::Name)))
      return Val{Err(CellError::Ref)};
    return v;
  }
  return Val{Err(CellError::Ref)};
}

Val Evaluator::Offset(const Node& n) {
  // The cells it reaches move with its arguments: computed on every read, as INDIRECT.
  ++g_state->unkeptMet;
  Val a = RefArg(n, 0);
  if (!a.isRef) return Val{a.v.IsError() ? a.v : Err(CellError::Value)};
  double rows, cols, height, width;
  Variant error;
  if (!NumberArg(n, 1, rows, error) || !NumberArg(n, 2, cols, error) ||
      !NumberArg(n, 3, height, error, a.rect.RowCount()) ||
      !NumberArg(n, 4, width, error, a.rect.ColumnCount()))
    return Val{error};
  // An empty height or width keeps the reference's own.
  if (!Given(n, 3)) height = a.rect.RowCount();
  if (!Given(n, 4)) width = a.rect.ColumnCount();
  // Cuts fractions and limits the number to ten million either way, so the sums below fit
  // comfortably in 64 bits and the edge test sees true positions, not wrapped ones.
  auto whole = [](double x) { return static_cast<std::int64_t>(std::trunc(std::clamp(x, -1e7, 1e7))); };
  const std::int64_t top = a.rect.top + whole(rows), left = a.rect.left + whole(cols);
  const std::int64_t h = whole(height), w = whole(width);
  if (h < 1 || w < 1) return Val{Err(CellError::Ref)};
  // The test covers the far corner as well as the near one, and must come before the casts to 32
  // bits. OFFSET(B2,1,2) gives top 3 and left 4, which is D3.
  if (top < 1 || left < 1 || top + h - 1 > MaxRows || left + w - 1 > MaxColumns)
    return Val{Err(CellError::Ref)};
  a.rect = Rect{static_cast<std::int32_t>(top), static_cast<std::int32_t>(left),
                static_cast<std::int32_t>(top + h - 1), static_cast<std::int32_t>(left + w - 1)};
  return a;
}

Variant Evaluator::RowOf(const Node& n) {
  // Without an argument the answer is the row of the cell holding the formula.
  if (!Given(n, 0)) return static_cast<double>(row_);
  const Val a = RefArg(n, 0);
  if (!a.isRef) return a.v.IsError() ? a.v : Err(CellError::Value);
  return static_cast<double>(a.rect.top);
}

// ---- Conditional sums and counts.
Variant Evaluator::SumIf(const Node& n) { return Conditional(n, false, true, false); }

Variant Evaluator::CountIf(const Node& n) { return Conditional(n, false, false, false); }

Variant Evaluator::AverageIf(const Node& n) { return Conditional(n, false, false, true); }

Variant Evaluator::SumIfs(const Node& n) { return Conditional(n, true, true, false); }

Variant Evaluator::CountIfs(const Node& n) { return Conditional(n, true, false, false); }

Variant Evaluator::SumProduct(const Node& n) {
  ++arrays_;
  // Lowers the depth again on whichever way the function is left, including the early returns for
  // errors. A count rather than a flag lets one SUMPRODUCT stand inside another.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{arrays_};
  std::vector<Matrix> ms;
  for (const Node& a : n.args) {
    if (a.kind == NK::Missing) return Err(CellError::Value);
    ms.push_back(ArrayOf(a));
    // Arguments must match in shape exactly; a single row or column is not repeated here as it is
    // in array arithmetic.
    if (ms.back().rows != ms.front().rows || ms.back().cols != ms.front().cols) return Err(CellError::Value);
  }
  std::vector<const Matrix*> held;
  for (const Matrix& m : ms) held.push_back(&m);
  const std::int32_t rows = ms.front().rows, cols = ms.front().cols, tail = SharedTail(held, rows);
  double total = 0;
  // When the matrices share a run of alike rows at the foot, the loop stops at its first row. With
  // 1000 rows and tail 3, rows 0 to 3 are visited and the product of row 3 is added 997 times.
  for (std::int32_t i = 0; i < (tail >= 0 ? tail + 1 : rows); ++i)
    for (std::int32_t j = 0; j < cols; ++j) {
      double product = 1;
      for (const Matrix& m : ms) {
        const Variant& x = m.at(i, j);
        if (x.IsError()) return x;
        // Only numbers multiply: texts, logical values and blanks count as 0.
        product *= IsNumberValue(x) ? CDbl(x) : 0.0;
      }
      // The alike rows at the foot count as many times as there are.
      total += product * (i == tail ? rows - tail : 1);
    }
  return Checked(total);
}

// ---- Dates and times.
Variant Evaluator::DateOf(const Node& n) {
  double y, m, d;
  Variant error;
  if (!NumberArg(n, 0, y, error) || !NumberArg(n, 1, m, error) || !NumberArg(n, 2, d, error)) return error;
  y = std::trunc(y), m = std::trunc(m), d = std::trunc(d);
  // Bounds the parts before they are cast to integers. Month and day may lie far outside their
  // usual ranges, as they carry over below.
  if (y < 0 || y >= 10000 || std::fabs(m) > 1e6 || std::fabs(d) > 1e8) return Err(CellError::Num);
  // A year below 1900 is an offset from 1900: 108 means 2008.
  if (y < 1900) y += 1900;
  // Month and year become one count of months from 0, so extra months carry into the year.
  // DATE(2024,14,1) gives 24301, which is year 2025, month 2.
  const auto months = static_cast<std::int64_t>(y) * 12 + static_cast<std::int64_t>(m) - 1;
  // Integer division cuts towards zero, so negative counts are shifted to round down and leave a
  // month from 1 to 12.
  const std::int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
  const auto month = static_cast<unsigned>(months - year * 12 + 1);
  // The day is added to the serial and may run out of its month: DATE(2024,3,0) is the last day of
  // February.
  const double serial = MonthStart(year, month) + d - 1;
  if (serial < 0 || serial > kLastSerial) return Err(CellError::Num);
  return serial;
}

Variant Evaluator::DatePart(const Node& n, int part) {
  const Variant x = Arg(n, 0);
  double s;
  Variant error;
  if (!Operand(x, s, error)) {
    // A date text counts as its date.
    if (!x.IsString()) return error;
    const auto d = platform::runtime::ParseDate(x.AsString());
    if (!d) return error;
    s = *d;
  }
  std::int64_t y;
  unsigned m, d;
  if (!SerialDate(s, y, m, d)) return Err(CellError::Num);
  return static_cast<double>(part == 0 ? y : part == 1 ? m : d);
}

Variant Evaluator::Year(const Node& n) { return DatePart(n, 0); }

Variant Evaluator::Month(const Node& n) { return DatePart(n, 1); }

Variant Evaluator::Day(const Node& n) { return DatePart(n, 2); }

Variant Evaluator::Weekday(const Node& n) {
  double s, type;
  Variant error;
  if (!NumberArg(n, 0, s, error) || !NumberArg(n, 1, type, error, 1)) return error;
  if (!(s >= 0) || s >= kLastSerial + 1) return Err(CellError::Num);
  const auto d = static_cast<std::int64_t>(std::floor(s));
  // Serial 1 (1 January 1900) is a Sunday in the workbook's count.
  const int sunday = static_cast<int>((d + 6) % 7);  // 0 Sunday .. 6 Saturday
  int first;                                         // the day that counts 1, 0 Sunday
  switch (static_cast<int>(std::trunc(type))) {
    case 1:
    case 17:
      first = 0;
      break;
    case 2:
    case 11:
      first = 1;
      break;
    case 3:
      // Type 3 alone counts from 0: Monday is 0 and Sunday (0 + 6) % 7 = 6.
      return static_cast<double>((sunday + 6) % 7);
    case 12:
      first = 2;
      break;
    case 13:
      first = 3;
      break;
    case 14:
      first = 4;
      break;
    case 15:
      first = 5;
      break;
    case 16:
      first = 6;
      break;
    default:
      return Err(CellError::Num);
  }
  // Adding 7 keeps the remainder from going negative. With type 2 (first = 1) a Sunday gives (0 -
  // 1 + 7) % 7 + 1 = 7.
  return static_cast<double>((sunday - first + 7) % 7 + 1);
}

Variant Evaluator::TimeOf(const Node& n) {
  double h, m, s;
  Variant error;
  if (!NumberArg(n, 0, h, error) || !NumberArg(n, 1, m, error) || !NumberArg(n, 2, s, error)) return error;
  h = std::trunc(h), m = std::trunc(m), s = std::trunc(s);
  if (std::fabs(h) > 32767 || std::fabs(m) > 32767 || std::fabs(s) > 32767) return Err(CellError::Num);
  // Parts may exceed their usual ranges or be negative as long as the total is not: TIME(1,-30,0)
  // is 1800 seconds, half past midnight.
  const double total = h * 3600 + m * 60 + s;
  if (total < 0) return Err(CellError::Num);
  // Whole days are dropped, leaving a fraction of a day below 1. TIME(25,0,0) is 90000 seconds,
  // which wraps to 3600 and so to 1/24.
  return std::fmod(total, 86400.0) / 86400.0;
}

Variant Evaluator::NowOf(const Node&) {
  // The clock moves between reads: a result that reads it holds for this read alone.
  if (g_state) ++g_state->boundedMet;
  return platform::runtime::Now();
}

// ---- Texts.
Variant Evaluator::TextOf(const Node& n) {
  Variant x = Arg(n, 0);
  std::string format;
  Variant error;
  if (x.IsError()) return x;
  if (!TextArg(n, 1, format, error)) return error;
  double d;
  // Logical values are kept away from the number format and come out as their text, as does a
  // value that does not read as a number.
  if (x.Type() != VarType::Boolean && Number(x, d)) return FormatValue(Variant(d), format);
  return Text(x);
}

Variant Evaluator::ValueOf(const Node& n) {
  Variant x = Arg(n, 0);
  if (x.IsError()) return x;
  if (x.IsEmpty()) return 0.0;
  if (!x.IsString()) return IsNumberValue(x) ? Variant(CDbl(x)) : Err(CellError::Value);
  // A text as the cell would read it typed: a number, a percentage, an amount, a date or a time.
  if (const auto d = TextNumber(x.AsString())) return *d;
  return Err(CellError::Value);
}

Variant Evaluator::Left(const Node& n) {
  std::string t;
  double k;
  Variant error;
  if (!TextArg(n, 0, t, error) || !NumberArg(n, 1, k, error, 1)) return error;
  if (k < 0) return Err(CellError::Value);
  // The limit keeps the cast in range, and the cast cuts fractions: 2.9 characters means 2. A
  // count beyond the text takes all of it.
  return t.substr(0, ByteOf(t, static_cast<std::size_t>(std::min(k, 1e9))));
}

Variant Evaluator::Mid(const Node& n) {
  std::string t;
  double start, k;
  Variant error;
  if (!TextArg(n, 0, t, error) || !NumberArg(n, 1, start, error) || !NumberArg(n, 2, k, error)) return error;
  start = std::trunc(start);
  if (start < 1 || k < 0) return Err(CellError::Value);
  // A start past the end gives t.size(), for which substr returns an empty text instead of
  // throwing. For MID("café!",4,1), from is 3 and to is 5, the two bytes of "é".
  const std::size_t from = ByteOf(t, static_cast<std::size_t>(std::min(start - 1, 1e9)));
  const std::size_t to = from + ByteOf(t.substr(from), static_cast<std::size_t>(std::min(k, 1e9)));
  return t.substr(from, to - from);
}

Variant Evaluator::Len(const Node& n) {
  std::string t;
  Variant error;
  if (!TextArg(n, 0, t, error)) return error;
  return static_cast<double>(Characters(t));
}

Variant Evaluator::Concatenate(const Node& n) {
  std::string out;
  for (std::size_t i = 0; i < n.args.size(); ++i) {
    std::string t;
    Variant error;
    if (!TextArg(n, i, t, error)) return error;
    out += t;
  }
  return out;
}

Variant Evaluator::Trim(const Node& n) {
  std::string t;
  Variant error;
  if (!TextArg(n, 0, t, error)) return error;
  // Spaces at either end go, runs inside become one.
  std::string out;
  for (char c : t) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Variant Evaluator::UpperOf(const Node& n) {
  std::string t;
  Variant error;
  if (!TextArg(n, 0, t, error)) return error;
  // Only the ASCII letters change. Bytes of longer UTF-8 characters lie outside a to z, so
  // accented letters stay as they are and no sequence is damaged.
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

// ---- Logic and information.
Variant Evaluator::EachLogical(const Node& n, const std::function<void(bool)>& each) {
  bool any = false;
  for (const Node& a : n.args) {
    if (a.kind == NK::Missing) continue;
    const Val v = Eval(a);
    auto take = [&](const Variant& x, bool direct) -> Variant {
      if (x.IsError()) return x;
      if (x.IsEmpty() || (x.IsString() && !direct)) return Variant();
      double d;
      if (!Number(x, d)) return Err(CellError::Value);
      any = true;
      each(d != 0);
      return Variant();
    };
    if (v.isRef) {
      for (std::int32_t i = 0; i < v.rect.RowCount(); ++i)
        for (std::int32_t j = 0; j < v.rect.ColumnCount(); ++j) {
          Variant e = take(At(v, i, j), false);
          if (e.IsError()) return e;
        }
    } else {
      // A text given directly is no logical value.
      if (v.v.IsString()) return Err(CellError::Value);
      Variant e = take(v.v, true);
      if (e.IsError()) return e;
    }
  }
  if (!any) return Err(CellError::Value);
  return Variant();
}

Variant Evaluator::Logical(const Node& n, bool all) {
  bool result = all;
  // There is no early end once the outcome is settled: the later arguments are still read, so
  // AND(FALSE,NA()) is #N/A and not FALSE.
  Variant error = EachLogical(n, [&](bool b) { result = all ? result && b : result || b; });
  if (error.IsError()) return error;
  return result;
}

Variant Evaluator::And(const Node& n) { return Logical(n, true); }

Variant Evaluator::Or(const Node& n) { return Logical(n, false); }

Variant Evaluator::Not(const Node& n) {
  // A text reads as a logical value ("TRUE", "false") or as a number.
  const Variant x = Arg(n, 0);
  if (x.IsString() && (EqualNoCase(x.AsString(), "TRUE") || EqualNoCase(x.AsString(), "FALSE")))
    return !EqualNoCase(x.AsString(), "TRUE");
  double d;
  Variant error;
  if (!Operand(x, d, error)) return error;
  return d == 0;
}

Variant Evaluator::IfError(const Node& n) {
  const Variant x = Arg(n, 0);
  if (!x.IsError()) return x.IsEmpty() ? Variant(0.0) : x;
  // The replacement is evaluated only when the first argument is an error. It is returned even if
  // it is an error itself.
  const Variant y = Arg(n, 1);
  return y.IsEmpty() ? Variant(0.0) : y;
}

Variant Evaluator::IsNa(const Node& n) {
  const Variant x = Arg(n, 0);
  return x.IsError() && x.AsErrorCode() == static_cast<std::int32_t>(CellError::NA);
}

Variant Evaluator::IsText(const Node& n) { return Arg(n, 0).IsString(); }

Variant Evaluator::IsBlank(const Node& n) {
  const Val v = RefArg(n, 0);
  if (!v.isRef) return false;
  // Looks at the stored cell, not its result: a cell whose formula yields an empty text is not
  // blank. For a larger range only the top left cell counts.
  const Cell* c = v.sheet->Store().Get(v.rect.top, v.rect.left);
  return !c || (c->formula.empty() && c->value.IsEmpty());
}

// ---- Numbers.
Variant Evaluator::Int(const Node& n) {
  double d;
  Variant error;
  if (!NumberArg(n, 0, d, error)) return error;
  // Rounds down, not towards zero: INT(-2.5) is -3 where TRUNC(-2.5) is -2.
  return std::floor(d);
}

Variant Evaluator::Mod(const Node& n) {
  double x, y;
  Variant error;
  if (!NumberArg(n, 0, x, error) || !NumberArg(n, 1, y, error)) return error;
  if (y == 0) return Err(CellError::Div0);
  // The quotient's floor, where a quotient a rounding short of a whole number counts as it.
  const double q = x / y, whole = std::round(q);
  const double times = std::fabs(q - whole) <= 1e-15 * std::max(1.0, std::fabs(q)) ? whole : std::floor(q);
  const double r = x - y * times;
  // What floating point leaves of an exact multiple, or a remainder of the divisor's size.
  if (std::fabs(r) >= std::fabs(y) || std::fabs(r) < std::fabs(y) * 1e-15) return 0.0;
  return Checked(r);
}

Variant Evaluator::RoundUp(const Node& n) { return Rounded(n, Rounding::Up, false); }

Variant Evaluator::RoundDown(const Node& n) { return Rounded(n, Rounding::Down, false); }

Variant Evaluator::Trunc(const Node& n) { return Rounded(n, Rounding::Down, true); }

Variant Evaluator::Sign(const Node& n) {
  double d;
  Variant error;
  if (!NumberArg(n, 0, d, error)) return error;
  return d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0;
}

Variant Evaluator::Median(const Node& n) {
  // The list is taken by value because nth_element reorders it, and Aggregate hands out its own
  // list as const elsewhere.
  return Aggregate(n, false, [](std::vector<double> xs) {
    if (xs.empty()) return Err(CellError::Num);
    const std::size_t h = xs.size() / 2;
    std::nth_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(h), xs.end());
    const double upper = xs[h];
    if (xs.size() % 2) return Variant(upper);
    // nth_element leaves the h smallest numbers, unordered, before position h, so their largest is
    // the lower middle. For 1, 3, 5, 9 that is 3 beside the upper 5, giving 4. Halving before
    // adding avoids overflow for huge values.
    const double lower = *std::max_element(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(h));
    return Checked(lower / 2 + upper / 2);
  });
}

Variant Evaluator::StDev(const Node& n) {
  return Aggregate(n, false, [](const std::vector<double>& xs) {
    // The sum of squares is divided by one less than the count, so a single number has no result.
    // For 2, 4, 6 the squares add up to 8, and the root of 8 / 2 is 2.
    if (xs.size() < 2) return Err(CellError::Div0);
    const double mean = std::accumulate(xs.begin(), xs.end(), 0.0) / static_cast<double>(xs.size());
    double squares = 0;
    for (double x : xs) squares += (x - mean) * (x - mean);
    return Checked(std::sqrt(squares / static_cast<double>(xs.size() - 1)));
  });
}

// ---- Finance.
Variant Evaluator::Pmt(const Node& n) {
  double rate, periods, present, future, type;
  Variant error;
  if (!NumberArg(n, 0, rate, error) || !NumberArg(n, 1, periods, error) || !NumberArg(n, 2, present, error) ||
      !NumberArg(n, 3, future, error) || !NumberArg(n, 4, type, error))
    return error;
  if (periods == 0) return Err(CellError::Num);
  // The general formula would divide 0 by 0 here, so without interest the amount is simply spread:
  // 1200 over 12 periods is -100. The sign is opposite to that of the amount received.
  if (rate == 0) return Checked(-(present + future) / periods);
  // Growth as exp(n log1p(rate)): exact to the last digits for small rates.
  const double log = std::log1p(rate);
  // A type other than 0 puts payments at the start of each period. Its divisor equals the ordinary
  // one times 1 + rate, since each payment earns interest for one period more.
  const double payment =
      type != 0
          ? (future + present * std::exp(periods * log)) * rate / (std::expm1((periods + 1) * log) - rate)
          : (future + present * std::exp(periods * log)) * rate / std::expm1(periods * log);
  return Checked(-payment);
}

Variant Evaluator::Npv(const Node& n) {
  double rate;
  Variant error;
  if (!NumberArg(n, 0, rate, error)) return error;
  if (rate == -1) return Err(CellError::Div0);
  // The values in order: argument by argument, a range row by row.
  std::vector<double> xs;
  for (std::size_t i = 1; i < n.args.size(); ++i) {
    const Val v = RefArg(n, i);
    // A single value or a single row can go through Collect, whose column by column order is then
    // the order wanted. The copy of the node holds this one argument, so the rate and the other
    // arguments are not collected with it.
    if (!v.isRef || v.rect.RowCount() == 1) {
      Node one = n;
      one.args = {n.args[i]};
      if (!Collect(one, xs, error, false)) return error;
      continue;
    }
    // Collect would read a range of several rows down each column first. The order decides how far
    // a value is discounted, so these are read across the rows here.
    for (std::int32_t r = 0; r < v.rect.RowCount(); ++r)
      for (std::int32_t c = 0; c < v.rect.ColumnCount(); ++c) {
        Variant x = At(v, r, c);
        double d = 0;
        const Counted kind = CountAsNumber(x, false, d);
        if (kind == Counted::Error) return x;
        if (kind == Counted::Number) xs.push_back(d);
      }
  }
  double total = 0, factor = 1;
  // The factor grows before the division, so the first value is already discounted by one period:
  // NPV(0.1,110) is 100.
  for (double x : xs) total += x / (factor *= 1 + rate);
  return Checked(total);
}

Variant Evaluator::Irr(const Node& n) {
  Node values = n;
  // Only the first argument holds the cash flows; the second, if present, is the guess and must
  // not be collected among them.
  values.args.resize(1);
  std::vector<double> xs;
  Variant error;
  if (!Collect(values, xs, error, false)) return error;
  double guess;
  if (!NumberArg(n, 1, guess, error, 0.1)) return error;
  const bool positive = std::any_of(xs.begin(), xs.end(), [](double x) { return x > 0; });
  const bool negative = std::any_of(xs.begin(), xs.end(), [](double x) { return x < 0; });
  // Without both a payment and a receipt, the net present value has no rate above -100% at which
  // it crosses zero.
  if (!positive || !negative) return Err(CellError::Num);
  // Newton's method on the net present value, from the guess.
  double r = guess;
  for (int iteration = 0; iteration < 100; ++iteration) {
    // One pass gives the value at rate r and its derivative. Term i is x / (1 + r)^i with slope -i
    // * x / (1 + r)^(i + 1), and factor holds (1 + r)^i. The first flow is not discounted, unlike
    // in NPV. For -100 and 110 at 0.1 the value is 0 up to rounding, so the guess is the answer.
    double value = 0, slope = 0, factor = 1;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      value += xs[i] / factor;
      slope -= static_cast<double>(i) * xs[i] / (factor * (1 + r));
      factor *= 1 + r;
    }
    // Newton's step divides by the slope, and a guess of -1 makes the factor 0 and the sums
    // infinite or undefined. Both end in #NUM!.
    if (slope == 0 || !std::isfinite(value) || !std::isfinite(slope)) return Err(CellError::Num);
    double next = r - value / slope;
    if (!std::isfinite(next)) return Err(CellError::Num);
    // A step past -100% goes halfway there instead: the rate stays one whose factors are positive.
    if (next <= -1) next = (r - 1) / 2;
    // The tolerance is absolute for rates up to 1 and relative above, so large rates can settle
    // too. If 100 rounds do not settle, the result is #NUM!.
    if (std::fabs(next - r) <= 1e-12 * std::max(1.0, std::fabs(next))) return next;
    r = next;
  }
  return Err(CellError::Num);
}

namespace {

// The functions the host computes itself.
const Builtin kBuiltins[] = {
    {"SUM", 1, kMaxArguments, &Evaluator::Sum},
    {"MIN", 1, kMaxArguments, &Evaluator::Min},
    {"MAX", 1, kMaxArguments, &Evaluator::Max},
    {"AVERAGE", 1, kMaxArguments, &Evaluator::Average},
    {"COUNT", 1, kMaxArguments, &Evaluator::Count},
    {"ABS", 1, 1, &Evaluator::Abs},
    {"ROUND", 2, 2, &Evaluator::Round},
    {"IF", 2, 3, &Evaluator::If},
    {"NA", 0, 0, &Evaluator::NotAvailable},
    {"ISERROR", 1, 1, &Evaluator::IsError},
    {"ISNUMBER", 1, 1, &Evaluator::IsNumber},
    {"TRUE", 0, 0, &Evaluator::True},
    {"FALSE", 0, 0, &Evaluator::False},
    {"VLOOKUP", 3, 4, &Evaluator::VLookup},
    {"HLOOKUP", 3, 4, &Evaluator::HLookup},
    {"MATCH", 2, 3, &Evaluator::Match},
    {"SUMIF", 2, 3, &Evaluator::SumIf},
    {"COUNTIF", 2, 2, &Evaluator::CountIf},
    {"AVERAGEIF", 2, 3, &Evaluator::AverageIf},
    {"SUMIFS", 3, kMaxArguments, &Evaluator::SumIfs},
    {"COUNTIFS", 2, kMaxArguments, &Evaluator::CountIfs},
    {"SUMPRODUCT", 1, kMaxArguments, &Evaluator::SumProduct},
    {"DATE", 3, 3, &Evaluator::DateOf},
    {"YEAR", 1, 1, &Evaluator::Year},
    {"MONTH", 1, 1, &Evaluator::Month},
    {"DAY", 1, 1, &Evaluator::Day},
    {"WEEKDAY", 1, 2, &Evaluator::Weekday},
    {"TIME", 3, 3, &Evaluator::TimeOf},
    {"NOW", 0, 0, &Evaluator::NowOf},
    {"TEXT", 2, 2, &Evaluator::TextOf},
    {"VALUE", 1, 1, &Evaluator::ValueOf},
    {"INT", 1, 1, &Evaluator::Int},
    {"MOD", 2, 2, &Evaluator::Mod},
    {"ROUNDUP", 2, 2, &Evaluator::RoundUp},
    {"ROUNDDOWN", 2, 2, &Evaluator::RoundDown},
    {"TRUNC", 1, 2, &Evaluator::Trunc},
    {"SIGN", 1, 1, &Evaluator::Sign},
    {"AND", 1, kMaxArguments, &Evaluator::And},
    {"OR", 1, kMaxArguments, &Evaluator::Or},
    {"NOT", 1, 1, &Evaluator::Not},
    {"IFERROR", 2, 2, &Evaluator::IfError},
    {"ISNA", 1, 1, &Evaluator::IsNa},
    {"ISTEXT", 1, 1, &Evaluator::IsText},
    {"ISBLANK", 1, 1, &Evaluator::IsBlank},
    {"LEFT", 1, 2, &Evaluator::Left},
    {"MID", 3, 3, &Evaluator::Mid},
    {"LEN", 1, 1, &Evaluator::Len},
    {"CONCATENATE", 1, kMaxArguments, &Evaluator::Concatenate},
    {"TRIM", 1, 1, &Evaluator::Trim},
    {"UPPER", 1, 1, &Evaluator::UpperOf},
    {"MEDIAN", 1, kMaxArguments, &Evaluator::Median},
    {"STDEV", 1, kMaxArguments, &Evaluator::StDev},
    {"PMT", 3, 5, &Evaluator::Pmt},
    {"NPV", 2, kMaxArguments, &Evaluator::Npv},
    {"IRR", 1, 2, &Evaluator::Irr},
    {"ROW", 0, 1, &Evaluator::RowOf},
    {"INDEX", 2, 4, nullptr, &Evaluator::Index},
    {"CHOOSE", 2, kMaxArguments, nullptr, &Evaluator::Choose},
    {"INDIRECT", 1, 2, nullptr, &Evaluator::Indirect},
    {"OFFSET", 3, 5, nullptr, &Evaluator::Offset},
};

}  // namespace

// Joins this table's names with those AddMoreBuiltinNames supplies, then sorts the whole, so the
// order of the tables does not show in the result.
std::vector<std::string> BuiltinFunctionNames() {
  std::vector<std::string> out;
  for (const Builtin& b : kBuiltins) out.emplace_back(b.name);
  AddMoreBuiltinNames(out);
  std::sort(out.begin(), out.end());
  return out;
}

const Builtin* FindBuiltin(std::string_view name) {
  // Functions newer than the format's first version are written "_xlfn.XOR" in its files.
  if (name.size() > 6 && EqualNoCase(name.substr(0, 6), "_xlfn.")) name.remove_prefix(6);
  // Names compare without case, and this table is searched before the other one, so an entry here
  // wins over one of the same name there. The pointer refers to the static table and stays valid
  // while the program runs.
  for (const Builtin& b : kBuiltins)
    if (EqualNoCase(name, b.name)) return &b;
  return FindMoreBuiltin(name);
}

}  // namespace platform::host::detail
