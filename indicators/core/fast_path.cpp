#include "core/fast_path.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

std::atomic<bool> g_fast_path{true};

// Many windows side by side: lane l of a block holds the window starting (or ending) l places
// after the block's first. Each lane adds its elements in the window's own order, so a lane's
// result equals the one-window loop exactly.
typedef double Lanes __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;
constexpr std::size_t kVectors = 8;
constexpr std::size_t kBlock = kLanes * kVectors;

// Unaligned loads and stores of one vector (macros: functions taking vectors by value would
// depend on the vector ABI of the caller's target).
#define TAVEX_LOAD(dst, src) std::memcpy(&(dst), (src), sizeof(Lanes))
#define TAVEX_STORE(dst, src) std::memcpy((dst), &(src), sizeof(Lanes))

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define TAVEX_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAVEX_CLONES
#endif

}  // namespace

bool FastPathEnabled() noexcept { return g_fast_path.load(std::memory_order_relaxed); }
void SetFastPathEnabled(bool on) noexcept { g_fast_path.store(on, std::memory_order_relaxed); }

bool ReadNumbers(const pa::SafeArray& a, std::vector<double>& out) {
  const auto elements = a.Elements();
  out.resize(elements.size());
  double* dst = out.data();
  if (a.ElementType() == pa::VarType::Double) {
    for (const pa::Variant& v : elements) *dst++ = v.AsDouble();
    return true;
  }
  if (a.ElementType() != pa::VarType::Variant) return false;
  for (const pa::Variant& v : elements) {
    switch (v.Type()) {
      case pa::VarType::Double: *dst++ = v.AsDouble(); break;
      case pa::VarType::Empty: *dst++ = 0.0; break;
      case pa::VarType::Integer: *dst++ = v.AsInteger(); break;
      case pa::VarType::Long: *dst++ = v.AsLong(); break;
      case pa::VarType::Single: *dst++ = v.AsSingle(); break;
      case pa::VarType::Date: *dst++ = v.AsDate(); break;
      case pa::VarType::Boolean: *dst++ = v.AsBoolean() ? -1.0 : 0.0; break;
      case pa::VarType::Byte: *dst++ = v.AsByte(); break;
      default: return false;
    }
  }
  return true;
}

TAVEX_CLONES
void WindowAverages(const double* x, std::size_t windows, std::size_t lag, double* out) {
  const double divisor = static_cast<double>(lag);
  std::size_t w = 0;
  for (; w + kBlock <= windows; w += kBlock) {
    Lanes acc[kVectors];
    for (auto& a : acc) a = Lanes{0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < lag; ++k) {
      const double* p = x + w + k;
      for (std::size_t v = 0; v < kVectors; ++v) {
        Lanes t;
        TAVEX_LOAD(t, p + v * kLanes);
        acc[v] += t;
      }
    }
    for (std::size_t v = 0; v < kVectors; ++v) {
      acc[v] /= divisor;
      TAVEX_STORE(out + w + v * kLanes, acc[v]);
    }
  }
  for (; w < windows; ++w) {
    double s = 0.0;
    for (std::size_t k = 0; k < lag; ++k) s += x[w + k];
    out[w] = s / divisor;
  }
}

TAVEX_CLONES
void WindowStdDevs(const double* x, std::size_t first, std::size_t windows, std::size_t lag, double* out) {
  const double divisor = static_cast<double>(lag);
  std::size_t w = 0;
  for (; w + kBlock <= windows; w += kBlock) {
    const double* end = x + first + w;  // lane l's window ends at end[l]
    Lanes sum[kVectors], mean[kVectors], total[kVectors];
    for (auto& s : sum) s = Lanes{0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < lag; ++k)
      for (std::size_t v = 0; v < kVectors; ++v) {
        Lanes t;
        TAVEX_LOAD(t, end + v * kLanes - k);
        sum[v] += t;
      }
    for (std::size_t v = 0; v < kVectors; ++v) {
      mean[v] = sum[v] / divisor;
      total[v] = Lanes{0.0, 0.0, 0.0, 0.0};
    }
    for (std::size_t k = 0; k < lag; ++k)
      for (std::size_t v = 0; v < kVectors; ++v) {
        Lanes d;
        TAVEX_LOAD(d, end + v * kLanes - k);
        d -= mean[v];
        total[v] += (d * d) / divisor;
      }
    for (std::size_t v = 0; v < kVectors; ++v) {
      double t[kLanes];
      TAVEX_STORE(t, total[v]);
      for (std::size_t l = 0; l < kLanes; ++l) out[w + v * kLanes + l] = std::sqrt(t[l]);
    }
  }
  for (; w < windows; ++w) {
    const double* end = x + first + w;
    double s = 0.0;
    for (std::size_t k = 0; k < lag; ++k) s += end[-static_cast<std::ptrdiff_t>(k)];
    const double mean = s / divisor;
    double total = 0.0;
    for (std::size_t k = 0; k < lag; ++k) {
      const double d = end[-static_cast<std::ptrdiff_t>(k)] - mean;
      total += (d * d) / divisor;
    }
    out[w] = std::sqrt(total);
  }
}

bool AllFinite(const double* x, std::size_t n) noexcept {
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i) ok &= std::isfinite(x[i]);
  return ok;
}

std::vector<double>& Buffer(int slot) {
  thread_local std::vector<double> buffers[2];
  return buffers[slot];
}

void StoreDoubles(std::span<pa::Variant> out, std::size_t offset, const double* values, std::size_t n) noexcept {
  pa::Variant* dst = out.data() + offset;
  for (std::size_t i = 0; i < n; ++i) dst[i].SetDouble(values[i]);
}

}  // namespace tavex::detail
