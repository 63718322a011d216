// Element arithmetic cost: Variant addition of Double elements against a plain Double loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"

namespace pa = platform::automation;

namespace {

constexpr std::int32_t kElements = 1'000'000;

void PlainDoubleAddition(benchmark::State& state) {
  std::vector<double> a(kElements), b(kElements), out(kElements);
  for (std::int32_t i = 0; i < kElements; ++i) a[i] = i * 0.5, b[i] = i * 0.25;
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kElements; ++i) out[i] = a[i] + b[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void VariantDoubleAddition(benchmark::State& state) {
  pa::SafeArray a = pa::SafeArray::Vector(1, kElements), b = pa::SafeArray::Vector(1, kElements),
                out = pa::SafeArray::Vector(1, kElements);
  for (std::int32_t i = 1; i <= kElements; ++i) {
    a.At(i) = pa::Variant(i * 0.5);
    b.At(i) = pa::Variant(i * 0.25);
  }
  for (auto _ : state) {
    // The way the indicator methods walk their series: checked element reads, Variant add.
    for (std::int32_t i = 1; i <= kElements; ++i) out.At(i) = pa::Add(a.Get(i), b.Get(i));
    benchmark::DoNotOptimize(out.Elements().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void VariantMixedAddition(benchmark::State& state) {
  pa::SafeArray a = pa::SafeArray::Vector(1, kElements), out = pa::SafeArray::Vector(1, kElements);
  for (std::int32_t i = 1; i <= kElements; ++i) a.At(i) = pa::Variant(static_cast<std::int16_t>(i % 1000));
  const pa::Variant half(0.5);
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= kElements; ++i) out.At(i) = pa::Add(a.Get(i), half);
    benchmark::DoNotOptimize(out.Elements().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

}  // namespace

BENCHMARK(PlainDoubleAddition)->Unit(benchmark::kMillisecond);
BENCHMARK(VariantDoubleAddition)->Unit(benchmark::kMillisecond);
BENCHMARK(VariantMixedAddition)->Unit(benchmark::kMillisecond);
