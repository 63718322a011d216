#include "core/fast_path.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/automation/variant_bulk.h"

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

std::atomic<bool> g_fast_path{true};
std::atomic<int> g_isa_limit{static_cast<int>(Isa::Avx512)};

// Numbers the Variant-to-Variant path keeps converted at most (besides one window's worth):
// when its buffer fills up, the numbers still needed move to the front.
constexpr std::size_t kSpan = 4096;

// Numbers converted ahead of the block being summed, so that the summing never waits for the
// stores of the conversion.
constexpr std::size_t kLead = 256;

// Windows summed per round of the Variant-to-Variant path: a multiple of every kernel's block.
constexpr std::size_t kRound = 256;

// Room in the buffer of numbers for placing them on cache lines.
constexpr std::size_t kSlack = 16;

// The parallel route. Waking the threads costs about what 200 microseconds of one thread's work
// save; windows x (lag + 16) at 2^22 is about that much (about 2^18 windows at period 14, 2^15
// at period 200). A few threads: more add little once the memory bandwidth is used up. Blocks
// of windows that stay in the second-level cache between their check and their sums.
constexpr std::size_t kParallelMinWork = std::size_t{1} << 22;
constexpr std::size_t kParallelLagCost = 16;
constexpr unsigned kParallelMaxThreads = 4;
constexpr std::size_t kParallelBlock = 4096;

// The cores this process may run on: a process held to one core gains nothing from workers,
// which would only take turns with the calling thread there.
unsigned UsableCores() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    if (const int n = CPU_COUNT(&set); n > 0) return static_cast<unsigned>(n);
  return std::thread::hardware_concurrency();
}

unsigned DefaultThreads() noexcept { return std::clamp(UsableCores(), 1u, kParallelMaxThreads); }

std::atomic<std::size_t> g_parallel_min{kParallelMinWork};
std::atomic<unsigned> g_parallel_threads{DefaultThreads()};
std::atomic<std::size_t> g_parallel_block{kParallelBlock};

// Periods below this take ShortAverages; longer ones the blocks of Averages, whose many
// accumulators keep the adders busy.
constexpr std::size_t kShortLag = 32;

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

  // The sums of J vectors of windows side by side (acc[v] lane l: the window from p + v L + l),
  // for lag >= L (J - 1). The vector at offset o feeds every accumulator whose window holds it
  // (v with v L <= o < v L + lag), so that each is loaded once for up to J additions; every
  // accumulator still takes its window's elements first to last.
  template <std::size_t Lo, std::size_t Hi, std::size_t... I>
  [[gnu::always_inline]] static void AddTo(V* acc, const V& t, std::index_sequence<I...>) {
    ((I >= Lo && I < Hi ? void(acc[I] += t) : void()), ...);
  }
  template <std::size_t J, std::size_t Lo, std::size_t Hi>
  [[gnu::always_inline]] static void Offsets(const double* p, V* acc) {
    for (std::size_t o = 0; o < L; ++o) {
      V t;
      std::memcpy(&t, p + o, sizeof(V));
      AddTo<Lo, Hi>(acc, t, std::make_index_sequence<J>{});
    }
  }
  // Offsets L g .. L g + L - 1 reach accumulators 0 .. g ...
  template <std::size_t J, std::size_t... G>
  [[gnu::always_inline]] static void Head(const double* p, V* acc, std::index_sequence<G...>) {
    (Offsets<J, 0, G + 1>(p + L * G, acc), ...);
  }
  // ... and offsets lag + L g .. lag + L g + L - 1 accumulators g + 1 .. J - 1.
  template <std::size_t J, std::size_t... G>
  [[gnu::always_inline]] static void Tail(const double* p, V* acc, std::index_sequence<G...>) {
    (Offsets<J, G + 1, J>(p + L * G, acc), ...);
  }
  template <std::size_t J>
  [[gnu::always_inline]] static void Shared(const double* p, std::size_t lag, V* acc) {
    Head<J>(p, acc, std::make_index_sequence<J - 1>{});
    for (std::size_t o = L * (J - 1); o < lag; ++o) {
      V t;
      std::memcpy(&t, p + o, sizeof(V));
      AddTo<0, J>(acc, t, std::make_index_sequence<J>{});
    }
    Tail<J>(p + lag, acc, std::make_index_sequence<J - 1>{});
  }

  [[gnu::always_inline]] static bool Run(const double* x, std::size_t windows, std::size_t lag, double* out) {
    const double divisor = static_cast<double>(lag);
    V check{};
    std::size_t w = 0;
    // The divisions of a block are issued ahead of the next block's sums, so that the divider
    // works while the sums run instead of after them.
    V sums[K];
    bool pending = false;
    auto finish = [&](std::size_t at) __attribute__((always_inline)) {
      for (std::size_t v = 0; v < K; ++v) {
        const V a = sums[v] / divisor;
        check += a - a;
        std::memcpy(out + at + v * L, &a, sizeof(V));
      }
    };
    for (; w + kBlock <= windows; w += kBlock) {
      if (pending) finish(w - kBlock);
      V acc[K];
      for (auto& a : acc) a = V{};
      if (lag >= L * (K - 1)) {
        Shared<K>(x + w, lag, acc);
      } else if (lag >= L * (K / 2 - 1)) {
        Shared<K / 2>(x + w, lag, acc);
        Shared<K / 2>(x + w + kBlock / 2, lag, acc + K / 2);
      } else {
        for (std::size_t k = 0; k < lag; ++k) {
          const double* p = x + w + k;
          for (std::size_t v = 0; v < K; ++v) {
            V t;
            std::memcpy(&t, p + v * L, sizeof(V));
            acc[v] += t;
          }
        }
      }
      for (std::size_t v = 0; v < K; ++v) sums[v] = acc[v];
      pending = true;
    }
    if (pending) finish(w - kBlock);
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
    case pa::VarType::Double:
      out = v.AsDouble();
      return true;
    case pa::VarType::Empty:
      out = 0.0;
      return true;
    case pa::VarType::Integer:
      out = v.AsInteger();
      return true;
    case pa::VarType::Long:
      out = v.AsLong();
      return true;
    case pa::VarType::Single:
      out = v.AsSingle();
      return true;
    case pa::VarType::Date:
      out = v.AsDate();
      return true;
    case pa::VarType::Boolean:
      out = v.AsBoolean() ? -1.0 : 0.0;
      return true;
    case pa::VarType::Byte:
      out = v.AsByte();
      return true;
    default:
      return false;
  }
}

