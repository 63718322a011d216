// Momentum, Williams %R and Qstick.
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "oscillators/oscillators.h"

namespace tavex {

using namespace detail;

// The value Lag places after the first as a percentage of the first: with Lag = 3 and values 50,
// 52, 54, 55 the result is 55 x 100 / 50 = 110. A first value of 0 leaves Out at 0 instead of
// dividing.
double Class1::Momentum_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    // The check has to come first, because the reads below take the lower bound from
    // state_.InpLBound and not from the array.
    state_.CheckCode = MyProvErrorF1_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    const Variant& base = El(in, state_.InpLBound);
    // The point Lag places after the first: the window needs Lag + 1 values.
    if (!Holds(pa::Eq(base, I2(0))))
      Out = pa::CDbl(pa::Div(pa::Mul(El(in, std::int64_t{state_.InpLBound} + Lag), I2(100)), base));
    return state_.ResultCode = 0;
  });
}

// A Lag of 1 is accepted here. When the count equals Lag the checks pass, but no point has a
// partner Lag places back, so nothing is written.
double Class1::MomentumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (Lag < 1) return state_.ResultCode = Pack(codes::PeriodBelow2, 1, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // Point p of the output from elements p and p - Lag, in blocks; the first Lag points stay.
    if (BlockPath path{OutMas, {&InpArray, &InpArray}}) {
      const auto lag = static_cast<std::size_t>(Lag);
      const auto kernel = [](const double* const* in, double* out, std::size_t count, std::size_t) {
        const double* __restrict x = in[0];
        const double* __restrict b = in[1];
        double* __restrict o = out;
        std::uint64_t bad = 0;
        for (std::size_t k = 0; k < count; ++k) {
          // The quotient is formed even for a zero base and then discarded: TrackFinite is given
          // 0.0 instead, so such a point does not count as a failure, and the output gets an
          // Integer 0 like the element path's I2(0).
          const double v = (x[k] * 100.0) / b[k];
          TrackFinite(bad, b[k] == 0 ? 0.0 : v);
          o[k] = b[k] == 0 ? mark::Integer(0) : v;
        }
        return bad;
      };
      // Output points start at lag. The second offset is negative, so b[k] lies lag places before
      // x[k], and starting any earlier would read before the array.
      if (path.Run(lag, path.InCount(0), {0, -static_cast<std::ptrdiff_t>(lag)}, 0, kernel))
        return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t j = ob.lower;
    // The base is at i and the result goes Lag places after j, each counted from its own lower
    // bound. Ten values with Lag = 3, both arrays numbered from 1, give bases 1 to 7 and outputs 4
    // to 10.
    for (std::int64_t i = ib.lower; i <= std::int64_t{ib.upper} - Lag; ++i, ++j) {
      const Variant& b = El(in, i);
      if (Holds(pa::Eq(b, I2(0))))
        Put(out, j + Lag, I2(0));
      else
        Put(out, j + Lag, pa::Div(pa::Mul(El(in, i + Lag), I2(100)), b));
    }
    return state_.ResultCode = 0;
  });
}

// Places the close at the end of the first Lag bars within their range: with high 12, low 8 and
// close 11 the result is (11 - 12) x 100 / 4 = -25. Lag is not tested here; a nonzero code from
// LowVal_ or HighVal_ ends the call, the low being tried first.
double Class1::WilliamsR_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, std::int32_t& Lag,
                          double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange);
    double ll = 0, hh = 0;
    state_.ResultCode = LowVal_(LowRange, Lag, ll);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = HighVal_(HighRange, Lag, hh);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const double c = pa::CDbl(El(CloseRange.Array(), std::int64_t{cb.lower} + Lag - 1));
    // A window without range sits in the middle of the scale.
    Out = hh != ll ? Finite(((c - hh) * 100) / (hh - ll)) : -50.0;
    return state_.ResultCode = 0;
  });
}

