// Median price, weighted close, price action, and the high-low-close selector with its pivot
// levels.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

namespace detail {

// Derives prices and pivot levels from bars, either for one bar or for whole series. The one-bar
// methods read their arguments through PriceOf, which accepts a plain value or takes the first
// element of an array. The series methods try a pass over raw doubles and fall back to Variant
// arithmetic per element when it is unavailable or fails. The selector methods turn their argument
// into a whole number with WholeSelector; 1 to 13 give one value per bar, and 14 to 17 give one
// set of levels for the whole period.
double PriceOf(const Variant& v) {
  if (v.IsArray()) {
    const SafeArray& a = v.Array();
    return pa::CDbl(El(a, pa::LBound(v)));
  }
  return pa::CDbl(Checked(v));
}

// Maps the argument to 1 .. last by exact comparison, and to 0 for Null or anything else. With
// last 13, both 2.5 and 14 give 0, which callers treat as no selection.
int WholeSelector(const Variant& pr, int last) {
  if (pr.IsNull()) return 0;
  const double v = pa::CDbl(pr);
  for (int k = 1; k <= last; ++k)
    if (v == k) return k;
  return 0;
}

// Returns the first value that is not Null, and the fallback when there is none or the range is
// empty. Starting from real data matters for negative series: highs of -5 and -3 lead to -3, while
// a start at -1 would never be replaced.
double StartOfExtreme(const SafeArray& a, std::int64_t lower, std::int64_t upper, double fallback) {
  for (std::int64_t i = lower; i <= upper; ++i) {
    const Variant& v = El(a, i);
    if (!v.IsNull()) return pa::CDbl(v);
  }
  return fallback;
}

}  // namespace detail

namespace {

// The bar values of the selector 1 to 13 in Double arithmetic.
double BarValue(int pr, double h, double l, double c) {
  // For high 12, low 9 and close 12: p = 11, r1 = 22 - 9 = 13, s1 = 22 - 12 = 10, r2 = 1 + 13 = 14
  // and s2 = -2 + 10 = 8. These are formed and checked for every selector, even one that does not
  // use them.
  const double p = Finite(Finite(h + l) + c) / 3;
  const double r1 = Finite(p * 2 - l), s1 = Finite(p * 2 - h);
  const double r2 = Finite(Finite(p - s1) + r1), s2 = Finite(Finite(p - r1) + s1);
  switch (pr) {
    case 1:
      return p;
    case 2:
      // A zero close gives 0 here and in the next case, so the division is not reached.
      return c == 0 ? 0 : DivD(Finite(h - l), c);
    case 3:
      return c == 0 ? 0 : DivD(Finite(Finite(h - l) * 100), c);
    case 4:
      return r1;
    case 5:
      return s1;
    case 6:
      return r2;
    case 7:
      return s2;
    case 8:
      // With the same bar this is 12 + (24 - 18) * 2 / 3 = 16.
      return Finite(h + Finite(Finite(Finite(Finite(h + c) - Finite(l * 2)) * 2) / 3));
    case 9:
      return Finite(Finite(p - r2) + s2);
    case 10:
      // This and the next three cases are midpoints between neighbouring levels; the same bar
      // gives 9, 10.5, 12 and 13.5.
      return Finite(s2 + s1) / 2;
    case 11:
      return Finite(s1 + p) / 2;
    case 12:
      return Finite(p + r1) / 2;
    case 13:
      return Finite(r2 + r1) / 2;
    default:
      return 0;
  }
}

// The pivot sets of the selector 14 to 17 from the extremes and the last close.
std::vector<double> PivotSet(int pr, double h, double l, double c) {
  // The length of each list must match kSetSize in HiLoClAll1Single_, which sizes the output
  // before the set is built.
  switch (pr) {
    case 14: {
      // Seven levels from the highest down: high 12, low 9 and close 12 give 16, 14, 13, 11, 10, 8
      // and 7.
      const double p = Finite(Finite(l + h) + c) / 3;
      return {Finite(Finite(p - l) * 2 + h),
              Finite(Finite(p + h) - l),
              Finite(p * 2 - l),
              p,
              Finite(p * 2 - h),
              Finite(Finite(p - h) + l),
              Finite(l - Finite(h - p) * 2)};
    }
    case 15: {
      // The close counts twice, so the same numbers give a pivot of 45 / 4 = 11.25 instead of 11.
      const double p = Finite(Finite(l + h) + Finite(c * 2)) / 4;
      return {Finite(Finite(p + h) - l), Finite(p * 2 - l), p, Finite(p * 2 - h), Finite(Finite(p - h) + l)};
    }
    case 16: {
      // Levels lie symmetrically around the close, not around a pivot. Here d = 3.3, so the
      // outermost are 12 + 1.65 = 13.65 and 12 - 1.65 = 10.35.
      const double d = Finite(Finite(h - l) * 1.1);
      return {Finite(d / 2 + c),  Finite(d / 4 + c), Finite(d / 6 + c), Finite(d / 12 + c),
              Finite(c - d / 12), Finite(c - d / 6), Finite(c - d / 4), Finite(c - d / 2)};
    }
    default: {
      const double p = Finite(Finite(l + h) + c) / 3;
      const double r1 = Finite(p * 2 - l), r2 = Finite(Finite(p + h) - l);
      const double s1 = Finite(p * 2 - h), s2 = Finite(Finite(p - h) + l);
      // Selector 17 lists its levels from the lowest up, unlike the three sets above: 9, 10.5, 11,
      // 12 and 13.5 for the same numbers.
      return {Finite(s2 + s1) / 2, Finite(s1 + p) / 2, p, Finite(p + r1) / 2, Finite(r2 + r1) / 2};
    }
  }
}

}  // namespace

