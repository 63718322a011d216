// The statistics of the second table: LARGE, SMALL, RANK, VAR, MODE, PERCENTILE, QUARTILE, and
// SUBTOTAL over plain ranges.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "formula_evaluator.h"
#include "platform/automation/convert.h"
#include "platform/host/worksheet.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

// The worksheet functions here gather numbers from a call's arguments into a vector, return the
// error if gathering fails, and then work on that vector alone. Where an argument such as k or the
// order steers the result, it is kept apart from the data. SUBTOTAL walks its ranges itself, since
// whether a cell counts depends on its row and its formula. Mean divides by the count unguarded,
// so callers rule out an empty vector first.
double Mean(const std::vector<double>& xs) {
  return std::accumulate(xs.begin(), xs.end(), 0.0) / static_cast<double>(xs.size());
}

// The sum of squared deviations over (count - 1) for a sample, over count for a population.
Variant Variance(const std::vector<double>& xs, bool sample) {
  // Also keeps the divisor below from being zero. For 2, 4, 6 the mean is 4 and the squares add up
  // to 8, giving 8 / 2 = 4 for a sample and 8 / 3 for a population.
  if (xs.size() < (sample ? 2u : 1u)) return Err(CellError::Div0);
  const double mean = Mean(xs);
  double squares = 0;
  for (double x : xs) squares += (x - mean) * (x - mean);
  const double v = squares / static_cast<double>(xs.size() - (sample ? 1 : 0));
  return std::isfinite(v) ? Variant(v) : Err(CellError::Num);
}

// A formula that calls SUBTOTAL anywhere: the cell a SUBTOTAL of a range leaves out.
bool CallsSubtotal(const Node& n) {
  if (n.kind == NK::Call && n.prefix.empty() && EqualNoCase(n.text, "SUBTOTAL")) return true;
  return std::any_of(n.args.begin(), n.args.end(), CallsSubtotal);
}

}  // namespace

// Collects from a copy of the call cut down to its first argument, so that k is not taken for
// data. On false, the caller returns `error`.
bool Evaluator::FirstNumbers(const Node& n, std::vector<double>& xs, Variant& error) {
  Node first = n;
  first.args.resize(1);
  return Collect(first, xs, error, false);
}

Variant Evaluator::Kth(const Node& n, bool largest) {
  std::vector<double> xs;
  Variant error;
  double k;
  if (!FirstNumbers(n, xs, error) || !NumberArg(n, 1, k, error)) return error;
  k = std::trunc(k);
  if (k < 1 || k > static_cast<double>(xs.size())) return Err(CellError::Num);
  // k counts from 1, `at` from 0. A partial ordering is enough to put the right number there:
  // LARGE of 4, 9, 7 with k = 2 looks at place 1 and finds 7.
  const auto at = static_cast<std::ptrdiff_t>(k) - 1;
  if (largest)
    std::nth_element(xs.begin(), xs.begin() + at, xs.end(), std::greater<double>());
  else
    std::nth_element(xs.begin(), xs.begin() + at, xs.end());
  return xs[static_cast<std::size_t>(at)];
}

Variant Evaluator::Large(const Node& n) { return Kth(n, true); }

Variant Evaluator::Small(const Node& n) { return Kth(n, false); }

Variant Evaluator::RankOf(const Node& n) {
  double x, order;
  Variant error;
  if (!NumberArg(n, 0, x, error) || !NumberArg(n, 2, order, error, 0)) return error;
  const Val ref = RefArg(n, 1);
  if (!ref.isRef) return ref.v.IsError() ? ref.v : Err(CellError::Value);
  Node values = n;
  values.args.erase(values.args.begin());
  values.args.resize(1);
  std::vector<double> xs;
  if (!Collect(values, xs, error, false)) return error;
  if (std::find(xs.begin(), xs.end(), x) == xs.end()) return Err(CellError::NA);
  // Counting only the numbers strictly ahead gives equal numbers the same rank: in 10, 20, 20, 30
  // with order 0, both 20s get 2 and 10 gets 4.
  const auto before =
      std::count_if(xs.begin(), xs.end(), [&](double y) { return order != 0 ? y < x : y > x; });
  return static_cast<double>(before + 1);
}

Variant Evaluator::Var(const Node& n) {
  std::vector<double> xs;
  Variant error;
  if (!Collect(n, xs, error, false)) return error;
  return Variance(xs, true);
}

