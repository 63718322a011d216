// The named cells of the add-in workbook's sheet "Parameters": each name stands where the
// shipped add-in keeps the word it claims, the words the code tells apart differ, and the
// helpers over them sort the add-in's own words.
#include "parameters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

struct NamedCell {
  const char* name;
  const char* cell;
  const char* text;
};

#define NAMED(cell, text) \
  NamedCell { #cell, cell, text }

const std::vector<NamedCell> kKinds = {
    NAMED(kStocks, "Stocks(Securities)"),
    NAMED(kCall, "Call"),
    NAMED(kPut, "Put"),
    NAMED(kFutures, "Futures"),
    NAMED(kBonds, "Bonds"),
    NAMED(kCash, "Cash"),
    NAMED(kFunds, "Funds"),
};
const std::vector<NamedCell> kOperations = {
    NAMED(kBuy, "Buy"),
    NAMED(kSell, "Sell"),
    NAMED(kSellShort, "Sell Short"),
    NAMED(kBuyToCover, "Buy to Cover"),
    NAMED(kCurrentHolding, "Current Holding"),
};
const std::vector<NamedCell> kSides = {
    NAMED(kLong, "Long"),
    NAMED(kShort, "Short"),
    NAMED(kHeldLong, "Held Long"),
    NAMED(kHeldShort, "Held Short"),
};
const std::vector<NamedCell> kActions = {
    NAMED(kClosePosition, "Close Position"),
    NAMED(kSettleDifference, "Settle Difference"),
    NAMED(kExercise, "Exercise"),
};
const std::vector<NamedCell> kJournalWords = {
    NAMED(kDividend, "Dividend"),
    NAMED(kExerciseOrClose, "Exercise or Close"),
    NAMED(kLongHolding, "Long Holding"),
    NAMED(kShortHolding, "Short Holding"),
};
const std::vector<NamedCell> kSplitRests = {
    NAMED(kMoneyPaid, "Money Paid"),
    NAMED(kCommissionsPaid, "Commissions Paid"),
    NAMED(kMoneyReceived, "Money Received"),
};
const std::vector<NamedCell> kNotes = {
    NAMED(kNoDataSource, "No data source"),
    NAMED(kNoDataNote, "Error: no data for the symbol"),
    NAMED(kLastTradeNote, "Last trade"),
    NAMED(kMiddleOfBidAndAskNote, "Middle of bid and ask"),
    NAMED(kBidNote, "Bid"),
    NAMED(kAskNote, "Ask"),
    NAMED(kNoPriceNote, "No price"),
    NAMED(kLastTradeOnExchangeNote, "Last trade on the exchange"),
};

#undef NAMED

class ParametersTest : public PortfolioTest {};

TEST_F(ParametersTest, EachNameHoldsTheWordItClaims) {
  for (const auto* group : {&kKinds, &kOperations, &kSides, &kActions, &kJournalWords, &kSplitRests, &kNotes})
    for (const NamedCell& named : *group) {
      SCOPED_TRACE(std::string(named.name) + " = " + named.cell);
      EXPECT_EQ(Param(named.cell), named.text);
      EXPECT_EQ(pf_->TWP(named.cell), named.text);
    }
}

// The code tells the words of a group apart by equality, so none may be another's, nor empty;
// a kind word is no side, operation or action word either (a row's columns E and F are compared
// with both).
TEST_F(ParametersTest, WordsTheCodeTellsApartDiffer) {
  std::set<std::string> compared;
  std::size_t count = 0;
  for (const auto* group : {&kKinds, &kOperations, &kSides, &kActions, &kSplitRests}) {
    for (const NamedCell& named : *group) {
      SCOPED_TRACE(named.name);
      EXPECT_FALSE(Param(named.cell).empty());
      compared.insert(Param(named.cell));
      ++count;
    }
  }
  EXPECT_EQ(compared.size(), count);
}

TEST_F(ParametersTest, HelpersSortTheAddinsWords) {
  struct Case {
    const char* word;
    bool option, derivative, long_side, short_side;
  } cases[] = {
      {"Stocks(Securities)", false, false, false, false},
      {"Call", true, true, false, false},
      {"Put", true, true, false, false},
      {"Futures", false, true, false, false},
      {"Bonds", false, false, false, false},
      {"Cash", false, false, false, false},
      {"Funds", false, false, false, false},
      {"call", false, false, false, false},  // exact texts: letter case counts
      {"Long", false, false, true, false},
      {"Held Long", false, false, true, false},
      {"Short", false, false, false, true},
      {"Held Short", false, false, false, true},
      {"long", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(IsOptionKind(*pf_, c.word), c.option);
    EXPECT_EQ(IsDerivativeKind(*pf_, c.word), c.derivative);
    EXPECT_EQ(IsLongSide(*pf_, c.word), c.long_side);
    EXPECT_EQ(IsShortSide(*pf_, c.word), c.short_side);
  }
}

}  // namespace
}  // namespace hdvo::testing