double Class1::MedianPrice_(Variant& HighRange, Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const double h = PriceOf(HighRange), l = PriceOf(LowRange);
    Out = Finite(l + h) / 2;
    return state_.ResultCode = 0;
  });
}

double Class1::WeightedClose_(Variant& CloseRange, Variant& HighRange, Variant& LowRange, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const double c = PriceOf(CloseRange), h = PriceOf(HighRange), l = PriceOf(LowRange);
    // The close has half the weight: close 11, high 12 and low 9 give (22 + 12 + 9) / 4 = 10.75.
    Out = Finite(Finite(Finite(c + c) + h) + l) / 4;
    return state_.ResultCode = 0;
  });
}

double Class1::PAIN_(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,
                     double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const double o = PriceOf(OpenRange), h = PriceOf(HighRange), l = PriceOf(LowRange),
                 c = PriceOf(CloseRange);
    // Half the sum of the close's distances from open, high and low. Open 10, high 12, low 9 and
    // close 11 give (1 - 1 + 2) / 2 = 1.
    Out = Finite(Finite(Finite(Finite(Finite(c - o) + c) - h) + c) - l) / 2;
    return state_.ResultCode = 0;
  });
}

double Class1::MedianPriceSingle_(Variant& HighRange, Variant& LowRange, Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds hb = BoundsOf(HighRange), lb = BoundsOf(LowRange), ob = BoundsOf(OutMas);
    if (hb.Count() != lb.Count() || hb.Count() != ob.Count())
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    // Equal lower bounds are required because the element loop reads both series with one
    // subscript, and this path has to stand in for it.
    if (BlockPath path{OutMas, {&HighRange, &LowRange}}; path && hb.lower == lb.lower) {
      const auto median = [](const double* const* in, double* o, std::size_t count, std::size_t) {
        const double* __restrict h = in[0];
        const double* __restrict l = in[1];
        double* __restrict v = o;
        std::uint64_t bad = 0;
        for (std::size_t k = 0; k < count; ++k) {
          v[k] = MedianPriceOf(h[k], l[k]);
          TrackFinite(bad, v[k]);
        }
        // A nonzero return tells the path that some median in the block was not finite.
        return bad;
      };
      if (path.Run(0, path.InCount(0), {0, 0}, 0, median)) return state_.ResultCode = 0;
    }
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t k = ob.lower;
    for (std::int64_t j = hb.lower; j <= hb.upper; ++j, ++k)
      Put(out, k, MedianPriceOf(El(high, j), El(low, j)));
    return state_.ResultCode = 0;
  });
}

double Class1::WeightedCloseSingle_(Variant& CloseRange, Variant& HighRange, Variant& LowRange,
                                    Variant& OutMas) {
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    // Differing counts are not an error in this method; bars are computed up to the shortest of
    // the four arrays.
    const std::int64_t count = std::min({cb.Count(), hb.Count(), lb.Count(), ob.Count()});
    if (PlainPath path{OutMas, {&CloseRange, &HighRange, &LowRange}}) {
      const std::vector<double>& c = path.In(0);
      const std::vector<double>& h = path.In(1);
      const std::vector<double>& l = path.In(2);
      std::vector<double>& out = path.Out();
      for (std::int64_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        out[i] = WeightedCloseOf<double>(c[i], h[i], l[i]);
      }
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& close = CloseRange.Array();
    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    SafeArray& out = OutMas.Array();
    for (std::int64_t k = 0; k < count; ++k) {
      // Each series is addressed from its own lower bound, so arrays with different bases still
      // line up bar by bar.
      const auto c = [&]() -> const Variant& { return El(close, cb.lower + k); };
      const auto h = [&]() -> const Variant& { return El(high, hb.lower + k); };
      const auto l = [&]() -> const Variant& { return El(low, lb.lower + k); };
      Put(out, ob.lower + k, WeightedCloseOf<Variant>(c, h, l));
    }
    return state_.ResultCode = 0;
  });
}

