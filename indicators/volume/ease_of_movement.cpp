// Ease of movement and the market facilitation index: the squat test and Williams' bar
// classification.
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// The ease of movement of bar i against bar i - 1 (all three series read at the same index).
double EaseValue(const SafeArray& h, const SafeArray& l, const SafeArray& v, std::int64_t i) {
  const Variant& hi = El(h, i);
  const Variant& lo = El(l, i);
  return EaseOf(
      hi, lo, [&]() -> const Variant& { return El(h, i - 1); },
      [&]() -> const Variant& { return El(l, i - 1); }, [&]() -> const Variant& { return El(v, i); });
}

// The same value on plain numbers; i must be at least 1, and all five numbers are read up front.
double EaseValue(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& v,
                 std::size_t i) {
  return EaseOf(h[i], l[i], h[i - 1], l[i - 1], v[i]);
}

// The values of bars 2 .. n as a work array of Doubles numbered from 1; element n is 0.
Variant EaseValues(const Variant& H, const Variant& L, const Variant& V, const Bounds& hb) {
  Variant values = WorkArray(hb.Count());
  SafeArray& w = values.Array();
  for (std::int64_t i = std::int64_t{hb.lower} + 1; i <= hb.upper; ++i)
    PutDouble(w, i - hb.lower, EaseValue(H.Array(), L.Array(), V.Array(), i));
  PutDouble(w, hb.Count(), 0.0);
  return values;
}

// Whether the squat test holds for bars b and b + 1.
bool Squat(const SafeArray& v, const SafeArray& h, const SafeArray& l, std::int64_t b) {
  const Variant& v0 = El(v, b);
  const Variant& v1 = El(v, b + 1);
  // Both volumes are tested before the divisions below; a bar without volume fails the test
  // instead of dividing by 0.
  if (!Differ(v1, I2(0)) || !Differ(v0, I2(0))) return false;
  const Variant m1 = pa::Div(pa::Sub(El(h, b + 1), El(l, b + 1)), v1);
  const Variant m0 = pa::Div(pa::Sub(El(h, b), El(l, b)), v0);
  return Less(m1, m0) && Greater(v1, v0);
}

// The caller has already divided, so m0 and m1 must belong to v0 and v1 in that order; the zero
// tests repeat the rule of the other overload.
bool Squat(double v0, double v1, double m0, double m1) { return v1 != 0 && v0 != 0 && m1 < m0 && v1 > v0; }

}  // namespace

// Gives one average of the ease values instead of a series. Counts, period and method letter are
// checked in that order before any value is computed, and the code of the chosen average is
// returned as it is.
double Class1::EaseOfMovement_(Variant& Method, Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                               std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), vb = BoundsOf(VolumeRange);
    if (!SameCounts({hb, lb, vb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = hb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // Only M and L are offered here, while the series method also takes E; a letter outside the
    // list comes back as 0.
    const char letter = AveragingLetter(Method, "ML");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    Variant values = EaseValues(HighRange, LowRange, VolumeRange, hb);
    state_.ResultCode = letter == 'M' ? MvAvg_(values, Lag, Out) : LinWgtMvAvg_(values, Lag, Out);
    return state_.ResultCode;
  });
}

