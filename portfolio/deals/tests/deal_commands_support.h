// Fixture of the deal-command tests: P1 as in the position tests, the deal dialog answered by
// the script, and the position block, journal rows and cash cells read back as short texts.
#pragma once

#include <string>

#include "hdvo/deal_dialogs.h"
#include "positions_support.h"

namespace hdvo::testing {

class DealCommandsTest : public PositionsTest {
 protected:
  // The rows of a symbol's block, top down: "S" for its symbol row, a tranche's quantity.
  std::string Block(const std::string& symbol = "ABC", const std::string& sheet = "P1") {
    std::string out;
    for (std::int32_t row = 6; row < 400; ++row) {
      const std::string a = pa::CStr(Sheet(sheet).Cells(row, 1)->Value2());
      if (a == "Total") break;
      if (pa::CStr(Sheet(sheet).Cells(row, 2)->Value2()) != symbol) continue;
      const std::string c = pa::CStr(Sheet(sheet).Cells(row, 3)->Value2());
      out += (out.empty() ? "" : "|") +
             (c == "1" ? std::string("S") : pa::CStr(Sheet(sheet).Cells(row, 8)->Value2()));
    }
    return out;
  }
  // A cell of the block's tranche rows: the k-th (from 1) tranche's column.
  std::string TrancheCell(int k, std::int32_t column, const std::string& symbol = "ABC",
                          const std::string& sheet = "P1") {
    ph::Worksheet& ws = Sheet(sheet);
    for (std::int32_t row = 6; row < 400; ++row) {
      if (pa::CStr(ws.Cells(row, 1)->Value2()) == "Total") break;
      if (pa::CStr(ws.Cells(row, 2)->Value2()) != symbol) continue;
      if (pa::CStr(ws.Cells(row, 3)->Value2()) == "1") continue;
      if (--k == 0) return pa::CStr(ws.Cells(row, column)->Value2());
    }
    return "(none)";
  }
  // The journal's deal rows (from row 3) as "B,D,F,G,H,I" lines, "|"-joined.
  std::string Journal(const std::string& sheet = "P1", ph::Workbook* book = nullptr) {
    ph::Worksheet& journal = *(book ? *book : *book_).FindSheet(sheet + "_Transactions");
    std::string out;
    for (std::int32_t row = 3;; ++row) {
      if (journal.Cells(row, 4)->Value2().IsEmpty()) break;
      std::string line;
      for (std::int32_t column : {2, 4, 6, 7, 8, 9})
        line += (line.empty() ? "" : ",") + pa::CStr(journal.Cells(row, column)->Value2());
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }
  // The cash cells IM, IG, E, OE, I of a portfolio.
  std::string Cash(const std::string& sheet = "P1", ph::Workbook* book = nullptr) {
    ph::Worksheet& ws = *(book ? *book : *book_).FindSheet(sheet);
    std::string out;
    for (const char* address : {"F3", "G3", "H3", "I3", "J3"})
      out += (out.empty() ? "" : ",") + pa::CStr(ws.Range(Variant(address))->Value2());
    return out;
  }
  // The deal dialog's fields of a deal, the date first (a new date looks the holding up again
  // and proposes the quantity held), then its confirming button.
  pu::ScriptedDriver& Fill(const std::string& number, const std::string& price, const std::string& commission,
                           const std::string& date = "1/15/2023") {
    return script_.SetText("DTPDate", date)
        .SetText("txtNumber", number)
        .SetText("txtPrice", price)
        .SetText("txtCommission", commission);
  }
  // The held-position lists of the deal dialog.
  pu::ScriptedDriver& Held(const std::string& group, const std::string& symbol) {
    return script_.Choose("cmbGroupNameL", group).Choose("cmbTikkerL", symbol);
  }
};

}  // namespace hdvo::testing