double Class1::HiLoClAll1_(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& Pr,
                           double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const double c = PriceOf(CloseRange), h = PriceOf(HighRange), l = PriceOf(LowRange);
    const int pr = WholeSelector(Pr, 13);
    // An unknown selector leaves Out at the 0 set above and still reports success.
    if (pr > 0) Out = BarValue(pr, h, l, c);
    return state_.ResultCode = 0;
  });
}

// One loop per selector of HiLoClAll1Single_, each a plain loop over the bars: the levels
// into op, and 0 back while every level it forms is finite.
template <int s>
std::uint64_t BarLevels(const double* __restrict hp, const double* __restrict lp, const double* __restrict cp,
                        double* __restrict op, std::size_t n) {
  std::uint64_t b = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // The formulas of BarValue without a check at every step, which keeps the loop free of early
    // exits; finiteness is gathered in b instead.
    const double p = ((hp[k] + lp[k]) + cp[k]) / 3;
    const double r1 = p * 2 - lp[k], s1 = p * 2 - hp[k];
    const double r2 = (p - s1) + r1, s2 = (p - r1) + s1;
    // A p, r1 or s1 that is infinite or NaN makes r2 so as well, which means these two checks also
    // cover the intermediate levels.
    TrackFinite(b, r2);
    TrackFinite(b, s2);
    double v = 0;
    if constexpr (s == 1)
      v = p;
    else if constexpr (s == 2 || s == 3) {
      if (cp[k] != 0) {
        v = s == 2 ? (hp[k] - lp[k]) / cp[k] : ((hp[k] - lp[k]) * 100) / cp[k];
        TrackFinite(b, v);
      } else {
        // The mark stands for an Integer zero, matching the I2(0) of the element path, and is kept
        // out of the finite check.
        v = mark::Integer(0);
      }
    } else if constexpr (s == 4)
      v = r1;
    else if constexpr (s == 5)
      v = s1;
    else if constexpr (s == 6)
      v = r2;
    else if constexpr (s == 7)
      v = s2;
    else if constexpr (s == 8)
      v = hp[k] + ((((hp[k] + cp[k]) - lp[k] * 2) * 2) / 3);
    else if constexpr (s == 9)
      v = (p - r2) + s2;
    else if constexpr (s == 10)
      v = (s2 + s1) / 2;
    else if constexpr (s == 11)
      v = (s1 + p) / 2;
    else if constexpr (s == 12)
      v = (p + r1) / 2;
    else
      v = (r2 + r1) / 2;
    // Selectors 2 and 3 have already checked their quotient above; checking v again would also
    // take in the mark written for a zero close.
    if constexpr (s != 2 && s != 3) TrackFinite(b, v);
    op[k] = v;
  }
  return b;
}

