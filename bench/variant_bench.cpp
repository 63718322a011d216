// Element arithmetic cost: Variant addition of Double elements against a plain Double loop,
// on series that fit the caches (100,000 elements) and on a million elements, where the
// 16-byte Variant elements make the loop bound by memory bandwidth.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/automation/operations.h"
#include "platform/automation/safearray.h"

namespace pa = platform::automation;

namespace {

// Baseline for the Variant loops below: the same sum over contiguous 8-byte doubles, so three
// arrays of 100,000 elements take 2.4 MB here against 4.8 MB as 16-byte Variants.
void PlainDoubleAddition(benchmark::State& state) {
  const auto kElements = static_cast<std::int32_t>(state.range(0));
  std::vector<double> a(kElements), b(kElements), out(kElements);
  for (std::int32_t i = 0; i < kElements; ++i) a[i] = i * 0.5, b[i] = i * 0.25;
  // Only this loop is timed; allocating and filling the inputs above stays out of the result.
  for (auto _ : state) {
    for (std::int32_t i = 0; i < kElements; ++i) out[i] = a[i] + b[i];
    // Nothing reads the sums, so the pointer is made to escape and the clobber below counts as a
    // read of memory; without the pair the compiler could drop the additions.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Turns the time into elements per second, comparable across sizes: 10 iterations of 100,000
  // elements count as 1,000,000 items.
  state.SetItemsProcessed(state.iterations() * kElements);
}

void VariantDoubleAddition(benchmark::State& state) {
  const auto kElements = static_cast<std::int32_t>(state.range(0));
  pa::SafeArray a = pa::SafeArray::Vector(1, kElements), b = pa::SafeArray::Vector(1, kElements),
                out = pa::SafeArray::Vector(1, kElements);
  // The arrays have lower bound 1, so the index runs from 1 through kElements inclusive.
  for (std::int32_t i = 1; i <= kElements; ++i) {
    a.At(i) = pa::Variant(i * 0.5);
    b.At(i) = pa::Variant(i * 0.25);
  }
  for (auto _ : state) {
    // The series form: bounds checked once, then element by element.
    pa::AddElements(a.Elements(), b.Elements(), out.MutableElements());
    benchmark::DoNotOptimize(out.Elements().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

// Same data and sums as VariantDoubleAddition, but through Get, Add and At for each element; the
// difference in time is the price of element-wise access.
void VariantCheckedElementAddition(benchmark::State& state) {
  const auto kElements = static_cast<std::int32_t>(state.range(0));
  pa::SafeArray a = pa::SafeArray::Vector(1, kElements), b = pa::SafeArray::Vector(1, kElements),
                out = pa::SafeArray::Vector(1, kElements);
  for (std::int32_t i = 1; i <= kElements; ++i) {
    a.At(i) = pa::Variant(i * 0.5);
    b.At(i) = pa::Variant(i * 0.25);
  }
  for (auto _ : state) {
    // Every element read and write checked against the bounds.
    for (std::int32_t i = 1; i <= kElements; ++i) out.At(i) = pa::Add(a.Get(i), b.Get(i));
    benchmark::DoNotOptimize(out.Elements().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void VariantMixedAddition(benchmark::State& state) {
  const auto kElements = static_cast<std::int32_t>(state.range(0));
  pa::SafeArray a = pa::SafeArray::Vector(1, kElements), out = pa::SafeArray::Vector(1, kElements);
  // The remainder keeps values in 0..999, within 16 bits; a plain index would pass 32,767 at both
  // sizes.
  for (std::int32_t i = 1; i <= kElements; ++i) a.At(i) = pa::Variant(static_cast<std::int16_t>(i % 1000));
  // A Double against 16-bit integers, so each addition meets two different element types.
  const pa::Variant half(0.5);
  for (auto _ : state) {
    for (std::int32_t i = 1; i <= kElements; ++i) out.At(i) = pa::Add(a.Get(i), half);
    benchmark::DoNotOptimize(out.Elements().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

}  // namespace

// Each Arg is a separate run, and its value arrives as state.range(0).
BENCHMARK(PlainDoubleAddition)->Unit(benchmark::kMicrosecond)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(VariantDoubleAddition)->Unit(benchmark::kMicrosecond)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(VariantCheckedElementAddition)->Unit(benchmark::kMicrosecond)->Arg(100'000)->Arg(1'000'000);
BENCHMARK(VariantMixedAddition)->Unit(benchmark::kMicrosecond)->Arg(100'000)->Arg(1'000'000);
