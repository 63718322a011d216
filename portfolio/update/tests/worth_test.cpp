// What the portfolios are worth after a price update: each position's value and gain, the group
// and total rows, the cash cells of row 3 and the Total sheet's summary in one currency, with the
// stand-in add-in's template and worksheet functions. Every figure below was worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/event_log.h"
#include "update_window_support.h"

namespace hdvo::testing {
namespace {

class WorthTest : public UpdateWindowTest {
 protected:
  void SetUp() override {
    UpdateWindowTest::SetUp();
    Create("Usd", "10000", "$");
    Create("Eur", "5000", "EUR", "1", "1.1");
  }
  // A deal placed as the deal dialog's booking places it; the side and kind are Parameters cells.
  void Deal(const std::string& sheet, const std::string& group, const std::string& symbol, const char* side,
            const char* kind, double number, double price, double commission, const std::string& source,
            const std::string& underlying = "", const Variant& strike = Variant("")) {
    pf_->AddLine(book_->Name(), sheet, Param(side), symbol, Variant::Date(45000), Variant(number),
                 Variant(price), Variant(commission), Variant(""), group, Param(kind), Variant::Date(45000),
                 underlying, strike, "", Param("L2"), source);
  }
  static Ref<pa::Object> Quote(double last) { return Result({{"TICKER", {{"LAST TRADE", Variant(last)}}}}); }
  Variant V(const std::string& sheet, const std::string& address) {
    return Sheet(sheet).Range(Variant(address))->Value2();
  }
};

struct Sink : platform::system::EventLogSink {
  std::vector<std::string> lines;
  void Write(platform::system::EventType, std::string_view, std::string_view text) override {
    lines.emplace_back(text);
  }
};

TEST_F(WorthTest, ValuesGainsAndTotalsInOneCurrency) {
  // Usd (opening balance 10000 dollars): in the group Tech 10 shares AAPL at 100 (commission 5,
  // cost 1005), 20 bonds BND at 95 (cost 1900) and a short sale of 5 IBM at 50 (commission 2, cost
  // 2 - 250 = -248); in the group Opt 2 calls AAPLC on AAPL at 3 (commission 1, cost 1 + 600 = 601).
  Deal("Usd", "Tech", "AAPL", "T2", "J2", 10, 100, 5, "YAHOOREALTIME");
  Deal("Usd", "Tech", "BND", "T2", "J6", 20, 95, 0, "YAHOOREALTIME");
  Deal("Usd", "Tech", "IBM", "T3", "J2", 5, 50, 2, "YAHOOREALTIME");
  Deal("Usd", "Opt", "AAPLC", "T2", "J3", 2, 3, 1, "INOOPTIONS(CBOE)", "AAPL", Variant(100.0));
  // Eur (5000 euros, 1 euro = 1.1 dollars): 10 SAP at 100 (cost 1000), and 1 BMW at 10 whose source
  // was never chosen: it is not quoted, and the update says so.
  Deal("Eur", "Auto", "SAP", "T2", "J2", 10, 100, 0, "YAHOOREALTIME");
  Deal("Eur", "Auto", "BMW", "T2", "J2", 1, 10, 0, Param("X2"));
  (*quotes_.replies)["AAPL"] = {Quote(110)};
  (*quotes_.replies)["BND"] = {Quote(97)};
  (*quotes_.replies)["IBM"] = {Quote(40)};
  (*quotes_.replies)["SAP"] = {Quote(120)};
  (*chains_.replies)["AAPL"] = {
      Result({{"CALLS", {{"SYMBOL", Column({Variant("AAPLC")})}, {"LAST", Column({Variant(4.5)})}}}})};
  // Before any price: every tranche counts at its cost, so the rows' gains are empty (not
  // -100 %), the market value is the costs' sum (601 + 1005 + 1900 - 248 = 3258), P3 counts the
  // four tranches valued so and each row's status says why.
  app_->Calculate();
  EXPECT_EQ(T("Usd", "N8"), "");
  EXPECT_EQ(T("Usd", "O8"), "");
  EXPECT_NEAR(pa::CDbl(V("Usd", "M8")), 601, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Usd", "L3")), 3258, 1e-9);
  EXPECT_EQ(T("Usd", "P3"), "4");
  EXPECT_EQ(T("Usd", "P8"), "no quote yet");
  EXPECT_EQ(T("Usd", "P6"), "");  // a group row has no quote of its own

  auto sink = std::make_shared<Sink>();
  platform::system::SetEventLogSink(sink);
  pf_->UpdateAllPortfolio();
  platform::system::SetEventLogSink(nullptr);
  app_->Calculate();
  EXPECT_EQ(Prompts(), "");
  ASSERT_EQ(sink->lines.size(), 1u);
  EXPECT_EQ(sink->lines[0].rfind("Portfolio Eur: 1 position(s) not updated", 0), 0u) << sink->lines[0];

  // The rows of Usd, sorted: 6 Opt, 7 AAPLC, 8 its tranche; 9 Tech, 10 AAPL, 11 its tranche, 12 BND,
  // 13 its tranche, 14 IBM, 15 its tranche; 16 the spacer, 17 the total row.
  ASSERT_EQ(T("Usd", "B7"), "AAPLC");
  ASSERT_EQ(T("Usd", "B10"), "AAPL");
  ASSERT_EQ(T("Usd", "B12"), "BND");
  ASSERT_EQ(T("Usd", "B14"), "IBM");
  ASSERT_EQ(T("Usd", "A17"), "Total");
  struct Row {
    int row;
    const char* price;  // L as text
    double value, gain, percent;
  };
  const Row usd[] = {
      // the call: 4.5 x 2 x 100 = 900, gain 900 - 601 = 299
      {7, "4.5", 900, 299, 299.0 / 601},
      {8, "4.5", 900, 299, 299.0 / 601},
      // AAPL: 110 x 10 = 1100, gain 95
      {10, "110", 1100, 95, 95.0 / 1005},
      {11, "110", 1100, 95, 95.0 / 1005},
      // BND: 97 x 20 = 1940, gain 40
      {12, "97", 1940, 40, 40.0 / 1900},
      {13, "97", 1940, 40, 40.0 / 1900},
      // IBM short: 40 x -5 = -200, gain -200 - (-248) = 48, a gain also in percent: 48 / 248
      {14, "40", -200, 48, 48.0 / 248},
      {15, "40", -200, 48, 48.0 / 248},
  };
  for (const Row& r : usd) {
    const std::string n = std::to_string(r.row);
    EXPECT_EQ(T("Usd", "L" + n), r.price) << r.row;
    EXPECT_NEAR(pa::CDbl(V("Usd", "M" + n)), r.value, 1e-9) << r.row;
    EXPECT_NEAR(pa::CDbl(V("Usd", "N" + n)), r.gain, 1e-9) << r.row;
    EXPECT_NEAR(pa::CDbl(V("Usd", "O" + n)), r.percent, 1e-9) << r.row;
  }
  // Group rows: no one price; the value is their symbols' (Opt 900; Tech 1100 + 1940 - 200 = 2840).
  EXPECT_EQ(T("Usd", "L6"), "");
  EXPECT_NEAR(pa::CDbl(V("Usd", "M6")), 900, 1e-9);
  EXPECT_EQ(T("Usd", "L9"), "");
  EXPECT_NEAR(pa::CDbl(V("Usd", "M9")), 2840, 1e-9);
  // The total row and row 3: market value 3740, current value 10000 + 3740, gain 3740 (37.4 %).
  EXPECT_NEAR(pa::CDbl(V("Usd", "M17")), 3740, 1e-9);
  const double usd_row3[] = {10000, 0, 0, 0, 0, 0, 3740, 13740, 3740, 0.374};  // F3 to O3
  for (int k = 0; k < 10; ++k) {
    const std::string address = std::string(1, static_cast<char>('F' + k)) + "3";
    EXPECT_NEAR(pa::CDbl(V("Usd", address)), usd_row3[k], 1e-9) << address;
  }

  // Eur: 6 Auto, 7 BMW, 8 its tranche, 9 SAP, 10 its tranche; SAP 120 x 10 = 1200, gain 200 (20 %);
  // BMW has no price: valued at its cost 10, gain and gain % empty, still "no quote yet".
  ASSERT_EQ(T("Eur", "B9"), "SAP");
  EXPECT_NEAR(pa::CDbl(V("Eur", "M10")), 1200, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Eur", "N10")), 200, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Eur", "O10")), 0.2, 1e-9);
  EXPECT_EQ(T("Eur", "N8"), "");
  EXPECT_EQ(T("Eur", "O8"), "");
  EXPECT_EQ(T("Eur", "Q8"), Param("X2"));
  EXPECT_NEAR(pa::CDbl(V("Eur", "M8")), 10, 1e-9);
  EXPECT_EQ(T("Eur", "P8"), "no quote yet");
  EXPECT_EQ(T("Eur", "P3"), "1");
  EXPECT_EQ(T("Usd", "P3"), "0");
  EXPECT_NEAR(pa::CDbl(V("Eur", "M6")), 1210, 1e-9);
  // Row 3: 5000 + 1210 = 6210, gain 1210 (24.2 %): these deals booked no cash, so BMW's cost shows
  // as a gain here; with its purchase booked it would be 0.
  const double eur_row3[] = {5000, 0, 0, 0, 0, 0, 1210, 6210, 1210, 0.242};
  for (int k = 0; k < 10; ++k) {
    const std::string address = std::string(1, static_cast<char>('F' + k)) + "3";
    EXPECT_NEAR(pa::CDbl(V("Eur", address)), eur_row3[k], 1e-9) << address;
  }

