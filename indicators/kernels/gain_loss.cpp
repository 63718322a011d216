// Counts, sums and averages of the rises and falls between consecutive values.
#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// Strict comparison on the Variants themselves, so two equal neighbours are neither a rise nor a
// fall. That is why the averages below leave flat steps out of their divisors.
bool Rise(const Variant& earlier, const Variant& later) { return Holds(pa::Gt(later, earlier)); }
bool Fall(const Variant& earlier, const Variant& later) { return Holds(pa::Lt(later, earlier)); }

}  // namespace

// Walks the Lag - 1 steps inside the first Lag elements of the array and adds to Out according to
// stat. With a lower bound of 1 and Lag 4, k runs 3, 2, 1 and the pairs are (3,4), (2,3), (1,2).
// Elements after the first Lag do not take part.
double Class1::WindowSteps(Variant& InpArray, std::int32_t& Lag, double& Out, StepStat stat) {
  Out = 0;
  return WindowFrame(Out, [&] {
    // Must come before the loop: the walk takes its start and end from state_.InpLBound and Lag,
    // and a nonzero code leaves before any element is read.
    state_.CheckCode = MyProvErrorF1_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    // The steps of the window from the last to the first; Out is the running total.
    for (std::int64_t k = std::int64_t{state_.InpLBound} + Lag - 2; k >= state_.InpLBound; --k) {
      const Variant& earlier = El(in, k);
      const Variant& later = El(in, k + 1);
      switch (stat) {
        case StepStat::PosCount:
          if (Rise(earlier, later)) Out = Out + 1;
          break;
        case StepStat::NegCount:
          if (Fall(earlier, later)) Out = Out + 1;
          break;
        case StepStat::PosSum:
          // Subtracts the earlier value first and adds the later one second, while the falling sum
          // below adds first. In floating point the two orders can differ in the last digits, so
          // swapping them can change results.
          if (Rise(earlier, later)) Out = pa::CDbl(pa::Add(pa::Sub(Variant(Out), earlier), later));
          break;
        case StepStat::NegSum:
          // Each fall adds later - earlier, a negative amount, so the total of the falls is at
          // most zero. The values 5, 3, 4, 1 give -3 and then -2, that is -5.
          if (Fall(earlier, later)) Out = pa::CDbl(pa::Sub(pa::Add(Variant(Out), later), earlier));
          break;
        case StepStat::PosMinusNeg:
          break;
      }
    }
    return state_.ResultCode = 0;
  });
}

double Class1::mPosChanges_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowSteps(InpArray, Lag, Out, StepStat::PosCount);
}
double Class1::mNegChanges_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowSteps(InpArray, Lag, Out, StepStat::NegCount);
}
double Class1::mPosChangesSum_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowSteps(InpArray, Lag, Out, StepStat::PosSum);
}
double Class1::mNegChangesSum_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  return WindowSteps(InpArray, Lag, Out, StepStat::NegSum);
}

// The window combinations: a check, then the kernels in the given order into locals; the first
// failing kernel's code is the result.
#define TAVEX_STEP_CALL(Kernel, Local)              \
  double Local = 0;                                 \
  state_.ResultCode = Kernel(InpArray, Lag, Local); \
  if (state_.ResultCode != 0) return state_.ResultCode;

// The return inside the macro leaves the enclosing lambda, not just the macro, so a failed check
// skips the kernels and the assignment to Out. Every kernel called afterwards makes its own check
// through WindowSteps as well.
#define TAVEX_COMBINATION_CHECK                    \
  state_.CheckCode = MyProvErrorF_(InpArray, Lag); \
  if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;

// Runs the two count kernels one after the other and subtracts. The values 1, 3, 2, 5 with Lag 4
// have two rises and one fall, so Out is 1; flat steps change neither count.
double Class1::PosChangesMinusNegChanges_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    TAVEX_COMBINATION_CHECK
    TAVEX_STEP_CALL(mPosChanges_, rises)
    TAVEX_STEP_CALL(mNegChanges_, falls)
    Out = rises - falls;
    return state_.ResultCode = 0;
  });
}

// Mean signed change over the steps that moved. For 1, 3, 3, 2 with Lag 4 the rises sum to 2 and
// the falls to -1, over two moving steps, which gives 0.5; the flat step is not in the divisor.
double Class1::AvgChange_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    TAVEX_COMBINATION_CHECK
    TAVEX_STEP_CALL(mNegChangesSum_, fallSum)
    TAVEX_STEP_CALL(mPosChangesSum_, riseSum)
    TAVEX_STEP_CALL(mNegChanges_, falls)
    TAVEX_STEP_CALL(mPosChanges_, rises)
    const double steps = rises + falls;
    // A window without any movement has no steps to divide by and yields 0 instead. The sums
    // already carry their signs, so adding them gives the net change.
    Out = steps == 0 ? 0.0 : DivD(Finite(riseSum + fallSum), steps);
    return state_.ResultCode = 0;
  });
}