// Whether the Variant owns a string or an array or holds an object.
[[gnu::always_inline]] inline bool HoldsHeap(const pa::Variant& v) noexcept {
  std::uint64_t header;
  std::memcpy(&header, static_cast<const void*>(&v), sizeof header);
  return (header & pa::VariantLayout::kHeapBits) != 0;
}

// Elements [from, to) of src into dst: all Doubles in vector moves, anything else (Integers,
// Empty ...) one by one.
[[gnu::always_inline]] inline bool ReadRange(const pa::Variant* src, bool all_double, std::size_t from,
                                             std::size_t to, double* dst) noexcept {
  if (pa::ReadDoubles({src + from, to - from}, dst) || all_double) return true;
  for (std::size_t i = from; i < to; ++i)
    if (!ReadNumber(src[i], *dst++)) return false;
  return true;
}

// dst[from + i] := values[i] as Doubles for i < count.
[[gnu::always_inline]] inline void StoreRange(pa::Variant* dst, std::size_t from, const double* values,
                                              std::size_t count) noexcept {
  pa::WriteDoubles({dst + from, count}, values);
}

// A run of the Variant-to-Variant path: result w of `windows` comes from elements
// w .. w + lag - 1 of `in` and goes to out[w].
struct Run {
  const pa::Variant* in;
  bool all_double;
  pa::Variant* out;
  std::size_t lag;
  std::size_t windows;
  double* numbers;  // room for kSpan + kLead + 2 * kRound + lag + kSlack numbers
  // Set for the worker threads of the parallel route: the short-period kernel then stops (false,
  // with *unsafe set) at an element that is no Double or an output that holds a heap value,
  // which it must leave to the calling thread.
  bool* unsafe = nullptr;
};

