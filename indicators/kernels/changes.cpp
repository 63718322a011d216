// Changes, percentage changes, velocity and acceleration over a period.
#include <algorithm>

#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// The acceleration's divisor Lag x Lag, formed as a 32-bit integer.
Variant Accel(const Variant& f, const Variant& m, const Variant& e, std::int32_t lag) {
  // The product is taken in 64 bits before it is narrowed: 46340 x 46340 = 2147395600 still fits
  // in 32 bits, 46341 x 46341 = 2147488281 does not. It is handed over as a callable, so it is
  // formed at the moment AccelerationOf calls it and not before.
  return AccelerationOf(f, m, e, [lag] { return Variant(Narrow(std::int64_t{lag} * lag)); });
}

}  // namespace

// Shared body of Change_, PercentChange_ and Velocity_. It compares the first element of the
// window with the one Lag - 1 places later: with lower bound 1 and Lag 5 these are elements 1 and
// 5, four steps apart. The return value is the result code; the figure itself goes to Out, which
// stays 0 when the check refuses the input.
double Class1::WindowChange(Variant& InpArray, std::int32_t& Lag, double& Out, ChangeKind kind) {
  Out = 0;
  return WindowFrame(Out, [&] {
    // Has to come first: the lower bound used below is read from state_, and nothing else in this
    // method sets it.
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    const Variant& f = El(in, state_.InpLBound);
    // Widened to 64 bits because a lower bound near the top of the 32-bit range plus Lag would
    // overflow.
    const Variant& l = El(in, std::int64_t{state_.InpLBound} + Lag - 1);
    switch (kind) {
      case ChangeKind::Change:
        Out = pa::CDbl(ChangeOf(f, l));
        break;
      case ChangeKind::Percent:
        // A first element of 0 would be the base of the percentage, so Out keeps its 0 and the
        // call still succeeds. Here the last element is not tested, unlike in SeriesChange.
        if (Holds(pa::Ne(f, I2(0)))) Out = pa::CDbl(PercentOf(f, l));
        break;
      case ChangeKind::Velocity:
        Out = pa::CDbl(VelocityOf(f, l, Variant(Lag)));
        break;
    }
    return state_.ResultCode = 0;
  });
}

// Series form of the three changes. It first tries whole blocks of doubles through BlockPath; if
// that path is not available or reports failure, the loop at the end computes all positions again
// with Variant arithmetic, which settles the types and special values.
double Class1::SeriesChange(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, ChangeKind kind) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    // The same input is listed twice because it is read at two offsets at once: in[0] follows the
    // last element of each window, in[1] the first.
    if (BlockPath path{OutMas, {&InpArray, &InpArray}}) {
      const auto lag = static_cast<std::ptrdiff_t>(Lag);
      const double divisor = Lag;
      // Aligned at the upper bounds: the window ending at input j goes to output j + shift,
      // as far down as either array reaches. Point k is the k-th of those windows.
      const std::size_t n = path.InCount(0), m = path.OutCount();
      // With 10 inputs, Lag 3 and 6 outputs there are min(8, 6) = 6 windows, so last = 4, first =
      // 2 and at = 0: output 0 comes from inputs 2 and 4, output 5 from inputs 7 and 9. The
      // subtraction is unsigned and needs Lag to be no larger than n.
      const std::size_t windows = std::min(n - static_cast<std::size_t>(lag) + 1, m);
      const auto last = static_cast<std::ptrdiff_t>(n - windows), first = last - (lag - 1);
      const auto at = static_cast<std::ptrdiff_t>(m - windows);
      // Wraps one formula into a block loop. The formula is a template argument, so each kind gets
      // its own loop without a switch inside it. The loop does not stop at a bad value; it
      // collects the fact in bad and returns it to Run.
      const auto run = [&](auto value) {
        return path.Run(0, windows, {last, first}, at,
                        [&](const double* const* in, double* o, std::size_t count, std::size_t) {
                          // f and l overlap, being two views of one input. That is allowed under
                          // __restrict because both are only read; v is written and must not share
                          // memory with them.
                          const double* __restrict f = in[1];
                          const double* __restrict l = in[0];
                          double* __restrict v = o;
                          std::uint64_t bad = 0;
                          for (std::size_t k = 0; k < count; ++k) v[k] = value(f[k], l[k], bad);
                          return bad;
                        });
      };
      bool done = false;
      switch (kind) {
        case ChangeKind::Change:
          done = run([](double f, double l, std::uint64_t& bad) {
            const double v = ChangeOf(f, l);
            TrackFinite(bad, v);
            return v;
          });
          break;
        case ChangeKind::Percent:
          done = run([](double f, double l, std::uint64_t& bad) {
            // Returning before PercentOf avoids a division by zero and matches the element loop
            // below, which stores the Integer 0 when either end is 0.
            if (f == 0 || l == 0) return mark::Integer(0);
            const double v = PercentOf(f, l);
            TrackFinite(bad, v);
            return v;
          });
          break;
        case ChangeKind::Velocity:
          done = run([divisor](double f, double l, std::uint64_t& bad) {
            const double v = VelocityOf(f, l, divisor);
            TrackFinite(bad, v);
            return v;
          });
          break;
      }
      if (done) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    // Both indexes start at the upper bounds and fall together until either array runs out. Going
    // downwards also matters if input and output are one array: the windows still to come read
    // nothing above their own end, so they do not meet values already replaced.
    std::int64_t i = state_.OutUBound, j = state_.InpUBound;
    while (j >= std::int64_t{state_.InpLBound} + Lag - 1 && i >= state_.OutLBound) {
      const Variant& f = El(in, j - Lag + 1);
      const Variant& l = El(in, j);
      switch (kind) {
        case ChangeKind::Change:
          Put(out, i, ChangeOf(f, l));
          break;
        case ChangeKind::Percent: {
          // Both tests are made; Null in either is not taken.
          const Variant firstNonZero = pa::Ne(f, I2(0));
          const Variant lastNonZero = pa::Ne(l, I2(0));
          if (Holds(firstNonZero) && Holds(lastNonZero))
            Put(out, i, PercentOf(f, l));
          else
            Put(out, i, I2(0));
          break;
        }
        case ChangeKind::Velocity:
          Put(out, i, VelocityOf(f, l, Variant(Lag)));
          break;
      }
      --i;
      --j;
    }
    return state_.ResultCode = 0;
  });
}

