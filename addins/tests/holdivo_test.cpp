// Holdivo.xla: its workbook from the shipped text, its commands run through Hdvo4.CPortfolio
// created by ProgID from the registered server, and its worksheet functions SumTotalTotal and
// CurrentValue.
#include <gtest/gtest.h>

#include <string>

#include "addins/addins.h"
#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

class HoldivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::RegisterServer(marketbook::BuiltServer("Hdvo5"));
    app_ = ph::Application::Create();
    const addins::Addin* holdivo = addins::FindAddin("holdivo.xla");
    ASSERT_NE(holdivo, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *holdivo,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + holdivo->textFile);
    book_ = app_->Workbooks()->Add();
  }
  void TearDown() override {
    if (app_) app_->Quit();
  }
  std::string Param(const char* address) {
    return pa::CStr(addin_->FindSheet("Parameters")->Range(Variant(address))->Value());
  }

  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_{script_};
  pa::Ref<ph::Application> app_;
  pa::Ref<ph::Workbook> addin_;
  pa::Ref<ph::Workbook> book_;
};

TEST_F(HoldivoTest, TheVocabularyIsDistinctAndTheMessagesAreThere) {
  std::vector<std::string> words;
  for (const char* cell : {"J2", "J3", "J4", "J5", "J6", "J7", "J8", "L2", "L3", "L4", "L5", "L6",
                           "N3", "N4", "N5", "N2", "T2", "T3", "U2", "U3", "V2", "V3", "V4", "X2"}) {
    const std::string word = Param(cell);
    EXPECT_FALSE(word.empty()) << cell;
    EXPECT_EQ(std::count(words.begin(), words.end(), word), 0) << cell << " " << word;
    words.push_back(word);
  }
  EXPECT_EQ(Param("J2"), "Stocks(Securities)");
  EXPECT_EQ(Param("T2"), "Long");
  EXPECT_EQ(Param("L2"), "Buy");
  EXPECT_EQ(Param("L3"), "Sell");
  for (const char* cell : {"E2", "E9", "E10", "E24", "E28", "E29", "E46", "E58", "E63", "E85", "E88"})
    EXPECT_FALSE(Param(cell).empty()) << cell;
  EXPECT_EQ(Param("E63").find("AdditionalInformation"), std::string::npos);
  // The template's conditional formats, the value cell O3 with three.
  ph::Worksheet& templates = *addin_->FindSheet("Portfolio");
  EXPECT_EQ(templates.Range(Variant("O3"))->FormatConditions()->Count(), 3);
  EXPECT_EQ(templates.Range(Variant("H6"))->FormatConditions()->Count(), 1);
}

// The captions the deal and transfer dialogs give their rows, one column for each asset kind, and
// the texts of the dialogs' message lines and prompts: each is there, and none holds a marker (they
// are shown as they stand).
TEST_F(HoldivoTest, TheDialogsCaptionsAndMessageLinesAreThere) {
  struct Table {
    const char* first_column;
    int rows_from, rows_to;
  };
  std::vector<std::string> cells = {"E61", "E87", "E89",  "E91",  "E92",  "E93",
                                    "E96", "J83", "AB26", "AB27", "AB28", "AB29"};
  for (const Table& table : {Table{"AK", 2, 15}, Table{"AT", 2, 15}, Table{"AB", 2, 12}, Table{"AB", 14, 24}})
    for (char kind = 0; kind < 7; ++kind)
      for (int row = table.rows_from; row <= table.rows_to; ++row)
        cells.push_back(std::string(1, table.first_column[0]) +
                        static_cast<char>(table.first_column[1] + kind) + std::to_string(row));
  for (const std::string& cell : cells) {
    const std::string text = Param(cell.c_str());
    EXPECT_FALSE(text.empty()) << cell;
    EXPECT_EQ(text.find("AdditionalInformation"), std::string::npos) << cell;
  }
  // Each kind's quantity and price rows name what that kind counts.
  EXPECT_EQ(Param("AK11"), "Available shares:");
  EXPECT_EQ(Param("AL12"), "Contracts:");
  EXPECT_EQ(Param("AP13"), "Amount:");
  EXPECT_EQ(Param("AG11"), "Amount:");
  EXPECT_NE(Param("AK13"), Param("AT13"));
  EXPECT_NE(Param("AB26"), Param("AB28"));
}

