// Arrays inside functions: where a formula takes arrays (SUMPRODUCT's arguments), a function of
// single values given a range gives an array of its results (LEN(B1:B3) the three lengths),
// and an aggregate takes the array of an expression (SUM(C1:C3*2)).
#include <algorithm>
#include <cmath>
#include <string_view>

#include "formula_evaluator.h"
#include "platform/automation/convert.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

// The built-ins every argument of which is one value.
constexpr std::string_view kSingleValued[] = {
    "ABS",       "ROUND",   "IF",      "ISERROR", "ISNUMBER",    "DATE",   "YEAR",       "MONTH",
    "DAY",       "WEEKDAY", "TIME",    "TEXT",    "VALUE",       "INT",    "MOD",        "ROUNDUP",
    "ROUNDDOWN", "TRUNC",   "SIGN",    "NOT",     "IFERROR",     "ISNA",   "ISTEXT",     "LEFT",
    "MID",       "LEN",     "TRIM",    "UPPER",   "CONCATENATE", "RIGHT",  "SUBSTITUTE", "FIND",
    "SEARCH",    "LOWER",   "PROPER",  "REPT",    "EXACT",       "FIXED",  "DATEVALUE",  "TIMEVALUE",
    "DATEDIF",   "EDATE",   "EOMONTH", "HOUR",    "MINUTE",      "SECOND", "CEILING",    "FLOOR",
    "SQRT",      "FV",      "PV",      "ISERR",   "ERROR.TYPE",
};

}  // namespace

// Works out functions and expressions over whole arrays as well as single values.
// TakesSingleValues and ArrayExpression judge a node by its shape, without computing it.
// CollectArray flattens a computed array into the numbers an aggregate needs, while ElementWise
// runs a built-in position by position, placing that position's arguments in bound_, where Bound
// finds them by node address. Rows alike down to the end are held once, at the row given by tail,
// so a long blank column need not be visited cell by cell.
bool Evaluator::TakesSingleValues(const Node& n) {
  if (n.kind != NK::Call || !n.prefix.empty()) return false;
  std::string_view name = n.text;
  // Only the leading underscore is checked before six characters go, and the comparison after it
  // is case-sensitive, so the name must be in capitals.
  if (name.size() > 6 && name[0] == '_') name.remove_prefix(6);
  return std::find(std::begin(kSingleValued), std::end(kSingleValued), name) != std::end(kSingleValued);
}

// Goes by the node's kind alone, so C1*2 gives true though its result is one cell. Parentheses
// take the answer of what they enclose.
bool Evaluator::ArrayExpression(const Node& a) {
  switch (a.kind) {
    case NK::Paren:
      return ArrayExpression(a.args[0]);
    case NK::Binary:
    case NK::Sign:
    case NK::Percent:
      return true;
    case NK::Call:
      return TakesSingleValues(a);
    default:
      return false;
  }
}

// On false, error is set and out may already hold the numbers met before it.
bool Evaluator::CollectArray(const Node& a, std::vector<double>& out, Variant& error, bool skipErrors) {
  // An expression's array counts as a range's cells do; a single value as one given directly.
  const Matrix m = ArrayOf(a);
  const bool single = m.rows == 1 && m.cols == 1;
  for (std::int32_t i = 0; i < m.Held(); ++i)
    for (std::int32_t j = 0; j < m.cols; ++j) {
      const Variant& x = m.at(i, j);
      double d = 0;
      const Counted kind = CountAsNumber(x, single, d);
      // A held row can stand for several alike, so its number goes in once per row it stands for;
      // adding it once would upset sums and counts.
      if (kind == Counted::Number) out.insert(out.end(), static_cast<std::size_t>(m.Weight(i)), d);
      // A value that is no number is passed over inside a larger array, but as the only value it
      // gives #VALUE! unless skipErrors is set.
      if (kind == Counted::Error || (kind == Counted::NotNumber && single)) {
        if (skipErrors) continue;
        error = kind == Counted::Error ? x : Err(CellError::Value);
        return false;
      }
    }
  return true;
}