double Class1::Change_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowChange(InpArray, Lag, Out, ChangeKind::Change);
}
double Class1::PercentChange_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowChange(InpArray, Lag, Out, ChangeKind::Percent);
}
double Class1::Velocity_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowChange(InpArray, Lag, Out, ChangeKind::Velocity);
}
double Class1::ChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesChange(InpArray, OutMas, Lag, ChangeKind::Change);
}
double Class1::PercentChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesChange(InpArray, OutMas, Lag, ChangeKind::Percent);
}
double Class1::VelocitySingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesChange(InpArray, OutMas, Lag, ChangeKind::Velocity);
}

// Uses three points spaced Lag - 1 apart, so it needs 2 x Lag - 1 elements: with lower bound 1 and
// Lag 3 it reads elements 1, 3 and 5. The order of the checks decides which code is reported when
// several would apply.
double Class1::Acceleration_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds b = BoundsOf(InpArray);
    const std::int64_t n = b.Count();
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // Rounded up, so half >= Lag means exactly n >= 2 x Lag - 1. Five points give 3 and allow Lag
    // 3; four points give 2 and do not.
    const std::int64_t half = (n + 1) / 2;
    if (half < Lag) return state_.ResultCode = Pack(codes::PeriodAboveHalf, Narrow(half), Lag);
    const SafeArray& in = InpArray.Array();
    const std::int64_t lb = b.lower;
    Out = pa::CDbl(Accel(El(in, lb), El(in, lb + Lag - 1), El(in, lb + 2 * std::int64_t{Lag} - 2), Lag));
    return state_.ResultCode = 0;
  });
}

double Class1::AccelerationSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const std::int64_t half = (n + 1) / 2;
    if (half < Lag) return state_.ResultCode = Pack(codes::PeriodAboveHalf, Narrow(half), Lag);
    // Lag x Lag must fit in 32 bits for the plain path. Larger products are left to Accel, which
    // does its own narrowing.
    if (PlainPath path{OutMas, {&InpArray}};
        path && std::int64_t{Lag} * Lag <= std::numeric_limits<std::int32_t>::max()) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      const double divisor = static_cast<double>(std::int64_t{Lag} * Lag);
      // i and j are 1-based counts, one above the index they stand for, so the unsigned values can
      // stop at their limits without wrapping. For Lag 3 and j = 5 the points are x[0], x[2] and
      // x[4].
      for (std::size_t i = out.size(), j = x.size(); j >= 2 * lag - 1 && i >= 1; --i, --j) {
        const double f = x[j - 2 * lag + 1], m = x[j - lag], e = x[j - 1];
        out[i - 1] = AccelerationOf(f, m, e, divisor);
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t i = ob.upper, j = ib.upper;
    // Same windows as in the plain path, now in the arrays' own bounds; the 64-bit terms keep 2 x
    // Lag from overflowing.
    while (j >= std::int64_t{ib.lower} + 2 * std::int64_t{Lag} - 2 && i >= ob.lower) {
      Put(out, i, Accel(El(in, j - 2 * std::int64_t{Lag} + 2), El(in, j - Lag + 1), El(in, j), Lag));
      --i;
      --j;
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
