// DeMark's expected high and low of the next bar.
#include "core/frame.h"
#include "oscillators/wide_kernels.h"

namespace tavex {

using namespace detail;

namespace {

// Builds the three weighted sums of one bar, doubling the low, the high and the close in turn, and
// leaves the choice among them to DemarkExpected. For a bar with open 10, high 12, low 8 and close
// 9 the sums are 12 + 16 + 9 = 37, 24 + 8 + 9 = 41 and 12 + 8 + 18 = 38, and only the flag for a
// close below the open is set.
double VariantBar(const Variant& o, const Variant& h, const Variant& l, const Variant& c, bool high) {
  // The factor is an Integer Variant, so the products and sums are formed by the Variant
  // operations from the types of the bar's own values and become Double only in the outer CDbl.
  const Variant two(std::int16_t{2});
  // All three sums are formed before the open and close are compared. Each conversion therefore
  // takes place for every bar, including those of the sums that are not chosen.
  const double x1 = pa::CDbl(pa::Add(pa::Add(h, pa::Mul(two, l)), c));
  const double x2 = pa::CDbl(pa::Add(pa::Add(pa::Mul(two, h), l), c));
  const double x3 = pa::CDbl(pa::Add(pa::Add(h, l), pa::Mul(two, c)));
  // The comparisons work on the original Variants, not on converted Doubles. The last argument is
  // the opposite end of the bar: the low when the expected high is wanted and the high when the
  // expected low is wanted. Swapping them would exchange the two forecasts. Finite checks the
  // finished value, after the choice has been made.
  return Finite(DemarkExpected(x1, x2, x3, Holds(pa::Lt(c, o)), Holds(pa::Gt(c, o)), Holds(pa::Eq(c, o)),
                               pa::CDbl(high ? l : h)));
}

}  // namespace

// The forecast uses one bar, the first of each array, read at that array's own lower bound, so the
// four arrays may be numbered differently. Two values are still required in each: the second is
// the place of the bar being forecast, and its prices are not read. With opens 10 and 11, only the
// 10 enters the result. Out is cleared before the frame starts, so a count that is too small
// leaves it at 0 with the code in state_.ResultCode.
#define TAVEX_DEMARK_WINDOW(Name, High)                                                               \
  double Class1::Name(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange, \
                      double& Out) {                                                                  \
    Out = 0;                                                                                          \
    return WindowFrame(Out, [&] {                                                                     \
      const Bounds o = BoundsOf(OpenRange), h = BoundsOf(HighRange), l = BoundsOf(LowRange),          \
                   c = BoundsOf(CloseRange);                                                          \
      if (o.Count() < 2 || h.Count() < 2 || l.Count() < 2 || c.Count() < 2)                           \
        return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(o.Count()), 2);                   \
      Out = VariantBar(El(OpenRange.Array(), o.lower), El(HighRange.Array(), h.lower),                \
                       El(LowRange.Array(), l.lower), El(CloseRange.Array(), c.lower), High);         \
      return state_.ResultCode = 0;                                                                   \
    });                                                                                               \
  }

// The flag is the only difference between the two methods. It reaches VariantBar as its last
// argument, where true selects the low for the expected high and false the high for the expected
// low.
TAVEX_DEMARK_WINDOW(DMRKmax_, true)
TAVEX_DEMARK_WINDOW(DMRKmin_, false)

#define TAVEX_DEMARK_SERIES(Name, High)                                                                  \
  double Class1::Name(Variant& OpenRange, Variant& HighRange, Variant& LowRange, Variant& CloseRange,    \
                      Variant& OutMas) {                                                                 \
    return SeriesFrame(OutMas, [&] {                                                                     \
      const Bounds o = BoundsOf(OpenRange), h = BoundsOf(HighRange), l = BoundsOf(LowRange),             \
                   c = BoundsOf(CloseRange), ob = BoundsOf(OutMas);                                      \
      const std::int64_t n = o.Count();                                                                  \
      if (h.Count() != n || l.Count() != n || c.Count() != n || ob.Count() != n)                         \
        return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);                                      \
      if (n < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, Narrow(n), 2);                     \
      /* Every array is indexed with the open's index values: bar i - 1 lands at i. */                   \
      if (h.lower == o.lower && l.lower == o.lower && c.lower == o.lower && ob.lower == o.lower &&       \
          DirectArrays(OutMas, {&OpenRange, &HighRange, &LowRange, &CloseRange}) &&                      \
          DemarkVariants(OpenRange.Array().Elements().data(), HighRange.Array().Elements().data(),       \
                         LowRange.Array().Elements().data(), CloseRange.Array().Elements().data(),       \
                         static_cast<std::size_t>(n), High, OutMas.Array().MutableElements().data()))    \
        return state_.ResultCode = 0;                                                                    \
      /* Otherwise element by element, which writes every element again (or Nulls them all). */          \
      const SafeArray &open = OpenRange.Array(), &high = HighRange.Array(), &low = LowRange.Array(),     \
                      &close = CloseRange.Array();                                                       \
      SafeArray& out = OutMas.Array();                                                                   \
      for (std::int64_t i = std::int64_t{o.lower} + 1; i <= o.upper; ++i)                                \
        PutDouble(out, i,                                                                                \
                  VariantBar(El(open, i - 1), El(high, i - 1), El(low, i - 1), El(close, i - 1), High)); \
      return state_.ResultCode = 0;                                                                      \
    });                                                                                                  \
  }

TAVEX_DEMARK_SERIES(DMRKmaxSingle_, true)
TAVEX_DEMARK_SERIES(DMRKminSingle_, false)

#undef TAVEX_DEMARK_WINDOW
#undef TAVEX_DEMARK_SERIES

}  // namespace tavex
