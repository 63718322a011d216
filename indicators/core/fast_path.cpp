#include "core/fast_path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

std::atomic<bool> g_fast_path{true};
std::atomic<int> g_isa_limit{static_cast<int>(Isa::Avx512)};

// Variants ahead of the one being read or written that are asked into the cache, once per
// cache line (four Variants share a line).
constexpr std::size_t kAhead = 256;

// Numbers the Variant-to-Variant path keeps converted at most (besides one window's worth):
// when its buffer fills up, the numbers still needed move to the front.
constexpr std::size_t kSpan = 4096;

// Numbers converted ahead of the block being summed, so that the summing never waits for the
// stores of the conversion.
constexpr std::size_t kLead = 256;



template <class V, std::size_t L>
[[gnu::always_inline]] inline bool AllZero(const V& v) {
  double lanes[L];
  std::memcpy(lanes, &v, sizeof(V));
  bool zero = true;
  for (double d : lanes) zero &= d == 0.0;
  return zero;
}

// Many windows side by side: lane l of a block holds the window starting (or ending) l places
// after the block's first. Each lane adds its elements in the window's own order, so a lane's
// result equals the one-window loop exactly. V is a vector of L doubles; K vectors make a block.
// The kernels say whether every result is finite (x - x is 0 for finite x, NaN otherwise).
template <class V, std::size_t L, std::size_t K>
struct Averages {
  static constexpr std::size_t kBlock = L * K;

  [[gnu::always_inline]] static bool Run(const double* x, std::size_t windows, std::size_t lag, double* out) {
    const double divisor = static_cast<double>(lag);
    V check{};
    std::size_t w = 0;
    for (; w + kBlock <= windows; w += kBlock) {
      V acc[K];
      for (auto& a : acc) a = V{};
      for (std::size_t k = 0; k < lag; ++k) {
        const double* p = x + w + k;
        for (std::size_t v = 0; v < K; ++v) {
          V t;
          std::memcpy(&t, p + v * L, sizeof(V));
          acc[v] += t;
        }
      }
      for (std::size_t v = 0; v < K; ++v) {
        acc[v] /= divisor;
        check += acc[v] - acc[v];
        std::memcpy(out + w + v * L, &acc[v], sizeof(V));
      }
    }
    for (; w + L <= windows; w += L) {
      V acc{};
      for (std::size_t k = 0; k < lag; ++k) {
        V t;
        std::memcpy(&t, x + w + k, sizeof(V));
        acc += t;
      }
      acc /= divisor;
      check += acc - acc;
      std::memcpy(out + w, &acc, sizeof(V));
    }
    double ok = 0.0;
    for (; w < windows; ++w) {
      double s = 0.0;
      for (std::size_t k = 0; k < lag; ++k) s += x[w + k];
      out[w] = s / divisor;
      ok += out[w] - out[w];
    }
    return AllZero<V, L>(check) && ok == 0.0;
  }
};

// x points at the first element of the first window; lane l's window ends at x[lag - 1 + l].
template <class V, std::size_t L, std::size_t K>
struct StdDevs {
  static constexpr std::size_t kBlock = L * K;

  [[gnu::always_inline]] static bool Run(const double* x, std::size_t windows, std::size_t lag, double* out) {
    const double divisor = static_cast<double>(lag);
    double ok = 0.0;
    std::size_t w = 0;
    for (; w + kBlock <= windows; w += kBlock) {
      const double* end = x + lag - 1 + w;
      V sum[K], mean[K], total[K];
      for (auto& s : sum) s = V{};
      for (std::size_t k = 0; k < lag; ++k)
        for (std::size_t v = 0; v < K; ++v) {
          V t;
          std::memcpy(&t, end + v * L - k, sizeof(V));
          sum[v] += t;
        }
      for (std::size_t v = 0; v < K; ++v) {
        mean[v] = sum[v] / divisor;
        total[v] = V{};
      }
      for (std::size_t k = 0; k < lag; ++k)
        for (std::size_t v = 0; v < K; ++v) {
          V d;
          std::memcpy(&d, end + v * L - k, sizeof(V));
          d -= mean[v];
          total[v] += (d * d) / divisor;
        }
      for (std::size_t v = 0; v < K; ++v) {
        double t[L];
        std::memcpy(t, &total[v], sizeof(V));
        for (std::size_t l = 0; l < L; ++l) {
          const double r = std::sqrt(t[l]);
          ok += r - r;
          out[w + v * L + l] = r;
        }
      }
    }
    for (; w < windows; ++w) {
      const double* end = x + lag - 1 + w;
      double s = 0.0;
      for (std::size_t k = 0; k < lag; ++k) s += end[-static_cast<std::ptrdiff_t>(k)];
      const double mean = s / divisor;
      double total = 0.0;
      for (std::size_t k = 0; k < lag; ++k) {
        const double d = end[-static_cast<std::ptrdiff_t>(k)] - mean;
        total += (d * d) / divisor;
      }
      out[w] = std::sqrt(total);
      ok += out[w] - out[w];
    }
    return ok == 0.0;
  }
};

