// The column widths a trading day leaves: each command fits only the portfolios it booked into
// (and "Total"), and after each one every column of every sheet has the width a fit of the whole
// workbook would give it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hdvo/exchange_titles.h"
#include "hdvo/frm_split.h"
#include "undo_support.h"

namespace hdvo::testing {
namespace {

class FittedColumnsTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    Create("P2", "5000", "EUR", "1", "1.25");
    // Both portfolios start fitted, as the settings command leaves them.
    pf_->IncludeAutoFit(*book_);
    Sheet("P1").Select();
  }
  // Every set column width of every sheet, sheet by sheet.
  std::map<std::string, std::map<std::int32_t, double>> Widths() {
    std::map<std::string, std::map<std::int32_t, double>> out;
    for (const auto& sheet : book_->SheetList()) out[sheet->Name()] = sheet->ColumnWidths();
    return out;
  }
  static std::string Differences(const std::map<std::string, std::map<std::int32_t, double>>& got,
                                 const std::map<std::string, std::map<std::int32_t, double>>& fitted) {
    std::ostringstream out;
    for (const auto& [sheet, widths] : fitted) {
      const auto& left = got.at(sheet);
      for (const auto& [column, width] : widths) {
        const auto at = left.find(column);
        if (at == left.end() || at->second != width)
          out << sheet << " column " << column << ": " << (at == left.end() ? -1 : at->second) << " not "
              << width << "\n";
      }
      for (const auto& [column, width] : left)
        if (!widths.count(column)) out << sheet << " column " << column << ": " << width << " not unset\n";
    }
    return out.str();
  }
  // The deal dialog's date and time first, then the group and symbol (typed or chosen from the
  // held lists), the quantity, price and commission, and its confirming button.
  void Dialog(const std::string& time, bool held, const std::string& group, const std::string& symbol,
              const std::string& number, const std::string& price) {
    script_.SetText("DTPDate", "6/1/2023").SetText("DTPTime", time);
    if (held)
      script_.Choose("cmbGroupNameL", group).Choose("cmbTikkerL", symbol);
    else
      script_.SetText("cmbGroupName", group).SetText("cmbTikker", symbol);
    script_.SetText("txtNumber", number)
        .SetText("txtPrice", price)
        .SetText("txtCommission", "9.95")
        .Press("cmdBuy");
  }
  std::int32_t TrancheRow(const std::string& symbol) {
    for (std::int32_t row = 6; row < 400; ++row) {
      const std::string r = std::to_string(row);
      if (T("A" + r) == "Total") break;
      if (T("B" + r) == symbol && T("C" + r) != "1") return row;
    }
    return 0;
  }
};

TEST_F(FittedColumnsTest, EachCommandOfATradingDayLeavesTheWidthsOfAWholeFit) {
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Command> day = {
      {"buy",
       [&] {
         Dialog("10:00:00 AM", false, "Tech", "MSFT", "100", "25");
         pf_->Buy();
       }},
      {"sell",
       [&] {
         Dialog("11:00:00 AM", true, "Tech", "MSFT", "40", "27.5");
         pf_->Sell();
       }},
      {"sell short",
       [&] {
         Dialog("11:30:00 AM", false, "Tech", "IBMCORPORATION", "20", "130");
         pf_->SellShort();
       }},
      {"buy in P2",
       [&] {
         Sheet("P2").Select();
         Dialog("12:00:00 PM", false, "Funds", "QQQ", "3", "350.125");
         pf_->Buy();
         Sheet("P1").Select();
       }},
      {"transfer",
       [&] {
         script_.Choose("cmbPortfolioOut", book_->Name() + " - P2")
             .Choose("cmbActiveIn", Param("J7"))
             .Choose("cmbActiveOut", Param("J7"))
             .SetText("txtPriceIn", "1000000")
             .SetText("txtPriceOut", "800000")
             .SetText("DTPDate", "6/1/2023")
             .Press("cmdOK");
         pf_->Transfer();
       }},
      {"split",
       [&] {
         script_.Choose("cmbActive", Param("J2"))
             .Choose("cmbTikker", "MSFT")
             .SetText("txtSplit1", "2")
             .SetText("txtSplit2", "1")
             .Press("cmdBuy");
         pf_->PortfolioSplit();
       }},
      {"import into P2",
       [&] {
         Ref<ph::Workbook> exchange = app_->Workbooks()->Add();
         ph::Worksheet& sheet = *exchange->Worksheets()->Item(Variant(1));
         // A long symbol and a large quantity: P2's columns have to grow.
         const std::vector<std::string> row = {"Imported", "LONGSYMBOLNAME",     "1/2/2024 10:30:00", "",
                                               "Long",     "Stocks(Securities)", "1234567",           "12.5"};
         for (std::size_t c = 0; c < exchange::kTitleTexts.size(); ++c)
           sheet.Cells(1, static_cast<std::int32_t>(c + 1))
               ->SetValue(Variant(std::string(exchange::kTitleTexts[c])));
         for (std::size_t c = 0; c < row.size(); ++c)
           if (!row[c].empty()) sheet.Cells(2, static_cast<std::int32_t>(c + 1))->SetValue(Variant(row[c]));
         sheet.Activate();
         script_.Choose("cmbPortfolio", book_->Name() + " - P2").Press("cmdDelete").Answer(pu::vbOK);
         pf_->ImportPortfolio();
         exchange->Close(Variant(false));
         book_->Activate();
         Sheet("P1").Select();
       }},
      {"undo",
       [&] {
         const std::int32_t row = TrancheRow("IBMCORPORATION");
         ASSERT_NE(row, 0);
         Select("A" + std::to_string(row) + ":C" + std::to_string(row));
         script_.Press("cmdOK").Answer(pu::vbOK);
         pf_->DeleteSymbolTransaction();
       }},
  };
  for (const Command& command : day) {
    SCOPED_TRACE(command.what);
    const auto before = Widths();
    command.run();
    EXPECT_EQ(script_.Pending(), 0u);
    const auto after = Widths();
    EXPECT_NE(after, before);  // the command wrote something wider or narrower
    pf_->IncludeAutoFit(*book_);
    EXPECT_EQ(Differences(after, Widths()), "");
    EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
  }
  EXPECT_EQ(Boxes().size(), 2u);  // the reports of the import and of the undo
}

}  // namespace
}  // namespace hdvo::testing
