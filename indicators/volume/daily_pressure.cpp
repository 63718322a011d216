// The daily volume index of one bar and the exponential averages of the signed daily volume and
// of the daily pressure ratio.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

// The bar's close is placed within its range as a share of the close, then weighed by volume: (c -
// l) / c less (h - c) / c, times v. A close of 10, high of 12, low of 9 and volume of 100 give
// (0.1 - 0.2) * 100 = -10.
double Class1::DailyVolumeIndex_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                 Variant& VolumeRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const double c = PriceOf(CloseRange), h = PriceOf(HighRange), l = PriceOf(LowRange),
                 v = PriceOf(VolumeRange);
    // A zero close skips both divisions; Out keeps the 0 set on entry and the result code is still
    // 0.
    if (c != 0) Out = Finite(Finite(DivD(Finite(c - l), c) - DivD(Finite(h - c), c)) * v);
    return state_.ResultCode = 0;
  });
}

// Volume is signed by the direction of the close, averaged exponentially over LagExp1, and set one
// position later so that an average stands at the bar whose volume entered it last. The general
// branch reaches this through VolumeAll6Single_, LagPlus_, ExpMvAvgSingle_ and LagValueSingle_, in
// that order.
double Class1::WhippleVolumeAverageSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas,
                                           std::int32_t& LagExp1) {
  return SeriesFrame(OutMas, [&] {
    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && LagExp1 >= 2) {
      const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      const std::size_t n = c.size();
      // No error is reported here: unequal counts, a lower bound other than 1 or too few bars fall
      // through to the general branch. One bar more than the period is needed because the first
      // bar has no predecessor to take a sign from.
      if (SameCounts({cb, vb, ob}) && SameLower({cb, vb, ob}, 1) && n >= 2 &&
          static_cast<std::int64_t>(n) >= std::int64_t{LagExp1} + 1) {
        std::vector<double>& shifted = path.Work();
        std::vector<double>& average = path.Work();
        shifted.assign(n, 0.0);
        average.resize(n);
        // Closes 10, 11, 11, 9 with volumes 5, 6, 7, 8 give 6, 0, -8; the last slot keeps the 0
        // from assign.
        for (std::size_t p = 1; p < n; ++p)
          shifted[p - 1] = c[p] < c[p - 1] ? -v[p] : c[p] > c[p - 1] ? v[p] : 0.0;
        if (EmaSlots(shifted.data(), n, LagExp1, average.data())) {
          std::vector<double>& out = path.Slots();
          out[0] = mark::Null();
          for (std::size_t p = 1; p < n; ++p) out[p] = average[p - 1];
          path.CommitChecked();
          NoteCheck(1, static_cast<std::int64_t>(n), 1, static_cast<std::int64_t>(n));
          return state_.ResultCode = 0;
        }
      }
    }

    Variant signedVolume(std::int16_t{1});
    // OutMas holds the signed volumes for a while, so LagPlus_ has to read it before
    // LagValueSingle_ writes the final averages over it.
    double code = VolumeAll6Single_(CloseRange, VolumeRange, OutMas, signedVolume);
    if (code != 0) return state_.ResultCode = code;
    const std::int64_t n = BoundsOf(OutMas).Count();
    // The period is widened before 1 is added, so the largest 32-bit period can't overflow in the
    // sum.
    const std::int32_t needed = Narrow(std::int64_t{LagExp1} + 1);
    if (n < needed) return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);
    std::int32_t one = 1;
    Variant shifted = LagPlus_(OutMas, one);
    Variant average = WorkArray(n);
    code = ExpMvAvgSingle_(shifted, average, LagExp1);
    if (code != 0) return state_.ResultCode = code;
    return state_.ResultCode = LagValueSingle_(average, OutMas, one);
  });
}

double Class1::MorrisDailyPressureSingle_(Variant& OpenRange, Variant& HighRange, Variant& LowRange,
                                          Variant& CloseRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    // The period is tested first, then the length of the open series, then equal counts; the first
    // test that fails decides the code.
    if (Lag <= 1) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    const Bounds obar = BoundsOf(OpenRange);
    if (obar.Count() < Lag)
      return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(obar.Count()), Lag);
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), cb = BoundsOf(CloseRange),
                 ob = BoundsOf(OutMas);
    if (!SameCounts({obar, hb, lb, cb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = hb.Count();

    if (PlainPath path{OutMas, {&OpenRange, &HighRange, &LowRange, &CloseRange}};
        path && SameLower({obar, lb, cb}, hb.lower)) {
      const auto& o = path.In(0);
      const auto& h = path.In(1);
      const auto& l = path.In(2);
      const auto& c = path.In(3);
      std::vector<double>& ratio = path.Work();
      ratio.resize(h.size());
      std::uint64_t bad = 0;
      // An open of 10, high of 14, low of 8 and close of 12 give (4 + 4) / (28 - 16) = 0.67. A bar
      // without range becomes the Integer 0 marker, which is left out of the finiteness check.
      for (std::size_t g = 0; g < h.size(); ++g) {
        const double range = h[g] * 2 - l[g] * 2;
        ratio[g] = range != 0 ? ((h[g] - o[g]) + (c[g] - l[g])) / range : mark::Integer(0);
        if (range != 0) TrackFinite(bad, ratio[g]);
      }
      // The average goes into the path's slots and reaches OutMas only on commit, so a failure
      // here leaves the general branch to start afresh.
      if (bad == 0 && EmaSlots(ratio.data(), ratio.size(), Lag, path.Slots().data())) {
        path.CommitChecked();
        NoteCheck(1, n, ob.lower, ob.upper);
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& o = OpenRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& c = CloseRange.Array();
    Variant ratio = WorkArray(n);
    const Variant two(std::int16_t{2});
    for (std::int64_t g = hb.lower; g <= hb.upper; ++g) {
      const Variant& hi = El(h, g);
      const Variant& lo = El(l, g);
      const Variant range = pa::Sub(pa::Mul(hi, two), pa::Mul(lo, two));
      // The work array is numbered from 1 whatever the lower bound of the input, hence the shift
      // of g.
      Put(ratio.Array(), g - hb.lower + 1,
          Differ(range, I2(0)) ? pa::Div(pa::Add(pa::Sub(hi, El(o, g)), pa::Sub(El(c, g), lo)), range)
                               : I2(0));
    }
    return state_.ResultCode = ExpMvAvgSingle_(ratio, OutMas, Lag);
  });
}

}  // namespace tavex
