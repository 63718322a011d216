// The commodity channel index: the distance of the typical price from its simple average in
// units of 0.015 mean deviations; 0 where the deviation is 0 (the price is its average).
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// With a mean deviation of 2, a price 3 above its average gives 3 / (2 x 0.015) = 100.
constexpr double kScale = 0.015;

// The index at point i of a window of `lag` typical prices ending there.
double ChannelIndex(const double* tp, std::size_t i, std::size_t lag, double ma) {
  // Needs i >= lag - 1: the indices are unsigned, and a smaller i would wrap the start of the
  // loop. For lag = 20 and i = 19 the window is tp[0] to tp[19].
  double d = 0;
  for (std::size_t k = i + 1 - lag; k <= i; ++k) d += std::fabs(tp[k] - ma);
  d /= static_cast<double>(lag);
  return d != 0 ? (tp[i] - ma) / (d * kScale) : 0.0;
}

// The 20-point form: the deviation summed from the newest point back.
double ChannelIndex20(const double* tp, std::size_t i, double ma) {
  // Needs i >= 19 for the same reason. The direction of the sum is part of the result, since
  // floating-point addition in another order can round differently.
  double d = 0;
  for (std::size_t k = 0; k < 20; ++k) d += std::fabs(ma - tp[i - k]);
  d /= 20;
  return d != 0 ? (tp[i] - ma) / (d * kScale) : 0.0;
}

// Typical prices of bars read at one index range: (H + L) + C, or (C + H) + L.
Variant TypicalPrices(const SafeArray& c, const SafeArray& h, const SafeArray& l, const Bounds& b,
                      bool closeFirst, std::vector<double>& tp) {
  // The prices are kept twice: w has the bounds of b and goes to the averaging methods, while tp
  // counts from 0 and serves the deviation sums. All three inputs are read at the indices of b,
  // whatever their own bounds are.
  Variant w(SafeArray::Vector(b.lower, b.upper));
  tp.assign(static_cast<std::size_t>(b.Count()), 0.0);
  for (std::int64_t i = b.lower; i <= b.upper; ++i) {
    // The two orders are the same sum on paper but can differ in the last bits, so a caller has to
    // use the same closeFirst on its plain and element paths.
    const Variant sum = closeFirst ? pa::Add(pa::Add(El(c, i), El(h, i)), El(l, i))
                                   : pa::Add(pa::Add(El(h, i), El(l, i)), El(c, i));
    const double v = Finite(pa::CDbl(sum) / 3);
    tp[static_cast<std::size_t>(i - b.lower)] = v;
    PutDouble(w.Array(), i, v);
  }
  return w;
}

// The Double counterpart of TypicalPrices. It takes its length from c, so h and l must be at least
// as long. The loop does not stop at a value that is not finite; the false result then sends the
// caller to its element path, which builds its own prices.
bool PlainTypical(const std::vector<double>& c, const std::vector<double>& h, const std::vector<double>& l,
                  bool closeFirst, std::vector<double>& tp) {
  tp.resize(c.size());
  std::uint64_t bad = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    tp[i] = (closeFirst ? (c[i] + h[i]) + l[i] : (h[i] + l[i]) + c[i]) / 3;
    TrackFinite(bad, tp[i]);
  }
  return bad == 0;
}

}  // namespace

// The average, the deviation and the final price all come from the start of the arrays: the first
// Lag bars form the window and any later bars only pass through TypicalPrices. Only the counts are
// compared, and the close and low are read at the high's indices.
double Class1::CCI_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, std::int32_t& Lag,
                    double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    if (cb.Count() != hb.Count() || lb.Count() != hb.Count())
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    std::vector<double> tp;
    Variant w = TypicalPrices(CloseRange.Array(), HighRange.Array(), LowRange.Array(), hb, false, tp);
    double m = 0;
    state_.ResultCode = MvAvg_(w, Lag, m);
    // This has to precede the deviation, which uses both m and Lag, the latter as loop limit and
    // divisor.
    if (state_.ResultCode != 0) return state_.ResultCode;
    double d = 0;
    for (std::int32_t k = 0; k < Lag; ++k) d += std::fabs(tp[static_cast<std::size_t>(k)] - m);
    d /= Lag;
    // The typical price at index Lag: the window's last when the bars are numbered from 1.
    if (d != 0) Out = Finite((pa::CDbl(El(w.Array(), Lag)) - m) / (d * kScale));
    return state_.ResultCode = 0;
  });
}

