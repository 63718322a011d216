// Indicator kernels per element: MvAvgSingle_, ExpMvAvgSingle_ and StdDevSingle_ on series of
// Doubles and on mixed series (Doubles with numeric texts and Integers, which take the
// element-by-element path), beside a plain loop that sums every window afresh in order, and
// beside a bare copy of the elements, the memory traffic the Variant series cannot avoid.
// Arguments: number of points, period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/automation/safearray.h"
#include "tavex/class1.h"

namespace pa = platform::automation;

namespace {

std::vector<double> Prices(std::int64_t n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  double p = 100;
  for (std::int64_t i = 0; i < n; ++i) {
    p += std::sin(static_cast<double>(i) * 0.01) * 0.5 + 0.01;
    v[static_cast<std::size_t>(i)] = p;
  }
  return v;
}

pa::Variant Series(std::int64_t n, bool mixed) {
  const std::vector<double> v = Prices(n);
  pa::SafeArray a = pa::SafeArray::Vector(1, static_cast<std::int32_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    const double x = v[static_cast<std::size_t>(i - 1)];
    if (mixed && i % 10 == 0) a.At(i) = pa::Variant(std::to_string(static_cast<int>(x)));
    else if (mixed && i % 10 == 5) a.At(i) = pa::Variant(static_cast<std::int32_t>(x));
    else a.At(i) = pa::Variant(x);
  }
  return pa::Variant(std::move(a));
}

using Kernel = double (tavex::Class1::*)(pa::Variant&, pa::Variant&, std::int32_t&);

void RunKernel(benchmark::State& state, Kernel kernel, bool mixed) {
  const std::int64_t n = state.range(0);
  std::int32_t lag = static_cast<std::int32_t>(state.range(1));
  pa::Variant in = Series(n, mixed);
  pa::Variant out(pa::SafeArray::Vector(1, static_cast<std::int32_t>(n)));
  tavex::Class1 c;
  for (auto _ : state) {
    const double code = (c.*kernel)(in, out, lag);
    if (code != 0) state.SkipWithError("kernel failed");
    benchmark::DoNotOptimize(out);
  }
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same window sums as MvAvgSingle_, one window after another, each summed in order.
void PlainWindowLoop(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::int64_t lag = state.range(1);
  const std::vector<double> x = Prices(n);
  std::vector<double> out(static_cast<std::size_t>(n));
  for (auto _ : state) {
    for (std::int64_t i = 0; i + lag <= n; ++i) {
      double sum = 0;
      for (std::int64_t k = i; k < i + lag; ++k) sum += x[static_cast<std::size_t>(k)];
      out[static_cast<std::size_t>(i + lag - 1)] = sum / static_cast<double>(lag);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall-clock time: long series of MvAvgSingle_ are computed by several threads, whose work the
// calling thread's CPU time would leave out.
void Args(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {10000, 1000000})
    for (std::int64_t lag : {14, 200}) b->Args({n, lag});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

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
  for (auto& e : out.Array().MutableElements()) e = pa::Variant(0.0);
  const auto src = in.Array().Elements();
  const auto dst = out.Array().MutableElements();
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(dst.data()), static_cast<const void*>(src.data()), src.size_bytes());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(PlainWindowLoop)->Apply(Args);
BENCHMARK(VariantBytesCopy)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(MvAvgSingleDoubles)->Apply(Args);
BENCHMARK(MvAvgSingleMixed)->Apply(Args);
BENCHMARK(ExpMvAvgSingleDoubles)->Apply(Args);
BENCHMARK(ExpMvAvgSingleMixed)->Apply(Args);
BENCHMARK(StdDevSingleDoubles)->Apply(Args);
BENCHMARK(StdDevSingleMixed)->Apply(Args);