// The result is zero or negative, because the fall sum keeps its sign: 5, 3, 4, 1 with Lag 4 gives
// -5 / 2 = -2.5. Without a fall it is 0.
double Class1::AvgNegChange_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    TAVEX_COMBINATION_CHECK
    TAVEX_STEP_CALL(mNegChanges_, falls)
    TAVEX_STEP_CALL(mNegChangesSum_, fallSum)
    Out = falls == 0 ? 0.0 : DivD(fallSum, falls);
    return state_.ResultCode = 0;
  });
}

// Mirror of the falling average: only rises enter the sum and the divisor, so 5, 3, 4, 1 with Lag
// 4 gives 1 / 1 = 1.
double Class1::AvgPosChange_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    TAVEX_COMBINATION_CHECK
    TAVEX_STEP_CALL(mPosChanges_, rises)
    TAVEX_STEP_CALL(mPosChangesSum_, riseSum)
    Out = rises == 0 ? 0.0 : DivD(riseSum, rises);
    return state_.ResultCode = 0;
  });
}

#undef TAVEX_STEP_CALL
#undef TAVEX_COMBINATION_CHECK

// Computes one statistic for each window of Lag values, aligned at the upper ends: the last output
// belongs to the window ending at the last input. Two routes give the result, a loop over plain
// doubles and a loop over Variants, and a change to the arithmetic of one has to be made in the
// other too.
double Class1::SeriesSteps(Variant& InpArray, Variant& OutMas, std::int32_t& Lag, StepStat stat) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    if (PlainPath path{OutMas, {&InpArray}}) {
      const std::vector<double>& x = path.In(0);
      std::vector<double>& out = path.Out();
      const auto lag = static_cast<std::size_t>(Lag);
      // Here i and j are counts, one more than the 0-based index, so the unsigned values can stop
      // the loop without passing below zero. With 5 inputs, 5 outputs and Lag 3, j runs 5, 4, 3
      // and the first two outputs get no value from this loop.
      for (std::size_t i = out.size(), j = x.size(); j >= lag && i >= 1; --i, --j) {
        std::int32_t rises = 0, falls = 0;
        double sum = 0;
        // Steps from the one ending at input j - 1 (0-based) down to the window's second value.
        for (std::size_t k = j - 1; k + 1 >= j - lag + 2; --k) {
          const double earlier = x[k - 1], later = x[k];
          const bool rise = later > earlier, fall = later < earlier;
          if (rise) ++rises;
          if (fall) ++falls;
          // The sum is built only for the direction asked for, and in the same order as the
          // element loop below, add then subtract, so that rounding agrees.
          if ((stat == StepStat::PosSum && rise) || (stat == StepStat::NegSum && fall))
            sum = (sum + later) - earlier;
          if (k + 1 == j - lag + 2) break;
        }
        switch (stat) {
          case StepStat::PosCount:
            // The slots are doubles, so a count goes in through mark::Long, the counterpart of the
            // Variant made from a 32-bit integer in the element loop. Assigning the bare number
            // would make it look like a sum.
            out[i - 1] = mark::Long(rises);
            break;
          case StepStat::NegCount:
            out[i - 1] = mark::Long(falls);
            break;
          case StepStat::PosMinusNeg:
            out[i - 1] = mark::Long(rises - falls);
            break;
          case StepStat::PosSum:
          case StepStat::NegSum:
            out[i - 1] = sum;
            break;
        }
      }
      // When the commit is refused, control falls through and the element loop computes every
      // window again from the Variants.
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    // Starting both indexes at the upper bounds handles arrays of different lengths. With input
    // 1..6, output 1..3 and Lag 3, the windows ending at 6, 5 and 4 go to outputs 3, 2 and 1, and
    // the window ending at 3 is dropped.
    std::int64_t i = state_.OutUBound, j = state_.InpUBound;
    while (j >= std::int64_t{state_.InpLBound} + Lag - 1 && i >= state_.OutLBound) {
      std::int32_t rises = 0, falls = 0;
      double sum = 0;
      // The lowest k is the second value of the window, since each step also reads k - 1. For j =
      // 6 and Lag 3 the steps end at 6 and 5 and touch elements 4 to 6.
      for (std::int64_t k = j; k >= j - Lag + 2; --k) {
        const Variant& earlier = El(in, k - 1);
        const Variant& later = El(in, k);
        switch (stat) {
          case StepStat::PosCount:
            if (Rise(earlier, later)) ++rises;
            break;
          case StepStat::NegCount:
            if (Fall(earlier, later)) ++falls;
            break;
          // Both directions are tested in one walk, so unlike the single-window version no second
          // kernel call is needed.
          case StepStat::PosMinusNeg:
            if (Rise(earlier, later)) ++rises;
            if (Fall(earlier, later)) ++falls;
            break;
          case StepStat::PosSum:
            if (Rise(earlier, later)) sum = pa::CDbl(pa::Sub(pa::Add(Variant(sum), later), earlier));
            break;
          case StepStat::NegSum:
            if (Fall(earlier, later)) sum = pa::CDbl(pa::Sub(pa::Add(Variant(sum), later), earlier));
            break;
        }
      }
      switch (stat) {
        case StepStat::PosCount:
          Put(out, i, Variant(rises));
          break;
        case StepStat::NegCount:
          Put(out, i, Variant(falls));
          break;
        case StepStat::PosMinusNeg:
          Put(out, i, Variant(rises - falls));
          break;
        case StepStat::PosSum:
        case StepStat::NegSum:
          PutDouble(out, i, sum);
          break;
      }
      --i;
      --j;
    }
    return state_.ResultCode = 0;
  });
}

