// The relative strength index: Wilder's smoothed form, Cutler's sliding window, and the
// crossover, filtering and alert signals built on them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "oscillators/oscillators.h"

namespace tavex {

using namespace detail;

namespace {

// Wilder's values from the gains and losses of the changes (g[p], l[p]: the change into point p,
// 0-based, p >= 1): v[0] from the first lag - 1 changes, v[1] from the first lag (a change
// past the end counting 0), then one smoothed value per further change. False when a total is
// not finite.
bool WilderValues(const std::vector<double>& g, const std::vector<double>& l, std::int32_t lag,
                  std::vector<double>& v) {
  // v[t] belongs to the 0-based slot lag - 1 + t. With 5 points and lag 3, v[0] takes changes 1
  // and 2, v[1] takes changes 1 to 3 and v[2] smooths in change 4, which makes n - lag + 1 = 3
  // values. With n equal to lag there are still 2 values, one more than there are slots left, so a
  // caller has to bound its copy.
  const std::size_t n = g.size(), w = static_cast<std::size_t>(lag);
  const auto at = [&](const std::vector<double>& a, std::size_t p) { return p < n ? a[p] : 0.0; };
  v.clear();
  v.reserve(n > w ? n - w + 1 : 2);
  double u = 0, d = 0;
  for (std::size_t k = 1; k < w; ++k) {
    u += at(g, k);
    d += at(l, k);
  }
  v.push_back(Rsi(u, d));
  // The totals start again and take the same changes plus one more. They are not divided by lag,
  // because Rsi depends on the ratio of the two and a common factor cancels.
  u = 0, d = 0;
  for (std::size_t k = 1; k <= w; ++k) {
    u += at(g, k);
    d += at(l, k);
  }
  v.push_back(Rsi(u, d));
  // A total that is not finite does not stop the loop. It is noted in bad and turns the result
  // false at the end, when v is already filled.
  std::uint64_t bad = 0;
  TrackFinite(bad, u);
  TrackFinite(bad, d);
  const double keep = static_cast<double>(lag) - 1;
  // Smoothing begins with change lag + 1, since the first lag changes are already in the totals.
  for (std::size_t p = w + 1; p < n; ++p) {
    u = WilderStep(keep, u, lag, g[p]);
    d = WilderStep(keep, d, lag, l[p]);
    TrackFinite(bad, u);
    TrackFinite(bad, d);
    v.push_back(Rsi(u, d));
  }
  return bad == 0;
}

// Slot 0 stays 0 in both vectors because the first point has no point before it. The assign calls
// also clear what a reused work vector held.
void PlainChanges(const double* x, std::size_t n, std::vector<double>& g, std::vector<double>& l) {
  g.assign(n, 0.0);
  l.assign(n, 0.0);
  for (std::size_t p = 1; p < n; ++p) {
    g[p] = Gain(x[p - 1], x[p]);
    l[p] = Loss(x[p - 1], x[p]);
  }
}

// The own checks of the RSI series methods.
double RsiChecks(std::int64_t n, std::int64_t m, std::int32_t lag) {
  // The order decides which code is reported: a period below 2, then a short input, then a length
  // mismatch. With lag 14, 10 input points and 12 output points give FewerPointsThanPeriod. From a
  // period of 2 on, the first total has at least one change in it.
  if (lag < 2) return Pack(codes::RsiPeriodBelow2, 2, lag);
  if (n < lag) return Pack(codes::FewerPointsThanPeriod, Narrow(n), lag);
  if (n != m) return Pack(codes::CountsDiffer, 0, 0);
  return 0;
}

// Both comparisons are made, as a non-short-circuit And would.
bool Both(const Variant& a, const Variant& b) {
  const bool x = Holds(a), y = Holds(b);
  return x && y;
}

}  // namespace

namespace detail {

void WilderSlots(const double* x, std::size_t n, std::int32_t lag, double* out) {
  std::vector<double> g, l, v;
  PlainChanges(x, n, g, l);
  WilderValues(g, l, lag, v);
  const auto w = static_cast<std::size_t>(lag);
  // The second bound matters when n equals lag: v then has two values but only slot lag - 1
  // exists.
  for (std::size_t t = 0; t < v.size() && w - 1 + t < n; ++t) out[w - 1 + t] = v[t];
}

// The totals are summed afresh for each window instead of being rolled forward, so no rounding is
// carried from one window to the next. The cost is about n times lag additions.
void CutlerSlots(const double* x, std::size_t n, std::int32_t lag, double* out) {
  std::vector<double> g, l;
  PlainChanges(x, n, g, l);
  const auto w = static_cast<std::size_t>(lag);
  for (std::size_t p = w - 1; p < n; ++p) {
    double u = 0, d = 0;
    // With lag 3 and p = 4 this takes changes 3 and 4, which is lag - 1 of them. At the first p,
    // lag - 1, k starts at 1, so the unused slot 0 is not read.
    for (std::size_t k = p + 2 - w; k <= p; ++k) {
      u += g[k];
      d += l[k];
    }
    out[p] = Rsi(u, d);
  }
}

}  // namespace detail

// Three routes give the same series: a direct pass over the Variants, a pass over plain Doubles,
// and the element path. A route that meets a value that is not finite gives no result and the next
// one starts again from the input. An input of exactly Lag points gets a single, unsmoothed value
// from Lag - 1 changes, which is what CutlerRSISingle_ and RSI3070CrossoverSingle_ rely on when
// they pass in one window at a time.
double Class1::WilderRSISingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count(), m = ob.Count();
    state_.ResultCode = RsiChecks(n, m, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // One pass straight from the Variants: the totals of the first lag - 1 changes, then of
    // the first lag (the same additions, one more), then Wilder's smoothing.
    if (DirectPath path{OutMas, {&InpArray}}; path && ob.lower == 1) {
      const Variant* x = path.In(0).data();
      Variant* out = path.Out().data();
      const auto count = static_cast<std::size_t>(n), w = static_cast<std::size_t>(Lag);
      std::uint64_t bad = 0;
      // before holds the previous point, so each element is loaded once although it takes part in
      // two changes.
      double before = LoadFinite(x[0], bad), u = 0, d = 0;
      for (std::size_t p = 1; p < w; ++p) {
        const double now = LoadFinite(x[p], bad);
        u += Gain(before, now);
        d += Loss(before, now);
        before = now;
      }
      out[w - 1].SetDouble(Rsi(u, d));
      // The period in a local: the stores into the output could alias Lag and make every step
      // read it again.
      const std::int32_t lag = Lag;
      const double keep = static_cast<double>(lag) - 1;
      for (std::size_t p = w; p < count; ++p) {
        const double now = LoadFinite(x[p], bad);
        const double g = Gain(before, now), l = Loss(before, now);
        // At p == w the change is still added to the plain totals, and smoothing starts one point
        // later. With Lag 14, out[13] covers 13 changes, out[14] covers 14, and out[15] is the
        // first smoothed value.
        if (p == w) {
          u += g;
          d += l;
        } else {
          u = WilderStep(keep, u, lag, g);
          d = WilderStep(keep, d, lag, l);
        }
        TrackFinite(bad, u);
        TrackFinite(bad, d);
        out[p].SetDouble(Rsi(u, d));
        before = now;
        // The early exit is tested only at intervals to keep the loop cheap. Leaving late does no
        // harm to the result, because bad is tested again after the loop.
        if (p % kGiveUpCheck == 0 && bad != 0) break;
      }
      // With exactly Lag points the loop above does not run, so the totals behind the single value
      // are tested here.
      TrackFinite(bad, u);
      TrackFinite(bad, d);
      if (bad == 0) return state_.ResultCode = 0;
    }
    if (PlainPath path{OutMas, {&InpArray}}; path && ob.lower == 1) {
      std::vector<double>&g = path.Work(), &l = path.Work(), &v = path.Work();
      PlainChanges(path.In(0).data(), path.In(0).size(), g, l);
      // A false result, like a Commit that fails, falls through to the element path below.
      if (WilderValues(g, l, Lag, v)) {
        std::vector<double>& out = path.Out();
        const auto w = static_cast<std::size_t>(Lag);
        for (std::size_t t = 0; t < v.size() && w + t <= out.size(); ++t) out[w - 1 + t] = v[t];
        if (path.Commit()) return state_.ResultCode = 0;
      }
    }
    // Gains and losses read with the Variant comparisons: equal points, or a Null on either
    // side, give neither.
    const SafeArray& in = InpArray.Array();
    std::vector<double> g(static_cast<std::size_t>(n), 0.0), l(static_cast<std::size_t>(n), 0.0), v;
    for (std::int64_t p = 1; p < n; ++p) {
      const Variant &a = El(in, ib.lower + p - 1), &b = El(in, ib.lower + p);
      g[static_cast<std::size_t>(p)] = Gain(a, b);
      l[static_cast<std::size_t>(p)] = Loss(a, b);
    }
    // The earlier routes give way silently when a total is not finite; here, at the last one, it
    // becomes an Overflow error.
    if (!WilderValues(g, l, Lag, v)) Raise(pa::errnum::Overflow);
    // The output is written while its index has not passed its number of elements.
    SafeArray& out = OutMas.Array();
    std::int64_t j = std::int64_t{ob.lower} + Lag - 1;
    for (std::size_t t = 0; t < v.size() && j <= m; ++t, ++j) PutDouble(out, j, v[t]);
    return state_.ResultCode = 0;
  });
}

