// The slowed stochastic and the price oscillators in points and in percent.
#include <cmath>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"
#include "oscillators/oscillators.h"

namespace tavex {

using namespace detail;

namespace detail {

// The caller lists both cases of the letters it accepts, so the list also decides which methods
// exist: with "MmLl", "m" gives 'M' while "e" and "MM" give 0. The callers take 0 as the sign of a
// bad method.
char MethodLetter(const Variant& v, const char* letters) {
  if (!v.IsString() || v.AsString().size() != 1) return 0;
  const char c = v.AsString()[0];
  for (const char* l = letters; *l; ++l)
    if (c == *l) return static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
  return 0;
}

// False does not mean a bad threshold. It sends the caller to the element path, which compares the
// Variant itself.
bool PlainThreshold(const Variant& v, double& out) {
  switch (v.Type()) {
    case VarType::Double:
      out = v.AsDouble();
      return std::isfinite(out);
    case VarType::Integer:
      out = v.AsInteger();
      return true;
    case VarType::Long:
      out = v.AsLong();
      return true;
    default:
      return false;
  }
}

bool AverageSlots(char letter, const std::vector<double>& x, std::int32_t lag, std::vector<double>& out) {
  // The lag test comes first because x.size() - l + 1 below is unsigned and would wrap for a
  // period longer than the input.
  if (lag < 2 || static_cast<std::size_t>(lag) > x.size()) return false;
  out.assign(x.size(), 0.0);
  const auto l = static_cast<std::size_t>(lag);
  switch (letter) {
    case 'M':
      // The first average goes to the slot of its window's last point. With 20 points and lag 5
      // there are 16 averages, in slots 4 to 19, and slots 0 to 3 keep the 0 from assign.
      return WindowAverages(x.data(), x.size() - l + 1, l, out.data() + l - 1);
    case 'E':
      return EmaSlots(x.data(), x.size(), lag, out.data());
    case 'L': {
      std::uint64_t bad = 0;
      // w is the window's first point and w + l - 1 its last, where the value is stored.
      for (std::size_t w = 0; w + l <= x.size(); ++w) {
        const double v = WeightedAverageOf<double>(
            lag, [&](std::int32_t k) { return x[w + static_cast<std::size_t>(k)]; });
        TrackFinite(bad, v);
        out[w + l - 1] = v;
      }
      return bad == 0;
    }
    default:
      return false;
  }
}

// Works in two stages: the range and the close's distance from the lowest low at each point, then
// moving sums of both over slowing points. The ratio is taken between the sums and not averaged
// over single points.
bool StochasticSlots(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                     std::int32_t lag, std::int32_t slowing, std::vector<double>& out) {
  const std::size_t n = c.size(), w = static_cast<std::size_t>(lag), s = static_cast<std::size_t>(slowing);
  // Highest high and lowest low of each window, scanned from its last point back.
  std::vector<double> dist(n, 0.0), range(n, 0.0);
  std::vector<double> lowest(n, 0.0);
  for (std::size_t t = w - 1; t < n; ++t) {
    double hi = h[t], lo = l[t];
    // The test compares k before the decrement, so the body sees t down to t + 1 - w. For w = 3
    // and t = 2 it visits 2, 1, 0 and stops, which a plain k >= 0 test on an unsigned index could
    // not do.
    for (std::size_t k = t + 1; k-- > t + 1 - w;) {
      if (hi < h[k]) hi = h[k];
      if (lo > l[k]) lo = l[k];
    }
    // The element path stores the lows in the range array and starts subtracting one point after
    // the first window, so that slot still holds a low. It enters early sums, but the first sum
    // that is output starts at slot w + 1.
    range[t] = t == w - 1 ? lo : hi - lo;  // the first window keeps its lowest low
    lowest[t] = lo;
  }
  // Starts one slot after the first full window, as the element path does; earlier distances stay
  // 0.
  for (std::size_t t = w; t < n; ++t) dist[t] = c[t] - lowest[t];
  std::uint64_t bad = 0;
  for (std::size_t t = w - 1; t < n; ++t) {
    TrackFinite(bad, range[t]);
    TrackFinite(bad, dist[t]);
  }
  out.assign(n, mark::Null());
  // Every moving sum is formed (the element path adds them all), each from its last point back.
  for (std::size_t t = s - 1; t < n; ++t) {
    double sd = 0, sr = 0;
    for (std::size_t m = t + 1; m-- > t + 1 - s;) {
      sd += dist[m];
      sr += range[m];
    }
    TrackFinite(bad, sd);
    TrackFinite(bad, sr);
    // With lag 14 and slowing 3 the first value is in slot 17, which is point 18, and sums slots
    // 15 to 17. That is why lag + slowing + 1 points are needed.
    if (t < w + s) continue;
    // The sums are divided before the factor 100 is applied, in the element path's order: a
    // distance sum of 12 over a range sum of 16 gives 100 x 0.75 = 75.
    const double v = sr != 0 ? 100.0 * (sd / sr) : mark::Integer(0);
    // The mark for a zero range is a tag and not a computed number, so only a real quotient is
    // tested.
    if (sr != 0) TrackFinite(bad, v);
    out[t] = v;
  }
  return bad == 0;
}

}  // namespace detail

namespace {

// The own checks of the stochastic: equal lengths, then enough points for the first value.
double StochasticChecks(std::int64_t n, bool equal, std::int32_t lag, std::int32_t slowing) {
  if (!equal) return Pack(codes::CountsDiffer, 0, 0);
  // Added in 64 bits, because two large 32-bit periods could overflow. For 14 and 3 the result is
  // 18.
  const std::int64_t needed = std::int64_t{lag} + slowing + 1;
  if (n < needed) return Pack(codes::FewerThanStochastic, Narrow(n), Narrow(needed));
  return 0;
}

}  // namespace

// The distances and ranges of the stochastic, summed over Slowing points, into d and r
// (work arrays numbered from 1, read at the close's index values).
#define TAVEX_STOCHASTIC_SUMS(d, r)                                           \
  Variant hh = WorkArray(n), r = WorkArray(n), d = WorkArray(n);              \
  state_.ResultCode = HighValSingle_(HighRange, hh, Lag);                     \
  if (state_.ResultCode != 0) return state_.ResultCode;                       \
  state_.ResultCode = LowValSingle_(LowRange, r, Lag);                        \
  if (state_.ResultCode != 0) return state_.ResultCode;                       \
  {                                                                           \
    const SafeArray& close = CloseRange.Array();                              \
    for (std::int64_t i = std::int64_t{Lag} + cb.lower; i <= cb.upper; ++i) { \
      Put(d.Array(), i, pa::Sub(El(close, i), El(r.Array(), i)));             \
      Put(r.Array(), i, pa::Sub(El(hh.Array(), i), El(r.Array(), i)));        \
    }                                                                         \
  }                                                                           \
  state_.ResultCode = SumSingle_(d, Slowing);                                 \
  if (state_.ResultCode != 0) return state_.ResultCode;                       \
  state_.ResultCode = SumSingle_(r, Slowing);                                 \
  if (state_.ResultCode != 0) return state_.ResultCode;

// Gives one value, for the first point that has one, and not for the last point of a longer input.
// Out stays 0 when a check or a step fails.
double Class1::StochasticOscillator_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                     std::int32_t& Lag, std::int32_t& Slowing, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange);
    const std::int64_t n = cb.Count();
    state_.ResultCode = StochasticChecks(n, hb.Count() == n && lb.Count() == n, Lag, Slowing);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The macro declares hh, r and d in this scope and can return from the lambda with a step's
    // error code, so the lines after it run only when the sums are complete.
    TAVEX_STOCHASTIC_SUMS(d, r)
    const std::int64_t i = std::int64_t{Lag} + cb.lower + Slowing;
    // For closes numbered from 1, Lag 14 and Slowing 3 this reads element 18. The length check
    // above guarantees that this index exists.
    const Variant& range = El(r.Array(), i);
    Out = Holds(pa::Ne(range, I2(0))) ? pa::CDbl(pa::Mul(I2(100), pa::Div(El(d.Array(), i), range))) : 0.0;
    return state_.ResultCode = 0;
  });
}

