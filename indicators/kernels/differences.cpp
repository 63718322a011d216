// Differences of moving averages: two periods of one average, and the change of an average
// over Lag - 1 points. The averages come from the kernels, called on this object.
#include <algorithm>
#include <vector>

#include "core/fast_path.h"
#include "core/frame.h"
#include "core/plain_kernels.h"

namespace tavex {

using namespace detail;

// Window methods, two periods: the averages with Lag1 and Lag2 of the window that ends at the
// larger period's last element.
#define TAVEX_TWO_PERIOD_WINDOW(Name, Kernel)                                                   \
  double Class1::Name(Variant& InpArray, std::int32_t& Lag1, std::int32_t& Lag2, double& Out) { \
    Out = 0;                                                                                    \
    return WindowFrame(Out, [&] {                                                               \
      std::int32_t longer = Lag1 > Lag2 ? Lag1 : Lag2;                                          \
      std::int32_t shorter = Lag1 > Lag2 ? Lag2 : Lag1;                                         \
      double a = 0, b = 0;                                                                      \
      state_.ResultCode = Kernel(InpArray, longer, a);                                          \
      if (state_.ResultCode != 0) return state_.ResultCode;                                     \
      std::int32_t shift = Narrow(std::int64_t{longer} - shorter);                              \
      Variant moved = LagPlus_(InpArray, shift);                                                \
      state_.ResultCode = Kernel(moved, shorter, b);                                            \
      if (state_.ResultCode != 0) return state_.ResultCode;                                     \
      Out = Finite(Lag1 > Lag2 ? a - b : b - a);                                                \
      return state_.ResultCode = 0;                                                             \
    });                                                                                         \
  }

// For Lag1 = 3 and Lag2 = 5, the longer period is averaged first over elements 1 to 5. The input
// is then moved by 5 - 3 = 2 places, so the shorter average covers elements 3 to 5 and both
// windows end together. The result is b - a, because the sign follows the order of the arguments
// and not the size of the periods. Running the longer period first lets its kernel refuse a short
// input before anything is moved. Equal periods give a shift of 0 and compare the window with
// itself.
TAVEX_TWO_PERIOD_WINDOW(MvAvgDiff_, MvAvg_)
TAVEX_TWO_PERIOD_WINDOW(LinWgtMvAvgDiff_, LinWgtMvAvg_)

// Window methods, change over Lag - 1 points: the average of the first elements minus the
// average of as many elements Lag - 1 places later.
#define TAVEX_LAGGED_WINDOW(Name, Second, Kernel)                                                       \
  double Class1::Name(Variant& InpArray, std::int32_t& Lag, std::int32_t& Second, double& Out) {        \
    Out = 0;                                                                                            \
    return WindowFrame(Out, [&] {                                                                       \
      const Bounds ib = BoundsOf(InpArray);                                                             \
      const std::int64_t n = ib.Count();                                                                \
      const std::int64_t needed = std::int64_t{Lag} + Second - 1;                                       \
      if (n < needed)                                                                                   \
        return state_.ResultCode = Pack(codes::FewerThanLagPlusLagMvMinus1, Narrow(n), Narrow(needed)); \
      if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);                        \
      const SafeArray& in = InpArray.Array();                                                           \
      SafeArray later = SafeArray::Vector(1, Narrow(n - Lag + 1));                                      \
      for (std::int64_t p = 1; p <= n - Lag + 1; ++p)                                                   \
        later.At(static_cast<std::int32_t>(p)) = El(in, ib.lower + Lag - 1 + p - 1);                    \
      Variant t(std::move(later));                                                                      \
      double a = 0, b = 0;                                                                              \
      state_.ResultCode = Kernel(InpArray, Second, a);                                                  \
      if (state_.ResultCode != 0) return state_.ResultCode;                                             \
      state_.ResultCode = Kernel(t, Second, b);                                                         \
      if (state_.ResultCode != 0) return state_.ResultCode;                                             \
      Out = Finite(a - b);                                                                              \
      return state_.ResultCode = 0;                                                                     \
    });                                                                                                 \
  }

