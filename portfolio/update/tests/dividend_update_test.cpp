// The dividend run: the dialog's choice, then the dividends of every stock deal row booked into
// the journal and the cash, from a stand-in dividend source, on a fixed today.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "update_window_support.h"

namespace hdvo::testing {
namespace {

namespace rt = platform::runtime;

class DividendUpdateTest : public UpdateWindowTest {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<rt::FakeClock>(today_ + 0.5);
    rt::SetClock(clock_);
    UpdateWindowTest::SetUp();
    Create("Growth");
    Create("Income");
    const std::string shares = Kind("J2");
    // A short position, two deals of one symbol, and a deal row without a due date.
    LayRows(
        Sheet("Growth"),
        {GroupRow("Tech"), TickerRow("Tech", "SHRT", shares),
         DealRow("Tech", "SHRT", shares, start_, -100, 20), TickerRow("Tech", "TWO", shares),
         DealRow("Tech", "TWO", shares, start_, 10, 5), DealRow("Tech", "TWO", shares, start_ + 30, 20, 6),
         TickerRow("Tech", "NODATE", shares), DealRow("Tech", "NODATE", shares, start_, 5, 5)});
    Sheet("Growth").Range(Variant("D13"))->SetValue(Variant());
    dividends_.replies->clear();
  }
  void TearDown() override {
    UpdateWindowTest::TearDown();
    rt::SetClock(nullptr);
  }
  // A reply of dividends on those days.
  static Reply Paid(const std::vector<std::pair<double, double>>& paid) {
    std::vector<Variant> dates, amounts;
    for (const auto& [day, amount] : paid) {
      dates.push_back(Variant::Date(day));
      amounts.push_back(Variant(amount));
    }
    pa::SafeArray none = pa::SafeArray::Vector(1, 0);
    return {Result({{"HISTORICAL",
                     {{"DATE", paid.empty() ? Variant(std::move(none)) : Column(dates)},
                      {"DIVIDENDS", Column(amounts)}}}})};
  }
  // The dialog answered; `boxes` message boxes of the run answered OK.
  void ChooseAndPress(const char* button, int boxes = 0, const char* source = "YAHOODIVIDENDS") {
    script_.Choose("cmbDivedend", source).Press(button);
    for (int i = 0; i < boxes; ++i) script_.Answer(pu::vbOK);
    pf_->UpdateAllDividends();
  }
  // The journal's rows from row 3: symbol, date, quantity, price and the deal word.
  std::string Journal(const std::string& sheet = "Growth") {
    ph::Worksheet& journal = Sheet(sheet + "_Transactions");
    std::string out;
    for (std::int32_t row = 3; !journal.Cells(row, 4)->Value2().IsEmpty(); ++row) {
      std::string line;
      for (std::int32_t column : {2, 4, 6, 7, 8, 9})
        line += (line.empty() ? "" : ",") + pa::CStr(journal.Cells(row, column)->Value2());
      out += (out.empty() ? "" : "|") + line;
    }
    return out;
  }
  // The journal's days (column C), "|"-joined.
  std::string Dates() {
    ph::Worksheet& journal = Sheet("Growth_Transactions");
    std::string out;
    for (std::int32_t row = 3; !journal.Cells(row, 4)->Value2().IsEmpty(); ++row)
      out +=
          (out.empty() ? "" : "|") + pa::CStr(Variant(std::floor(pa::CDbl(journal.Cells(row, 3)->Value2()))));
    return out;
  }
  double Cash(const std::string& sheet = "Growth") {
    return pa::CDbl(Sheet(sheet).Range(Variant(sheet + "I"))->Value2());
  }
  std::string Due(const char* address) { return T("Growth", address); }

