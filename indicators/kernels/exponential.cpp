// Exponential moving averages.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

// Three attempts in order: directly on Variants, through buffers of doubles, then with Variant
// arithmetic. The average starts from the first point and is carried through the warm-up, although
// 0 is stored there. With Lag 3 alpha is 0.5, so inputs 2, 4, 8 give averages 2, 3, 5.5 and
// outputs 0, 0, 5.5.
double Class1::ExpMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    const double alpha = 2.0 / (static_cast<double>(Lag) + 1.0);
    const std::int64_t inL = state_.InpLBound, inU = state_.InpUBound;
    const std::int64_t outL = state_.OutLBound, outU = state_.OutUBound;

    // Output j belongs to input point j - outL + 1; the run ends with the output's upper bound.
    const std::int64_t points = std::min(inU - inL + 1, outU - outL + 1);
    const double keep = 1.0 - alpha;
    // Point p's value: 0 (stored as the Integer 0) before point Lag and wherever it is 0.
    // Straight from the input's Variants to the output's in one pass.
    if (DirectPath path{OutMas, {&InpArray}}; path && points > 0) {
      const Variant* x = path.In(0).data();
      Variant* o = path.Out().data();
      std::uint64_t bad = 0;
      double ema = LoadFinite(x[0], bad);
      o[0] = I2(0);
      for (std::int64_t p = 1; p < points; ++p) {
        ema = EmaStep(keep, ema, alpha, LoadFinite(x[p], bad));
        TrackFinite(bad, ema);
        // p counts from 0 here, so p + 1 is the point's number; in the two later passes p and k
        // count from 1.
        if (p + 1 < Lag || ema == 0.0)
          o[p] = I2(0);
        else
          o[p].SetDouble(ema);
        // Looks at bad from time to time, so a hopeless run ends early. Outputs already stored do
        // no harm, since the later passes write the same positions again from the first point.
        if (p % kGiveUpCheck == 0 && bad != 0) break;
      }
      if (bad == 0) return state_.ResultCode = 0;
    }
    // Typed arrays, and elements that read as Doubles without being Doubles.
    if (points > 0 && FastPathEnabled() && &in != &out && out.Dimensions() == 1 &&
        ReadNumbers(in, Buffer(0))) {
      const std::vector<double>& x = Buffer(0);
      std::vector<double>& values = Buffer(1);
      values.resize(static_cast<std::size_t>(points));
      double ema = 0;
      bool finite = true;
      for (std::int64_t p = 1; p <= points; ++p) {
        const double xi = x[static_cast<std::size_t>(p - 1)];
        ema = p == 1 ? xi : EmaStep(keep, ema, alpha, xi);
        finite &= std::isfinite(ema);
        values[static_cast<std::size_t>(p - 1)] = p < Lag ? 0.0 : ema;
      }
      if (finite) {
        for (std::int64_t p = 1; p <= points; ++p) {
          const double v = values[static_cast<std::size_t>(p - 1)];
          if (v != 0.0)
            PutDouble(out, outL + p - 1, v);
          else
            Put(out, outL + p - 1, I2(0));
        }
        return state_.ResultCode = 0;
      }
    }
    const Variant vkeep(keep), factor(alpha);
    Variant ema;
    std::int64_t k = 1, j = outL;
    for (std::int64_t i = inL; i <= inU; ++i) {
      if (j > outU) break;
      double value = 0;
      if (k == 1) {
        ema = El(in, i);
      } else {
        ema = EmaStep(vkeep, ema, factor, [&]() -> const Variant& { return El(in, i); });
        // Converted only from point Lag on, so an average that cannot become a Double during the
        // warm-up does not matter by itself.
        if (k >= Lag) value = pa::CDbl(ema);
      }
      Put(out, j, DoubleOrInteger0(value));
      ++k;
      ++j;
      if (j > outU) break;
    }
    return state_.ResultCode = 0;
  });
}

// Unlike ExpMvAvgSingle_, this starts from the plain mean of the first Lag points, stored at point
// Lag; earlier points get 0. Inputs 2, 4, 9 with Lag 3 give 0, 0, 5, and the recurrence goes on
// from 5.
double Class1::ExpMvAvgPrSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    // The smoothing factor is kept in single precision.
    const Variant alpha(static_cast<float>(2.0 / (static_cast<double>(Lag) + 1.0)));
    // Output p belongs to input point p; the run ends with the shorter of the two.
    if (PlainPath path{OutMas, {&InpArray}}) {
      std::vector<double>& slots = path.Out();
      const std::size_t points = std::min(path.In(0).size(), slots.size());
      if (EmaPrSlots(path.In(0).data(), points, Lag, slots.data()) && path.Commit())
        return state_.ResultCode = 0;
    }
    const std::int64_t inL = state_.InpLBound;
    const double outKol = state_.OutKol;
    Variant s(std::int16_t{0});
    // If the output is shorter than Lag, the sum stops early and is no true mean, but it is not
    // used: the next loop ends before point Lag and stores only zeros.
    for (std::int64_t p = 1; p <= Lag; ++p) {
      if (static_cast<double>(p) > outKol) break;
      s = pa::Add(s, El(in, inL + p - 1));
    }
    s = pa::Div(s, Variant(Lag));
    for (std::int64_t p = 1; p <= state_.InpKol; ++p) {
      if (static_cast<double>(p) > outKol) break;
      const std::int64_t i = inL + p - 1;
      double value = 0;
      if (p == Lag) {
        value = pa::CDbl(s);
      } else if (p > Lag) {
        s = EmaPrStep(s, alpha, [&]() -> const Variant& { return El(in, i); });
        value = pa::CDbl(s);
      }
      Put(out, state_.OutLBound + p - 1, DoubleOrInteger0(value));
    }
    return state_.ResultCode = 0;
  });
}

// Here Lag is the smoothing fraction itself, not a number of points, so there is no warm-up beyond
// the first point. With 0.5, inputs 2, 4, 8 give 0, 3, 5.5. Zeros are stored as Doubles, not as
// the Integer 0 used by the two methods above.
double Class1::ExpMvAvgDrob_(Variant& InpArray, Variant& OutMas, Variant& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    const Variant& alpha = Checked(Lag);
    // A fraction given as a Double or a whole number: 1 - alpha and alpha times a Double are
    // then formed from its value as a Double.
    const bool plainAlpha =
        alpha.Type() == VarType::Double || alpha.Type() == VarType::Integer || alpha.Type() == VarType::Long;
    if (PlainPath path{OutMas, {&InpArray}}; path && plainAlpha) {
      std::vector<double>& slots = path.Out();
      const std::size_t points = std::min(path.In(0).size(), slots.size());
      if (DrobSlots(path.In(0).data(), points, pa::CDbl(alpha), slots.data()) && path.Commit())
        return state_.ResultCode = 0;
    }
    Variant ema;
    std::int64_t k = 1, j = ob.lower;
    for (std::int64_t i = ib.lower; i <= ib.upper; ++i) {
      if (j > ob.upper) break;
      double value = 0;
      if (k == 1) {
        ema = El(in, i);
      } else {
        // 1 - alpha is formed in Variant arithmetic, so its type follows the type in which the
        // fraction was given.
        ema = EmaStep(pa::Sub(I2(1), alpha), ema, alpha, [&]() -> const Variant& { return El(in, i); });
        value = pa::CDbl(ema);
      }
      PutDouble(out, j, value);
      ++k;
      ++j;
      if (j > ob.upper) break;
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
