// DeMark's pivot points over a whole period, and the average range selector (range in percent
// of the close, or Wilder's average true range).
#include <cmath>
#include <vector>

#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

// Computes three pivot levels from the extremes of a period and its last bar, and a smoothed range
// series chosen by a selector. The pivot method reduces the highs and lows to one maximum and one
// minimum, then weights them by how the last bar closed. The range method either averages percent
// ranges through MvAvgSingle_ or builds an average true range. For the latter it tries a direct
// pass, then a pass over vectors of doubles, then the element path, each one starting over from
// the inputs.
double Class1::DeMarksPivotPointsSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                         Variant& CloseRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds obd = BoundsOf(OpenRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 cb = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    const std::int64_t n = obd.Count();
    if (hb.Count() != n || lb.Count() != n || cb.Count() != n)
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The output grows to three slots before the period is checked, so a period that is too short
    // still leaves a resized array.
    if (ob.Count() < 3) OutMas.Array().ReDim({{ob.lower, ob.lower + 2}});
    if (n < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(n), 2);
    const SafeArray& open = OpenRange.Array();
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    const SafeArray& close = CloseRange.Array();
    // The extremes start from the first value given, so that series of any level count.
    double maxH = 0, minL = 0;
    // The short way needs equal lower bounds, because the loop it replaces reads high and low with
    // the subscripts of the open series.
    if (hb.lower == obd.lower && lb.lower == obd.lower && PlainHighLow(HighRange, LowRange, maxH, minL)) {
      // Both read in one pass each, straight from the arrays.
    } else {
      // The fixed numbers matter only when a series holds nothing but Null; otherwise the first
      // value that is not Null is the start.
      maxH = StartOfExtreme(high, hb.lower, hb.upper, -1);
      minL = StartOfExtreme(low, lb.lower, lb.upper, 999999999);
      for (std::int64_t i = obd.lower; i <= obd.upper; ++i) {
        const Variant& h = El(high, i);
        if (Holds(pa::Lt(Variant(maxH), h))) maxH = pa::CDbl(h);
        const Variant& l = El(low, i);
        if (Holds(pa::Gt(Variant(minL), l))) minL = pa::CDbl(l);
      }
    }
    // Open and close come from the last bar alone, while the extremes cover the whole period.
    const double c = pa::CDbl(El(close, obd.upper)), o = pa::CDbl(El(open, obd.upper));
    double x;
    if (c > o)
      x = Finite(Finite(Finite(maxH + maxH) + minL) + c);
    else if (c < o)
      x = Finite(Finite(Finite(minL + minL) + maxH) + c);
    else
      x = Finite(Finite(minL + maxH) + Finite(c + c));
    SafeArray& out = OutMas.Array();
    // With high 12, low 8, open 9 and close 11, the close is above the open, so x = 12 + 12 + 8 +
    // 11 = 43. The three results are 21.5 - 8 = 13.5, then 10.75, then 21.5 - 12 = 9.5.
    PutDouble(out, obd.lower, Finite(x / 2 - minL));
    PutDouble(out, std::int64_t{obd.lower} + 1, x / 4);
    PutDouble(out, std::int64_t{obd.lower} + 2, Finite(x / 2 - maxH));
    return state_.ResultCode = 0;
  });
}