// Each average is written one bar later than it stands in the smoothed array, which undoes the
// shift made when the ease values were stored. The first output element is not assigned in either
// branch.
double Class1::EaseOfMovementSingle_(Variant& Metod, Variant& HighRange, Variant& LowRange,
                                     Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), vb = BoundsOf(VolumeRange),
                 ob = BoundsOf(OutMas);
    if (!SameCounts({hb, lb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = hb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const char letter = AveragingLetter(Metod, "MEL");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);

    // A period below 2 takes the general branch, where the averaging method deals with it. The
    // output's lower bound doesn't matter, since the path works by position.
    if (PlainPath path{OutMas, {&HighRange, &LowRange, &VolumeRange}};
        path && Lag >= 2 && SameLower({lb, vb}, hb.lower)) {
      const auto& h = path.In(0);
      const auto& l = path.In(1);
      const auto& v = path.In(2);
      std::vector<double>& values = path.Work();
      std::vector<double>& smoothed = path.Work();
      values.assign(h.size(), 0.0);
      // Slots before the first full window stay 0, and the copy into the output turns them into
      // Null.
      smoothed.assign(h.size(), 0.0);
      std::uint64_t bad = 0;
      for (std::size_t i = 1; i < h.size(); ++i) {
        values[i - 1] = EaseValue(h, l, v, i);
        TrackFinite(bad, values[i - 1]);
      }
      const auto lag = static_cast<std::size_t>(Lag);
      bool ok = bad == 0;
      // The earlier check that n is at least Lag keeps this unsigned subtraction from wrapping.
      // With 6 values and a period of 3 there are 4 windows, and the first average lands in
      // smoothed[2].
      if (ok && letter == 'M')
        ok = WindowAverages(values.data(), values.size() - lag + 1, lag, smoothed.data() + lag - 1);
      else if (ok && letter == 'L')
        ok = WeightedSlots(values.data(), values.size(), Lag, smoothed.data());
      else if (ok)
        ok = EmaSlots(values.data(), values.size(), Lag, smoothed.data());
      if (ok) {
        std::vector<double>& out = path.Out();
        for (std::size_t k = 1; k < out.size(); ++k) {
          const double s = smoothed[k - 1];
          // A zero average can't be told apart from a slot that was never filled, so both become
          // Null.
          out[k] = IsInt0(s) || s == 0 ? mark::Null() : s;
        }
        path.CommitChecked();
        NoteCheck(1, n, 1, n);
        return state_.ResultCode = 0;
      }
    }

    Variant values = EaseValues(HighRange, LowRange, VolumeRange, hb);
    Variant smoothed = WorkArray(n);
    double code;
    if (letter == 'M')
      code = MvAvgSingle_(values, smoothed, Lag);
    else if (letter == 'L')
      code = LinWgtMvAvgSingle_(values, smoothed, Lag);
    else
      code = ExpMvAvgSingle_(values, smoothed, Lag);
    // A failed average hands the output to NullMas_ before its code is returned; none of the
    // smoothed values has been copied by then.
    if (code != 0) {
      NullMas_(OutMas);
      return state_.ResultCode = code;
    }
    SafeArray& out = OutMas.Array();
    std::int64_t k = 1;
    // k counts the smoothed elements from 1 while i starts at the second output element. With an
    // output numbered from 0, output 1 takes smoothed 1.
    for (std::int64_t i = std::int64_t{ob.lower} + 1; i <= ob.upper; ++i, ++k) {
      const Variant& s = El(smoothed.Array(), k);
      if (Differ(s, I2(0)))
        PutDouble(out, i, pa::CDbl(s));
      else
        Put(out, i, Variant::Null());
    }
    return state_.ResultCode = 0;
  });
}

// Tests one pair, the first two bars from the volume's lower bound, and gives 1 or 0. The counts
// need not agree, but each series must hold at least two bars.
double Class1::SquatBarVariables_(Variant& VolumeRange, Variant& HighRange, Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    if (hb.Count() < 2 || vb.Count() < 2 || lb.Count() < 2)
      return state_.ResultCode = Pack(codes::FewerThan2Volume, Narrow(vb.Count()), 2);
    Out = Squat(VolumeRange.Array(), HighRange.Array(), LowRange.Array(), vb.lower) ? 1.0 : 0.0;
    return state_.ResultCode = 0;
  });
}

