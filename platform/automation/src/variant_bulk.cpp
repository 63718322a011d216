// Bulk moves between Variants and Doubles. A Variant is 16 bytes: the type code and the heap
// flag in the first eight, the value in the last eight, so four Variants fill a 64-byte vector
// and the Doubles of eight Variants are one permute of two such vectors away.
#include "platform/automation/variant_bulk.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::automation {

// Treats Variants as raw 64-bit words, which holds only for the exact layout asserted here. A
// change to the order or size of Variant's members must stop the build rather than let the vector
// code misread them.
struct VariantBulkAccess {
  static_assert(std::is_standard_layout_v<Variant> && std::endian::native == std::endian::little);
  static_assert(sizeof(Variant) == 16 && sizeof(VarType) == 2 && sizeof(bool) == 1);
  static_assert(offsetof(Variant, type_) == 0 && offsetof(Variant, heap_) == 2);

  static_assert(sizeof(Variant) == VariantLayout::kSize &&
                offsetof(Variant, bits_) == VariantLayout::kValueOffset);
  // The masks follow from the offsets on a little-endian machine: the type at byte 0 gives 0xFFFF,
  // the heap flag at byte 2 gives 0xFF0000.
  static_assert(VariantLayout::kTypeBits == 0xFFFFu << (8 * offsetof(Variant, type_)));
  static_assert(VariantLayout::kHeapBits == 0xFFu << (8 * offsetof(Variant, heap_)));

  static constexpr std::uint64_t kDoubleHeader = VariantLayout::kDoubleHeader;
  static constexpr std::uint64_t kTypeBits = VariantLayout::kTypeBits;
  static constexpr std::uint64_t kHeapBits = VariantLayout::kHeapBits;

  // Runs through all n elements even after a mismatch and copies the value bits whatever the type,
  // so dst holds meaningful numbers only when the result is true.
  static bool ReadScalar(const Variant* src, std::size_t n, double* dst) noexcept {
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
      ok &= src[i].type_ == VarType::Double;
      dst[i] = src[i].bits_.r8;
    }
    return ok;
  }

  // The fallback of both vector writers for elements that own something, and for the tail.
  static void WriteScalar(Variant* dst, std::size_t n, const double* src) noexcept {
    for (std::size_t i = 0; i < n; ++i) dst[i].SetDouble(src[i]);
  }

