// The exchange sheet of a portfolio's holdings: its twelve columns, the template block its title
// row is copied from, and how its cells are read.
#pragma once

#include <cstdint>
#include <string>

#include "hdvo/exchange_titles.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace hdvo {

class CPortfolio;

namespace exchange {

// The columns A to L, counted from 1.
enum Column : std::int32_t {
  kGroup = 1,
  kSymbol,
  kDateTime,
  kHoldingDate,
  kSide,
  kKind,
  kQuantity,
  kPrice,
  kUnderlying,
  kStrike,
  kExpiration,
  kPriceSource,
};
inline constexpr std::int32_t kColumns = 12;
static_assert(kTitleTexts.size() == kColumns);
// The title row's cells on the add-in's template sheet "Portfolio", and on the exchange sheet.
inline constexpr const char* kTemplateTitles = "A19:L19";
inline constexpr const char* kTitles = "A1:L1";

// The cell holds nothing at all.
inline bool Blank(const platform::automation::Variant& value) { return value.IsEmpty(); }
// The value equals the empty text: a blank cell or one holding "".
inline bool EmptyText(const platform::automation::Variant& value) {
  return value.IsEmpty() || (value.IsString() && value.AsString().empty());
}
// A date value, or a text that reads as a date by the user's regional settings (a plain number
// is no date).
bool IsDateCell(const platform::automation::Variant& value);
// A number, or a text that reads as a finite number by the user's regional settings.
bool IsNumericCell(const platform::automation::Variant& value);

// The data rows of an exchange sheet, from row 2 to the row of its last used cell, columns A to
// L, read in one go; rows count from 1 (sheet row 2). Raises the host's errors.
class DataRows {
 public:
  DataRows(CPortfolio& owner, const std::string& workbook, const std::string& sheet);
  // The sheet row of the last used cell (1: nothing below the titles).
  std::int32_t LastRow() const { return last_row_; }
  std::int32_t Count() const { return last_row_ > 1 ? last_row_ - 1 : 0; }
  const platform::automation::Variant& At(std::int32_t row, std::int32_t column) const {
    return values_.Get(row, column);
  }

 private:
  std::int32_t last_row_ = 1;
  platform::automation::SafeArray values_;
};

}  // namespace exchange
}  // namespace hdvo
