// Selectable indicators of the close alone (volatility of the relative change, the up-down
// momentum oscillator, the detrended close, an annualised volatility and an adaptive average)
// and of open and high (share, ratio of averages, up-down ratio, smoothed bar extents).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// The change of bar i against bar i - 1 relative to the current close; Integer 0 for a close of 0.
Variant RelativeChange(const Variant& now, const Variant& before) {
  // The divisor is the newer close, so a rise from 100 to 125 counts 25 / 125 = 0.2, not 0.25.
  return Differ(now, I2(0)) ? pa::Div(pa::Sub(now, before), now) : I2(0);
}

// The up and down moves of bar i.
Variant UpMove(const Variant& now, const Variant& before) {
  // Moves are never negative, and an unchanged close gives 0 both here and in DownMove, so it adds
  // to neither sum.
  return Greater(now, before) ? pa::Sub(now, before) : I2(0);
}
Variant DownMove(const Variant& now, const Variant& before) {
  return Less(now, before) ? pa::Sub(before, now) : I2(0);
}

// The volatility factor of a year of 255 trading days, corrected for a sample of 20.
double Annualising() { return std::sqrt(255.0) * std::sqrt(20.0 / 19.0); }

// Adding two Integers on the element path gives an Integer, so a pair of Integer 0 marks must stay
// one. Other pairs are read through Val first, because a mark is not usable as a number directly.
double AddSlots(double a, double b) {
  if (IsInt0(a) && IsInt0(b)) return mark::Integer(0);
  return Val(a) + Val(b);
}

}  // namespace

// Pr chooses the figure: 1 the deviation of the relative changes, 2 the balance of up and down
// moves in percent, 3 an early close less the average. With another selector Out stays 0.
double Class1::CloseAll1_(Variant& CloseRange, std::int32_t& Lag, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange);
    const std::int64_t n = cb.Count();
    const int pr = WholeSelector(Pr, 3);
    if (pr == 3 && n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    // Selectors 1 and 2 work on changes, and Lag changes take Lag + 1 closes. The test also covers
    // a selector that picks nothing, so a short range is an error there too.
    if (pr != 3 && n < needed)
      return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    const SafeArray& c = CloseRange.Array();
    if (pr == 1) {
      // Change k joins closes k and k + 1, so n closes fill n - 1 places and the last place is not
      // written.
      Variant changes = WorkArray(n);
      for (std::int64_t k = 1; k <= n - 1; ++k)
        Put(changes.Array(), k, RelativeChange(El(c, cb.lower + k), El(c, cb.lower + k - 1)));
      return state_.ResultCode = StdDev_(changes, Lag, Out);
    }
    if (pr == 2) {
      Variant up(std::int16_t{0}), down(std::int16_t{0});
      // The first Lag + 1 closes are read, giving Lag moves; closes further on have no influence.
      for (std::int64_t p = 2; p <= std::int64_t{Lag} + 1; ++p) {
        const Variant& now = El(c, cb.lower + p - 1);
        const Variant& before = El(c, cb.lower + p - 2);
        up = pa::Add(up, UpMove(now, before));
        down = pa::Add(down, DownMove(now, before));
      }
      const Variant total = pa::Add(up, down);
      // Closes 10, 12, 11, 14 with Lag 3 give up 5 and down 1, so 4 * 100 / 6, about 66.7. The
      // result lies between -100 and 100, and a flat window leaves Out at 0 instead of dividing by
      // zero.
      if (Differ(total, I2(0))) Out = pa::CDbl(pa::Div(pa::Mul(pa::Sub(up, down), I2(100)), total));
      return state_.ResultCode = 0;
    }
    if (pr == 3) {
      const std::int64_t h = (std::int64_t{Lag} + 1) / 2;
      double mean = 0;
      const double code = MvAvg_(CloseRange, Lag, mean);
      if (code != 0) return state_.ResultCode = code;
      // The close taken is number h - 1 of the range. For Lag 20, h is 10 and the ninth close is
      // used, 11 bars before the twentieth.
      Out = pa::CDbl(pa::Sub(El(c, cb.lower + h - 2), Variant(mean)));
      return state_.ResultCode = 0;
    }
    return state_.ResultCode = 0;
  });
}