// Applies the pair test along the series and puts the Integer 1 or 0 at the later bar of each
// pair, so the first output element is not assigned.
double Class1::SquatBarVariablesSingle_(Variant& VolumeRange, Variant& HighRange, Variant& LowRange,
                                        Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds vb = BoundsOf(VolumeRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    if (!SameCounts({vb, hb, lb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&VolumeRange, &HighRange, &LowRange}};
        path && SameLower({hb, lb}, vb.lower)) {
      const auto& v = path.In(0);
      const auto& h = path.In(1);
      const auto& l = path.In(2);
      std::vector<double>& out = path.Out();
      std::uint64_t bad = 0;
      for (std::size_t i = 1; i < v.size(); ++i) {
        bool holds = false;
        // With a zero volume in the pair no quotient is formed and the result stays 0. Otherwise
        // both quotients are tracked, so an overflow sends the whole series to the general branch.
        if (v[i] != 0 && v[i - 1] != 0) {
          const double m1 = (h[i] - l[i]) / v[i], m0 = (h[i - 1] - l[i - 1]) / v[i - 1];
          TrackFinite(bad, m1);
          TrackFinite(bad, m0);
          holds = Squat(v[i - 1], v[i], m0, m1);
        }
        out[i] = mark::Integer(holds ? 1 : 0);
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& v = VolumeRange.Array();
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t j = std::int64_t{ob.lower} + 1;
    // Squat takes the earlier bar of the pair, hence i - 1. j runs beside i because the output may
    // have another lower bound than the volume.
    for (std::int64_t i = std::int64_t{vb.lower} + 1; i <= vb.upper; ++i, ++j)
      Put(out, j, I2(Squat(v, h, l, i - 1) ? 1 : 0));
    return state_.ResultCode = 0;
  });
}

// Marks a bar by the direction of two changes, range per volume and volume itself. Where either is
// unchanged no sign applies, and that output element is left as it was.
double Class1::BillWilliamsProfitunitySingle_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                                              Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), vb = BoundsOf(VolumeRange),
                 ob = BoundsOf(OutMas);
    if (!SameCounts({hb, lb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    static const char* const kSigns[] = {nullptr, "+", "-", "!", "?"};
    // The sign of a bar: 1 to 4 as the table of index and volume changes has them, 0 for none.
    const auto classify = [](auto now, auto before, auto v1, auto v0, auto gt, auto lt) {
      if (gt(now, before) && gt(v1, v0)) return 1;
      if (lt(now, before) && gt(v1, v0)) return 2;
      if (lt(now, before) && lt(v1, v0)) return 3;
      if (gt(now, before) && lt(v1, v0)) return 4;
      return 0;
    };

    if (PlainPath path{OutMas, {&HighRange, &LowRange, &VolumeRange}};
        path && SameLower({hb, lb}, vb.lower)) {
      const auto& h = path.In(0);
      const auto& l = path.In(1);
      const auto& v = path.In(2);
      std::vector<double>& index = path.Work();
      index.resize(v.size());
      std::uint64_t bad = 0;
      for (std::size_t i = 0; i < v.size(); ++i) {
        // A bar without volume has index 0 and still takes part in the comparison with its
        // neighbours.
        index[i] = v[i] == 0 ? 0.0 : (h[i] - l[i]) / v[i];
        TrackFinite(bad, index[i]);
      }
      // The signs are text, so they go straight into OutMas and not through the path's numbers.
      // Nothing can be taken back then, which is why the whole index must be known to be finite
      // first.
      if (bad == 0) {
        SafeArray& out = OutMas.Array();
        const auto gt = [](double a, double b) { return a > b; };
        const auto lt = [](double a, double b) { return a < b; };
        for (std::size_t i = 1; i < v.size(); ++i)
          if (const int s = classify(index[i], index[i - 1], v[i], v[i - 1], gt, lt))
            out.At(static_cast<std::int32_t>(ob.lower + static_cast<std::int64_t>(i))) = Variant(kSigns[s]);
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    const auto mfi = [&](std::int64_t i) {
      const Variant& vol = El(v, i);
      return Holds(pa::Eq(vol, I2(0))) ? I2(0) : pa::Div(pa::Sub(El(h, i), El(l, i)), vol);
    };
    const auto gt = [](const Variant& a, const Variant& b) { return Greater(a, b); };
    const auto lt = [](const Variant& a, const Variant& b) { return Less(a, b); };
    std::int64_t j = std::int64_t{ob.lower} + 1;
    // The first bar has nothing to compare with, so the walk starts at the second; a result of 0
    // skips the write and the null entry of the table is not used.
    for (std::int64_t i = std::int64_t{vb.lower} + 1; i <= vb.upper; ++i, ++j) {
      const Variant now = mfi(i), before = mfi(i - 1);
      if (const int s = classify(now, before, El(v, i), El(v, i - 1), gt, lt))
        Put(out, j, Variant(kSigns[s]));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
