// The request tables for the other add-ins, and the option and dividend lists of the update.
#include <gtest/gtest.h>

#include "platform/runtime/strings.h"
#include "update_support.h"

namespace hdvo::testing {
namespace {

class RequestListsTest : public UpdateTest {
 protected:
  // Two share holdings (the second without a source), an option on the first, in sheet order.
  void LayPortfolio() {
    Lay({GroupRow("Tech"), TickerRow("Tech", "ABC", Param("J2"), "", "YAHOOREALTIME(X)"),
         DealRow("Tech", "ABC", Param("J2"), 45000, 10, 5, "YAHOOREALTIME(X)"),
         TickerRow("Tech", "XYZ", platform::runtime::LCase(Param("J3")), "ABC", "INOOPTIONS(NYMEX)"),
         DealRow("Tech", "XYZ", Param("J3"), 45000, 2, 1.5, "INOOPTIONS(NYMEX)", Variant(55.0)),
         TickerRow("Tech", "DEF", platform::runtime::UCase(Param("J2")), "", Param("X2")),
         DealRow("Tech", "DEF", Param("J2"), 45001, 3, 7, Param("X2"))});
  }
  Variant options_ = Variant("options as given");
  Variant quotes_ = Variant("quotes as given");
  Variant Historical() { return pf_->HistoricalData(options_, quotes_); }
};

TEST_F(RequestListsTest, TablesOfTheSymbolRowsForTheOtherAddins) {
  LayPortfolio();
  Sheet("P1").Range(Variant("B9"))->Select();
  EXPECT_TRUE(Historical().IsEmpty());
  // Shares: the symbol, six empty texts, the history source of the price source's provider
  // (none for the no-source text, found by name and reported nowhere), an empty text.
  EXPECT_EQ(Rows(quotes_), "ABC,,,,,,,YAHOOHIST(X),|DEF,,,,,,,,");
  ASSERT_TRUE(quotes_.IsArray());
  EXPECT_EQ(quotes_.Array().UBound(2), 9);
  // Options: underlying, symbol, two empty texts, the source as it stands.
  EXPECT_EQ(Rows(options_), "ABC,XYZ,,,INOOPTIONS(NYMEX)");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(Boxes().empty());
}

// One cell among the position rows is enough, in whichever area of the selection it lies.
TEST_F(RequestListsTest, ASelectionOfSeveralAreasCountsWhenOneTouchesThePositions) {
  LayPortfolio();
  Sheet("P1").Range(Variant("A1:Q4,D12"))->Select();
  Historical();
  EXPECT_EQ(Rows(options_), "ABC,XYZ,,,INOOPTIONS(NYMEX)");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RequestListsTest, ATableWithoutRowsLeavesItsArgument) {
  Lay({GroupRow("Tech"), TickerRow("Tech", "XYZ", Param("J4"), "ABC", "INOOPTIONS"),
       DealRow("Tech", "XYZ", Param("J4"), 45000, 2, 1.5, "INOOPTIONS")});
  Sheet("P1").Range(Variant("A6:Q8"))->Select();
  Historical();
  EXPECT_EQ(pa::CStr(quotes_), "quotes as given");
  EXPECT_EQ(Rows(options_), "ABC,XYZ,,,INOOPTIONS");
}

TEST_F(RequestListsTest, OffThePositionRowsNothingIsListed) {
  LayPortfolio();
  const struct {
    const char* name;
    const char* sheet;
    const char* select;
    int message;
  } cases[] = {
      {"the sheet Total", "Total", "A1", 28},
      {"the parameter rows", "P1", "A1:Q4", 46},
      {"the spacer row", "P1", "C13", 46},
  };
  for (const auto& c : cases) {
    Sheet(c.sheet).Select();
    Sheet(c.sheet).Range(Variant(c.select))->Select();
    script_.Answer(pu::vbOK);
    Historical();
    ASSERT_FALSE(Boxes().empty()) << c.name;
    EXPECT_EQ(Boxes().back().prompt, Message(c.message)) << c.name;
    EXPECT_EQ(pa::CStr(quotes_) + "|" + pa::CStr(options_), "quotes as given|options as given") << c.name;
    if (c.message == 46) {
      EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
    }
  }
  // A portfolio without positions has no position row to select.
  Create("P2");
  Sheet("P2").Range(Variant("A6"))->Select();
  script_.Answer(pu::vbOK);
  Historical();
  EXPECT_EQ(Boxes().back().prompt, Message(46));
}

TEST_F(RequestListsTest, OptionTranchesWithTheirUnderlying) {
  const std::string call = Param("J3"), put = Param("J4"), none = Param("X2");
  Lay({DealRow("Tech", "EARLY", call, 45000, 1, 1, "CBOE"),  // above any symbol row
       GroupRow("Tech"), TickerRow("Tech", "XYZ", call, "ABC", "INOOPTIONS"),
       DealRow("Tech", "XYZ", call, 45000, 2, 1.5, "INOOPTIONS(NYMEX)"),
       DealRow("Tech", "XYZ", call, 45001, 2, 1.5, none), DealRow("Tech", "XYZ", call, 45002, 2, 1.5),
       TickerRow("Tech", "QQQ", put, "IDX", "CBOE"), DealRow("Tech", "QQQ", put, 45000, 1, 3, "CBOE"),
       DealRow("Tech", "QQQ", platform::runtime::UCase(put), 45000, 1, 3, "CBOE"),  // kinds with case
       TickerRow("Tech", "ABC", Param("J2"), "", "YAHOOREALTIME"),
       DealRow("Tech", "ABC", Param("J2"), 45000, 10, 5, "YAHOOREALTIME")});
  const Variant list = pf_->Add_masOptions(book_->Name(), "P1");
  ASSERT_TRUE(list.IsArray());
  // Field first: 1..4 by the entries.
  EXPECT_EQ(list.Array().UBound(1), 4);
  EXPECT_EQ(Rows(TransMatrix(list)),
            "CBOE,,EARLY," + call + "|INOOPTIONS(NYMEX),ABC,XYZ," + call + "|CBOE,IDX,QQQ," + put);
  EXPECT_TRUE(pf_->Add_masOptions(book_->Name(), "").IsEmpty());
  EXPECT_TRUE(pf_->Add_masOptions("", "P1").IsEmpty());
  Create("P2");
  EXPECT_TRUE(pf_->Add_masOptions(book_->Name(), "P2").IsEmpty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RequestListsTest, ShareTranchesForTheDividendRun) {
  State().DividendSource = "YAHOODIVIDENDS";
  Lay({GroupRow("Tech"), TickerRow("Tech", "ABC", Param("J2"), "", "YAHOOREALTIME"),
       DealRow("Tech", "ABC", Param("J2"), 45000, 10, 5),
       DealRow("Tech", "ABC", platform::runtime::UCase(Param("J2")), 45001, 20, 5),
       DealRow("Tech", "ABC", Param("J2"), 45002, -5, 5), TickerRow("Tech", "XYZ", Param("J3"), "ABC"),
       DealRow("Tech", "XYZ", Param("J3"), 45000, 2, 1.5)});
  const Variant list = pf_->CreateMasDividends(book_->Name(), "P1");
  const std::string j2 = Param("J2"), upper = platform::runtime::UCase(j2);
  EXPECT_EQ(Rows(list), "Tech,ABC,45000,10,D8," + j2 + ",YAHOODIVIDENDS|Tech,ABC,45001,20,D9," + upper +
                            ",YAHOODIVIDENDS|Tech,ABC,45002,-5,D10," + j2 + ",YAHOODIVIDENDS");
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(list.Array().Get(1, 3).Type(), pa::VarType::Date);  // the date as the host gives it
  // None: the number 0, not an array.
  Create("P2");
  for (const Variant& none :
       {pf_->CreateMasDividends(book_->Name(), "P2"), pf_->CreateMasDividends("", "P1")}) {
    EXPECT_FALSE(none.IsArray());
    EXPECT_EQ(pa::CLng(none), 0);
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
