/*
 * Moves numbers between Variant arrays and plain doubles so that indicator loops can run on raw
 * memory, and declines whenever the data is not purely finite Doubles. PlainPath copies whole
 * inputs into pooled per-thread buffers, BlockPath reads them a block at a time, and DirectPath
 * exposes the elements themselves. Their constructors set ok_ only after all checks pass;
 * otherwise the work is left to the element path. Results return through WriteSlots, where a
 * non-finite bit pattern can be a mark for Null, Integer, Long, Empty or "keep the old element".
 * Readers and writers pick AVX-512, AVX2 or scalar code at run time.
 */
#include "core/plain.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/fast_path.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant_bulk.h"  // the Variant layout

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

// Buffers kept between calls, handed out as a stack: a path takes the next free ones and gives
// them back when it ends.
struct Pool {
  // Held by pointer so that a vector handed out by take() keeps its address when this list grows.
  std::vector<std::unique_ptr<std::vector<double>>> buffers;
  // Buffers below this index are in use and those from it on are free; it does not exceed
  // buffers.size().
  std::size_t used = 0;
};

// One pool per thread, so no locking is needed. Buffers keep their capacity from call to call
// until the thread ends.
Pool& ThreadPool() {
  thread_local Pool pool;
  return pool;
}

}  // namespace

namespace {

// The eleven exponent bits of a Double. All of them set means an infinity or a NaN, so one integer
// test covers both.
constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;

bool Finite(std::uint64_t bits) noexcept { return (bits & kExponent) != kExponent; }

std::uint64_t Bits(double x) noexcept { return std::bit_cast<std::uint64_t>(x); }

// A slot that may be written: a finite Double or a mark.
bool Fits(double x) noexcept { return Finite(Bits(x)) || mark::TagOf(x) != mark::kNone; }

// The vector code relies on a Variant being two 64-bit words, header first and value second. A
// change to that layout has to be carried into the shuffles below.
constexpr std::uint64_t kTypeBits = pa::VariantLayout::kTypeBits;
constexpr std::uint64_t kHeapBits = pa::VariantLayout::kHeapBits;
constexpr std::uint64_t kDoubleHeader = pa::VariantLayout::kDoubleHeader;

// Reads src into dst; whether every element is a finite Double. One pass: the type code and the
// exponent are tested as the values move.
bool ReadFiniteScalar(const pa::Variant* src, std::size_t n, double* dst) noexcept {
  // Failures are gathered without leaving early, so dst is written in full even when the result is
  // false, and must then be discarded.
  std::uint64_t bad = 0;
  for (std::size_t i = 0; i < n; ++i) dst[i] = LoadFinite(src[i], bad);
  return bad == 0;
}

// Whether one of values[0 .. n) is not finite.
bool AnyNonFiniteScalar(const double* v, std::size_t n) noexcept {
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) any |= !Finite(Bits(v[i]));
  return any;
}

// One slot to its Variant: a finite Double, or what its mark says.
void WriteSlot(pa::Variant& out, double x) {
  if (Finite(Bits(x))) {
    out.SetDouble(x);
    return;
  }
  // A mark carries its number in the low 32 bits. An Integer uses the low 16 of them, so 0xFFFF
  // there becomes -1.
  const auto payload = static_cast<std::uint32_t>(Bits(x));
  switch (mark::TagOf(x)) {
    case mark::kKeep:
      break;
    case mark::kNull:
      out = pa::Variant::Null();
      break;
    case mark::kInteger:
      out = pa::Variant(static_cast<std::int16_t>(payload));
      break;
    case mark::kLong:
      out = pa::Variant(static_cast<std::int32_t>(payload));
      break;
    case mark::kEmpty:
      out = pa::Variant();
      break;
    case mark::kNone:
      break;
  }
}

// Finite Doubles as they are; a Variant that owns nothing takes a Double by its two words.
void WriteScalar(pa::Variant* out, std::size_t n, const double* v) {
  for (std::size_t i = 0; i < n; ++i) WriteSlot(out[i], v[i]);
}

#if defined(__x86_64__)

