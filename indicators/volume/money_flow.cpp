// Accumulation, distribution and money flow: where each bar closes within its range, weighed by
// its volume, and the money flow index of the typical price.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// Money and volume sums of the bars first .. first + lag - 1, read at the same index in the four
// series; the window's value, or the Integer 0 when its volume is 0.
Variant MoneyFlowWindow(const SafeArray& c, const SafeArray& v, const SafeArray& h, const SafeArray& l,
                        std::int64_t first, std::int32_t lag) {
  Variant money(std::int16_t{0}), volume(std::int16_t{0});
  for (std::int64_t i = first; i <= first + lag - 1; ++i) {
    const Variant& hi = El(h, i);
    const Variant& lo = El(l, i);
    const Variant& vol = El(v, i);
    if (Differ(hi, lo)) money = pa::Add(money, MoneyFlowTerm(El(c, i), vol, hi, lo));
    volume = pa::Add(volume, vol);
  }
  if (!Differ(volume, I2(0)) || lag == 0) return I2(0);
  const Variant n(lag);
  // The period cancels out in exact arithmetic, but the two extra divisions affect rounding; the
  // plain branch of the series method divides in the same way.
  return Variant(pa::CDbl(pa::Div(pa::Div(money, n), pa::Div(volume, n))));
}

}  // namespace

// Values a single window, the first Lag bars counted from the volume's lower bound.
double Class1::ChaikinMoneyFlow_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                 Variant& LowRange, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange),
                 lb = BoundsOf(LowRange);
    if (!SameCounts({cb, vb, hb, lb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // A window of no bars has no value: refused like any period below 1.
    if (Lag <= 0) return state_.ResultCode = Pack(codes::PeriodBelow2, 1, Lag);
    const Variant r = MoneyFlowWindow(CloseRange.Array(), VolumeRange.Array(), HighRange.Array(),
                                      LowRange.Array(), vb.lower, Lag);
    // The window's value may be the Integer 0, which CDbl turns into the Double that Out needs.
    Out = pa::CDbl(r);
    return state_.ResultCode = 0;
  });
}

// Slides the window one bar at a time and writes each value at the window's last bar; the Lag - 1
// elements before the first full window are not assigned.
double Class1::ChaikinMoneyFlowSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                       Variant& LowRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange),
                 lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = vb.Count();
    // More bars in the window than in the series: nothing could be written.
    if (Lag > n) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange, &HighRange, &LowRange}};
        path && Lag >= 1 && SameLower({cb, hb, lb}, vb.lower)) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      const auto& h = path.In(2);
      const auto& l = path.In(3);
      std::vector<double>& term = path.Work();
      term.resize(c.size());
      std::uint64_t bad = 0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        // The term of a bar is worked out once and reused by every window that covers the bar.
        term[i] = h[i] != l[i] ? MoneyFlowTerm(c[i], v[i], h[i], l[i]) : 0.0;
        TrackFinite(bad, term[i]);
      }
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      const double dl = Lag;
      // Each window is summed afresh, as MoneyFlowWindow does. A running total that drops the
      // oldest bar would carry rounding errors along and could miss an exact zero volume. With 5
      // bars and a period of 3, k runs from 0 to 2 and the results fill slots 2 to 4.
      for (std::size_t k = 0; k + lag <= c.size(); ++k) {
        double money = 0, volume = 0;
        for (std::size_t i = k; i < k + lag; ++i) {
          if (h[i] != l[i]) money = money + term[i];
          volume = volume + v[i];
        }
        TrackFinite(bad, money);
        TrackFinite(bad, volume);
        out[k + lag - 1] = volume != 0 ? (money / dl) / (volume / dl) : mark::Integer(0);
      }
      // The sums are tracked in bad but the quotients are not, so the outcome of Commit is tested
      // too; when it is false the general branch takes over.
      if (bad == 0 && path.Commit()) return state_.ResultCode = 0;
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t j = ob.lower;
    // k is the window's first bar and j the output element at the same position, so Lag - 1 moves
    // the value to the window's last bar.
    for (std::int64_t k = vb.lower; k <= std::int64_t{vb.upper} - Lag + 1; ++k, ++j)
      Put(out, j + Lag - 1, MoneyFlowWindow(c, v, h, l, k, Lag));
    return state_.ResultCode = 0;
  });
}

