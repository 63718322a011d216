// Fixture of the export and import tests: the portfolio P1 of the position tests, an exchange
// workbook whose rows are typed as a user types them, and the import run through the picker.
#pragma once

#include <string>
#include <vector>

#include "hdvo/exchange_titles.h"
#include "positions_support.h"

namespace hdvo::testing {

// One exchange row, columns A to L, each as typed into the cell ("" leaves it blank).
using ExchangeRow = std::vector<std::string>;

inline ExchangeRow StockRow() {
  return {"Tech", "ABC",  "1/2/2024 10:30:00", "", "Long", "Stocks(Securities)", "100", "12.5", "", "",
          "",     "YAHOO"};
}
inline ExchangeRow OptionRow() {
  return {"Tech", "XYZ", "1/3/2024", "", "Short", "Call", "2", "1.5", "XYZ.U", "25", "3/15/2024", "CBOE"};
}

class ExchangeTest : public PositionsTest {
 protected:
  // A new workbook (active) whose first sheet holds the twelve titles and the rows.
  ph::Worksheet& ExchangeSheet(const std::vector<ExchangeRow>& rows) {
    exchange_ = app_->Workbooks()->Add();
    ph::Worksheet& sheet = *exchange_->Worksheets()->Item(Variant(1));
    for (std::size_t c = 0; c < exchange::kTitleTexts.size(); ++c)
      sheet.Cells(1, static_cast<std::int32_t>(c + 1))
          ->SetValue(Variant(std::string(exchange::kTitleTexts[c])));
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].empty())
          sheet.Cells(static_cast<std::int32_t>(r + 2), static_cast<std::int32_t>(c + 1))
              ->SetValue(Variant(rows[r][c]));
    sheet.Activate();
    return sheet;
  }
  // The import of the active sheet into the portfolio `entry` ("<workbook> - <portfolio>"),
  // each message box answered OK.
  void Import(const std::string& portfolio = "P1", int boxes = 1) {
    script_.Choose("cmbPortfolio", book_->Name() + " - " + portfolio).Press("cmdDelete");
    for (int i = 0; i < boxes; ++i) script_.Answer(pu::vbOK);
    pf_->ImportPortfolio();
  }
  // The journal rows of P1 from row 3, columns A to I, "|"-joined.
  std::string Journal(const std::string& portfolio = "P1") {
    std::string out;
    ph::Worksheet& journal = Sheet(portfolio + "_Transactions");
    for (std::int32_t row = 3; row < 200; ++row) {
      if (journal.Cells(row, 1)->Value().IsEmpty()) break;
      std::string line;
      for (std::int32_t c = 1; c <= 9; ++c)
        line += (c > 1 ? "," : "") + pa::CStr(journal.Cells(row, c)->Value2());
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }

  Ref<ph::Workbook> exchange_;
};

}  // namespace hdvo::testing