TAVEX_LAGGED_WINDOW(LagMvAvgDiff_, LagMv, MvAvg_)
TAVEX_LAGGED_WINDOW(LagLinWgtMvAvgDiff_, LagLin, LinWgtMvAvg_)

// Series methods, two periods. Positions before the larger period are Null, also when the two
// periods are equal; from there on each holds the Lag1 average minus the Lag2 average.
#define TAVEX_TWO_PERIOD_SERIES(Name, Kernel, Kind)                                                        \
  double Class1::Name(Variant& InpArray, Variant& OutMas, std::int32_t& Lag1, std::int32_t& Lag2) {        \
    return SeriesFrame(OutMas, [&] {                                                                       \
      const Bounds ob = BoundsOf(OutMas);                                                                  \
      const std::int32_t c = Narrow(ob.Count());                                                           \
      if (PlainPath path{OutMas, {&InpArray}}; path && path.In(0).size() == static_cast<std::size_t>(c)) { \
        const std::vector<double>& x = path.In(0);                                                         \
        std::vector<double>& a = path.Work();                                                              \
        std::vector<double>& b = path.Work();                                                              \
        a.resize(x.size());                                                                                \
        b.resize(x.size());                                                                                \
        if (AverageSlots(Kind, x.data(), x.size(), Lag1, a.data()) &&                                      \
            AverageSlots(Kind, x.data(), x.size(), Lag2, b.data())) {                                      \
          const std::int64_t longer = Lag1 > Lag2 ? Lag1 : Lag2;                                           \
          std::vector<double>& out = path.Out();                                                           \
          for (std::size_t p = 0; p < out.size(); ++p)                                                     \
            out[p] = static_cast<std::int64_t>(p) + 1 < longer ? mark::Null() : SubSlots(a[p], b[p]);      \
          if (path.Commit()) {                                                                             \
            const Bounds ib = BoundsOf(InpArray);                                                          \
            NoteCheck(ib.lower, ib.upper, 1, c);                                                           \
            return state_.ResultCode = 0;                                                                  \
          }                                                                                                \
        }                                                                                                  \
      }                                                                                                    \
      Variant t1(SafeArray::Vector(1, c)), t2(SafeArray::Vector(1, c));                                    \
      state_.ResultCode = Kernel(InpArray, t1, Lag1);                                                      \
      if (state_.ResultCode != 0) return state_.ResultCode;                                                \
      state_.ResultCode = Kernel(InpArray, t2, Lag2);                                                      \
      if (state_.ResultCode != 0) return state_.ResultCode;                                                \
      const std::int64_t longer = Lag1 > Lag2 ? Lag1 : Lag2;                                               \
      const SafeArray& a1 = t1.Array();                                                                    \
      const SafeArray& a2 = t2.Array();                                                                    \
      SafeArray& out = OutMas.Array();                                                                     \
      for (std::int64_t p = 1; p <= c; ++p)                                                                \
        Put(out, ob.lower + p - 1, p < longer ? Variant::Null() : pa::Sub(El(a1, p), El(a2, p)));          \
      return state_.ResultCode = 0;                                                                        \
    });                                                                                                    \
  }

TAVEX_TWO_PERIOD_SERIES(MvAvgDiffSingle_, MvAvgSingle_, Average::Simple)
TAVEX_TWO_PERIOD_SERIES(ExpMvAvgDiffSingle_, ExpMvAvgSingle_, Average::Exponential)
TAVEX_TWO_PERIOD_SERIES(ExpMvAvgPrDiffSingle_, ExpMvAvgPrSingle_, Average::ExpPr)
TAVEX_TWO_PERIOD_SERIES(LinWgtMvAvgDiffSingle_, LinWgtMvAvgSingle_, Average::Linear)