// Tries the plain form first and builds the Variant work arrays only if that form does not apply
// or does not commit.
double Class1::StochasticOscillatorSingle_(Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                                           Variant& OutMas, std::int32_t& Lag, std::int32_t& Slowing) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const std::int64_t n = cb.Count();
    state_.ResultCode =
        StochasticChecks(n, hb.Count() == n && lb.Count() == n && ob.Count() == n, Lag, Slowing);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // The slots are counted from 1, so this form takes closes and output that both start there.
    if (PlainPath path{OutMas, {&HighRange, &LowRange, &CloseRange}};
        path && cb.lower == 1 && ob.lower == 1 && Lag >= 2 && Slowing >= 1) {
      std::vector<double>& slots = path.Slots();
      if (StochasticSlots(path.In(0), path.In(1), path.In(2), Lag, Slowing, slots) && path.Commit())
        return state_.ResultCode = 0;
    }
    TAVEX_STOCHASTIC_SUMS(d, r)
    SafeArray& out = OutMas.Array();
    for (std::int64_t j = cb.lower; j <= cb.upper; ++j) {
      // The last Null is at index Lag + Slowing when the closes are numbered from 1, the same
      // limit that StochasticSlots uses.
      if (j <= std::int64_t{Lag} + cb.lower + Slowing - 1) {
        Put(out, j, Variant::Null());
        continue;
      }
      const Variant& range = El(r.Array(), j);
      // A zero range sum means there is nothing to divide by, and the point becomes Integer 0.
      // Null is kept for points that come before the first value.
      if (Holds(pa::Ne(range, I2(0))))
        Put(out, j, pa::Mul(I2(100), pa::Div(El(d.Array(), j), range)));
      else
        Put(out, j, I2(0));
    }
    return state_.ResultCode = 0;
  });
}

