// Volume oscillators (difference of two averages, in points or percent of the second), the
// ratio of a short average 15 bars in to a long one, the averaged rate of change of the volume
// and the reversal alert of the first two bars.
#include <algorithm>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// The work array an averaging kernel of the letter writes for x (period lag, 2 .. x.size()):
// Keep() where it writes nothing, the Integer 0 mark where it writes that.
bool LetterAverage(char letter, const std::vector<double>& x, std::int32_t lag, std::vector<double>& out) {
  const auto l = static_cast<std::size_t>(lag);
  // The Keep fill marks the slots before the first full window, so that a caller can tell "no
  // average yet" from a computed 0.
  out.assign(x.size(), mark::Keep());
  switch (letter) {
    case 'M':
      // The pointer moves on by l - 1 so that an average lands on the last bar of its window: 10
      // values with lag 3 give 8 windows, stored in slots 2 to 9. A lag above x.size() would wrap
      // the unsigned window count.
      return WindowAverages(x.data(), x.size() - l + 1, l, out.data() + l - 1);
    case 'L':
      return WeightedSlots(x.data(), x.size(), lag, out.data());
    default:
      return EmaSlots(x.data(), x.size(), lag, out.data());
  }
}

bool Blank(double slot) { return mark::TagOf(slot) == mark::kKeep; }

}  // namespace

// Accepts M or L and leaves the subtraction to the nested method, which writes Out directly. Out
// is zeroed before the frame, so a refused letter returns its code with Out at 0.
double Class1::VolumeOscillatorPoints_(Variant& Method, Variant& InpArray, std::int32_t& Lag,
                                       std::int32_t& Lag2, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const char letter = AveragingLetter(Method, "ML");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    state_.ResultCode = 0;
    const double code =
        letter == 'M' ? MvAvgDiff_(InpArray, Lag, Lag2, Out) : LinWgtMvAvgDiff_(InpArray, Lag, Lag2, Out);
    return state_.ResultCode = code;
  });
}

// Gets the difference of the two averages first and then the Lag2 average on its own, because the
// difference does not reveal its base. Averages of 12 and 10 give 2 * 100 / 10 = 20.
double Class1::VolumeOscillatorPercent_(Variant& Method, Variant& InpArray, std::int32_t& Lag,
                                        std::int32_t& Lag2, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const char letter = AveragingLetter(Method, "ML");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    double difference = 0, base = 0;
    double code = letter == 'M' ? MvAvgDiff_(InpArray, Lag, Lag2, difference)
                                : LinWgtMvAvgDiff_(InpArray, Lag, Lag2, difference);
    if (code != 0) return state_.ResultCode = code;
    code = letter == 'M' ? MvAvg_(InpArray, Lag2, base) : LinWgtMvAvg_(InpArray, Lag2, base);
    if (code != 0) return state_.ResultCode = code;
    // A zero base is not an error: Out keeps its initial 0 and the code is 0.
    if (base != 0) Out = DivD(Finite(difference * 100), base);
    return state_.ResultCode = 0;
  });
}

double Class1::VolumeOscillatorSinglePoints_(Variant& Metod, Variant& InpArray, Variant& OutMas,
                                             std::int32_t& Lag, std::int32_t& Lag2) {
  return SeriesFrame(OutMas, [&] {
    // The bounds are not used; the call stands before the letter check so that an error it raises
    // takes precedence over the bad-letter code.
    BoundsOf(OutMas);
    const char letter = AveragingLetter(Metod, "MEL");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);
    double code;
    if (letter == 'M')
      code = MvAvgDiffSingle_(InpArray, OutMas, Lag, Lag2);
    else if (letter == 'E')
      code = ExpMvAvgDiffSingle_(InpArray, OutMas, Lag, Lag2);
    else
      code = LinWgtMvAvgDiffSingle_(InpArray, OutMas, Lag, Lag2);
    return state_.ResultCode = code;
  });
}

