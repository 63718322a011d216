// Helpers shared by the oscillator sources: method letters and the Double forms of the
// oscillators that other methods build on. Each Double form performs the element path's
// operations in the element path's order, so both paths give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/plain.h"
#include "platform/automation/variant.h"

namespace tavex::detail {

// The method letter, compared as text with both cases, in upper case; 0 for anything else.
char MethodLetter(const platform::automation::Variant& v, const char* letters);

// A threshold the Double forms can compare with: a finite Double, an Integer or a Long.
bool PlainThreshold(const platform::automation::Variant& v, double& out);

// The RSI of a gain total and a loss total: 100 without losses (50 without either), else
// 100 - 100 / (U / D + 1).
inline double Rsi(double u, double d) {
  if (d == 0) return u == 0 ? 50.0 : 100.0;
  return 100.0 - 100.0 / (u / d + 1.0);
}

// Wilder's RSI of x[0 .. n) with period lag (2 <= lag <= n) into out[0 .. n): out[lag - 1] from
// the first lag - 1 changes, out[lag] from the first lag, then smoothed. Slots before lag - 1
// are left as they are.
void WilderSlots(const double* x, std::size_t n, std::int32_t lag, double* out);

// Cutler's RSI: out[p] for p >= lag - 1 is the RSI of the lag - 1 changes ending at x[p].
void CutlerSlots(const double* x, std::size_t n, std::int32_t lag, double* out);

// An average kernel's work array as slots, for an input of n points and an output of the same
// length numbered from 1: 'M' simple (0 before point lag: the empty elements), 'E' exponential
// (mark::Integer(0) before point lag and for an average of 0), 'L' linear-weighted. False when
// a value is not finite (the element path then decides).
bool AverageSlots(char letter, const std::vector<double>& x, std::int32_t lag, std::vector<double>& out);

// The slowed stochastic of high, low and close (n points each, numbered from 1) into out:
// Null through point lag + slowing, then 100 x (distance sum / range sum), mark::Integer(0)
// for a range sum of 0. Needs 2 <= lag, 1 <= slowing, lag + slowing + 1 <= n.
bool StochasticSlots(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                     std::int32_t lag, std::int32_t slowing, std::vector<double>& out);

// The ultimate oscillator of n >= 28 bars into out: slots 28 on hold the value, or Null where a
// period's true ranges sum to 0; slots before are left. False when a value is not finite.
bool UltimateSlots(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                   std::vector<double>& out);

}  // namespace tavex::detail
