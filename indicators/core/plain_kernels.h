// Double forms of the kernels that composite series methods call, for their plain-number paths:
// each gives exactly the values the kernel writes into a work array, with mark::Integer(0)
// where the kernel writes the Integer 0. Each returns false when an intermediate value is not
// finite (the element path then raises the error).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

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
    if (p == 0) {
      ema = Val(x[0]);
    } else {
      const double a = keep * ema;
      const double b = alpha * Val(x[p]);
      ema = a + b;
    }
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
      const double a = keep * ema;
      const double b = alpha * x[p];
      ema = a + b;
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

}  // namespace tavex::detail
