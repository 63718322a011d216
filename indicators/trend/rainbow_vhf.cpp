// The rainbow indicators (ten repeated two-point averages) and the vertical-horizontal filter.
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// Which of the whole numbers 1 .. last the selector equals (0: none).
int SelectorOf(const Variant& pr, int last) {
  // Comparing instead of converting keeps a value such as 2.5 from being rounded to a valid
  // selector.
  for (int k = 1; k <= last; ++k)
    if (Holds(pa::Eq(pr, I2(static_cast<std::int16_t>(k))))) return k;
  return 0;
}

// The same for a plain path: -1 when comparing raises an error, which the element path must
// then meet.
int Selector(const Variant& pr, int last) {
  try {
    return SelectorOf(pr, last);
  } catch (const pa::Error&) {
    // An error here must not end the call: the element path repeats the comparison at its own
    // place in the order of steps and raises it there.
    return -1;
  }
}

// The rainbow of an 11-point window in Doubles: the value RainbowAll1_ reports for selector pr
// (1 to 5, 0 for none).
double RainbowValue(const double* x, int pr) {
  double w[11];
  for (int p = 0; p < 11; ++p) w[p] = x[p];
  double sum = 0, top = 0, bottom = 0;
  for (int r = 1; r <= 10; ++r) {
    // Descending order lets one array serve: w[p - 1] still holds the previous pass's value when
    // w[p] is replaced. Each pass leaves one fewer valid entry, so after pass r only w[r] to w[10]
    // count.
    for (int p = 10; p >= r; --p) w[p] = (w[p - 1] + w[p]) / 2;
    // For x = 0, 1, .. 10 the ten last averages are 9.5, 9, .. 5, so sum is 72.5, top 9.5 and
    // bottom 5.
    sum = sum + w[10];
    if (r == 1) {
      top = bottom = w[10];
    } else {
      if (w[10] > top) top = w[10];
      if (w[10] < bottom) bottom = w[10];
    }
  }
  if (pr == 1) return top;
  if (pr == 2) return bottom;
  if (pr < 3) return 0;
  // The range leaves out x[0], the oldest point, which only feeds the averages. For x = 0 .. 10 it
  // is 10 - 1 = 9.
  double h = x[1], l = x[1];
  for (int p = 1; p < 11; ++p) {
    if (h < x[p]) h = x[p];
    if (l > x[p]) l = x[p];
  }
  const double range = h - l;
  // A flat window would divide by zero; the element path likewise leaves its result at 0.
  if (range == 0) return 0;
  // With x = 0 .. 10, selector 3 gives 100 * (10 - 7.25) / 9, about 30.6. Selectors 4 and 5 give
  // the spread of the averages as -50 and 50.
  if (pr == 3) return (100.0 * (x[10] - sum / 10)) / range;
  if (pr == 4) return ((top - bottom) * -100.0) / range;
  return ((top - bottom) * 100.0) / range;
}

}  // namespace

// Works out the rainbow of one window in Variant arithmetic, taking the first 11 elements from the
// lower bound. RainbowValue repeats these steps on Doubles, so a change to the order of operations
// here has to be made there as well.
double Class1::RainbowAll1_(Variant& InpArray, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds b = BoundsOf(InpArray);
    const std::int64_t n = b.Count();
    if (n < 11) return state_.ResultCode = Pack(codes::FewerThan11Rainbow, Narrow(n), 11);
    const SafeArray& in = InpArray.Array();
    Variant w[11];
    for (int p = 0; p < 11; ++p) w[p] = El(in, b.lower + p);
    Variant sum(std::int16_t{0}), top, bottom;
    for (int r = 1; r <= 10; ++r) {
      // This loop runs upward, so the new averages need their own array; written straight into w
      // they would feed the next average of the same pass.
      Variant next[11];
      for (int p = r; p <= 10; ++p) next[p] = pa::Div(pa::Add(w[p - 1], w[p]), I2(2));
      for (int p = r; p <= 10; ++p) w[p] = next[p];
      sum = pa::Add(sum, w[10]);
      if (r == 1) {
        top = bottom = w[10];
      } else {
        if (Holds(pa::Gt(w[10], top))) top = w[10];
        if (Holds(pa::Lt(w[10], bottom))) bottom = w[10];
      }
    }
    // The selector is compared only after the averages are formed, so an error raised by a price
    // comes before one raised by the selector. With no match, Out stays 0.
    const int pr = SelectorOf(Pr, 5);
    if (pr == 1) Out = pa::CDbl(top);
    if (pr == 2) Out = pa::CDbl(bottom);
    if (pr >= 3) {
      Variant moved;
      std::int32_t one = 1, ten = 10;
      // The extremes are taken from the shifted series, which corresponds to the plain path's
      // range over x[1] to x[10].
      moved = LagPlus_(InpArray, one);
      double h = 0, l = 0;
      state_.ResultCode = HighVal_(moved, ten, h);
      if (state_.ResultCode != 0) return state_.ResultCode;
      state_.ResultCode = LowVal_(moved, ten, l);
      if (state_.ResultCode != 0) return state_.ResultCode;
      const double range = h - l;
      if (range != 0) {
        const Variant divisor(range);
        const Variant spread = pa::Sub(top, bottom);
        if (pr == 3)
          Out = pa::CDbl(
              pa::Div(pa::Mul(I2(100), pa::Sub(El(in, b.lower + 10), pa::Div(sum, I2(10)))), divisor));
        else if (pr == 4)
          Out = pa::CDbl(pa::Div(pa::Mul(spread, I2(-100)), divisor));
        else
          Out = pa::CDbl(pa::Div(pa::Mul(spread, I2(100)), divisor));
      }
    }
    return state_.ResultCode = 0;
  });
}

