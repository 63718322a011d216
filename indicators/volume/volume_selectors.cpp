// Selectable volume indicators: the deviation of the volume from its average, two averages of
// the volume compared, signed, counted and cumulated volume, the average on-balance volume or
// the up-volume to down-volume ratio, and the reversal alerts of every bar.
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

// A running value of the count and line selectors that starts from the caller's first element:
// the plain path takes it when it is a Double or Empty.
struct Start {
  // False sends the caller to the Variant path; the other two fields then carry no meaning.
  bool usable;
  // Kept apart from value because an Empty start and a Double 0 lead to different result types in
  // the count selector.
  bool empty;
  double value;
};

// A start of another type, such as an Integer, or a non-finite Double is refused, so that the
// Variant path can carry on in that element's own type.
Start StartOf(const Variant& first) {
  if (first.IsEmpty()) return {true, true, 0.0};
  if (first.Type() == VarType::Double && std::isfinite(first.AsDouble()))
    return {true, false, first.AsDouble()};
  return {false, false, 0.0};
}

}  // namespace

// Measures how far one volume lies from its average, in standard deviations when Pr selects 1 and
// otherwise as a fraction of the average. A volume of 120 against a mean of 100 gives 0.2 in the
// second case. A zero divisor leaves Out at 0 with code 0.
double Class1::VolumeAll1_(Variant& VolumeRange, std::int32_t& Lag, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds vb = BoundsOf(VolumeRange);
    const std::int64_t n = vb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    double mean = 0;
    double code = MvAvg_(VolumeRange, Lag, mean);
    if (code != 0) return state_.ResultCode = code;
    // This is the element at position Lag, not the end of a longer array: with lower bound 1, Lag
    // 5 and 20 volumes it reads element 5.
    const double last = pa::CDbl(El(VolumeRange.Array(), std::int64_t{vb.lower} + Lag - 1));
    if (WholeSelector(Pr, 1) == 1) {
      double deviation = 0;
      code = StdDev_(VolumeRange, Lag, deviation);
      if (code != 0) return state_.ResultCode = code;
      if (deviation != 0) Out = DivD(Finite(last - mean), deviation);
    } else if (mean != 0) {
      Out = DivD(Finite(last - mean), mean);
    }
    return state_.ResultCode = 0;
  });
}

// Applies the measure of VolumeAll1_ to each bar from position Lag on, with the window ending at
// that bar. The first Lag - 1 elements of OutMas are not written.
double Class1::VolumeAll1Single_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = vb.Count();
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const bool deviations = WholeSelector(Pr, 1) == 1;

    // The counts are already known to match, so equal lower bounds are enough for slot p to mean
    // the same bar in both arrays.
    if (PlainPath path{OutMas, {&VolumeRange}}; path && Lag >= 2 && ob.lower == vb.lower) {
      const auto& v = path.In(0);
      const auto lag = static_cast<std::size_t>(Lag);
      // The earlier n < Lag check keeps this unsigned subtraction from wrapping.
      const std::size_t windows = v.size() - lag + 1;
      std::vector<double>& avg = path.Work();
      std::vector<double>& sd = path.Work();
      avg.resize(windows);
      sd.resize(windows);
      // The standard deviations are computed only when the selector asks for them; otherwise sd is
      // sized but not read.
      if (WindowAverages(v.data(), windows, lag, avg.data()) &&
          (!deviations || WindowStdDevs(v.data(), lag - 1, windows, lag, sd.data()))) {
        std::vector<double>& out = path.Out();
        std::uint64_t bad = 0;
        for (std::size_t w = 0; w < windows; ++w) {
          const double divisor = deviations ? sd[w] : avg[w];
          // Window w ends at slot w + lag - 1, so with Lag 5 the first window is compared with the
          // volume in slot 4.
          const std::size_t p = w + lag - 1;
          out[p] = divisor != 0 ? (v[p] - avg[w]) / divisor : mark::Integer(0);
          // The Integer 0 mark is left out of the tracking because it is not a finite number and
          // would make a valid zero-divisor bar look like a failure.
          if (divisor != 0) TrackFinite(bad, out[p]);
        }
        if (bad == 0) {
          path.CommitChecked();
          NoteCheck(vb.lower, vb.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant avg = WorkArray(n), sd = WorkArray(n);
    double code = MvAvgSingle_(VolumeRange, avg, Lag);
    if (code == 0 && deviations) code = StdDevSingle_(VolumeRange, sd, Lag);
    if (code != 0) return state_.ResultCode = code;
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = Lag; p <= n; ++p) {
      const Variant& a = El(avg.Array(), p);
      // Without deviations the average serves as both the subtrahend and the divisor, and the sd
      // array stays untouched.
      const Variant& divisor = deviations ? El(sd.Array(), p) : a;
      const std::int64_t i = vb.lower + p - 1;
      Put(out, i, Differ(divisor, I2(0)) ? pa::Div(pa::Sub(El(v, i), a), divisor) : I2(0));
    }
    return state_.ResultCode = 0;
  });
}