// Selectors 1 to 5 choose quite different series over one set of closes, and each branch fills
// just the points it has values for. 1 and 2 pass through work arrays and a shift, 3 picks among
// averages bar by bar, 4 keeps sliding sums and 5 centres an average.
double Class1::VolumeAll7Single_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = cb.Count();
    const int pr = WholeSelector(Pr, 5);
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    // The selectors built on changes between closes need one close more than Lag; 3 and 5 use the
    // closes themselves.
    if ((pr == 1 || pr == 2 || pr == 4) && n < needed)
      return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    if ((pr == 3 || pr == 5) && n < Lag)
      return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // Without a selection OutMas is left as the caller passed it and the call still counts as a
    // success.
    if (pr == 0) return state_.ResultCode = 0;
    const SafeArray& c = CloseRange.Array();
    SafeArray& out = OutMas.Array();
    // Points are counted from 1 here, whatever the first index of the closes.
    const auto C = [&](std::int64_t p) -> const Variant& { return El(c, cb.lower + p - 1); };
    // OutMas at the index of point p of the closes.
    const auto at = [&](std::int64_t p) { return cb.lower + p - 1; };

    if (pr == 4) {
      if (PlainPath path{OutMas, {&CloseRange}}; path && Lag >= 1 && ob.lower == cb.lower) {
        const auto& x = path.In(0);
        std::vector<double>& o = path.Out();
        const auto lag = static_cast<std::size_t>(Lag);
        std::uint64_t bad = 0;
        // The first close has no predecessor and moves by 0. That lets the loop remove the move at
        // p - lag even for p equal to lag, where nothing real has to leave the window yet.
        const auto up = [&](std::size_t p) { return p > 0 && x[p] > x[p - 1] ? x[p] - x[p - 1] : 0.0; };
        const auto down = [&](std::size_t p) { return p > 0 && x[p] < x[p - 1] ? x[p - 1] - x[p] : 0.0; };
        double u = 0, d = 0;
        for (std::size_t p = 1; p < x.size(); ++p) {
          u = u + up(p);
          d = d + down(p);
          if (p >= lag) {
            // The new move is added before the oldest is removed, as on the element path. Sums
            // taken in another order could round differently, and the two routes would then
            // disagree in the last digits.
            u = u - up(p - lag);
            d = d - down(p - lag);
            const double total = u + d;
            TrackFinite(bad, total);
            o[p] = total != 0 ? (u - d) * 100 / total : mark::Integer(0);
            // A mark does not compare equal to itself, so it is replaced by 0.0 and not taken for
            // a failure. A real NaN would need sums that are not finite, and those are tracked on
            // their own.
            TrackFinite(bad, o[p] == o[p] ? o[p] : 0.0);
          }
          TrackFinite(bad, u);
          TrackFinite(bad, d);
        }
        if (bad == 0) {
          path.CommitChecked();
          return state_.ResultCode = 0;
        }
      }
      const auto up = [&](std::int64_t p) { return p < 2 ? 0.0 : pa::CDbl(UpMove(C(p), C(p - 1))); };
      const auto down = [&](std::int64_t p) { return p < 2 ? 0.0 : pa::CDbl(DownMove(C(p), C(p - 1))); };
      double u = 0, d = 0;
      for (std::int64_t p = 2; p <= n; ++p) {
        u = Finite(u + up(p));
        d = Finite(d + down(p));
        // Points count from 1 here and from 0 in the shortcut, so this is the same bar as p >= lag
        // there: the first with Lag moves behind it.
        if (p >= std::int64_t{Lag} + 1) {
          u = Finite(u - up(p - Lag));
          d = Finite(d - down(p - Lag));
          const double total = Finite(u + d);
          if (total != 0)
            PutDouble(out, at(p), DivD(Finite(Finite(u - d) * 100), total));
          else
            Put(out, at(p), I2(0));
        }
      }
      return state_.ResultCode = 0;
    }

    Variant a = WorkArray(n), b = WorkArray(n);
    if (pr == 1 || pr == 2) {
      for (std::int64_t k = 1; k <= n - 1; ++k) {
        // Selector 1 measures the change relative to the newer close, selector 2 the plain ratio
        // of a close to the one before. A divisor of 0 gives Integer 0 in both.
        if (pr == 1)
          Put(a.Array(), k, RelativeChange(C(k + 1), C(k)));
        else
          Put(a.Array(), k, Differ(C(k), I2(0)) ? pa::Div(C(k + 1), C(k)) : I2(0));
      }
      double code = StdDevSingle_(a, b, Lag);
      if (code != 0) return state_.ResultCode = code;
      if (pr == 2) {
        // The factor is about 15.97 * 1.026 = 16.38, so a daily deviation of 0.01 becomes about
        // 0.164. Its sample correction is fixed for 20 values and does not follow Lag.
        const Variant factor(Annualising());
        for (std::int64_t k = Lag; k <= n; ++k) Put(b.Array(), k, pa::Mul(El(b.Array(), k), factor));
      }
      // Slot k holds the change that ends at close k + 1, so a shift of 1 brings a result back to
      // its own bar. Selector 2 is shifted one bar more.
      std::int32_t shift = pr == 1 ? 1 : 2;
      return state_.ResultCode = LagValueSingle_(b, OutMas, shift);
    }
    if (pr == 3) {
      // The periods 10, 8 and 15 are fixed. Lag decides just the first point written and the
      // smallest number of closes accepted.
      Variant sd = WorkArray(n), e = WorkArray(n), m10 = WorkArray(n), m15 = WorkArray(n);
      std::int32_t ten = 10, eight = 8, fifteen = 15;
      double code = StdDevSingle_(CloseRange, sd, ten);
      if (code == 0) code = ExpMvAvgSingle_(CloseRange, e, eight);
      if (code == 0) code = MvAvgSingle_(CloseRange, m10, ten);
      if (code == 0) code = MvAvgSingle_(CloseRange, m15, fifteen);
      if (code != 0) return state_.ResultCode = code;
      const Variant high(1.5), low(std::int16_t{1});
      for (std::int64_t p = Lag; p <= n; ++p) {
        // A deviation above 1.5 picks the exponential average, one above 1 and up to 1.5 the
        // 10-bar average, and the rest the 15-bar one; 1.2 therefore takes m10. The deviation is
        // in units of the price, so the choice depends on the price level.
        const Variant& s = El(sd.Array(), p);
        const Variant& pick = Greater(s, high)                       ? El(e.Array(), p)
                              : Greater(s, low) && !Greater(s, high) ? El(m10.Array(), p)
                                                                     : El(m15.Array(), p);
        Put(out, at(p), Variant(pick));
      }
      return state_.ResultCode = 0;
    }
    // pr == 5: the close against the average of the Lag closes around it.
    double code = MvAvgSingle_(CloseRange, a, Lag);
    if (code != 0) return state_.ResultCode = code;
    const std::int64_t h = (std::int64_t{Lag} + 1) / 2;
    // The average ending at point Lag + k goes with the close h - 1 + k inside its window. With 30
    // closes and Lag 20, points 9 to 19 are written; the points before and after keep what OutMas
    // held.
    for (std::int64_t k = 0; std::int64_t{Lag} + k <= n; ++k)
      Put(out, at(h - 1 + k), pa::Sub(C(h - 1 + k), El(a.Array(), Lag + k)));
    return state_.ResultCode = 0;
  });
}

