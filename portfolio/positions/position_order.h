// The order the booking's sorts give the position rows of a portfolio sheet (all of them by
// group, then each group's run below its first row by symbol, asset kind and stamp), worked out
// on the keys alone, so that a new row goes straight to the place the sorts would give it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deal_values.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "row_order.h"

namespace hdvo {

class PositionOrder {
 public:
  // Reads columns A, B, C and F of the position rows and of the spacer row below them, as the
  // sorts read them. Raises the host's errors (no sheet, no title or total name).
  PositionOrder(platform::host::Worksheet& sheet, const std::string& sheet_name);
  // The same keys taken from body rows of that sheet read already (columns A to F at least),
  // so that the look-ups of a booking that share their reads read the keys once; read anew
  // when the title row does not start in column A. The order refers to the rows' values: the
  // rows must outlive it, and nothing may be written to the sheet meanwhile.
  PositionOrder(const BodyRows& rows, const std::string& sheet_name);

  // A new row with the keys A, B, C and F inserted at the sheet row `at`, where a row procedure
  // inserts it before the sorts.
  void Insert(std::int32_t at, std::vector<platform::automation::Variant> keys);
  // The sheet rows the new rows have after the sorts (in the order they were inserted; each
  // counted with the rows inserted above it), when the sheet's own rows keep their order;
  // nothing when the sorts would move those (or cannot be foreseen from the keys).
  std::optional<std::vector<std::int32_t>> Places();

  // Whether the sheet row holds the keys A, B, C and F as the sorts compare them.
  static bool Holds(platform::host::Worksheet& sheet, std::int32_t left, std::int32_t row,
                    const std::vector<platform::automation::Variant>& keys);
  std::int32_t Left() const { return left_; }

 private:
  bool Run();

  std::int32_t top_ = 0;   // sheet row of the first position row
  std::int32_t left_ = 1;  // column of the title row's first cell
  SortPlan plan_;
  // Whether the group names of rows next to each other are alike, as far as known.
  std::vector<std::int8_t>* same_names_ = nullptr;
};

}  // namespace hdvo
