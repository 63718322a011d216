// Arrays inside functions: where a formula takes arrays (SUMPRODUCT's arguments), a function of
// single values given a range gives an array of its results (LEN(B1:B3) the three lengths),
// and an aggregate takes the array of an expression (SUM(C1:C3*2)).
#include <algorithm>
#include <string_view>

#include "formula_evaluator.h"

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

bool Evaluator::TakesSingleValues(const Node& n) {
  if (n.kind != NK::Call || !n.prefix.empty()) return false;
  std::string_view name = n.text;
  if (name.size() > 6 && name[0] == '_') name.remove_prefix(6);
  return std::find(std::begin(kSingleValued), std::end(kSingleValued), name) != std::end(kSingleValued);
}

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

bool Evaluator::CollectArray(const Node& a, std::vector<double>& out, Variant& error, bool skipErrors) {
  // An expression's array counts as a range's cells do; a single value as one given directly.
  const Matrix m = ArrayOf(a);
  for (const Variant& x : m.cells) {
    double d = 0;
    const Counted kind = CountAsNumber(x, m.cells.size() == 1, d);
    if (kind == Counted::Number) out.push_back(d);
    if (kind == Counted::Error || (kind == Counted::NotNumber && m.cells.size() == 1)) {
      if (skipErrors) continue;
      error = kind == Counted::Error ? x : Err(CellError::Value);
      return false;
    }
  }
  return true;
}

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
  if (std::int64_t{out.rows} * out.cols > kMaxArrayCells) return Matrix{1, 1, {Err(CellError::Value)}};
  out.cells.reserve(static_cast<std::size_t>(out.rows) * static_cast<std::size_t>(out.cols));
  const std::size_t base = bound_.size();
  // Whole columns are mostly blank cells: the result for blanks alone is computed once.
  bool blanksKnown = false;
  Variant blanks;
  for (std::int32_t i = 0; i < out.rows; ++i)
    for (std::int32_t j = 0; j < out.cols; ++j) {
      bool outside = false, allBlank = true;
      for (std::size_t k = 0; k < args.size(); ++k) {
        const Matrix& m = args[k];
        // A position one argument lacks is #N/A, as in array arithmetic.
        if ((m.rows != 1 && i >= m.rows) || (m.cols != 1 && j >= m.cols)) outside = true;
        if (n.args[k].kind != NK::Missing) {
          bound_.emplace_back(&n.args[k], m.at(i, j));
          allBlank = allBlank && bound_.back().second.IsEmpty();
        }
      }
      if (outside) {
        out.cells.push_back(Err(CellError::NA));
      } else if (allBlank && blanksKnown) {
        out.cells.push_back(blanks);
      } else {
        out.cells.push_back((this->*builtin->compute)(n));
        if (allBlank) blanks = out.cells.back(), blanksKnown = true;
      }
      bound_.resize(base);
    }
  return out;
}

}  // namespace platform::host::detail