#undef TAVEX_STOCHASTIC_SUMS

// The chosen difference method writes straight into Out. The exponential method is not offered for
// a single window, so "E" gives the bad-letter code here although the series form accepts it.
double Class1::PriceOscillatorPointsDiff_(Variant& Method, Variant& InpArray, std::int32_t& Lag,
                                          std::int32_t& Lag2, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const char letter = MethodLetter(Method, "MmLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    state_.ResultCode =
        letter == 'M' ? MvAvgDiff_(InpArray, Lag, Lag2, Out) : LinWgtMvAvgDiff_(InpArray, Lag, Lag2, Out);
    return state_.ResultCode;
  });
}

// The difference of the two averages as a percentage of the Lag2 average. With averages of 105 and
// 100, d is 5 and Out is 5 x 100 / 100 = 5. The results go into locals, so Out keeps its 0 if the
// second average fails.
double Class1::PriceOscillatorPercentDiff_(Variant& Method, Variant& InpArray, std::int32_t& Lag,
                                           std::int32_t& Lag2, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const char letter = MethodLetter(Method, "MmLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadWindowMethodLetter, 0, 0);
    double d = 0, a = 0;
    state_.ResultCode =
        letter == 'M' ? MvAvgDiff_(InpArray, Lag, Lag2, d) : LinWgtMvAvgDiff_(InpArray, Lag, Lag2, d);
    if (state_.ResultCode != 0) return state_.ResultCode;
    state_.ResultCode = letter == 'M' ? MvAvg_(InpArray, Lag2, a) : LinWgtMvAvg_(InpArray, Lag2, a);
    if (state_.ResultCode != 0) return state_.ResultCode;
    // A zero average gives 0 here, whereas the series form writes Null for such a point.
    Out = a != 0 ? Finite((d * 100) / a) : 0.0;
    return state_.ResultCode = 0;
  });
}

namespace {

// The difference kernel's work array as slots: Null before the larger period, then the Lag
// average minus the Lag2 average.
bool DifferenceSlots(char letter, const std::vector<double>& x, std::int32_t lag, std::int32_t lag2,
                     std::vector<double>& a, std::vector<double>& b, std::vector<double>& diff) {
  // Both periods are tested by AverageSlots, so one below 2 or longer than the input also returns
  // false. On success b holds the Lag2 average, which the percent form goes on to use as its
  // divisor.
  if (!AverageSlots(letter, x, lag, a) || !AverageSlots(letter, x, lag2, b)) return false;
  const std::int64_t longer = lag > lag2 ? lag : lag2;
  diff.resize(x.size());
  // With periods 5 and 20, slots 0 to 18 are Null and slot 19 has the first difference, whichever
  // of the two periods is the longer.
  for (std::size_t p = 0; p < x.size(); ++p)
    diff[p] = static_cast<std::int64_t>(p) + 1 < longer ? mark::Null() : SubSlots(a[p], b[p]);
  return true;
}

}  // namespace

