// Fixture of the undo and split tests: deals of P1 booked as the deal commands book them (the
// rows and the journal row through AddLine, the cash through EditMoneyPortfolio), and the
// journal, cash cells and rows read back.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/automation/safearray.h"
#include "platform/host/constants.h"
#include "positions_support.h"

namespace hdvo::testing {

class UndoFixture : public PositionsTest {
 protected:
  // A share tranche of ABC in Tech on `day`: 10, 20 or 30 (by the day) at 12.5, commission 10.
  DealSpec Tranche(double day) {
    DealSpec d;
    d.day = day;
    d.number = Variant(10.0 * (1 + static_cast<int>(day) % 3));
    d.price = Variant(12.5);
    return d;
  }
  // Books a deal: its rows and journal row with the operation word of `operation`, then its
  // cash by the deal kind under way.
  void Book(const DealSpec& d, const char* operation) {
    pf_->AddLine(book_->Name(), "P1", Param(d.side.c_str()), d.symbol, Variant::Date(d.day), d.number,
                 d.price, d.commission, Variant(""), d.group, Param(d.kind.c_str()), Variant::Date(d.day),
                 d.underlying, d.strike, d.expiration, Param(operation), d.source);
    pf_->EditMoneyPortfolio(book_->Name(), "P1", Param(d.side.c_str()), d.number, d.price, d.commission,
                            Param(d.kind.c_str()), Param(operation), "", "");
  }
  // ABC bought three times (10, 20, 30 on days 45000 to 45002) and XYZ once (5 at 8).
  void BookThree() {
    pf_->PrimaryPut(kDealOpen);
    for (double day : {45000.0, 45001.0, 45002.0}) Book(Tranche(day), "L2");
    DealSpec xyz;
    xyz.symbol = "XYZ";
    xyz.day = 45003;
    xyz.number = Variant(5.0);
    xyz.price = Variant(8.0);
    xyz.commission = Variant(5.0);
    Book(xyz, "L2");
  }
  // Money and commission paid for ABC's tranche of `day`.
  double Spent(double day) { return pa::CDbl(Tranche(day).number) * 12.5 + 10; }

  std::string DayText(double day) { return pa::CStr(Variant(day)); }
  // The sheet row of a tranche (by symbol and day) or of a symbol row; 0 when there is none.
  std::int32_t RowOf(const std::string& symbol, double day) {
    for (std::int32_t row = 6; row < 400; ++row) {
      const std::string r = std::to_string(row);
      if (T("A" + r) == "Total") break;
      if (T("B" + r) == symbol && T("C" + r) == DayText(day)) return row;
    }
    return 0;
  }
  std::int32_t RowOfSymbol(const std::string& symbol) {
    for (std::int32_t row = 6; row < 400; ++row) {
      const std::string r = std::to_string(row);
      if (T("A" + r) == "Total") break;
      if (T("B" + r) == symbol && T("C" + r) == "1") return row;
    }
    return 0;
  }
  std::int32_t SpacerRow() {
    for (std::int32_t row = 6; row < 400; ++row)
      if (T("A" + std::to_string(row)) == "Total") return row - 1;
    return 0;
  }
  void Select(const std::string& address) {
    Sheet("P1").Select();
    Sheet("P1").Range(Variant(address))->Select();
  }
  // Selects the tranche rows of the days (neighbouring rows) in column C.
  void SelectTranches(const std::string& symbol, const std::vector<double>& days) {
    std::int32_t first = 0, last = 0;
    for (double day : days) {
      const std::int32_t row = RowOf(symbol, day);
      if (!first || row < first) first = row;
      if (row > last) last = row;
    }
    Select("C" + std::to_string(first) + ":C" + std::to_string(last));
  }

  // The journal's deal rows (from row 3 while A or B holds something; a split's rest row has no
  // group), "|"-joined values A to I.
  std::vector<std::string> JournalRows() {
    std::vector<std::string> rows;
    ph::Worksheet& journal = Sheet("P1_Transactions");
    for (std::int32_t row = 3;; ++row) {
      if (pa::CStr(journal.Cells(row, 1)->Value2()).empty() &&
          pa::CStr(journal.Cells(row, 2)->Value2()).empty())
        break;
      std::string line;
      for (std::int32_t c = 1; c <= 9; ++c)
        line += (c > 1 ? "|" : "") + pa::CStr(journal.Cells(row, c)->Value2());
      rows.push_back(line);
    }
    return rows;
  }
  std::string JournalText() {
    std::string text = pa::CStr(Sheet("P1_Transactions").Range(Variant("I2"))->Formula());
    for (const std::string& row : JournalRows()) text += "\n" + row;
    return text;
  }
  // The journal row of ABC's tranche of `day` (0 when there is none).
  std::int32_t JournalRowOf(double day) {
    ph::Worksheet& journal = Sheet("P1_Transactions");
    for (std::int32_t row = 3; row < 70000; ++row) {
      const std::string a = pa::CStr(journal.Cells(row, 1)->Value2());
      if (a.empty()) break;
      if (pa::CStr(journal.Cells(row, 2)->Value2()) == "ABC" &&
          pa::CStr(journal.Cells(row, 3)->Value2()) == DayText(day))
        return row;
    }
    return 0;
  }
  Ref<ph::Range> JournalCell(std::int32_t row, std::int32_t column) {
    return Sheet("P1_Transactions").Cells(row, column);
  }
  // A journal row of its own (a dividend), as AddTranzTable writes one.
  void AddJournalRow(const std::string& group, const std::string& symbol, double day,
                     const std::string& operation, const std::string& kind, double number, double price) {
    pf_->AddTranzTable(book_->Name(), "P1", Variant(symbol), Variant::Date(day), Variant(""), Variant(number),
                       Variant(price), Variant(0.0), Variant(group), Variant(kind), operation, false);
  }
  // The cash cells F3:J3.
  std::string Cash() {
    std::string text;
    for (const char* cell : {"F3", "G3", "H3", "I3", "J3"}) text += T(cell) + "|";
    return text;
  }
};

}  // namespace hdvo::testing
