// Values of a deal as the portfolio rows and the journal store them, and the position rows of a
// portfolio sheet read in one go.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace hdvo {

class CPortfolio;

// The largest magnitude a deal's quantity, price, commission or strike may have: every amount
// made from them (quantity x price x 100 for an option, sums over a whole sheet, a conversion
// through single precision) stays finite.
inline constexpr double kLargestDealNumber = 1e15;
// A value that reads as a number whose magnitude is above `kLargestDealNumber` (or too large
// to read at all). Whatever is no number is not too large: its own check refuses it.
bool TooLargeForDeal(const platform::automation::Variant& value);

// Half to even at four decimals.
double Round4(double value);
// The deal's calendar date, with the time of day in whole seconds when a time is given (an
// empty time or "" is midnight). 13 for what is no date.
platform::automation::Variant DealDateTime(const platform::automation::Variant& date,
                                           const platform::automation::Variant& time);
// Whether the deal's day is 1/1/1900 or later: the position rows mark a symbol row with a 1 in
// the column of the deal's stamp, so a tranche of 12/31/1899 would read as one.
bool DealDayOnTheSheet(const platform::automation::Variant& date);
// A text the host keeps as a text, whatever it looks like ("=1+1", "0700").
platform::automation::Variant Literal(const std::string& text);
// Writes the text into the cell as a text: as it stands into a cell of the text format "@"
// (which keeps a leading apostrophe), behind an apostrophe into any other.
void WriteText(platform::host::Range& cell, const std::string& text);

// B of a group row.
inline constexpr const char* kTenSpaces = "          ";

// The columns of a position row, counted from 1, under the titles of the sheet's title row. A
// group row holds its name in A, ten spaces in B and its totals in H to M; a symbol row holds
// "1" in C, the expiration in D, the underlying in G and its totals; a tranche row holds the
// deal's values.
enum PositionColumn : std::int32_t {
  kGroupColumn = 1,
  kSymbolColumn = 2,
  kDateColumn = 3,              // a tranche's date and time; "1" on a symbol row
  kDividendOrExpiryColumn = 4,  // a tranche's dividend date; a symbol row's expiration
  kSideColumn = 5,
  kKindColumn = 6,
  kUnderlyingOrStrikeColumn = 7,  // a symbol row's underlying; a tranche's strike
  kQuantityColumn = 8,
  kPriceColumn = 9,
  kCommissionColumn = 10,
  kCostColumn = 11,
  kLastPriceColumn = 12,
  kValueColumn = 13,
  kGainColumn = 14,
  kGainPercentColumn = 15,
  kStatusColumn = 16,
  kPriceSourceColumn = 17,
};

// The value of an option tranche (100 units a contract) at its last price; while the row has no
// last price it counts at its cost, so that an unknown price is never a value of 0.
inline constexpr const char* kOptionValueFormula = "=IF(L:L=\"\",K:K,L:L*H:H*100)";
// Whether a tranche row's value formula is one of the forms written before unpriced rows counted
// at their cost (=L9*H9 of the template row at row 9, =L:L*H:H*100 of an option tranche), which
// the recount rewrites into the current forms.
bool OldValueFormula(const std::string& formula, std::int32_t row, bool* option);
// The template row's value formula at the sheet row `row`.
std::string ValueFormula(std::int32_t row);

// The body rows of a portfolio sheet (the position rows and the spacer row) from column A to
// `columns` (at most Q); rows and columns count from 1, row 1 is the sheet's row `Top()`. Each
// column is read with one call when it is first asked for, so a look-up reads only the columns
// it searches. Raises the host's errors (no workbook, sheet or name).
struct KeptKeyColumns;

class BodyRows {
 public:
  static constexpr std::int32_t kColumns = kPriceSourceColumn;
  BodyRows(CPortfolio& owner, const std::string& workbook, const std::string& sheet,
           std::int32_t columns = kColumns);

