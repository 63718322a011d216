// The tidy-up after deal rows went: emptied symbol rows, then lone group rows, then the recount.
#include <gtest/gtest.h>

#include "platform/host/constants.h"
#include "positions_support.h"

namespace hdvo::testing {
namespace {

class TidyTest : public PositionsTest {
 protected:
  void Book(const char* group, const char* symbol, double number) {
    DealSpec deal;
    deal.group = group;
    deal.symbol = symbol;
    deal.number = Variant(number);
    Deal(deal);
  }
  // Takes the tranche rows of a symbol out, as a sale does, leaving its symbol row.
  void TakeTranches(const std::string& symbol) {
    for (std::int32_t row = 200; row >= 6; --row) {
      const std::string r = std::to_string(row);
      if (T("B" + r) == symbol && T("C" + r) != "1" && !T("C" + r).empty()) {
        std::string whole_row = "A";
        whole_row.append(r).append(":Q").append(r);
        Sheet("P1").Range(Variant(whole_row))->Delete(Variant(ph::xl::ShiftUp));
      }
    }
  }
  void Tidy() { pf_->Delete_TikkerDate_Group_CountALL(book_->Name(), "P1"); }
};

TEST_F(TidyTest, EmptiedSymbolsAndLoneGroupsGoAndTheRestIsRecounted) {
  Book("Tech", "ABC", 10);
  Book("Tech", "ABC", 20);
  Book("Tech", "XYZ", 5);
  Book("fin", "DEF", 7);
  Book("Fin", "GHI", 3);  // the same group as "fin" (case ignored)
  Sheet("P1").Range(Variant("R20"))->SetValue(Variant("beside"));
  TakeTranches("XYZ");
  TakeTranches("DEF");
  Tidy();
  const std::string rows = Rows();
  EXPECT_EQ(rows.find("XYZ"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("DEF"), std::string::npos) << rows;
  EXPECT_NE(rows.find("GHI"), std::string::npos) << rows;
  EXPECT_NE(rows.find("fin"), std::string::npos) << rows;  // a group that keeps a symbol stays
  EXPECT_EQ(T("R20"), "beside");                           // only A to Q move
  // The group total holds what is left: 30 of ABC.
  for (std::int32_t row = 6; row < 30; ++row) {
    const std::string r = std::to_string(row);
    if (T("A" + r) == "Tech" && T("B" + r) == "          ") {
      EXPECT_EQ(N("H" + r), 30) << r;
    }
  }
  // The spacer row (an empty K) stays above the total row; a second run changes nothing.
  EXPECT_NE(rows.find("|,|Total"), std::string::npos) << rows;
  Tidy();
  EXPECT_EQ(Rows(), rows);

  // The last symbol of a group gone: its group row goes too.
  TakeTranches("GHI");
  Tidy();
  EXPECT_EQ(Rows().find("fin"), std::string::npos) << Rows();
  EXPECT_EQ(Rows().find("Fin"), std::string::npos) << Rows();
}

TEST_F(TidyTest, AnyCostThatReadsAsNoNumberTakesItsRow) {
  const struct {
    const char* name;
    Variant cost;
    bool goes;
  } cases[] = {
      {"an error value", Variant::ErrorValue(pa::CellError::Ref), true},
      {"a word", Variant("abc"), true},
      {"the empty text", Variant(""), true},
      {"a number text", Variant("12.5"), false},
      {"an empty cell", Variant(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Book("Tech", "ABC", 10);
    Book("Tech", "XYZ", 5);
    // 6 group, 7 ABC, 8 its tranche, 9 XYZ, 10 its tranche, 11 the spacer.
    for (const char* cell : {"K8", "K11"}) {
      // A cell holds the empty text only as a formula's result.
      if (c.cost.IsString() && c.cost.AsString().empty())
        Sheet("P1").Range(Variant(cell))->SetFormula(Variant("=\"\""));
      else
        Sheet("P1").Range(Variant(cell))->SetValue(c.cost);
    }
    Tidy();
    const std::string rows = Rows();
    // A symbol row whose last tranche went sums deleted cells and goes in the same pass.
    EXPECT_EQ(rows, c.goes ? "Tech,          |Tech,XYZ|Tech,XYZ|Total,"
                           : "Tech,          |Tech,ABC|Tech,ABC|Tech,XYZ|Tech,XYZ|,|Total,")
        << rows;
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(TidyTest, AnEmptyPortfolioKeepsItsRows) {
  const std::string before = Rows(7);
  Tidy();
  EXPECT_EQ(Rows(7), before);
  EXPECT_EQ(T("A5").empty(), false);  // the title row stays
  // The recount writes the totals of no position: 0, and no formula.
  EXPECT_EQ(F("H7") + F("I7") + F("M7") + F("N7"), "0000");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
