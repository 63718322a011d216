// The plain-number path of the series methods. A method whose arrays are one-dimensional, whose
// inputs hold nothing but finite Doubles and whose output is an array of Variants reads its
// inputs into Doubles once, runs a Double kernel that performs the element path's operations
// in the element path's order, and writes the results back in one pass. Anything unusual
// (other element types, two dimensions, a typed output, a result that is not finite) makes the
// method take its element-by-element path instead, which then decides what happens; so both
// paths give the same code and the same elements, bit for bit.
//
// Output slots are Doubles. A kernel that writes something other than a Double at a position
// (Null, Empty, an Integer or a Long, or nothing at all) stores one of the marks below there: NaNs with
// a tag that no arithmetic produces. A NaN without a tag, or an infinity, is a result the Double
// kernel cannot vouch for, and makes Commit refuse.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/automation/variant_bulk.h"  // the Variant layout

namespace tavex::detail {

namespace mark {

inline constexpr std::uint64_t kQuiet = 0x7FF8000000000000ull;
inline constexpr int kTagShift = 40;
enum Tag : std::uint64_t { kNone = 0, kKeep = 1, kNull = 2, kInteger = 3, kLong = 4, kEmpty = 5 };

inline constexpr double Make(Tag tag, std::uint32_t payload = 0) {
  return std::bit_cast<double>(kQuiet | (std::uint64_t{tag} << kTagShift) | payload);
}
inline constexpr Tag TagOf(double v) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
  if ((b & 0xFFF8000000000000ull) != kQuiet) return kNone;
  const std::uint64_t tag = (b >> kTagShift) & 0x7FF;
  return tag >= kKeep && tag <= kEmpty ? static_cast<Tag>(tag) : kNone;
}

// The element is left as it was.
inline constexpr double Keep() { return Make(kKeep); }
inline constexpr double Null() { return Make(kNull); }
inline constexpr double Integer(std::int16_t v) { return Make(kInteger, static_cast<std::uint16_t>(v)); }
inline constexpr double Long(std::int32_t v) { return Make(kLong, static_cast<std::uint32_t>(v)); }
// The element becomes Empty (a work array's element that no kernel wrote, copied on).
inline constexpr double Empty() { return Make(kEmpty); }

}  // namespace mark

// The series path of one call: up to four inputs and one output. Construct it with the output
// and the inputs; it holds when every array qualifies. Buffers come from a per-thread pool, so
// an element path that runs while one is alive may take its own.
class PlainPath {
 public:
  static constexpr std::size_t kMaxInputs = 4;

  PlainPath(platform::automation::Variant& out,
            std::initializer_list<const platform::automation::Variant*> inputs);
  PlainPath(const PlainPath&) = delete;
  PlainPath& operator=(const PlainPath&) = delete;
  ~PlainPath();

  explicit operator bool() const noexcept { return ok_; }

  // Input k as Doubles, element 0 being the one at its lower bound.
  const std::vector<double>& In(std::size_t k) const { return *inputs_[k]; }
  // The output slots, one per output element from its lower bound, each holding Keep() to start.
  std::vector<double>& Out();
  // The output slots unfilled, for a kernel that sets every one of them itself.
  std::vector<double>& Slots() { return *out_; }
  // A scratch buffer of the kernel (not filled).
  std::vector<double>& Work() { return *take(); }

  // Writes every slot to the output; false (nothing written) when a slot is no finite Double
  // and no mark.
  bool Commit();
  // Commit for a kernel that has itself made sure that every slot is a finite Double or a mark.
  void CommitChecked();
  // Writes values (finite Doubles or marks) to the output from element `first` on and leaves the
  // other elements as they are, without the slots: for kernels whose results are their inputs.
  void CommitValues(std::size_t first, std::span<const double> values);

 private:
  platform::automation::Variant& outArray_;
  bool ok_ = false, filled_ = false;
  std::size_t depth_ = 0, taken_ = 0;
  std::vector<double>* inputs_[kMaxInputs] = {};
  std::vector<double>* out_ = nullptr;
  std::vector<double>* take();
};