[[gnu::target("avx2")]] bool ReadFiniteAvx2(const pa::Variant* src, std::size_t n, double* dst) noexcept {
  const __m256i type_bits = _mm256_set1_epi64x(kTypeBits);
  const __m256i header = _mm256_set1_epi64x(kDoubleHeader);
  const __m256i exponent = _mm256_set1_epi64x(kExponent);
  __m256i bad = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 2));
    const __m256i values = _mm256_unpackhi_epi64(a, b);  // values 0 2 1 3
    const __m256i headers = _mm256_unpacklo_epi64(a, b);
    bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_and_si256(headers, type_bits), header));
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(_mm256_and_si256(values, exponent), exponent));
    // Unpacking works within 128-bit halves and yields the order 0 2 1 3; this permutation
    // restores 0 1 2 3.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_permute4x64_epi64(values, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  const bool ok = _mm256_testz_si256(bad, bad);
  // The scalar call stands on the left of && so that the tail is copied whatever the vector part
  // found. With n = 10, two steps handle eight elements and this call the last two.
  return ReadFiniteScalar(src + i, n - i, dst + i) && ok;
}

[[gnu::target("avx2")]] bool AnyNonFiniteAvx2(const double* v, std::size_t n) noexcept {
  const __m256i exponent = _mm256_set1_epi64x(kExponent);
  __m256i bad = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
    bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(_mm256_and_si256(x, exponent), exponent));
  }
  return !_mm256_testz_si256(bad, bad) || AnyNonFiniteScalar(v + i, n - i);
}

// Four slots a step; a step with a mark, or with an old element that owns something, goes
// element by element.
[[gnu::target("avx2")]] void WriteAvx2(pa::Variant* out, std::size_t n, const double* v) {
  const __m256d header = _mm256_castsi256_pd(_mm256_set1_epi64x(kDoubleHeader));
  // The mask covers the header words alone; value words may hold any bits and must not be tested
  // for ownership.
  const __m256i heap_bits = _mm256_set_epi64x(0, kHeapBits, 0, kHeapBits);
  const __m256i exponent = _mm256_set1_epi64x(kExponent);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    pa::Variant* d = out + i;
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
    const __m256i old_a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i old_b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 2));
    const __m256i odd = _mm256_cmpeq_epi64(_mm256_and_si256(x, exponent), exponent);
    // Overwriting both words of an element that owns something would lose it without a release,
    // and a mark is not a number to store. Either one sends just this group of four to WriteSlot.
    if (!_mm256_testz_si256(_mm256_or_si256(old_a, old_b), heap_bits) || !_mm256_testz_si256(odd, odd))
        [[unlikely]] {
      WriteScalar(d, 4, v + i);
      continue;
    }
    const __m256d xv = _mm256_castsi256_pd(x);
    // The permutation gives x0 x0 x1 x1, and the blend mask 0x5 replaces places 0 and 2 by the
    // header, leaving two complete Variants: header x0 header x1.
    const __m256d lo = _mm256_blend_pd(_mm256_permute4x64_pd(xv, _MM_SHUFFLE(1, 1, 0, 0)), header, 0x5);
    const __m256d hi = _mm256_blend_pd(_mm256_permute4x64_pd(xv, _MM_SHUFFLE(3, 3, 2, 2)), header, 0x5);
    _mm256_storeu_pd(reinterpret_cast<double*>(d), lo);
    _mm256_storeu_pd(reinterpret_cast<double*>(d + 2), hi);
  }
  WriteScalar(out + i, n - i, v + i);
}

[[gnu::target("avx512f")]] bool ReadFiniteAvx512(const pa::Variant* src, std::size_t n,
                                                 double* dst) noexcept {
  const __m512i type_bits = _mm512_set1_epi64(kTypeBits);
  const __m512i header = _mm512_set1_epi64(kDoubleHeader);
  const __m512i exponent = _mm512_set1_epi64(kExponent);
  // Indices 0 to 7 pick words of a and 8 to 15 words of b, so odd places collect the values
  // already in order and no second shuffle is needed.
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  unsigned bad = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i a = _mm512_loadu_si512(src + i);
    const __m512i b = _mm512_loadu_si512(src + i + 4);
    const __m512i headers = _mm512_permutex2var_epi64(a, even, b);
    const __m512i values = _mm512_permutex2var_epi64(a, odd, b);
    bad |= _mm512_cmpneq_epi64_mask(_mm512_and_si512(headers, type_bits), header);
    bad |= _mm512_cmpeq_epi64_mask(_mm512_and_si512(values, exponent), exponent);
    _mm512_storeu_si512(dst + i, values);
  }
  return ReadFiniteScalar(src + i, n - i, dst + i) && bad == 0;
}

[[gnu::target("avx512f")]] bool AnyNonFiniteAvx512(const double* v, std::size_t n) noexcept {
  const __m512i exponent = _mm512_set1_epi64(kExponent);
  unsigned bad = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i x = _mm512_loadu_si512(v + i);
    bad |= _mm512_cmpeq_epi64_mask(_mm512_and_si512(x, exponent), exponent);
  }
  return bad != 0 || AnyNonFiniteScalar(v + i, n - i);
}