// One element as the Variant arithmetic reads it next to a Double; false for anything else.
[[gnu::always_inline]] inline bool ReadNumber(const pa::Variant& v, double& out) noexcept {
  switch (v.Type()) {
    case pa::VarType::Double: out = v.AsDouble(); return true;
    case pa::VarType::Empty: out = 0.0; return true;
    case pa::VarType::Integer: out = v.AsInteger(); return true;
    case pa::VarType::Long: out = v.AsLong(); return true;
    case pa::VarType::Single: out = v.AsSingle(); return true;
    case pa::VarType::Date: out = v.AsDate(); return true;
    case pa::VarType::Boolean: out = v.AsBoolean() ? -1.0 : 0.0; return true;
    case pa::VarType::Byte: out = v.AsByte(); return true;
    default: return false;
  }
}

// Asks for the cache line kAhead Variants after p, for reading or writing. Past the end of an
// array the hint is harmless: the address is only formed as an integer.
template <int Write>
[[gnu::always_inline]] inline void Ahead(const pa::Variant* p) noexcept {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + kAhead * sizeof(pa::Variant)),
                     Write);
}

// Elements [from, to) of src into dst, reading ahead; four Variants (a cache line) a step.
[[gnu::always_inline]] inline bool ReadRange(const pa::Variant* src, bool all_double, std::size_t from,
                                             std::size_t to, double* dst) noexcept {
  std::size_t i = from;
  for (; i < to && (i & 3) != 0; ++i)
    if (!ReadNumber(src[i], *dst++)) return false;
  for (; i + 4 <= to; i += 4, dst += 4) {
    const pa::Variant* v = src + i;
    Ahead<0>(v);
    constexpr pa::VarType D = pa::VarType::Double;
    if (all_double || ((v[0].Type() == D) & (v[1].Type() == D) & (v[2].Type() == D) & (v[3].Type() == D))) {
      dst[0] = v[0].AsDouble();
      dst[1] = v[1].AsDouble();
      dst[2] = v[2].AsDouble();
      dst[3] = v[3].AsDouble();
    } else {
      for (int k = 0; k < 4; ++k)
        if (!ReadNumber(v[k], dst[k])) return false;
    }
  }
  for (; i < to; ++i)
    if (!ReadNumber(src[i], *dst++)) return false;
  return true;
}

// dst[from + i] := values[i] as Doubles for i < count, writing ahead; four a step.
[[gnu::always_inline]] inline void StoreRange(pa::Variant* dst, std::size_t from, const double* values,
                                              std::size_t count) noexcept {
  std::size_t i = from;
  const std::size_t to = from + count;
  for (; i < to && (i & 3) != 0; ++i) dst[i].SetDouble(*values++);
  for (; i + 4 <= to; i += 4, values += 4) {
    pa::Variant* v = dst + i;
    Ahead<1>(v);
    v[0].SetDouble(values[0]);
    v[1].SetDouble(values[1]);
    v[2].SetDouble(values[2]);
    v[3].SetDouble(values[3]);
  }
  for (; i < to; ++i) dst[i].SetDouble(*values++);
}