// Reads src into dst; whether every element is a finite Double.
bool ReadFinite(std::span<const platform::automation::Variant> src, double* dst) noexcept;

// values[k] to output element k (from the lower bound), marks as they say.
void WriteSlots(std::span<platform::automation::Variant> out, std::span<const double> values);

// The series path in blocks, for kernels that go through their points in order: for each block
// of points the inputs' elements are read into Doubles, the kernel computes the block's values
// and they are written to the output at once, so that the work stays in the first-level cache
// and no series-long buffer is filled. Construct it with the output and the inputs; it holds
// when the output is a one-dimensional array of Variants and every input a one-dimensional
// array of Variants or Doubles other than the output. Elements are read only as the kernel
// reaches them: a series whose elements the method never reads may hold anything.
//
// A run stops (false) at the first block holding an element that is no finite Double, or whose
// kernel reports a value it cannot vouch for. The blocks before it are written already, with the
// values the element path gives them; a method whose element path then writes those positions
// again (or sets the whole output to Null on an error) may hand over to it as it is.
class BlockPath {
 public:
  static constexpr std::size_t kBlock = 512;
  static constexpr std::size_t kMaxInputs = PlainPath::kMaxInputs;
  // Buffers lie this many Doubles apart beyond a block, so that the same point of two buffers
  // never falls on the same place of a 4 KiB page (loads would then wait for unrelated stores).
  static constexpr std::size_t kStride = kBlock + 24;

  BlockPath(platform::automation::Variant& out,
            std::initializer_list<const platform::automation::Variant*> inputs);

  explicit operator bool() const noexcept { return ok_; }
  // Elements of input k and of the output.
  std::size_t InCount(std::size_t k) const noexcept { return in_[k].size(); }
  std::size_t OutCount() const noexcept { return out_.size(); }

  // For points p = first .. last - 1, in blocks: in[k][p - start] is element p + shift[k] of input k
  // (counted from its lower bound, shift[k] >= -first), and the kernel's out[p - start] goes to
  // output element p + outShift. The kernel is called as bad = kernel(in, out, count, start) and
  // returns 0 while every value it forms is finite (TrackFinite); its values are finite Doubles or
  // marks. Points whose inputs or outputs fall outside the arrays make the run false at once.
  template <class Kernel>
  bool Run(std::size_t first, std::size_t last, std::initializer_list<std::ptrdiff_t> shifts,
           std::ptrdiff_t outShift, Kernel&& kernel) {
    if (!ok_ || shifts.size() != inputs_ || !Fits(first, last, shifts, outShift, true)) return false;
    alignas(64) double buffers[kMaxInputs + 1][kStride];
    double* values = buffers[kMaxInputs];
    const double* in[kMaxInputs] = {};
    for (std::size_t start = first; start < last; start += kBlock) {
      const std::size_t count = std::min(kBlock, last - start);
      if (!ReadBlock(start, count, shifts, buffers, in)) return false;
      if (kernel(in, values, count, start) != 0) return false;
      WriteSlots(out_.subspan(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + outShift), count),
                 std::span<const double>(values, count));
    }
    return true;
  }

  // The same without an output: bad = kernel(in, count, start).
  template <class Kernel>
  bool Scan(std::size_t first, std::size_t last, std::initializer_list<std::ptrdiff_t> shifts,
            Kernel&& kernel) {
    if (!ok_ || shifts.size() != inputs_ || !Fits(first, last, shifts, 0, false)) return false;
    alignas(64) double buffers[kMaxInputs + 1][kStride];
    const double* in[kMaxInputs] = {};
    for (std::size_t start = first; start < last; start += kBlock) {
      const std::size_t count = std::min(kBlock, last - start);
      if (!ReadBlock(start, count, shifts, buffers, in)) return false;
      if (kernel(in, count, start) != 0) return false;
    }
    return true;
  }

 private:
  bool Fits(std::size_t first, std::size_t last, std::initializer_list<std::ptrdiff_t> shifts,
            std::ptrdiff_t outShift, bool output) const noexcept;
  bool ReadBlock(std::size_t start, std::size_t count, std::initializer_list<std::ptrdiff_t> shifts,
                 double (&buffers)[kMaxInputs + 1][kStride], const double* (&in)[kMaxInputs]) const noexcept;

  bool ok_ = false;
  std::size_t inputs_ = 0;
  std::span<const platform::automation::Variant> in_[kMaxInputs];
  std::span<platform::automation::Variant> out_;
};

