// Automation arrays: 0 to 3 dimensions (up to 60 in principle), any lower bound, elements
// stored as Variants of the array's element type. Elements lie with the first index varying
// fastest, so `ReDimPreserve` of the last dimension keeps every element where it is.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/automation/variant.h"

namespace platform::automation {

struct ArrayBound {
  std::int32_t lower = 0;
  std::int32_t upper = -1;  // upper = lower - 1: a dimension without elements
};

class SafeArray {
 public:
  // An array without dimensions (`Dim a() As Variant` before any ReDim).
  explicit SafeArray(VarType elementType = VarType::Variant);
  // Every element starts as the element type's empty value (0, "", False, Empty, Nothing).
  // A dimension with upper < lower - 1, or an element type arrays cannot hold, raises error 9
  // and 13 respectively.
  SafeArray(VarType elementType, std::initializer_list<ArrayBound> bounds);
  SafeArray(VarType elementType, std::span<const ArrayBound> bounds);

  // A one-dimensional array from lower to upper.
  static SafeArray Vector(std::int32_t lower, std::int32_t upper, VarType elementType = VarType::Variant);
  // A one-dimensional Variant array holding `values`, from `lower` on.
  static SafeArray FromValues(std::initializer_list<Variant> values, std::int32_t lower = 0);
  // A two-dimensional Variant array rows x columns, both 1-based: the form of worksheet values.
  static SafeArray Matrix(std::int32_t rows, std::int32_t columns);

  VarType ElementType() const noexcept { return elementType_; }
  int Dimensions() const noexcept { return static_cast<int>(bounds_.size()); }
  // Bounds of dimension `dim` (1-based); error 9 for a dimension the array has not.
  std::int32_t LBound(int dim = 1) const;
  std::int32_t UBound(int dim = 1) const;
  std::size_t Count() const noexcept { return elements_.size(); }

  // Checked access by index; error 9 outside the bounds or with the wrong number of indices.
  const Variant& Get(std::int32_t i) const { return elements_[Offset1(i)]; }
  const Variant& Get(std::int32_t i, std::int32_t j) const { return elements_[Offset2(i, j)]; }
  const Variant& Get(std::span<const std::int32_t> indices) const { return elements_[Offset(indices)]; }
  // Stores a value, converted to the element type (error 13 or 6 when it does not convert).
  void Set(std::int32_t i, const Variant& v) { Store(Offset1(i), v); }
  void Set(std::int32_t i, std::int32_t j, const Variant& v) { Store(Offset2(i, j), v); }
  void Set(std::span<const std::int32_t> indices, const Variant& v) { Store(Offset(indices), v); }
  // A reference to an element of a Variant array (error 13 for a typed array, whose elements
  // may only change through `Set`).
  Variant& At(std::int32_t i) {
    if (elementType_ != VarType::Variant) NotVariantElements();
    return elements_[Offset1(i)];
  }
  Variant& At(std::int32_t i, std::int32_t j);

  // All elements in storage order.
  std::span<const Variant> Elements() const noexcept { return elements_; }
  std::span<Variant> MutableElements();  // Variant arrays only (error 13 otherwise)

  // New bounds, every element reset.
  void ReDim(std::span<const ArrayBound> bounds);
  void ReDim(std::initializer_list<ArrayBound> bounds) {
    ReDim(std::span<const ArrayBound>(bounds.begin(), bounds.size()));
  }
  // New upper bound of the last dimension, keeping the elements that stay inside it. Any other
  // change (number of dimensions, another bound) raises error 9.
  void ReDimPreserve(std::span<const ArrayBound> bounds);
  void ReDimPreserve(std::initializer_list<ArrayBound> bounds) {
    ReDimPreserve(std::span<const ArrayBound>(bounds.begin(), bounds.size()));
  }
  // Removes every dimension (`Erase` of a dynamic array).
  void Erase();

 private:
  // One-dimensional access is the hot path of every series computation: keep it inline.
  std::size_t Offset1(std::int32_t i) const {
    if (bounds_.size() == 1) {
      const std::uint64_t off = static_cast<std::uint64_t>(std::int64_t{i} - bounds_[0].lower);
      if (off < elements_.size()) return static_cast<std::size_t>(off);
    }
    OutOfRange();
  }
  std::size_t Offset2(std::int32_t i, std::int32_t j) const;
  [[noreturn]] static void OutOfRange();
  std::size_t Offset(std::span<const std::int32_t> indices) const;
  void Store(std::size_t offset, const Variant& v);
  [[noreturn]] static void NotVariantElements();
  void Allocate();

  VarType elementType_;
  std::vector<ArrayBound> bounds_;
  std::vector<Variant> elements_;
};

// `LBound` / `UBound` of a Variant: error 13 when it holds no array, 9 when the array has no
// such dimension.
std::int32_t LBound(const Variant& v, int dim = 1);
std::int32_t UBound(const Variant& v, int dim = 1);

}  // namespace platform::automation