// Works on plain doubles when it can and otherwise repeats the whole calculation through the
// nested Variant methods. The result is the difference of the averages in percent of the Lag2
// average.
double Class1::VolumeOscillatorPercentSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas,
                                              std::int32_t& Lag, std::int32_t& Lag2) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t m = ob.Count();
    const char letter = AveragingLetter(Metod, "MEL");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);

    // Periods outside 2 .. m or an input of another length than OutMas go to the nested methods
    // below, which supply the result code. The range also meets the precondition of LetterAverage.
    if (PlainPath path{OutMas, {&InpArray}}; path && Lag >= 2 && Lag2 >= 2 &&
                                             static_cast<std::int64_t>(path.In(0).size()) == m && Lag <= m &&
                                             Lag2 <= m) {
      const auto& x = path.In(0);
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      if (LetterAverage(letter, x, Lag, a) && LetterAverage(letter, x, Lag2, b)) {
        const std::int64_t longer = std::max(Lag, Lag2);
        std::vector<double>& out = path.Slots();
        std::uint64_t bad = 0;
        for (std::size_t p = 0; p < out.size(); ++p) {
          const double base = b[p];
          // Both averages exist only from bar `longer` on: with periods 3 and 10, slots 0 to 8
          // become Null and slot 9 is the first that can hold a percentage.
          if (Blank(base) || IsInt0(base) || base == 0 || static_cast<std::int64_t>(p) + 1 < longer) {
            out[p] = mark::Null();
            continue;
          }
          out[p] = Val(SubSlots(a[p], base)) * 100 / base;
          TrackFinite(bad, out[p]);
        }
        // One non-finite result drops the plain attempt, and the Variant path starts again from
        // the input.
        if (bad == 0) {
          path.CommitChecked();
          const Bounds ib = BoundsOf(InpArray);
          NoteCheck(ib.lower, ib.upper, 1, m);
          return state_.ResultCode = 0;
        }
      }
    }

    // The work arrays count from 1 whatever the lower bound of OutMas, so the final loop maps k to
    // ob.lower + k - 1. OutMas is not written on this path until both nested calls have succeeded.
    Variant difference = WorkArray(m), base = WorkArray(m);
    double code;
    if (letter == 'M') {
      code = MvAvgDiffSingle_(InpArray, difference, Lag, Lag2);
      if (code == 0) code = MvAvgSingle_(InpArray, base, Lag2);
    } else if (letter == 'E') {
      code = ExpMvAvgDiffSingle_(InpArray, difference, Lag, Lag2);
      if (code == 0) code = ExpMvAvgSingle_(InpArray, base, Lag2);
    } else {
      code = LinWgtMvAvgDiffSingle_(InpArray, difference, Lag, Lag2);
      if (code == 0) code = LinWgtMvAvgSingle_(InpArray, base, Lag2);
    }
    state_.ResultCode = code;
    if (code != 0) return code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t k = 1; k <= m; ++k) {
      const Variant& b = El(base.Array(), k);
      if (Differ(b, I2(0)))
        Put(out, ob.lower + k - 1, pa::Div(pa::Mul(El(difference.Array(), k), I2(100)), b));
      else
        Put(out, ob.lower + k - 1, Variant::Null());
    }
    return state_.ResultCode = 0;
  });
}

// Divides the Lag1 average of the shifted range by the Lag2 average of the unshifted one, so 150
// against 100 gives 1.5. If the second average is 0, Out stays 0 with code 0.
double Class1::VolumeOscillator2_(Variant& VolumeRange, std::int32_t& Lag1, std::int32_t& Lag2, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const std::int64_t n = BoundsOf(VolumeRange).Count();
    const std::int32_t m = std::max(Lag1, Lag2);
    // This compares the count with the two periods alone; what the shift leaves for Lag1 is judged
    // by MvAvg_, whose code is passed on.
    if (n < m) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), m);
    std::int32_t offset = 15;
    Variant shifted = LagPlus_(VolumeRange, offset);
    double a = 0, b = 0;
    double code = MvAvg_(shifted, Lag1, a);
    if (code != 0) return state_.ResultCode = code;
    code = MvAvg_(VolumeRange, Lag2, b);
    if (code != 0) return state_.ResultCode = code;
    if (b != 0) Out = DivD(a, b);
    return state_.ResultCode = 0;
  });
}

