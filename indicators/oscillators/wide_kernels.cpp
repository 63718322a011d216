/*
 * Compiles one shared set of oscillator kernels several times, once for each vector width, and
 * sends every call to the widest version the processor can run. The shared text is included into
 * one namespace per instruction set, each with its own kWidth and compiler target. A public
 * function asks Pick for the matching version through TAVEX_PICK, and Pick relies on BestIsa,
 * which joins the processor's features with a process-wide limit. Callers are expected to have
 * DirectArrays approve their arrays before they hand over raw element pointers.
 */
#include "oscillators/wide_kernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "core/plain.h"
#include "platform/automation/variant_bulk.h"  // the Variant layout

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

// Starts at the highest level, so it restricts nothing until SetOscillatorIsaLimit lowers it. It
// is shared by all threads, hence atomic; relaxed order is enough because no other data depends on
// it.
std::atomic<int> g_isa_limit{static_cast<int>(Isa::Avx512)};

// The exponent field of a Double. All its bits are set only for infinities and NaNs, so one mask
// and compare finds both.
constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;
constexpr std::uint64_t kTypeBits = pa::VariantLayout::kTypeBits;
constexpr std::uint64_t kHeapBits = pa::VariantLayout::kHeapBits;
constexpr std::uint64_t kDoubleHeader = pa::VariantLayout::kDoubleHeader;
// The word reads below rely on a 16-byte Variant with its value at byte 8; a changed layout stops
// the build here instead of giving wrong numbers.
static_assert(pa::VariantLayout::kSize == 16 && pa::VariantLayout::kValueOffset == 8);

// The two words of a Variant: type code and flags, value.
std::uint64_t HeaderOf(const pa::Variant& v) noexcept {
  std::uint64_t h;
  std::memcpy(&h, reinterpret_cast<const unsigned char*>(&v), sizeof h);
  return h;
}
std::uint64_t ValueOf(const pa::Variant& v) noexcept {
  std::uint64_t b;
  std::memcpy(&b, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof b);
  return b;
}

// An element as a finite Double; false for anything else.
bool ScalarRead(const pa::Variant& v, double& x) noexcept {
  const std::uint64_t b = ValueOf(v);
  x = std::bit_cast<double>(b);
  // x has been assigned even when this is false, so callers must test the result before using it.
  // Header bits outside kTypeBits are ignored.
  return (HeaderOf(v) & kTypeBits) == kDoubleHeader && (b & kExponent) != kExponent;
}

bool FiniteBits(double x) noexcept { return (std::bit_cast<std::uint64_t>(x) & kExponent) != kExponent; }

// Each kernel in a version for each vector width, compiled for its instruction set as a whole
// (vector code in a function without the instruction set would be split up before it is inlined).
namespace baseline {
// The number of Doubles in one vector: 2 fill 128 bits, the 4 of AVX2 fill 256 and the 8 of
// AVX-512 fill 512.
constexpr int kWidth = 2;
#include "oscillators/wide_lanes.inc"
}  // namespace baseline

#if defined(__x86_64__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int kWidth = 4;
#include "oscillators/wide_lanes.inc"  // NOLINT(readability-duplicate-include): once a vector width
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Lane masks as vectors need the doubleword and quadword forms.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw")
#endif
namespace avx512 {
constexpr int kWidth = 8;
#include "oscillators/wide_lanes.inc"  // NOLINT(readability-duplicate-include): once a vector width
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// The widest vectors the processor has, within the tests' limit.
Isa BestIsa() noexcept {
  const int limit = g_isa_limit.load(std::memory_order_relaxed);
#if defined(__x86_64__)
  // The compiler's feature test needs this call when it may run before the static constructors;
  // repeating it does no harm.
  __builtin_cpu_init();
  // These four features must match the target list the avx512 namespace is compiled with. Dropping
  // one here could select code the processor cannot execute.
  if (limit >= static_cast<int>(Isa::Avx512) && __builtin_cpu_supports("avx512f") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512bw"))
    return Isa::Avx512;
  if (limit >= static_cast<int>(Isa::Avx2) && __builtin_cpu_supports("avx2")) return Isa::Avx2;
#else
  (void)limit;
#endif
  return Isa::Baseline;
}

// T is deduced as one function pointer type, so a kernel must have the same signature in every
// namespace. The choice is made anew on each call, so a changed limit takes effect at the next
// one.
template <class T>
T Pick(T baseline, [[maybe_unused]] T avx2, [[maybe_unused]] T avx512) noexcept {
  switch (BestIsa()) {
#if defined(__x86_64__)
    case Isa::Avx512:
      return avx512;
    case Isa::Avx2:
      return avx2;
#endif
    default:
      break;
  }
  return baseline;
}

#if defined(__x86_64__)
#define TAVEX_PICK(name) Pick(baseline::name, avx2::name, avx512::name)
#else
// Other processors have only the baseline namespace, so it fills all three places.
#define TAVEX_PICK(name) Pick(baseline::name, baseline::name, baseline::name)
#endif

}  // namespace

// The order of the tests matters: each input is known to be an array before Array() is called on
// it. Two inputs may be the same array; only sharing with the output is refused, since writes
// would then change values still to be read.
bool DirectArrays(const pa::Variant& out, std::initializer_list<const pa::Variant*> inputs) noexcept {
  if (!FastPathEnabled() || !PlainOutput(out)) return false;
  for (const pa::Variant* in : inputs) {
    if (!in->IsArray()) return false;
    const pa::SafeArray& a = in->Array();
    if (a.Dimensions() != 1 || &a == &out.Array()) return false;
    if (a.ElementType() != pa::VarType::Variant && a.ElementType() != pa::VarType::Double) return false;
  }
  return true;
}

void SetOscillatorIsaLimit(Isa limit) noexcept {
  g_isa_limit.store(static_cast<int>(limit), std::memory_order_relaxed);
}

void GrowingPeriodRuns(const double* const x[3], std::size_t n, double* const s[3]) {
  // Without points there is not even an s[0] to set.
  if (n == 0) return;
  TAVEX_PICK(Growing)(x, n, s);
}

bool DemarkVariants(const pa::Variant* open, const pa::Variant* high, const pa::Variant* low,
                    const pa::Variant* close, std::size_t n, bool expectedHigh, pa::Variant* out) {
  return TAVEX_PICK(Demark)(open, high, low, close, n, expectedHigh, out);
}

bool DirectionalMovements(const pa::Variant* close, const pa::Variant* high, const pa::Variant* low,
                          std::size_t n, double* plus, double* minus, double* range, double& largest) {
  return TAVEX_PICK(Movement)(close, high, low, n, plus, minus, range, largest);
}

void SwingPoints(const double* x, std::size_t n, std::size_t lag, int kind, pa::Variant* out) {
  // Without this guard n - lag could wrap around, as both are unsigned. With lag 3, seven values
  // leave just index 3 as a candidate and six leave none.
  if (n > 2 * lag) TAVEX_PICK(Swing)(x, n, lag, kind, out);
}

bool DirectionalIndexes(const double* plus, const double* minus, const double* range, std::size_t count,
                        std::int32_t lag, pa::Variant* out) {
  return TAVEX_PICK(Index)(plus, minus, range, count, lag, out);
}

}  // namespace tavex::detail