namespace {

// The plain path of the changes over Lag - 1 points, for an output as long as the input: the
// averages of the series and of the series moved Lag - 1 points back (zeros at its end), as
// the kernels write them. False (nothing written) where the element path must decide.
bool LaggedDifferenceSlots(Average kind, const Variant& in, Variant& outMas, std::int32_t lag,
                           std::int32_t second) {
  // Worked case for simple averages with lag 3, second 2 and x = 1, 2, 4, 7, 11, 16. The shift is
  // 2 and moved becomes 4, 7, 11, 16, 0, 0. From index 1 on, a holds 1.5, 3, 5.5, 9, 13.5 and b
  // starts 5.5, 9, 13.5. The first three outputs are Null; output index 3 is a[1] - b[1] = 1.5 -
  // 5.5 = -4, and index 5 is a[3] - b[3] = 5.5 - 13.5 = -8. The earlier average comes first, so a
  // rising series gives negative values.
  PlainPath path{outMas, {&in}};
  // The test on lag must precede the next lines: the shift is unsigned, and a lag of 0 would turn
  // lag - 1 into a huge number. The series methods have already refused Lag below 2 with a code of
  // their own before they call this.
  if (!path || lag < 2) return false;
  const std::vector<double>& x = path.In(0);
  // A lag of 3 means two steps between the compared averages, since both end points are counted in
  // the lag.
  const std::size_t n = x.size(), shift = static_cast<std::size_t>(lag) - 1;
  // The loop at the end uses one index for input, averages and output, so all lengths must agree.
  // A shift of n or more would leave no element of x to copy; with 4 points and lag 5 the shift is
  // 4 and the element path takes over.
  if (path.Slots().size() != n || shift >= n) return false;
  // Works on a copy because x is still needed unmoved for the first average.
  std::vector<double>& moved = path.Work();
  // Filled to the full length n first, so that the second average runs over as many points as the
  // first. The copy then replaces the leading n - shift zeros and leaves shift zeros at the end.
  // Those zeros spoil the last averages in b, but these are not read: the highest index used below
  // is n - 1 - shift.
  moved.assign(n, 0.0);
  std::copy(x.begin() + static_cast<std::ptrdiff_t>(shift), x.end(), moved.begin());
  // moved, a and b are all in use at the same time, so this relies on each call of Work giving a
  // separate vector and on the earlier references staying valid.
  std::vector<double>& a = path.Work();
  std::vector<double>& b = path.Work();
  // Sized before the call because AverageSlots gets bare pointers and so cannot enlarge the
  // vectors itself.
  a.resize(n);
  b.resize(n);
  // The second average cannot be replaced by reading a at a later index. For simple and linear
  // averages the two would agree apart from rounding, but an exponential average depends on where
  // it starts: a begins at x[0], while b begins anew at x[shift]. If either call declines, both
  // averages are dropped and the caller computes them with its kernels.
  if (!AverageSlots(kind, x.data(), n, second, a.data()) ||
      !AverageSlots(kind, moved.data(), n, second, b.data()))
    return false;
  std::vector<double>& out = path.Slots();
  // The first position, counted from 1, at which both averages have a full period behind them.
  // With lag 3 and second 2 it is 2 + 2 = 4, and index 4 - 1 - 2 = 1 is where a period of 2 is
  // first complete.
  const std::size_t first = shift + static_cast<std::size_t>(second);  // 1-based Lag + Second - 1
  // Both averages are read at p - shift: in a that is the window ending shift points before p, and
  // in b, whose data was moved by shift, it is the window ending at p itself. The subtraction of
  // indexes is unsigned, but it is evaluated only from position first on, where p is at least
  // shift for a period of 1 or more. SubSlots is used instead of a bare minus because slots can
  // carry markers such as mark::Null() as well as numbers.
  for (std::size_t p = 0; p < n; ++p)
    out[p] = p + 1 < first ? mark::Null() : SubSlots(a[p - shift], b[p - shift]);
  // Commit can still decline the result. The false then sends the caller to its element path, just
  // like the earlier refusals.
  return path.Commit();
}

}  // namespace

