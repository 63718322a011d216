// Indicator kernels per element: MvAvgSingle_, ExpMvAvgSingle_ and StdDevSingle_ on series of
// Doubles and on mixed series (Doubles with numeric texts and Integers, which take the
// element-by-element path), beside a plain loop that sums every window afresh in order, and
// beside a bare copy of the elements, the memory traffic the Variant series cannot avoid.
// Arguments: number of points, period.
//
// Below them, one series method of each family beside a plain in-order Double loop of the
// same definition (Family/<method> and Family/<method>:plain), n = 10,000, periods 14 and 200
// where the method takes one.
//
// At the end, the methods beside the published kernels of the same indicators (Peer/<method>
// and Peer/<method>:tulip): the same Double series, each kernel's whole call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "indicators.h"  // the peer's kernels (bench/peers/tulip)
#include "platform/automation/safearray.h"
#include "tavex/class1.h"

namespace pa = platform::automation;

namespace {

// Builds a repeatable series with no random numbers. Each step is 0.5 * sin(0.01 * i) + 0.01, so
// it lies between -0.49 and 0.51: the first value is 100.01 and the second about 100.025. The
// summed sine part swings between about 0 and 100 with a cycle of some 628 points, and the drift
// comes on top, so no value falls below 100 and divisions by a price are well defined.
std::vector<double> Prices(std::int64_t n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  double p = 100;
  for (std::int64_t i = 0; i < n; ++i) {
    p += std::sin(static_cast<double>(i) * 0.01) * 0.5 + 0.01;
    v[static_cast<std::size_t>(i)] = p;
  }
  return v;
}

// Wraps the prices in a 1-based Variant array. In a mixed series one element in ten is a text and
// one in ten an Integer, both cut to whole numbers: element 5 becomes the Integer 100 and element
// 10 the text "100", while the other eight in ten stay Doubles.
pa::Variant Series(std::int64_t n, bool mixed) {
  const std::vector<double> v = Prices(n);
  pa::SafeArray a = pa::SafeArray::Vector(1, static_cast<std::int32_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    // The array counts from 1 and the vector from 0, hence the shift by one.
    const double x = v[static_cast<std::size_t>(i - 1)];
    if (mixed && i % 10 == 0)
      a.At(i) = pa::Variant(std::to_string(static_cast<int>(x)));
    else if (mixed && i % 10 == 5)
      a.At(i) = pa::Variant(static_cast<std::int32_t>(x));
    else
      a.At(i) = pa::Variant(x);
  }
  return pa::Variant(std::move(a));
}

using Kernel = double (tavex::Class1::*)(pa::Variant&, pa::Variant&, std::int32_t&);

// Times one kernel, given as a pointer to member, on a series built before the loop. The output
// array is made once and written again on each pass, so its allocation is not timed. The kernels
// take the period by non-const reference, which is why it sits in a named local.
void RunKernel(benchmark::State& state, Kernel kernel, bool mixed) {
  const std::int64_t n = state.range(0);
  std::int32_t lag = static_cast<std::int32_t>(state.range(1));
  pa::Variant in = Series(n, mixed);
  pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(n)));
  tavex::Class1 c;
  for (auto _ : state) {
    // A kernel reports success as 0; any other code marks the run as failed instead of letting its
    // time pass for a result.
    const double code = (c.*kernel)(in, out, lag);
    if (code != 0) state.SkipWithError("kernel failed");
    benchmark::DoNotOptimize(out);
  }
  // The rate is n times the iterations over the elapsed time, and kInvert turns it into seconds
  // per element, which the console shows with an SI prefix. A pass of 1 ms over 10,000 points
  // gives 1e-7 s, shown as 100n.
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same window sums as MvAvgSingle_, one window after another, each summed in order.
void PlainWindowLoop(benchmark::State& state) {
  // The work grows with n times the period, since nothing is carried over from one window to the
  // next.
  const std::int64_t n = state.range(0);
  const std::int64_t lag = state.range(1);
  const std::vector<double> x = Prices(n);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    // The window starting at i stores its mean at its last index. With n = 10,000 and a period of
    // 14 there are 9,987 windows, the first of them lands in out[13], and out[0] to out[12] keep
    // their initial zeros.
    for (std::int64_t i = 0; i + lag <= n; ++i) {
      double sum = 0;
      for (std::int64_t k = i; k < i + lag; ++k) sum += x[static_cast<std::size_t>(k)];
      out[static_cast<std::size_t>(i + lag - 1)] = sum / static_cast<double>(lag);
    }
    // Giving the pointer away and then clobbering memory makes the compiler treat the stored
    // values as read, so it cannot drop the loop as dead work.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall-clock time: long series of MvAvgSingle_ are computed by several threads, whose work the
// calling thread's CPU time would leave out.
void Args(benchmark::internal::Benchmark* b) {
  // The pair order is what the benchmark bodies rely on: range(0) is the number of points and
  // range(1) the period. The two loops give four runs, from 10,000 points with period 14 to
  // 1,000,000 points with period 200.
  for (std::int64_t n : {10000, 1000000})
    for (std::int64_t lag : {14, 200}) b->Args({n, lag});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// BENCHMARK takes a function whose sole parameter is the state, so each of these wrappers fixes
// the kernel and the kind of series.
void MvAvgSingleDoubles(benchmark::State& s) { RunKernel(s, &tavex::Class1::MvAvgSingle_, false); }
void MvAvgSingleMixed(benchmark::State& s) { RunKernel(s, &tavex::Class1::MvAvgSingle_, true); }
void ExpMvAvgSingleDoubles(benchmark::State& s) { RunKernel(s, &tavex::Class1::ExpMvAvgSingle_, false); }
void ExpMvAvgSingleMixed(benchmark::State& s) { RunKernel(s, &tavex::Class1::ExpMvAvgSingle_, true); }
void StdDevSingleDoubles(benchmark::State& s) { RunKernel(s, &tavex::Class1::StdDevSingle_, false); }
void StdDevSingleMixed(benchmark::State& s) { RunKernel(s, &tavex::Class1::StdDevSingle_, true); }

// The memory traffic of the Double path alone: every input Variant's 16 bytes copied into the
// output, as a plain byte copy (the elements are Doubles, which own nothing). At large n this,
// not the arithmetic, bounds MvAvgSingle_.
void VariantBytesCopy(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  pa::Variant in = Series(n, false);
  pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(n)));
  // Every destination element becomes a Double before the raw copy, so the bytes overwritten later
  // own no resource that would be lost, and the memory has already been touched when timing
  // starts.
  for (auto& e : out.Array().MutableElements()) e = pa::Variant(0.0);
  const auto src = in.Array().Elements();
  const auto dst = out.Array().MutableElements();
  for (auto _ : state) {
    // The casts to void* state that a bytewise copy of a class type is intended. Both arrays were
    // made with n elements, so the source's byte count also fits the destination.
    std::memcpy(static_cast<void*>(dst.data()), static_cast<const void*>(src.data()), src.size_bytes());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(PlainWindowLoop)->Apply(Args);
// Takes just the number of points, because a copy has no period, and keeps the default CPU time,
// because the copy runs on the calling thread.
BENCHMARK(VariantBytesCopy)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(MvAvgSingleDoubles)->Apply(Args);
BENCHMARK(MvAvgSingleMixed)->Apply(Args);
BENCHMARK(ExpMvAvgSingleDoubles)->Apply(Args);
BENCHMARK(ExpMvAvgSingleMixed)->Apply(Args);
BENCHMARK(StdDevSingleDoubles)->Apply(Args);
BENCHMARK(StdDevSingleMixed)->Apply(Args);

// ---- One series method of each family beside its plain loop.

namespace families {

// Fixed for the whole family group, so that the one benchmark argument is free to carry the
// period. Output arrays and the per-element counter are sized from it.
constexpr std::int64_t kPoints = 10000;

// Holds the same bars twice, as plain Doubles for the loops and as Variant arrays for the methods,
// so that both sides of a pair compute from equal values.
struct Data {
  std::vector<double> close, high, low;
  pa::Variant vclose, vhigh, vlow;
};

// Copies element i of the vector to position i + 1 of the array, whose lower bound is 1.
pa::Variant AsVariants(const std::vector<double>& v) {
  pa::SafeArray a = pa::SafeArray::Vector(1, static_cast<std::int32_t>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a.At(static_cast<std::int32_t>(i + 1)) = pa::Variant(v[i]);
  return pa::Variant(std::move(a));
}

// Built on the first call and shared from then on; callers must treat it as read-only. The name
// hides the generator of the same name in this scope, so the generator is called as ::Prices.
const Data& Prices() {
  static const Data d = [] {
    Data r;
    r.close = ::Prices(kPoints);
    for (std::size_t i = 0; i < r.close.size(); ++i) {
      // The high lies 0.5 to 1.5 above the close and the low 0.5 to 1.5 below it, so a bar's range
      // is between 1 and 3 and never zero. The sine and cosine run at different speeds, which
      // varies the range from bar to bar. Bar 0 has close 100.01, high 101.01 and low 98.51.
      r.high.push_back(r.close[i] + 1 + 0.5 * std::sin(static_cast<double>(i) * 0.7));
      r.low.push_back(r.close[i] - 1 - 0.5 * std::cos(static_cast<double>(i) * 0.3));
    }
    r.vclose = AsVariants(r.close);
    r.vhigh = AsVariants(r.high);
    r.vlow = AsVariants(r.low);
    return r;
  }();
  return d;
}

using MethodCall = std::function<double(tavex::Class1&, pa::Variant& out, std::int32_t lag)>;
using PlainLoop = std::function<void(const Data&, std::vector<double>& out, std::int32_t lag)>;

// Shared by the method and the plain runs, so the two figures of a pair are formed in the same
// way.
void Report(benchmark::State& state) {
  state.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(kPoints),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs one method over the shared series. The argument is read as the period even for a method
// without one; such a row is registered with 0 and its call ignores the value.
void RunMethod(benchmark::State& state, const MethodCall& call) {
  const auto lag = static_cast<std::int32_t>(state.range(0));
  pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(kPoints)));
  tavex::Class1 c;
  for (auto _ : state) {
    if (call(c, out, lag) != 0) state.SkipWithError("method failed");
    benchmark::DoNotOptimize(out);
  }
  Report(state);
}

// The output starts as zeros and is kept between passes. The loops write from the first point
// where their indicator is defined, so the leading elements stay zero.
void RunPlain(benchmark::State& state, const PlainLoop& loop) {
  const auto lag = static_cast<std::int32_t>(state.range(0));
  std::vector<double> out(static_cast<std::size_t>(kPoints));
  const Data& d = Prices();
  for (auto _ : state) {
    loop(d, out, lag);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}

// The exponential average as ExpMvAvgSingle_ defines it.
void Ema(const double* x, std::size_t n, std::int32_t lag, double* out) {
  // A period of 14 gives alpha = 2 / 15, about 0.133, and keeps about 0.867 of the previous
  // average.
  const double alpha = 2.0 / (lag + 1.0), keep = 1.0 - alpha;
  // The run is seeded with the first value, so x must hold at least one element.
  double e = x[0];
  out[0] = 0;
  for (std::size_t p = 1; p < n; ++p) {
    e = keep * e + alpha * x[p];
    // The average is updated from the second point on, but it is reported only once lag points
    // have been seen: with a period of 14, out[0] to out[12] are 0 and out[13] is the first value.
    out[p] = static_cast<std::int32_t>(p) + 1 < lag ? 0 : e;
  }
}

// Takes a pointer to the newest element and reads backwards, so lag elements must exist up to and
// including it. The divisor is lag, not lag - 1: for the window 1, 3 the mean is 2, each square
// contributes 1 / 2, and the result is 1.
double WindowDev(const double* end, std::int32_t lag) {
  double s = 0;
  for (std::int32_t k = 0; k < lag; ++k) s += end[-k];
  const double mean = s / lag;
  double t = 0;
  // Each square is divided by lag before it is added, which rounds differently from one division
  // of the finished sum.
  for (std::int32_t k = 0; k < lag; ++k) t += ((end[-k] - mean) * (end[-k] - mean)) / lag;
  return std::sqrt(t);
}

// Pairs a method call with a loop for the same values. The method text becomes the benchmark name
// and is also the key by which CallOf finds the call again, so renaming a row affects both. The
// periods flag chooses between runs at 14 and 200 and a single run with argument 0.
struct Family {
  const char* method;
  bool periods;
  MethodCall call;
  PlainLoop plain;
};

// The averages, changes and highs of the closing prices.
std::vector<Family> CloseFamilies() {
  using tavex::Class1;
  using V = pa::Variant;
  return {
      {"LinWgtMvAvgSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         // The methods take their input by non-const reference, so the shared const series has to
         // be cast. The same Variants feed the other rows, so a method that changed its input
         // would change the data of later benchmarks too.
         return c.LinWgtMvAvgSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The sum of the weights 1 to lag, 105 for a period of 14. The cast comes first so that
         // the product is formed in Doubles.
         const double den = static_cast<double>(lag) * (lag + 1) / 2;
         for (std::size_t w = 0; w + lag <= d.close.size(); ++w) {
           double num = 0;
           // The oldest value of the window has weight 1 and the newest has weight lag: closes 10,
           // 11, 13 with period 3 give (10 + 22 + 39) / 6, about 11.83.
           for (std::int32_t k = 0; k < lag; ++k) num += (k + 1) * d.close[w + k];
           out[w + lag - 1] = num / den;
         }
       }},
      {"ExpMvAvgSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.ExpMvAvgSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         Ema(d.close.data(), d.close.size(), lag, out.data());
       }},
      {"LagValueSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.LagValueSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The first lag points have no earlier partner and are left alone; out[lag] receives
         // close[0].
         for (std::size_t p = static_cast<std::size_t>(lag); p < d.close.size(); ++p)
           out[p] = d.close[p - lag];
       }},
      {"MvAvgDiffSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         std::int32_t half = lag / 2;
         return c.MvAvgDiffSingle_(const_cast<V&>(Prices().vclose), out, lag, half);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // Integer division gives 7 for a period of 14 and 100 for 200. The period must be at
         // least 2, or the short average would divide by zero.
         const std::int32_t half = lag / 2;
         for (std::size_t e = static_cast<std::size_t>(lag) - 1; e < d.close.size(); ++e) {
           double a = 0, b = 0;
           // For the first window e is lag - 1, so e - lag wraps round in size_t and the + 1
           // brings it back to 0. Reordering is harmless, but a signed check on the middle term
           // would not be.
           for (std::int32_t k = 0; k < lag; ++k) a += d.close[e - lag + 1 + k];
           for (std::int32_t k = 0; k < half; ++k) b += d.close[e - half + 1 + k];
           // The long average minus the short one, so rising prices give a negative value. With
           // closes rising by 1 a bar and a period of 14, the averages trail the last close by 6.5
           // and 3, and the result is -3.5.
           out[e] = a / lag - b / half;
         }
       }},
      {"ChangeSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.ChangeSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The period counts the points of the window, not the steps between them: with 14,
         // out[13] is close[13] - close[0], a difference over 13 steps.
         for (std::size_t j = static_cast<std::size_t>(lag) - 1; j < d.close.size(); ++j)
           out[j] = d.close[j] - d.close[j - lag + 1];
       }},
      {"PosChangesSumSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.PosChangesSumSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         for (std::size_t j = static_cast<std::size_t>(lag) - 1; j < d.close.size(); ++j) {
           double s = 0;
           // Walks from the newest pair to the oldest, comparing lag - 1 pairs, and stops before k
           // - 1 could leave the window. Closes 10, 12, 11 with period 3 add nothing for 12 to 11
           // and 2 for 10 to 12, so the sum is 2.
           for (std::size_t k = j; k > j - lag + 1; --k)
             if (d.close[k] > d.close[k - 1]) s = (s + d.close[k]) - d.close[k - 1];
           out[j] = s;
         }
       }},
      {"HighValSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.HighValSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         for (std::size_t j = static_cast<std::size_t>(lag) - 1; j < d.close.size(); ++j) {
           double h = d.close[j];
           // Scans the whole window again at each bar, with the current bar included, so the cost
           // is n times the period.
           for (std::size_t k = j - lag + 1; k <= j; ++k) h = std::max(h, d.close[k]);
           out[j] = h;
         }
       }},
      {"PerformanceSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         return c.PerformanceSingle_(const_cast<V&>(Prices().vclose), out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         const double base = d.close[0];
         // The absolute value drops the direction: with a first close of 100, both 90 and 110 give
         // 10. Point 0 is the base itself and is not written.
         for (std::size_t t = 1; t < d.close.size(); ++t) out[t] = std::fabs(100 - d.close[t] * 100 / base);
       }},
      {"Tema_", true,
       [](Class1& c, V& out, std::int32_t lag) { return c.Tema_(const_cast<V&>(Prices().vclose), out, lag); },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The number of leading points that an exponential average leaves at 0, which is 13 for a
         // period of 14.
         const std::size_t n = d.close.size(), back = static_cast<std::size_t>(lag) - 1;
         // Static so that their memory is kept between passes; after the first call the resizes
         // need no new allocation.
         static std::vector<double> s1, s2, s3;
         s1.resize(n);
         s2.resize(n);
         s3.resize(n);
         Ema(d.close.data(), n, lag, s1.data());
         // Skips the leading zeros of s1, so that the second average is seeded with a real value.
         // Index q of s2 therefore belongs to bar q + back, and index q of s3 to bar q + 2 * back.
         Ema(s1.data() + back, n - back, lag, s2.data());
         Ema(s2.data() + back, n - 2 * back, lag, s3.data());
         // Three chained averages each need back more points, so the first result is at 39 for a
         // period of 14 and at 597 for 200. The offsets in the formula line the three runs up on
         // the same bar p.
         for (std::size_t p = 3 * back; p < n; ++p)
           out[p] = (3 * s1[p] - 3 * s2[p - back]) + s3[p - 2 * back];
       }},
  };
}

