// The batch run over the ticker table: the rows each action visits, the sheets it makes, the
// bar, the selective run, Cancel and "StopProcess", the screen updating after every exit.
#include <gtest/gtest.h>

#include <functional>

#include "run_test_support.h"

namespace massivo::testing {
namespace {

// A macro runner that notes each list it is handed and answers what `verdict` says.
class NotingRunner : public pa::Object {
 public:
  explicit NotingRunner(std::function<std::string(const std::string&)> verdict)
      : verdict_(std::move(verdict)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info = [] {
      pa::ClassInfo::Builder<NotingRunner> b("NotingRunner");
      for (const char* property : {"Owner", "ExcelApplication", "ThisWorkbookApplication"})
        b.PropertySet(property, static_cast<pa::DispId>(std::string(property).size()),
                      [](NotingRunner&, Variant&) {});
      b.Method("RunMyMacro", 100, {pa::P("myMacroName")},
               [](NotingRunner& o, pa::Args& a) { return Variant(o.verdict_(pa::CStr(a[0]))); });
      return b.Build();
    }();
    return &info;
  }

 private:
  std::function<std::string(const std::string&)> verdict_;
};

class BatchRunTest : public RunTest {
 protected:
  const double start_ = rt::DateSerial(2008, 3, 3);
  const double end_ = rt::DateSerial(2008, 3, 14);

  // A project of the tickers (each on its own sheet), 3 to 14 March 2008, with `more` cells.
  Ref<ph::Worksheet> Project(const std::vector<std::string>& tickers, const std::string& more = {}) {
    std::string cells = "B2 {mm/dd/yyyy} = 3/3/2008\nC2 {mm/dd/yyyy} = 3/14/2008\n";
    for (std::size_t i = 0; i < tickers.size(); ++i) {
      const std::string row = std::to_string(3 + i);
      cells += "A" + row + " = " + tickers[i] + "\nF" + row + " = " + tickers[i] + "\n";
    }
    return MakeProject(cells + more);
  }
  // Each macro list run: the list and the bar at that moment.
  void NoteMacros(std::function<std::string(const std::string&)> verdict = {}) {
    State().NewMacroRunner = [this, verdict] {
      return Ref<pa::Object>(pa::MakeRef<NotingRunner>([this, verdict](const std::string& list) {
        lists_.push_back(list);
        bars_.push_back(Window().C1ElaProgressBar.Value());
        captions_.push_back(Window().C1ElaProgressBar.Caption() + " " + Window().lblMessage.Caption());
        return verdict ? verdict(list) : std::string("Ok");
      }));
    };
  }
  std::size_t HistoryRequests(const std::string& ticker) {
    std::size_t n = 0;
    for (const auto& r : server_.Requests())
      if (r.target.find("&s=" + ticker + "&") != std::string::npos) ++n;
    return n;
  }

