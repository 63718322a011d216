#include "core/plain.h"

#include <memory>

#include "core/fast_path.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant_bulk.h"

namespace tavex::detail {

namespace pa = platform::automation;

namespace {

// Buffers kept between calls, handed out as a stack: a path takes the next free ones and gives
// them back when it ends.
struct Pool {
  std::vector<std::unique_ptr<std::vector<double>>> buffers;
  std::size_t used = 0;
};

Pool& ThreadPool() {
  thread_local Pool pool;
  return pool;
}

}  // namespace

bool ReadPlain(const pa::Variant& v, std::vector<double>& out) {
  if (!v.IsArray()) return false;
  const pa::SafeArray& a = v.Array();
  if (a.Dimensions() != 1) return false;
  if (a.ElementType() != pa::VarType::Variant && a.ElementType() != pa::VarType::Double) return false;
  const auto elements = a.Elements();
  out.resize(elements.size());
  if (!pa::ReadDoubles(elements, out.data())) return false;
  return AllFinite(out);
}

bool PlainOutput(const pa::Variant& v) noexcept {
  if (!v.IsArray()) return false;
  const pa::SafeArray& a = v.Array();
  return a.Dimensions() == 1 && a.ElementType() == pa::VarType::Variant;
}

namespace {

constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;

bool Finite(std::uint64_t bits) noexcept { return (bits & kExponent) != kExponent; }

// Whether values[from, from + kLanes) are all finite: x - x is 0 for a finite x and NaN for
// anything else, in lanes that the compiler keeps side by side.
constexpr std::size_t kLanes = 8;

bool BlockFinite(const double* x) noexcept {
  double lanes[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) lanes[l] = x[l] - x[l];
  double sum = 0;
  for (std::size_t l = 0; l < kLanes; ++l) sum += lanes[l];
  return sum == 0;
}

}  // namespace

bool AllFinite(std::span<const double> values) noexcept {
  const std::size_t n = values.size();
  double lanes[kLanes] = {};
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes)
    for (std::size_t l = 0; l < kLanes; ++l) lanes[l] += values[i + l] - values[i + l];
  bool finite = true;
  for (double l : lanes) finite &= l == 0;
  for (; i < n; ++i) finite &= Finite(std::bit_cast<std::uint64_t>(values[i]));
  return finite;
}

bool Writable(std::span<const double> values) noexcept {
  const std::size_t n = values.size();
  const auto fits = [](double x) {
    return Finite(std::bit_cast<std::uint64_t>(x)) || mark::TagOf(x) != mark::kNone;
  };
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    if (BlockFinite(values.data() + i)) continue;
    for (std::size_t l = 0; l < kLanes; ++l)
      if (!fits(values[i + l])) return false;
  }
  for (; i < n; ++i)
    if (!fits(values[i])) return false;
  return true;
}

void WriteSlots(std::span<pa::Variant> out, std::span<const double> values) {
  const std::size_t n = std::min(out.size(), values.size());
  std::size_t k = 0;
  while (k < n) {
    // A run of Doubles goes in one bulk move.
    std::size_t end = k;
    while (end < n && Finite(std::bit_cast<std::uint64_t>(values[end]))) ++end;
    if (end > k) pa::WriteDoubles(out.subspan(k, end - k), values.data() + k);
    if (end == n) break;
    const double x = values[end];
    const auto payload = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
    switch (mark::TagOf(x)) {
      case mark::kKeep: break;
      case mark::kNull: out[end] = pa::Variant::Null(); break;
      case mark::kInteger: out[end] = pa::Variant(static_cast<std::int16_t>(payload)); break;
      case mark::kLong: out[end] = pa::Variant(static_cast<std::int32_t>(payload)); break;
      case mark::kNone: break;
    }
    k = end + 1;
  }
}

std::vector<double>* PlainPath::take() {
  Pool& pool = ThreadPool();
  if (pool.used == pool.buffers.size()) pool.buffers.push_back(std::make_unique<std::vector<double>>());
  ++taken_;
  return pool.buffers[pool.used++].get();
}

PlainPath::PlainPath(pa::Variant& out, std::initializer_list<const pa::Variant*> inputs) : outArray_(out) {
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
  out_->assign(out.Array().Count(), mark::Keep());
  ok_ = true;
}

PlainPath::~PlainPath() { ThreadPool().used = depth_; }

bool PlainPath::Commit() {
  if (!Writable(*out_)) return false;
  WriteSlots(outArray_.Array().MutableElements(), *out_);
  return true;
}

}  // namespace tavex::detail