  // The Total sheet: Usd rows 3-5, Eur rows 6-8 (1 euro in C6 is 1.1 dollars in C7), the summary in
  // row 9 in dollars: D 10000 + 5000 x 1.1 = 15500, J 3740 + 1210 x 1.1 = 5071, K 13740 + 6210 x 1.1
  // = 20571, L as J.
  ASSERT_EQ(T("Total", "A6"), "Eur");
  EXPECT_EQ(T("Total", "C6"), "1");
  EXPECT_EQ(T("Total", "C7"), "1.1");
  EXPECT_NEAR(pa::CDbl(V("Total", "D9")), 15500, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Total", "J9")), 5071, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Total", "K9")), 20571, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Total", "L9")), 5071, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Total", "H9")), 0, 1e-9);
  // Its gain % is the gain over what the portfolios started with, 10000 + 5000 x 1.1 = 15500
  // (K less L): 5071 / 15500.
  EXPECT_NEAR(pa::CDbl(V("Total", "M9")), 5071.0 / 15500, 1e-9);
}

TEST_F(WorthTest, AnUnquotedPositionCountsAtItsCostUntilAQuoteComes) {
  // Usd (10000 dollars), each deal booked with its cash as the deal commands book it: 10 AAPL at
  // 100 (commission 5, cost 1005), a short sale of 5 MSFT at 50 (commission 2, cost 2 - 250 =
  // -248) and 5 IBM at 99 (commission 5, cost 500), whose reply will hold no price. Cash: money
  // paid H3 1000 + 495 = 1495, commissions I3 12, money received J3 250.
  pf_->PrimaryPut(kDealOpen);
  auto book = [&](const std::string& symbol, const char* side, const char* operation, double number,
                  double price, double commission) {
    Deal("Usd", "Tech", symbol, side, "J2", number, price, commission, "YAHOOREALTIME");
    pf_->EditMoneyPortfolio(book_->Name(), "Usd", Param(side), Variant(number), Variant(price),
                            Variant(commission), Param("J2"), Param(operation), "", "");
  };
  book("AAPL", "T2", "L2", 10, 100, 5);
  book("MSFT", "T3", "L4", 5, 50, 2);
  book("IBM", "T2", "L2", 5, 99, 5);
  // No update yet: the market value is the costs' sum 1005 - 248 + 500 = 1257, the current value
  // 10000 + 250 - 1495 - 12 + 1257 = 10000, a gain of 0 (not -1257 for three worthless positions);
  // all three tranches counted at cost.
  app_->Calculate();
  EXPECT_NEAR(pa::CDbl(V("Usd", "L3")), 1257, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Usd", "N3")), 0, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Usd", "O3")), 0, 1e-9);
  EXPECT_EQ(T("Usd", "P3"), "3");

  // AAPL 110 (value 1100, gain 95), MSFT 48 (value -240, gain -240 + 248 = 8); IBM's reply has no
  // "TICKER" item: its note is the Parameters text, which says "Error:", so no price of 0.
  (*quotes_.replies)["AAPL"] = {Quote(110)};
  (*quotes_.replies)["MSFT"] = {Quote(48)};
  (*quotes_.replies)["IBM"] = {Result({})};
  pf_->UpdateAllPortfolio();
  app_->Calculate();
  // Rows: 6 Tech, 7 AAPL, 8 its tranche, 9 IBM, 10 its tranche, 11 MSFT, 12 its tranche.
  ASSERT_EQ(T("Usd", "B10"), "IBM");
  EXPECT_EQ(T("Usd", "L10"), "");
  EXPECT_EQ(T("Usd", "P10"), "Error: no data for the symbol");
  EXPECT_NEAR(pa::CDbl(V("Usd", "M10")), 500, 1e-9);
  // Market value 1100 - 240 + 500 = 1360, gain 95 + 8 = 103 alone; one tranche still at cost.
  EXPECT_NEAR(pa::CDbl(V("Usd", "L3")), 1360, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Usd", "N3")), 103, 1e-9);
  EXPECT_EQ(T("Usd", "P3"), "1");
}

