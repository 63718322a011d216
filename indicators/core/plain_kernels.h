// Double forms of the kernels that composite series methods call, for their plain-number paths:
// each gives exactly the values the kernel writes into a work array, with mark::Integer(0)
// where the kernel writes the Integer 0. Each returns false when an intermediate value is not
// finite (the element path then raises the error).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/plain.h"

namespace tavex::detail {

// A slot's value for further arithmetic: a mark of the Integer 0 counts as 0.
inline double Val(double slot) { return slot == slot ? slot : 0.0; }
// Whether the kernel wrote the Integer 0 there.
inline bool IsInt0(double slot) { return slot != slot; }

// ExpMvAvgSingle_ over the slots x[0 .. count) with period lag (>= 2) into out[0 .. count): 0 (Integer)
// before point lag, the average from there on (the Integer 0 when it is 0).
inline bool EmaSlots(const double* x, std::size_t count, std::int32_t lag, double* out) {
  const double alpha = 2.0 / (static_cast<double>(lag) + 1.0);
  const double keep = 1.0 - alpha;
  double ema = 0;
  bool finite = true;
  for (std::size_t p = 0; p < count; ++p) {
    ema = p == 0 ? Val(x[0]) : EmaStep(keep, ema, alpha, Val(x[p]));
    finite &= std::isfinite(ema);
    const bool reported = p > 0 && static_cast<std::int64_t>(p) + 1 >= lag;
    out[p] = reported && ema != 0.0 ? ema : mark::Integer(0);
  }
  return finite;
}

// ExpMvAvgDrob_ with the fraction alpha: 0 (a Double) at point 1, the average from point 2 on.
inline bool DrobSlots(const double* x, std::size_t count, double alpha, double* out) {
  const double keep = 1.0 - alpha;
  double ema = 0;
  bool finite = true;
  for (std::size_t p = 0; p < count; ++p) {
    if (p == 0) {
      ema = x[0];
      out[p] = 0.0;
    } else {
      ema = EmaStep(keep, ema, alpha, x[p]);
      out[p] = ema;
    }
    finite &= std::isfinite(ema);
  }
  return finite;
}

// Variant subtraction of two slots: the Integer 0 only when both are.
inline double SubSlots(double a, double b) {
  if (IsInt0(a) && IsInt0(b)) return mark::Integer(0);
  return Val(a) - Val(b);
}

// ExpMvAvgPrSingle_ over x[0 .. count) into out[0 .. count), input and output of one length:
// the Integer 0 before point lag, the plain average of the first lag points at point lag, then
// the average with the fraction kept in single precision (the Integer 0 wherever it is 0).
inline bool EmaPrSlots(const double* x, std::size_t count, std::int32_t lag, double* out) {
  const double alpha = static_cast<float>(2.0 / (static_cast<double>(lag) + 1.0));
  const auto l = static_cast<std::size_t>(lag);
  double s = 0;
  for (std::size_t p = 0; p < l && p < count; ++p) s = s + x[p];
  s = s / static_cast<double>(lag);
  bool finite = std::isfinite(s);
  for (std::size_t p = 0; p < count; ++p) {
    double value = 0;
    if (p + 1 == l) {
      value = s;
    } else if (p + 1 > l) {
      s = EmaPrStep(s, alpha, x[p]);
      finite &= std::isfinite(s);
      value = s;
    }
    out[p] = value != 0.0 ? value : mark::Integer(0);
  }
  return finite;
}

// LinWgtMvAvgSingle_ over x[0 .. count) into out[0 .. count): weights 1 (oldest) to lag (newest);
// the points before lag are left Empty.
inline bool LwmaSlots(const double* x, std::size_t count, std::int32_t lag, double* out) {
  const auto l = static_cast<std::size_t>(lag);
  std::uint64_t bad = 0;
  for (std::size_t p = 0; p + 1 < l && p < count; ++p) out[p] = mark::Empty();
  for (std::size_t w = 0; w + l <= count; ++w) {
    const double v =
        WeightedAverageOf<double>(lag, [&](std::int32_t k) { return x[w + static_cast<std::size_t>(k)]; });
    TrackFinite(bad, v);
    out[w + l - 1] = v;
  }
  return bad == 0;
}

// The moving averages of the series kernels, as the work array each writes for an input and an
// output of one length (Empty where the kernel writes nothing). False where the element path
// must decide: a period the kernel rejects, a value that is not finite.
enum class Average { Simple, Linear, Exponential, ExpPr };

inline bool AverageSlots(Average kind, const double* x, std::size_t count, std::int32_t lag, double* out) {
  if (lag < 2 || static_cast<std::size_t>(lag) > count) return false;
  const auto l = static_cast<std::size_t>(lag);
  switch (kind) {
    case Average::Simple:
      for (std::size_t p = 0; p + 1 < l; ++p) out[p] = mark::Empty();
      return WindowAverages(x, count - l + 1, l, out + l - 1);
    case Average::Linear:
      return LwmaSlots(x, count, lag, out);
    case Average::Exponential:
      return EmaSlots(x, count, lag, out);
    case Average::ExpPr:
      return EmaPrSlots(x, count, lag, out);
  }
  return false;
}

// The running extremes of the level methods over highs and lows of one length (at least one
// element each): each starts from its series' first element.
inline void PlainExtremes(const std::vector<double>& h, const std::vector<double>& l, double& maxH,
                          double& minL) {
  maxH = h[0];
  minL = l[0];
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (maxH < h[i]) maxH = h[i];
    if (minL > l[i]) minL = l[i];
  }
}

}  // namespace tavex::detail
