// Directional movement: the signed directional index of smoothed plus and minus movement,
// and the index of the high and low changes smoothed over all bars so far.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "oscillators/oscillators.h"

namespace tavex {

using namespace detail;

namespace {

// Plus movement is the rise of the high when it exceeds the fall of the low, minus movement
// the fall of the low when it exceeds the rise of the high; true range the largest of the
// bar's range and its distances from the previous close.
struct Movement {
  double plus, minus, range;
};

Movement MovementOf(double h, double l, double hp, double lp, double cp) {
  const double up = h - hp, down = lp - l;
  Movement m{0, 0, 0};
  if (up > down && up > 0) m.plus = up;
  if (down > up && down > 0) m.minus = down;
  m.range = std::max({std::fabs(h - l), std::fabs(h - cp), std::fabs(l - cp)});
  return m;
}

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

namespace detail {

void GrowingPeriodAverages(const std::vector<double>& x, std::vector<double>& s) {
  const std::size_t n = x.size();
  s.assign(n, 0.0);
  // s[t] = a_t x G_t, G_t = sum over m = 0 .. t - 1 of x[t - m] q_t^m, with a_t = 2 / (t + 2) and
  // q_t = t / (t + 2). Short periods are summed directly. Longer ones go in blocks of
  // neighbouring periods around a reference rate l0: q_t^m = e^(-m l0) e^(-m d), d = l_t - l0,
  // and e^(-m d) is expanded in powers of m / S, so that G_t is a combination of moments
  // M_j = sum of x[t - m] (m / S)^j e^(-m l0), which follow from one period to the next.
  constexpr std::size_t kDirect = 64;
  constexpr int kTerms = 13;
  const auto direct = [&](std::size_t t) {
    const double q = static_cast<double>(t) / static_cast<double>(t + 2);
    double g = 0;
    for (std::size_t k = 1; k <= t; ++k) g = q * g + x[k];
    return g;
  };
  std::size_t t = 1;
  for (; t < n && t < kDirect; ++t) s[t] = 2.0 / static_cast<double>(t + 2) * direct(t);
  std::array<double, kTerms> moment{}, next{}, factor{};
  std::array<std::array<double, kTerms>, kTerms> shift{};
  while (t < n) {
    const std::size_t t0 = t, block = std::max<std::size_t>(1, t0 / 16), end = std::min(n, t0 + block);
    const double scale = static_cast<double>(t0 + block);
    const double l0 = std::log1p(2.0 / static_cast<double>(t0));
    const double decay = std::exp(-l0), h = 1.0 / scale;
    // Moments at t0, summed directly.
    moment.fill(0.0);
    for (std::size_t m = 0; m < t0; ++m) {
      const double w = x[t0 - m] * std::exp(-static_cast<double>(m) * l0);
      const double u = static_cast<double>(m) * h;
      double p = w;
      for (int j = 0; j < kTerms; ++j, p *= u) moment[j] += p;
    }
    // Moving to the next period: every m grows by one (u by h), and the new point enters at m = 0.
    for (int j = 0; j < kTerms; ++j) {
      double c = 1;  // binomial coefficient C(j, i) times h^(j - i), from i = j down
      for (int i = j; i >= 0; --i) {
        shift[j][i] = c * decay;
        c = c * (i) / (j - i + 1) * h;
      }
    }
    for (;;) {
      const double d = std::log1p(2.0 / static_cast<double>(t)) - l0;
      const double z = -d * scale;
      double f = 1;
      for (int j = 0; j < kTerms; ++j) {
        factor[j] = f;
        f = f * z / (j + 1);
      }
      double g = 0;
      for (int j = kTerms; j-- > 0;) g += factor[j] * moment[j];
      s[t] = 2.0 / static_cast<double>(t + 2) * g;
      if (++t >= end) break;
      for (int j = 0; j < kTerms; ++j) {
        double v = j == 0 ? x[t] : 0.0;
        for (int i = 0; i <= j; ++i) v += shift[j][i] * moment[i];
        next[j] = v;
      }
      moment = next;
    }
  }
}

}  // namespace detail

double Class1::DXSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                         std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < 2) Raise(pa::errnum::SubscriptOutOfRange);  // no differences to hold
    const auto count = static_cast<std::size_t>(n - 1);