// Pr chooses 1 for the average share of open in open plus high, 2 for the ratio of their averages,
// and 3 for the highs of bars with a rising open over those of bars with a falling one. No
// selection returns before the counts are compared, with Out at 0.
double Class1::OpHiAll2_(Variant& OpenRange, Variant& HighRange, std::int32_t& Lag, Variant& Pr,
                         double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const int pr = WholeSelector(Pr, 3);
    if (pr == 0) return state_.ResultCode = 0;
    const Bounds obar = BoundsOf(OpenRange), hb = BoundsOf(HighRange);
    if (!SameCounts({obar, hb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = obar.Count();
    if (pr != 3 && n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if (pr == 3 && n < needed)
      return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    const SafeArray& o = OpenRange.Array();
    const SafeArray& h = HighRange.Array();
    if (pr == 1) {
      // The first Lag places are filled. A pair of 30 and 70 gives 0.3, and a pair that sums to 0
      // gives Integer 0 instead of a division error.
      Variant shares = WorkArray(n);
      for (std::int64_t p = 1; p <= Lag; ++p) {
        const Variant& op = El(o, obar.lower + p - 1);
        const Variant both = pa::Add(op, El(h, obar.lower + p - 1));
        Put(shares.Array(), p, Differ(both, I2(0)) ? pa::Div(op, both) : I2(0));
      }
      return state_.ResultCode = MvAvg_(shares, Lag, Out);
    }
    if (pr == 2) {
      double a = 0, b = 0;
      double code = MvAvg_(OpenRange, Lag, a);
      if (code != 0) return state_.ResultCode = code;
      code = MvAvg_(HighRange, Lag, b);
      if (code != 0) return state_.ResultCode = code;
      // An average of 0 in the divisor leaves Out at 0 and is reported as a success.
      if (b != 0) Out = DivD(a, b);
      return state_.ResultCode = 0;
    }
    Variant up(std::int16_t{0}), down(std::int16_t{0});
    // Opens 10, 11, 9, 12 with highs 5, 6, 7, 8 and Lag 3 give up 6 + 8 = 14 and down 7, so 2. The
    // first high is never used, and an unchanged open adds its high to neither side.
    for (std::int64_t p = 2; p <= std::int64_t{Lag} + 1; ++p) {
      const Variant& now = El(o, obar.lower + p - 1);
      const Variant& before = El(o, obar.lower + p - 2);
      if (Greater(now, before))
        up = pa::Add(up, El(h, obar.lower + p - 1));
      else if (Less(now, before))
        down = pa::Add(down, El(h, obar.lower + p - 1));
    }
    // Without a falling open there is nothing to divide by and Out stays 0, however large the
    // other sum is.
    if (Differ(down, I2(0))) Out = pa::CDbl(pa::Div(up, down));
    return state_.ResultCode = 0;
  });
}

// Smooths the distances from open to high and from open to low separately and then adds or
// subtracts them. An open of 10, high of 13 and low of 9 contribute 3 and 1, so 4 towards the sum
// and 2 towards the difference.
double Class1::TotalVolatilityUpDownSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                            Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    if (Lag <= 1) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    const Bounds obar = BoundsOf(OpenRange);
    if (obar.Count() < Lag)
      return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(obar.Count()), Lag);
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    if (!SameCounts({obar, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = hb.Count();
    // Selector 1 asks for the sum; any other result means the difference, so no selector leaves
    // the output unwritten.
    const bool sum = WholeSelector(Pr, 1) == 1;

    if (PlainPath path{OutMas, {&OpenRange, &HighRange, &LowRange}};
        path && SameLower({obar, lb, ob}, hb.lower)) {
      const auto& o = path.In(0);
      const auto& h = path.In(1);
      const auto& l = path.In(2);
      std::vector<double>& up = path.Work();
      std::vector<double>& down = path.Work();
      std::vector<double>& eu = path.Work();
      std::vector<double>& ed = path.Work();
      up.resize(o.size());
      down.resize(o.size());
      eu.resize(o.size());
      ed.resize(o.size());
      for (std::size_t p = 0; p < o.size(); ++p) {
        up[p] = std::abs(h[p] - o[p]);
        down[p] = std::abs(o[p] - l[p]);
      }
      // Lag is at least 2 here because smaller values were rejected at the top, so this shortcut
      // needs no test of its own. The second average is skipped when the first fails.
      if (EmaSlots(up.data(), up.size(), Lag, eu.data()) &&
          EmaSlots(down.data(), down.size(), Lag, ed.data())) {
        // All positions are written, including those before the first average. Such slots may hold
        // marks, which is why the pair goes through AddSlots or SubSlots and not through plain
        // arithmetic.
        std::vector<double>& out = path.Slots();
        for (std::size_t p = 0; p < o.size(); ++p)
          out[p] = sum ? AddSlots(eu[p], ed[p]) : SubSlots(eu[p], ed[p]);
        if (path.Commit()) {
          NoteCheck(1, n, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    const SafeArray& o = OpenRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    Variant up = WorkArray(n), down = WorkArray(n), eu = WorkArray(n), ed = WorkArray(n);
    for (std::int64_t i = hb.lower; i <= hb.upper; ++i) {
      const Variant& op = El(o, i);
      // The distances are stored from 1, while the three inputs and OutMas all use the index of
      // the highs.
      Put(up.Array(), i - hb.lower + 1, pa::Abs(pa::Sub(El(h, i), op)));
      Put(down.Array(), i - hb.lower + 1, pa::Abs(pa::Sub(op, El(l, i))));
    }
    double code = ExpMvAvgSingle_(up, eu, Lag);
    if (code == 0) code = ExpMvAvgSingle_(down, ed, Lag);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = hb.lower; i <= hb.upper; ++i) {
      const Variant& x = El(eu.Array(), i - hb.lower + 1);
      const Variant& y = El(ed.Array(), i - hb.lower + 1);
      Put(out, i, sum ? pa::Add(x, y) : pa::Sub(x, y));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