// The running extremes of the level methods in one pass over the arrays of highs and lows
// (one-dimensional, at least one element each): maxH from the first high on, replaced by every
// greater high, and minL likewise from the first low. False when an element is no finite
// Double, or where an extreme is 0, whose sign depends on which zero came first (the element
// path then decides).
bool PlainHighLow(const platform::automation::Variant& high, const platform::automation::Variant& low,
                  double& maxH, double& minL);

// Whether a Variant holds a one-dimensional array whose every element is a finite Double; the
// values go to `out`.
bool ReadPlain(const platform::automation::Variant& v, std::vector<double>& out);

// Whether a Variant holds a one-dimensional array of Variants.
bool PlainOutput(const platform::automation::Variant& v) noexcept;

// Whether every value is finite.
bool AllFinite(std::span<const double> values) noexcept;

// For kernels that check their own results as they go: `bad` stays 0 while every x given is
// finite (x - x is +0 then, and NaN otherwise), in a loop the compiler can still widen.
inline void TrackFinite(std::uint64_t& bad, double x) noexcept { bad |= std::bit_cast<std::uint64_t>(x - x); }

// Whether every value is a finite Double or a mark.
bool Writable(std::span<const double> values) noexcept;

// The series path for one-pass methods whose work per point is a few operations: copying the
// points into Doubles would cost more than the work itself, so the method's loop reads each
// input element where it lies (LoadFinite) and stores each value straight into its output
// element (`SetDouble`), and reading, computing and writing overlap. It holds when the output
// and every input are one-dimensional arrays of Variants and no input is the output. A loop
// that met an element that is no finite Double, or formed a value that is not finite, hands
// over to the element path, which must then write every position the loop wrote.
class DirectPath {
 public:
  static constexpr std::size_t kMaxInputs = PlainPath::kMaxInputs;

  DirectPath(platform::automation::Variant& out,
             std::initializer_list<const platform::automation::Variant*> inputs);

  explicit operator bool() const noexcept { return ok_; }
  // Elements of input k and of the output, from the lower bound.
  std::span<const platform::automation::Variant> In(std::size_t k) const noexcept { return in_[k]; }
  std::span<platform::automation::Variant> Out() const noexcept { return out_; }

 private:
  bool ok_ = false;
  std::span<const platform::automation::Variant> in_[kMaxInputs];
  std::span<platform::automation::Variant> out_;
};

// How many points a direct loop goes between looks at whether it must hand over: a series
// with an unusual element near its start goes to the element path without a wasted pass.
inline constexpr std::size_t kGiveUpCheck = 256;

// Element x as a Double; bad gets bits set when x is no finite Double.
inline double LoadFinite(const platform::automation::Variant& x, std::uint64_t& bad) noexcept {
  using L = platform::automation::VariantLayout;
  std::uint64_t header, value;
  std::memcpy(&header, reinterpret_cast<const unsigned char*>(&x), sizeof header);
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&x) + L::kValueOffset, sizeof value);
  const double v = std::bit_cast<double>(value);
  bad |= (header & L::kTypeBits) ^ L::kDoubleHeader;
  bad |= std::bit_cast<std::uint64_t>(v - v);  // 0 for a finite value
  return v;
}

// Element x as a Double, whatever its value; tags gets bits set when x holds no Double. For
// loops that find non-finite values themselves (a NaN or an infinity that enters a running
// total stays in it, so the total's last value tells).
inline double LoadDouble(const platform::automation::Variant& x, std::uint64_t& tags) noexcept {
  using L = platform::automation::VariantLayout;
  std::uint64_t header;
  double value;
  std::memcpy(&header, reinterpret_cast<const unsigned char*>(&x), sizeof header);
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&x) + L::kValueOffset, sizeof value);
  tags |= (header & L::kTypeBits) ^ L::kDoubleHeader;
  return value;
}

}  // namespace tavex::detail