// Reading, summing and writing go a block of windows at a time, the numbers staying in the
// first-level cache. The writing lags one block behind the summing, so that the divisions of a
// block run while the results of the one before are written. False, at the block where it
// happens, when an element is not a plain number or a result is not finite.
template <class Kernel>
[[gnu::always_inline]] inline bool Fused(const Run& r) {
  constexpr std::size_t B = kRound;
  static_assert(kRound % Kernel::kBlock == 0);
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

// Vector moves between Variants and numbers, for the short-period averages, where they cost
// as much as the sums: V holds L doubles and I the same bits as 64-bit integers; a Variant
// takes two lanes, its header and its value (see pa::VariantLayout).
template <class V, class I, std::size_t L>
struct VariantMoves {
  using Layout = pa::VariantLayout;
  static_assert(L % 2 == 0 && sizeof(V) == sizeof(I) && sizeof(V) == L / 2 * Layout::kSize);

  // Shuffles of two vectors with the lanes fixed at compile time: lane i of m is lane 2i + 1
  // of a and b taken together (the value halves of L / 2 Variants each)...
  template <std::size_t... N>
  [[gnu::always_inline]] static void OddLanes(I& m, const I& a, const I& b, std::index_sequence<N...>) {
    m = __builtin_shufflevector(a, b, (2 * N + 1)...);
  }
  // ... or, with First, lane 0 of a in even lanes and lane First + i / 2 of b in odd lanes.
  template <std::size_t First, std::size_t... N>
  [[gnu::always_inline]] static void Pairs(I& m, const I& a, const I& b, std::index_sequence<N...>) {
    m = __builtin_shufflevector(a, b, (N % 2 == 0 ? 0 : L + First + N / 2)...);
  }
  [[gnu::always_inline]] static void Load(const pa::Variant* p, I& v) {
    std::memcpy(&v, static_cast<const void*>(p), sizeof(I));
  }
  [[gnu::always_inline]] static bool Any(const I& v) {
    std::int64_t lanes[L];
    std::memcpy(lanes, &v, sizeof(I));
    std::int64_t any = 0;
    for (std::int64_t x : lanes) any |= x;
    return any != 0;
  }

  // The values of the L Variants from p into dst; lanes of `bad` become nonzero where an
  // element is no Double.
  [[gnu::always_inline]] static void Read(const pa::Variant* p, double* dst, I& bad) {
    I a, b;
    Load(p, a);
    Load(p + L / 2, b);
    I type_bits{}, header{};
    for (std::size_t i = 0; i < L; i += 2) {
      type_bits[i] = static_cast<std::int64_t>(Layout::kTypeBits);
      header[i] = static_cast<std::int64_t>(Layout::kDoubleHeader);
    }
    I values;
    OddLanes(values, a, b, std::make_index_sequence<L>{});
    std::memcpy(dst, &values, sizeof(I));
    // The headers in place: the value lanes are masked out.
    bad |= ((a & type_bits) ^ header) | ((b & type_bits) ^ header);
  }

  // Lanes of `heap` become nonzero where one of the L Variants from p holds a heap value.
  [[gnu::always_inline]] static void Heap(const pa::Variant* p, I& heap) {
    I flags{}, a, b;
    for (std::size_t i = 0; i < L; i += 2) flags[i] = static_cast<std::int64_t>(Layout::kHeapBits);
    Load(p, a);
    Load(p + L / 2, b);
    heap |= (a | b) & flags;
  }

  // The L Variants from p become Doubles holding `values`; none of them holds a heap value.
  [[gnu::always_inline]] static void Write(pa::Variant* p, const V& values) {
    I v;
    std::memcpy(&v, &values, sizeof(I));
    const I header = I{} + static_cast<std::int64_t>(Layout::kDoubleHeader);
    I lo, hi;
    Pairs<0>(lo, header, v, std::make_index_sequence<L>{});
    Pairs<L / 2>(hi, header, v, std::make_index_sequence<L>{});
    std::memcpy(static_cast<void*>(p), &lo, sizeof(I));
    std::memcpy(static_cast<void*>(p + L / 2), &hi, sizeof(I));
  }
};

// The sums of K vectors of L windows each from the numbers at p (window i's elements are
// p[i] .. p[i + lag - 1]) into acc, one load at a time, the same additions in the same order
// for every width.
template <class V, std::size_t L, std::size_t K>
[[gnu::always_inline]] inline void SumWindows(const double* p, std::size_t lag, V (&acc)[K]) {
  for (auto& a : acc) a = V{};
  if (K == 2 && lag >= L) {
    // The second vector's windows start L places after the first's: a load at offset o
    // serves the first vector's element o and the second's element o - L. The first L
    // and the last L offsets are fixed counts, which the compiler unrolls.
    auto add = [&](V & a, std::size_t o) __attribute__((always_inline)) {
      V t;
      std::memcpy(&t, p + o, sizeof(V));
      a += t;
    };
    for (std::size_t o = 0; o < L; ++o) add(acc[0], o);
    // Offsets L .. lag - 1 serve both, in straight code entered at the right place: a
    // loop of a few steps would cost a mispredicted exit nearly every time.
    const double* q = p + L;
    auto both = [&]() __attribute__((always_inline)) {
      V t;
      std::memcpy(&t, q++, sizeof(V));
      acc[0] += t;
      acc[K - 1] += t;
    };
    static_assert(kShortLag - 2 <= 30);
    switch (lag - L) {
      // NOLINTNEXTLINE(bugprone-branch-clone): the same step, entered at its count
      case 30:
        both();
        [[fallthrough]];
      case 29:
        both();
        [[fallthrough]];
      case 28:
        both();
        [[fallthrough]];
      case 27:
        both();
        [[fallthrough]];
      case 26:
        both();
        [[fallthrough]];
      case 25:
        both();
        [[fallthrough]];
      case 24:
        both();
        [[fallthrough]];
      case 23:
        both();
        [[fallthrough]];
      case 22:
        both();
        [[fallthrough]];
      case 21:
        both();
        [[fallthrough]];
      case 20:
        both();
        [[fallthrough]];
      case 19:
        both();
        [[fallthrough]];
      case 18:
        both();
        [[fallthrough]];
      case 17:
        both();
        [[fallthrough]];
      case 16:
        both();
        [[fallthrough]];
      case 15:
        both();
        [[fallthrough]];
      case 14:
        both();
        [[fallthrough]];
      case 13:
        both();
        [[fallthrough]];
      case 12:
        both();
        [[fallthrough]];
      case 11:
        both();
        [[fallthrough]];
      case 10:
        both();
        [[fallthrough]];
      case 9:
        both();
        [[fallthrough]];
      case 8:
        both();
        [[fallthrough]];
      case 7:
        both();
        [[fallthrough]];
      case 6:
        both();
        [[fallthrough]];
      case 5:
        both();
        [[fallthrough]];
      case 4:
        both();
        [[fallthrough]];
      case 3:
        both();
        [[fallthrough]];
      case 2:
        both();
        [[fallthrough]];
      case 1:
        both();
        [[fallthrough]];
      default:
        break;
    }
    for (std::size_t o = lag; o < lag + L; ++o) add(acc[K - 1], o);
  } else {
    for (std::size_t k = 0; k < lag; ++k)
      for (std::size_t j = 0; j < K; ++j) {
        V t;
        std::memcpy(&t, p + j * L + k, sizeof(V));
        acc[j] += t;
      }
  }
}

// Averages of short periods straight from Variants to Variants, in rounds of kRound windows.
// While a round sums K vectors of windows at a time, divides them and stores the results into
// the output, it reads the numbers of the next round and looks whether the next round's
// outputs hold heap values, a few Variants per step, so that the memory traffic overlaps the
// divisions. Results as Averages; false when an element is not a plain number or a result is
// not finite (the outputs are then partly written).
template <class V, class I, std::size_t L, std::size_t K>
[[gnu::always_inline]] inline bool ShortAveragesAligned(const Run& r) {
  using Moves = VariantMoves<V, I, L>;
  constexpr std::size_t S = L * K;  // windows a step
  static_assert(kRound % S == 0);
  const std::size_t lag = r.lag;
  const double divisor = static_cast<double>(lag);
  const std::size_t overlap = lag - 1, total = r.windows + overlap;
  // The reads of each round start on a cache line when the elements allow it: the first round
  // reads `shift` elements more.
  const auto in_address = reinterpret_cast<std::uintptr_t>(r.in + kRound + overlap);
  const std::size_t shift =
      in_address % pa::VariantLayout::kSize == 0 ? (64 - in_address % 64) % 64 / pa::VariantLayout::kSize : 0;
  const std::size_t capacity = kSpan + 2 * kRound + overlap + shift;
  // The numbers lie so that the vector stores of those reads start on a cache line as well.
  const std::size_t pad = (8 - (kRound + overlap + shift) % 8) % 8;
  const auto numbers_address = reinterpret_cast<std::uintptr_t>(r.numbers);
  double* const numbers = r.numbers + ((64 - numbers_address % 64) % 64) / sizeof(double) + pad;
  std::size_t base = 0, ready = 0;  // numbers holds elements base .. ready - 1

  // Elements [from, to) into the buffer: Doubles by vectors, when `bad` says that a vector
  // held something else the range again one by one.
  auto finish_read = [&](std::size_t from, std::size_t at, std::size_t to, I & bad)
      __attribute__((always_inline)) {
    for (; at + L <= to; at += L) Moves::Read(r.in + at, numbers + (at - base), bad);
    if (Moves::Any(bad)) {
      if (r.unsafe) return !(*r.unsafe = true);
      at = from;
    }
    for (; at < to; ++at) {
      if (r.unsafe && r.in[at].Type() != pa::VarType::Double) return !(*r.unsafe = true);
      if (!ReadNumber(r.in[at], numbers[at - base])) return false;
    }
    return true;
  };
  auto outputs_plain = [&](std::size_t from, std::size_t to) __attribute__((always_inline)) {
    I heap{};
    for (; from + L <= to; from += L) Moves::Heap(r.out + from, heap);
    return !Moves::Any(heap);
  };

  {
    I bad{};
    const std::size_t to = std::min(total, kRound + overlap + shift);
    if (!finish_read(0, 0, to, bad)) return false;
    ready = to;
  }
  bool plain = outputs_plain(0, std::min(kRound, r.windows));
  V check{};
  double ok = 0.0;
  for (std::size_t w = 0; w < r.windows; w += kRound) {
    if (!plain && r.unsafe) return !(*r.unsafe = true);
    const std::size_t count = std::min(kRound, r.windows - w);
    // The next round: its numbers and its outputs.
    const std::size_t read_to = std::min(total, w + 2 * kRound + overlap + shift);
    if (read_to - base > capacity) {
      std::memmove(numbers, numbers + (w - base), (ready - w) * sizeof(double));
      base = w;
    }
    const std::size_t next = w + count, next_to = std::min(r.windows, next + kRound);
    std::size_t read_at = ready, look_at = next;
    I bad{}, heap{};

    const double* x = numbers + (w - base);
    pa::Variant* out = r.out + w;
    // The average of the windows from `at` on, from their sums: a sum is finite exactly when
    // its average is, and checking the sum need not wait for the division.
    auto put = [&](std::size_t at, const V& sum) __attribute__((always_inline)) {
      check += sum - sum;
      const V a = sum / divisor;
      if (plain) [[likely]] {
        Moves::Write(out + at, a);
      } else {
        double lanes[L];
        std::memcpy(lanes, &a, sizeof(V));
        for (std::size_t l = 0; l < L; ++l) out[at + l].SetDouble(lanes[l]);
      }
    };
    std::size_t v = 0;
    for (; v + S <= count; v += S) {
      if (read_at + S <= read_to) {
        for (std::size_t j = 0; j < K; ++j)
          Moves::Read(r.in + read_at + j * L, numbers + (read_at - base) + j * L, bad);
        read_at += S;
      }
      if (look_at + S <= next_to) {
        for (std::size_t j = 0; j < K; ++j) Moves::Heap(r.out + look_at + j * L, heap);
        look_at += S;
      }
      V acc[K];
      SumWindows<V, L, K>(x + v, lag, acc);
      for (std::size_t j = 0; j < K; ++j) put(v + j * L, acc[j]);
    }
    for (; v + L <= count; v += L) {
      V acc{};
      for (std::size_t k = 0; k < lag; ++k) {
        V t;
        std::memcpy(&t, x + v + k, sizeof(V));
        acc += t;
      }
      put(v, acc);
    }
    for (; v < count; ++v) {
      double sum = 0.0;
      for (std::size_t k = 0; k < lag; ++k) sum += x[v + k];
      const double a = sum / divisor;
      ok += a - a;
      if (r.unsafe && HoldsHeap(out[v])) return !(*r.unsafe = true);
      out[v].SetDouble(a);
    }

    if (!finish_read(ready, read_at, read_to, bad)) return false;
    ready = read_to;
    for (; look_at + L <= next_to; look_at += L) Moves::Heap(r.out + look_at, heap);
    plain = !Moves::Any(heap);
  }
  return AllZero<V, L>(check) && ok == 0.0;
}

// The first few windows one by one, so that the vector stores of the rest start on a cache
// line (a store across two lines costs as much as two).
template <class V, class I, std::size_t L, std::size_t K>
[[gnu::always_inline]] inline bool ShortAverages(const Run& r) {
  const auto address = reinterpret_cast<std::uintptr_t>(r.out);
  std::size_t head =
      address % pa::VariantLayout::kSize == 0 ? (64 - address % 64) % 64 / pa::VariantLayout::kSize : 0;
  head = std::min(head, r.windows);
  const double divisor = static_cast<double>(r.lag);
  for (std::size_t w = 0; w < head; ++w) {
    double sum = 0.0;
    for (std::size_t k = 0; k < r.lag; ++k) {
      double x;
      if (r.unsafe && r.in[w + k].Type() != pa::VarType::Double) return !(*r.unsafe = true);
      if (!ReadNumber(r.in[w + k], x)) return false;
      sum += x;
    }
    const double a = sum / divisor;
    if (!std::isfinite(a)) return false;
    if (r.unsafe && HoldsHeap(r.out[w])) return !(*r.unsafe = true);
    r.out[w].SetDouble(a);
  }
  Run rest = r;
  rest.in += head;
  rest.out += head;
  rest.windows -= head;
  return rest.windows == 0 || ShortAveragesAligned<V, I, L, K>(rest);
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
typedef std::int64_t I2 __attribute__((vector_size(16)));
bool FusedAveragesBaseline(const Run& r) {
  return r.lag < kShortLag ? ShortAverages<V2, I2, 2, 2>(r) : Fused<AveragesBaseline>(r);
}
bool FusedStdDevsBaseline(const Run& r) { return Fused<StdDevsBaseline>(r); }

#if defined(__x86_64__)
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));
typedef std::int64_t I4 __attribute__((vector_size(32)));
typedef std::int64_t I8 __attribute__((vector_size(64)));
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
TAVEX_AVX2 bool FusedAveragesAvx2(const Run& r) {
  return r.lag < kShortLag ? ShortAverages<V4, I4, 4, 2>(r) : Fused<AveragesAvx2>(r);
}
TAVEX_AVX2 bool FusedStdDevsAvx2(const Run& r) { return Fused<StdDevsAvx2>(r); }
TAVEX_AVX512 bool WindowAveragesAvx512(const double* x, std::size_t n, std::size_t lag, double* out) {
  return AveragesAvx512::Run(x, n, lag, out);
}
TAVEX_AVX512 bool WindowStdDevsAvx512(const double* x, std::size_t n, std::size_t lag, double* out) {
  return StdDevsAvx512::Run(x, n, lag, out);
}
TAVEX_AVX512 bool FusedAveragesAvx512(const Run& r) {
  return r.lag < kShortLag ? ShortAverages<V8, I8, 8, 2>(r) : Fused<AveragesAvx512>(r);
}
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
    case Isa::Avx512:
      return avx512;
    case Isa::Avx2:
      return avx2;
    case Isa::Baseline:
      break;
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
  // The element path reads one index only: an array of more dimensions fails there.
  if (a.Dimensions() != 1) return false;
  return all_double || a.ElementType() == pa::VarType::Variant;
}