// Gives the first row from which all rows of the result are alike, or -1. With 10 rows, an
// argument of 4 rows and a full-length one whose tail is 6, the answer is 6. One-row arguments
// repeat down the result and so set no limit.
std::int32_t Evaluator::SharedTail(const std::vector<const Matrix*>& ms, std::int32_t rows) {
  std::int32_t from = 0;
  for (const Matrix* m : ms) {
    if (m->rows == 1) continue;
    if (m->rows < rows) {  // the rows past its own are #N/A alike
      from = std::max(from, m->rows);
      continue;
    }
    if (m->tail < 0) return -1;
    from = std::max(from, m->tail);
  }
  // A tail made of the last row alone would save nothing, so it counts as none.
  return from < rows - 1 ? from : -1;
}

bool Evaluator::SameScalar(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case VarType::Empty:
      return true;
    case VarType::Boolean:
      return a.AsBoolean() == b.AsBoolean();
    case VarType::Double:
      // Zero and minus zero compare equal yet can give different results, so the sign must match
      // too.
      return a.AsDouble() == b.AsDouble() && std::signbit(a.AsDouble()) == std::signbit(b.AsDouble());
    default:
      return false;
  }
}

// Searches from the newest binding back, so an inner one hides an older one for the same node.
const Variant* Evaluator::Bound(const Node& n) const {
  for (auto it = bound_.rbegin(); it != bound_.rend(); ++it)
    if (it->first == &n) return &it->second;
  return nullptr;
}

Evaluator::Matrix Evaluator::ElementWise(const Node& n) {
  const Builtin* builtin = FindBuiltin(n.text);
  std::vector<Matrix> args;
  args.reserve(n.args.size());
  Matrix out;
  out.rows = out.cols = 1;
  for (const Node& a : n.args) {
    args.push_back(a.kind == NK::Missing ? Matrix{1, 1, {Variant()}} : ArrayOf(a));
    out.rows = std::max(out.rows, args.back().rows);
    out.cols = std::max(out.cols, args.back().cols);
  }
  // The product is taken in 64 bits, as two 32-bit counts could overflow before the limit is
  // tested.
  if (std::int64_t{out.rows} * out.cols > kMaxArrayCells) return Matrix{1, 1, {Err(CellError::Value)}};
  std::vector<const Matrix*> held;
  for (const Matrix& m : args) held.push_back(&m);
  out.tail = SharedTail(held, out.rows);
  // With a tail of 6 in 10 rows, rows 0 to 6 are computed and row 6 stands for 7 to 9 as well.
  const std::int32_t visit = out.tail >= 0 ? out.tail + 1 : out.rows;
  out.cells.reserve(static_cast<std::size_t>(visit) * static_cast<std::size_t>(out.cols));
  // Bindings below base belong to calls still under way and must be left alone.
  const std::size_t base = bound_.size();
  // Runs of equal arguments (the blank tail of a whole column) give the result once.
  std::vector<Variant> last;
  bool lastKnown = false;
  for (std::int32_t i = 0; i < visit; ++i)
    for (std::int32_t j = 0; j < out.cols; ++j) {
      // A position one argument lacks is #N/A, as in array arithmetic.
      bool outside = false;
      for (const Matrix& m : args)
        outside = outside || (m.rows != 1 && i >= m.rows) || (m.cols != 1 && j >= m.cols);
      if (outside) {
        out.cells.push_back(Err(CellError::NA));
        // The last cell is now #N/A, so the next position must not copy it as the result for equal
        // arguments.
        lastKnown = false;
        continue;
      }
      bool same = lastKnown;
      for (std::size_t k = 0; k < args.size(); ++k)
        if (n.args[k].kind != NK::Missing) {
          bound_.emplace_back(&n.args[k], args[k].at(i, j));
          // last is empty until a first result exists; same is false until then, which keeps
          // last[k] from being read.
          same = same && SameScalar(last[k], bound_.back().second);
        }
      if (same) {
        out.cells.push_back(out.cells.back());
      } else {
        out.cells.push_back((this->*builtin->compute)(n));
        last.assign(args.size(), Variant());
        // Omitted arguments were never bound, so b steps through bound_ separately from k. This
        // relies on compute leaving bound_ as it found it.
        for (std::size_t k = 0, b = base; k < args.size(); ++k)
          if (n.args[k].kind != NK::Missing) last[k] = bound_[b++].second;
        lastKnown = true;
      }
      bound_.resize(base);
    }
  return out;
}

}  // namespace platform::host::detail