  const double today_ = rt::DateSerial(2026, 12, 16);
  const double start_ = rt::DateSerial(2026, 1, 5);
  std::shared_ptr<rt::FakeClock> clock_;
};

TEST_F(DividendUpdateTest, EachDealRowBooksItsDividendsSinceItsDueDate) {
  (*dividends_.replies)["SHRT"] = Paid({{start_ + 40, 0.5}, {today_, 0.75}});  // today's waits
  (*dividends_.replies)["TWO"] = Paid({{start_ + 60, 1.0}});
  const std::string journal_before = Journal();
  const double cash_before = Cash();
  ChooseAndPress("cmdOK", 1);
  // Each deal row asked apart, from its own due date to today, dates as dates; none without one.
  EXPECT_EQ(dividends_.Sent("TICKER"), (std::vector<std::string>{"SHRT", "TWO", "TWO"}));
  ASSERT_EQ(dividends_.source->made.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dividends_.source->made[i]->Value("STARTDATE").Type(), pa::VarType::Date);
    EXPECT_EQ(pa::CDbl(dividends_.source->made[i]->Value("ENDDATE")), today_);
  }
  EXPECT_EQ(pa::CDbl(dividends_.source->made[2]->Value("STARTDATE")), start_ + 30);
  // The short position's 100 shares at -0.5; the two deals of TWO with 10 and 20 shares.
  const std::string word = Param("N2");
  EXPECT_EQ(journal_before, "");
  EXPECT_EQ(Journal(),
            "SHRT," + word + ",100,-0.5,-50,0|TWO," + word + ",10,1,10,0|TWO," + word + ",20,1,20,0");
  EXPECT_EQ(Dates(), pa::CStr(Variant(start_ + 40)) + "|" + pa::CStr(Variant(start_ + 60)) + "|" +
                         pa::CStr(Variant(start_ + 60)));
  EXPECT_DOUBLE_EQ(Cash() - cash_before, -50 + 10 + 20);
  EXPECT_EQ(Due("D8"), pa::CStr(Variant(today_)));
  EXPECT_EQ(Due("D11"), pa::CStr(Variant(today_)));
  EXPECT_EQ(Due("D13"), "");
  EXPECT_EQ(Prompts(), Message3(56, book_->Name(), "3", "-20"));

  // A second run the same day books nothing again: the due dates are today.
  (*dividends_.replies)["SHRT"] = Paid({});
  (*dividends_.replies)["TWO"] = Paid({});
  const std::string journal = Journal();
  ChooseAndPress("cmdOK");
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(pa::CDbl(dividends_.source->made.back()->Value("STARTDATE")), today_);
}

TEST_F(DividendUpdateTest, TheDialogDecidesWhetherAnythingRuns) {
  const struct {
    const char* name;
    std::function<void(pu::ScriptedDriver&)> answer;
  } cases[] = {
      {"Cancel", [](pu::ScriptedDriver& s) { s.Choose("cmbDivedend", "YAHOODIVIDENDS").Press("cmdCancel"); }},
      {"the close box", [](pu::ScriptedDriver& s) { s.CloseByFrame(); }},
      {"the no-source text",
       [&](pu::ScriptedDriver& s) { s.Choose("cmbDivedend", Param("X2")).Press("cmdOK"); }},
  };
  State().DividendSource = "before";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Download().DownloadMode = "T";
    c.answer(script_);
    pf_->UpdateAllDividends();
    EXPECT_TRUE(dividends_.source->made.empty());
    EXPECT_EQ(Download().DownloadMode, "T");
    EXPECT_EQ(State().DividendSource, "before");
    EXPECT_FALSE(TheDividendDialog().IsLoaded());
  }
  // OK on the first entry, as activation chooses it: the dividend source.
  (*dividends_.replies)["SHRT"] = Paid({});
  (*dividends_.replies)["TWO"] = Paid({});
  script_.Press("cmdOK");
  pf_->UpdateAllDividends();
  EXPECT_EQ(State().DividendSource, "YAHOODIVIDENDS");
  EXPECT_EQ(Download().DownloadMode, "D");
  EXPECT_EQ(dividends_.source->made.size(), 3u);
  // An empty list of dividends books nothing and moves the due date; no summary.
  EXPECT_EQ(Journal(), "");
  EXPECT_EQ(Due("D8"), pa::CStr(Variant(today_)));
  EXPECT_EQ(Prompts(), "");
}

TEST_F(DividendUpdateTest, OkWithoutAChoiceGivesMessage24AndStays) {
  script_.Do("no entry chosen", [](pu::Form& form) { static_cast<frmDividend&>(form).cmbDivedend.Clear(); })
      .Press("cmdOK")
      .Answer(pu::vbOK)
      .Press("cmdCancel");
  pf_->UpdateAllDividends();
  EXPECT_EQ(Prompts(), Message(24));
  EXPECT_TRUE(dividends_.source->made.empty());
}

}  // namespace
}  // namespace hdvo::testing