TEST_F(WorthTest, TheRecountGivesRowsOfTheOldValueFormulaTheCostRule) {
  // A workbook saved with the value formulas of before: an unpriced share tranche =L8*H8 and an
  // option tranche =L:L*H:H*100 counted 0. The next recount rewrites exactly those, and leaves a
  // value formula the user wrote.
  Deal("Usd", "Opt", "AAPLC", "T2", "J3", 2, 3, 1, "INOOPTIONS(CBOE)", "AAPL", Variant(100.0));
  Deal("Usd", "Tech", "AAPL", "T2", "J2", 10, 100, 5, "YAHOOREALTIME");
  Deal("Usd", "Tech", "IBM", "T2", "J2", 1, 50, 0, "YAHOOREALTIME");
  // Rows: 6 Opt, 7 AAPLC, 8 its tranche, 9 Tech, 10 AAPL, 11 its tranche, 12 IBM, 13 its tranche.
  ASSERT_EQ(T("Usd", "B13"), "IBM");
  ph::Worksheet& usd = Sheet("Usd");
  usd.Range(Variant("M8"))->SetFormula(Variant("=L:L*H:H*100"));
  usd.Range(Variant("M11"))->SetFormula(Variant("=L11*H11"));
  usd.Range(Variant("M13"))->SetFormula(Variant("=L13*H13*1"));
  app_->Calculate();
  EXPECT_NEAR(pa::CDbl(V("Usd", "M11")), 0, 1e-9);
  pf_->CountAll(book_->Name(), "Usd");
  app_->Calculate();
  EXPECT_EQ(pa::CStr(usd.Range(Variant("M8"))->Formula()), "=IF(L:L=\"\",K:K,L:L*H:H*100)");
  EXPECT_EQ(pa::CStr(usd.Range(Variant("M11"))->Formula()), "=IF(L11=\"\",K11,L11*H11)");
  EXPECT_EQ(pa::CStr(usd.Range(Variant("M13"))->Formula()), "=L13*H13*1");
  // The call at its cost 1 + 600 = 601, AAPL at 1005.
  EXPECT_NEAR(pa::CDbl(V("Usd", "M8")), 601, 1e-9);
  EXPECT_NEAR(pa::CDbl(V("Usd", "M11")), 1005, 1e-9);
}

}  // namespace
}  // namespace hdvo::testing
