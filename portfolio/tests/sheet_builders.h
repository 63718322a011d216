// Builders of the sheets the totals, look-ups, request lists and dialogs read: position rows
// laid straight into a portfolio (group, symbol and tranche rows as the library writes them),
// and a sheet "Parameters" whose captions and list cells hold their own address, with its kind
// texts distinct and its messages "E<n>" carrying the three markers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "positions_support.h"

namespace hdvo::testing {

// One position row by its columns (1 = A ... 17 = Q); columns left out stay empty.
struct SheetRow {
  std::map<std::int32_t, Variant> cells;
  SheetRow& Set(std::int32_t column, Variant value) {
    cells[column] = std::move(value);
    return *this;
  }
};

// B of a group row.
inline Variant TenSpaces() { return Variant(std::string(10, ' ')); }

inline SheetRow GroupRow(const std::string& group, double h = 0, double i = 0, double j = 0, double k = 0) {
  return SheetRow{}
      .Set(1, Variant(group))
      .Set(2, TenSpaces())
      .Set(8, Variant(h))
      .Set(9, Variant(i))
      .Set(10, Variant(j))
      .Set(11, Variant(k));
}
// A symbol row: group, symbol, 1, expiration, kind, underlying, source; K a number so that the
// tidy-up keeps it.
inline SheetRow TickerRow(const std::string& group, const std::string& symbol, const std::string& kind,
                          const std::string& underlying = {}, const std::string& source = {},
                          const Variant& expiration = Variant()) {
  SheetRow row;
  row.Set(1, Variant(group))
      .Set(2, Variant(symbol))
      .Set(3, Variant(1.0))
      .Set(6, Variant(kind))
      .Set(11, Variant(0.0));
  if (!expiration.IsEmpty()) row.Set(4, expiration);
  if (!underlying.empty()) row.Set(7, Variant(underlying));
  if (!source.empty()) row.Set(17, Variant(source));
  return row;
}
// A tranche row: the deal's date and time in C, its date in D, the side, kind, strike,
// quantity, price and cost, and the source.
inline SheetRow DealRow(const std::string& group, const std::string& symbol, const std::string& kind,
                        double day, double quantity, double price, const std::string& source = {},
                        const Variant& strike = Variant(), const std::string& side = "Long") {
  SheetRow row;
  row.Set(1, Variant(group))
      .Set(2, Variant(symbol))
      .Set(3, Variant::Date(day + 0.5))
      .Set(4, Variant::Date(day))
      .Set(5, Variant(side))
      .Set(6, Variant(kind))
      .Set(8, Variant(quantity))
      .Set(9, Variant(price))
      .Set(11, Variant(quantity * price));
  if (!strike.IsEmpty()) row.Set(7, strike);
  if (!source.empty()) row.Set(17, Variant(source));
  return row;
}

// Lays the rows, top to bottom, above the spacer row of the portfolio `sheet` (which must have
// no position row yet): the title row stays in row 5, the rows fill 6 on, the spacer and the
// totals row move down below them.
inline void LayRows(ph::Worksheet& ws, const std::vector<SheetRow>& rows) {
  if (rows.empty()) return;
  const std::int32_t n = static_cast<std::int32_t>(rows.size());
  ws.Range(Variant("A6:Q" + std::to_string(5 + n)))->Insert(Variant(ph::xl::ShiftDown));
  for (std::int32_t r = 0; r < n; ++r)
    for (const auto& [column, value] : rows[static_cast<std::size_t>(r)].cells)
      ws.Cells(6 + r, column)->SetValue(value);
}

// The cells of the add-in's sheet "Parameters" that hold captions or list entries, by range.
inline constexpr const char* kCaptionRanges[] = {"AK2:AQ15", "AT2:AZ15", "AB2:AH24", "AB26:AB29",
                                                 "J20:J25",  "L2:L6",    "N2:N3",    "T2:T3",
                                                 "V2:V4",    "G2:G4",    "X2",       "J83"};

// Rewrites the add-in's sheet "Parameters": every caption and list cell holds its own address
// ("AK13"), the kinds J2 to J8 the distinct texts "Kind J2" to "Kind J8", and the messages E1 to
// E120 "E<n>" followed by the three markers.
inline void AddressedParameters(ph::Workbook& addin) {
  ph::Worksheet& p = *addin.FindSheet("Parameters");
  for (const char* block : kCaptionRanges) {
    Ref<ph::Range> range = p.Range(Variant(block));
    for (std::int32_t i = 1; i <= range->Count(); ++i) {
      Ref<ph::Range> cell = range->Item(i);
      cell->SetValue(Variant(cell->Address(false, false)));
    }
  }
  for (std::int32_t k = 2; k <= 8; ++k) p.Cells(k, 10)->SetValue(Variant("Kind J" + std::to_string(k)));
  for (std::int32_t n = 1; n <= 120; ++n)
    p.Cells(n, 5)->SetValue(Variant("E" + std::to_string(n) +
                                    " AdditionalInformation1 AdditionalInformation2 AdditionalInformation3"));
}

// The position-row tests over laid rows of the portfolio P1.
class SheetRowsTest : public PositionsTest {
 protected:
  void Lay(const std::vector<SheetRow>& rows) { LayRows(Sheet("P1"), rows); }
  // The totals row's number (the sheet name and "Total").
  std::int32_t TotalRow() { return Sheet("P1").Range(Variant("P1Total"))->Row(); }
  // The message boxes' prompts, "|"-joined.
  std::string Prompts() {
    std::string out;
    for (const pu::Shown& box : Boxes()) out += (out.empty() ? "" : "|") + box.prompt;
    return out;
  }
};

}  // namespace hdvo::testing