// Each window is scanned afresh, so the work grows with the count times Lag. The first Lag - 1
// outputs are not written.
double Class1::WilliamsRSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                                std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n)
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The inputs must share a lower bound because the element path reads the close and low at the
    // high's indices. The output may be numbered differently, since both paths fill it by
    // position.
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && cb.lower == hb.lower && lb.lower == hb.lower) {
      const std::vector<double>&c = path.In(0), &h = path.In(1), &l = path.In(2);
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      for (std::size_t i = 0; i + lag <= h.size(); ++i) {
        double lo = l[i], hi = h[i];
        for (std::size_t k = i; k < i + lag; ++k) {
          if (l[k] < lo) lo = l[k];
          if (h[k] > hi) hi = h[k];
        }
        // A flat window stores an Integer -50, matching the I2(-50) of the element path, so the
        // stored type does not depend on the path taken.
        out[i + lag - 1] = hi != lo ? ((c[i + lag - 1] - hi) * 100.0) / (hi - lo) : mark::Integer(-50);
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& close = CloseRange.Array();
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t j = ob.lower;
    // i is the first bar of the window and j the matching output place, so the result goes to j +
    // Lag - 1. With ten bars and Lag = 4, numbered from 1, i runs from 1 to 7 and the outputs are
    // 4 to 10.
    for (std::int64_t i = hb.lower; i <= std::int64_t{hb.upper} - Lag + 1; ++i, ++j) {
      double lo = pa::CDbl(El(low, i)), hi = pa::CDbl(El(high, i));
      for (std::int64_t k = i; k <= i + Lag - 1; ++k) {
        const Variant& lk = El(low, k);
        // The raw element is compared with the Double extreme so far and converted again only when
        // it replaces it.
        if (Holds(pa::Lt(lk, Variant(lo)))) lo = pa::CDbl(lk);
        const Variant& hk = El(high, k);
        if (Holds(pa::Gt(hk, Variant(hi)))) hi = pa::CDbl(hk);
      }
      if (hi != lo)
        Put(out, j + Lag - 1,
            pa::Div(pa::Mul(pa::Sub(El(close, i + Lag - 1), Variant(hi)), I2(100)), Variant(hi - lo)));
      else
        Put(out, j + Lag - 1, I2(-50));
    }
    return state_.ResultCode = 0;
  });
}

// The average close less the average open: closes 11 and 12 against opens 10 and 11 with Lag = 2
// and letter M give 11.5 - 10.5 = 1. The exponential letter E is accepted only by the series
// method.
double Class1::QstickIndicator_(Variant& Method, Variant& CloseRange, Variant& OpenRange, std::int32_t& Lag,
                                double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const std::int64_t n = BoundsOf(CloseRange).Count(), m = BoundsOf(OpenRange).Count();
    const char letter = MethodLetter(Method, "MmLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (m != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    double mc = 0, mo = 0;
    // The test names only the capital, so it relies on MethodLetter returning a capital for either
    // case. Both averages must use the same letter.
    state_.ResultCode = letter == 'M' ? MvAvg_(CloseRange, Lag, mc) : LinWgtMvAvg_(CloseRange, Lag, mc);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = letter == 'M' ? MvAvg_(OpenRange, Lag, mo) : LinWgtMvAvg_(OpenRange, Lag, mo);
    if (state_.ResultCode != 0) return state_.ResultCode;
    Out = Finite(mc - mo);
    return state_.ResultCode = 0;
  });
}

double Class1::QstickIndicatorSingle_(Variant& Metod, Variant& CloseRange, Variant& OpenRange,
                                      Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), pb = BoundsOf(OpenRange), ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    const char letter = MethodLetter(Metod, "MmEeLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    if (pb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    // The work arrays are read at the close's index values and the output is Null while its
    // own index is below Lag: the plain form takes arrays numbered from 1.
    if (PlainPath path{OutMas, {&CloseRange, &OpenRange}}; path && cb.lower == 1 && ob.lower == 1) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      // Both averages must succeed before any output is written; otherwise the element path starts
      // again with its own work arrays.
      if (AverageSlots(letter, path.In(0), Lag, a) && AverageSlots(letter, path.In(1), Lag, b)) {
        std::vector<double>& out = path.Out();
        for (std::size_t p = 0; p < out.size(); ++p)
          out[p] = static_cast<std::int64_t>(p) + 1 < Lag ? mark::Null() : SubSlots(a[p], b[p]);
        if (path.Commit()) {
          // The open is averaged last on the element path, from its own bounds into a work array
          // numbered 1 to n, and these are the bounds noted here.
          NoteCheck(pb.lower, pb.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant wc = WorkArray(n), wo = WorkArray(n);
    const auto average = [&](Variant& in, Variant& w) {
      switch (letter) {
        case 'M':
          return MvAvgSingle_(in, w, Lag);
        case 'E':
          return ExpMvAvgSingle_(in, w, Lag);
        default:
          return LinWgtMvAvgSingle_(in, w, Lag);
      }
    };
    for (auto [in, w] : {std::pair{&CloseRange, &wc}, std::pair{&OpenRange, &wo}}) {
      state_.ResultCode = average(*in, *w);
      if (state_.ResultCode != 0) {
        // The code is copied before NullMas_ runs, so the value returned is the average's own code
        // whatever happens to state_ meanwhile.
        const double code = state_.ResultCode;
        NullMas_(OutMas);
        return code;
      }
    }
    SafeArray& out = OutMas.Array();
    std::int64_t i = ob.lower;
    for (std::int64_t j = cb.lower; j <= cb.upper; ++j, ++i) {
      // The test is on the output's index, not on the position in the series. Numbered from 1 with
      // Lag = 5, points 1 to 4 become Null; numbered from 0, points 0 to 4 do.
      if (i < Lag)
        Put(out, i, Variant::Null());
      else
        Put(out, i, pa::Sub(El(wc.Array(), j), El(wo.Array(), j)));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