// The families that read the bars' highs and lows: trend, stops, ranges and retracements.
std::vector<Family> RangeFamilies() {
  using tavex::Class1;
  using V = pa::Variant;
  return {
      {"VHFAll1Single_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         V pr(std::int16_t{0});
         return c.VHFAll1Single_(const_cast<V&>(Prices().vclose), out, lag, pr);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const std::vector<double>& x = d.close;
         double s = 0;
         // Preloads the first lag - 1 absolute changes, one fewer than a full window, because the
         // loop adds the newest change before it divides.
         for (std::int32_t p = 1; p < lag; ++p) s += std::fabs(x[p] - x[p - 1]);
         for (std::size_t p = static_cast<std::size_t>(lag); p < x.size(); ++p) {
           double h = x[p], l = x[p];
           // The high and low come from lag points, while the sum below them covers lag changes
           // and so reaches back one point further.
           for (std::size_t k = p + 1 - lag; k <= p; ++k) {
             h = std::max(h, x[k]);
             l = std::min(l, x[k]);
           }
           // Add, use, then drop: with period 2 at p = 2 the sum gains |x[2] - x[1]|, is used with
           // |x[1] - x[0]| still in it, and then loses the latter. Moving the subtraction above
           // the division would shorten the window by one change.
           s += std::fabs(x[p] - x[p - 1]);
           out[p] = (h - l) / s;
           s -= std::fabs(x[p - lag + 1] - x[p - lag]);
         }
       }},
      {"ParabolicSARIndicatorSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         bool expert = false;
         return c.ParabolicSARIndicatorSingle_(const_cast<V&>(Prices().vhigh), const_cast<V&>(Prices().vlow),
                                               out, V(0.02), V(0.2), expert);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         const std::vector<double>&h = d.high, &l = d.low;
         // The state is seeded from the first five bars as if in an uptrend: the stop is their
         // lowest low and the extreme point their highest high. The first stop is written at bar
         // 5, so the series needs at least five bars.
         double sar = *std::min_element(l.begin(), l.begin() + 5),
                ep = *std::max_element(h.begin(), h.begin() + 5);
         int dir = 1, before = 1;
         double af = ep > 0 ? 0.02 : 0;
         for (std::size_t p = 5; p < h.size(); ++p) {
           // The limits come from the two bars before p, so the stop of bar p does not depend on
           // bar p's own prices.
           const double low = std::min(l[p - 2], l[p - 1]), high = std::max(h[p - 2], h[p - 1]);
           // dir was set at the end of the previous bar. If it turned there, the stop jumps to the
           // extreme point of the trend that has just ended instead of being moved by the
           // acceleration.
           if (dir != before) {
             sar = ep;
           } else {
             // Moves the stop a fraction af of the way to the extreme point: from 100 with the
             // extreme at 110 and af = 0.02 it goes to 100.2.
             const double x = sar + (ep - sar) * af;
             // In an uptrend the stop may not pass above the lower of the two earlier lows; in a
             // downtrend it may not fall below the higher of the two earlier highs.
             sar = dir == 1 ? (x >= low ? low : x) : (x <= high ? high : x);
           }
           out[p] = sar;
           // Keeps the extreme point from before this bar, since the acceleration grows only when
           // the bar sets a new one.
           const double ep0 = ep;
           ep = dir == 1 ? std::max(ep, h[p]) : std::min(ep, l[p]);
           // Must be saved before dir is reassigned, because the comparison of the two is how a
           // turn is recognised, both for af below and for the stop of the next bar.
           before = dir;
           // Touching the stop ends either trend: an uptrend lasts while the low is strictly above
           // it, and a downtrend ends as soon as the high reaches it.
           dir = dir == 1 ? (l[p] > sar ? 1 : -1) : (h[p] >= sar ? 1 : -1);
           const double grown = (dir == 1 ? ep > ep0 : ep < ep0) ? af + 0.02 : af;
           // A turn resets the acceleration to 0.02. Otherwise it grows by 0.02 for each new
           // extreme and is held at 0.2.
           af = std::min(dir != before ? 0.02 : grown, 0.2);
         }
       }},
      {"MedianPriceSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         return c.MedianPriceSingle_(const_cast<V&>(Prices().vhigh), const_cast<V&>(Prices().vlow), out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         for (std::size_t k = 0; k < d.high.size(); ++k) out[k] = (d.high[k] + d.low[k]) / 2;
       }},
      {"HiLoClAll1Single_ Pr 4", false,
       [](Class1& c, V& out, std::int32_t) {
         V pr(std::int16_t{4}), name;
         return c.HiLoClAll1Single_(const_cast<V&>(Prices().vhigh), const_cast<V&>(Prices().vlow),
                                    const_cast<V&>(Prices().vclose), out, pr, name);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         // Twice the mean of high, low and close, minus the low: high 12, low 8 and close 10 give
         // 10 * 2 - 8 = 12.
         for (std::size_t k = 0; k < d.high.size(); ++k)
           out[k] = ((d.high[k] + d.low[k]) + d.close[k]) / 3 * 2 - d.low[k];
       }},
      {"ClHiLoAll2Single_ ATR", true,
       [](Class1& c, V& out, std::int32_t lag) {
         V pr(std::int16_t{2});
         return c.ClHiLoAll2Single_(const_cast<V&>(Prices().vclose), const_cast<V&>(Prices().vhigh),
                                    const_cast<V&>(Prices().vlow), out, lag, pr);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         static std::vector<double> w;
         w.resize(d.high.size());
         // Bar 0 has no previous close, so its range is simply high minus low; the later bars take
         // the largest of three distances, which also counts a gap from the previous close.
         w[0] = d.high[0] - d.low[0];
         for (std::size_t i = 1; i < w.size(); ++i)
           w[i] = std::max({d.high[i] - d.low[i], std::fabs(d.close[i - 1] - d.high[i]),
                            std::fabs(d.close[i - 1] - d.low[i])});
         double s = 0;
         for (std::int32_t k = 0; k < lag; ++k) s += w[k];
         // The first value is the plain mean of the first lag ranges, stored at the last bar it
         // covers.
         double prev = out[lag - 1] = s / lag;
         // The smoothing weights are fixed at 13 and 1 out of 14. The period sets only the length
         // and position of the starting mean, so a run with 200 starts later but is smoothed in
         // the same way.
         for (std::size_t i = static_cast<std::size_t>(lag); i < w.size(); ++i)
           out[i] = prev = (w[i] + prev * 13) / 14;
       }},
      {"FibonacciRetracementSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         return c.FibonacciRetracementSingle_(const_cast<V&>(Prices().vhigh), const_cast<V&>(Prices().vlow),
                                              const_cast<V&>(Prices().vclose), out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         // The extremes are taken over the whole series, so the cost grows with n although the
         // result is just six numbers.
         const double h = *std::max_element(d.high.begin(), d.high.end());
         const double l = *std::min_element(d.low.begin(), d.low.end());
         const double r = h - l;
         // Elements 0 to 5 hold the levels from the lowest low to the highest high; the rest of
         // the output is untouched. A low of 100 and a high of 200 give 100, 123.6, 138.2, 150,
         // 161.8 and 200.
         out[0] = l, out[1] = r * 0.236 + l, out[2] = r * 0.382 + l, out[3] = r * 0.5 + l,
         out[4] = r * 0.618 + l, out[5] = h;
       }},
  };
}