std::size_t NumbersSize(std::size_t lag) { return kSpan + kLead + 2 * kRound + lag + kSlack; }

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
  numbers.resize(NumbersSize(lag));
  r.numbers = numbers.data();
  return kernel(r);
}

// The parallel route of MovingAverages. A worker computes a block of windows only when every
// input it reads is a Double and no output it writes holds a heap value, so that it never
// creates, copies or releases a string, array or object; it leaves other blocks to the calling
// thread, which runs them after the join with the one-thread kernel. An element that is no
// plain number, or a result that is not finite, makes the whole call false, as on one thread
// (the caller then runs the element-by-element path over everything).
struct ParallelRun {
  FusedKernel kernel;
  const pa::Variant* in;
  bool all_double;
  pa::Variant* out;
  std::size_t lag;
  std::size_t block;
  std::atomic<bool> failed{false};
};

struct Chunk {
  std::size_t from = 0, to = 0;                           // windows [from, to)
  std::vector<std::pair<std::size_t, std::size_t>> left;  // blocks for the calling thread
  bool done = false;                                      // false: the whole chunk is left
};

// Threads kept for the parallel route, started when first needed and never stopped (they
// sleep between calls; starting threads anew on every call costs more than the route saves).
// One call at a time uses them: a second caller meanwhile does its work alone.
class WorkerPool {
 public:
  using Task = void (*)(void* context, std::size_t index) noexcept;

