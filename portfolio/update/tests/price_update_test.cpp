// The price run: last prices of the quoted positions, then the option quotes, over every
// portfolio, from stand-in sources; Cancel, a missing sheet, the modes and the window's life.
#include <gtest/gtest.h>

#include "platform/host/application.h"
#include "platform/runtime/dates.h"
#include "platform/system/settings.h"
#include "update_window_support.h"

namespace hdvo::testing {
namespace {

namespace rt = platform::runtime;

class PriceUpdateTest : public UpdateWindowTest {
 protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    Create("Growth");
    Create("Income");
    const std::string shares = Kind("J2"), bonds = Kind("J6"), calls = Kind("J3"), puts = Kind("J4");
    const std::string none = Param("X2");
    // Growth: one symbol in two letter cases, a row without a source, one of a source no one
    // has, a DDE row; an option block with its "1" row and two deals (a call), and a put.
    LayRows(
        Sheet("Growth"),
        {GroupRow("Tech"), TickerRow("Tech", "ibm", shares, "", "YahooRealTime(nyse)"),
         DealRow("Tech", "ibm", shares, 45000, 100, 9, "YahooRealTime(nyse)"),
         DealRow("Tech", "Ibm", shares, 45001, 50, 9.5, "YahooRealTime(nyse)"),
         TickerRow("Tech", "MSFT", shares, "", none), DealRow("Tech", "MSFT", shares, 45000, 10, 20, none),
         TickerRow("Tech", "XYZ", shares, "", "NOSUCH"),
         DealRow("Tech", "XYZ", shares, 45000, 10, 5, "NOSUCH"),
         TickerRow("Tech", "BND", bonds, "", "DDE(MBFEED;QUOTES;bnd;0;REQUEST)"),
         DealRow("Tech", "BND", bonds, 45000, 10, 99, "DDE(MBFEED;QUOTES;bnd;0;REQUEST)"),
         GroupRow("Options"), TickerRow("Options", "IBMAC", calls, "IBM", "INOOPTIONS(CBOT)"),
         DealRow("Options", "IBMAC", calls, 45000, 2, 1.5, "INOOPTIONS(CBOT)", Variant(100.0)),
         DealRow("Options", "ibmac", calls, 45001, 1, 1.6, "INOOPTIONS(CBOT)", Variant(100.0)),
         TickerRow("Options", "IBMMP", puts, "IBM", "INOOPTIONS(CBOT)"),
         DealRow("Options", "IBMMP", puts, 45000, 1, 2.5, "INOOPTIONS(CBOT)", Variant(90.0))});
    LayRows(Sheet("Income"), {GroupRow("Cash"), TickerRow("Cash", "T", shares, "", none),
                              DealRow("Cash", "T", shares, 45000, 10, 30, none)});
    (*quotes_.replies)["Ibm"] = {Result({{"TICKER",
                                          {{"LAST TRADE", Variant(10.0)},
                                           {"last", Variant(11.0)},
                                           {"DATE", Variant::Date(rt::DateSerial(2026, 12, 15) + 0.25)},
                                           {"TIME", Variant::Date(rt::TimeSerial(15, 4, 5))}}}})};
    (*dde_.replies)["BND"] = {Result({{"BND", {{"VALUE", Variant("101.5")}}}})};
    (*chains_.replies)["IBM"] = {
        Result({{"CALLS",
                 {{"SYMBOL", Column({Variant("IBMAA"), Variant("IBMAC")})},
                  {"LAST", Column({Variant(0.0), Variant(0.0)})},
                  {"ASK", Column({Variant(0.0), Variant(1.2)})},
                  {"BID", Column({Variant(0.0), Variant(1.0)})}}},
                {"PUTS", {{"SYMBOL", Column({Variant("IBMMP")})}, {"LAST", Column({Variant(3.25)})}}}})};
  }
  // Columns L and P of a body row of Growth (row 6 is the first).
  std::string Row(int row) {
    return T("Growth", "L" + std::to_string(row)) + " | " + T("Growth", "P" + std::to_string(row));
  }
};

TEST_F(PriceUpdateTest, EveryQuotedRowGetsItsPriceAndNote) {
  Sheet("Income").Activate();
  app_->ScreenUpdating = true;
  Sheet("Growth").Range(Variant("P1"))->SetColumnWidth(Variant(1.0));
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(Prompts(), "");
  // One session for the symbol, sent as the later row writes it, with the exchange in capitals.
  EXPECT_EQ(quotes_.Sent("TICKER"), std::vector<std::string>{"Ibm"});
  EXPECT_EQ(quotes_.Sent("EXCHANGE"), std::vector<std::string>{"NYSE"});
  EXPECT_EQ(quotes_.Sent("PERIOD"), std::vector<std::string>{"0"});
  // The last price field wins; the note, "m/d/yyyy hh:mm:ss", is taken by the host as a date.
  for (int row : {7, 8, 9}) {
    EXPECT_EQ(T("Growth", "L" + std::to_string(row)), "11") << row;
    EXPECT_NEAR(pa::CDbl(Sheet("Growth").Range(Variant("P" + std::to_string(row)))->Value2()),
                rt::DateSerial(2026, 12, 15) + rt::TimeSerial(15, 4, 5), 1e-6);
  }
  EXPECT_EQ(Row(10), " | ");                             // no source: not requested
  EXPECT_EQ(Row(13), " | Error: 404 not found NOSUCH");  // price kept
  // The DDE row: the five parameters from its text; its reply has no TICKER item.
  EXPECT_EQ(dde_.Sent("SERVICE"), std::vector<std::string>{"MBFEED"});
  EXPECT_EQ(dde_.Sent("TOPIC"), std::vector<std::string>{"QUOTES"});
  EXPECT_EQ(dde_.Sent("ITEM"), std::vector<std::string>{"BND"});
  EXPECT_EQ(dde_.Sent("TYPE"), std::vector<std::string>{"REQUEST"});
  EXPECT_EQ(Row(15), " | " + Param("S3"));
  // Options: one chain for the underlying; the call's two deals share one contract.
  EXPECT_EQ(chains_.Sent("TICKER"), std::vector<std::string>{"IBM"});
  EXPECT_EQ(chains_.Sent("EXCHANGE"), std::vector<std::string>{"CBOT"});
  EXPECT_EQ(Row(18), "1.1 | " + Param("S5"));
  EXPECT_EQ(Row(19), "1.1 | " + Param("S5"));
  EXPECT_EQ(Row(21), "3.25 | " + Param("S9"));
  // Income quotes nothing; the sheet and screen updating are back, the columns fitted.
  EXPECT_EQ(T("Income", "P8"), "");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "Income");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_NE(pa::CDbl(Sheet("Growth").Range(Variant("P1"))->ColumnWidth()), 1.0);
}

