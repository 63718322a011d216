// Window extremes, range and standard deviation.
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// Replaces the extreme by x when it is less than x (highest) or greater than x (lowest); a
// Null element never wins.
void Extreme(double& extreme, const Variant& x, bool highest) {
  // The comparison is strict, so an equal element leaves the extreme as it is, and only a winning
  // element is converted to Double.
  const Variant current(extreme);
  if (Holds(highest ? pa::Lt(current, x) : pa::Gt(current, x))) extreme = pa::CDbl(x);
}

}  // namespace

// Covers the first Lag elements: for 4, 9, 2, 11 and Lag 3 the highest is 9 and the lowest 2, and
// 11 is not read. The search starts from the first element rather than from 0, so that
// all-negative or all-positive windows come out right.
double Class1::WindowExtreme(Variant& InpArray, std::int32_t& Lag, double& Out, bool highest) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    double extreme = pa::CDbl(El(in, state_.InpLBound));
    for (std::int64_t k = state_.InpLBound; k <= std::int64_t{state_.InpLBound} + Lag - 1; ++k)
      Extreme(extreme, El(in, k), highest);
    Out = extreme;
    return state_.ResultCode = 0;
  });
}

double Class1::HighVal_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowExtreme(InpArray, Lag, Out, true);
}

double Class1::LowVal_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowExtreme(InpArray, Lag, Out, false);
}

// Both extremes go to local variables, so if either call fails its code is passed on and Out keeps
// its 0.
double Class1::RangeDiff_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    double highest = 0, lowest = 0;
    state_.ResultCode = HighVal_(InpArray, Lag, highest);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = LowVal_(InpArray, Lag, lowest);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Out = Finite(highest - lowest);
    return state_.ResultCode = 0;
  });
}

// Population form, dividing by Lag and not by Lag - 1. For 2, 4, 4, 4, 5, 5, 7, 9 and Lag 8 the
// mean is 5, the squares add up to 32, and the result is the root of 32 / 8 = 4, which is 2.
double Class1::StdDev_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    double mean = 0;
    // The loop below reads the lower bound from state_ after this call, so it relies on MvAvg_
    // leaving there the bound of the same input.
    state_.ResultCode = MvAvg_(InpArray, Lag, mean);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const SafeArray& in = InpArray.Array();
    const Variant m(mean), divisor(Lag);
    double total = 0;
    for (std::int64_t k = state_.InpLBound; k <= std::int64_t{state_.InpLBound} + Lag - 1; ++k) {
      const Variant d = pa::Sub(El(in, k), m);
      // Each square is divided before it is added. Dividing the total once at the end could round
      // differently.
      total = AddToDouble(total, pa::Div(pa::Mul(d, d), divisor));
    }
    Out = std::sqrt(total);
    return state_.ResultCode = 0;
  });
}

// Shared body of the highest, lowest and range series. The lengths must be equal, so a window
// ending at an input position goes to the same position of the output, and the first Lag - 1
// positions are not written by the loops.
double Class1::SeriesExtremes(Variant& InpArray, Variant& OutMas, std::int32_t Lag, HighLow kind) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (PlainPath path{OutMas, {&InpArray}}) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      for (std::size_t j = x.size(); j >= lag; --j) {
        double highest = x[j - 1], lowest = highest;
        // k is compared before it is lowered, so for j = 5 and lag 3 the body sees 4, 3 and 2.
        // This form lets an unsigned k reach index 0 without wrapping.
        for (std::size_t k = j; k-- > j - lag;) {
          if (highest < x[k]) highest = x[k];
          if (lowest > x[k]) lowest = x[k];
        }
        out[j - 1] = kind == HighLow::High ? highest : kind == HighLow::Low ? lowest : highest - lowest;
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    // i needs no test of its own because both arrays have the same count. Working downwards keeps
    // the elements of later windows intact if input and output are one array.
    for (std::int64_t i = ob.upper, j = ib.upper; j >= std::int64_t{ib.lower} + Lag - 1; --i, --j) {
      double highest = pa::CDbl(El(in, j));
      double lowest = highest;
      for (std::int64_t k = j; k >= j - Lag + 1; --k) {
        const Variant& x = El(in, k);
        // Only the extremes the kind asks for are updated; the other one keeps its starting value
        // and is not used.
        if (kind != HighLow::Low) Extreme(highest, x, true);
        if (kind != HighLow::High) Extreme(lowest, x, false);
      }
      PutDouble(out, i,
                kind == HighLow::High  ? highest
                : kind == HighLow::Low ? lowest
                                       : Finite(highest - lowest));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::HighValSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesExtremes(InpArray, OutMas, Lag, HighLow::High);
}
double Class1::LowValSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesExtremes(InpArray, OutMas, Lag, HighLow::Low);
}
double Class1::RangeDiffSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesExtremes(InpArray, OutMas, Lag, HighLow::Range);
}