  // task(context, i) for i = 0 .. count - 1: 0 on the calling thread, the others on pool
  // threads, as many as there are; returns after every started task has finished, with the
  // number of tasks run (those from there on were not run).
  std::size_t Run(std::size_t count, Task task, void* context) noexcept {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    std::size_t helpers = 0;
    if (busy.owns_lock() && count > 1) {
      std::unique_lock<std::mutex> lock(mutex_);
      Grow(count - 1, lock);
      helpers = std::min(count - 1, started_);
      task_ = task;
      context_ = context;
      active_ = helpers;
      pending_ = helpers;
      ++generation_;
    }
    if (helpers > 0) wake_.notify_all();
    task(context, 0);
    if (helpers > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, [&] { return pending_ == 0; });
    }
    return helpers + 1;
  }

 private:
  // Starts threads until `want` run; stops quietly when the system gives no more.
  void Grow(std::size_t want, std::unique_lock<std::mutex>&) noexcept {
    while (started_ < want) {
      try {
        std::thread t(&WorkerPool::Loop, this, started_ + 1, generation_);
        t.detach();
      } catch (const std::system_error&) {
        return;
      }
      ++started_;
    }
  }

  void Loop(std::size_t index, std::uint64_t seen) noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (index > active_) continue;
      const Task task = task_;
      void* const context = context_;
      lock.unlock();
      task(context, index);
      lock.lock();
      if (--pending_ == 0) finished_.notify_one();
    }
  }

  std::mutex busy_;   // held by the call using the pool
  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, finished_;
  std::size_t started_ = 0, active_ = 0, pending_ = 0;
  std::uint64_t generation_ = 0;
  Task task_ = nullptr;
  void* context_ = nullptr;
};