// The plain form handles the three letters through DifferenceSlots. If it does not apply, the
// series method for the letter works on the same arguments and its code is returned as it stands.
double Class1::PriceOscillatorPointsDiffSingle_(Variant& Metod, Variant& Range, Variant& OutMas,
                                                std::int32_t& Lag, std::int32_t& Lag2) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const char letter = MethodLetter(Metod, "MmEeLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);
    // Unequal lengths are left to the series methods below.
    if (PlainPath path{OutMas, {&Range}}; path && path.In(0).size() == static_cast<std::size_t>(ob.Count())) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      if (DifferenceSlots(letter, path.In(0), Lag, Lag2, a, b, path.Slots()) && path.Commit()) {
        const Bounds ib = BoundsOf(Range);
        NoteCheck(ib.lower, ib.upper, 1, ob.Count());
        return state_.ResultCode = 0;
      }
    }
    switch (letter) {
      case 'M':
        state_.ResultCode = MvAvgDiffSingle_(Range, OutMas, Lag, Lag2);
        break;
      case 'E':
        state_.ResultCode = ExpMvAvgDiffSingle_(Range, OutMas, Lag, Lag2);
        break;
      default:
        state_.ResultCode = LinWgtMvAvgDiffSingle_(Range, OutMas, Lag, Lag2);
        break;
    }
    return state_.ResultCode;
  });
}

// Each difference is multiplied by 100 and divided by the Lag2 average of the same point. The
// element path needs two series for this, the differences and the averages, and stops at the first
// error code.
double Class1::PriceOscillatorPercentDiffSingle_(Variant& Metod, Variant& InpArray, Variant& OutMas,
                                                 std::int32_t& Lag, std::int32_t& Lag2) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t m = ob.Count();
    const char letter = MethodLetter(Metod, "MmEeLl");
    if (!letter) return state_.ResultCode = Pack(codes::BadSeriesMethodLetter, 0, 0);
    // The work arrays are read at the output's index values: the plain form takes an output
    // numbered from 1.
    if (PlainPath path{OutMas, {&InpArray}};
        path && ob.lower == 1 && path.In(0).size() == static_cast<std::size_t>(m)) {
      std::vector<double>& a = path.Work();
      std::vector<double>& b = path.Work();
      std::vector<double>& diff = path.Work();
      if (DifferenceSlots(letter, path.In(0), Lag, Lag2, a, b, diff)) {
        const std::vector<double>& avg = b;  // the Lag2 average
        std::vector<double>& out = path.Slots();
        for (std::size_t p = 0; p < out.size(); ++p) {
          const double v = Val(avg[p]), d = diff[p];
          // Slots before Lag2 have an average of 0 and so become Null without a test of their own.
          // The tag test covers the rest of the warm-up when Lag is the longer period: with 20 and
          // 5, slots 4 to 18 have an average but no difference.
          out[p] = v == 0 || mark::TagOf(d) == mark::kNull ? mark::Null() : (Val(d) * 100.0) / v;
        }
        if (path.Commit()) {
          const Bounds ib = BoundsOf(InpArray);
          NoteCheck(ib.lower, ib.upper, 1, m);
          return state_.ResultCode = 0;
        }
      }
    }
    Variant diff = WorkArray(m), avg = WorkArray(m);
    switch (letter) {
      case 'M':
        state_.ResultCode = MvAvgDiffSingle_(InpArray, diff, Lag, Lag2);
        // Runs only after the difference succeeded, so the first failing step's code is the one
        // returned.
        if (state_.ResultCode == 0) state_.ResultCode = MvAvgSingle_(InpArray, avg, Lag2);
        break;
      case 'E':
        state_.ResultCode = ExpMvAvgDiffSingle_(InpArray, diff, Lag, Lag2);
        if (state_.ResultCode == 0) state_.ResultCode = ExpMvAvgSingle_(InpArray, avg, Lag2);
        break;
      default:
        state_.ResultCode = LinWgtMvAvgDiffSingle_(InpArray, diff, Lag, Lag2);
        if (state_.ResultCode == 0) state_.ResultCode = LinWgtMvAvgSingle_(InpArray, avg, Lag2);
        break;
    }
    if (state_.ResultCode != 0) return state_.ResultCode;
    SafeArray& out = OutMas.Array();
    for (std::int64_t i = ob.lower; i <= ob.upper; ++i) {
      const Variant& a = El(avg.Array(), i);
      // The zero test comes before the division, so a point without a usable average becomes Null
      // and no division by 0 takes place.
      if (Holds(pa::Eq(a, I2(0))))
        Put(out, i, Variant::Null());
      else
        Put(out, i, pa::Div(pa::Mul(El(diff.Array(), i), I2(100)), a));
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