  std::int32_t Count() const { return count_; }
  std::int32_t Top() const { return top_; }
  platform::host::Worksheet& Sheet() const { return *sheet_; }
  // The cell's raw value (dates as numbers); Empty past the edges.
  const platform::automation::Variant& At(std::int32_t row, std::int32_t column) const;
  bool Empty(std::int32_t row, std::int32_t column) const { return At(row, column).IsEmpty(); }
  // The column's values top to bottom (1 to `Count()`, at most `columns`), read when first asked
  // for; valid until the next write to the sheet.
  const std::vector<platform::automation::Variant>& Column(std::int32_t column) const;
  // The value's text ("" for an empty cell).
  std::string Text(std::int32_t row, std::int32_t column) const;
  // Whether the value's text is `text` (as `Text(...) == text`, without making a text of a text).
  bool TextIs(std::int32_t row, std::int32_t column, const std::string& text) const {
    const platform::automation::Variant& value = At(row, column);
    if (value.IsString()) return value.AsString() == text;
    if (value.IsEmpty()) return text.empty();
    return Text(row, column) == text;
  }
  // Equal ignoring case, as texts.
  bool Same(std::int32_t row, std::int32_t column, const std::string& text) const;
  bool IsGroupRow(std::int32_t row) const {
    return !Empty(row, kGroupColumn) && Text(row, kSymbolColumn) == kTenSpaces;
  }
  // Whether the value's text is "1" (as `Text(...) == "1"`, without making the text).
  bool TextIsOne(std::int32_t row, std::int32_t column) const;
  bool IsSymbolRow(std::int32_t row) const { return Filled(row) && TextIsOne(row, kDateColumn); }
  bool IsTrancheRow(std::int32_t row) const { return Filled(row) && !TextIsOne(row, kDateColumn); }
  // Group, symbol and date all given: a symbol row or a tranche row.
  bool Filled(std::int32_t row) const {
    return !Empty(row, kGroupColumn) && !Empty(row, kSymbolColumn) && !Empty(row, kDateColumn);
  }
  // The relative address of a cell of a body row ("H8").
  std::string Address(std::int32_t row, std::int32_t column) const;
  // Columns A to Q as far as read.
  using Columns = std::vector<std::optional<std::vector<platform::automation::Variant>>>;
  // While a run of bookings keeps the sheet's keys: what its bookings learnt of the order of
  // each body row and the one below it (`which` names the comparison, 0 to 2), one flag a
  // row, kept and told of inserted rows as the keys are; none when the keys are not kept.
  std::vector<std::int8_t>* KeptPairs(std::size_t which) const;

 private:
  platform::automation::Ref<platform::host::Worksheet> sheet_;
  std::int32_t top_ = 0;
  std::int32_t count_ = 0;
  std::int32_t columns_ = kColumns;
  // The columns read so far, each the body's values top to bottom (shared with the other body
  // rows of the sheet while a `SharedBodyReads` lives).
  std::shared_ptr<Columns> read_;
  // The key columns kept for a run of bookings, when this sheet's are.
  std::shared_ptr<KeptKeyColumns> kept_;
  // Each column's values as `Column` last found them, and whether they were the kept keys
  // (which stop counting once dropped or told of an inserted row).
  mutable std::array<const std::vector<platform::automation::Variant>*, kColumns> found_{};
  mutable std::array<bool, kColumns> found_kept_{};
  bool KeptValid() const;
};

// While a run of bookings lasts (an import), the key columns of the position rows (group,
// symbol, date and asset kind) read once are kept for every `BodyRows` of that sheet, so that
// a booking's look-ups cost what it books instead of a read of every row. The run's own writes
// tell the keys what they change: a row inserted is read again until its booking is done; a sort,
// a failed booking or a write into the keys drops them, and a body of another size is read anew.
// Only keys that are constants are kept (a formula could change with any insert).
class KeptKeys {
 public:
  static void BeginRun();
  static void EndRun();
  // Whatever the keys are, they are read again from the sheet next time.
  static void Drop();
  // A row was inserted at the sheet row `row` of the sheet, the rows from there down moved one
  // row down; its keys are read again until `Settle`.
  static void RowInserted(const platform::host::Worksheet& sheet, std::int32_t row);
  // A cell of the sheet is written outside the bookings' own rows: the keys go when it lies in them.
  static void Written(const platform::host::Worksheet& sheet, std::int32_t row, std::int32_t column);
  // A booking is done: the rows it inserted are read once more and kept as they are.
  static void Settle();
  // For the body rows of a sheet: the kept key columns, made for it when none are kept.
  static std::shared_ptr<KeptKeyColumns> For(platform::host::Worksheet& sheet, std::int32_t top,
                                             std::int32_t count);
};

// While one lives, the body rows of a sheet read one column once for all `BodyRows` of that
// sheet made meanwhile: for look-ups one after the other that write nothing in between.
class SharedBodyReads {
 public:
  SharedBodyReads();
  ~SharedBodyReads();
  SharedBodyReads(const SharedBodyReads&) = delete;
  SharedBodyReads& operator=(const SharedBodyReads&) = delete;
  // The columns for the sheet's body, shared while a scope lives, else its own.
  static std::shared_ptr<BodyRows::Columns> ColumnsFor(const platform::host::Worksheet& sheet,
                                                       std::int32_t top, std::int32_t count);
};

// The price source of each holding of a portfolio sheet, read once, for a dialog that asks again
// and again while the user fills it in: the same answer as `CPortfolio::Return_PriceSource`
// (group, asset kind and symbol compared ignoring case, the first symbol row of a holding
// counting). Raises what reading the rows raises.
class PriceSourceIndex {
 public:
  PriceSourceIndex(CPortfolio& owner, const std::string& workbook, const std::string& sheet);
  bool For(const std::string& workbook, const std::string& sheet) const {
    return workbook == workbook_ && sheet == sheet_;
  }
  // The holding's recorded source; none when the sheet has no symbol row for it.
  std::optional<std::string> Find(const std::string& group, const std::string& kind,
                                  const std::string& symbol) const;

 private:
  std::string workbook_, sheet_;
  std::map<std::array<std::string, 3>, std::string> sources_;
};

}  // namespace hdvo