#if defined(__x86_64__)
  // Four Variants a step: two 32-byte loads hold two Variants each.
  [[gnu::target("avx2")]] static bool ReadAvx2(const Variant* src, std::size_t n, double* dst) noexcept {
    const __m256i type_bits = _mm256_set1_epi64x(kTypeBits);
    const __m256i header = _mm256_set1_epi64x(kDoubleHeader);
    __m256i bad = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 2));
      // unpackhi gives values 0 2 1 3, unpacklo the headers in the same order
      const __m256d values = _mm256_unpackhi_pd(_mm256_castsi256_pd(a), _mm256_castsi256_pd(b));
      const __m256i headers = _mm256_unpacklo_epi64(a, b);
      // The xor is zero only where the type is Double. Differences pile up in bad over all steps,
      // so the loop needs no branch and one test at the end is enough. The heap flag is masked out
      // before the comparison.
      bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_and_si256(headers, type_bits), header));
      // Taking places 0, 2, 1, 3 of the order 0 2 1 3 restores 0 1 2 3.
      _mm256_storeu_pd(dst + i, _mm256_permute4x64_pd(values, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    const bool ok = _mm256_testz_si256(bad, bad);
    // ReadScalar stands before the && so that the tail is written even when an earlier block
    // failed. With n = 10 the loop ends at i = 8 and two elements are left.
    return ReadScalar(src + i, n - i, dst + i) && ok;
  }

  [[gnu::target("avx2")]] static void WriteAvx2(Variant* dst, std::size_t n, const double* src) noexcept {
    const __m256d header = _mm256_castsi256_pd(_mm256_set1_epi64x(kDoubleHeader));
    // The arguments run from the highest word down, so the mask covers words 0 and 2, the headers;
    // the value words stay out of the test, as their bits could look like a flag.
    const __m256i heap_bits = _mm256_set_epi64x(0, kHeapBits, 0, kHeapBits);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      Variant* d = dst + i;
      const __m256i old_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
      const __m256i old_b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 2));
      // Storing over a Variant that owns text, an array or an object would lose the pointer
      // without releasing it, so one such element sends the whole block of four to the scalar
      // path.
      if (!_mm256_testz_si256(_mm256_or_si256(old_a, old_b), heap_bits)) [[unlikely]] {
        WriteScalar(d, 4, src + i);  // something to release first
        continue;
      }
      const __m256d v = _mm256_loadu_pd(src + i);
      // The permute spreads the values to v0 v0 v1 v1, and blend mask 0x5 puts the header in words
      // 0 and 2, giving header v0 header v1. The next line does the same for v2 and v3.
      const __m256d lo = _mm256_blend_pd(_mm256_permute4x64_pd(v, _MM_SHUFFLE(1, 1, 0, 0)), header, 0x5);
      const __m256d hi = _mm256_blend_pd(_mm256_permute4x64_pd(v, _MM_SHUFFLE(3, 3, 2, 2)), header, 0x5);
      _mm256_storeu_pd(reinterpret_cast<double*>(d), lo);
      _mm256_storeu_pd(reinterpret_cast<double*>(d + 2), hi);
    }
    WriteScalar(dst + i, n - i, src + i);
  }

  // Eight Variants a step: two 64-byte loads hold four Variants each.
  [[gnu::target("avx512f")]] static bool ReadAvx512(const Variant* src, std::size_t n, double* dst) noexcept {
    const __m512i type_bits = _mm512_set1_epi64(kTypeBits);
    const __m512i header = _mm512_set1_epi64(kDoubleHeader);
    // Indices 0 to 7 pick words of a and 8 to 15 words of b. Values are the odd words and headers
    // the even ones, so the results come out in order and need no second permute.
    const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
    unsigned bad = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m512i a = _mm512_loadu_si512(src + i);
      const __m512i b = _mm512_loadu_si512(src + i + 4);
      const __m512i headers = _mm512_permutex2var_epi64(a, even, b);
      // The comparison gives one bit for each Variant whose type is not Double.
      bad |= _mm512_cmpneq_epi64_mask(_mm512_and_si512(headers, type_bits), header);
      _mm512_storeu_si512(dst + i, _mm512_permutex2var_epi64(a, odd, b));
    }
    return ReadScalar(src + i, n - i, dst + i) && bad == 0;
  }

  [[gnu::target("avx512f")]] static void WriteAvx512(Variant* dst, std::size_t n,
                                                     const double* src) noexcept {
    const __m512d header = _mm512_castsi512_pd(_mm512_set1_epi64(kDoubleHeader));
    const __m512i heap_bits = _mm512_set_epi64(0, kHeapBits, 0, kHeapBits, 0, kHeapBits, 0, kHeapBits);
    // Odd places take the values, even places keep the header.
    const __m512i lo_index = _mm512_set_epi64(3, 0, 2, 0, 1, 0, 0, 0);
    // Listed from the highest word down: words 1, 3, 5 and 7 take v4 to v7. The zeros are
    // placeholders that the store mask ignores.
    const __m512i hi_index = _mm512_set_epi64(7, 0, 6, 0, 5, 0, 4, 0);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      Variant* d = dst + i;
      const __m512i old_a = _mm512_loadu_si512(d);
      const __m512i old_b = _mm512_loadu_si512(d + 4);
      if (_mm512_test_epi64_mask(_mm512_or_si512(old_a, old_b), heap_bits) != 0) [[unlikely]] {
        WriteScalar(d, 8, src + i);  // something to release first
        continue;
      }
      const __m512d v = _mm512_loadu_pd(src + i);
      // Mask 0xAA selects words 1, 3, 5 and 7 from the permuted values and leaves the header in
      // the others: header v0 header v1 and so on to v3.
      _mm512_storeu_pd(d, _mm512_mask_permutexvar_pd(header, 0xAA, lo_index, v));
      _mm512_storeu_pd(d + 4, _mm512_mask_permutexvar_pd(header, 0xAA, hi_index, v));
    }
    WriteScalar(dst + i, n - i, src + i);
  }
#endif
};

namespace {

// Relaxed order is enough because the limit guards no other data; a call that still sees the old
// one merely takes another path to the same values.
std::atomic<int> g_vector_limit{512};

// The widest vectors that may be used, in bits.
int VectorBits() noexcept {
#if defined(__x86_64__)
  // Detected once, on the first call, with the widest set tested first; the limit is read anew on
  // each call.
  static const int best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 512;
    if (__builtin_cpu_supports("avx2")) return 256;
    return 0;
  }();
  return std::min(best, g_vector_limit.load(std::memory_order_relaxed));
#else
  return 0;
#endif
}

}  // namespace

// dst needs room for src.size() Doubles. False means that at least one element was not a Double,
// and dst has been overwritten all the same. An empty span gives true.
bool ReadDoubles(std::span<const Variant> src, double* dst) noexcept {
  using A = VariantBulkAccess;
#if defined(__x86_64__)
  switch (VectorBits()) {
    case 512:
      return A::ReadAvx512(src.data(), src.size(), dst);
    case 256:
      return A::ReadAvx2(src.data(), src.size(), dst);
    default:
      break;
  }
#endif
  return A::ReadScalar(src.data(), src.size(), dst);
}

// src must hold dst.size() Doubles. The elements may hold any type beforehand, since those that
// own something go through SetDouble.
void WriteDoubles(std::span<Variant> dst, const double* src) noexcept {
  using A = VariantBulkAccess;
#if defined(__x86_64__)
  switch (VectorBits()) {
    case 512:
      return A::WriteAvx512(dst.data(), dst.size(), src);
    case 256:
      return A::WriteAvx2(dst.data(), dst.size(), src);
    default:
      break;
  }
#endif
  A::WriteScalar(dst.data(), dst.size(), src);
}

// Can only lower the width the processor offers. Just 512 and 256 select vector code, so a limit
// of 0 or 128 forces the scalar loops.
void SetBulkVectorLimit(int bits) noexcept { g_vector_limit.store(bits, std::memory_order_relaxed); }

}  // namespace platform::automation
