// A two-dimensional data array that list and grid controls bind to: the form's code fills it, a
// grid shows it and writes the user's edits back into it. Shared by reference, so the code and the
// controls bound to it see one set of cells.
#pragma once

#include <cstdint>

#include "platform/automation/object.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"

namespace platform::ui {

class DataArray : public automation::Object {
 public:
  // No rows and no columns.
  DataArray();

  // New bounds (rows in dimension 1, columns in dimension 2), every cell Empty. An upper bound
  // below lower - 1 raises 9.
  void ReDim(std::int32_t row_lower, std::int32_t row_upper, std::int32_t column_lower,
             std::int32_t column_upper);
  // No rows and no columns again.
  void Clear();

  // Dimension 1 (rows) or 2 (columns); another dimension raises 9.
  std::int32_t LowerBound(int dim) const;
  std::int32_t UpperBound(int dim) const;
  std::int32_t Count(int dim) const;

  // A cell by its indices within the bounds; 9 outside them.
  const automation::Variant& Value(std::int32_t row, std::int32_t column) const;
  void Value(std::int32_t row, std::int32_t column, automation::Variant value);
  automation::Variant& At(std::int32_t row, std::int32_t column) { return cells_.At(row, column); }

  // From a two-dimensional Variant array (13 for any other value), and back.
  void Load(const automation::Variant& array);
  automation::Variant ToVariant() const;

 private:
  automation::SafeArray cells_;
};

}  // namespace platform::ui