// Compares two averages of the volume. Selector 1 gives the plain ratio of simple averages, and
// other selectors give the difference of exponential averages in percent of the second. Averages
// of 12 and 10 thus give 1.2 or 20.
double Class1::VolumeAll4Single_(Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag1,
                                 std::int32_t& Lag2, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = vb.Count();
    const std::int32_t m = std::max(Lag1, Lag2);
    const bool simple = WholeSelector(Pr, 1) == 1;
    // The result code depends on the selector, so the selector has to be read before this check.
    if (n < m)
      return state_.ResultCode =
                 Pack(simple ? codes::FewerThanLargerPeriodPr1 : codes::FewerThanLargerPeriod, Narrow(n), m);

    if (PlainPath path{OutMas, {&VolumeRange}}; path && Lag1 >= 2 && Lag2 >= 2 && ob.lower == vb.lower) {
      const auto& v = path.In(0);
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      a.assign(v.size(), 0.0);
      b.assign(v.size(), 0.0);
      const auto l1 = static_cast<std::size_t>(Lag1), l2 = static_cast<std::size_t>(Lag2);
      // Simple averages are written from the end of the first window, while EmaSlots gets the
      // start of the array and places its own results. The second average is not tried when the
      // first fails.
      const bool ok = simple ? WindowAverages(v.data(), v.size() - l1 + 1, l1, a.data() + l1 - 1) &&
                                   WindowAverages(v.data(), v.size() - l2 + 1, l2, b.data() + l2 - 1)
                             : EmaSlots(v.data(), v.size(), Lag1, a.data()) &&
                                   EmaSlots(v.data(), v.size(), Lag2, b.data());
      if (ok) {
        std::vector<double>& out = path.Out();
        std::uint64_t bad = 0;
        // Slot m - 1 is the first where both averages exist: with periods 3 and 10 the loop starts
        // at slot 9, and OutMas is not written before it.
        for (std::size_t p = static_cast<std::size_t>(m) - 1; p < v.size(); ++p) {
          // Val turns a slot into a number before the zero test, since a slot may hold a mark
          // instead of an ordinary double.
          const double base = Val(b[p]);
          if (base == 0) {
            out[p] = mark::Integer(0);
            continue;
          }
          out[p] = simple ? Val(a[p]) / base : Val(SubSlots(a[p], b[p])) * 100 / base;
          TrackFinite(bad, out[p]);
        }
        if (bad == 0) {
          path.CommitChecked();
          NoteCheck(vb.lower, vb.upper, 1, n);
          return state_.ResultCode = 0;
        }
      }
    }

    Variant a = WorkArray(n), b = WorkArray(n);
    double code = simple ? MvAvgSingle_(VolumeRange, a, Lag1) : ExpMvAvgSingle_(VolumeRange, a, Lag1);
    if (code == 0) code = simple ? MvAvgSingle_(VolumeRange, b, Lag2) : ExpMvAvgSingle_(VolumeRange, b, Lag2);
    if (code != 0) return state_.ResultCode = code;
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = m; p <= n; ++p) {
      const Variant& x = El(a.Array(), p);
      const Variant& y = El(b.Array(), p);
      // The Integer 0 stands when the second average is 0, matching the mark written by the plain
      // path.
      Variant r = I2(0);
      if (Differ(y, I2(0))) r = simple ? pa::Div(x, y) : pa::Div(pa::Mul(pa::Sub(x, y), I2(100)), y);
      Put(out, vb.lower + p - 1, r);
    }
    return state_.ResultCode = 0;
  });
}