Variant Evaluator::Mode(const Node& n) {
  std::vector<double> xs;
  Variant error;
  if (!Collect(n, xs, error, false)) return error;
  // The most frequent number; of several, the one met first.
  double best = 0;
  std::size_t most = 1;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    // Counting from i onwards gives the full count at a number's first place and less at its later
    // ones, so with the strict test below a tie stays with the earlier number: 3, 5, 5, 3 gives 3.
    const auto k =
        static_cast<std::size_t>(std::count(xs.begin() + static_cast<std::ptrdiff_t>(i), xs.end(), xs[i]));
    if (k > most) most = k, best = xs[i];
  }
  return most > 1 ? Variant(best) : Err(CellError::NA);
}

Variant Evaluator::Quantile(const Node& n, double scale) {
  std::vector<double> xs;
  Variant error;
  double k;
  if (!FirstNumbers(n, xs, error) || !NumberArg(n, 1, k, error)) return error;
  if (scale != 1) k = std::trunc(k);
  // Brings k to a fraction of 1: quartile 1 becomes 0.25. Over 1, 2, 3, 4 that is rank 0.75, so
  // the result is 1 + 0.75 * 1 = 1.75.
  k /= scale;
  // Must come before the rank: with no numbers, size() - 1 would wrap round, and k outside 0 to 1
  // would index past the ends.
  if (xs.empty() || k < 0 || k > 1) return Err(CellError::Num);
  std::sort(xs.begin(), xs.end());
  // Between the two numbers around rank k (n - 1), in proportion.
  const double rank = k * static_cast<double>(xs.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(rank));
  const double part = rank - std::floor(rank);
  if (low + 1 >= xs.size() || part == 0) return xs[low];
  return Checked(xs[low] + part * (xs[low + 1] - xs[low]));
}

Variant Evaluator::Percentile(const Node& n) { return Quantile(n, 1); }

Variant Evaluator::Quartile(const Node& n) { return Quantile(n, 4); }

Variant Evaluator::Subtotal(const Node& n) {
  double code;
  Variant error;
  if (!NumberArg(n, 0, code, error)) return error;
  code = std::trunc(code);
  // Negated so that NaN fails too, before the conversion to int.
  if (!(code >= 1 && code <= 111)) return Err(CellError::Value);
  const bool visibleOnly = code > 100;
  // Codes 101 to 111 are functions 1 to 11 with hidden rows left out: 109 becomes 9, the sum, over
  // visible rows. Codes 12 to 100 are refused below.
  const int fn = static_cast<int>(visibleOnly ? code - 100 : code);
  if (fn < 1 || fn > 11 || (code > 11 && code < 101)) return Err(CellError::Value);
  std::vector<double> xs;
  double filled = 0;  // COUNTA's count
  for (std::size_t i = 1; i < n.args.size(); ++i) {
    const Node& a = n.args[i];
    if (a.kind == NK::Missing) continue;
    const Val v = Eval(a);
    // The counts pass over errors; every other function stops at the first.
    const bool counting = fn == 2 || fn == 3;
    if (!v.isRef) {
      if (v.v.IsError() && !counting) return v.v;
      double d = 0;
      if (CountAsNumber(v.v, true, d) == Counted::Number) xs.push_back(d);
      ++filled;
      continue;
    }
    Worksheet& ws = *v.sheet;
    const Rect& r = v.rect;
    for (std::int32_t c = r.left; c <= r.right; ++c) {
      const auto& col = ws.Store().ColumnCells(c);
      for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it) {
        const Cell& cell = it->second;
        if (visibleOnly && ws.RowHidden(it->first)) continue;
        // Keeps a total over subtotals from counting twice: 10, 20 and their subtotal 30 add up to
        // 30, not 60.
        if (!cell.formula.empty() && CallsSubtotal(cell.formula.get()->root)) continue;
        Variant x = cell.formula.empty() ? cell.value : CellResult(ws, it->first, c);
        if (x.IsError() && !counting) return x;
        // A formula counts as filled even when its result is empty.
        if (!x.IsEmpty() || !cell.formula.empty()) ++filled;
        double d = 0;
        if (CountAsNumber(x, false, d) == Counted::Number) xs.push_back(d);
      }
    }
  }
  const double count = static_cast<double>(xs.size());
  switch (fn) {
    case 1:
      return xs.empty() ? Err(CellError::Div0) : Checked(Mean(xs));
    case 2:
      return count;
    case 3:
      return filled;
    case 4:
      return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    case 5:
      return xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
    case 6:
      return xs.empty() ? 0.0
                        : Checked(std::accumulate(xs.begin(), xs.end(), 1.0, std::multiplies<double>()));
    case 7:
    case 8: {
      const Variant v = Variance(xs, fn == 7);
      return v.IsError() ? v : Variant(std::sqrt(CDbl(v)));
    }
    case 9:
      return Checked(std::accumulate(xs.begin(), xs.end(), 0.0));
    default:
      return Variance(xs, fn == 10);
  }
}

}  // namespace platform::host::detail
