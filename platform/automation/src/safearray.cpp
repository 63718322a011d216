/*
 * Implements arrays of one or more dimensions with chosen lower bounds, stored as one flat vector
 * of Variants. Bounds are checked first, then Allocate fills the vector with the element type's
 * empty value, and the Offset functions map indices to positions with the first index varying
 * fastest. ReDimPreserve depends on that layout to keep elements in place. An array without bounds
 * holds no elements until it is given some.
 */
#include "platform/automation/safearray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace platform::automation {

namespace {

// Also serves as the test of which types an array may hold: any other type raises TypeMismatch.
Variant EmptyElement(VarType type) {
  switch (type) {
    case VarType::Variant:
      return Variant();
    case VarType::Integer:
      return Variant(std::int16_t{0});
    case VarType::Long:
      return Variant(std::int32_t{0});
    case VarType::Single:
      return Variant(0.0f);
    case VarType::Double:
      return Variant(0.0);
    case VarType::Currency:
      return Variant::Currency(0);
    case VarType::Date:
      return Variant::Date(0.0);
    case VarType::String:
      return Variant(std::string());
    case VarType::Object:
      return Variant::Nothing();
    case VarType::Error:
      return Variant::ErrorValue(0);
    case VarType::Boolean:
      return Variant(false);
    case VarType::Byte:
      return Variant(std::uint8_t{0});
    default:
      RaiseError(errnum::TypeMismatch);
  }
}

void CheckBounds(std::span<const ArrayBound> bounds) {
  std::int64_t total = 1;
  for (const ArrayBound& b : bounds) {
    // Worked out in 64 bits, as the distance between two 32-bit bounds may not fit in 32. An upper
    // bound one below the lower gives a count of 0, which is allowed.
    const std::int64_t count = std::int64_t{b.upper} - b.lower + 1;
    if (count < 0) RaiseError(errnum::SubscriptOutOfRange);
    total *= count;
    // Checked after every factor: total is then below 2^31 and a count is at most 2^32, so the
    // next product still fits in 64 bits.
    if (total > std::numeric_limits<std::int32_t>::max()) RaiseError(errnum::OutOfMemory);
  }
}

// Arrays of this many bytes or more are made resident before they are filled.
constexpr std::size_t kResidentAtOnce = std::size_t{1} << 20;

// Makes the pages of a block resident in one call: filling a fresh block of a million
// elements page by page would enter the system once a page, which costs more than the fill.
void MakeResident(void* from, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Boundaries are worked out on the address, the advice given at the block's own pointer
  // moved by their offsets.
  char* const base = static_cast<char*>(from);
  const auto address = reinterpret_cast<std::uintptr_t>(from);
  // Start is rounded up and end down, so only pages wholly inside the block are touched. With
  // 4096-byte pages, 10000 bytes at address 5000 give start 8192 and end 12288, one page.
  const auto start = (address + page - 1) & ~(page - 1);
  const auto end = (address + bytes) & ~(page - 1);
  if (end <= start) return;
  // Whole huge pages inside the block take one entry each (advice only, as the rest).
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const auto huge_start = (start + huge - 1) & ~(huge - 1), huge_end = end & ~(huge - 1);
  // Results of both calls are ignored: if the system refuses, the pages come in one by one during
  // the fill.
  if (huge_end > huge_start) ::madvise(base + (huge_start - address), huge_end - huge_start, MADV_HUGEPAGE);
  ::madvise(base + (start - address), end - start, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)bytes;
#endif
}

}  // namespace

// The call is made only for its type check; the array has no bounds yet.
SafeArray::SafeArray(VarType elementType) : elementType_(elementType) { (void)EmptyElement(elementType); }

SafeArray::SafeArray(VarType elementType, std::initializer_list<ArrayBound> bounds)
    : SafeArray(elementType, std::span<const ArrayBound>(bounds.begin(), bounds.size())) {}

// An element type that is not allowed is caught inside Allocate.
SafeArray::SafeArray(VarType elementType, std::span<const ArrayBound> bounds) : elementType_(elementType) {
  ReDim(bounds);
}

SafeArray SafeArray::Vector(std::int32_t lower, std::int32_t upper, VarType elementType) {
  return SafeArray(elementType, {ArrayBound{lower, upper}});
}

SafeArray SafeArray::FromValues(std::initializer_list<Variant> values, std::int32_t lower) {
  // Three values from lower bound 0 give the bounds 0 to 2; an empty list gives an upper bound one
  // below the lower.
  SafeArray a = Vector(lower, lower + static_cast<std::int32_t>(values.size()) - 1);
  std::size_t k = 0;
  for (const Variant& v : values) a.elements_[k++] = v;
  return a;
}

SafeArray SafeArray::Matrix(std::int32_t rows, std::int32_t columns) {
  return SafeArray(VarType::Variant, {ArrayBound{1, rows}, ArrayBound{1, columns}});
}

// Dimensions are counted from 1, while bounds_ is counted from 0.
std::int32_t SafeArray::LBound(int dim) const {
  if (dim < 1 || dim > Dimensions()) RaiseError(errnum::SubscriptOutOfRange);
  return bounds_[dim - 1].lower;
}

std::int32_t SafeArray::UBound(int dim) const {
  if (dim < 1 || dim > Dimensions()) RaiseError(errnum::SubscriptOutOfRange);
  return bounds_[dim - 1].upper;
}

void SafeArray::OutOfRange() { RaiseError(errnum::SubscriptOutOfRange); }
void SafeArray::NotVariantElements() { RaiseError(errnum::TypeMismatch); }