// Returns the second bar's volume, positive when the close rose and negative when it fell: closes
// 10 and 11 with volume 500 give 500, and the reverse order gives -500. Equal closes, or a
// selector other than 1, leave Out at 0 with code 0.
double Class1::VolumeAll2_(Variant& CloseRange, Variant& VolumeRange, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange);
    if (!SameCounts({cb, vb})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    if (cb.Count() < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(cb.Count()), 2);
    if (WholeSelector(Pr, 1) == 1) {
      const SafeArray& c = CloseRange.Array();
      const std::int64_t b = vb.lower;
      const Variant& now = El(c, b + 1);
      const Variant& before = El(c, b);
      if (Greater(now, before))
        Out = pa::CDbl(El(VolumeRange.Array(), b + 1));
      else if (Less(now, before))
        Out = pa::CDbl(pa::Neg(El(VolumeRange.Array(), b + 1)));
    }
    return state_.ResultCode = 0;
  });
}

// Selector 1 writes signed volume, 2 a running count of bars where close and volume move together,
// and 3 a running sum of signed volume. Selectors 2 and 3 continue from the first element of
// OutMas, so the caller must set it beforehand; it is read but not written.
double Class1::VolumeAll6Single_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange);
    if (cb.Count() < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(cb.Count()), 2);
    const Bounds vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const int pr = WholeSelector(Pr, 3);
    // An unrecognised selector ends with code 0 before any element is written.
    if (pr == 0) return state_.ResultCode = 0;

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && SameLower({vb, ob}, cb.lower)) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      std::vector<double>& out = path.Out();
      // Selector 1 does not depend on earlier output, so it ignores the caller's first element and
      // gets a start that is always usable.
      const Start start = pr == 1 ? Start{true, false, 0.0} : StartOf(OutMas.Array().Get(ob.lower));
      bool ok = start.usable;
      // The running value: Empty until its first change, then an Integer (count) or a Double.
      bool empty = start.empty;
      // A count that starts from Empty takes the Integer type with its first step, while one that
      // starts from a Double remains a Double.
      const bool integer = pr == 2 && empty;
      double running = start.value;
      std::uint64_t bad = 0;
      for (std::size_t p = 1; ok && p < c.size(); ++p) {
        const bool up = c[p] > c[p - 1], down = c[p] < c[p - 1];
        if (pr == 1) {
          out[p] = down ? -v[p] : up ? v[p] : mark::Integer(0);
          continue;
        }
        // The count needs the volume to move the same way as the close; a higher close on lower
        // volume changes nothing. The sum looks at the close alone.
        const bool step = pr == 2 ? up && v[p] > v[p - 1] : up;
        const bool back = pr == 2 ? down && v[p] < v[p - 1] : down;
        if (step || back) {
          const double delta = pr == 2 ? 1.0 : v[p];
          // From an Empty start, closes 10, 11, 12, 11 with volumes 5, 6, 7, 6 give counts 1, 2, 1
          // and sums 6, 13, 7.
          running = step ? running + delta : running - delta;
          empty = false;
        } else if (empty) {
          // Until the first change the value to write is Empty itself, which this loop does not
          // represent, so the Variant path takes over.
          ok = false;  // the Empty start is copied on
        }
        TrackFinite(bad, running);
        if (integer) {
          // A count outside this range would not survive the 16-bit cast below. Clearing ok stops
          // the loop and discards the slots, so a narrowed value is not committed.
          ok &= std::abs(running) <= 32767;
          out[p] = mark::Integer(static_cast<std::int16_t>(running));
        } else {
          out[p] = running;
        }
      }
      if (ok && bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    const Bounds& walk = pr == 3 ? cb : vb;
    // The bars must be walked in ascending order, because selectors 2 and 3 read the element of
    // OutMas that the previous pass has just written.
    for (std::int64_t i = std::int64_t{walk.lower} + 1; i <= walk.upper; ++i) {
      const Variant& now = El(c, i);
      const Variant& before = El(c, i - 1);
      const bool up = Greater(now, before), down = Less(now, before);
      if (pr == 1) {
        Put(out, i, down ? pa::Neg(El(v, i)) : up ? Variant(El(v, i)) : I2(0));
      } else if (pr == 2) {
        const Variant& vol = El(v, i);
        const Variant& volBefore = El(v, i - 1);
        // Both tests must hold to add 1; when only the close rises, the previous count is copied
        // on with its type, including an Empty start.
        if (up && Greater(vol, volBefore))
          Put(out, i, pa::Add(El(out, i - 1), I2(1)));
        else if (down && Less(vol, volBefore))
          Put(out, i, pa::Sub(El(out, i - 1), I2(1)));
        else
          Put(out, i, Variant(El(out, i - 1)));
      } else {
        if (up)
          Put(out, i, pa::Add(El(out, i - 1), El(v, i)));
        else if (down)
          Put(out, i, pa::Sub(El(out, i - 1), El(v, i)));
        else
          Put(out, i, Variant(El(out, i - 1)));
      }
    }
    return state_.ResultCode = 0;
  });
}