// Never destroyed: its threads may still be waiting when the program ends.
WorkerPool& Workers() {
  static WorkerPool* const pool = new WorkerPool;
  return *pool;
}

// Whether a worker may take a block: the inputs `in[0 .. n_in)` all Doubles, the outputs
// `out[0 .. n_out)` holding no heap value. Only the type codes are read.
bool WorkerMayTake(const pa::Variant* in, std::size_t n_in, const pa::Variant* out,
                   std::size_t n_out) noexcept {
  std::uint64_t heap = 0;
  for (std::size_t i = 0; i < n_out; ++i) {
    std::uint64_t header;
    std::memcpy(&header, static_cast<const void*>(out + i), sizeof header);
    heap |= header;
  }
  bool doubles = true;
  for (std::size_t i = 0; i < n_in; ++i) doubles &= in[i].Type() == pa::VarType::Double;
  return doubles && (heap & pa::VariantLayout::kHeapBits) == 0;
}

// Windows [from, to) with the one-thread kernel, on the calling thread.
bool RunRange(ParallelRun& p, std::size_t from, std::size_t to, std::vector<double>& numbers) {
  const Run r{p.in + from, p.all_double, p.out + from, p.lag, to - from, numbers.data()};
  return p.kernel(r);
}

void Work(ParallelRun& p, Chunk& c) noexcept {
  try {
    std::vector<double>& numbers = Buffer(0);
    numbers.resize(NumbersSize(p.lag));
    for (std::size_t w = c.from; w < c.to; w += p.block) {
      if (p.failed.load(std::memory_order_relaxed)) return;
      const std::size_t count = std::min(p.block, c.to - w);
      // The short-period kernel checks the elements as it goes (a separate pass would wait
      // for memory twice); the others, whose sums take longer than the memory traffic, have
      // the block checked first.
      bool unsafe = p.lag >= kShortLag && !WorkerMayTake(p.in + w, count + p.lag - 1, p.out + w, count);
      if (!unsafe) {
        Run r{p.in + w, false, p.out + w, p.lag, count, numbers.data()};
        r.unsafe = &unsafe;
        if (p.kernel(r)) continue;
        if (!unsafe) {  // a result that is not finite
          p.failed.store(true, std::memory_order_relaxed);
          return;
        }
      }
      if (!c.left.empty() && c.left.back().second == w)
        c.left.back().second = w + count;
      else
        c.left.emplace_back(w, w + count);
    }
    c.done = true;
  } catch (...) {
    // Out of memory: the calling thread does the whole chunk.
  }
}