// The bands, volatilities and the rest.
std::vector<Family> BandFamilies() {
  using tavex::Class1;
  using V = pa::Variant;
  return {
      {"BollingerBandSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         // Must agree with the factor 2 written into the plain loop below.
         V dev(2.0);
         return c.BollingerBandSingle_(const_cast<V&>(Prices().vclose), out, lag, dev);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         for (std::size_t e = static_cast<std::size_t>(lag) - 1; e < d.close.size(); ++e) {
           double s = 0;
           for (std::size_t k = e + 1 - lag; k <= e; ++k) s += d.close[k];
           // The mean plus two deviations, that is, the upper band. WindowDev forms its own mean
           // again from the same lag closes, reading back from the pointer to bar e.
           out[e] = s / lag + 2 * WindowDev(d.close.data() + e, lag);
         }
       }},
      {"HistoricalVolatilitySingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.HistoricalVolatilitySingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         static std::vector<double> r;
         const std::size_t n = d.close.size();
         r.assign(n, 0.0);
         // r[p] holds the change from bar p to bar p + 1, so there is one change fewer than there
         // are closes, and the last element stays 0.
         for (std::size_t p = 0; p + 1 < n; ++p) r[p] = std::log(d.close[p + 1] / d.close[p]);
         // Scales the deviation of one-bar log returns to 365 bars and to percent, a factor of
         // about 1910.5.
         const double k = std::sqrt(365.0) * 100;
         // The window ends at r[p - 1], the change that leads into bar p. A full window of lag
         // changes needs lag + 1 closes, hence the start at p = lag.
         for (std::size_t p = static_cast<std::size_t>(lag); p < n; ++p)
           out[p] = k * WindowDev(r.data() + p - 1, lag);
       }},
      {"ColesAll1Single_ Pr 5", false,
       [](Class1& c, V& out, std::int32_t) {
         V pr(std::int16_t{5});
         return c.ColesAll1Single_(const_cast<V&>(Prices().vhigh), const_cast<V&>(Prices().vclose), out, pr);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         static std::vector<double> e;
         e.resize(d.close.size());
         // The period 13 is part of this row, which takes none from the benchmark. The loop after
         // it starts at 12, the first index for which Ema reports a value.
         Ema(d.close.data(), d.close.size(), 13, e.data());
         for (std::size_t p = 12; p < e.size(); ++p) out[p] = d.high[p] - e[p];
       }},
      {"UlcerIndexSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         return c.UlcerIndexSingle_(const_cast<V&>(Prices().vclose), out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         // m is the highest close so far and q the running sum of squared percentage falls from
         // it, so a single pass is enough.
         double m = d.close[0], q = 0;
         for (std::size_t p = 1; p < d.close.size(); ++p) {
           m = std::max(m, d.close[p]);
           const double r = 100 * ((d.close[p] - m) / m);
           q += r * r;
           // The divisor is the number of bars after the first. Closes 100, 90, 95 give falls of
           // 10 and 5 percent, so the values are 10 and then sqrt(125 / 2), about 7.91.
           out[p] = std::sqrt(q / static_cast<double>(p));
         }
       }},
      {"LagMvAvgSingle_ Lag 5", true,
       [](Class1& c, V& out, std::int32_t lag) {
         std::int32_t moved = 5;
         return c.LagMvAvgSingle_(const_cast<V&>(Prices().vclose), out, moved, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The average of the window ending at e is stored five bars later: with period 14 the
         // first one, over bars 0 to 13, goes to out[18]. The condition on e + 5 ends the loop
         // before the shifted index leaves the array.
         for (std::size_t e = static_cast<std::size_t>(lag) - 1; e + 5 < d.close.size(); ++e) {
           double s = 0;
           for (std::size_t k = e + 1 - lag; k <= e; ++k) s += d.close[k];
           out[e + 5] = s / lag;
         }
       }},
      {"AvgChangeSingle_", true,
       [](Class1& c, V& out, std::int32_t lag) {
         return c.AvgChangeSingle_(const_cast<V&>(Prices().vclose), out, lag);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const std::vector<double>& x = d.close;
         for (std::size_t j = static_cast<std::size_t>(lag) - 1; j < x.size(); ++j) {
           // Unchanged pairs are not counted, so the divisor is the number of actual moves. Closes
           // 10, 12, 12, 11 with period 4 give a rise of 2, a fall of -1 and a count of 2, so the
           // result is 0.5.
           int count = 0;
           double rises = 0, falls = 0;
           for (std::size_t k = j; k > j + 1 - lag; --k) {
             if (x[k] > x[k - 1]) ++count, rises = (rises + x[k]) - x[k - 1];
             if (x[k] < x[k - 1]) ++count, falls = (falls + x[k]) - x[k - 1];
           }
           // A window without any move has a count of 0 and gives 0 instead of a division by zero.
           out[j] = count ? (falls + rises) / count : 0;
         }
       }},
      {"EnvelopeSingle_ M 5%", true,
       [](Class1& c, V& out, std::int32_t lag) {
         V method("M"), percent(std::int16_t{5});
         return c.EnvelopeSingle_(method, const_cast<V&>(Prices().vclose), out, lag, percent);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         for (std::size_t e = static_cast<std::size_t>(lag) - 1; e < d.close.size(); ++e) {
           double s = 0;
           for (std::size_t k = e + 1 - lag; k <= e; ++k) s += d.close[k];
           // The factor 1.05 corresponds to the 5 passed to the method as percent: an average of
           // 100 gives 105.
           out[e] = 1.05 * (s / lag);
         }
       }},
      {"DeMarksPivotPointsSingle_", false,
       [](Class1& c, V& out, std::int32_t) {
         // The closes are passed as the first series as well as the last. The plain loop needs a
         // single weighting for that, (l + h) + 2 * close, the same one that the DMRKmaxSingle_
         // row uses when open and close are equal.
         return c.DeMarksPivotPointsSingle_(const_cast<V&>(Prices().vclose), const_cast<V&>(Prices().vhigh),
                                            const_cast<V&>(Prices().vlow), const_cast<V&>(Prices().vclose),
                                            out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         const double h = *std::max_element(d.high.begin(), d.high.end());
         const double l = *std::min_element(d.low.begin(), d.low.end());
         // Extremes of the whole series and the last close feed three results. A high of 110, a
         // low of 90 and a close of 100 make x = 400 and the values 110, 100 and 90.
         const double x = (l + h) + 2 * d.close.back();
         out[0] = x / 2 - l, out[1] = x / 4, out[2] = x / 2 - h;
       }},
  };
}