// Series methods, change over Lag - 1 points: position p holds the average ending Lag - 1
// points earlier minus the average ending at p; the first Lag + Second - 2 positions are Null.
#define TAVEX_LAGGED_SERIES(Name, Second, Code, NeededOffset, Kernel, Kind)                          \
  double Class1::Name(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, std::int32_t& Second) { \
    return SeriesFrame(OutMas, [&] {                                                                 \
      const Bounds ib = BoundsOf(InpArray);                                                          \
      const Bounds ob = BoundsOf(OutMas);                                                            \
      const std::int64_t n = ib.Count(), c = ob.Count();                                             \
      const std::int64_t needed = std::int64_t{Lag} + Second + (NeededOffset);                       \
      if (n < needed) return state_.ResultCode = Pack(Code, Narrow(n), Narrow(needed));              \
      if (Lag < 2) return state_.ResultCode = Pack(codes::PeriodBelow2, 2, Lag);                     \
      if (n < Lag) return state_.ResultCode = Pack(codes::FewerPointsThanPeriod, Narrow(n), Lag);    \
      if (n != c) return state_.ResultCode = Pack(codes::CountsDiffer, 0, 0);                        \
      if (LaggedDifferenceSlots(Kind, InpArray, OutMas, Lag, Second)) {                              \
        NoteCheck(1, n, 1, c);                                                                       \
        return state_.ResultCode = 0;                                                                \
      }                                                                                              \
      Variant t1(SafeArray::Vector(1, Narrow(c))), t2(SafeArray::Vector(1, Narrow(c)));              \
      state_.ResultCode = Kernel(InpArray, t1, Second);                                              \
      if (state_.ResultCode != 0) return state_.ResultCode;                                          \
      std::int32_t shift = Lag - 1;                                                                  \
      Variant moved = LagPlus_(InpArray, shift);                                                     \
      state_.ResultCode = Kernel(moved, t2, Second);                                                 \
      if (state_.ResultCode != 0) return state_.ResultCode;                                          \
      const std::int64_t first = std::int64_t{Lag} + Second - 1;                                     \
      const SafeArray& a1 = t1.Array();                                                              \
      const SafeArray& a2 = t2.Array();                                                              \
      SafeArray& out = OutMas.Array();                                                               \
      for (std::int64_t p = 1; p <= c; ++p) {                                                        \
        const std::int64_t q = p - Lag + 1;                                                          \
        Put(out, ob.lower + p - 1, p < first ? Variant::Null() : pa::Sub(El(a1, q), El(a2, q)));     \
      }                                                                                              \
      return state_.ResultCode = 0;                                                                  \
    });                                                                                              \
  }

// NeededOffset sets how many points are demanded. For Lag 3 and a second period of 2, the simple
// and linear forms need 3 + 2 - 1 = 4 points and the exponential form needs 5, yet all three put
// Null in the first 3 positions. The point count is tested before Lag, so a short input is
// reported first. Equal lengths are required because p serves both arrays. On the element path the
// averages go to temporary arrays based at 1, and output p reads both at q = p - Lag + 1; for p =
// 4 that is 2.
TAVEX_LAGGED_SERIES(LagMvAvgDiffSingle_, LagMv, codes::FewerThanLagPlusLagMvMinus1, -1, MvAvgSingle_,
                    Average::Simple)
TAVEX_LAGGED_SERIES(LagLinWgtMvAvgDiffSingle_, LagLin, codes::FewerThanLagPlusLagMvMinus1, -1,
                    LinWgtMvAvgSingle_, Average::Linear)
TAVEX_LAGGED_SERIES(LagExpMvAvgDiffSingle_, LagExp, codes::FewerThanLagPlusLagExp, 0, ExpMvAvgSingle_,
                    Average::Exponential)

#undef TAVEX_TWO_PERIOD_WINDOW
#undef TAVEX_LAGGED_WINDOW
#undef TAVEX_TWO_PERIOD_SERIES
#undef TAVEX_LAGGED_SERIES

}  // namespace tavex
