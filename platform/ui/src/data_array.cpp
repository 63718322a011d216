/*
 * Keeps a two-dimensional table of Variants whose rows and columns may start at any lower bound.
 * ReDim sets the shape, Value reads or writes one cell, and Load and ToVariant exchange the whole
 * table with an automation array.
 */
#include "platform/ui/data_array.h"

#include <utility>

#include "platform/automation/error.h"

namespace platform::ui {

namespace pa = platform::automation;

// An upper bound one below the lower makes a dimension empty: Count gives -1 - 0 + 1 = 0.
DataArray::DataArray() : cells_(pa::VarType::Variant, {{0, -1}, {0, -1}}) {}

void DataArray::ReDim(std::int32_t row_lower, std::int32_t row_upper, std::int32_t column_lower,
                      std::int32_t column_upper) {
  cells_.ReDim({{row_lower, row_upper}, {column_lower, column_upper}});
}

void DataArray::Clear() { cells_.ReDim({{0, -1}, {0, -1}}); }

std::int32_t DataArray::LowerBound(int dim) const { return cells_.LBound(dim); }
std::int32_t DataArray::UpperBound(int dim) const { return cells_.UBound(dim); }
std::int32_t DataArray::Count(int dim) const { return cells_.UBound(dim) - cells_.LBound(dim) + 1; }

const pa::Variant& DataArray::Value(std::int32_t row, std::int32_t column) const {
  return cells_.Get(row, column);
}
void DataArray::Value(std::int32_t row, std::int32_t column, pa::Variant value) {
  cells_.At(row, column) = std::move(value);
}

void DataArray::Load(const pa::Variant& array) {
  if (!array.IsArray() || array.Array().Dimensions() != 2) pa::RaiseError(pa::errnum::TypeMismatch);
  const pa::SafeArray& from = array.Array();
  // The copy is built aside and keeps the source's bounds, so a failure halfway leaves cells_ as
  // it was.
  pa::SafeArray next(pa::VarType::Variant,
                     {{from.LBound(1), from.UBound(1)}, {from.LBound(2), from.UBound(2)}});
  for (std::int32_t r = from.LBound(1); r <= from.UBound(1); ++r) {
    for (std::int32_t c = from.LBound(2); c <= from.UBound(2); ++c) next.At(r, c) = from.Get(r, c);
  }
  cells_ = std::move(next);
}

pa::Variant DataArray::ToVariant() const { return pa::Variant(cells_); }

}  // namespace platform::ui
