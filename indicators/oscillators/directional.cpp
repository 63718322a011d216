// Directional movement: the signed directional index of smoothed plus and minus movement,
// and the index of the high and low changes smoothed over all bars so far.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "oscillators/oscillators.h"
#include "oscillators/wide_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// The index of one point from its smoothed values; Null where both movements are 0.
double DirectionalIndex(double plus, double minus, double range) {
  double pi = 0, mi = 0;
  if (range != 0) {
    pi = plus / range;
    mi = minus / range;
  }
  return pi + mi != 0 ? (pi - mi) / (pi + mi) : mark::Null();
}

// The changes of DMIADX20Single_: the high's and the low's (signed) and the true range.
void Changes(double h, double l, double hp, double lp, double cp, double& hc, double& lc, double& tr) {
  hc = h - hp;
  lc = l - lp;
  const double th = h > cp ? h : cp, tl = l < cp ? l : cp;
  tr = th - tl;
}

// 100 x |(a - b) / (a + b)| with a and b the smoothed changes over the smoothed true range;
// Null where a divisor is 0.
double AdxOf(double sh, double sl, double st) {
  if (st == 0) return mark::Null();
  const double a = sh / st, b = sl / st;
  if (a + b == 0) return mark::Null();
  return std::fabs((a - b) / (a + b)) * 100;
}

bool AllFiniteValues(const std::vector<double>& v) {
  std::uint64_t bad = 0;
  for (double x : v)
    if (mark::TagOf(x) == mark::kNone) TrackFinite(bad, x);
  return bad == 0;
}

}  // namespace

