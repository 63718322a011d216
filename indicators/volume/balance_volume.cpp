// On-balance volume, its oscillator, the volume-excess line and the price-volume trend.
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "volume/support.h"

namespace tavex {

using namespace detail;

namespace {

// The on-balance volume line of closes c and volumes v into out (0.0 first).
bool ObvLine(const std::vector<double>& c, const std::vector<double>& v, double* out) {
  // A total that is not finite marks bad and the loop runs on, so the check costs one test after
  // the loop instead of a branch on each bar.
  std::uint64_t bad = 0;
  double running = 0;
  // c must hold at least one close, v must be as long as c, and out needs room for c.size()
  // values.
  out[0] = 0.0;
  for (std::size_t i = 1; i < c.size(); ++i) {
    // An unchanged close takes neither branch and repeats the total. Closes 10, 11, 11, 9 with
    // volumes 5, 3, 4, 2 give 0, 3, 3, 1; the first volume is never used.
    if (c[i] > c[i - 1])
      running = running + v[i];
    else if (c[i] < c[i - 1])
      running = running - v[i];
    TrackFinite(bad, running);
    out[i] = running;
  }
  // On false, out is already filled with unusable totals, so callers must drop it and work the
  // line out another way.
  return bad == 0;
}

}  // namespace

// Three routes lead to the same line: straight over Variant storage, over plain doubles, and
// element by element with Variant arithmetic. A route that meets a value it cannot handle falls
// through to the next, and the last one rewrites all of OutMas, so results half written by the
// first do not survive.
double Class1::OnBalanceVolumeSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    // Straight from the Variants to the output. Any element that is no Double, a close that is
    // not finite or a total that is not finite (an infinite or NaN volume stays in the total)
    // hands the whole series to the element path.
    if (DirectPath path{OutMas, {&CloseRange, &VolumeRange}}; path && vb.lower == cb.lower) {
      const auto c = path.In(0), v = path.In(1);
      const auto out = path.Out();
      std::uint64_t tags = 0;
      // x - x is 0 for a finite x and NaN for an infinity or NaN, and a NaN never leaves a sum. So
      // closes stays 0 exactly when all closes are finite, without a branch in the loop. This
      // needs strict IEEE arithmetic; a compiler flag that assumes finite math would remove the
      // test.
      double running = 0, before = LoadDouble(c[0], tags), closes = before - before;
      out[0].SetDouble(0.0);
      for (std::size_t i = 1; i < c.size(); ++i) {
        const double now = LoadDouble(c[i], tags), volume = LoadDouble(v[i], tags);
        closes = closes + (now - now);
        // Both comparisons are false for a NaN close, which would pass as an unchanged bar; the
        // closes sum is what exposes it.
        if (now > before)
          running = running + volume;
        else if (now < before)
          running = running - volume;
        out[i].SetDouble(running);
        before = now;
      }
      // One look at the final total is enough, because an overflow to infinity can later turn into
      // NaN but never back into a finite number.
      if (tags == 0 && closes == 0 && running - running == 0) return state_.ResultCode = 0;
    }
    // The doubles are paired by position while the element path pairs closes and volumes by index.
    // The two agree only when both ranges start at the same index, hence the test on the lower
    // bounds.
    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && vb.lower == cb.lower) {
      if (ObvLine(path.In(0), path.In(1), path.Slots().data())) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    PutDouble(out, ob.lower, 0.0);
    double running = 0;
    // OutMas may start at another index than the closes, so it has its own counter. Both counters
    // are 64 bits wide, so stepping past the highest 32-bit bound cannot overflow.
    std::int64_t j = std::int64_t{ob.lower} + 1;
    for (std::int64_t i = std::int64_t{cb.lower} + 1; i <= cb.upper; ++i, ++j) {
      // Closes are compared as numbers: a text that reads as none is a type mismatch.
      const double now = pa::CDbl(El(c, i)), before = pa::CDbl(El(c, i - 1));
      if (now > before) {
        // The volume is added as a Variant and the total is then read back from OutMas, so the
        // next bar continues from what was stored.
        Put(out, j, pa::Add(Variant(running), El(v, i)));
        running = pa::CDbl(El(out, j));
      } else if (now < before) {
        Put(out, j, pa::Sub(Variant(running), El(v, i)));
        running = pa::CDbl(El(out, j));
      } else {
        // The volume of an unchanged bar is not read here, so a value that could not be added does
        // no harm on such a bar.
        PutDouble(out, j, running);
      }
    }
    return state_.ResultCode = 0;
  });
}

