// Simple and linear-weighted moving averages, and the moving sum in place.
#include <vector>

#include "core/fast_path.h"
#include "core/formulas.h"
#include "core/frame.h"
#include "core/plain.h"

namespace tavex {

using namespace detail;

namespace {

// The weighted average of `lag` elements from `first` on, kept as Variants.
Variant WeightedWindow(const SafeArray& in, std::int64_t first, std::int32_t lag) {
  // The explicit reference return type matters: without it the lambda would return a copy of the
  // Variant for every element read.
  return WeightedAverageOf<Variant>(lag, [&](std::int32_t k) -> const Variant& { return El(in, first + k); });
}

}  // namespace

// Averages only the first Lag elements, from the lower bound up: 2, 4, 9 with Lag 2 gives 3.
double Class1::MvAvg_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    double sum = 0;
    // The end of the window is computed in 64 bits, so a high lower bound plus Lag cannot
    // overflow.
    for (std::int64_t i = state_.InpLBound; i <= std::int64_t{state_.InpLBound} + Lag - 1; ++i)
      sum = AddToDouble(sum, El(in, i));
    Out = sum / Lag;
    return state_.ResultCode = 0;
  });
}

double Class1::LinWgtMvAvg_(Variant& InpArray, std::int32_t& Lag, double& Out) {
  Out = 0;
  return WindowFrame(Out, [&] {
    state_.CheckCode = MyProvErrorF_(InpArray, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    // The weighted average is formed entirely in Variant arithmetic and turned into a double once,
    // at the end.
    Out = pa::CDbl(WeightedWindow(InpArray.Array(), state_.InpLBound, Lag));
    return state_.ResultCode = 0;
  });
}

// Puts the average of each window at the position of the window's last value. The first Lag - 1
// output elements are not written here.
double Class1::MvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    const std::int64_t inL = state_.InpLBound, inU = state_.InpUBound;
    const std::int64_t outL = state_.OutLBound, outU = state_.OutUBound;

    // Window w (from 0) lands at outL + w + Lag - 1; the run stops when the window number
    // passes the output's upper bound, and a write past that bound fails with error 9.
    const std::int64_t windows = std::min(inU - Lag + 1 - inL + 1, outU - outL + 1);
    // The plain-number path, for outputs that take every window (a short one fails below).
    if (windows > 0 && FastPathEnabled() && &in != &out && out.Dimensions() == 1 &&
        outL + windows - 1 + Lag - 1 <= outU) {
      // Reaching this point means every window has a place. Input 1..5 with Lag 3 has three
      // windows landing on 3, 4 and 5; an output of 1..4 would miss the last one and goes to the
      // element loop instead. An output that is the input array itself is also kept out, as the
      // element loop reads values it has already replaced.
      const auto lag = static_cast<std::size_t>(Lag);
      // A Variant output takes the averages straight into its elements. Any other element type
      // gets them from a buffer through PutDouble, one by one.
      if (out.ElementType() == VarType::Variant) {
        if (MovingAverages(in, lag, static_cast<std::size_t>(windows),
                           out.MutableElements().subspan(lag - 1)))
          return state_.ResultCode = 0;
      } else if (ReadNumbers(in, Buffer(0))) {
        // A second buffer is needed because the first still holds the inputs the averages are
        // computed from.
        std::vector<double>& averages = Buffer(1);
        averages.resize(static_cast<std::size_t>(windows));
        if (WindowAverages(Buffer(0).data(), averages.size(), lag, averages.data())) {
          for (std::int64_t w = 0; w < windows; ++w)
            PutDouble(out, outL + w + Lag - 1, averages[static_cast<std::size_t>(w)]);
          return state_.ResultCode = 0;
        }
      }
    }
    std::int64_t k = outL;
    for (std::int64_t i = inL; i <= inU - Lag + 1; ++i) {
      if (k > outU) break;
      double sum = 0;
      // Each window is summed afresh. A running sum that adds one value and drops another would be
      // quicker but would carry rounding errors from window to window and change the results.
      for (std::int64_t m = i; m <= i + Lag - 1; ++m) sum = AddToDouble(sum, El(in, m));
      PutDouble(out, k + Lag - 1, sum / Lag);
      ++k;
    }
    return state_.ResultCode = 0;
  });
}

