// Worksheet functions callable from code (`Application.WorksheetFunction`). A result that
// would be a worksheet error raises 1004 "Unable to get the X property of the
// WorksheetFunction class", as the host does.
#pragma once

#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace platform::host {

using platform::automation::Ref;
using platform::automation::Variant;

class WorksheetFunction : public platform::automation::Object {
 public:
  // Arguments are numbers, texts, ranges (Variants holding a Range) or arrays. In ranges
  // and arrays only numbers count (texts, logical values and empty cells are skipped); direct
  // arguments that are logical values or numeric texts count too; an error value anywhere,
  // or a direct text that is no number, fails.
  double Min(const std::vector<Variant>& args) const;
  double Max(const std::vector<Variant>& args) const;
  double Sum(const std::vector<Variant>& args) const;
  double Average(const std::vector<Variant>& args) const;
  // Numbers (direct arguments: also dates and numeric texts); CountA: every non-empty value.
  double Count(const std::vector<Variant>& args) const;
  double CountA(const std::vector<Variant>& args) const;
  // Position (1-based) of `lookup` in a one-row or one-column range or array. Type 0: first
  // equal value (texts without regard to case, wildcards * ?); 1: the last value <= lookup
  // in ascending data; -1: the last value >= lookup in descending data.
  double Match(const Variant& lookup, const Variant& lookupArray, const Variant& matchType = 1) const;
  // The element (row, column) of an array or the cell of a range (a Range). Row or column 0
  // takes the whole column or row.
  Variant Index(const Variant& array, const Variant& row, const Variant& column = Variant::Missing()) const;

  const platform::automation::ClassInfo* GetClassInfo() const override;
};

}  // namespace platform::host