// Subtracts from each on-balance volume an exponential average of the same line. The average runs
// over the line moved one place forward and is read one place back, so its newest input is the bar
// being written and the fixed 0 at the start of the line stays out of it.
double Class1::OBVOscillatorSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas,
                                    std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange);
    const std::int64_t n = cb.Count();
    // The first average takes Lag values of the moved line, which are points 2 to Lag + 1 of the
    // original. The addition is done in 64 bits so that it cannot wrap for a huge Lag.
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if (n < needed) return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && Lag >= 2) {
      const Bounds vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
      // The element path uses the index of the closes for its 1-based work arrays and for OutMas
      // too. Starting everything at 1 makes index and position agree, and OutMas may be longer
      // than the closes.
      if (cb.lower == 1 && vb.lower == 1 && vb.Count() == n && ob.lower == 1 && ob.upper >= cb.upper) {
        std::vector<double>& line = path.Work();
        std::vector<double>& shifted = path.Work();
        std::vector<double>& average = path.Work();
        line.resize(static_cast<std::size_t>(n));
        shifted.assign(line.size(), 0.0);
        average.resize(line.size());
        if (ObvLine(path.In(0), path.In(1), line.data())) {
          // With Lag 3, average[2] has seen shifted[0] to shifted[2], which are line[1] to
          // line[3], and is subtracted from line[3]. The last shifted slot stays 0.0, but the
          // average at that place is never read.
          for (std::size_t k = 0; k + 1 < line.size(); ++k) shifted[k] = line[k + 1];
          if (EmaSlots(shifted.data(), shifted.size(), Lag, average.data())) {
            std::vector<double>& out = path.Out();
            for (std::size_t i = static_cast<std::size_t>(Lag); i < line.size(); ++i)
              out[i] = SubSlots(line[i], average[i - 1]);
            // These differences were not tracked for overflow, so Commit decides whether they can
            // be stored; on false the element path computes the series again.
            if (path.Commit()) {
              // The arguments are the bounds of the input and output of the last averaging call on
              // the element path, here two work arrays running from 1 to n. The other shortcuts
              // that average follow the same rule, so a change to those calls must be repeated
              // here.
              NoteCheck(1, n, 1, n);
              return state_.ResultCode = 0;
            }
          }
        }
      }
    }

    Variant line = WorkArray(n), average = WorkArray(n);
    // There is no count check above because this call makes it: line has n elements, so a volume
    // range with another count comes back as an error code.
    double code = OnBalanceVolumeSingle_(CloseRange, VolumeRange, line);
    if (code != 0) return state_.ResultCode = code;
    std::int32_t one = 1;
    Variant shifted = LagPlus_(line, one);
    code = ExpMvAvgSingle_(shifted, average, Lag);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = std::int64_t{cb.lower} + Lag; i <= cb.upper; ++i)
      Put(out, i, pa::Sub(El(line.Array(), i), El(average.Array(), i - 1)));
    return state_.ResultCode = 0;
  });
}