// A page may pad its chain's cells with blanks: the symbols still meet the positions'.
TEST_F(PriceUpdateTest, ChainSymbolsWithBlanksStillMatch) {
  (*chains_.replies)["IBM"] = {
      Result({{"CALLS",
               {{"SYMBOL", Column({Variant(" IBMAA "), Variant("  ibmac  ")})},
                {"LAST", Column({Variant(0.0), Variant(0.0)})},
                {"ASK", Column({Variant(0.0), Variant(1.2)})},
                {"BID", Column({Variant(0.0), Variant(1.0)})}}},
              {"PUTS", {{"SYMBOL", Column({Variant("IBMMP   ")})}, {"LAST", Column({Variant(3.25)})}}}})};
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(Row(18), "1.1 | " + Param("S5"));
  EXPECT_EQ(Row(19), "1.1 | " + Param("S5"));
  EXPECT_EQ(Row(21), "3.25 | " + Param("S9"));
}

// The real-time quotes name the quote's date and time "TRADE DATE" and "TRADE TIME"; a time
// alone is a blank and the time.
TEST_F(PriceUpdateTest, TheNoteTakesTheTradeDateAndTimeOrATimeAlone) {
  (*quotes_.replies)["Ibm"] = {Result({{"TICKER",
                                        {{"LAST TRADE", Variant(10.0)},
                                         {"TRADE DATE", Variant::Date(rt::DateSerial(2026, 12, 15))},
                                         {"TRADE TIME", Variant::Date(rt::TimeSerial(9, 30, 0))}}}})};
  LayRows(Sheet("Income"), {GroupRow("T"), TickerRow("T", "TT", Kind("J2"), "", "YAHOOREALTIME")});
  (*quotes_.replies)["TT"] = {Result({{"TICKER", {{"TIME", Variant::Date(rt::TimeSerial(16, 1, 2))}}}})};
  pf_->UpdateAllPortfolio();
  EXPECT_NEAR(pa::CDbl(Sheet("Growth").Range(Variant("P7"))->Value2()),
              rt::DateSerial(2026, 12, 15) + rt::TimeSerial(9, 30, 0), 1e-6);
  EXPECT_EQ(T("Income", "L7"), "");  // no price field: the price stays
  EXPECT_NEAR(pa::CDbl(Sheet("Income").Range(Variant("P7"))->Value2()), rt::TimeSerial(16, 1, 2), 1e-6);
}