double Class1::DXSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                         std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n)
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < 2) Raise(pa::errnum::SubscriptOutOfRange);  // no differences to hold
    const auto count = static_cast<std::size_t>(n - 1);

    // All three inputs are read at the close's index values. The averages cannot overflow while
    // every movement stays below 1e308; the element path decides otherwise.
    if (hb.lower == cb.lower && lb.lower == cb.lower && Lag >= 2 && static_cast<std::size_t>(Lag) <= count &&
        DirectArrays(OutMas, {&CloseRange, &HighRange, &LowRange})) {
      PlainPath path{OutMas, {}};
      std::vector<double>& p = path.Work();
      std::vector<double>& m = path.Work();
      std::vector<double>& r = path.Work();
      for (auto* v : {&p, &m, &r}) v->resize(count);
      double largest = 0;
      if (DirectionalMovements(CloseRange.Array().Elements().data(), HighRange.Array().Elements().data(),
                               LowRange.Array().Elements().data(), static_cast<std::size_t>(n), p.data(),
                               m.data(), r.data(), largest) &&
          largest < 1e308 &&
          DirectionalIndexes(p.data(), m.data(), r.data(), count, Lag,
                             OutMas.Array().MutableElements().data())) {
        NoteCheck(1, static_cast<std::int64_t>(count), 1, static_cast<std::int64_t>(count));
        return state_.ResultCode = 0;
      }
      // An index that is not finite: the element path fails the call and Nulls every element.
    }

    const SafeArray &close = CloseRange.Array(), &high = HighRange.Array(), &low = LowRange.Array();
    Variant work[6];
    for (Variant& w : work) w = WorkArray(n - 1);
    for (std::int64_t i = std::int64_t{cb.lower} + 1, j = 1; i <= cb.upper; ++i, ++j) {
      const Movement v = MovementOf(pa::CDbl(El(high, i)), pa::CDbl(El(low, i)), pa::CDbl(El(high, i - 1)),
                                    pa::CDbl(El(low, i - 1)), pa::CDbl(El(close, i - 1)));
      PutDouble(work[0].Array(), j, Finite(v.plus));
      PutDouble(work[1].Array(), j, Finite(v.minus));
      PutDouble(work[2].Array(), j, Finite(v.range));
    }
    for (int k = 0; k < 3; ++k) {
      state_.ResultCode = ExpMvAvgSingle_(work[k], work[k + 3], Lag);
      if (state_.ResultCode != 0) return state_.ResultCode;
    }
    SafeArray& out = OutMas.Array();
    for (std::int64_t j = 1; j <= n - 1; ++j) {
      const double v = DirectionalIndex(pa::CDbl(El(work[3].Array(), j)), pa::CDbl(El(work[4].Array(), j)),
                                        pa::CDbl(El(work[5].Array(), j)));
      if (mark::TagOf(v) == mark::kNull)
        Put(out, ob.lower + j, Variant::Null());
      else
        PutDouble(out, ob.lower + j, Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::DMIADX20Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n)
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < 13) return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 3);
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> hc(size, 0.0), lc(size, 0.0), tr(size, 0.0), sh(size, 0.0), sl(size, 0.0),
        st(size, 0.0);

    // The smoothing of bar i is element i of a run with the period i, the bar's own index value,
    // and the output is indexed like the close: both need arrays numbered from 1 to run through.
    // The runs go side by side in the Double kernel, which performs each run's operations; no run
    // overflows while every change stays below 1e308.
    const auto smooth = [&] {
      double largest = 0;
      for (const auto* v : {&hc, &lc, &tr})
        for (double x : *v) largest = std::max(largest, std::fabs(x));
      if (largest >= 1e308) return false;
      const double* x[3] = {hc.data(), lc.data(), tr.data()};
      double* s[3] = {sh.data(), sl.data(), st.data()};
      GrowingPeriodRuns(x, size, s);
      NoteCheck(1, n, 1, n);
      return true;
    };
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && cb.lower == 1 && hb.lower == 1 && lb.lower == 1 && ob.lower == 1) {
      const std::vector<double>&c = path.In(0), &h = path.In(1), &l = path.In(2);
      for (std::size_t i = 1; i < size; ++i)
        Changes(h[i], l[i], h[i - 1], l[i - 1], c[i - 1], hc[i], lc[i], tr[i]);
      if (AllFiniteValues(hc) && AllFiniteValues(lc) && AllFiniteValues(tr)) {
        const State before = state_;
        if (smooth()) {
          std::vector<double>& out = path.Out();
          for (std::size_t i = 1; i < size; ++i) out[i] = AdxOf(sh[i], sl[i], st[i]);
          if (path.Commit()) return state_.ResultCode = 0;
        }
        state_ = before;
      }
    }

    const SafeArray &close = CloseRange.Array(), &high = HighRange.Array(), &low = LowRange.Array();
    for (std::int64_t i = std::int64_t{cb.lower} + 1; i <= cb.upper; ++i) {
      const auto k = static_cast<std::size_t>(i - cb.lower);
      Changes(pa::CDbl(El(high, i)), pa::CDbl(El(low, i)), pa::CDbl(El(high, i - 1)),
              pa::CDbl(El(low, i - 1)), pa::CDbl(El(close, i - 1)), hc[k], lc[k], tr[k]);
      for (double v : {hc[k], lc[k], tr[k]}) Finite(v);
    }
    const auto workArray = [&](const std::vector<double>& v) {
      Variant w(SafeArray::Vector(cb.lower, cb.upper, VarType::Double));
      for (std::int64_t i = cb.lower; i <= cb.upper; ++i)
        w.Array().Set(Narrow(i), Variant(v[static_cast<std::size_t>(i - cb.lower)]));
      return w;
    };
    if (cb.lower != 1) {
      // The first period that the smoothing rejects: below 2, or beyond the number of points.
      const std::int64_t first = cb.lower + 1;
      std::int32_t lag = Narrow(first < 2 ? first : std::max<std::int64_t>(first, n + 1));
      Variant work = workArray(hc), into(SafeArray::Vector(cb.lower, cb.upper, VarType::Double));
      return state_.ResultCode = ExpMvAvgSingle_(work, into, lag);
    }
    if (!FastPathEnabled() || !smooth()) {
      // One full exponential run per bar and series, through the class, as the method is defined.
      Variant work[3] = {workArray(hc), workArray(lc), workArray(tr)};
      Variant into(SafeArray::Vector(1, Narrow(n), VarType::Double));
      std::vector<double>* smoothed[3] = {&sh, &sl, &st};
      for (std::int64_t i = 2; i <= n; ++i) {
        std::int32_t lag = Narrow(i);
        for (int k = 0; k < 3; ++k) {
          state_.ResultCode = ExpMvAvgSingle_(work[k], into, lag);
          if (state_.ResultCode != 0) return state_.ResultCode;
          (*smoothed[k])[static_cast<std::size_t>(i - 1)] = pa::CDbl(El(into.Array(), i));
        }
      }
    }
    SafeArray& out = OutMas.Array();
    for (std::size_t i = 1; i < size; ++i) {
      const double v = AdxOf(sh[i], sl[i], st[i]);
      if (mark::TagOf(v) == mark::kNull)
        Put(out, cb.lower + static_cast<std::int64_t>(i), Variant::Null());
      else
        PutDouble(out, cb.lower + static_cast<std::int64_t>(i), Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