// Slides an 11-point window over the series and stores each value at the window's last point, so n
// points give n - 10 values and neither loop writes the first ten outputs. The plain path is tried
// first; the element path starts over from the first window when that one is not taken or does not
// commit.
double Class1::RainbowAll1Single_(Variant& InpArray, Variant& OutMas, Variant& Pr) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const std::int64_t n = ib.Count();
    if (n < 11) return state_.ResultCode = Pack(codes::FewerThan11Rainbow, Narrow(n), 11);
    const Bounds ob = BoundsOf(OutMas);
    if (ob.Count() != n) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);

    const int pr = Selector(Pr, 5);
    if (PlainPath path{OutMas, {&InpArray}}; path && pr >= 0) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      // Written as s + 11 <= size because size - 11 could wrap in unsigned arithmetic.
      for (std::size_t s = 0; s + 11 <= x.size(); ++s) out[s + 10] = RainbowValue(x.data() + s, pr);
      if (path.Commit()) {
        // The inner extremes checked the last window's 11 moved points.
        if (pr >= 3) {
          state_.InpUBound = 11;
          state_.InpLBound = 1;
          state_.InpKol = 11;
          state_.CheckCode = 0;
        }
        return state_.ResultCode = 0;
      }
    }

    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t s = 1; s <= n - 10; ++s) {
      SafeArray w = SafeArray::Vector(1, 11);
      // Each window is copied into a new array with bounds 1 to 11, whatever the bounds of
      // InpArray, because RainbowAll1_ reads from the lower bound of what it is given.
      for (std::int32_t p = 1; p <= 11; ++p) w.At(p) = RawEl(in, ib.lower + s - 1 + p - 1);
      Variant window(std::move(w));
      double value = 0;
      const double code = RainbowAll1_(window, Pr, value);
      // The first window that returns a code ends the series; later windows are not tried.
      if (code != 0) return state_.ResultCode = code;
      PutDouble(out, ob.lower + s + 9, value);
    }
    return state_.ResultCode = 0;
  });
}

// Divides the range of the last Lag points by the sum of the absolute changes between neighbours.
// A steady move gives a high value, a back and forth one a low value. Lag changes need Lag + 1
// points, which is what the check asks for.
double Class1::VHFAll1_(Variant& CloseRange, std::int32_t& Lag, Variant& Pr, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    // The sum is formed in 64 bits, since adding 1 to the largest Lag would overflow 32.
    std::int32_t points = Narrow(std::int64_t{Lag} + 1);
    state_.CheckCode = MyProvErrorF_(CloseRange, points);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    std::int32_t one = 1;
    Variant moved = LagPlus_(CloseRange, one);
    double h = 0, l = 0;
    state_.ResultCode = HighVal_(moved, Lag, h);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = LowVal_(moved, Lag, l);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const Bounds b = BoundsOf(CloseRange);
    const SafeArray& in = CloseRange.Array();
    const bool relative = Holds(pa::Eq(Pr, I2(1)));
    Variant s(std::int16_t{0});
    for (std::int64_t p = 2; p <= std::int64_t{Lag} + 1; ++p) {
      const Variant& before = El(in, b.lower + p - 2);
      // A zero previous point adds nothing to the sum; in relative mode it would be the divisor.
      if (Holds(pa::Eq(before, I2(0)))) continue;
      const Variant change = pa::Sub(El(in, b.lower + p - 1), before);
      s = pa::Add(s, pa::Abs(relative ? pa::Div(change, before) : change));
    }
    if (!Holds(pa::Eq(s, I2(0)))) Out = pa::CDbl(pa::Div(Variant(h - l), s));
    return state_.ResultCode = 0;
  });
}

