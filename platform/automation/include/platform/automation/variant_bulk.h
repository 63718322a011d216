// Bulk moves between spans of Variants and plain Doubles, for kernels that run over long series
// of worksheet numbers. They give exactly what the element-by-element forms give, with vector
// loads and stores where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/automation/variant.h"

namespace platform::automation {

// dst[i] := src[i].AsDouble() for every i when every element of src holds a Double; false
// when one does not (dst is then partly written).
bool ReadDoubles(std::span<const Variant> src, double* dst) noexcept;

// dst[i].SetDouble(src[i]) for every i: each element becomes a Double, and whatever string,
// array or object it held is released.
void WriteDoubles(std::span<Variant> dst, const double* src) noexcept;

// The storage of a Variant, for vector code that moves Doubles in and out of Variant arrays
// itself: 16 bytes, the value in the last eight. Read as a little-endian 64-bit number, the
// first eight bytes hold the type code in kTypeBits and a flag in kHeapBits that is set when
// the Variant owns a string or an array or holds an object (it must then be released before
// it is overwritten); the other bits are not defined. A Double holding no heap value may be
// written as kDoubleHeader followed by the value.
struct VariantLayout {
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kValueOffset = 8;
  static constexpr std::uint64_t kTypeBits = 0xFFFF;
  static constexpr std::uint64_t kHeapBits = 0xFF0000;
  static constexpr std::uint64_t kDoubleHeader = static_cast<std::uint64_t>(VarType::Double);
};

// For tests: the widest vectors the bulk moves may use, in bits (0: none, 256, 512). The
// processor's own limit still holds.
void SetBulkVectorLimit(int bits) noexcept;

}  // namespace platform::automation