TEST_F(PriceUpdateTest, AutoFitOffLeavesTheWidths) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "False");
  Sheet("Growth").Range(Variant("P1"))->SetColumnWidth(Variant(1.0));
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(pa::CDbl(Sheet("Growth").Range(Variant("P1"))->ColumnWidth()), 1.0);
  EXPECT_EQ(Row(7).substr(0, 2), "11");
}

TEST_F(PriceUpdateTest, AnErrorNoteKeepsThePrice) {
  (*quotes_.replies)["Ibm"] = {nullptr, 1, "Download failure"};
  (*chains_.replies)["IBM"] = {nullptr, 1, "error: page moved"};
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(Row(7), " | Error: Download failure");
  EXPECT_EQ(Row(18), " | Error: error: page moved");
}

TEST_F(PriceUpdateTest, NoPortfolioGivesMessage58) {
  Ref<ph::Workbook> other = app_->Workbooks()->Add();
  script_.Answer(pu::vbOK);
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(Prompts(), Message(58, other->Name()));
  EXPECT_TRUE(quotes_.Sent("TICKER").empty());
}

TEST_F(PriceUpdateTest, CancelInTheSecondPortfolioLeavesItAsItWas) {
  LayRows(Sheet("Income"), {GroupRow("More"), TickerRow("More", "HOT", Kind("J2"), "", "YAHOOREALTIME"),
                            DealRow("More", "HOT", Kind("J2"), 45000, 1, 7, "YAHOOREALTIME")});
  (*quotes_.replies)["HOT"] = {nullptr, 0, "", false};  // never done
  script_.PressAtPump("CancelButton", 5);
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(Row(7).substr(0, 2), "11");
  EXPECT_EQ(T("Income", "P8") + T("Income", "L8"), "");
  // The option pass starts and ends at its first look at the flag, in the wait for its first
  // download; nothing of it is written.
  EXPECT_EQ(chains_.Sent("TICKER").size(), 1u);
  EXPECT_EQ(Row(18), " | ");
  EXPECT_GT(quotes_.source->made.back()->done_calls, 0);
}

TEST_F(PriceUpdateTest, AMissingSheetEndsEachPassWithOneMessage113) {
  app_->DisplayAlerts = false;
  Sheet("Income").Delete();
  script_.Answer(pu::vbOK);
  pf_->UpdateAllPortfolio();
  // Each pass and the auto-fit meet it: one message for the command.
  EXPECT_EQ(Prompts(), Message(113, "Income"));
  EXPECT_EQ(Row(7).substr(0, 2), "11");
  EXPECT_EQ(Row(18), "1.1 | " + Param("S5"));
}

TEST_F(PriceUpdateTest, ModesOtherThanTAndDRunNothing) {
  for (const char* mode : {"", "X", "t"}) {
    SCOPED_TRACE(mode);
    Download().DownloadMode = mode;
    ProgressBarWindow& window = TheProgressWindow();
    window.Owner(pf_.get());
    window.Show(pu::vbModal);
    EXPECT_FALSE(TheProgressWindow().IsLoaded());
  }
  EXPECT_TRUE(quotes_.Sent("TICKER").empty());
  EXPECT_TRUE(chains_.Sent("TICKER").empty());
}

TEST_F(PriceUpdateTest, OneRunPerShowingThoughTheErrorDialogClosesOverTheWindow) {
  // A count of 0 fails the whole-run bar: the error box closes over the window, which must not
  // start the run again.
  pf_->SetProperty(book_->Name(), "kolPortfolio", "0");
  Download().DownloadMode = "T";
  script_.Answer(pu::vbAbort).Answer(pu::vbAbort);
  ProgressBarWindow& window = TheProgressWindow();
  window.Owner(pf_.get());
  window.Show(pu::vbModal);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(quotes_.Sent("TICKER").size(), 1u);
  EXPECT_EQ(chains_.Sent("TICKER").size(), 1u);
}

TEST_F(PriceUpdateTest, TheSessionsGoWithTheLastPortfolioObject) {
  pf_->UpdateAllPortfolio();
  pa::Object* sessions = TheProgressWindow().Sessions();
  ASSERT_NE(sessions, nullptr);
  Ref<CPortfolio> second = NewPortfolio();
  second = nullptr;
  EXPECT_EQ(TheProgressWindow().Sessions(), sessions);
  pf_ = nullptr;
  EXPECT_EQ(TheProgressWindow().Sessions(), nullptr);
}