bool ParallelAverages(FusedKernel kernel, const pa::SafeArray& in, std::size_t lag, std::size_t windows,
                      std::span<pa::Variant> out, const ParallelLimits& limits) {
  ParallelRun p{kernel, in.Elements().data(), false, out.data(), lag, std::max<std::size_t>(limits.block, 1)};
  if (!NumberArray(in, p.all_double)) return false;
  const std::size_t blocks = (windows + p.block - 1) / p.block;
  const auto threads = static_cast<std::size_t>(std::min<std::size_t>(limits.threads, blocks));
  std::vector<Chunk> chunks(threads);
  // Chunks of whole blocks, as even as they come.
  for (std::size_t t = 0; t < threads; ++t) {
    chunks[t].from = std::min(windows, blocks * t / threads * p.block);
    chunks[t].to = std::min(windows, blocks * (t + 1) / threads * p.block);
  }
  struct Job {
    ParallelRun* p;
    std::vector<Chunk>* chunks;
    static void Do(void* context, std::size_t index) noexcept {
      auto* job = static_cast<Job*>(context);
      Work(*job->p, (*job->chunks)[index]);
    }
  } job{&p, &chunks};
  // Chunks that no thread took are left to the calling thread (done stays false).
  Workers().Run(threads, &Job::Do, &job);
  if (p.failed.load(std::memory_order_relaxed)) return false;
  std::vector<double>& numbers = Buffer(0);
  numbers.resize(NumbersSize(lag));
  for (const Chunk& c : chunks) {
    if (!c.done) {
      if (!RunRange(p, c.from, c.to, numbers)) return false;
      continue;
    }
    for (const auto& [from, to] : c.left)
      if (!RunRange(p, from, to, numbers)) return false;
  }
  return true;
}

}  // namespace

