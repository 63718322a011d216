// Swing points: values strictly below (Pr 1) or above (Pr 2) every value within Lag points on
// both sides.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "oscillators/wide_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// 1 lows, 2 highs, 0 any other selector (every candidate counts).
int SwingKind(const Variant& pr) {
  // Either test may match whatever Variant type the caller used, because Pr is compared as a
  // Variant with 16-bit integers and is not converted first.
  if (Holds(pa::Eq(pr, I2(1)))) return 1;
  if (Holds(pa::Eq(pr, I2(2)))) return 2;
  return 0;
}

// The caller must keep i - lag and i + lag inside the array, as no bound is tested here. Kind 0
// returns before an element is read, and the scan stops at the first neighbour that fails.
bool IsSwing(const SafeArray& in, std::int64_t i, std::int32_t lag, int kind) {
  if (kind == 0) return true;
  const Variant& x = El(in, i);
  for (std::int32_t k = 1; k <= lag; ++k) {
    const Variant &before = El(in, i - k), &after = El(in, i + k);
    // Both comparisons are strict, so a tie rules a point out: in 3, 1, 1, 4 with lag 1 neither 1
    // is a low.
    const bool pass = kind == 1 ? Holds(pa::Lt(x, before)) && Holds(pa::Lt(x, after))
                                : Holds(pa::Gt(x, before)) && Holds(pa::Gt(x, after));
    if (!pass) return false;
  }
  return true;
}

}  // namespace

double Class1::Swing_(Variant& InpArray, std::int32_t& Lag, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    // The sums are taken in 64 bits so that a large Lag cannot overflow them. Bounds 1 to 10 with
    // Lag 3 leave candidates 4 to 7, each with three neighbours on both sides.
    const std::int64_t first = std::int64_t{state_.InpLBound} + Lag,
                       last = std::int64_t{state_.InpUBound} - Lag;
    if (first <= last) {
      const int kind = SwingKind(Pr);
      const SafeArray& in = InpArray.Array();
      // The walk goes upward and overwrites Out at each hit, so the swing point nearest the end
      // wins. Without a hit Out keeps the 0 set at the start.
      for (std::int64_t i = first; i <= last; ++i)
        if (IsSwing(in, i, Lag, kind)) Out = pa::CDbl(El(in, i));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::SwingSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const std::int64_t first = std::int64_t{state_.InpLBound} + Lag,
                       last = std::int64_t{state_.InpUBound} - Lag;
    // A series too short to hold a candidate is no error: the result is 0 and no element is
    // written.
    if (first > last) return state_.ResultCode = 0;
    const int kind = SwingKind(Pr);
    // The output is written at the input's index values, at the swing points only: straight
    // into its elements, which are all there.
    if (PlainPath path{OutMas, {&InpArray}};
        path && state_.OutLBound == state_.InpLBound && state_.OutUBound >= state_.InpUBound) {
      // The kernel counts from 0 in both arrays, which is why the path needs equal lower bounds; a
      // longer output is fine, as its extra elements are not reached.
      const std::vector<double>& x = path.In(0);
      SwingPoints(x.data(), x.size(), static_cast<std::size_t>(Lag), kind,
                  OutMas.Array().MutableElements().data());
      return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = first; i <= last; ++i)
      if (IsSwing(in, i, Lag, kind)) Put(out, i, RawEl(in, i));
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