// The price rule over a chain's last, ask and bid, through a chain source of one parameter
// (its last trade noted S4) and contracts found by "TICKER" in any case.
TEST_F(PriceUpdateTest, ThePriceRuleOfAChain) {
  struct Case {
    const char* symbol;
    double last, ask, bid;
    const char* price;
    const char* note;
  } cases[] = {{"C1", 2.5, 1, 1, "2.5", "S4"}, {"C2", 0, 1.2, 1.0, "1.1", "S5"}, {"C3", 0, 0, 1.0, "1", "S6"},
               {"C4", 0, 1.3, 0, "1.3", "S7"}, {"C5", 0, 0, 0, "7", "S8"},       {"c6", 0, 0, 0, "7", "S3"}};
  std::vector<SheetRow> rows{GroupRow("Chain")};
  std::vector<Variant> symbols, last, ask, bid;
  for (const Case& c : cases) {
    rows.push_back(TickerRow("Chain", c.symbol, Kind("J3"), "XX", "YAHOOOPTIONS"));
    rows.push_back(DealRow("Chain", c.symbol, Kind("J3"), 45000, 1, 7, "YAHOOOPTIONS", Variant(10.0)));
    rows.back().Set(12, Variant(7.0));
    if (std::string(c.note) == "S3") continue;  // not in the chain
    symbols.push_back(Variant(platform::runtime::LCase(c.symbol)));
    last.push_back(Variant(c.last));
    ask.push_back(Variant(c.ask));
    bid.push_back(Variant(c.bid));
  }
  LayRows(Sheet("Income"), rows);
  (*yahoo_chains_.replies)["XX"] = {Result({{"CALLS",
                                             {{"TICKER", Column(symbols)},
                                              {"SYMBOL", Column({Variant("unused")})},
                                              {"LAST", Column(last)},
                                              {"ASK", Column(ask)},
                                              {"BID", Column(bid)}}}})};
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(yahoo_chains_.Sent("TICKER"), std::vector<std::string>{"XX"});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].symbol);
    const std::string row = std::to_string(8 + 2 * i);
    EXPECT_EQ(T("Income", "L" + row), cases[i].price);
    EXPECT_EQ(T("Income", "P" + row), Param(cases[i].note));
  }
}

// A quote source (a PERIOD parameter) prices the contract named like the underlying; DDE
// sessions end at their value with the five parameters set.
TEST_F(PriceUpdateTest, QuoteAndDdeShapesOfTheOptionPass) {
  LayRows(Sheet("Income"),
          {GroupRow("Q"), TickerRow("Q", "QQ", Kind("J4"), "QQ", "OPTIONQUOTE"),
           DealRow("Q", "QQ", Kind("J4"), 45000, 1, 4, "OPTIONQUOTE", Variant(10.0)),
           TickerRow("Q", "DD", Kind("J4"), "DD", "DDE(MBFEED;QUOTES;dd;5;TIMER)"),
           DealRow("Q", "DD", Kind("J4"), 45000, 1, 4, "DDE(MBFEED;QUOTES;dd;5;TIMER)", Variant(10.0))});
  (*option_quotes_.replies)["QQ"] = {Result({{"TICKER", {{"BID", Variant(2.0)}, {"ASK", Variant(3.0)}}}})};
  (*dde_.replies)["DD"] = {Result({{"DD", {{"VALUE", Variant(4.5)}}}})};
  pf_->UpdateAllPortfolio();
  EXPECT_EQ(option_quotes_.Sent("PERIOD"), std::vector<std::string>{"0"});
  EXPECT_EQ(T("Income", "L8") + " | " + T("Income", "P8"), "2.5 | " + Param("S5"));
  EXPECT_EQ(dde_.Sent("PERIOD"), (std::vector<std::string>{"0", "5"}));  // the bond's, then the put's
  EXPECT_EQ(dde_.Sent("TYPE"), (std::vector<std::string>{"REQUEST", "TIMER"}));
  EXPECT_EQ(dde_.Sent("ITEM").back(), "DD");
  EXPECT_EQ(T("Income", "L10") + " | " + T("Income", "P10"), " | " + Param("S3"));
  EXPECT_GT(dde_.source->made.back()->done_calls, 0);
}

}  // namespace
}  // namespace hdvo::testing