// Every family, in the order the benchmarks are registered.
std::vector<Family> Families() {
  std::vector<Family> all = CloseFamilies();
  for (auto part : {RangeFamilies(), BandFamilies()}) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Initialising this constant registers the benchmarks before main starts. The lambdas copy the
// call and the loop out of the row, because the table is a temporary that is gone by the time the
// benchmarks run.
const bool registered = [] {
  for (const Family& f : Families()) {
    auto* a = benchmark::RegisterBenchmark((std::string("Family/") + f.method).c_str(),
                                           [call = f.call](benchmark::State& s) { RunMethod(s, call); });
    auto* b = benchmark::RegisterBenchmark((std::string("Family/") + f.method + ":plain").c_str(),
                                           [loop = f.plain](benchmark::State& s) { RunPlain(s, loop); });
    for (auto* r : {a, b}) {
      // RunMethod and RunPlain read range(0) in any case, so a row without a period still needs
      // one argument, 0.
      if (f.periods)
        r->Arg(14)->Arg(200);
      else
        r->Arg(0);
      r->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace families

// ---- The oscillator families beside their plain loops (Family/<method>, n = 10,000), and
// DMIADX20Single_ at growing lengths beside its definition's loop (Growth/DMIADX20Single_/<n>):
// every value is its own exponential run over the bars so far, so the time per point grows with
// n in both.

namespace oscillator_families {

using families::Data;
using families::MethodCall;
using families::PlainLoop;
using families::Prices;

// Turns summed rises u and falls d into an index from 0 to 100. With no falls it is 100, or 50 if
// there were no rises either, which avoids the division by zero. For u = 3 and d = 1 it is 100 -
// 100 / 4 = 75.
double Rsi(double u, double d) { return d == 0 ? (u == 0 ? 50 : 100) : 100 - 100 / (u / d + 1); }

// Unlike a Family, a row here lists its own periods; a row that gives none runs with 14 alone.
struct Row {
  const char* method;
  MethodCall call;
  PlainLoop plain;
  std::vector<std::int64_t> periods = {14};
};

struct OpenSeries {
  std::vector<double> x;
  pa::Variant v;
};

const OpenSeries& Opens() {
  static const OpenSeries o = [] {
    OpenSeries r;
    const std::vector<double>& close = Prices().close;
    r.x.push_back(close[0]);
    // Each open is the close of the bar before, and bar 0 opens at its own close. Leaving out the
    // last close keeps the series as long as the others.
    r.x.insert(r.x.end(), close.begin(), close.end() - 1);
    r.v = families::AsVariants(r.x);
    return r;
  }();
  return o;
}

// The table of the oscillators, one row a method beside its plain loop.
// NOLINTNEXTLINE(readability-function-size): a table
std::vector<Row> Rows() {
  using tavex::Class1;
  using V = pa::Variant;
  // These are references into the function-static Data, so the lambdas that capture them with [&]
  // stay valid after Rows returns. Local copies in their place would dangle.
  V& close = const_cast<V&>(Prices().vclose);
  V& high = const_cast<V&>(Prices().vhigh);
  V& low = const_cast<V&>(Prices().vlow);
  return {
      {"MomentumSingle_",
       [&](Class1& c, V& out, std::int32_t lag) { return c.MomentumSingle_(close, out, lag); },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         // The close as a percentage of the close lag bars earlier: 110 after 100 gives 110. A
         // zero base gives 0.
         for (std::size_t p = static_cast<std::size_t>(lag); p < d.close.size(); ++p)
           out[p] = d.close[p - lag] == 0 ? 0 : d.close[p] * 100 / d.close[p - lag];
       }},
      {"StochasticOscillatorSingle_ slowing 3",
       [&](Class1& c, V& out, std::int32_t lag) {
         std::int32_t slowing = 3;
         return c.StochasticOscillatorSingle_(high, low, close, out, lag, slowing);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const std::size_t n = d.close.size(), w = static_cast<std::size_t>(lag);
         static std::vector<double> dist, range;
         dist.assign(n, 0);
         range.assign(n, 0);
         // Stores the two parts of the ratio for each full window, the close's distance from the
         // lowest low and the height of the window, so that they can be summed separately below.
         for (std::size_t t = w - 1; t < n; ++t) {
           double hi = d.high[t], lo = d.low[t];
           for (std::size_t k = t + 1 - w; k <= t; ++k)
             hi = std::max(hi, d.high[k]), lo = std::min(lo, d.low[k]);
           dist[t] = d.close[t] - lo;
           range[t] = hi - lo;
         }
         // Values start at bar w + 3, which is 17 for a period of 14, and that bar uses the stored
         // parts of bars 15 to 17.
         for (std::size_t t = w + 3; t < n; ++t) {
           double a = 0, b = 0;
           // The slowing of 3 divides a sum by a sum; it does not average three ratios. Distances
           // 1, 2, 3 over heights 4, 4, 4 give 100 * 6 / 12 = 50.
           for (std::size_t k = t - 2; k <= t; ++k) a += dist[k], b += range[k];
           out[t] = b != 0 ? 100 * (a / b) : 0;
         }
       }},
      {"WilderRSISingle_",
       [&](Class1& c, V& out, std::int32_t lag) { return c.WilderRSISingle_(close, out, lag); },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const std::vector<double>& x = d.close;
         double u = 0, l = 0;
         // The first lag changes are summed, not averaged. Rsi uses just the quotient of the two
         // sums, so a common divisor would cancel out.
         for (std::int32_t k = 1; k <= lag; ++k) {
           const double c = x[k] - x[k - 1];
           u += c > 0 ? c : 0;
           l += c < 0 ? -c : 0;
         }
         out[lag] = Rsi(u, l);
         for (std::size_t p = static_cast<std::size_t>(lag) + 1; p < x.size(); ++p) {
           const double c = x[p] - x[p - 1];
           // Each step takes away one part in lag of the sum and adds the new change in full: with
           // period 14, a sum of 28 and a rise of 1 give 26 + 1 = 27.
           u = (lag - 1) * u / lag + (c > 0 ? c : 0);
           l = (lag - 1) * l / lag + (c < 0 ? -c : 0);
           out[p] = Rsi(u, l);
         }
       }},
      {"UltimateOscillatorSingle_",
       [&](Class1& c, V& out, std::int32_t) { return c.UltimateOscillatorSingle_(high, low, close, out); },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         static std::vector<double> bp, tr;
         const std::size_t n = d.close.size();
         bp.assign(n, 0);
         tr.assign(n, 0);
         // Bar 0 has no previous close, so both of its parts stay 0 and the windows below leave it
         // out.
         for (std::size_t i = 1; i < n; ++i) {
           const double pc = d.close[i - 1];
           bp[i] = d.close[i] - std::min(d.low[i], pc);
           tr[i] = std::max(d.high[i], pc) - std::min(d.low[i], pc);
         }
         // The quotient of the two sums over the p bars ending at i, not a mean of quotients.
         const auto avg = [&](std::size_t i, std::size_t p) {
           double b = 0, t = 0;
           for (std::size_t k = i + 1 - p; k <= i; ++k) b += bp[k], t += tr[k];
           return b / t;
         };
         // Starts at 28 because the longest window then covers bars 1 to 28. The weights 4, 2 and
         // 1 for the windows of 7, 14 and 28 bars add up to 7, so three averages of 0.5 give 50.
         for (std::size_t i = 28; i < n; ++i)
           out[i] = (2 * avg(i, 14) + 4 * avg(i, 7) + avg(i, 28)) * 100 / 7;
       }},
      // Opens at the previous close, so that the close falls on either side of the open.
      {"DMRKmaxSingle_",
       [&](Class1& c, V& out, std::int32_t) {
         return c.DMRKmaxSingle_(const_cast<V&>(Opens().v), high, low, close, out);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         const std::vector<double>& open = Opens().x;
         for (std::size_t i = 1; i < d.close.size(); ++i) {
           // The value for bar i is formed entirely from bar i - 1, so bar 0 has none.
           const double o = open[i - 1], h = d.high[i - 1], l = d.low[i - 1], c = d.close[i - 1];
           const double x1 = (h + 2 * l) + c, x2 = (2 * h + l) + c, x3 = (h + l) + 2 * c;
           // The three conditions exclude one another, so at most one term differs from the 0.0 of
           // the others. With open 100, high 110, low 90 and close 105 the close is higher, x2 is
           // 415, and the result is 207.5 - 90 = 117.5.
           out[i] = ((c < o ? x1 / 2 - l : 0.0) + (c > o ? x2 / 2 - l : 0.0)) + (c == o ? x3 / 2 - l : 0.0);
         }
       }},
      {"AroonUpSingle_", [&](Class1& c, V& out, std::int32_t) { return c.AroonUpSingle_(high, out); },
       [](const Data& d, std::vector<double>& out, std::int32_t) {
         for (std::size_t s = 0; s + 15 <= d.high.size(); ++s) {
           const double* w = d.high.data() + s;
           // The maximum covers the 14 bars before the current one, w[0] to w[13]; the current bar
           // w[14] is compared with it separately.
           const double m = *std::max_element(w, w + 14);
           int since = 0;
           // Later matches overwrite earlier ones, so the most recent of several equal highs
           // counts. A high at j = 10 is 4 bars old and gives 10 * 100 / 14, about 71.4, unless
           // the current bar reaches it and makes the value 100.
           for (int j = 0; j < 14; ++j)
             if (w[j] == m) since = 14 - j;
           out[s + 14] = w[14] >= m ? 100 : (14 - since) * 100.0 / 14;
         }
       }},
      {"DXSingle_",
       [&](Class1& c, V& out, std::int32_t lag) { return c.DXSingle_(close, high, low, out, lag); },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const double a = 2.0 / (lag + 1), k = 1 - a;
         double sp = 0, sm = 0, sr = 0;
         for (std::size_t i = 1; i < d.close.size(); ++i) {
           const double up = d.high[i] - d.high[i - 1], down = d.low[i - 1] - d.low[i];
           // At most one of the two moves counts for a bar: the larger one, and only if it is
           // positive. Equal moves give 0 for both.
           const double p = up > down && up > 0 ? up : 0, m = down > up && down > 0 ? down : 0;
           const double r = std::max({std::fabs(d.high[i] - d.low[i]), std::fabs(d.high[i] - d.close[i - 1]),
                                      std::fabs(d.low[i] - d.close[i - 1])});
           // The first change seeds the three averages directly; blending it with the initial
           // zeros would pull the early values down.
           if (i == 1)
             sp = p, sm = m, sr = r;
           else
             sp = k * sp + a * p, sm = k * sm + a * m, sr = k * sr + a * r;
           // The averages count from point lag on; no range or no movement gives no index.
           const bool counted = static_cast<std::int64_t>(i) >= lag;
           // Before point lag the range is taken as 0, which leaves pi and mi at 0 and leads to
           // the NaN below. The three averages themselves go on being updated during that time.
           const double ur = counted ? sr : 0;
           double pi = 0, mi = 0;
           if (ur != 0) pi = sp / ur, mi = sm / ur;
           // The result is a signed fraction from -1 to 1, not a percentage: smoothed moves of 3
           // up and 1 down give 0.5. NaN marks a point without a value, so that it is distinct
           // from a true balance of 0.
           out[i] = pi + mi != 0 ? (pi - mi) / (pi + mi) : std::numeric_limits<double>::quiet_NaN();
         }
       },
       {2, 14}},
      {"CCISingle_",
       [&](Class1& c, V& out, std::int32_t lag) { return c.CCISingle_(close, high, low, out, lag); },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         static std::vector<double> tp;
         tp.resize(d.close.size());
         for (std::size_t i = 0; i < tp.size(); ++i) tp[i] = (d.high[i] + d.low[i] + d.close[i]) / 3;
         for (std::size_t i = static_cast<std::size_t>(lag) - 1; i < tp.size(); ++i) {
           double m = 0, dev = 0;
           for (std::size_t k = i + 1 - lag; k <= i; ++k) m += tp[k];
           m /= lag;
           // The deviation is the mean absolute distance from the window's own mean, which has to
           // be finished first; hence two passes over each window.
           for (std::size_t k = i + 1 - lag; k <= i; ++k) dev += std::fabs(tp[k] - m);
           dev /= lag;
           // A typical price 3 above the mean with a deviation of 2 gives 3 / 0.03 = 100. A flat
           // window has no deviation and gives 0.
           out[i] = dev != 0 ? (tp[i] - m) / (dev * 0.015) : 0;
         }
       }},
      {"SwingSingle_",
       [&](Class1& c, V& out, std::int32_t lag) {
         V pr(std::int16_t{2});
         return c.SwingSingle_(close, out, lag, pr);
       },
       [](const Data& d, std::vector<double>& out, std::int32_t lag) {
         const std::vector<double>& x = d.close;
         // A bar needs lag neighbours on both sides, so the first and the last lag bars are not
         // examined.
         for (std::size_t i = static_cast<std::size_t>(lag); i + lag < x.size(); ++i) {
           bool swing = true;
           // Both comparisons are strict, so a bar that equals a neighbour within the span is no
           // swing. The search stops at the first neighbour that fails, and bars that are no swing
           // are not written.
           for (std::int32_t k = 1; k <= lag && swing; ++k) swing = x[i] > x[i - k] && x[i] > x[i + k];
           if (swing) out[i] = x[i];
         }
       },
       {2, 14}},
  };
}