// Selector 1 writes the simple average of on-balance volume over Lag bars; other selectors write
// up-volume divided by down-volume over the last Lag bars. Run-time errors are caught here and
// turned into a result code by Fail.
double Class1::ClVolAll1Single_(Variant& CloseRange, Variant& VolumeRange, Variant& OutMas, std::int32_t& Lag,
                                Variant& Pr) {
  // A run-time error leaves OutMas as far as it was written.
  try {
    const Bounds cb = BoundsOf(CloseRange), vb = BoundsOf(VolumeRange), ob = BoundsOf(OutMas);
    if (!SameCounts({cb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const std::int64_t n = cb.Count();
    const bool average = WholeSelector(Pr, 1) == 1;
    if (average && n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // Every selector other than 1 is the ratio, which needs Lag + 1 points.
    const std::int32_t needed = Narrow(std::int64_t{Lag} + 1);
    if (!average && n < needed)
      return state_.ResultCode = Pack(codes::FewerThanPeriodPlus1, Narrow(n), needed);

    if (average) {
      // OutMas may start at another index here, since the balance is built by position and only
      // the two inputs are compared bar by bar.
      if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}}; path && Lag >= 2 && vb.lower == cb.lower) {
        const auto& c = path.In(0);
        const auto& v = path.In(1);
        std::vector<double>& obv = path.Work();
        obv.resize(c.size());
        double running = 0;
        std::uint64_t bad = 0;
        // The balance starts at 0 on the first bar, and a bar with an unchanged close repeats the
        // previous balance.
        obv[0] = 0;
        for (std::size_t i = 1; i < c.size(); ++i) {
          if (c[i] > c[i - 1])
            running = running + v[i];
          else if (c[i] < c[i - 1])
            running = running - v[i];
          TrackFinite(bad, running);
          obv[i] = running;
        }
        const auto lag = static_cast<std::size_t>(Lag);
        std::vector<double>& out = path.Out();
        // The averages go straight to the output slots from lag - 1 on, so the first Lag - 1
        // elements of OutMas are not written.
        if (bad == 0 && WindowAverages(obv.data(), c.size() - lag + 1, lag, out.data() + lag - 1)) {
          path.CommitChecked();
          NoteCheck(1, n, ob.lower, ob.upper);
          return state_.ResultCode = 0;
        }
      }
      Variant obv = WorkArray(n);
      const double code = OnBalanceVolumeSingle_(CloseRange, VolumeRange, obv);
      if (code != 0) return state_.ResultCode = code;
      // The balance goes to a work array first, so that OutMas receives just its average; the code
      // of the averaging call becomes the result.
      return state_.ResultCode = MvAvgSingle_(obv, OutMas, Lag);
    }

    // The up and down volumes of the last Lag bars, as running sums.
    const auto ratio = [&](auto&& up, auto&& down, auto&& put) {
      double u = 0, d = 0;
      for (std::int64_t p = 2; p <= n; ++p) {
        u = Finite(u + up(p));
        d = Finite(d + down(p));
        // The newest bar is added before the oldest is removed. With Lag 3, p = 4 removes bar 1,
        // which carries 0, and leaves bars 2 to 4; p = 5 then removes bar 2.
        if (p >= std::int64_t{Lag} + 1) {
          u = Finite(u - up(p - Lag));
          d = Finite(d - down(p - Lag));
          // Up-volume 300 against down-volume 100 gives 3. Without down-volume the Integer 0 mark
          // is passed instead of a quotient.
          put(p, d != 0 ? DivD(u, d) : mark::Integer(0));
        }
      }
    };
    const auto point = [&](std::int64_t p) {
      // A negative Lag passes the count checks but makes p - Lag run beyond n: with n = 5 and Lag
      // -2, p = 4 asks for bar 6. The error raised here ends the run through the catch below.
      if (p < 1 || p > n) Raise(pa::errnum::SubscriptOutOfRange);
      return static_cast<std::size_t>(p - 1);
    };

    if (PlainPath path{OutMas, {&CloseRange, &VolumeRange}};
        path && Lag >= 1 && SameLower({vb, ob}, cb.lower)) {
      const auto& c = path.In(0);
      const auto& v = path.In(1);
      std::vector<double>& out = path.Out();
      std::vector<double>& up = path.Work();
      std::vector<double>& down = path.Work();
      // The zero fill matters: bars with an unchanged close, and the first bar, must add nothing
      // to either sum.
      up.assign(c.size(), 0.0);
      down.assign(c.size(), 0.0);
      for (std::size_t p = 1; p < c.size(); ++p) {
        if (c[p] > c[p - 1]) up[p] = v[p];
        if (c[p] < c[p - 1]) down[p] = v[p];
      }
      std::uint64_t bad = 0;
      double u = 0, d = 0;
      const auto lag = static_cast<std::size_t>(Lag);
      for (std::size_t p = 1; p < c.size(); ++p) {
        u = u + up[p];
        d = d + down[p];
        // Slots count from 0 here, so p >= lag is the same bar as p >= Lag + 1 in the ratio
        // lambda, and p - lag cannot go below 0.
        if (p >= lag) {
          u = u - up[p - lag];
          d = d - down[p - lag];
          out[p] = d != 0 ? u / d : mark::Integer(0);
          if (d != 0) TrackFinite(bad, out[p]);
        }
        // The sums are tracked on each bar, also before the first output. An overflow cannot
        // disappear later, because subtracting from infinity leaves infinity or a NaN.
        TrackFinite(bad, u);
        TrackFinite(bad, d);
      }
      if (bad == 0) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& c = CloseRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    std::vector<double> up(static_cast<std::size_t>(n)), down(up.size());
    for (std::int64_t p = 2; p <= n; ++p) {
      const std::int64_t i = cb.lower + p - 1;
      const Variant& now = El(c, i);
      const Variant& before = El(c, i - 1);
      // Only the volume of a bar with a direction is converted; for an unchanged close the slot
      // keeps its initial 0 and the volume is not read.
      if (Greater(now, before)) up[point(p)] = pa::CDbl(El(v, i));
      if (Less(now, before)) down[point(p)] = pa::CDbl(El(v, i));
    }
    ratio([&](std::int64_t p) { return up[point(p)]; }, [&](std::int64_t p) { return down[point(p)]; },
          [&](std::int64_t p, double x) {
            const std::int64_t i = cb.lower + p - 1;
            // The Integer 0 mark is a NaN, so it is the value that differs from itself; it has to
            // be written as an Integer rather than as a Double.
            if (x != x)
              Put(out, i, I2(0));
            else
              PutDouble(out, i, x);
          });
    return state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  } catch (const std::bad_alloc&) {
    return Fail(pa::errnum::OutOfMemory);
  }
}

// A bar counts when high, low and volume all move the same way from the bar before. Selector 1
// writes 1 for a rise and -1 for a fall. Other selectors write a running count with the opposite
// sign, so rise, rise, fall gives -1, -2, -1.
double Class1::VolumeAll2Single_(Variant& HighRange, Variant& LowRange, Variant& VolumeRange, Variant& OutMas,
                                 Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), vb = BoundsOf(VolumeRange),
                 ob = BoundsOf(OutMas);
    if (!SameCounts({hb, lb, vb, ob})) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    const bool alerts = WholeSelector(Pr, 1) == 1;

    if (PlainPath path{OutMas, {&HighRange, &LowRange, &VolumeRange}};
        path && SameLower({hb, lb, ob}, vb.lower)) {
      const auto& h = path.In(0);
      const auto& l = path.In(1);
      const auto& v = path.In(2);
      std::vector<double>& out = path.Out();
      int count = 0;
      bool ok = true;
      // The first bar has nothing before it to compare with, so its element of OutMas is not
      // written.
      for (std::size_t p = 1; p < v.size(); ++p) {
        const bool rose = h[p] > h[p - 1] && l[p] > l[p - 1] && v[p] > v[p - 1];
        const bool fell = h[p] < h[p - 1] && l[p] < l[p - 1] && v[p] < v[p - 1];
        if (alerts) {
          // Alerts stay within -1 .. 1, so this branch needs neither the range check nor
          // finiteness tracking.
          out[p] = mark::Integer(fell ? -1 : rose ? 1 : 0);
          continue;
        }
        count += rose ? -1 : fell ? 1 : 0;
        // The int counter is wider than the 16-bit Integer it is stored as. Once it leaves that
        // range the slots are dropped and the Variant path decides the outcome.
        ok &= count >= -32768 && count <= 32767;
        out[p] = mark::Integer(static_cast<std::int16_t>(count));
      }
      if (ok) {
        path.CommitChecked();
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& h = HighRange.Array();
    const SafeArray& l = LowRange.Array();
    const SafeArray& v = VolumeRange.Array();
    SafeArray& out = OutMas.Array();
    // The count starts from Integer 0 and not from the caller's first element, unlike the running
    // selectors of VolumeAll6Single_.
    Variant count(std::int16_t{0});
    // The bounds of VolumeRange drive the index for all four arrays, while the check above
    // compares only their counts.
    for (std::int64_t i = std::int64_t{vb.lower} + 1; i <= vb.upper; ++i) {
      const Variant& h1 = El(h, i);
      const Variant& h0 = El(h, i - 1);
      const Variant& l1 = El(l, i);
      const Variant& l0 = El(l, i - 1);
      const Variant& v1 = El(v, i);
      const Variant& v0 = El(v, i - 1);
      const bool rose = Greater(h1, h0) && Greater(l1, l0) && Greater(v1, v0);
      const bool fell = Less(h1, h0) && Less(l1, l0) && Less(v1, v0);
      if (alerts) {
        Put(out, i, I2(fell ? -1 : rose ? 1 : 0));
        continue;
      }
      if (rose)
        count = pa::Sub(count, I2(1));
      else if (fell)
        count = pa::Add(count, I2(1));
      // Written on each bar from the second on, so a bar without a common direction repeats the
      // current count.
      Put(out, i, count);
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