[[gnu::target("avx512f")]] void WriteAvx512(pa::Variant* out, std::size_t n, const double* v) {
  const __m512d header = _mm512_castsi512_pd(_mm512_set1_epi64(kDoubleHeader));
  const __m512i heap_bits = _mm512_set_epi64(0, kHeapBits, 0, kHeapBits, 0, kHeapBits, 0, kHeapBits);
  const __m512i exponent = _mm512_set1_epi64(kExponent);
  // Odd places take the values, even places keep the header.
  const __m512i lo_index = _mm512_set_epi64(3, 0, 2, 0, 1, 0, 0, 0);
  const __m512i hi_index = _mm512_set_epi64(7, 0, 6, 0, 5, 0, 4, 0);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    pa::Variant* d = out + i;
    const __m512i x = _mm512_loadu_si512(v + i);
    const __m512i old_a = _mm512_loadu_si512(d);
    const __m512i old_b = _mm512_loadu_si512(d + 4);
    if ((_mm512_test_epi64_mask(_mm512_or_si512(old_a, old_b), heap_bits) |
         _mm512_cmpeq_epi64_mask(_mm512_and_si512(x, exponent), exponent)) != 0) [[unlikely]] {
      WriteScalar(d, 8, v + i);
      continue;
    }
    const __m512d xv = _mm512_castsi512_pd(x);
    // Mask 0xAA selects the odd places, which take x0 to x3 through lo_index; the even places keep
    // the header.
    _mm512_storeu_pd(d, _mm512_mask_permutexvar_pd(header, 0xAA, lo_index, xv));
    _mm512_storeu_pd(d + 4, _mm512_mask_permutexvar_pd(header, 0xAA, hi_index, xv));
  }
  WriteScalar(out + i, n - i, v + i);
}

#endif

// The widest vectors the processor has, in bits.
int VectorBits() noexcept {
#if defined(__x86_64__)
  // The processor is asked once and the answer kept. 0 stands for no usable vectors and leads to
  // the scalar code.
  static const int best = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 512;
    if (__builtin_cpu_supports("avx2")) return 256;
    return 0;
  }();
  return best;
#else
  return 0;
#endif
}

bool AnyNonFinite(std::span<const double> v) noexcept {
#if defined(__x86_64__)
  switch (VectorBits()) {
    case 512:
      return AnyNonFiniteAvx512(v.data(), v.size());
    case 256:
      return AnyNonFiniteAvx2(v.data(), v.size());
    default:
      break;
  }
#endif
  return AnyNonFiniteScalar(v.data(), v.size());
}

}  // namespace

bool ReadFinite(std::span<const pa::Variant> src, double* dst) noexcept {
#if defined(__x86_64__)
  switch (VectorBits()) {
    case 512:
      return ReadFiniteAvx512(src.data(), src.size(), dst);
    case 256:
      return ReadFiniteAvx2(src.data(), src.size(), dst);
    default:
      break;
  }
#endif
  return ReadFiniteScalar(src.data(), src.size(), dst);
}

// Accepts one-dimensional arrays of Variant or Double elements. A single Null, Integer or text
// element makes the result false, and out then holds values that must not be used.
bool ReadPlain(const pa::Variant& v, std::vector<double>& out) {
  if (!v.IsArray()) return false;
  const pa::SafeArray& a = v.Array();
  if (a.Dimensions() != 1) return false;
  if (a.ElementType() != pa::VarType::Variant && a.ElementType() != pa::VarType::Double) return false;
  const auto elements = a.Elements();
  out.resize(elements.size());
  return ReadFinite(elements, out.data());
}

// The elements must be Variants because a mark may have to store a Null or an Integer, which an
// array of Doubles cannot hold.
bool PlainOutput(const pa::Variant& v) noexcept {
  if (!v.IsArray()) return false;
  const pa::SafeArray& a = v.Array();
  return a.Dimensions() == 1 && a.ElementType() == pa::VarType::Variant;
}

bool AllFinite(std::span<const double> values) noexcept { return !AnyNonFinite(values); }

bool Writable(std::span<const double> values) noexcept {
  // Blocks of finite values are passed over; only a block holding a mark is looked into.
  constexpr std::size_t kBlock = 64;
  for (std::size_t i = 0; i < values.size(); i += kBlock) {
    const auto block = values.subspan(i, std::min(kBlock, values.size() - i));
    if (!AnyNonFinite(block)) continue;
    for (double x : block)
      if (!Fits(x)) return false;
  }
  return true;
}

