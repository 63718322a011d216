// The recount: symbol totals from the tranche rows, group totals from the symbol rows, the
// totals row from the group rows, and the add-in's functions their formulas call.
#include <gtest/gtest.h>

#include "platform/host/constants.h"
#include "positions_support.h"

namespace hdvo::testing {
namespace {

class TotalsTest : public PositionsTest {
 protected:
  std::string Formulas(std::int32_t last_row) {
    std::string out;
    for (std::int32_t row = 6; row <= last_row; ++row)
      for (const char* column : {"H", "I", "J", "K", "L", "M"}) out += F(column + std::to_string(row)) + ";";
    return out;
  }
};

TEST_F(TotalsTest, SymbolAndGroupTotals) {
  DealSpec deal;
  deal.side = "T3";
  deal.number = Variant(100.0);
  deal.price = Variant(10.0);
  Deal(deal);
  deal.number = Variant(50.0);
  deal.price = Variant(13.0);
  deal.day += 1;
  Deal(deal);
  DealSpec other;
  other.symbol = "XYZ";
  other.number = Variant(100.0);
  other.price = Variant(11.0);
  Deal(other);
  // 6 group, 7 ABC (8, 9 short tranches), 10 XYZ (11), 12 the spacer.
  const struct {
    const char* cell;
    std::string text;
  } cases[] = {
      {"H7", "150"},
      {"I7", "11"},
      {"J7", "=SUM(J8:J9)"},
      {"K7", "=SUM(K8:K9)"},
      {"M7", "=SUM(M8:M9)"},
      {"K8", "-990"},
      {"K9", "-640"},
      {"H10", "100"},
      {"I10", "11"},
      {"J10", "=SUM(J11:J11)"},
      {"H6", "250"},
      {"I6", "11"},
      {"J6", "30"},
      {"K6", "-520"},
      {"L6", "=Holdivo.xla!CurrentPrice(B6:B12,C6:C12,H6:H12,L6:L12)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text.starts_with("=") ? F(c.cell) : T(c.cell), c.text) << c.cell;
  EXPECT_EQ(F("M13"), "=Holdivo.xla!TotalCurrentValue($A$6:$A$13,$B$6:$B$13,$M$6:$M$13)");
  EXPECT_EQ(T("K13"), "-520");
  EXPECT_EQ(T("H13") + " " + T("I13") + " " + T("J13"), "250 11 30");

  // A group row directly above the next group's row totals nothing over its two rows.
  pf_->AddNewGroup(book_->Name(), "P1", Variant("Alpha"));
  pf_->EditTotalGroup(book_->Name(), "P1");
  EXPECT_EQ(T("H6") + " " + T("I6") + " " + T("J6") + " " + T("K6"), "0 0 0 0");
  EXPECT_EQ(F("M6"), "=Holdivo.xla!CurrentValue(B6:B7,C6:C7,M6:M7)");
  // Twice is once.
  const std::string once = Formulas(13);
  pf_->EditTotalGroup(book_->Name(), "P1");
  EXPECT_EQ(Formulas(13), once);
}

TEST_F(TotalsTest, CurrentValuesFollowTheLastPrices) {
  DealSpec call;
  call.symbol = "XYZ";
  call.kind = "J3";
  call.number = Variant(2.0);
  call.price = Variant(1.5);
  call.commission = Variant(5.0);
  Deal(call);
  DealSpec shares;
  shares.group = "Banks";
  shares.symbol = "JPM";
  Deal(shares);
  // 6 Banks, 7 JPM, 8 its tranche, 9 Tech, 10 XYZ, 11 its tranche, 12 the spacer, 13 totals.
  Sheet("P1").Range(Variant("L11"))->SetValue(Variant(2.5));
  Sheet("P1").Range(Variant("M8"))->SetValue(Variant(1300.0));
  Sheet("P1").Range(Variant("L7"))->SetValue(Variant(13.0));
  Sheet("P1").Range(Variant("L10"))->SetValue(Variant(2.5));
  app_->Calculate();
  EXPECT_EQ(T("M11"), "500");
  EXPECT_EQ(T("M10"), "500");
  EXPECT_EQ(T("M9"), "500");
  EXPECT_EQ(T("L9"), "");  // a group has no one price
  EXPECT_EQ(T("M6"), "1300");
  EXPECT_EQ(T("L6"), "");
  EXPECT_EQ(T("M13"), "1800");
  EXPECT_EQ(T("L3"), "1800");  // the market value of row 3 follows the totals row
}

TEST_F(TotalsTest, AWalkOverMoreThan32767RowsCountsRight) {
  Deal(DealSpec{});
  // 33,000 more tranches of 1 below the first, filled by ranges.
  ph::Worksheet& sheet = Sheet("P1");
  sheet.Range(Variant("A9:Q33008"))->Insert(Variant(ph::xl::ShiftDown));
  const struct {
    const char* column;
    Variant value;
  } fills[] = {{"A", Variant("Tech")},      {"B", Variant("ABC")},       {"C", Variant::Date(45001)},
               {"E", Variant(Param("T2"))}, {"F", Variant(Param("J2"))}, {"H", Variant(1.0)},
               {"I", Variant(10.0)},        {"K", Variant(10.0)}};
  for (const auto& fill : fills)
    sheet.Range(Variant(std::string(fill.column) + "9:" + fill.column + "33008"))->SetValue(fill.value);
  EXPECT_EQ(
      pa::CStr(pf_->AddressGroupSymbol(book_->Name(), "P1", Variant("Tech"), Variant("ABC"), Param("J2"))),
      "A33008");
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "ABC", Param("J2")), "33100");
  pf_->CountAll(book_->Name(), "P1");
  EXPECT_EQ(T("H7"), "33100");
  EXPECT_EQ(T("H6"), "33100");
  EXPECT_EQ(F("K7"), "=SUM(K8:K33008)");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