// Gives the filter for each point from Lag + 1 on, keeping a running sum of changes instead of
// adding up each window again. It catches errors itself and turns them into a result through Fail.
double Class1::VHFAll1Single_(Variant& CloseRange, Variant& OutMas, std::int32_t& Lag, Variant& Pr) {
  // A run-time error leaves OutMas as far as it was written.
  try {
    const Bounds ib = BoundsOf(CloseRange);
    const std::int64_t n = ib.Count();
    // Here 1 means relative changes, 0 absolute ones, and -1 sends the work to the element path.
    const int pr = Selector(Pr, 1);
    // With n equal to Lag the plain loop has no window to fill and still ends with result 0.
    if (Lag >= 2 && n >= Lag) {
      PlainPath path{OutMas, {&CloseRange}};
      if (path && pr >= 0 && static_cast<std::int64_t>(path.Out().size()) >= n) {
        const std::vector<double>& x = path.In(0);
        const auto lag = static_cast<std::size_t>(Lag);
        std::vector<double>& d = path.Work();
        // d[p] is the change from point p - 1 to p; d[0] has no predecessor and stays 0.
        d.assign(x.size(), 0.0);
        for (std::size_t p = 1; p < x.size(); ++p) {
          if (pr == 1)
            d[p] = x[p - 1] == 0 ? 0.0 : std::fabs((x[p] - x[p - 1]) / x[p - 1]);
          else
            d[p] = std::fabs(x[p] - x[p - 1]);
        }
        double s = 0;
        // The sum starts with lag - 1 changes, as the main loop adds the newest one before it
        // divides.
        for (std::size_t p = 1; p < lag; ++p) s = s + d[p];
        std::vector<double>& out = path.Out();
        for (std::size_t p = lag; p < x.size(); ++p) {
          double h = x[p], l = x[p];
          // The test comes before the decrement, so k runs from p down to p + 1 - lag without
          // wrapping; p >= lag keeps that end at 1 or more.
          for (std::size_t k = p + 1; k-- > p + 1 - lag;) {
            if (h < x[k]) h = x[k];
            if (l > x[k]) l = x[k];
          }
          s = s + d[p];
          out[p] = s == 0 ? 0.0 : (h - l) / s;
          // The oldest change leaves after the division. For 10, 12, 11, 14 and Lag 3 at p = 3,
          // the sum is 2 + 1 + 3 = 6, the range 14 - 11 = 3 and the output 0.5; then d[1] = 2 is
          // taken off.
          s = s - d[p - lag + 1];
        }
        if (path.Commit()) return state_.ResultCode = 0;
      }
    }

    Variant highs = WorkArray(n), lows = WorkArray(n);
    state_.ResultCode = HighValSingle_(CloseRange, highs, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = LowValSingle_(CloseRange, lows, Lag);
    if (state_.ResultCode != 0) return state_.ResultCode;
    const SafeArray& in = CloseRange.Array();
    const bool relative = Holds(pa::Eq(Pr, I2(1)));
    // One extra entry lets d be indexed by point number from 1, so d[p] is the change into point
    // p.
    std::vector<Variant> d(static_cast<std::size_t>(n) + 1);
    for (std::int64_t p = 2; p <= n; ++p) {
      const Variant& before = El(in, ib.lower + p - 2);
      const Variant change = pa::Sub(El(in, ib.lower + p - 1), before);
      if (!relative)
        d[static_cast<std::size_t>(p)] = pa::Abs(change);
      else if (Holds(pa::Eq(before, I2(0))))
        d[static_cast<std::size_t>(p)] = I2(0);
      else
        d[static_cast<std::size_t>(p)] = pa::Abs(pa::Div(change, before));
    }
    Variant s(std::int16_t{0});
    for (std::int64_t p = 2; p <= Lag; ++p) s = pa::Add(s, d[static_cast<std::size_t>(p)]);
    const Bounds ob = BoundsOf(OutMas);
    SafeArray& out = OutMas.Array();
    for (std::int64_t p = std::int64_t{Lag} + 1; p <= n; ++p) {
      s = pa::Add(s, d[static_cast<std::size_t>(p)]);
      // A window without movement has no trend to report: 0, as the window method gives.
      if (Holds(pa::Eq(s, I2(0))))
        PutDouble(out, ob.lower + p - 1, 0.0);
      else
        Put(out, ob.lower + p - 1, pa::Div(pa::Sub(El(highs.Array(), p), El(lows.Array(), p)), s));
      // Same order as the plain path: add, divide, subtract. Reordering one of them alone could
      // make their rounding differ.
      s = pa::Sub(s, d[static_cast<std::size_t>(p - Lag + 1)]);
    }
    return state_.ResultCode = 0;
  } catch (const pa::Error& e) {
    return Fail(e.Number());
  } catch (const std::bad_alloc&) {
    return Fail(pa::errnum::OutOfMemory);
  }
}

}  // namespace tavex