// The shorter span decides the length: surplus values are dropped and surplus elements stay as
// they are.
void WriteSlots(std::span<pa::Variant> out, std::span<const double> values) {
  const std::size_t n = std::min(out.size(), values.size());
#if defined(__x86_64__)
  switch (VectorBits()) {
    case 512:
      return WriteAvx512(out.data(), n, values.data());
    case 256:
      return WriteAvx2(out.data(), n, values.data());
    default:
      break;
  }
#endif
  WriteScalar(out.data(), n, values.data());
}

// The returned buffer still has the size and contents of its last use, so the caller has to resize
// and fill it.
std::vector<double>* PlainPath::take() {
  Pool& pool = ThreadPool();
  if (pool.used == pool.buffers.size()) pool.buffers.push_back(std::make_unique<std::vector<double>>());
  ++taken_;
  return pool.buffers[pool.used++].get();
}

PlainPath::PlainPath(pa::Variant& out, std::initializer_list<const pa::Variant*> inputs) : outArray_(out) {
  // Recorded before the first return, because the destructor resets the pool to this depth even
  // when the constructor gives up halfway.
  depth_ = ThreadPool().used;
  if (!FastPathEnabled() || inputs.size() > kMaxInputs || !PlainOutput(out)) return;
  std::size_t k = 0;
  for (const pa::Variant* in : inputs) {
    // An output that is also an input changes under the element path's feet: leave it there.
    if (in->IsArray() && &in->Array() == &out.Array()) return;
    inputs_[k] = take();
    if (!ReadPlain(*in, *inputs_[k])) return;
    ++k;
  }
  out_ = take();
  out_->resize(out.Array().Count());
  ok_ = true;
}

// Gives back all buffers of this path at once. Paths on one thread must therefore end in the
// reverse order of their creation, or buffers still in use would be handed out again.
PlainPath::~PlainPath() { ThreadPool().used = depth_; }

std::vector<double>& PlainPath::Out() {
  // The first call marks each slot as "keep", so a slot the method does not write leaves its
  // element unchanged. Later calls must not refill, or results already stored would be wiped.
  if (!filled_) std::fill(out_->begin(), out_->end(), mark::Keep());
  filled_ = true;
  return *out_;
}

void PlainPath::CommitValues(std::size_t first, std::span<const double> values) {
  const auto out = outArray_.Array().MutableElements();
  if (first >= out.size()) return;
  WriteSlots(out.subspan(first), values);
}

// Writes without the test that Commit makes, so the caller must already know that the slots hold
// finite values or marks.
void PlainPath::CommitChecked() { WriteSlots(outArray_.Array().MutableElements(), *out_); }

bool PlainPath::Commit() {
  // Tested before anything is written: on false the output array is untouched and the element path
  // can start from its original state.
  if (!Writable(*out_)) return false;
  WriteSlots(outArray_.Array().MutableElements(), *out_);
  return true;
}

namespace {

// A one-dimensional array the block path may read.
const pa::SafeArray* Readable(const pa::Variant& v) noexcept {
  if (!v.IsArray()) return nullptr;
  const pa::SafeArray& a = v.Array();
  if (a.Dimensions() != 1) return nullptr;
  if (a.ElementType() != pa::VarType::Variant && a.ElementType() != pa::VarType::Double) return nullptr;
  return &a;
}

}  // namespace

// Keeps spans into the arrays' own storage and copies nothing, so the arrays must not be resized
// or replaced while the path is in use. The values are checked later, block by block, in
// ReadBlock.
BlockPath::BlockPath(pa::Variant& out, std::initializer_list<const pa::Variant*> inputs) {
  if (!FastPathEnabled() || inputs.size() > kMaxInputs || !PlainOutput(out)) return;
  pa::SafeArray& o = out.Array();
  for (const pa::Variant* in : inputs) {
    const pa::SafeArray* a = Readable(*in);
    // An output that is also an input changes under the element path's feet: leave it there.
    if (a == nullptr || a == &o) return;
    in_[inputs_++] = a->Elements();
  }
  out_ = o.MutableElements();
  ok_ = true;
}

DirectPath::DirectPath(pa::Variant& out, std::initializer_list<const pa::Variant*> inputs) {
  if (!FastPathEnabled() || inputs.size() > kMaxInputs || !PlainOutput(out)) return;
  pa::SafeArray& o = out.Array();
  std::size_t k = 0;
  for (const pa::Variant* in : inputs) {
    if (!in->IsArray()) return;
    const pa::SafeArray& a = in->Array();
    // Stricter than BlockPath, which also accepts arrays of Doubles. The element values are not
    // looked at here.
    if (&a == &o || a.Dimensions() != 1 || a.ElementType() != pa::VarType::Variant) return;
    in_[k++] = a.Elements();
  }
  out_ = o.MutableElements();
  ok_ = true;
}