// Tries the whole series in Doubles first and falls through to Variants when a condition, a kernel
// or Commit says no. Points before the first full window become Null on both paths.
double Class1::CCISingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas,
                          std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    const std::int64_t n = hb.Count();
    if (cb.Count() != n || lb.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // Every array, the output too, is indexed with the high's index values.
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && cb.lower == hb.lower && lb.lower == hb.lower && Lag >= 2 && Lag <= n) {
      const Bounds ob = BoundsOf(OutMas);
      std::vector<double>& tp = path.Work();
      std::vector<double>& ma = path.Work();
      const auto lag = static_cast<std::size_t>(Lag);
      ma.resize(tp.size());
      if (ob.lower == hb.lower && ob.Count() == n &&
          PlainTypical(path.In(0), path.In(1), path.In(2), false, tp)) {
        ma.resize(tp.size());
        // The averages are stored from ma[lag - 1] on, so ma[i] belongs to the window ending at i.
        // With 30 bars and a lag of 20, 11 averages fill ma[19] to ma[29].
        if (WindowAverages(tp.data(), tp.size() - lag + 1, lag, ma.data() + lag - 1)) {
          std::vector<double>& out = path.Out();
          for (std::size_t i = 0; i + 1 < lag; ++i) out[i] = mark::Null();
          for (std::size_t i = lag - 1; i < tp.size(); ++i) out[i] = ChannelIndex(tp.data(), i, lag, ma[i]);
          if (path.Commit()) {
            // These are the bounds of the two arrays that the element path hands to MvAvgSingle_:
            // w and ma both span the high's index range.
            NoteCheck(hb.lower, hb.upper, hb.lower, hb.upper);
            return state_.ResultCode = 0;
          }
        }
      }
    }
    std::vector<double> tp;
    Variant w = TypicalPrices(CloseRange.Array(), HighRange.Array(), LowRange.Array(), hb, false, tp);
    Variant ma(SafeArray::Vector(hb.lower, hb.upper));
    state_.ResultCode = MvAvgSingle_(w, ma, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    // This loop also covers the first point that has a value, so it must run before the next one,
    // which overwrites that point. Numbered from 1 with Lag = 20, it Nulls 1 to 20 and the values
    // start at 20.
    for (std::int64_t i = hb.lower; i <= std::int64_t{hb.lower} + Lag - 1; ++i) Put(out, i, Variant::Null());
    for (std::int64_t i = std::int64_t{hb.lower} + Lag - 1; i <= hb.upper; ++i) {
      const double v = ChannelIndex(tp.data(), static_cast<std::size_t>(i - hb.lower),
                                    static_cast<std::size_t>(Lag), pa::CDbl(El(ma.Array(), i)));
      PutDouble(out, i, Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

// Unlike CCISingle_, this method leaves the first 19 outputs unwritten on success, and it sums the
// typical price from the close on both paths.
double Class1::CCI20Single_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    if (hb.Count() != n || lb.Count() != n || ob.Count() != n)
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (n < 20) return state_.ResultCode = Pack(codes::FewerThanFixedMinimum, Narrow(n), 3);
    // Every array is indexed with the close's index values.
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}};
        path && hb.lower == cb.lower && lb.lower == cb.lower && ob.lower == cb.lower) {
      std::vector<double>& tp = path.Work();
      std::vector<double>& ma = path.Work();
      if (PlainTypical(path.In(0), path.In(1), path.In(2), true, tp)) {
        ma.resize(tp.size());
        // The check for 20 points above keeps tp.size() - 19 at 1 or more. The first average lands
        // at ma[19], the first point with a full window.
        if (WindowAverages(tp.data(), tp.size() - 19, 20, ma.data() + 19)) {
          std::vector<double>& out = path.Out();
          for (std::size_t i = 19; i < tp.size(); ++i) out[i] = ChannelIndex20(tp.data(), i, ma[i]);
          if (path.Commit()) {
            NoteCheck(cb.lower, cb.upper, cb.lower, cb.upper);
            return state_.ResultCode = 0;
          }
        }
      }
    }
    std::vector<double> tp;
    Variant w = TypicalPrices(CloseRange.Array(), HighRange.Array(), LowRange.Array(), cb, true, tp);
    Variant ma(SafeArray::Vector(cb.lower, cb.upper));
    // MvAvgSingle_ takes its period by reference, so the constant needs a variable.
    std::int32_t twenty = 20;
    state_.ResultCode = MvAvgSingle_(w, ma, twenty);
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = std::int64_t{cb.lower} + 19; i <= cb.upper; ++i) {
      const double v =
          ChannelIndex20(tp.data(), static_cast<std::size_t>(i - cb.lower), pa::CDbl(El(ma.Array(), i)));
      PutDouble(out, i, Finite(v));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