  std::vector<std::string> lists_;
  std::vector<int> bars_;
  std::vector<std::string> captions_;  // the bar's caption and the message, at each list
};

TEST_F(BatchRunTest, RefreshThenUpdateFillEachRowsSheet) {
  ServeHistory("IBM", start_, end_, Days(start_, 5, 10));
  ServeHistory("MSFT", start_, end_, Days(start_, 3, 20));
  Ref<ph::Worksheet> settings =
      Project({"IBM", "MSFT"}, "H3 = YAHOOHIST(NO ADJUST VALUES)\nH4 = YAHOOHIST(NO ADJUST VALUES)\n");
  app_->ScreenUpdating = false;
  controller_->RefreshData();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(app_->ScreenUpdating);
  for (int row : {3, 4}) {
    EXPECT_EQ(Status(*settings, row), "Ok");
    EXPECT_NE(StatusColour(*settings, row), 3);  // not red
  }
  // Captions, then the records oldest first (FTB), in the add-in's field order.
  EXPECT_EQ(Cell("IBM", "A1"), "Date");
  EXPECT_EQ(Cell("IBM", "F1"), "Volume");
  EXPECT_EQ(pa::CDate(book_->FindSheet("IBM")->Range(Variant("A2"))->Value()), start_);
  EXPECT_EQ(Cell("IBM", "E6"), "14");
  EXPECT_EQ(Cell("IBM", "A7"), "");
  EXPECT_EQ(Cell("MSFT", "E4"), "22");

  // Later: the update asks from the newest date on the sheet and adds what is new.
  settings->Range(Variant("C2"))->SetValue(Variant::Date(rt::DateSerial(2008, 3, 20)));
  const double newest_ibm = start_ + 4, newest_msft = start_ + 2;
  ServeHistory("IBM", newest_ibm, rt::DateSerial(2008, 3, 20), Days(newest_ibm, 3, 14));
  ServeHistory("MSFT", newest_msft, rt::DateSerial(2008, 3, 20), Days(newest_msft, 1, 22));
  controller_->UpdateData();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Status(*settings, 3), "Ok " + Param("E16"));  // the download's "Ok", then message 16
  EXPECT_EQ(Cell("IBM", "E6"), "14");
  EXPECT_EQ(Cell("IBM", "E8"), "16");
  EXPECT_EQ(pa::CDate(book_->FindSheet("IBM")->Range(Variant("A8"))->Value()), newest_ibm + 2);
  EXPECT_EQ(Cell("IBM", "A9"), "");
  EXPECT_EQ(Cell("MSFT", "E5"), "");  // one record, the repeated newest: nothing changes
}

TEST_F(BatchRunTest, EachActionVisitsTheRowsItShould) {
  ServeHistory("IBM", start_, end_, Days(start_, 2));
  Ref<ph::Worksheet> settings = Project({"IBM", "NONE"}, "J2 = MvAvg\n");
  NoteMacros();
  controller_->RunOnlyMacros();
  EXPECT_EQ(lists_.size(), 2u);
  EXPECT_EQ(HistoryRequests("IBM"), 0u);  // nothing downloaded
  EXPECT_EQ(Status(*settings, 3), " " + Param("E18"));
  EXPECT_EQ(Cell("IBM", "A1"), "");

  controller_->RefreshData();
  EXPECT_EQ(lists_.size(), 4u);
  EXPECT_EQ(HistoryRequests("IBM"), 1u);
  EXPECT_EQ(HistoryRequests("NONE"), 1u);
  EXPECT_EQ(Status(*settings, 3), "Ok " + Param("E18"));
  // The server knows no NONE: its page holds no price table, so nothing is written.
  EXPECT_EQ(Status(*settings, 4), " " + Param("E77") + " " + Param("E18"));

  // "Update" of a sheet that holds no data yet is a refresh.
  lists_.clear();
  book_->FindSheet("IBM")->Range(Variant("A1:G10"))->ClearContents();
  controller_->UpdateData();
  EXPECT_EQ(HistoryRequests("IBM"), 2u);
  EXPECT_EQ(Cell("IBM", "A1"), "Date");
  EXPECT_EQ(lists_.size(), 2u);
}

TEST_F(BatchRunTest, AnotherActionMakesTheSheetsAndWritesTheStatuses) {
  Ref<ph::Worksheet> settings = Project({"A", "B"}, "J2 = MvAvg\n");
  NoteMacros();
  controller_->UpdateMyData("Something else");
  EXPECT_TRUE(lists_.empty());
  EXPECT_EQ(HistoryRequests("A") + HistoryRequests("B"), 0u);
  EXPECT_NE(book_->FindSheet("B"), nullptr);
  EXPECT_FALSE(pa::CStr(settings->Cells(4, 11)->Value()).empty());
}

TEST_F(BatchRunTest, AnUpdateWithoutDatesOnTheSheetIsARefresh) {
  ServeHistory("IBM", start_, end_, Days(start_, 3, 10));
  Project({"IBM"}, "H3 = YAHOOHIST(NO ADJUST VALUES)\n");
  Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
  sheet->SetName("IBM");
  ph::FillSheet(*sheet, "A1 = notes\nA2 = more notes\nB5 = old\n");
  controller_->UpdateData();
  EXPECT_EQ(HistoryRequests("IBM"), 1u);
  EXPECT_EQ(Cell("IBM", "A1"), Param("B14"));
  EXPECT_EQ(Cell("IBM", "E4"), "12");
  // The run's sessions stay until the next run (or the last controller) and are then let go.
  ASSERT_NE(Window().Sessions(), nullptr);
  EXPECT_EQ(pa::CLng(pa::CallByName(*Window().Sessions(), "Count", pa::MemberKind::PropertyGet)), 1);
  controller_ = nullptr;
  EXPECT_EQ(Window().Sessions(), nullptr);
}

TEST_F(BatchRunTest, TheBarShowsEachRowsRank) {
  Project({"A", "B", "C"}, "J2 = MvAvg\n");
  NoteMacros();
  controller_->RunOnlyMacros();
  EXPECT_EQ(bars_, (std::vector<int>{0, 33, 66}));
  EXPECT_EQ(captions_, (std::vector<std::string>{"0% Macros A", "33% Macros B", "66% Macros C"}));

  bars_.clear();
  captions_.clear();
  controller_->RefreshData();  // a download row sets the bar before its macros
  EXPECT_EQ(bars_, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(captions_.back(), "100% Downloading C done.");
}

TEST_F(BatchRunTest, ASelectiveRunTouchesOnlyTheSelectedRows) {
  ServeHistory("B", start_, end_, Days(start_, 2));
  Ref<ph::Worksheet> settings = Project({"A", "B", "C"}, "J2 = MvAvg\n");
  NoteMacros();
  State().OnlySelectedRows = true;
  State().SelectedRows = {Variant(4)};
  controller_->UpdateMyData("Refresh");
  EXPECT_EQ(lists_.size(), 1u);
  EXPECT_EQ(HistoryRequests("A") + HistoryRequests("C"), 0u);
  EXPECT_EQ(HistoryRequests("B"), 1u);
  EXPECT_EQ(Status(*settings, 3), "");
  EXPECT_EQ(Status(*settings, 4), "Ok " + Param("E18"));
  EXPECT_EQ(Status(*settings, 5), "");
  EXPECT_EQ(bars_, (std::vector<int>{66}));  // the second of three rows
  EXPECT_TRUE(Window().DownloadThisRow(4));
  EXPECT_FALSE(Window().DownloadThisRow(3));
}

TEST_F(BatchRunTest, CancelBeforeTheFirstDownloadWritesNoStatus) {
  Ref<ph::Worksheet> settings = Project({"A", "B"});
  app_->ScreenUpdating = true;
  script_.PressAtPump("CancelButton", 3);  // the run's own pump, before the first row
  controller_->RefreshData();
  EXPECT_EQ(script_.PendingAtPump(), 0u);
  EXPECT_EQ(HistoryRequests("A"), 0u);
  EXPECT_EQ(Status(*settings, 3), "");
  EXPECT_EQ(Status(*settings, 4), "");
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_FALSE(Window().IsLoaded());
}

TEST_F(BatchRunTest, StopProcessOnTheSecondRowKeepsTheFirstRowsStatus) {
  Ref<ph::Worksheet> settings = Project({"A", "B", "C"}, "J2 = MvAvg\n");
  int runs = 0;
  NoteMacros([&](const std::string&) { return ++runs == 2 ? std::string("MvAvg") : std::string("Ok"); });
  script_.Answer(pu::vbNo);  // not going on after the failed list
  app_->ScreenUpdating = false;
  controller_->RunOnlyMacros();
  EXPECT_EQ(runs, 2);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(14, "MvAvg"));
  EXPECT_EQ(Status(*settings, 3), " " + Param("E18"));
  EXPECT_EQ(Status(*settings, 4), "");
  EXPECT_EQ(Status(*settings, 5), "");
  EXPECT_FALSE(app_->ScreenUpdating);
}

TEST_F(BatchRunTest, RowsOfTheSameTickerAndLocationGetNumberedSheets) {
  Ref<ph::Worksheet> settings = MakeProject(
      "A3 = IBM\nF3 = AUTO\nA4 = IBM\nF4 = AUTO\nA5 = IBM\nF5 = AUTO\nA6 = IBM\nF6 = auto\n"
      "A7 = X\nF7 = a/b:c?d*e[f]g!h\\i\nA8 = Y\nF8 = abcdefghijklmnopqrstuvwxyz0123456789\n");
  const int sheets_before = book_->Worksheets()->Count();
  controller_->RunOnlyMacros();
  EXPECT_TRUE(Boxes().empty());
  for (const char* sheet : {"IBM", "IBM(1)", "IBM(2)", "a_b_c_d_e_f_g_h_i", "abcdefghijklmnopqrstuvwxyz01"})
    EXPECT_NE(book_->FindSheet(sheet), nullptr) << sheet;
  // "auto" differs from "AUTO" as written: that row has no earlier twin and shares "IBM".
  EXPECT_EQ(book_->Worksheets()->Count(), sheets_before + 5);
  EXPECT_FALSE(pa::CStr(settings->Cells(8, 11)->Value()).empty());  // every row run and written
}

TEST_F(BatchRunTest, ASuffixedNameFitsTheHostsLimit) {
  // Eleven rows of one ticker and a long location: the eleventh sheet takes the suffix (10).
  std::string cells;
  const std::string location = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  for (int row = 3; row <= 13; ++row)
    cells += "A" + std::to_string(row) + " = T\nF" + std::to_string(row) + " = " + location + "\n";
  Ref<ph::Worksheet> settings = MakeProject(cells);
  Window().Owner(controller_.get());
  std::string name = location;
  EXPECT_EQ(pa::CStr(Window().CreateSpreadsheetForTicker(*book_, *settings, name, 4)),
            location.substr(0, 28) + "(1)");
  name = location;
  EXPECT_EQ(pa::CStr(Window().CreateSpreadsheetForTicker(*book_, *settings, name, 3)),
            location.substr(0, 28));
  name = location;
  const std::string tenth = location.substr(0, 27) + "(10)";
  EXPECT_EQ(pa::CStr(Window().CreateSpreadsheetForTicker(*book_, *settings, name, 13)), tenth);
  EXPECT_NE(book_->FindSheet(tenth), nullptr);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
  Window().Owner(nullptr);
}

TEST_F(BatchRunTest, Message5StopsTheRun) {
  // A ticker too long for a sheet name, taken as the sheet name as it is.
  const std::string ticker(40, 'T');
  Ref<ph::Worksheet> settings =
      MakeProject("A3 = OK\nF3 = OK\nA4 = " + ticker + "\nF4 = AUTO\nA5 = LAST\nF5 = LAST\n");
  app_->ScreenUpdating = true;
  script_.Answer(pu::vbIgnore).Answer(pu::vbOK);  // the host's refusal of the name, then message 5
  controller_->RunOnlyMacros();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().prompt, Message(5, ticker));
  EXPECT_FALSE(pa::CStr(settings->Cells(3, 11)->Value()).empty());  // the row before keeps its status
  EXPECT_TRUE(pa::CStr(settings->Cells(5, 11)->Value()).empty());
  EXPECT_EQ(book_->FindSheet("LAST"), nullptr);
  EXPECT_TRUE(app_->ScreenUpdating);
}

}  // namespace
}  // namespace massivo::testing