// Takes the percent change of the volume over Lag bars, then its exponential average over the same
// Lag. Both steps use up bars, so the first result is at position 2 * Lag and earlier elements of
// OutMas are not written.
double Class1::AverageOfVolumeROCSingle_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag) {
  // A run-time error leaves OutMas as far as it was written.
  try {
    const Bounds vb = BoundsOf(VolumeRange);
    const std::int64_t n = vb.Count();
    if (n - Lag < 1) Raise(pa::errnum::SubscriptOutOfRange);  // no rate to average

    if (PlainPath path{OutMas, {&VolumeRange}}; path && Lag >= 2) {
      const Bounds ob = BoundsOf(OutMas);
      const auto& v = path.In(0);
      const auto lag = static_cast<std::size_t>(Lag);
      std::vector<double>& part = path.Work();
      std::vector<double>& average = path.Work();
      part.resize(v.size() - lag);
      average.resize(part.size());
      // OutMas may be longer than the volume but must start at the same index, since slots are
      // matched by position.
      bool ok = ob.lower == vb.lower && ob.upper >= vb.upper;
      for (std::size_t k = 0; ok && k < part.size(); ++k) {
        const double before = v[k];
        ok = before != 0;  // a rate without a base is Null, which the average cannot take
        // A rise from 100 to 120 gives 20. With a zero base the quotient is meaningless, but ok is
        // already false, so the loop ends and the value is not used.
        part[k] = 100 * ((v[k + lag] - before) / before);
      }
      if (ok && EmaSlots(part.data(), part.size(), Lag, average.data())) {
        std::vector<double>& out = path.Out();
        // With Lag 3 and 10 volumes, part holds 7 rates and its first average is in slot 2. That
        // slot belongs to the sixth bar, so p = 6 copies average[2] to out[5].
        for (std::size_t p = 2 * lag; p <= v.size(); ++p) out[p - 1] = average[p - lag - 1];
        // The rates were not tracked for finiteness above, so the Commit that can refuse is used
        // here; a refusal falls through to the Variant path.
        if (path.Commit()) {
          NoteCheck(1, n - Lag, 1, n - Lag);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant rate = WorkArray(n), average = WorkArray(n - Lag);
    double code = VolatilitySingle_(VolumeRange, rate, Lag);
    if (code != 0) return state_.ResultCode = code;
    // Drops the first Lag positions, which have no earlier volume to compare with, so that the
    // average starts on the first real rate.
    Variant part = Slice(rate, std::int64_t{Lag} + 1, n - Lag);
    code = ExpMvAvgSingle_(part, average, Lag);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = 2 * std::int64_t{Lag}; p <= n; ++p)
      Put(out, vb.lower + p - 1, RawEl(average.Array(), p - Lag));
    return state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  } catch (const std::bad_alloc&) {
    return Fail(pa::errnum::OutOfMemory);
  }
}

// Out is -1 when high, low and volume all fall from the first bar to the second, 1 when all three
// rise and 0 for any mixture or tie. Bars after the second are not read.
double Class1::VolumeReversalAlerts_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange,
                                     double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), vb = BoundsOf(VolumeRange);
    if (!SameCounts({hb, lb, vb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    // The lower bound of VolumeRange indexes all three arrays; the check above compares counts,
    // not lower bounds.
    const std::int64_t b = vb.lower;
    const Variant& h1 = El(h, b);
    const Variant& h2 = El(h, b + 1);
    const Variant& l1 = El(l, b);
    const Variant& l2 = El(l, b + 1);
    const Variant& v1 = El(v, b);
    const Variant& v2 = El(v, b + 1);
    if (Less(h2, h1) && Less(l2, l1) && Less(v2, v1))
      Out = -1;
    else if (Greater(h2, h1) && Greater(l2, l1) && Greater(v2, v1))
      Out = 1;
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