// Runs in one of two ways: selectors 1 to 13 write a value per bar, 14 to 17 gather the extremes
// and write a short set. The two therefore put different demands on the output's size.
double Class1::HiLoClAll1Single_(Variant& HighRange, Variant& LowRange, Variant& CloseRange, Variant& OutMas,
                                 Variant& Pr, Variant& MyNameFunc) {
  (void)MyNameFunc;
  return SeriesFrame(OutMas, [&] {
    const Bounds cb = BoundsOf(CloseRange), hb = BoundsOf(HighRange), lb = BoundsOf(LowRange),
                 ob = BoundsOf(OutMas);
    const int pr = WholeSelector(Pr, 17);
    // Lengths of the lists PivotSet returns for selectors 14, 15, 16 and 17, in that order.
    static constexpr std::int32_t kSetSize[] = {7, 5, 8, 5};
    if (pr >= 14) {
      if (cb.Count() != hb.Count() || cb.Count() != lb.Count())
        return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
      const std::int32_t size = kSetSize[pr - 14];
      // The output is enlarged when too small and otherwise keeps its size, so slots beyond the
      // set are not written.
      if (ob.Count() < size) OutMas.Array().ReDim({{ob.lower, ob.lower + size - 1}});
    } else if (cb.Count() != hb.Count() || cb.Count() != lb.Count() || cb.Count() != ob.Count()) {
      return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);
    }
    // Stands after the count check, so differing counts are reported even for an unknown selector.
    // With equal counts such a selector succeeds without touching the output.
    if (pr == 0) return state_.ResultCode = 0;

    if (pr <= 13) {
      if (BlockPath path{OutMas, {&HighRange, &LowRange, &CloseRange}};
          path && cb.lower == hb.lower && cb.lower == lb.lower) {
        // Passes the selector as a type, so that BarLevels is compiled once per selector and the
        // choice is made outside the bar loop.
        const auto run = [&](auto selector) {
          return path.Run(0, path.InCount(0), {0, 0, 0}, 0,
                          [](const double* const* in, double* o, std::size_t count, std::size_t) {
                            return BarLevels<decltype(selector)::value>(in[0], in[1], in[2], o, count);
                          });
        };
        bool done = false;
        switch (pr) {
          case 1:
            done = run(std::integral_constant<int, 1>{});
            break;
          case 2:
            done = run(std::integral_constant<int, 2>{});
            break;
          case 3:
            done = run(std::integral_constant<int, 3>{});
            break;
          case 4:
            done = run(std::integral_constant<int, 4>{});
            break;
          case 5:
            done = run(std::integral_constant<int, 5>{});
            break;
          case 6:
            done = run(std::integral_constant<int, 6>{});
            break;
          case 7:
            done = run(std::integral_constant<int, 7>{});
            break;
          case 8:
            done = run(std::integral_constant<int, 8>{});
            break;
          case 9:
            done = run(std::integral_constant<int, 9>{});
            break;
          case 10:
            done = run(std::integral_constant<int, 10>{});
            break;
          case 11:
            done = run(std::integral_constant<int, 11>{});
            break;
          case 12:
            done = run(std::integral_constant<int, 12>{});
            break;
          default:
            done = run(std::integral_constant<int, 13>{});
            break;
        }
        // When the run was not accepted, control goes on to the element loop, which computes from
        // the first bar again.
        if (done) return state_.ResultCode = 0;
      }
    }

    const SafeArray& high = HighRange.Array();
    const SafeArray& low = LowRange.Array();
    const SafeArray& close = CloseRange.Array();
    SafeArray& out = OutMas.Array();
    // The extremes start from the first value given, so that series of any level count.
    double maxH = 0, minL = 0;
    bool plainExtremes = false;
    if (pr >= 14) {
      // The path serves here just to read the inputs as doubles; it is not committed, and the
      // levels are written further down.
      if (PlainPath path{OutMas, {&HighRange, &LowRange, &CloseRange}};
          path && cb.Count() > 0 && cb.lower == hb.lower && cb.lower == lb.lower) {
        PlainExtremes(path.In(0), path.In(1), maxH, minL);
        plainExtremes = true;
      } else {
        maxH = StartOfExtreme(high, hb.lower, hb.upper, -1);
        minL = StartOfExtreme(low, lb.lower, lb.upper, 999999999);
      }
    }
    std::int64_t k = ob.lower;
    // One loop serves both families: for a pivot set it only updates the extremes, and it is
    // skipped when they are already known. The shared subscript i makes all three series follow
    // the bounds of the close.
    for (std::int64_t i = cb.lower; i <= cb.upper && !plainExtremes; ++i, ++k) {
      const Variant& h = El(high, i);
      const Variant& l = El(low, i);
      const Variant& c = El(close, i);
      if (pr >= 14) {
        if (Holds(pa::Lt(Variant(maxH), h))) maxH = pa::CDbl(h);
        if (Holds(pa::Gt(Variant(minL), l))) minL = pa::CDbl(l);
        continue;
      }
      // Selectors 1, 2, 3 and 8 stay in Variant arithmetic, while the remaining ones convert the
      // bar to Double and use BarValue.
      switch (pr) {
        case 1:
          Put(out, k, pa::Div(pa::Add(pa::Add(h, l), c), I2(3)));
          break;
        case 2:
          Put(out, k, Holds(pa::Ne(c, I2(0))) ? pa::Div(pa::Sub(h, l), c) : I2(0));
          break;
        case 3:
          Put(out, k, Holds(pa::Ne(c, I2(0))) ? pa::Div(pa::Mul(pa::Sub(h, l), I2(100)), c) : I2(0));
          break;
        case 8:
          Put(out, k, pa::Add(h, pa::Div(pa::Mul(pa::Sub(pa::Add(h, c), pa::Mul(l, I2(2))), I2(2)), I2(3))));
          break;
        default: {
          pa::CDbl(pa::Div(pa::Add(pa::Add(h, l), c), I2(3)));  // a Null pivot is invalid use of Null
          PutDouble(out, k, BarValue(pr, pa::CDbl(h), pa::CDbl(l), pa::CDbl(c)));
        }
      }
    }
    if (pr >= 14) {
      // The set combines the extremes of the whole period with the close of its last bar.
      const double c = pa::CDbl(El(close, cb.upper));
      const std::vector<double> set = PivotSet(pr, maxH, minL, c);
      for (std::size_t e = 0; e < set.size(); ++e)
        PutDouble(out, cb.lower + static_cast<std::int64_t>(e), set[e]);
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