// The RSI of the whole input as one window, with the sums kept in Variants. For the points 10, 12,
// 11 the gains are 0 + 12 - 10 = 2 and the losses 0 + 12 - 11 = 1, so Out is 100 - 100 / (2 / 1 +
// 1), about 66.67. Out is set to 0 first, so a failed check leaves it at 0.
double Class1::CutlerRSI_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    Variant u(std::int16_t{0}), d(std::int16_t{0});
    for (std::int64_t i = std::int64_t{state_.InpLBound} + 1; i <= state_.InpUBound; ++i) {
      const Variant &a = El(in, i - 1), &b = El(in, i);
      // The new point is added before the old one is subtracted. Adding the difference b - a
      // instead could round differently.
      if (Holds(pa::Gt(b, a))) u = pa::Sub(pa::Add(u, b), a);
      if (Holds(pa::Lt(b, a))) d = pa::Sub(pa::Add(d, a), b);
    }
    Out = Rsi(Finite(pa::CDbl(u)), Finite(pa::CDbl(d)));
    return state_.ResultCode = 0;
  });
}

// The plain route sums the changes in CutlerSlots. The element path copies one window after
// another into a work array, runs WilderRSISingle_ on it and keeps element Lag, the one value that
// such a short input has.
double Class1::CutlerRSISingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    state_.ResultCode = RsiChecks(n, ob.Count(), Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The output is written at the input's index values.
    if (PlainPath path{OutMas, {&InpArray}}; path && ob.lower == ib.lower) {
      CutlerSlots(path.In(0).data(), path.In(0).size(), Lag, path.Out().data());
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    Variant window = WorkArray(Lag), rsi = WorkArray(Lag);
    // For an input numbered 1 to 20 and Lag 14, i runs from 1 to 7 and the values land at 14 to
    // 20. Output elements before the first full window are not written.
    for (std::int64_t i = ib.lower; i + Lag - 1 <= ib.upper; ++i) {
      for (std::int32_t h = 1; h <= Lag; ++h) window.Array().At(h) = RawEl(in, i + h - 1);
      // A window that fails ends the run with its code; the values written so far stay.
      const double code = WilderRSISingle_(window, rsi, Lag);
      if (code != 0) return state_.ResultCode = code;
      Put(out, i + Lag - 1, El(rsi.Array(), Lag));
    }
    return state_.ResultCode = 0;
  });
}