// Adds up close times the excess of volume over its Lag-bar average, beginning at the first bar
// with a full window. With Lag 3, volumes 10, 20, 60 and a third close of 2, the average is 30 and
// the step is 2 * (60 - 30) = 60.
double Class1::OBVwithAverageVolumeSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas,
                                           std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange);
    const std::int64_t n = cb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && Lag >= 2) {
      const Bounds vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
      // The line starts from the caller's element before the first point written.
      const Variant& start =
          ob.lower == 1 && ob.upper >= cb.upper ? El(OutMas.Array(), Lag - 1) : Variant::Null();
      // When the bounds of OutMas do not fit, start is Null, which is neither Empty nor a Double,
      // so this test also turns those cases away. Lag >= 2 keeps the index Lag - 1 at 1 or above.
      if (cb.lower == 1 && vb.lower == 1 && vb.Count() == n &&
          (start.IsEmpty() || start.Type() == VarType::Double)) {
        const auto& c = path.In(0);
        const auto& v = path.In(1);
        const auto lag = static_cast<std::size_t>(Lag);
        std::vector<double>& avg = path.Work();
        // There is one average per full window: 5 bars with a lag of 3 give 3, belonging to
        // positions 2, 3 and 4, hence avg[i - lag + 1] below. The check n >= Lag above keeps this
        // unsigned subtraction from wrapping.
        avg.resize(c.size() - lag + 1);
        if (WindowAverages(v.data(), avg.size(), lag, avg.data())) {
          std::vector<double>& out = path.Out();
          std::uint64_t bad = 0;
          double line = start.IsEmpty() ? 0.0 : start.AsDouble();
          for (std::size_t i = lag - 1; i < c.size(); ++i) {
            line = line + c[i] * (v[i] - avg[i - lag + 1]);
            TrackFinite(bad, line);
            out[i] = line;
          }
          // out is a separate buffer of doubles, so without a commit the caller's starting element
          // is still in place for the element path.
          if (bad == 0) {
            path.CommitChecked();
            NoteCheck(vb.lower, vb.upper, 1, n);
            return state_.ResultCode = 0;
          }
        }
      }
    }

    Variant average = WorkArray(n);
    const double code = MvAvgSingle_(VolumeRange, average, Lag);
    if (code != 0) return state_.ResultCode = code;
    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    // Each point reads the one stored just before it, so the loop must run upwards.
    for (std::int64_t i = std::int64_t{cb.lower} + Lag - 1; i <= cb.upper; ++i)
      Put(out, i, pa::Add(El(out, i - 1), pa::Mul(El(c, i), pa::Sub(El(v, i), El(average.Array(), i)))));
    return state_.ResultCode = 0;
  });
}

// Adds volume times the relative change of the close to a running trend. Closes 10, 12, 9 with
// volumes 100 and 200 on the last two bars give 0, then 100 * 2 / 10 = 20, then 20 + 200 * -3 / 12
// = -30.
double Class1::PriceVolumeTrendSingle_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && cb.lower == vb.lower) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      // A first close of 0 leaves the trend Empty for a while: the element path writes that.
      if (c[0] != 0) {
        std::vector<double>& out = path.Slots();
        std::uint64_t bad = 0;
        double trend = 0;
        // The first element is an Integer 0 on the element path, so the slot gets the mark for it
        // and not a plain 0.0, which would come out as a Double.
        out[0] = mark::Integer(0);
        for (std::size_t i = 1; i < c.size(); ++i) {
          // A previous close of 0 allows no division, so the trend is carried over. Multiplying
          // before dividing follows the element path and keeps the rounding the same.
          if (c[i - 1] != 0) trend = trend + v[i] * (c[i] - c[i - 1]) / c[i - 1];
          TrackFinite(bad, trend);
          out[i] = trend;
        }
        if (bad == 0) {
          path.CommitChecked();
          return state_.ResultCode = 0;
        }
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    Put(out, ob.lower, I2(0));
    // current starts Empty and replaces previous at the end of each step. If the first close is 0,
    // Empty is therefore written until a bar follows a close other than 0, and the sum then starts
    // from Empty.
    Variant previous(std::int16_t{0}), current;
    std::int64_t j = std::int64_t{ob.lower} + 1;
    for (std::int64_t i = std::int64_t{vb.lower} + 1; i <= vb.upper; ++i, ++j) {
      const Variant& before = El(c, i - 1);
      if (Differ(before, I2(0)))
        current = pa::Add(previous, pa::Div(pa::Mul(El(v, i), pa::Sub(El(c, i), before)), before));
      previous = current;
      Put(out, j, current);
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