    // All three inputs are read at the close's index values.
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && hb.lower == cb.lower && lb.lower == cb.lower && Lag >= 2 && static_cast<std::size_t>(Lag) <= count) {
      const std::vector<double>&c = path.In(0), &h = path.In(1), &l = path.In(2);
      std::vector<double>& p = path.Work();
      std::vector<double>& m = path.Work();
      std::vector<double>& r = path.Work();
      for (auto* v : {&p, &m, &r}) v->resize(count);
      for (std::size_t j = 0; j < count; ++j) {
        const Movement v = MovementOf(h[j + 1], l[j + 1], h[j], l[j], c[j]);
        p[j] = v.plus;
        m[j] = v.minus;
        r[j] = v.range;
      }
      std::vector<double>& sp = path.Work();
      std::vector<double>& sm = path.Work();
      std::vector<double>& sr = path.Work();
      for (auto* v : {&sp, &sm, &sr}) v->resize(count);
      if (EmaSlots(p.data(), count, Lag, sp.data()) && EmaSlots(m.data(), count, Lag, sm.data()) &&
          EmaSlots(r.data(), count, Lag, sr.data())) {
        std::vector<double>& out = path.Out();
        for (std::size_t j = 0; j < count; ++j) out[j + 1] = DirectionalIndex(Val(sp[j]), Val(sm[j]), Val(sr[j]));
        if (path.Commit()) {
          NoteCheck(1, static_cast<std::int64_t>(count), 1, static_cast<std::int64_t>(count));
          return state_.ResultCode = 0;
        }
      }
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
      if (mark::TagOf(v) == mark::kNull) Put(out, ob.lower + j, Variant::Null());
      else PutDouble(out, ob.lower + j, Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::DMIADX20Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < 13) return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 3);
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> hc(size, 0.0), lc(size, 0.0), tr(size, 0.0);

    // The smoothing of bar i takes the period i, the bar's own index value, and the output is
    // indexed like the close: both forms need arrays numbered from 1 to run through.
    const auto finish = [&](std::vector<double>& out) {
      std::vector<double> sh, sl, st;
      GrowingPeriodAverages(hc, sh);
      GrowingPeriodAverages(lc, sl);
      GrowingPeriodAverages(tr, st);
      for (std::size_t i = 1; i < size; ++i) out[i] = AdxOf(sh[i], sl[i], st[i]);
      NoteCheck(1, n, 1, n);
    };
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && cb.lower == 1 && hb.lower == 1 && lb.lower == 1 && ob.lower == 1) {
      const std::vector<double>&c = path.In(0), &h = path.In(1), &l = path.In(2);
      for (std::size_t i = 1; i < size; ++i) Changes(h[i], l[i], h[i - 1], l[i - 1], c[i - 1], hc[i], lc[i], tr[i]);
      if (AllFiniteValues(hc) && AllFiniteValues(lc) && AllFiniteValues(tr)) {
        const State before = state_;
        std::vector<double>& out = path.Out();
        finish(out);
        if (path.Commit()) return state_.ResultCode = 0;
        state_ = before;
      }
    }

    const SafeArray &close = CloseRange.Array(), &high = HighRange.Array(), &low = LowRange.Array();
    for (std::int64_t i = std::int64_t{cb.lower} + 1; i <= cb.upper; ++i) {
      const auto k = static_cast<std::size_t>(i - cb.lower);
      Changes(pa::CDbl(El(high, i)), pa::CDbl(El(low, i)), pa::CDbl(El(high, i - 1)), pa::CDbl(El(low, i - 1)),
              pa::CDbl(El(close, i - 1)), hc[k], lc[k], tr[k]);
      for (double v : {hc[k], lc[k], tr[k]}) Finite(v);
    }
    if (cb.lower != 1) {
      // The first period that the smoothing rejects: below 2, or beyond the number of points.
      const std::int64_t first = cb.lower + 1;
      std::int32_t lag = Narrow(first < 2 ? first : std::max<std::int64_t>(first, n + 1));
      Variant work(SafeArray::Vector(cb.lower, cb.upper)), into(SafeArray::Vector(cb.lower, cb.upper));
      for (std::int64_t i = cb.lower; i <= cb.upper; ++i) PutDouble(work.Array(), i, hc[static_cast<std::size_t>(i - cb.lower)]);
      return state_.ResultCode = ExpMvAvgSingle_(work, into, lag);
    }
    std::vector<double> values(size, mark::Keep());
    finish(values);
    SafeArray& out = OutMas.Array();
    for (std::size_t i = 1; i < size; ++i) {
      const double v = values[i];
      if (mark::TagOf(v) == mark::kNull) Put(out, cb.lower + static_cast<std::int64_t>(i), Variant::Null());
      else PutDouble(out, cb.lower + static_cast<std::int64_t>(i), Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