double Class1::ClHiLoAll2Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                                 std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    // From here on Lag is at least 2 and, after the next check, no larger than the bar count. The
    // passes below rely on both when they read the first bar and index slot Lag - 1.
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (cb.Count() < Lag)
      return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(cb.Count()), Lag);
    if (cb.Count() != hb.Count() || cb.Count() != lb.Count() || cb.Count() != ob.Count())
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = hb.Count();
    // A selector equal to 1 picks the percent range; Null, 1.5, 2 or another number falls through
    // to the average true range.
    const bool percent = WholeSelector(Pr, 1) == 1;

    // Wilder's average of the true ranges in one pass, straight from the Variants: the plain
    // average of the first Lag ranges, then one smoothing step a bar. Nothing is written before
    // that average is known to be finite (where it is not, the element path leaves the output
    // as it is); a later bar that the pass cannot take makes the element path write every bar.
    if (!percent && hb.lower == 1 && cb.lower == 1 && lb.lower == 1 && ob.lower == 1) {
      if (DirectPath path{OutMas, {&CloseRange, &HighRange, &LowRange}}) {
        const Variant* c = path.In(0).data();
        const Variant* h = path.In(1).data();
        const Variant* l = path.In(2).data();
        Variant* out = path.Out().data();
        const auto count = static_cast<std::size_t>(n), lag = static_cast<std::size_t>(Lag);
        std::uint64_t bad = 0;
        double closeBefore = LoadFinite(c[0], bad);
        // The first bar has no previous close, so its range is plain high minus low.
        double sum = LoadFinite(h[0], bad) - LoadFinite(l[0], bad);
        // Matches the sums that start from 0 further down: a first range of -0.0 becomes +0.0.
        sum = 0 + sum;
        for (std::size_t i = 1; i < lag; ++i) {
          sum = sum + TrueRange<double>(LoadFinite(h[i], bad), LoadFinite(l[i], bad), closeBefore);
          closeBefore = LoadFinite(c[i], bad);
        }
        double prev = sum / Lag;
        TrackFinite(bad, prev);
        if (bad == 0) {
          // The first average belongs to bar Lag, and the slots before it are not written. With
          // Lag 3 and 5 bars, slot 3 takes the average and slots 4 and 5 take smoothing steps.
          out[lag - 1].SetDouble(prev);
          for (std::size_t i = lag; i < count; ++i) {
            // AtrStep gets the bar's range and the previous average but not Lag, so Lag governs
            // just the length of the opening average and where the output begins.
            prev =
                AtrStep(TrueRange<double>(LoadFinite(h[i], bad), LoadFinite(l[i], bad), closeBefore), prev);
            closeBefore = LoadFinite(c[i], bad);
            TrackFinite(bad, prev);
            out[i].SetDouble(prev);
            // Testing at intervals keeps the loop cheap while still ending a hopeless pass early.
            // What was written by then is overwritten by a later path.
            if (i % kGiveUpCheck == 0 && bad != 0) break;
          }
        }
        if (bad == 0) {
          // Both short passes record these bounds themselves on success, since they return without
          // calling MvAvg_ as the element path does.
          state_.InpUBound = Narrow(n);
          state_.InpLBound = 1;
          state_.InpKol = Narrow(n);
          state_.CheckCode = 0;
          return state_.ResultCode = 0;
        }
      }
      if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}}) {
        const std::vector<double>& c = path.In(0);
        const std::vector<double>& h = path.In(1);
        const std::vector<double>& l = path.In(2);
        // Holds the true ranges of all bars, so that the opening average and the smoothing read
        // the same numbers. Results reach the output at Commit, not during the loop.
        std::vector<double>& w = path.Work();
        w.resize(h.size());
        w[0] = h[0] - l[0];
        for (std::size_t i = 1; i < h.size(); ++i) w[i] = TrueRange<double>(h[i], l[i], c[i - 1]);
        double sum = 0;
        for (std::int32_t k = 0; k < Lag; ++k) sum = sum + w[static_cast<std::size_t>(k)];
        std::vector<double>& out = path.Out();
        double prev = sum / Lag;
        out[static_cast<std::size_t>(Lag) - 1] = prev;
        for (std::size_t i = static_cast<std::size_t>(Lag); i < h.size(); ++i)
          out[i] = prev = AtrStep(w[i], prev);
        if (path.Commit()) {
          state_.InpUBound = Narrow(n);
          state_.InpLBound = 1;
          state_.InpKol = Narrow(n);
          state_.CheckCode = 0;
          return state_.ResultCode = 0;
        }
      }
    }

    const SafeArray& close = CloseRange.Array();
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    Variant work = WorkArray(n);
    SafeArray& w = work.Array();
    if (percent) {
      for (std::int64_t i = hb.lower; i <= hb.upper; ++i) {
        const Variant& c = El(close, i);
        // A zero close yields 0 instead of a division. Otherwise high 12, low 10 and close 10 give
        // 2 * 100 / 10 = 20.
        if (Holds(pa::Ne(c, I2(0))))
          Put(w, i, pa::Div(pa::Mul(pa::Sub(El(high, i), El(low, i)), I2(100)), c));
        else
          Put(w, i, I2(0));
      }
      return state_.ResultCode = MvAvgSingle_(work, OutMas, Lag);
    }
    Put(w, hb.lower, pa::Sub(El(high, hb.lower), El(low, hb.lower)));
    for (std::int64_t i = std::int64_t{hb.lower} + 1; i <= hb.upper; ++i) {
      // TrueRange takes accessors here rather than values, so it decides when each element is
      // read. The close is that of the bar before, which is why the loop starts at the second bar.
      const auto h = [&]() -> const Variant& { return El(high, i); };
      const auto l = [&]() -> const Variant& { return El(low, i); };
      const auto c = [&]() -> const Variant& { return El(close, i - 1); };
      Put(w, i, TrueRange<Variant>(h, l, c));
    }
    double seed = 0;
    state_.ResultCode = MvAvg_(work, Lag, seed);
    // An error from the opening average is passed on before this path writes anything to the
    // output.
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    const std::int64_t first = std::int64_t{hb.lower} + Lag - 1;
    PutDouble(out, first, seed);
    Variant prev = El(out, first);
    for (std::int64_t i = first + 1; i <= hb.upper; ++i) {
      Put(out, i, AtrStep(El(w, i), prev));
      // The previous average is read back from the output, so each step continues from the value
      // as it was stored.
      prev = El(out, i);
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