// A run of the Variant-to-Variant path: result w of `windows` comes from elements
// w .. w + lag - 1 of `in` and goes to out[w].
struct Run {
  const pa::Variant* in;
  bool all_double;
  pa::Variant* out;
  std::size_t lag;
  std::size_t windows;
  double* numbers;  // room for kSpan + kLead + Kernel::kBlock + lag numbers
};

// Reading, summing and writing go a block of windows at a time, the numbers staying in the
// first-level cache. The writing lags one block behind the summing, so that the divisions of a
// block run while the results of the one before are written. False, at the block where it
// happens, when an element is not a plain number or a result is not finite.
template <class Kernel>
[[gnu::always_inline]] inline bool Fused(const Run& r) {
  constexpr std::size_t B = Kernel::kBlock;
  const std::size_t overlap = r.lag - 1, total = r.windows + overlap, capacity = kSpan + kLead + B + overlap;
  std::size_t base = 0, have = 0;  // numbers holds elements base .. base + have - 1
  // Makes sure the numbers of the block from window w on, and kLead more, are in the buffer:
  // the summing reads them well after they were written.
  auto read = [&](std::size_t w) __attribute__((always_inline)) {
    const std::size_t upto = std::min(total, w + B + overlap + kLead);
    if (base + have >= upto) return true;
    if (upto - base > capacity) {
      have -= w - base;
      std::memmove(r.numbers, r.numbers + (w - base), have * sizeof(double));
      base = w;
    }
    const bool ok = ReadRange(r.in, r.all_double, base + have, upto, r.numbers + have);
    have = upto - base;
    return ok;
  };
  double values[2][B];
  std::size_t w = 0, previous = 0;
  for (int slot = 0; w < r.windows; slot ^= 1) {
    if (!read(w)) return false;
    const std::size_t count = std::min(B, r.windows - w);
    if (!Kernel::Run(r.numbers + (w - base), count, r.lag, values[slot])) return false;
    if (w > 0) StoreRange(r.out, previous, values[slot ^ 1], B);
    previous = w;
    w += count;
  }
  StoreRange(r.out, previous, values[((r.windows - 1) / B) & 1], r.windows - previous);
  return true;
}

// Each kernel in a version for each vector width.
typedef double V2 __attribute__((vector_size(16)));
using AveragesBaseline = Averages<V2, 2, 8>;
using StdDevsBaseline = StdDevs<V2, 2, 4>;
bool WindowAveragesBaseline(const double* x, std::size_t n, std::size_t lag, double* out) {
  return AveragesBaseline::Run(x, n, lag, out);
}
bool WindowStdDevsBaseline(const double* x, std::size_t n, std::size_t lag, double* out) {
  return StdDevsBaseline::Run(x, n, lag, out);
}
bool FusedAveragesBaseline(const Run& r) { return Fused<AveragesBaseline>(r); }
bool FusedStdDevsBaseline(const Run& r) { return Fused<StdDevsBaseline>(r); }

#if defined(__x86_64__)
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));
using AveragesAvx2 = Averages<V4, 4, 8>;
using StdDevsAvx2 = StdDevs<V4, 4, 4>;
using AveragesAvx512 = Averages<V8, 8, 8>;
using StdDevsAvx512 = StdDevs<V8, 8, 8>;
#define TAVEX_AVX2 __attribute__((target("avx2")))
#define TAVEX_AVX512 __attribute__((target("avx512f")))
TAVEX_AVX2 bool WindowAveragesAvx2(const double* x, std::size_t n, std::size_t lag, double* out) {
  return AveragesAvx2::Run(x, n, lag, out);
}
TAVEX_AVX2 bool WindowStdDevsAvx2(const double* x, std::size_t n, std::size_t lag, double* out) {
  return StdDevsAvx2::Run(x, n, lag, out);
}
TAVEX_AVX2 bool FusedAveragesAvx2(const Run& r) { return Fused<AveragesAvx2>(r); }
TAVEX_AVX2 bool FusedStdDevsAvx2(const Run& r) { return Fused<StdDevsAvx2>(r); }
TAVEX_AVX512 bool WindowAveragesAvx512(const double* x, std::size_t n, std::size_t lag, double* out) {
  return AveragesAvx512::Run(x, n, lag, out);
}
TAVEX_AVX512 bool WindowStdDevsAvx512(const double* x, std::size_t n, std::size_t lag, double* out) {
  return StdDevsAvx512::Run(x, n, lag, out);
}
TAVEX_AVX512 bool FusedAveragesAvx512(const Run& r) { return Fused<AveragesAvx512>(r); }
TAVEX_AVX512 bool FusedStdDevsAvx512(const Run& r) { return Fused<StdDevsAvx512>(r); }
#endif