// Builds the sliding-window RSI and compares neighbouring values. Sell marks a fall from above
// MyMax to it or below, Buy a rise from below MyMin to it or above. With 30 and 70, the step 72 to
// 70 gives Sell, 28 to 30 gives Buy, and 70 to 65 gives Hold because 70 was not above the limit.
double Class1::RSI3070CrossoverSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, Variant& MyMin,
                                       Variant& MyMax) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray), ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count(), m = ob.Count();
    state_.ResultCode = RsiChecks(n, m, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const auto signal = [](bool sell, bool buy) { return Variant(sell ? "Sell" : buy ? "Buy" : "Hold"); };
    double lo = 0, hi = 0;
    if (PlainPath path{OutMas, {&InpArray}};
        path && ib.lower == 1 && ob.lower == 1 && PlainThreshold(MyMin, lo) && PlainThreshold(MyMax, hi)) {
      std::vector<double>& r = path.Work();
      r.assign(static_cast<std::size_t>(n), 0.0);
      CutlerSlots(path.In(0).data(), r.size(), Lag, r.data());
      SafeArray& out = OutMas.Array();
      // A signal needs two RSI values and the first is in slot Lag - 1, so signals start at slot
      // Lag, which is index Lag + 1.
      for (std::size_t p = static_cast<std::size_t>(Lag); p < r.size(); ++p)
        Put(out, static_cast<std::int64_t>(p) + 1,
            signal(r[p] <= hi && r[p - 1] > hi, r[p] >= lo && r[p - 1] < lo));
      return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    Variant window = WorkArray(Lag), wrsi = WorkArray(Lag), rsi = WorkArray(m);
    for (std::int64_t i = ib.lower; i + Lag - 1 <= ib.upper; ++i) {
      for (std::int32_t h = 1; h <= Lag; ++h) window.Array().At(h) = RawEl(in, i + h - 1);
      const double code = WilderRSISingle_(window, wrsi, Lag);
      if (code != 0) return state_.ResultCode = code;
      // Element Lag of the small array is the value of the window's last point and is stored under
      // that point's input index.
      Put(rsi.Array(), i + Lag - 1, El(wrsi.Array(), Lag));
    }
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = std::int64_t{ib.lower} + Lag; i <= ib.upper; ++i) {
      const Variant &r1 = El(rsi.Array(), i - 1), &r2 = El(rsi.Array(), i);
      const bool sell = Both(pa::Le(r2, MyMax), pa::Gt(r1, MyMax));
      // Sell has priority, and once it is found the Buy comparisons are not made at all. They are
      // made together otherwise, inside Both.
      const bool buy = !sell && Both(pa::Ge(r2, MyMin), pa::Lt(r1, MyMin));
      Put(out, i, signal(sell, buy));
    }
    return state_.ResultCode = 0;
  });
}

