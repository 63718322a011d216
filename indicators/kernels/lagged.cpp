// Lagged values and lagged moving averages.
#include <algorithm>

#include "core/frame.h"
#include "core/plain.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

// Returns one element as a double. If MyUpDown equals 0 it is the first element, otherwise the one
// Lag places from the end, counting the last as 1: with bounds 1..5, Lag 1 gives element 5 and Lag
// 2 gives element 4. Lag has to pass the checks even when it does not choose the element.
double Class1::LagValue_(Variant& InpArray, std::int32_t& Lag, Variant& MyUpDown, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    const Bounds b = BoundsOf(InpArray);
    const std::int64_t n = b.Count();
    if (Lag < 1) return state_.ResultCode = Pack(codes::PeriodBelow1, 1, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    const SafeArray& in = InpArray.Array();
    // Both indexes are in range by now: the checks leave 1 <= Lag <= n, so the array has an
    // element, and upper - Lag + 1 lies between the lower and the upper bound.
    if (Holds(pa::Eq(MyUpDown, I2(0))))
      Out = pa::CDbl(El(in, b.lower));
    else
      Out = pa::CDbl(El(in, std::int64_t{b.upper} - Lag + 1));
    return state_.ResultCode = 0;
  });
}

// Delays the series by Lag positions. Input a, b, c, d, e with Lag 2 and an output of five becomes
// Null, Null, a, b, c. A sixth output element would receive d, since up to n - Lag + 1 values are
// copied; elements beyond that are not written.
double Class1::LagValueSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ib = BoundsOf(InpArray);
    const Bounds ob = BoundsOf(OutMas);
    const std::int64_t n = ib.Count();
    if (Lag < 1) return state_.ResultCode = Pack(codes::PeriodBelow1, 1, Lag);
    if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);
    // An output of Lag elements or fewer must not take this route, because the element loop below
    // is the one that ends it with an error.
    if (BlockPath path{OutMas, {&InpArray}}; path && static_cast<std::int64_t>(path.OutCount()) > Lag) {
      const auto lag = static_cast<std::size_t>(Lag);
      // Neither difference can wrap, as n >= Lag and the output is longer than Lag. Five inputs,
      // five outputs and Lag 2 give min(4, 3) = 3 copied values.
      const std::size_t copied = std::min(path.InCount(0) - lag + 1, path.OutCount() - lag);
      // The finite inputs themselves, then the Nulls in front of them.
      const auto copy = [](const double* const* in, double* out, std::size_t count,
                           std::size_t) -> std::uint64_t {
        std::copy(in[0], in[0] + count, out);
        return 0;
      };
      // The Nulls are written only once the block copy has succeeded; otherwise the element loop
      // below does the whole job, Nulls included.
      if (path.Run(0, copied, {0}, static_cast<std::ptrdiff_t>(lag), copy)) {
        SafeArray& out = OutMas.Array();
        for (std::int64_t j = ob.lower; j < std::int64_t{ob.lower} + Lag; ++j)
          out.At(static_cast<std::int32_t>(j)) = Variant::Null();
        return state_.ResultCode = 0;
      }
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    // The output index runs up to the output's upper bound, whatever its lower bound.
    std::int64_t j = ob.lower;
    for (std::int64_t t = 1; t <= Lag; ++t) {
      Put(out, j, Variant::Null());
      ++j;
      if (j > ob.upper) break;
    }
    // Writes before it tests: an output of no more than Lag elements fails here with error 9.
    for (std::int64_t i = ib.lower; i <= std::int64_t{ib.upper} - Lag + 1; ++i) {
      Put(out, j, Variant(El(in, i)));
      ++j;
      // With equal lengths the output fills up first, one value before the input range of this
      // loop is used up.
      if (j > ob.upper) break;
    }
    return state_.ResultCode = 0;
  });
}

namespace {

// The plain path of a lagged average, for an output as long as the input: the kernel's work
// array moved Lag points on, the first Lag points Null. False (nothing written) where the
// element path must decide.
bool LaggedAverageSlots(Average kind, const Variant& in, Variant& outMas, std::int32_t lag,
                        std::int32_t second) {
  PlainPath path{outMas, {&in}};
  if (!path) return false;
  const std::vector<double>& x = path.In(0);
  std::vector<double>& out = path.Slots();
  const std::size_t n = x.size();
  // A shift by the whole length or more would leave no average to place, and the iterators below
  // would leave their ranges.
  if (out.size() != n || static_cast<std::size_t>(lag) >= n) return false;
  // The averages are built in a separate work vector, so a refusal by AverageSlots leaves the
  // output slots unused.
  std::vector<double>& t = path.Work();
  t.resize(n);
  if (!AverageSlots(kind, x.data(), n, second, t.data())) return false;
  const auto l = static_cast<std::size_t>(lag);
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(l), mark::Null());
  // The last lag averages drop off the end. With n = 6 and lag 2, t[0] to t[3] land in out[2] to
  // out[5].
  std::copy(t.begin(), t.end() - static_cast<std::ptrdiff_t>(l),
            out.begin() + static_cast<std::ptrdiff_t>(l));
  return path.Commit();
}

}  // namespace

// The kernel's series delayed by Lag points: shared by the three lagged averages.
#define TAVEX_LAGGED_AVERAGE(Name, Second, Code, Kernel, Kind)                                       \
  double Class1::Name(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& Second) { \
    return SeriesFrame(OutMas, [&] {                                                                 \
      const Bounds ib = BoundsOf(InpArray);                                                          \
      const Bounds ob = BoundsOf(OutMas);                                                            \
      const std::int64_t n = ib.Count();                                                             \
      if (n < std::int64_t{Lag} + Second)                                                            \
        return state_.ResultCode = Pack(Code, Narrow(n), Narrow(std::int64_t{Lag} + Second));        \
      if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);                     \
      if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);    \
      if (LaggedAverageSlots(Kind, InpArray, OutMas, Lag, Second)) {                                 \
        NoteCheck(ib.lower, ib.upper, 1, n);                                                         \
        return state_.ResultCode = 0;                                                                \
      }                                                                                              \
      Variant t(SafeArray::Vector(1, Narrow(ob.Count())));                                           \
      state_.ResultCode = Kernel(InpArray, t, Second);                                               \
      if (state_.ResultCode != 0) return state_.ResultCode;                                          \
      return state_.ResultCode = LagValueSingle_(t, OutMas, Lag);                                    \
    });                                                                                              \
  }

// Each use defines one method. The series must hold Lag plus the averaging period: 10 points with
// Lag 4 and period 7 are refused, since 10 < 11, and this test comes before the one for Lag below
// 2. The sum is formed in 64 bits so that two large periods cannot overflow. If the plain route
// declines, the kernel fills a 1-based array as long as OutMas and LagValueSingle_ shifts it, so
// the errors of either call become the result.
TAVEX_LAGGED_AVERAGE(LagExpMvAvgSingle_, LagExp, codes::FewerThanLagPlusLagExp, ExpMvAvgSingle_,
                     Average::Exponential)
TAVEX_LAGGED_AVERAGE(LagMvAvgSingle_, LagMv, codes::FewerThanLagPlusLagMv, MvAvgSingle_, Average::Simple)
TAVEX_LAGGED_AVERAGE(LagLinWgtMvAvgSingle_, LagLin, codes::FewerThanLagPlusLagLin, LinWgtMvAvgSingle_,
                     Average::Linear)

#undef TAVEX_LAGGED_AVERAGE

}  // namespace tavex