// The widest vectors the processor has, within the tests' limit.
Isa BestIsa() noexcept {
  const int limit = g_isa_limit.load(std::memory_order_relaxed);
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (limit >= static_cast<int>(Isa::Avx512) && __builtin_cpu_supports("avx512f")) return Isa::Avx512;
  if (limit >= static_cast<int>(Isa::Avx2) && __builtin_cpu_supports("avx2")) return Isa::Avx2;
#else
  (void)limit;
#endif
  return Isa::Baseline;
}

using WindowKernel = bool (*)(const double*, std::size_t, std::size_t, double*);
using FusedKernel = bool (*)(const Run&);

template <class T>
T Pick(T baseline, [[maybe_unused]] T avx2, [[maybe_unused]] T avx512) noexcept {
  switch (BestIsa()) {
    case Isa::Avx512: return avx512;
    case Isa::Avx2: return avx2;
    case Isa::Baseline: break;
  }
  return baseline;
}

#if defined(__x86_64__)
#define TAVEX_PICK(name) Pick(name##Baseline, name##Avx2, name##Avx512)
#else
#define TAVEX_PICK(name) Pick(name##Baseline, name##Baseline, name##Baseline)
#endif

// Whether the elements can be plain numbers at all, and whether each is known to be a Double.
bool NumberArray(const pa::SafeArray& a, bool& all_double) noexcept {
  all_double = a.ElementType() == pa::VarType::Double;
  return all_double || a.ElementType() == pa::VarType::Variant;
}

bool RunFused(FusedKernel kernel, const pa::SafeArray& in, std::size_t lag, std::size_t windows,
              std::span<pa::Variant> out) {
  Run r{};
  if (!NumberArray(in, r.all_double)) return false;
  const auto elements = in.Elements();
  r.in = elements.data();
  r.out = out.data();
  r.lag = lag;
  r.windows = windows;
  std::vector<double>& numbers = Buffer(0);
  numbers.resize(kSpan + kLead + 64 + lag);
  r.numbers = numbers.data();
  return kernel(r);
}

}  // namespace

bool FastPathEnabled() noexcept { return g_fast_path.load(std::memory_order_relaxed); }
void SetFastPathEnabled(bool on) noexcept { g_fast_path.store(on, std::memory_order_relaxed); }
void SetIsaLimit(Isa limit) noexcept { g_isa_limit.store(static_cast<int>(limit), std::memory_order_relaxed); }

bool ReadNumbers(const pa::SafeArray& a, std::vector<double>& out) {
  bool all_double = false;
  if (!NumberArray(a, all_double)) return false;
  const auto elements = a.Elements();
  out.resize(elements.size());
  return ReadRange(elements.data(), all_double, 0, elements.size(), out.data());
}

bool WindowAverages(const double* x, std::size_t windows, std::size_t lag, double* out) {
  return TAVEX_PICK(WindowAverages)(x, windows, lag, out);
}

bool WindowStdDevs(const double* x, std::size_t first, std::size_t windows, std::size_t lag, double* out) {
  return TAVEX_PICK(WindowStdDevs)(x + first - (lag - 1), windows, lag, out);
}

bool MovingAverages(const pa::SafeArray& in, std::size_t lag, std::size_t windows, std::span<pa::Variant> out) {
  return RunFused(TAVEX_PICK(FusedAverages), in, lag, windows, out);
}

bool MovingStdDevs(const pa::SafeArray& in, std::size_t lag, std::span<pa::Variant> out) {
  return RunFused(TAVEX_PICK(FusedStdDevs), in, lag, in.Elements().size() - (lag - 1), out);
}

std::vector<double>& Buffer(int slot) {
  thread_local std::vector<double> buffers[2];
  return buffers[slot];
}

}  // namespace tavex::detail