// Keeps a running total of the money-flow terms. A flat bar shows 0 but does not reset the total:
// terms of 30, none and -10 give 30, 0 and 20.
double Class1::AccumDistSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                Variant& LowRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange),
                 lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange, &HighRange, &LowRange}};
        path && SameLower({cb, hb, lb}, vb.lower)) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      const auto& h = path.In(2);
      const auto& l = path.In(3);
      std::vector<double>& out = path.Slots();
      std::uint64_t bad = 0;
      double total = 0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        if (h[i] != l[i]) {
          total = total + MoneyFlowTerm(c[i], v[i], h[i], l[i]);
          // Tracking the total is enough here, since each non-flat output is the total itself.
          TrackFinite(bad, total);
          out[i] = total;
        } else {
          out[i] = mark::Integer(0);
        }
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    SafeArray& out = OutMas.Array();
    Variant total(std::int16_t{0});
    std::int64_t j = ob.lower;
    for (std::int64_t i = vb.lower; i <= vb.upper; ++i, ++j) {
      const Variant& hi = El(h, i);
      const Variant& lo = El(l, i);
      if (Differ(hi, lo)) {
        total = pa::Add(total, MoneyFlowTerm(El(c, i), El(v, i), hi, lo));
        // The total starts as an Integer and may take other numeric types from its terms; the
        // output gets a Double for each bar with a range.
        PutDouble(out, j, pa::CDbl(total));
      } else {
        Put(out, j, I2(0));
      }
    }
    return state_.ResultCode = 0;
  });
}

// The oscillator is the average over LagExp1 less the average over LagExp2, both taken from one
// accumulation line.
double Class1::ChaikinADOscillatorSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& HighRange,
                                          Variant& LowRange, Variant& OutMas, std::int32_t& LagExp1,
                                          std::int32_t& LagExp2) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange),
                 lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = ob.Count();
    // Values start where the longer of the two averages is due, whichever parameter holds it.
    // Periods of 3 and 10 leave the first 9 bars Null.
    const std::int64_t m = std::max(LagExp1, LagExp2);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange, &HighRange, &LowRange}};
        path && n >= m && LagExp1 >= 2 && LagExp2 >= 2 && SameLower({cb, hb, lb, ob}, 1) && vb.lower == 1) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      const auto& h = path.In(2);
      const auto& l = path.In(3);
      std::vector<double>& line = path.Work();
      std::vector<double>& fast = path.Work();
      std::vector<double>& slow = path.Work();
      line.resize(c.size());
      fast.resize(c.size());
      slow.resize(c.size());
      std::uint64_t bad = 0;
      double total = 0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        // This repeats the rule of AccumDistSingle_, with the Integer 0 for a flat bar and the
        // total kept. A change to one must be made to the other, or the two branches will
        // disagree.
        if (h[i] != l[i]) {
          total = total + MoneyFlowTerm(c[i], v[i], h[i], l[i]);
          TrackFinite(bad, total);
          line[i] = total;
        } else {
          line[i] = mark::Integer(0);
        }
      }
      // Both averages must succeed before any output slot is filled, and the line has to be
      // complete since both read it from the start.
      if (bad == 0 && EmaSlots(line.data(), line.size(), LagExp1, fast.data()) &&
          EmaSlots(line.data(), line.size(), LagExp2, slow.data())) {
        std::vector<double>& out = path.Slots();
        for (std::size_t i = 0; i < c.size(); ++i)
          out[i] = static_cast<std::int64_t>(i) + 1 < m ? mark::Null() : SubSlots(fast[i], slow[i]);
        path.CommitChecked();
        NoteCheck(1, n, 1, n);
        return state_.ResultCode = 0;
      }
    }

    Variant line = WorkArray(n), fast = WorkArray(n), slow = WorkArray(n);
    // The steps depend on each other: the line must exist before it is averaged, and the first
    // nonzero code stops the rest and is returned with OutMas not yet written.
    double code = AccumDistSingle_(CloseRange, VolumeRange, HighRange, LowRange, line);
    if (code == 0) code = ExpMvAvgSingle_(line, fast, LagExp1);
    if (code == 0) code = ExpMvAvgSingle_(line, slow, LagExp2);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    std::int64_t k = 1;
    for (std::int64_t i = vb.lower; i <= vb.upper; ++i, ++k) {
      if (k < m)
        Put(out, i, Variant::Null());
      else
        Put(out, i, pa::Sub(El(fast.Array(), i), El(slow.Array(), i)));
    }
    return state_.ResultCode = 0;
  });
}

