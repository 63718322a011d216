// Vector forms of the oscillator kernels that run over long series: each performs, lane by lane,
// the element path's Double operations in the element path's order, so every vector width gives
// the same bits as the element path.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/fast_path.h"
#include "platform/automation/variant.h"

namespace tavex::detail {

// The expected extreme of one bar: X / 2 - L (high) or X / 2 - H (low), X the sum of the
// relation of the close to the open; each relation's value is formed and the one that holds
// is kept.
inline double DemarkExpected(double x1, double x2, double x3, bool below, bool above, bool equal,
                             double other) {
  const double t1 = below ? x1 / 2 - other : 0.0;
  const double t2 = above ? x2 / 2 - other : 0.0;
  const double t3 = equal ? x3 / 2 - other : 0.0;
  return (t1 + t2) + t3;
}

// Plus movement is the rise of the high when it exceeds the fall of the low, minus movement
// the fall of the low when it exceeds the rise of the high; true range the largest of the
// bar's range and its distances from the previous close.
struct Movement {
  double plus, minus, range;
};

inline Movement MovementOf(double h, double l, double hp, double lp, double cp) {
  const double up = h - hp, down = lp - l;
  Movement m{0, 0, 0};
  if (up > down && up > 0) m.plus = up;
  if (down > up && down > 0) m.minus = down;
  m.range = std::max({std::fabs(h - l), std::fabs(h - cp), std::fabs(l - cp)});
  return m;
}

// For tests: the widest vectors these kernels use (the processor's own limit still holds).
void SetOscillatorIsaLimit(Isa limit) noexcept;

// Whether the kernels below may read the inputs' and write the output's elements directly: the
// plain path is on, the output is a one-dimensional array of Variants, every input a
// one-dimensional array of Variants or Doubles, and none of them is the output itself.
bool DirectArrays(const platform::automation::Variant& out,
                  std::initializer_list<const platform::automation::Variant*> inputs) noexcept;

// The smoothed values of DMIADX20Single_ for three series at once: for each series x (n points,
// x[0] the first), s[i] for i = 1 .. n - 1 is element i of ExpMvAvgSingle_ over all of x with
// the period i + 1 (a 1-based run whose period is the point's own number), computed as that run
// computes it: seeded with x[0], then ema := (1 - a) x ema + a x x[k] with a = 2 / (period + 1),
// up to point i; 0 where that is 0. s[0] := 0. Each value is its own run, so the cost grows with
// n x n / 2; the runs go side by side in vector lanes.
void GrowingPeriodRuns(const double* const x[3], std::size_t n, double* const s[3]);

// DeMark's expected extreme of the next bar straight from Variant elements to Variant outputs:
// out[i] := the value of bar i - 1 (the expected high when `high`, else the expected low) for
// i = 1 .. n - 1; out[0] is left. False when an element read is no finite Double or a value (or
// any of the three candidate sums) is not finite: outputs written up to there stay written.
bool DemarkVariants(const platform::automation::Variant* open, const platform::automation::Variant* high,
                    const platform::automation::Variant* low, const platform::automation::Variant* close,
                    std::size_t n, bool expectedHigh, platform::automation::Variant* out);

// The movements of DXSingle_ from Variant elements: for j = 0 .. n - 2 (bar j + 1 against bar j)
// plus[j], minus[j] and range[j]; `largest` := the largest of them. False when an element is no
// finite Double or a movement is not finite.
bool DirectionalMovements(const platform::automation::Variant* close,
                          const platform::automation::Variant* high, const platform::automation::Variant* low,
                          std::size_t n, double* plus, double* minus, double* range, double& largest);

// The index of DXSingle_ over `count` movements (count >= lag >= 2): the three exponential
// averages of period lag (0 before point lag), then out[j + 1] := (pi - mi) / (pi + mi), pi and mi
// the smoothed movements over the smoothed range (0 where that is 0), or Null where pi + mi is 0.
// The movements must all be below 1e308, so that no average overflows. False when an index is not
// finite: outputs written up to there stay written.
bool DirectionalIndexes(const double* plus, const double* minus, const double* range, std::size_t count,
                        std::int32_t lag, platform::automation::Variant* out);

// The swing points of x (n finite Doubles) with strength lag: out[i].SetDouble(x[i]) for every
// i from lag to n - lag - 1 that lies strictly below (kind 1) or above (kind 2) each of the lag
// values on either side; for kind 0 every such i.
void SwingPoints(const double* x, std::size_t n, std::size_t lag, int kind,
                 platform::automation::Variant* out);

}  // namespace tavex::detail