TEST_F(HoldivoTest, TheCreateCommandMakesAPortfolio) {
  script_.SetText("txtPortfolioName", "P1").SetText("txtOpenBalance", "10000").Press("cmdCreate");
  std::vector<Variant> none;
  app_->Run("Holdivo.xla!ShowCreatePortfolio", none);
  ASSERT_NE(book_->FindSheet("P1"), nullptr);
  ASSERT_NE(book_->FindSheet("Total"), nullptr);
  app_->Calculate();
  EXPECT_EQ(pa::CDbl(book_->FindSheet("Total")->Range(Variant("D6"))->Value()), 10000);
}

// The Total sheet's summary adds each block's first row in the Total currency: block P1 at 1 to 1,
// block P2 where 2 units of its currency are 3 of the Total currency; rows without a name (the
// block's other rows) are not added. An error among the cells is the result.
TEST_F(HoldivoTest, SumTotalTotalAddsEachBlockInTheTotalCurrency) {
  ph::FillSheet(
      *book_->Worksheets()->Item(Variant(1)),
      "A1 = P1\nC1 = 1\nC2 = 1\nD1 = 100\nD2 = 999\nA4 = P2\nC4 = 2\nC5 = 3\nD4 = 10\n"
      "E1 = =1/0\nE4 = 1\nA7 = P3\nC7 = 0\nC8 = 1\nF7 = 5\n"
      "D10 = =Holdivo.xla!SumTotalTotal($A$1:$A$5,$D$1:$D$5)\nE10 = =SumTotalTotal($A$1:$A$5,$E$1:$E$5)\n"
      "F10 = =SumTotalTotal($A$1:$A$8,$F$1:$F$8)");
  app_->Calculate();
  ph::Worksheet& sheet = *book_->Worksheets()->Item(Variant(1));
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("D10"))->Value()), 115);  // 100 + 10 x 3 / 2
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("E10"))->Text()), "#DIV/0!");
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("F10"))->Text()), "#DIV/0!");  // a rate of 0 units
}

// SumTotalTotal reads each block's rate in the row below its name, beside the keys it is given:
// the last block's rate lies below them, and a change there is read by the next read.
TEST_F(HoldivoTest, SumTotalTotalReadsARateBelowItsKeysAfterAChange) {
  ph::Worksheet& sheet = *book_->Worksheets()->Item(Variant(1));
  ph::FillSheet(sheet,
                "A1 = P1\nC1 = 1\nC2 = 1\nD1 = 100\nA4 = P2\nC4 = 2\nC5 = 3\nD4 = 10\n"
                "D10 = =SumTotalTotal($A$1:$A$4,$D$1:$D$4)\n");
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("D10"))->Value()), 115);  // 100 + 10 x 3 / 2
  sheet.Range(Variant("C5"))->SetValue(4.0);
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("D10"))->Value()), 120);  // 100 + 10 x 4 / 2
  sheet.Range(Variant("B5"))->SetValue(7.0);                       // read by nothing
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("D10"))->Value()), 120);
}

// CurrentValue adds the values of the symbol rows (C holding 1) among its rows; a symbol row
// whose value is no number (empty, a text) counts at its cost two columns left, as an unpriced
// tranche does; group and tranche rows add nothing.
TEST_F(HoldivoTest, CurrentValueCountsASymbolRowWithoutAValueAtItsCost) {
  ph::FillSheet(*book_->Worksheets()->Item(Variant(1)),
                "B6 = \"          \"\nC7 = 1\nK7 = 500\nM7 = 480\nC8 = 45000\nK8 = 500\nM8 = 480\n"
                "C9 = 1\nK9 = 300\nC10 = 1\nK10 = -248\nM10 = \"\"\nC11 = 1\nK11 = 70\nM11 = =1/0\n"
                "M20 = =Holdivo.xla!CurrentValue(B6:B10,C6:C10,M6:M10)\n"
                "M21 = =Holdivo.xla!CurrentValue(B6:B11,C6:C11,M6:M11)");
  app_->Calculate();
  ph::Worksheet& sheet = *book_->Worksheets()->Item(Variant(1));
  // 480 (priced) + 300 (row 9 at cost) - 248 (row 10 at cost); the tranche row 8 adds nothing.
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("M20"))->Value()), 532);
  // An error value among the values is the result.
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("M21"))->Text()), "#DIV/0!");
}

}  // namespace