// Averages the money-flow terms without dividing by volume, so the result is in units of volume,
// unlike the ratio of ChaikinMoneyFlow_.
double Class1::VolumeAccumulatorChaikin_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                         Variant& VolumeRange, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 vb = BoundsOf(VolumeRange);
    if (!SameCounts({cb, hb, lb, vb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = vb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const SafeArray& c = CloseRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    Variant terms = WorkArray(n);
    std::int64_t j = cb.lower;
    for (std::int64_t i = vb.lower; i <= vb.upper; ++i, ++j) {
      const Variant& hi = El(h, i);
      const Variant& lo = El(l, i);
      // A flat bar takes part as 0, so it still counts towards the period. The terms are numbered
      // from 1 for MvAvg_, whatever the bounds of the series.
      Put(terms.Array(), j - cb.lower + 1,
          Differ(hi, lo) ? MoneyFlowTerm(El(c, i), El(v, i), hi, lo) : I2(0));
    }
    state_.ResultCode = MvAvg_(terms, Lag, Out);
    return state_.ResultCode;
  });
}

// The flows are added up from the start of the series, with no period, so every value depends on
// all earlier bars. The first two bars are Null.
double Class1::MoneyFlowIndexSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                     Variant& VolumeRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, hb, lb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    // Both passes in Doubles: the typical price, its money flow, and the two running sums.
    const auto run = [&](auto&& C, auto&& H, auto&& L, auto&& V, auto&& put) {
      const std::int64_t n = cb.Count();
      std::vector<double> tp(static_cast<std::size_t>(n)), pos(tp.size()), neg(tp.size());
      for (std::int64_t p = 0; p < n; ++p) {
        const auto k = static_cast<std::size_t>(p);
        tp[k] = Finite(Finite(Finite(H(p) + L(p)) + C(p)) / 3);
        const double flow = Finite(tp[k] * V(p));
        if (p == 0) continue;
        // An unchanged typical price counts as negative flow, because only a strict rise goes to
        // pos. The first bar belongs to neither side.
        if (tp[k] > tp[k - 1])
          pos[k] = flow;
        else
          neg[k] = flow;
      }
      double up = 0, down = 0;
      for (std::int64_t p = 0; p < n; ++p) {
        const auto k = static_cast<std::size_t>(p);
        up = Finite(up + pos[k]);
        down = Finite(down + neg[k]);
        if (p < 2) {
          put(p, mark::Null());
          continue;
        }
        // With no negative flow yet, the positive sum stands in for the ratio. Sums of 300 and 100
        // give 100 - 100 / 4 = 75; sums of 300 and 0 give 100 - 100 / 301 = 99.67.
        const double ratio = down != 0 ? Finite(up / down) : up;
        put(p, Finite(100 - DivD(100, Finite(ratio + 1))));
      }
    };

    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange, &VolumeRange}};
        path && SameLower({hb, lb, vb, ob}, cb.lower)) {
      const auto& c = path.In(0);
      const auto& h = path.In(1);
      const auto& l = path.In(2);
      const auto& v = path.In(3);
      std::vector<double>& out = path.Slots();
      std::uint64_t bad = 0;
      const std::size_t n = c.size();
      std::vector<double>& tp = path.Work();
      std::vector<double>& pos = path.Work();
      std::vector<double>& neg = path.Work();
      tp.resize(n);
      pos.assign(n, 0.0);
      neg.assign(n, 0.0);
      for (std::size_t k = 0; k < n; ++k) {
        tp[k] = ((h[k] + l[k]) + c[k]) / 3;
        const double flow = tp[k] * v[k];
        // The first bar's flow is tracked although it enters no sum, as run also checks it.
        TrackFinite(bad, flow);
        if (k == 0) continue;
        if (tp[k] > tp[k - 1])
          pos[k] = flow;
        else
          neg[k] = flow;
      }
      double up = 0, down = 0;
      for (std::size_t k = 0; k < n; ++k) {
        up = up + pos[k];
        down = down + neg[k];
        TrackFinite(bad, up);
        TrackFinite(bad, down);
        if (k < 2) {
          out[k] = mark::Null();
          continue;
        }
        const double ratio = down != 0 ? up / down : up;
        const double below = ratio + 1;
        out[k] = 100 - 100 / below;
        TrackFinite(bad, out[k]);
        // A ratio of -1, possible with negative input, makes the divisor 0; such a series is left
        // to run.
        bad |= below == 0;
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    const std::int64_t at = cb.lower;
    // Position p becomes the index at + p for inputs and output alike, and CDbl turns each element
    // into a Double before any arithmetic.
    run([&](std::int64_t p) { return pa::CDbl(El(c, at + p)); },
        [&](std::int64_t p) { return pa::CDbl(El(h, at + p)); },
        [&](std::int64_t p) { return pa::CDbl(El(l, at + p)); },
        [&](std::int64_t p) { return pa::CDbl(El(v, at + p)); },
        [&](std::int64_t p, double x) {
          // For the first two bars run passes a marker held in a double. The position is tested
          // instead of the value, and a real Null is stored.
          if (p < 2)
            Put(out, at + p, Variant::Null());
          else
            PutDouble(out, at + p, x);
        });
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
