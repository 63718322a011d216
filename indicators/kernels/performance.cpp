// Performance against the first value, and crossings of two series.
#include <algorithm>
#include <cmath>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

// Measures how far each later value lies from the first in percent, and flags the bars where two
// series change sides. Both methods run inside SeriesFrame, check the counts first, then try a
// PlainPath over vectors of doubles. If that path does not apply or its result is not accepted,
// they compute again element by element in Variant arithmetic. The loops start at the second bar,
// because the first is the base itself or has no bar before it to compare with.
double Class1::PerformanceSingle_(Variant& InpArray, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    if (ib.Count() != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (PlainPath path{OutMas, {&InpArray}}) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Slots();
      const double base = x.empty() ? 0 : x[0];
      std::uint64_t bad = 0;
      if (!out.empty()) out[0] = mark::Keep();
      if (base != 0) {
        const double* xp = x.data();
        double* op = out.data();
        for (std::size_t t = 1, n = x.size(); t < n; ++t) {
          // With a base of 50, a value of 60 gives |100 - 120| = 20 and a value of 40 gives |100 -
          // 80| = 20, so the direction of the move is lost.
          op[t] = std::fabs(100.0 - (xp[t] * 100.0) / base);
          TrackFinite(bad, op[t]);
        }
      } else {
        // A zero base cannot be divided by, so the later slots get an Integer 100, as in the
        // element loop. The offset avoids stepping past the end of an empty vector.
        std::fill(out.begin() + (out.empty() ? 0 : 1), out.end(), mark::Integer(100));
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    if (ib.Count() > 0) {
      const double base = pa::CDbl(El(in, ib.lower));
      const Variant b(base);
      for (std::int64_t t = 1; t < ib.Count(); ++t) {
        if (base != 0)
          Put(out, ob.lower + t,
              pa::Abs(pa::Sub(I2(100), pa::Div(pa::Mul(El(in, ib.lower + t), I2(100)), b))));
        else
          Put(out, ob.lower + t, I2(100));
      }
    }
    return state_.ResultCode = 0;
  });
}

double Class1::CrossSingle_(Variant& InpArray1, Variant& InpArray2, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ab = BoundsOf(InpArray1);
    const Bounds bb = BoundsOf(InpArray2);
    const Bounds ob = BoundsOf(OutMas);
    if (ab.Count() != bb.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (PlainPath path{OutMas, {&InpArray1, &InpArray2}}) {
      const std::vector<double>& a = path.In(0);
      const std::vector<double>& b = path.In(1);
      std::vector<double>& out = path.Out();
      for (std::size_t t = 1; t < a.size() && t < out.size(); ++t) {
        // The sides must differ strictly on both bars: 1 then 3 against 2 then 2 is a crossing,
        // while 1 then 2 is not, because a touch counts as neither side.
        const bool crossed = (a[t - 1] > b[t - 1] && a[t] < b[t]) || (a[t - 1] < b[t - 1] && a[t] > b[t]);
        out[t] = mark::Integer(crossed ? 1 : 0);
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& a = InpArray1.Array();
    const SafeArray& b = InpArray2.Array();
    SafeArray& out = OutMas.Array();
    // The second bound is needed because only the two inputs are compared by count; a shorter
    // output simply ends the loop early.
    for (std::int64_t t = 1; t <= ab.Count() - 1 && ob.lower + t <= ob.upper; ++t) {
      const Variant& a0 = El(a, ab.lower + t - 1);
      const Variant& b0 = El(b, bb.lower + t - 1);
      const Variant& a1 = El(a, ab.lower + t);
      const Variant& b1 = El(b, bb.lower + t);
      // Every comparison is made before the tests, as a non-short-circuit And would.
      const Variant wasAbove = pa::Gt(a0, b0), isBelow = pa::Lt(a1, b1);
      bool crossed = Holds(wasAbove) && Holds(isBelow);
      if (!crossed) {
        const Variant wasBelow = pa::Lt(a0, b0), isAbove = pa::Gt(a1, b1);
        crossed = Holds(wasBelow) && Holds(isAbove);
      }
      Put(out, ob.lower + t, I2(crossed ? 1 : 0));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