double Class1::NegChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesSteps(InpArray, OutMas, Lag, StepStat::NegCount);
}
double Class1::PosChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesSteps(InpArray, OutMas, Lag, StepStat::PosCount);
}
double Class1::NegChangesSumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesSteps(InpArray, OutMas, Lag, StepStat::NegSum);
}
double Class1::PosChangesSumSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesSteps(InpArray, OutMas, Lag, StepStat::PosSum);
}
double Class1::PosChangesMinusNegChangesSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesSteps(InpArray, OutMas, Lag, StepStat::PosMinusNeg);
}

namespace {

// Selects which steps enter both the count and the sum of an average; the two must always use the
// same choice.
enum class StepAverage { Both, Falls, Rises };

// The plain path of the series averages, for an output as long as the input: per window the
// counts and sums of the steps as the step kernels form them, then their quotient. False
// (nothing written) where the element path must decide.
bool StepAverageSlots(StepAverage kind, const Variant& in, Variant& outMas, std::int32_t lag) {
  PlainPath path{outMas, {&in}};
  // A Lag below 2 is left to the element path, where the step kernels run their check and supply
  // the result code.
  if (!path || lag < 2) return false;
  const std::vector<double>& x = path.In(0);
  std::vector<double>& out = path.Slots();
  const std::size_t n = x.size(), l = static_cast<std::size_t>(lag);
  // Slot j is computed from the window ending at input j, which holds only for equal lengths. A
  // window longer than the series also goes to the element path.
  if (out.size() != n || l > n) return false;
  for (std::size_t j = 0; j < n; ++j) {
    if (j + 1 < l) {
      out[j] = mark::Null();
      continue;
    }
    std::int32_t rises = 0, falls = 0;
    double riseSum = 0, fallSum = 0;
    // Steps from the one ending at j down to the window's second value.
    for (std::size_t k = j; k + l >= j + 2; --k) {
      // The loop bound is written as k + l >= j + 2 because j - l + 2 could pass below zero in
      // unsigned arithmetic. For j = 4 and l = 3, k takes 4 and 3. Since j + 1 >= l here, k is at
      // least 1 and x[k - 1] exists.
      const double earlier = x[k - 1], later = x[k];
      if (later > earlier) {
        ++rises;
        riseSum = (riseSum + later) - earlier;
      }
      if (later < earlier) {
        ++falls;
        fallSum = (fallSum + later) - earlier;
      }
    }
    const std::int32_t count = kind == StepAverage::Both    ? rises + falls
                               : kind == StepAverage::Falls ? falls
                                                            : rises;
    // The fall sum comes first, as in the element path's pa::Add of the two sums.
    const double sum = kind == StepAverage::Both    ? fallSum + riseSum
                       : kind == StepAverage::Falls ? fallSum
                                                    : riseSum;
    // A window without counted steps stores an integer zero rather than a double 0.0, matching the
    // I2(0) written by the element path.
    out[j] = count == 0 ? mark::Integer(0) : sum / count;
  }
  return path.Commit();
}

}  // namespace