// DMIADX20Single_ over the first n points.
void AdxGrowth(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const Data& d = Prices();
  // Copies the first n values of a family series, so n may not exceed kPoints; the largest length
  // registered below is 4000.
  const auto first = [&](const std::vector<double>& v) {
    return families::AsVariants(std::vector<double>(v.begin(), v.begin() + n));
  };
  pa::Variant c = first(d.close), h = first(d.high), l = first(d.low), out(pa::SafeArray::Vector(1, n));
  tavex::Class1 cls;
  for (auto _ : state) {
    if (cls.DMIADX20Single_(c, h, l, out) != 0) state.SkipWithError("method failed");
    benchmark::DoNotOptimize(out);
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same by its definition, in plain Doubles: for every bar i, three exponential runs with the
// period i over the changes up to i.
void AdxGrowthPlain(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Data& d = Prices();
  std::vector<double> hc(n, 0.0), lc(n, 0.0), tr(n, 0.0), out(n, 0.0);
  // Changes need a previous bar, so index 0 keeps its zeros. The high and low changes keep their
  // sign here; none is clipped at 0.
  for (std::size_t i = 1; i < n; ++i) {
    hc[i] = d.high[i] - d.high[i - 1];
    lc[i] = d.low[i] - d.low[i - 1];
    tr[i] = std::max(d.high[i], d.close[i - 1]) - std::min(d.low[i], d.close[i - 1]);
  }
  for (auto _ : state) {
    for (std::size_t i = 1; i < n; ++i) {
      // The smoothing factor depends on i, so no run can continue the one before it. At i = 1 the
      // period is 2 and the factor 2 / 3.
      const double a = 2.0 / (static_cast<double>(i + 1) + 1.0), k = 1.0 - a;
      double sh = hc[0], sl = lc[0], st = tr[0];
      // The inner loop takes n * (n - 1) / 2 steps in all: 499,500 for 1000 points and 7,998,000
      // for 4000, about sixteen times the work for four times the length.
      for (std::size_t p = 1; p <= i; ++p) {
        sh = k * sh + a * hc[p];
        sl = k * sl + a * lc[p];
        st = k * st + a * tr[p];
      }
      const double x = sh / st, y = sl / st;
      // The quotients are formed before the test on st. In floating point a zero st yields
      // infinity or NaN there, and the condition then selects 0.
      out[i] = st != 0 && x + y != 0 ? std::fabs((x - y) / (x + y)) * 100 : 0;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  for (const Row& r : Rows()) {
    auto* a =
        benchmark::RegisterBenchmark((std::string("Family/") + r.method).c_str(),
                                     [call = r.call](benchmark::State& s) { families::RunMethod(s, call); });
    auto* b =
        benchmark::RegisterBenchmark((std::string("Family/") + r.method + ":plain").c_str(),
                                     [loop = r.plain](benchmark::State& s) { families::RunPlain(s, loop); });
    // Each period becomes an argument of both benchmarks of the pair, so they run at equal
    // settings.
    for (auto* x : {a, b})
      for (std::int64_t period : r.periods) x->Arg(period)->Unit(benchmark::kMicrosecond);
  }
  for (auto* g : {benchmark::RegisterBenchmark("Growth/DMIADX20Single_", AdxGrowth),
                  benchmark::RegisterBenchmark("Growth/DMIADX20Single_:plain", AdxGrowthPlain)})
    g->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace oscillator_families

// ---- One series method of each volume, money-flow and breadth family beside its plain loop
// (Volume/<method> and Volume/<method>:plain), n = 10,000, the periods of their usual examples.

namespace volume_families {

// The same length as families::kPoints, but typed as an index for the loops of this group.
constexpr std::size_t kBars = 10000;

// Adds opens and volumes to the three price series and again keeps every series both as Doubles
// and as Variants.
struct Bars {
  std::vector<double> open, high, low, close, volume;
  pa::Variant vopen, vhigh, vlow, vclose, vvolume;
};

const Bars& Data() {
  static const Bars b = [] {
    Bars r;
    r.close = ::Prices(static_cast<std::int64_t>(kBars));
    for (std::size_t i = 0; i < kBars; ++i) {
      const double x = static_cast<double>(i);
      // The open swings up to 0.3 to either side of the close, so the bars close both higher and
      // lower than they open.
      r.open.push_back(r.close[i] - 0.3 * std::sin(x * 0.9));
      // Uses the open just appended for this bar, so the order of these lines matters. The high
      // ends up at least 0.5 above both open and close and the low at least 0.5 below, so no bar
      // has a zero range.
      r.high.push_back(std::max(r.open[i], r.close[i]) + 1 + 0.5 * std::sin(x * 0.7));
      r.low.push_back(std::min(r.open[i], r.close[i]) - 1 - 0.5 * std::cos(x * 0.3));
      // The wave and the cycle of seven steps keep the volume between 7,000 and 16,000, so it is
      // never zero.
      r.volume.push_back(10000 + 3000 * std::sin(x * 0.11) + 500 * static_cast<double>(i % 7));
    }
    r.vopen = families::AsVariants(r.open);
    r.vhigh = families::AsVariants(r.high);
    r.vlow = families::AsVariants(r.low);
    r.vclose = families::AsVariants(r.close);
    r.vvolume = families::AsVariants(r.volume);
    return r;
  }();
  return b;
}

using V = pa::Variant;
// Gives the methods the non-const reference they ask for; the series behind it are shared by all
// rows.
V& In(const V& v) { return const_cast<V&>(v); }

// The same recursion as in the families group, but it sizes the output itself, and the run is
// seeded with x[0], so x may not be empty.
void Ema(const std::vector<double>& x, std::int32_t lag, std::vector<double>& out) {
  out.resize(x.size());
  const double alpha = 2.0 / (lag + 1.0), keep = 1.0 - alpha;
  double e = x[0];
  out[0] = 0;
  for (std::size_t p = 1; p < x.size(); ++p) {
    e = keep * e + alpha * x[p];
    out[p] = static_cast<std::int32_t>(p) + 1 < lag ? 0 : e;
  }
}

// The rows carry no period: each one fixes its settings in its call and in its loop, and the name
// shows them. The two places have to be changed together.
struct Row {
  const char* method;
  std::function<double(tavex::Class1&, V& out)> call;
  std::function<void(const Bars&, std::vector<double>& out)> plain;
};

// The table of the volume families, one row a method beside its plain loop.
// NOLINTNEXTLINE(readability-function-size): a table
std::vector<Row> Rows() {
  using tavex::Class1;
  // Scratch series shared by the plain loops. Being static, they can be used without a capture,
  // and they keep their memory between passes. Each loop that uses one fills it before reading, so
  // nothing passes from row to row.
  static std::vector<double> a, b, c, d;
  return {
      {"ChaikinMoneyFlowSingle_ 20",
       [](Class1& k, V& out) {
         std::int32_t lag = 20;
         return k.ChaikinMoneyFlowSingle_(In(Data().vclose), In(Data().vvolume), In(Data().vhigh),
                                          In(Data().vlow), out, lag);
       },
       [](const Bars& r, std::vector<double>& out) {
         for (std::size_t k = 0; k + 20 <= kBars; ++k) {
           double money = 0, vol = 0;
           for (std::size_t i = k; i < k + 20; ++i) {
             // A bar whose high equals its low adds its volume but no money flow. Otherwise the
             // volume is weighted by the place of the close in the range: high 12, low 8, close 11
             // and volume 100 give 100 * (3 - 1) / 4 = 50.
             if (r.high[i] != r.low[i])
               money += r.volume[i] * ((r.close[i] - r.low[i]) - (r.high[i] - r.close[i])) /
                        (r.high[i] - r.low[i]);
             vol += r.volume[i];
           }
           out[k + 19] = vol != 0 ? (money / 20) / (vol / 20) : 0;
         }
       }},
      {"OnBalanceVolumeSingle_",
       [](Class1& k, V& out) { return k.OnBalanceVolumeSingle_(In(Data().vclose), In(Data().vvolume), out); },
       [](const Bars& r, std::vector<double>& out) {
         double run = 0;
         out[0] = 0;
         for (std::size_t i = 1; i < kBars; ++i) {
           // The running total gains the volume of a bar that closes higher and loses that of one
           // that closes lower; an equal close leaves it as it is.
           if (r.close[i] > r.close[i - 1])
             run += r.volume[i];
           else if (r.close[i] < r.close[i - 1])
             run -= r.volume[i];
           out[i] = run;
         }
       }},
      {"EaseOfMovementSingle_ E 3",
       [](Class1& k, V& out) {
         V letter("E");
         std::int32_t lag = 3;
         return k.EaseOfMovementSingle_(letter, In(Data().vhigh), In(Data().vlow), In(Data().vvolume), out,
                                        lag);
       },
       [](const Bars& r, std::vector<double>& out) {
         a.assign(kBars, 0.0);
         for (std::size_t i = 1; i < kBars; ++i) {
           const double move = (r.high[i] + r.low[i]) / 2 - (r.high[i - 1] + r.low[i - 1]) / 2;
           const double range = r.high[i] - r.low[i];
           // The volume in units of 10,000 per unit of range. With volume 10,000, range 2 and a
           // midpoint move of 1 the box is 0.5 and the stored value 2.
           const double box = range != 0 ? (r.volume[i] / 10000) / range : 0;
           // Bar i's value goes to index i - 1, so the average starts with the first real move.
           // The last loop shifts the result back by one to put it on its own bar.
           a[i - 1] = box != 0 ? move / box : 0;
         }
         Ema(a, 3, b);
         for (std::size_t k = 1; k < kBars; ++k) out[k] = b[k - 1];
       }},
      {"MorrisDailyPressureSingle_ 3",
       [](Class1& k, V& out) {
         std::int32_t lag = 3;
         return k.MorrisDailyPressureSingle_(In(Data().vopen), In(Data().vhigh), In(Data().vlow),
                                             In(Data().vclose), out, lag);
       },
       [](const Bars& r, std::vector<double>& out) {
         a.resize(kBars);
         for (std::size_t i = 0; i < kBars; ++i) {
           const double range = r.high[i] * 2 - r.low[i] * 2;
           // The range is doubled because two distances, each at most one range long, are added
           // above it. With open 10, high 12, low 8 and close 11 the value is (2 + 3) / 8 = 0.625.
           a[i] = range != 0 ? ((r.high[i] - r.open[i]) + (r.close[i] - r.low[i])) / range : 0;
         }
         Ema(a, 3, out);
       }},
      {"BreadthAdvanceDeclineSingle_ 10",
       [](Class1& k, V& out) {
         std::int32_t lag = 10;
         return k.BreadthAdvanceDeclineSingle_(In(Data().vvolume), In(Data().vclose), out, lag);
       },
       [](const Bars& r, std::vector<double>& out) {
         a.resize(kBars);
         // The method receives volumes and closes as its two inputs, and the loop takes the share
         // of the first in their sum; a zero sum gives 0.
         for (std::size_t i = 0; i < kBars; ++i)
           a[i] = r.volume[i] + r.close[i] == 0 ? 0 : r.volume[i] / (r.volume[i] + r.close[i]);
         for (std::size_t w = 0; w + 10 <= kBars; ++w) {
           double s = 0;
           for (std::size_t k = w; k < w + 10; ++k) s += a[k];
           out[w + 9] = s / 10;
         }
       }},
      {"VolumeOscillatorPercentSingle_ E 5 10",
       [](Class1& k, V& out) {
         V letter("E");
         std::int32_t l1 = 5, l2 = 10;
         return k.VolumeOscillatorPercentSingle_(letter, In(Data().vvolume), out, l1, l2);
       },
       [](const Bars& r, std::vector<double>& out) {
         Ema(r.volume, 5, a);
         Ema(r.volume, 10, b);
         // Starts at 9, the first bar for which the 10-period average is reported; the 5-period
         // one is available from bar 4. Averages of 110 and 100 give 10 percent.
         for (std::size_t p = 9; p < kBars; ++p) out[p] = b[p] != 0 ? (a[p] - b[p]) * 100 / b[p] : 0;
       }},
      {"ClVolAll1Single_ Pr 2 3",
       [](Class1& k, V& out) {
         V pr(std::int16_t{2});
         std::int32_t lag = 3;
         return k.ClVolAll1Single_(In(Data().vclose), In(Data().vvolume), out, lag, pr);
       },
       [](const Bars& r, std::vector<double>& out) {
         double u = 0, dn = 0;
         // The test p > 0 comes first so that bar 0 counts as no rise and close[p - 1] is not read
         // before the start.
         const auto up = [&](std::size_t p) {
           return p > 0 && r.close[p] > r.close[p - 1] ? r.volume[p] : 0.0;
         };
         const auto down = [&](std::size_t p) {
           return p > 0 && r.close[p] < r.close[p - 1] ? r.volume[p] : 0.0;
         };
         for (std::size_t p = 1; p < kBars; ++p) {
           u += up(p);
           dn += down(p);
           // Keeps sums over the last three bars: at p = 3 the term of bar 0, which is 0, is
           // dropped, leaving bars 1 to 3. The first value is therefore written at bar 3.
           if (p >= 3) {
             u -= up(p - 3);
             dn -= down(p - 3);
             out[p] = dn != 0 ? u / dn : 0;
           }
         }
       }},
      {"VolumeAll7Single_ Pr 4 3",
       [](Class1& k, V& out) {
         V pr(std::int16_t{4});
         std::int32_t lag = 3;
         return k.VolumeAll7Single_(In(Data().vclose), out, lag, pr);
       },
       [](const Bars& r, std::vector<double>& out) {
         // Sums the size of the price changes here, where the row above sums volumes; the
         // three-bar window moves in the same way.
         const auto up = [&](std::size_t p) {
           return p > 0 && r.close[p] > r.close[p - 1] ? r.close[p] - r.close[p - 1] : 0.0;
         };
         const auto down = [&](std::size_t p) {
           return p > 0 && r.close[p] < r.close[p - 1] ? r.close[p - 1] - r.close[p] : 0.0;
         };
         double u = 0, dn = 0;
         for (std::size_t p = 1; p < kBars; ++p) {
           u += up(p);
           dn += down(p);
           if (p >= 3) {
             u -= up(p - 3);
             dn -= down(p - 3);
             // The balance of rises and falls from -100 to 100: sums of 3 and 1 give 2 * 100 / 4 =
             // 50. Without any change in the window the value is 0.
             out[p] = u + dn != 0 ? (u - dn) * 100 / (u + dn) : 0;
           }
         }
       }},
      {"VolumeAll3Single_ Pr 3 4",
       [](Class1& k, V& out) {
         V pr(std::int16_t{3});
         std::int32_t lag = 4;
         return k.VolumeAll3Single_(In(Data().vclose), In(Data().vhigh), In(Data().vlow), In(Data().vvolume),
                                    out, lag, pr);
       },
       [](const Bars& r, std::vector<double>& out) {
         c.assign(kBars, 0.0);
         d.assign(kBars, 0.0);
         // Index k stands for the step from bar k to bar k + 1, so the last index has no step and
         // keeps its 0.
         for (std::size_t k = 0; k + 1 < kBars; ++k) {
           const double now = ((r.close[k + 1] + r.low[k + 1]) + r.high[k + 1]) / 3;
           const double before = ((r.close[k] + r.low[k]) + r.high[k]) / 3;
           const double flow = now - before * r.volume[k + 1];
           if (now > before) c[k] = flow;
           if (now < before) d[k] = flow;
         }
         Ema(c, 4, a);
         Ema(d, 4, b);
         // Bar p reads the averages at p - 1, where its own step is stored. At p = 4 that is index
         // 3, the first one that a 4-period average reports.
         for (std::size_t p = 4; p < kBars; ++p)
           out[p] = b[p - 1] != 0 ? 100 - 100 / (1 + a[p - 1] / b[p - 1]) : 0;
       }},
  };
}

const bool registered = [] {
  for (const Row& row : Rows()) {
    // No argument is attached, because neither lambda reads state.range; the call and the loop are
    // copied from the row, whose table does not outlive the registration.
    auto* m = benchmark::RegisterBenchmark(
        (std::string("Volume/") + row.method).c_str(), [call = row.call](benchmark::State& s) {
          pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(kBars)));
          tavex::Class1 k;
          for (auto _ : s) {
            if (call(k, out) != 0) s.SkipWithError("method failed");
            benchmark::DoNotOptimize(out);
          }
        });
    auto* p = benchmark::RegisterBenchmark((std::string("Volume/") + row.method + ":plain").c_str(),
                                           [plain = row.plain](benchmark::State& s) {
                                             std::vector<double> out(kBars);
                                             // Fetched before the loop, so that looking up the
                                             // shared bars is not part of the timed work.
                                             const Bars& r = Data();
                                             for (auto _ : s) {
                                               plain(r, out);
                                               benchmark::DoNotOptimize(out.data());
                                               benchmark::ClobberMemory();
                                             }
                                           });
    for (auto* b : {m, p}) b->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace volume_families

// ---- The one-pass series methods beside a plain loop that reads and writes the caller's
// arrays (Caller/<method> and Caller/<method>:plain): the same in-order Double loop of the
// method's definition as in the rows above, but its inputs read from the Variant arrays the
// method is given and its values stored into the Variant output, as a caller's own loop would
// have to. The method rows are the same calls as above.

namespace caller_families {

using V = pa::Variant;

// Returns a view, not a copy. The rows below keep such views inside their lambdas, which works
// because the arrays belong to function-static data that lives until the program ends.
std::span<const V> Elements(const V& v) { return v.Array().Elements(); }

using Peer = std::function<void(V& out, std::int32_t lag)>;

// The plain side takes no Data argument, unlike PlainLoop: its input views are captured when the
// table is built, and the output is a Variant array.
struct Row {
  const char* method;
  bool periods;
  families::MethodCall call;
  Peer plain;
};

// Finds the call by the exact text of the family row. A name that matches nothing yields an empty
// function, and calling that throws, so the texts in the two tables have to stay the same.
families::MethodCall CallOf(const char* name) {
  for (const families::Family& f : families::Families())
    if (std::string(f.method) == name) return f.call;
  return {};
}

// The table of the callers' loops, one row a method beside a caller's own.
// NOLINTNEXTLINE(readability-function-size): a table
std::vector<Row> Rows() {
  const auto& d = families::Prices();
  const auto& vb = volume_families::Data();
  const auto close = Elements(d.vclose), high = Elements(d.vhigh), low = Elements(d.vlow);
  const auto vclose = Elements(vb.vclose), vvolume = Elements(vb.vvolume);
  // Each read converts a Variant to a Double inside the timed loop, which is the cost that these
  // rows add to the plain loops above.
  const auto x = [](std::span<const V> s, std::size_t i) { return s[i].AsDouble(); };
  // Looks up a volume row by name and wraps its call to accept a period it does not use, so that
  // RunMethod can drive both kinds of row.
  const auto volumeCall = [](const char* name) {
    for (const volume_families::Row& r : volume_families::Rows())
      if (std::string(r.method) == name)
        return families::MethodCall(
            [call = r.call](tavex::Class1& c, V& out, std::int32_t) { return call(c, out); });
    return families::MethodCall();
  };
  // The lambdas below capture by value: they copy the views and the reader x, since the locals of
  // this function are gone when the benchmarks run.
  return {
      {"LagValueSingle_", true, CallOf("LagValueSingle_"),
       [=](V& out, std::int32_t lag) {
         const auto o = out.Array().MutableElements();
         // The points without an earlier partner are set to Null on each pass, so the loop stores
         // into all elements of the output.
         for (std::size_t p = 0; p < static_cast<std::size_t>(lag); ++p) o[p] = V::Null();
         for (std::size_t p = static_cast<std::size_t>(lag); p < close.size(); ++p)
           o[p].SetDouble(x(close, p - lag));
       }},
      {"ChangeSingle_", true, CallOf("ChangeSingle_"),
       [=](V& out, std::int32_t lag) {
         const auto o = out.Array().MutableElements();
         // Begins at lag - 1 like the Double loop of the same method and leaves the elements
         // before it as they are.
         for (std::size_t j = static_cast<std::size_t>(lag) - 1; j < close.size(); ++j)
           o[j].SetDouble(x(close, j) - x(close, j - lag + 1));
       }},
      {"MedianPriceSingle_", false, CallOf("MedianPriceSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         for (std::size_t k = 0; k < high.size(); ++k) o[k].SetDouble((x(high, k) + x(low, k)) / 2);
       }},
      {"HiLoClAll1Single_ Pr 4", false, CallOf("HiLoClAll1Single_ Pr 4"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         for (std::size_t k = 0; k < high.size(); ++k)
           o[k].SetDouble(((x(high, k) + x(low, k)) + x(close, k)) / 3 * 2 - x(low, k));
       }},
      {"UlcerIndexSingle_", false, CallOf("UlcerIndexSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         // Bar 0 has no value, since the divisor p would be 0 there; it is set to Null.
         o[0] = V::Null();
         double m = x(close, 0), q = 0;
         for (std::size_t p = 1; p < close.size(); ++p) {
           m = std::max(m, x(close, p));
           const double r = 100 * ((x(close, p) - m) / m);
           q += r * r;
           o[p].SetDouble(std::sqrt(q / static_cast<double>(p)));
         }
       }},
      {"ParabolicSARIndicatorSingle_", false, CallOf("ParabolicSARIndicatorSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         // Finds the lowest low and the highest high of the first five bars by hand, which gives
         // the same start as the library searches in the Double loop.
         double sar = x(low, 0), ep = x(high, 0);
         for (std::size_t p = 1; p < 5; ++p) sar = std::min(sar, x(low, p)), ep = std::max(ep, x(high, p));
         int dir = 1, before = 1;
         double af = ep > 0 ? 0.02 : 0;
         for (std::size_t p = 5; p < high.size(); ++p) {
           const double lo = std::min(x(low, p - 2), x(low, p - 1)),
                        hi = std::max(x(high, p - 2), x(high, p - 1));
           // A turn noticed at the end of the previous bar takes effect here, before the stop is
           // written, so this test must come ahead of the update of dir below.
           if (dir != before) {
             sar = ep;
           } else {
             const double s = sar + (ep - sar) * af;
             sar = dir == 1 ? (s >= lo ? lo : s) : (s <= hi ? hi : s);
           }
           o[p].SetDouble(sar);
           // The current high and low are read into locals, since each is needed more than once
           // and every read goes through the Variant.
           const double ep0 = ep, h = x(high, p), l = x(low, p);
           ep = dir == 1 ? std::max(ep, h) : std::min(ep, l);
           before = dir;
           dir = dir == 1 ? (l > sar ? 1 : -1) : (h >= sar ? 1 : -1);
           const double grown = (dir == 1 ? ep > ep0 : ep < ep0) ? af + 0.02 : af;
           af = std::min(dir != before ? 0.02 : grown, 0.2);
         }
       }},
      {"FibonacciRetracementSingle_", false, CallOf("FibonacciRetracementSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         double h = x(high, 0), l = x(low, 0);
         for (std::size_t k = 0; k < high.size(); ++k)
           h = std::max(h, x(high, k)), l = std::min(l, x(low, k));
         const double r = h - l;
         // Formed as Doubles first and then stored in one short loop, from the lowest low in
         // element 0 to the highest high in element 5.
         const double levels[] = {l, r * 0.236 + l, r * 0.382 + l, r * 0.5 + l, r * 0.618 + l, h};
         for (std::size_t k = 0; k < 6; ++k) o[k].SetDouble(levels[k]);
       }},
      {"DeMarksPivotPointsSingle_", false, CallOf("DeMarksPivotPointsSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         double h = x(high, 0), l = x(low, 0);
         for (std::size_t k = 0; k < high.size(); ++k)
           h = std::max(h, x(high, k)), l = std::min(l, x(low, k));
         // Uses the extremes of all bars and the last close, so the scan above has to finish
         // before any of the three results can be written.
         const double s = (l + h) + 2 * x(close, close.size() - 1);
         o[0].SetDouble(s / 2 - l), o[1].SetDouble(s / 4), o[2].SetDouble(s / 2 - h);
       }},
      {"OnBalanceVolumeSingle_", false, volumeCall("OnBalanceVolumeSingle_"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         double run = 0;
         o[0].SetDouble(0);
         for (std::size_t i = 1; i < vclose.size(); ++i) {
           // Reads both closes once for the two comparisons; the volume is read only when the
           // close has changed.
           const double c = x(vclose, i), b = x(vclose, i - 1);
           if (c > b)
             run += x(vvolume, i);
           else if (c < b)
             run -= x(vvolume, i);
           o[i].SetDouble(run);
         }
       }},
      {"ClVolAll1Single_ Pr 2 3", false, volumeCall("ClVolAll1Single_ Pr 2 3"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         const auto up = [&](std::size_t p) {
           return p > 0 && x(vclose, p) > x(vclose, p - 1) ? x(vvolume, p) : 0.0;
         };
         const auto down = [&](std::size_t p) {
           return p > 0 && x(vclose, p) < x(vclose, p - 1) ? x(vvolume, p) : 0.0;
         };
         double u = 0, dn = 0;
         for (std::size_t p = 1; p < vclose.size(); ++p) {
           u += up(p);
           dn += down(p);
           if (p >= 3) {
             u -= up(p - 3);
             dn -= down(p - 3);
             // A zero divisor stores a 16-bit integer 0 instead of a Double, so the type of an
             // output element can differ from that of its neighbours.
             if (dn != 0)
               o[p].SetDouble(u / dn);
             else
               o[p] = V(std::int16_t{0});
           }
         }
       }},
      {"VolumeAll7Single_ Pr 4 3", false, volumeCall("VolumeAll7Single_ Pr 4 3"),
       [=](V& out, std::int32_t) {
         const auto o = out.Array().MutableElements();
         const auto up = [&](std::size_t p) {
           return p > 0 && x(vclose, p) > x(vclose, p - 1) ? x(vclose, p) - x(vclose, p - 1) : 0.0;
         };
         const auto down = [&](std::size_t p) {
           return p > 0 && x(vclose, p) < x(vclose, p - 1) ? x(vclose, p - 1) - x(vclose, p) : 0.0;
         };
         double u = 0, dn = 0;
         for (std::size_t p = 1; p < vclose.size(); ++p) {
           // The newest change enters before the one three bars back leaves, as in the volume row
           // above. Bars 1 and 2 fill the window without writing a value.
           u += up(p);
           dn += down(p);
           if (p >= 3) {
             u -= up(p - 3);
             dn -= down(p - 3);
             if (u + dn != 0)
               o[p].SetDouble((u - dn) * 100 / (u + dn));
             else
               o[p] = V(std::int16_t{0});
           }
         }
       }},
  };
}

const bool registered = [] {
  for (const Row& r : Rows()) {
    auto* m =
        benchmark::RegisterBenchmark((std::string("Caller/") + r.method).c_str(),
                                     [call = r.call](benchmark::State& s) { families::RunMethod(s, call); });
    auto* p = benchmark::RegisterBenchmark(
        (std::string("Caller/") + r.method + ":plain").c_str(), [plain = r.plain](benchmark::State& s) {
          const auto lag = static_cast<std::int32_t>(s.range(0));
          // One output array serves all passes of a run. From the second pass on, the loop
          // overwrites elements that already hold its own earlier values.
          pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(families::kPoints)));
          for (auto _ : s) {
            plain(out, lag);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
          }
          families::Report(s);
        });
    for (auto* b : {m, p}) {
      // The argument 0 fills the place of the period for rows without one, as both sides read
      // range(0).
      if (r.periods)
        b->Arg(14)->Arg(200);
      else
        b->Arg(0);
      b->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace caller_families

// ---- The methods beside the peer's kernels of the same indicators, on the same series of
// Doubles: the method reads Variants and writes Variants, the peer reads and writes plain
// Doubles. CPU time counts every thread of the process (the long simple averages use several
// where the process may run on several cores).

namespace peer {

using V = pa::Variant;

// Close, high and low in both forms. For lengths other than families::kPoints SeriesOf fills just
// the closes.
struct Series {
  std::vector<double> close, high, low;
  V vclose, vhigh, vlow;
};

// The families' prices for n = 10,000, longer series of the same kind otherwise.
const Series& SeriesOf(std::int64_t n) {
  // Built series are kept by length, so repeated runs share them. A std::map does not move its
  // elements when others are added, so the references handed out earlier stay valid.
  static std::map<std::int64_t, Series> made;
  if (const auto found = made.find(n); found != made.end()) return found->second;
  Series s;
  if (n == families::kPoints) {
    const families::Data& d = families::Prices();
    s = {d.close, d.high, d.low, d.vclose, d.vhigh, d.vlow};
  } else {
    // The highs and lows stay empty here, so a row that reads them may be registered only with
    // 10,000 points, as the ClHiLoAll2Single_ row is.
    s.close = ::Prices(n);
    s.vclose = families::AsVariants(s.close);
  }
  return made.emplace(n, std::move(s)).first->second;
}

// Takes the length as a parameter, because the rows of this group differ in n.
void PerElement(benchmark::State& state, std::int64_t n) {
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One indicator: our call on the Variant series into a Variant output, and the peer's call on
// the Double series (inputs close, high, low as the kernel takes them) with its options.
struct Row {
  const char* name;
  std::function<double(tavex::Class1&, const Series&, V& out, std::int32_t lag)> ours;
  std::function<int(int size, const Series&, double* const* outputs, std::int32_t lag)> tulip;
  std::vector<std::vector<std::int64_t>> args;  // {n, period}
  // The number of output series the peer's kernel writes. It may not exceed 3, the size of the
  // pointer array in the registration below.
  int outputs = 1;
};

std::vector<Row> Rows() {
  using tavex::Class1;
  // Captured by value in the method calls, this cast meets their non-const input parameters; the
  // series are shared between runs and must stay unchanged.
  const auto in = [](const V& v) -> V& { return const_cast<V&>(v); };
  return {
      {"MvAvgSingle_",
       [=](Class1& c, const Series& s, V& out, std::int32_t lag) {
         return c.MvAvgSingle_(in(s.vclose), out, lag);
       },
       [](int size, const Series& s, double* const* o, std::int32_t lag) {
         const double* inputs[] = {s.close.data()};
         // The kernel takes its options as an array of Doubles, so the integer period is
         // converted.
         const double options[] = {static_cast<double>(lag)};
         return ti_sma(size, inputs, options, o);
       },
       {{10000, 14}, {10000, 200}, {1000000, 14}, {1000000, 200}}},
      {"ExpMvAvgSingle_",
       [=](Class1& c, const Series& s, V& out, std::int32_t lag) {
         return c.ExpMvAvgSingle_(in(s.vclose), out, lag);
       },
       [](int size, const Series& s, double* const* o, std::int32_t lag) {
         const double* inputs[] = {s.close.data()};
         const double options[] = {static_cast<double>(lag)};
         return ti_ema(size, inputs, options, o);
       },
       {{10000, 14}}},
      {"WilderRSISingle_",
       [=](Class1& c, const Series& s, V& out, std::int32_t lag) {
         return c.WilderRSISingle_(in(s.vclose), out, lag);
       },
       [](int size, const Series& s, double* const* o, std::int32_t lag) {
         const double* inputs[] = {s.close.data()};
         const double options[] = {static_cast<double>(lag)};
         return ti_rsi(size, inputs, options, o);
       },
       {{10000, 14}}},
      {"ClHiLoAll2Single_ ATR",
       [=](Class1& c, const Series& s, V& out, std::int32_t lag) {
         V pr(std::int16_t{2});
         return c.ClHiLoAll2Single_(in(s.vclose), in(s.vhigh), in(s.vlow), out, lag, pr);
       },
       [](int size, const Series& s, double* const* o, std::int32_t lag) {
         // The kernel takes high, low, close, while the method above takes close, high, low. All
         // three are Double arrays, so a wrong order would compile without a warning.
         const double* inputs[] = {s.high.data(), s.low.data(), s.close.data()};
         const double options[] = {static_cast<double>(lag)};
         return ti_atr(size, inputs, options, o);
       },
       {{10000, 14}}},
      // The customary periods 12 and 26; the peer also forms its signal line (period 9).
      {"MACDSingle_ 12 26",
       [=](Class1& c, const Series& s, V& out, std::int32_t) {
         std::int32_t fast = 12, slow = 26;
         return c.MACDSingle_(in(s.vclose), out, fast, slow);
       },
       [](int size, const Series& s, double* const* o, std::int32_t) {
         const double* inputs[] = {s.close.data()};
         // With three options the kernel fills three series, which is why this row sets outputs to
         // 3. The period argument is ignored on both sides and registered as 0.
         const double options[] = {12, 26, 9};
         return ti_macd(size, inputs, options, o);
       },
       {{10000, 0}},
       3},
  };
}

// Registers one pair per row before main starts. The first argument is the length and the second
// the period, and the functions and the output count are copied out of the temporary table.
const bool registered = [] {
  for (const Row& r : Rows()) {
    auto* a = benchmark::RegisterBenchmark((std::string("Peer/") + r.name).c_str(),
                                           [ours = r.ours](benchmark::State& state) {
                                             const std::int64_t n = state.range(0);
                                             const auto lag = static_cast<std::int32_t>(state.range(1));
                                             // Fetched ahead of the loop, so that building a long
                                             // series on its first use does not count towards the
                                             // method's time.
                                             const Series& s = SeriesOf(n);
                                             V out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(n)));
                                             tavex::Class1 c;
                                             for (auto _ : state) {
                                               if (ours(c, s, out, lag) != 0)
                                                 state.SkipWithError("method failed");
                                               benchmark::DoNotOptimize(out);
                                             }
                                             PerElement(state, n);
                                           });
    auto* b = benchmark::RegisterBenchmark((std::string("Peer/") + r.name + ":tulip").c_str(),
                                           [tulip = r.tulip, outputs = r.outputs](benchmark::State& state) {
                                             const std::int64_t n = state.range(0);
                                             const auto lag = static_cast<std::int32_t>(state.range(1));
                                             const Series& s = SeriesOf(n);
                                             // Each output gets room for n values, and the storage
                                             // is reused across passes. The kernel sees it through
                                             // an array of raw pointers, whose unused entries stay
                                             // null.
                                             std::vector<std::vector<double>> o(
                                                 static_cast<std::size_t>(outputs),
                                                 std::vector<double>(static_cast<std::size_t>(n)));
                                             double* heads[3] = {};
                                             for (std::size_t k = 0; k < o.size(); ++k)
                                               heads[k] = o[k].data();
                                             for (auto _ : state) {
                                               // The kernel signals success with TI_OKAY. The
                                               // length is narrowed to int for the call, and the
                                               // largest one registered, 1,000,000, fits.
                                               if (tulip(static_cast<int>(n), s, heads, lag) != TI_OKAY)
                                                 state.SkipWithError("kernel failed");
                                               benchmark::DoNotOptimize(heads[0]);
                                               benchmark::ClobberMemory();
                                             }
                                             PerElement(state, n);
                                           });
    for (auto* x : {a, b}) {
      // The same lengths and periods go to both sides, so every method run has a kernel run with
      // equal arguments to be read against.
      for (const auto& arg : r.args) x->Args(arg);
      x->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
    }
  }
  return true;
}();

}  // namespace peer