// Tells whether the index range first to last, last excluded, stays inside each input after its
// shift, and inside the output if asked. For first = 10, a shift of -10 starts at element 0 and
// passes, while -11 starts at -1 and fails. Shifts are matched to the inputs by position.
bool BlockPath::Fits(std::size_t first, std::size_t last, std::initializer_list<std::ptrdiff_t> shifts,
                     std::ptrdiff_t outShift, bool output) const noexcept {
  if (first >= last) return true;
  const auto inside = [&](std::ptrdiff_t shift, std::size_t size) {
    const auto lo = static_cast<std::ptrdiff_t>(first) + shift;
    const auto hi = static_cast<std::ptrdiff_t>(last) + shift;  // one past the last element read
    return lo >= 0 && hi <= static_cast<std::ptrdiff_t>(size);
  };
  std::size_t k = 0;
  for (std::ptrdiff_t shift : shifts)
    if (!inside(shift, in_[k++].size())) return false;
  return !output || inside(outShift, out_.size());
}

// Expects a range that Fits has accepted and a count of at most kStride, the length of one buffer
// row. It stops at the first input with an unsuitable element, so on false the buffers are only
// partly filled.
bool BlockPath::ReadBlock(std::size_t start, std::size_t count, std::initializer_list<std::ptrdiff_t> shifts,
                          double (&buffers)[kMaxInputs + 1][kStride],
                          const double* (&in)[kMaxInputs]) const noexcept {
  std::size_t k = 0;
  for (std::ptrdiff_t shift : shifts) {
    const auto from = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + shift);
    if (!ReadFinite(in_[k].subspan(from, count), buffers[k])) return false;
    in[k] = buffers[k];
    ++k;
  }
  return true;
}

namespace {

// Running maxima (or minima) of eight lanes over a block: lane l keeps the greatest of the
// elements l, l + 8, ... (a strict comparison, as the element path makes).
template <bool kMax>
void Extremes(const double* x, std::size_t n, double (&lanes)[8]) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (std::size_t l = 0; l < 8; ++l) {
      const double v = x[i + l];
      if constexpr (kMax)
        lanes[l] = lanes[l] < v ? v : lanes[l];
      else
        lanes[l] = lanes[l] > v ? v : lanes[l];
    }
  // The rest goes into lane 0: of 20 elements, 16 are spread over the eight lanes and the last 4
  // are compared here.
  for (; i < n; ++i) {
    const double v = x[i];
    if constexpr (kMax)
      lanes[0] = lanes[0] < v ? v : lanes[0];
    else
      lanes[0] = lanes[0] > v ? v : lanes[0];
  }
}

// The extreme of one array, or false (see PlainHighLow).
template <bool kMax>
bool ExtremeOf(const pa::Variant& v, double& result) {
  const pa::SafeArray* a = Readable(v);
  if (a == nullptr || a->Count() == 0) return false;
  const auto elements = a->Elements();
  alignas(64) double block[BlockPath::kBlock];
  double lanes[8];
  for (std::size_t start = 0; start < elements.size(); start += BlockPath::kBlock) {
    const std::size_t count = std::min(BlockPath::kBlock, elements.size() - start);
    if (!ReadFinite(elements.subspan(start, count), block)) return false;
    // Lanes start from the first element and not from 0, which would win over an array of negative
    // values when looking for the maximum.
    if (start == 0) std::fill(std::begin(lanes), std::end(lanes), block[0]);
    Extremes<kMax>(block, count, lanes);
  }
  // Lanes compare the elements in another order than a single running comparison, so 0.0 and -0.0
  // could come out differently; a zero extreme is therefore refused below.
  double best = lanes[0];
  for (double l : lanes) best = kMax ? (best < l ? l : best) : (best > l ? l : best);
  // Among finite values only the two zeros compare equal with different bits.
  if (best == 0) return false;
  result = best;
  return true;
}

}  // namespace

bool PlainHighLow(const pa::Variant& high, const pa::Variant& low, double& maxH, double& minL) {
  if (!FastPathEnabled()) return false;
  // Locals hold the results until both searches succeed, so maxH and minL are unchanged when the
  // function returns false.
  double h = 0, l = 0;
  if (!ExtremeOf<true>(high, h) || !ExtremeOf<false>(low, l)) return false;
  maxH = h;
  minL = l;
  return true;
}

}  // namespace tavex::detail
