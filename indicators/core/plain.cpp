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
  bool finite = true;
  for (double x : out) finite &= std::isfinite(x);
  return finite;
}

bool PlainOutput(const pa::Variant& v) noexcept {
  if (!v.IsArray()) return false;
  const pa::SafeArray& a = v.Array();
  return a.Dimensions() == 1 && a.ElementType() == pa::VarType::Variant;
}

bool Writable(std::span<const double> values) noexcept {
  bool ok = true;
  for (double x : values) ok &= std::isfinite(x) || mark::TagOf(x) != mark::kNone;
  return ok;
}

void WriteSlots(std::span<pa::Variant> out, std::span<const double> values) {
  const std::size_t n = std::min(out.size(), values.size());
  for (std::size_t k = 0; k < n; ++k) {
    const double x = values[k];
    if (std::isfinite(x)) [[likely]] {
      out[k].SetDouble(x);
      continue;
    }
    const auto payload = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
    switch (mark::TagOf(x)) {
      case mark::kKeep: break;
      case mark::kNull: out[k] = pa::Variant::Null(); break;
      case mark::kInteger: out[k] = pa::Variant(static_cast<std::int16_t>(payload)); break;
      case mark::kLong: out[k] = pa::Variant(static_cast<std::int32_t>(payload)); break;
      case mark::kNone: break;
    }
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