double Class1::LinWgtMvAvgSingle_(Variant& InpArray, Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    state_.CheckCode = MyProvError_(InpArray, OutMas, Lag);
    if (state_.CheckCode != 0) return state_.ResultCode = state_.CheckCode;
    const std::int64_t windows = std::min(std::int64_t{state_.InpKol} - Lag + 1,
                                          std::int64_t{state_.OutUBound} - state_.OutLBound + 1);
    // The last window is written at 0-based index windows + Lag - 2, so the output needs windows +
    // Lag - 1 elements. A shorter one is left to the element loop.
    if (PlainPath path{OutMas, {&InpArray}};
        path && windows + Lag - 1 <= static_cast<std::int64_t>(path.Out().size())) {
      const double* x = path.In(0).data();
      double* out = path.Out().data();
      const auto lag = static_cast<std::size_t>(Lag);
      for (std::size_t w = 0; w < static_cast<std::size_t>(windows); ++w)
        out[w + lag - 1] = WeightedAverageOf<double>(
            Lag, [&](std::int32_t k) { return x[w + static_cast<std::size_t>(k)]; });
      if (path.Commit()) return state_.ResultCode = 0;
    }
    const SafeArray& in = InpArray.Array();
    SafeArray& out = OutMas.Array();
    std::int64_t k = state_.OutLBound;
    for (std::int64_t i = state_.InpLBound; i <= std::int64_t{state_.InpUBound} - Lag + 1; ++i) {
      if (k > state_.OutUBound) break;
      // Stores the Variant as the weighted average produced it, with no conversion to double,
      // unlike the single-window method.
      Put(out, k + Lag - 1, WeightedWindow(in, i, Lag));
      ++k;
    }
    return state_.ResultCode = 0;
  });
}

// Replaces each value by the sum of the Lag values ending there; positions without a full window
// become 0, not Null. The series 1, 2, 3, 4 with Lag 2 becomes 0, 3, 5, 7. A Lag longer than the
// series therefore gives zeros throughout.
double Class1::SumSingle_(Variant& OutMas, std::int32_t& Lag) {
  return SeriesFrame(OutMas, [&] {
    const Bounds b = BoundsOf(OutMas);
    // The series is its own output: every sum is of the values as they were, each window
    // summed from its last point back.
    if (PlainPath path{OutMas, {}}) {
      std::vector<double>& x = path.Work();
      if (ReadPlain(OutMas, x)) {
        // Inputs and results sit in separate vectors here, so this loop may run upward, which the
        // element loop must not.
        std::vector<double>& out = path.Slots();
        const std::int64_t n = static_cast<std::int64_t>(x.size());
        std::uint64_t bad = 0;
        for (std::int64_t i = 0; i < n; ++i) {
          double sum = 0;
          if (i >= std::int64_t{Lag} - 1)
            for (std::int64_t m = i; m >= i - Lag + 1; --m) sum += x[static_cast<std::size_t>(m)];
          TrackFinite(bad, sum);
          out[static_cast<std::size_t>(i)] = sum;
        }
        // If a sum was not finite, nothing is committed and the element loop starts from the
        // unchanged values.
        if (bad == 0) {
          path.CommitChecked();
          return state_.ResultCode = 0;
        }
      }
    }
    SafeArray& a = OutMas.Array();
    // Runs downward because the sums overwrite their own inputs: a window reads only its own
    // position and lower ones, which still hold the original values. Going upward, 1, 2, 3 with
    // Lag 2 would add the new 0 instead of the old 1 at the second position.
    for (std::int64_t i = b.upper; i >= b.lower; --i) {
      double sum = 0;
      if (i >= std::int64_t{b.lower} + Lag - 1)
        for (std::int64_t m = i; m >= i - Lag + 1; --m) sum = AddToDouble(sum, El(a, m));
      PutDouble(a, i, sum);
    }
    return state_.ResultCode = 0;
  });
}

}  // namespace tavex