ParallelLimits DefaultParallelLimits() noexcept {
  return {kParallelMinWork, DefaultThreads(), kParallelBlock};
}

void SetParallelLimits(const ParallelLimits& limits) noexcept {
  g_parallel_min.store(limits.min_work, std::memory_order_relaxed);
  g_parallel_threads.store(limits.threads, std::memory_order_relaxed);
  g_parallel_block.store(limits.block, std::memory_order_relaxed);
}

bool FastPathEnabled() noexcept { return g_fast_path.load(std::memory_order_relaxed); }
void SetFastPathEnabled(bool on) noexcept { g_fast_path.store(on, std::memory_order_relaxed); }
void SetIsaLimit(Isa limit) noexcept {
  g_isa_limit.store(static_cast<int>(limit), std::memory_order_relaxed);
}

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

bool MovingAverages(const pa::SafeArray& in, std::size_t lag, std::size_t windows,
                    std::span<pa::Variant> out) {
  const FusedKernel kernel = TAVEX_PICK(FusedAverages);
  const ParallelLimits limits{g_parallel_min.load(std::memory_order_relaxed),
                              g_parallel_threads.load(std::memory_order_relaxed),
                              g_parallel_block.load(std::memory_order_relaxed)};
  if (limits.threads > 1 && windows > limits.block && windows * (lag + kParallelLagCost) >= limits.min_work)
    return ParallelAverages(kernel, in, lag, windows, out, limits);
  return RunFused(kernel, in, lag, windows, out);
}

bool MovingStdDevs(const pa::SafeArray& in, std::size_t lag, std::span<pa::Variant> out) {
  return RunFused(TAVEX_PICK(FusedStdDevs), in, lag, in.Elements().size() - (lag - 1), out);
}

std::vector<double>& Buffer(int slot) {
  thread_local std::vector<double> buffers[2];
  return buffers[slot];
}

}  // namespace tavex::detail