// The two-index case of Offset, without its loop. In a 3 by 2 array with lower bounds of 1,
// element (2, 2) is at 1 * 3 + 1 = 4.
std::size_t SafeArray::Offset2(std::int32_t i, std::int32_t j) const {
  if (bounds_.size() != 2 || i < bounds_[0].lower || i > bounds_[0].upper || j < bounds_[1].lower ||
      j > bounds_[1].upper)
    RaiseError(errnum::SubscriptOutOfRange);
  const std::int64_t rows = std::int64_t{bounds_[0].upper} - bounds_[0].lower + 1;
  return static_cast<std::size_t>((std::int64_t{j} - bounds_[1].lower) * rows +
                                  (std::int64_t{i} - bounds_[0].lower));
}

std::size_t SafeArray::Offset(std::span<const std::int32_t> indices) const {
  if (indices.size() != bounds_.size()) RaiseError(errnum::SubscriptOutOfRange);
  std::int64_t offset = 0;
  std::int64_t stride = 1;
  for (std::size_t d = 0; d < bounds_.size(); ++d) {
    const ArrayBound& b = bounds_[d];
    if (indices[d] < b.lower || indices[d] > b.upper) RaiseError(errnum::SubscriptOutOfRange);
    // The stride is the number of elements in all earlier dimensions together. With bounds 0 to 1,
    // 0 to 2 and 0 to 3, index (1, 2, 3) gives 1 + 2 * 2 + 3 * 6 = 23, the last of 24.
    offset += (std::int64_t{indices[d]} - b.lower) * stride;
    stride *= std::int64_t{b.upper} - b.lower + 1;
  }
  return static_cast<std::size_t>(offset);
}

// Keeps every stored value in the declared element type. If the conversion raises, the element
// keeps its old value.
void SafeArray::Store(std::size_t offset, const Variant& v) {
  if (elementType_ == VarType::Variant || v.Type() == elementType_)
    elements_[offset] = v;
  else
    elements_[offset] = ChangeType(v, elementType_);
}

// Hands out a plain reference that skips the conversion in Store, so it is limited to Variant
// arrays, where any type may be stored.
Variant& SafeArray::At(std::int32_t i, std::int32_t j) {
  if (elementType_ != VarType::Variant) RaiseError(errnum::TypeMismatch);
  return elements_[Offset2(i, j)];
}

// Refused for typed arrays for the same reason as At. The span is invalid once the array is
// resized.
std::span<Variant> SafeArray::MutableElements() {
  if (elementType_ != VarType::Variant) RaiseError(errnum::TypeMismatch);
  return elements_;
}

void SafeArray::Allocate() {
  // Without bounds the product must be 0, not the 1 of an empty product.
  std::size_t total = bounds_.empty() ? 0 : 1;
  for (const ArrayBound& b : bounds_) total *= static_cast<std::size_t>(std::int64_t{b.upper} - b.lower + 1);
  const Variant empty = EmptyElement(elementType_);
  // Only a large block that has to be newly allocated is prepared; one that fits in the existing
  // capacity is reused.
  if (total > elements_.capacity() && total * sizeof(Variant) >= kResidentAtOnce) {
    // Freed before the new block is reserved, so both are not held at once.
    std::vector<Variant>().swap(elements_);  // the old elements go first
    elements_.reserve(total);
    MakeResident(elements_.data(), total * sizeof(Variant));
  }
  // Stays within the reserved capacity, so the prepared pages are the ones filled. Old values are
  // overwritten.
  elements_.assign(total, empty);
}

void SafeArray::ReDim(std::span<const ArrayBound> bounds) {
  // Runs before anything changes, so refused bounds leave the array as it was.
  CheckBounds(bounds);
  bounds_.assign(bounds.begin(), bounds.end());
  Allocate();
}

// Only the upper bound of the last dimension may change. Its elements lie in whole slices at the
// end, so growing a 3 by 2 array to 3 by 4 appends 6 elements and leaves the first 6 where they
// were; any other change would shift offsets.
void SafeArray::ReDimPreserve(std::span<const ArrayBound> bounds) {
  if (bounds_.empty()) {  // nothing to keep yet
    ReDim(bounds);
    return;
  }
  CheckBounds(bounds);
  if (bounds.size() != bounds_.size()) RaiseError(errnum::SubscriptOutOfRange);
  for (std::size_t d = 0; d < bounds.size(); ++d) {
    const bool last = d + 1 == bounds.size();
    if (bounds[d].lower != bounds_[d].lower || (!last && bounds[d].upper != bounds_[d].upper))
      RaiseError(errnum::SubscriptOutOfRange);
  }
  std::size_t slice = 1;
  for (std::size_t d = 0; d + 1 < bounds.size(); ++d)
    slice *= static_cast<std::size_t>(std::int64_t{bounds[d].upper} - bounds[d].lower + 1);
  const ArrayBound& last = bounds.back();
  const std::size_t total = slice * static_cast<std::size_t>(std::int64_t{last.upper} - last.lower + 1);
  elements_.resize(total, EmptyElement(elementType_));
  // Set only after the resize has succeeded, so a failed allocation leaves bounds and elements in
  // step.
  bounds_.back().upper = last.upper;
}

// Returns to the state without bounds but keeps the element type. The vector keeps its capacity
// for a later ReDim.
void SafeArray::Erase() {
  bounds_.clear();
  elements_.clear();
}

std::int32_t LBound(const Variant& v, int dim) { return v.Array().LBound(dim); }
std::int32_t UBound(const Variant& v, int dim) { return v.Array().UBound(dim); }

}  // namespace platform::automation