namespace hdvo::testing {
namespace {

TEST_F(DividendUpdateTest, ACancelBetweenRowsBooksTheCashOfWhatWasBooked) {
  (*dividends_.replies)["SHRT"] = Paid({{start_ + 40, 0.5}});
  (*dividends_.replies)["TWO"] = {nullptr, 0, "", false};  // never done
  const double cash_before = Cash();
  script_.Choose("cmbDivedend", "YAHOODIVIDENDS").Press("cmdOK").PressAtPump("CancelButton", 5);
  pf_->UpdateAllDividends();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(Journal(), "SHRT," + Param("N2") + ",100,-0.5,-50,0");
  EXPECT_DOUBLE_EQ(Cash() - cash_before, -50);
  EXPECT_EQ(Due("D8"), pa::CStr(Variant(today_)));
  EXPECT_EQ(Due("D10"), pa::CStr(Variant(start_)));  // the row the cancel came in
  EXPECT_EQ(Due("D11"), pa::CStr(Variant(start_ + 30)));
  EXPECT_EQ(Prompts(), "");  // the run did not reach its end
}

TEST_F(DividendUpdateTest, ADividendTheJournalHoldsIsNotBookedAgain) {
  // Booked once: TWO's two deals of 10 and 20 get 1.00 a share, 30 in all.
  (*dividends_.replies)["SHRT"] = Paid({});
  (*dividends_.replies)["TWO"] = Paid({{start_ + 60, 1.0}});
  const double cash_before = Cash();
  ChooseAndPress("cmdOK", 1);
  const std::string journal = Journal();
  EXPECT_EQ(journal, "TWO," + Param("N2") + ",10,1,10,0|TWO," + Param("N2") + ",20,1,20,0");
  EXPECT_DOUBLE_EQ(Cash() - cash_before, 30);
  // Due dates on the dividend's day, as a run of that day left them in a workbook saved before:
  // the same dividend comes again and is not booked a second time, journal nor cash.
  for (const char* due : {"D10", "D11"})
    Sheet("Growth").Range(Variant(due))->SetValue(Variant::Date(start_ + 60));
  const std::size_t prompts = Boxes().size();
  ChooseAndPress("cmdOK");
  EXPECT_EQ(Journal(), journal);
  EXPECT_DOUBLE_EQ(Cash() - cash_before, 30);
  EXPECT_EQ(Boxes().size(), prompts);  // nothing booked, nothing to sum up
  EXPECT_EQ(Due("D10"), pa::CStr(Variant(today_)));
}

// A journal edited by hand between two runs, out of its order: the next run's dividends, dated
// between rows of the journal, end up where a sort of the whole journal puts them. By hand:
// group Tech throughout, so by symbol (SHRT, TWO, ZZZ), then date (TWO's 60th day before its
// 70th), equal keys in the order booked (10 shares, then 20).
TEST_F(DividendUpdateTest, ADividendBookedAfterAHandEditGoesWhereTheSortPutsIt) {
  (*dividends_.replies)["SHRT"] = Paid({{start_ + 40, 0.5}});
  (*dividends_.replies)["TWO"] = Paid({{start_ + 60, 1.0}});
  ChooseAndPress("cmdOK", 1);
  const std::string w = Param("N2");
  ASSERT_EQ(Journal(), "SHRT," + w + ",100,-0.5,-50,0|TWO," + w + ",10,1,10,0|TWO," + w + ",20,1,20,0");
  Sheet("Growth_Transactions").Range(Variant("B4"))->SetValue(Variant("ZZZ"));
  for (const char* due : {"D10", "D11"})
    Sheet("Growth").Range(Variant(due))->SetValue(Variant::Date(start_ + 61));
  (*dividends_.replies)["SHRT"] = Paid({});
  (*dividends_.replies)["TWO"] = Paid({{start_ + 70, 2.0}});
  ChooseAndPress("cmdOK", 1);
  EXPECT_EQ(Journal(), "SHRT," + w + ",100,-0.5,-50,0|TWO," + w + ",20,1,20,0|TWO," + w + ",10,2,20,0|TWO," +
                           w + ",20,2,40,0|ZZZ," + w + ",10,1,10,0");
}

TEST_F(DividendUpdateTest, SumsAreKeptInDoublePrecision) {
  LayRows(Sheet("Income"), {GroupRow("Big"), TickerRow("Big", "BIG", Kind("J2")),
                            DealRow("Big", "BIG", Kind("J2"), start_, 1000000, 1)});
  (*dividends_.replies)["BIG"] = Paid({{start_ + 1, 0.07}});
  const double cash_before = Cash("Income");
  ChooseAndPress("cmdOK", 1);
  EXPECT_EQ(Prompts(), Message3(56, book_->Name(), "1", "70000"));
  EXPECT_DOUBLE_EQ(Cash("Income") - cash_before, 70000);
}

}  // namespace
}  // namespace hdvo::testing
