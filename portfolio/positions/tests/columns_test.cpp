// The named columns of the position rows stand under the titles that the add-in's template
// gives them, on the template and on the title row of a portfolio made from it.
#include <gtest/gtest.h>

#include "deal_values.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

class PositionColumnsTest : public PortfolioTest {};

TEST_F(PositionColumnsTest, EachColumnStandsUnderItsTitle) {
  struct Case {
    PositionColumn column;
    const char* title;
  } cases[] = {
      {kGroupColumn, "Group"},
      {kSymbolColumn, "Symbol"},
      {kDateColumn, "Date"},
      {kDividendOrExpiryColumn, "Dividend or Expiry Date"},
      {kSideColumn, "Side"},
      {kKindColumn, "Kind"},
      {kUnderlyingOrStrikeColumn, "Underlying or Strike"},
      {kQuantityColumn, "Quantity"},
      {kPriceColumn, "Price"},
      {kCommissionColumn, "Commission"},
      {kCostColumn, "Cost"},
      {kLastPriceColumn, "Last Price"},
      {kValueColumn, "Value"},
      {kGainColumn, "Gain"},
      {kGainPercentColumn, "Gain %"},
      {kStatusColumn, "Status"},
      {kPriceSourceColumn, "Price Source"},
  };
  Create("P1");
  Ref<ph::Range> titles = book_->FindName("P1LineTitle", nullptr)->RefersToRange();
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->Columns()->Count(), BodyRows::kColumns);
  ph::Worksheet& tmpl = *addin_->FindSheet("Portfolio");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(pa::CStr(tmpl.Cells(5, c.column)->Value()), c.title);
    EXPECT_EQ(pa::CStr(titles->Cells(1, c.column)->Value()), c.title);
  }
}

}  // namespace
}  // namespace hdvo::testing