// Averages the RSI of the closes twice over Lag points. The exponential average gives the sign
// while it is beyond a limit; the simple average gives an arrow when it comes back between the
// limits.
double Class1::MartinPringStFilteringSystem_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag,
                                             std::int32_t& LagRsi, Variant& MyMin, Variant& MyMax) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (n != ob.Count()) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // The marks of one point from its two averages; `state` carries the last exit side.
    int side = 0;
    // Must be called in point order, because side is remembered between calls. With limits 30 and
    // 70, simple averages of 72, 68 and 65 set side to 2, then give " <" and clear it, then give
    // nothing. An average equal to a limit is neither outside nor inside, so side simply waits for
    // a later point.
    const auto marks = [&](bool eAbove, bool eBelow, bool mAbove, bool mBelow, bool mInside) {
      std::string s;
      if (eAbove) s = "+";
      if (eBelow) s = "-";
      if (mAbove)
        side = 2;
      else if (mBelow)
        side = 1;
      if (mInside) {
        if (side == 2) {
          s += " <";
          side = 0;
        }
        if (side == 1) {
          s += " >";
          side = 0;
        }
      }
      return Variant(s);
    };
    // The limit is the largest 16-bit Integer. As a lambda it runs after the averages are done, so
    // in the element path their error codes come before this Overflow.
    const auto longer = [&]() -> std::int64_t {
      const std::int32_t t = std::max(Lag, LagRsi);
      if (t > 32767) Raise(pa::errnum::Overflow);
      return t;
    };

    double lo = 0, hi = 0;
    if (PlainPath path{OutMas, {&CloseRange}}; path && cb.lower == 1 && Lag >= 2 && LagRsi >= 2 && Lag <= n &&
                                               LagRsi <= n && PlainThreshold(MyMin, lo) &&
                                               PlainThreshold(MyMax, hi)) {
      std::vector<double>& rsi = path.Work();
      std::vector<double>& e = path.Work();
      std::vector<double>& a = path.Work();
      // The slots before the first RSI keep this 0 and do enter the averages. With LagRsi 14 and
      // Lag 10, the first marked point is slot 14, and its simple average covers slots 5 to 14:
      // eight zeros and two RSI values.
      rsi.assign(static_cast<std::size_t>(n), 0.0);
      WilderSlots(path.In(0).data(), rsi.size(), LagRsi, rsi.data());
      if (AverageSlots('E', rsi, Lag, e) && AverageSlots('M', rsi, Lag, a)) {
        NoteCheck(1, n, 1, n);
        const std::int64_t t = longer();
        SafeArray& out = OutMas.Array();
        for (std::int64_t p = 0; p < t; ++p) Put(out, ob.lower + p, Variant(""));
        for (std::int64_t p = t; p < n; ++p) {
          // The exponential slots can hold an Integer mark for 0, so they are read through Val;
          // the simple average holds ordinary Doubles.
          const double ev = Val(e[static_cast<std::size_t>(p)]), mv = a[static_cast<std::size_t>(p)];
          Put(out, ob.lower + p, marks(ev > hi, ev<lo, mv> hi, mv < lo, lo < mv && mv < hi));
        }
        return state_.ResultCode = 0;
      }
    }

    Variant rsi = WorkArray(n), e = WorkArray(n), a = WorkArray(n);
    state_.ResultCode = WilderRSISingle_(CloseRange, rsi, LagRsi);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = ExpMvAvgSingle_(rsi, e, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = MvAvgSingle_(rsi, a, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const std::int64_t t = longer();
    SafeArray& out = OutMas.Array();
    for (std::int64_t o = ob.lower; o <= std::int64_t{ob.lower} + t - 1; ++o) Put(out, o, Variant(""));
    // o follows the output's numbering and x that of the closes, so the two arrays may start at
    // different indexes.
    for (std::int64_t o = ob.lower + t, x = cb.lower + t; x <= cb.upper; ++o, ++x) {
      const Variant &ev = El(e.Array(), x), &mv = El(a.Array(), x);
      const bool inside = Both(pa::Lt(MyMin, mv), pa::Lt(mv, MyMax));
      Put(out, o,
          marks(Holds(pa::Gt(ev, MyMax)), Holds(pa::Lt(ev, MyMin)), Holds(pa::Gt(mv, MyMax)),
                Holds(pa::Lt(mv, MyMin)), inside));
    }
    return state_.ResultCode = 0;
  });
}