// The series averages: the kernels into 1-based working arrays as long as OutMas, then the
// element-wise quotient; the first Lag - 1 positions are Null.
#define TAVEX_SERIES_CALL(Kernel, Work)            \
  Variant Work(SafeArray::Vector(1, n));           \
  state_.ResultCode = Kernel(InpArray, Work, Lag); \
  if (state_.ResultCode != 0) return state_.ResultCode;

// Uses out positions from ob.lower on, while p counts from 1 through the work arrays: with
// ob.lower 0, p = 1 writes element 0. It takes ob, n, Lag and OutMas from the enclosing lambda and
// ends in a return, so it has to be the last statement there. Positions below Lag are skipped
// because the step kernels do not fill them.
#define TAVEX_SERIES_AVERAGE_WALK(CountExpr, SumExpr) \
  SafeArray& out = OutMas.Array();                    \
  for (std::int64_t p = 1; p <= n; ++p) {             \
    const std::int64_t at = ob.lower + p - 1;         \
    if (p < Lag) {                                    \
      Put(out, at, Variant::Null());                  \
      continue;                                       \
    }                                                 \
    const Variant count = CountExpr;                  \
    if (Holds(pa::Eq(count, I2(0))))                  \
      Put(out, at, I2(0));                            \
    else                                              \
      Put(out, at, pa::Div(SumExpr, count));          \
  }                                                   \
  return state_.ResultCode = 0;

// Works only inside the expressions handed to the walk, since it picks up that macro's loop
// variable p.
#define TAVEX_W(Work) El(Work.Array(), p)

// Tries the plain route first, then falls back to four step kernels and an element-wise quotient.
// The work arrays take the kernels' results, so the code here writes OutMas only after all four
// calls have succeeded; the first nonzero code ends the method.
double Class1::AvgChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const std::int32_t n = Narrow(ob.Count());
    if (StepAverageSlots(StepAverage::Both, InpArray, OutMas, Lag)) {
      const Bounds ib = BoundsOf(InpArray);
      // No kernel ran on this route, so the bounds are passed on here: those of the input, and 1
      // to n, which the work arrays would have had.
      NoteCheck(ib.lower, ib.upper, 1, n);
      return state_.ResultCode = 0;
    }
    TAVEX_SERIES_CALL(NegChangesSumSingle_, fallSums)
    TAVEX_SERIES_CALL(PosChangesSumSingle_, riseSums)
    TAVEX_SERIES_CALL(NegChangesSingle_, falls)
    TAVEX_SERIES_CALL(PosChangesSingle_, rises)
    TAVEX_SERIES_AVERAGE_WALK(pa::Add(TAVEX_W(rises), TAVEX_W(falls)),
                              pa::Add(TAVEX_W(fallSums), TAVEX_W(riseSums)))
  });
}

// Same two routes, with falls alone in sum and divisor. For 5, 3, 4, 1 and Lag 3 the outputs are
// Null, Null, -2 and -3.
double Class1::AvgNegChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const std::int32_t n = Narrow(ob.Count());
    if (StepAverageSlots(StepAverage::Falls, InpArray, OutMas, Lag)) {
      const Bounds ib = BoundsOf(InpArray);
      NoteCheck(ib.lower, ib.upper, 1, n);
      return state_.ResultCode = 0;
    }
    TAVEX_SERIES_CALL(NegChangesSumSingle_, fallSums)
    TAVEX_SERIES_CALL(NegChangesSingle_, falls)
    TAVEX_SERIES_AVERAGE_WALK(Variant(TAVEX_W(falls)), TAVEX_W(fallSums))
  });
}

// Rises alone. For 5, 3, 4, 1 and Lag 3 the outputs are Null, Null, 1 and 1, as the one rise lies
// in both windows.
double Class1::AvgPosChangeSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds ob = BoundsOf(OutMas);
    const std::int32_t n = Narrow(ob.Count());
    if (StepAverageSlots(StepAverage::Rises, InpArray, OutMas, Lag)) {
      const Bounds ib = BoundsOf(InpArray);
      NoteCheck(ib.lower, ib.upper, 1, n);
      return state_.ResultCode = 0;
    }
    TAVEX_SERIES_CALL(PosChangesSumSingle_, riseSums)
    TAVEX_SERIES_CALL(PosChangesSingle_, rises)
    TAVEX_SERIES_AVERAGE_WALK(Variant(TAVEX_W(rises)), TAVEX_W(riseSums))
  });
}

#undef TAVEX_SERIES_CALL
#undef TAVEX_SERIES_AVERAGE_WALK
#undef TAVEX_W

}  // namespace tavex