double Class1::StdDevSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();

    // Window ending at input offset e goes to output offset e (the lengths are equal).
    if (FastPathEnabled() && &in != &out && out.Dimensions() == 1) {
      // Offset of the first complete window. With 10 points and Lag 4 it is 3, which leaves 7
      // windows for offsets 3 to 9.
      const std::size_t first = static_cast<std::size_t>(Lag) - 1;
      if (out.ElementType() == VarType::Variant) {
        if (MovingStdDevs(in, static_cast<std::size_t>(Lag), out.MutableElements().subspan(first)))
          return state_.ResultCode = 0;
      } else if (ReadNumbers(in, Buffer(0))) {
        std::vector<double>& devs = Buffer(1);
        devs.resize(static_cast<std::size_t>(n) - first);
        // The deviations are computed in a buffer and copied out after success, so a refusal
        // leaves the output to the element loop.
        if (WindowStdDevs(Buffer(0).data(), first, devs.size(), static_cast<std::size_t>(Lag), devs.data())) {
          for (std::size_t w = 0; w < devs.size(); ++w)
            PutDouble(out, ob.lower + static_cast<std::int64_t>(first + w), devs[w]);
          return state_.ResultCode = 0;
        }
      }
    }
    const Variant divisor(Lag);
    // Each window is read twice, first for its mean and then for the squares around it. The sums
    // run from the newest element to the oldest; another order could change the last digits.
    for (std::int64_t i = ob.upper, j = ib.upper; j >= std::int64_t{ib.lower} + Lag - 1; --i, --j) {
      double sum = 0;
      for (std::int64_t k = j; k >= j - Lag + 1; --k) sum = AddToDouble(sum, El(in, k));
      const Variant mean(sum / Lag);
      double total = 0;
      for (std::int64_t k = j; k >= j - Lag + 1; --k) {
        const Variant d = pa::Sub(El(in, k), mean);
        total = AddToDouble(total, pa::Div(pa::Mul(d, d), divisor));
      }
      PutDouble(out, i, std::sqrt(total));
    }
    return state_.ResultCode = 0;
  });
}

// There is no period here: output t is the population deviation of points 0 to t. Inputs 2, 4, 6
// give 0, 1 and the root of 8 / 3, about 1.63.
double Class1::StandardDeviationSingle_(Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(CloseRange);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count(), m = ob.Count();
    if (m < 2 || n < 2) return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 3);
    if (n != m) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The deviation of all values so far from their current mean, updated point by point
    // (Welford's recurrence): squares is the sum of squared deviations from that mean.
    const auto walk = [&](auto&& value, auto&& put) {
      // Reading and storing are passed in, so the plain and the element path share one recurrence.
      // The totals start at 0 on each call, which lets the second path begin again after a failed
      // Commit.
      double mean = 0, squares = 0;
      for (std::int64_t t = 0; t < n; ++t) {
        const double x = value(t);
        const double c = static_cast<double>(t + 1);
        const double delta = Finite(x - mean);
        mean = Finite(mean + delta / c);
        // The order of these steps is essential: delta was taken from the old mean, while x - mean
        // uses the new one. For 2 then 4, delta is 2 and the new mean 3, adding 2 x 1 = 2; with
        // the old mean it would add 4.
        squares = Finite(squares + delta * (x - mean));
        put(t, std::sqrt(squares / c));
      }
    };
    if (PlainPath path{OutMas, {&CloseRange}}) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      walk([&](std::int64_t t) { return x[static_cast<std::size_t>(t)]; },
           [&](std::int64_t t, double v) { out[static_cast<std::size_t>(t)] = v; });
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = CloseRange.Array();
    SafeArray& out = OutMas.Array();
    walk([&](std::int64_t t) { return pa::CDbl(El(in, ib.lower + t)); },
         [&](std::int64_t t, double v) { PutDouble(out, ob.lower + t, v); });
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