// Buy needs both readings low, the stochastic at 20 or less and the RSI at 30 or less; Sell needs
// 80 and 70 or more. A stochastic of 15 with an RSI of 45 is therefore a Hold.
double Class1::ALERT_D8020_And_RSISingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                          Variant& RSIRange, Variant& OutMas, std::int32_t& Lag,
                                          std::int32_t& Slowing) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas), rb = BoundsOf(RSIRange);
    const std::int64_t m = ob.Count(), nr = rb.Count();
    // The first point with a stochastic value: 18 for Lag 14 and Slowing 3, so points 1 to 17
    // become Null.
    const std::int64_t first = std::int64_t{Lag} + Slowing + 1;
    // A point without an RSI gives no signal.
    const auto signal = [](bool hasRsi, double s, double r) {
      if (!hasRsi) return Variant("Hold");
      return Variant(s <= 20 && r <= 30 ? "Buy" : s >= 80 && r >= 70 ? "Sell" : "Hold");
    };

    {
      const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
      const std::int64_t n = cb.Count();
      PlainPath path{OutMas, {&HighRange, &LowRange, &CloseRange, &RSIRange}};
      if (path && ob.lower == 1 && cb.lower == 1 && rb.lower == 1 && hb.Count() == n && lb.Count() == n &&
          m == n && Lag >= 2 && Slowing >= 1 && n >= first && nr >= 14) {
        std::vector<double>& s = path.Work();
        std::vector<double>& r = path.Work();
        if (StochasticSlots(path.In(0), path.In(1), path.In(2), Lag, Slowing, s)) {
          r.assign(static_cast<std::size_t>(nr), 0.0);
          CutlerSlots(path.In(3).data(), r.size(), 14, r.data());
          SafeArray& out = OutMas.Array();
          // The RSI input may differ in length from the prices. Output points past its end are not
          // written.
          for (std::int64_t i = 1; i <= std::min(m, nr); ++i) {
            const auto p = static_cast<std::size_t>(i - 1);
            if (i < first)
              Put(out, i, Variant::Null());
            else
              Put(out, i, signal(p >= 13, Val(s[p]), r[p]));
          }
          return state_.ResultCode = 0;
        }
      }
    }

    Variant stoch = WorkArray(m), rsi = WorkArray(nr);
    state_.ResultCode = StochasticOscillatorSingle_(HighRange, LowRange, CloseRange, stoch, Lag, Slowing);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The period is passed by non-const reference, so it needs a variable of its own.
    std::int32_t fourteen = 14;
    state_.ResultCode = CutlerRSISingle_(RSIRange, rsi, fourteen);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = ob.lower, j = rb.lower; i <= ob.upper && j <= rb.upper; ++i, ++j) {
      if (i < first) {
        Put(out, i, Variant::Null());
        continue;
      }
      const Variant &s = El(stoch.Array(), i), &r = El(rsi.Array(), i);
      // Tested before the comparisons, so that an element without an RSI does not take part in
      // them.
      if (r.IsEmpty()) {  // NOLINT(bugprone-branch-clone): no RSI yet holds, as a neutral reading does
        Put(out, i, Variant("Hold"));
      } else if (Both(pa::Le(s, I2(20)), pa::Le(r, I2(30)))) {
        Put(out, i, Variant("Buy"));
      } else if (Both(pa::Ge(s, I2(80)), pa::Ge(r, I2(70)))) {
        Put(out, i, Variant("Sell"));
      } else {
        Put(out, i, Variant("Hold"));
      }
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
