// DeMark's expected high and low of the next bar.
#include <vector>

#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// The expected extreme of one bar: X / 2 - L (high) or X / 2 - H (low), X the sum of the
// relation of the close to the open; each relation's value is formed and the one that holds
// is kept.
double Expected(double x1, double x2, double x3, bool below, bool above, bool equal, double other) {
  const double t1 = below ? x1 / 2 - other : 0.0;
  const double t2 = above ? x2 / 2 - other : 0.0;
  const double t3 = equal ? x3 / 2 - other : 0.0;
  return (t1 + t2) + t3;
}

double PlainBar(double o, double h, double l, double c, bool high) {
  return Expected((h + 2 * l) + c, (2 * h + l) + c, (h + l) + 2 * c, c < o, c > o, c == o, high ? l : h);
}

double VariantBar(const Variant& o, const Variant& h, const Variant& l, const Variant& c, bool high) {
  const Variant two(std::int16_t{2});
  const double x1 = pa::CDbl(pa::Add(pa::Add(h, pa::Mul(two, l)), c));
  const double x2 = pa::CDbl(pa::Add(pa::Add(pa::Mul(two, h), l), c));
  const double x3 = pa::CDbl(pa::Add(pa::Add(h, l), pa::Mul(two, c)));
  return Finite(Expected(x1, x2, x3, Holds(pa::Lt(c, o)), Holds(pa::Gt(c, o)), Holds(pa::Eq(c, o)),
                         pa::CDbl(high ? l : h)));
}

}  // namespace

#define TAVEX_DEMARK_WINDOW(Name, High)                                                                    \
  double Class1::Name(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,      \
                      double& Out) {                                                                       \
    Out = 0;                                                                                               \
    return WindowFrame(Out, [&] {                                                                          \
      const Bounds o = BoundsOf(OpenRange), h = BoundsOf(HighRange), l = BoundsOf(LowRange),               \
                   c = BoundsOf(CloseRange);                                                               \
      if (o.Count() < 2 || h.Count() < 2 || l.Count() < 2 || c.Count() < 2)                                \
        return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(o.Count()), 2);                        \
      Out = VariantBar(El(OpenRange.Array(), o.lower), El(HighRange.Array(), h.lower),                     \
                       El(LowRange.Array(), l.lower), El(CloseRange.Array(), c.lower), High);              \
      return state_.ResultCode = 0;                                                                        \
    });                                                                                                    \
  }

TAVEX_DEMARK_WINDOW(DMRKmax_, true)
TAVEX_DEMARK_WINDOW(DMRKmin_, false)

#define TAVEX_DEMARK_SERIES(Name, High)                                                                    \
  double Class1::Name(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,      \
                      Variant& OutMas) {                                                                   \
    return SeriesFrame(OutMas, [&] {                                                                       \
      const Bounds o = BoundsOf(OpenRange), h = BoundsOf(HighRange), l = BoundsOf(LowRange),               \
                   c = BoundsOf(CloseRange), ob = BoundsOf(OutMas);                                        \
      const std::int64_t n = o.Count();                                                                    \
      if (h.Count() != n || l.Count() != n || c.Count() != n || ob.Count() != n)                           \
        return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);                                        \
      if (n < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(n), 2);                       \
      /* Every array is indexed with the open's index values: bar i - 1 lands at i. */                    \
      if (PlainPath path{OutMas, {&OpenRange, &HighRange, &LowRange, &CloseRange}};                        \
          path && h.lower == o.lower && l.lower == o.lower && c.lower == o.lower && ob.lower == o.lower) {  \
        std::vector<double>& out = path.Out();                                                             \
        for (std::size_t i = 1; i < out.size(); ++i)                                                       \
          out[i] = PlainBar(path.In(0)[i - 1], path.In(1)[i - 1], path.In(2)[i - 1], path.In(3)[i - 1], High); \
        if (path.Commit()) return state_.ResultCode = 0;                                                   \
      }                                                                                                    \
      const SafeArray &open = OpenRange.Array(), &high = HighRange.Array(), &low = LowRange.Array(),       \
                      &close = CloseRange.Array();                                                         \
      SafeArray& out = OutMas.Array();                                                                     \
      for (std::int64_t i = std::int64_t{o.lower} + 1; i <= o.upper; ++i)                                  \
        PutDouble(out, i, VariantBar(El(open, i - 1), El(high, i - 1), El(low, i - 1), El(close, i - 1), High)); \
      return state_.ResultCode = 0;                                                                        \
    });                                                                                                    \
  }

TAVEX_DEMARK_SERIES(DMRKmaxSingle_, true)
TAVEX_DEMARK_SERIES(DMRKminSingle_, false)

#undef TAVEX_DEMARK_WINDOW
#undef TAVEX_DEMARK_SERIES

}  // namespace tavex
