// The batch run over the ticker table: the rows each action visits, the sheets it makes, the
// bar, the selective run, Cancel and "StopProcess", the screen updating after every exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/error_handler.h"
#include "massivo/ccvdl.h"
#include "massivo/ctavex.h"
#include "platform/automation/class_registry.h"
#include "platform/system/paths.h"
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
      cells.append("A").append(row).append(" = ").append(tickers[i]);
      cells.append("\nF").append(row).append(" = ").append(tickers[i]).append("\n");
    }
    return MakeProject(cells + more);
  }
  // Each macro list run: the list and the bar at that moment.
  void NoteMacros(const std::function<std::string(const std::string&)>& verdict = {}) {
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

// A run the table check refuses downloads nothing, and no row keeps the status of the run
// before: each says, in red, that this run did not run it.
TEST_F(BatchRunTest, ARefusedTableSaysSoInEveryRowsStatus) {
  ServeHistory("IBM", start_, end_, Days(start_, 2));
  ServeHistory("MSFT", start_, end_, Days(start_, 2));
  Ref<ph::Worksheet> settings = Project({"IBM", "MSFT"});
  controller_->RefreshData();
  ASSERT_EQ(Status(*settings, 3), "Ok");
  settings->Range(Variant("F4"))->ClearContents();  // MSFT loses its destination sheet
  const std::size_t requests = server_.Requests().size();
  const std::size_t boxes = Boxes().size();
  script_.Answer(pu::vbOK);  // message 6
  controller_->RefreshData();
  ASSERT_EQ(Boxes().size(), boxes + 1);
  EXPECT_EQ(server_.Requests().size(), requests);
  for (int row : {3, 4}) {
    EXPECT_EQ(Status(*settings, row), " " + Param("E54")) << row;
    EXPECT_EQ(StatusColour(*settings, row), 3) << row;
  }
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
  // The server knows no NONE: its 404 is the row's error, and nothing is written.
  EXPECT_EQ(Status(*settings, 4), "Error: no such symbol (HTTP 404) " + Param("E18"));
  EXPECT_EQ(Cell("NONE", "A1"), "");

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
  for (const char* ticker : {"A", "B", "C"}) ServeHistory(ticker, start_, end_, Days(start_, 2));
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

TEST_F(BatchRunTest, TheOldBlockIsAsWideAsTheCodesTheRowAsksFor) {
  // Refresh, refresh again with fewer records, then update, with a user's note and date in the
  // column right of the block: the block is one column per distinct code, trimmed, as the paste
  // writes them; the user's cells stay and no old value stays below the new ones.
  const double day = start_;
  ServeHistory("IBM", day, day + 8, Days(day, 9));
  ServeHistory("IBM", day, day + 5, Days(day, 6));
  ServeHistory("IBM", day + 5, day + 11, Days(day + 5, 7, 15));
  ServeHistory("IBM", day, day + 11, Days(day, 12));
  struct Case {
    const char* fields;
    int written;  // the columns the paste writes (a code without values takes none)
    int block;    // the columns the row owns
    const char* first_caption;
  };
  const Case cases[] = {
      {"d;d", 1, 1, "B14"},     {"d; c", 2, 2, "B14"}, {"c;oi", 1, 2, "B19"},
      {"D;c;C;v", 3, 3, "B14"}, {"d;;c", 2, 2, "B14"},
  };
  Ref<ph::Worksheet> settings = Project({"IBM"}, "H3 = YAHOOHIST(NO ADJUST VALUES)\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    if (ph::Worksheet* sheet = book_->FindSheet("IBM").get()) sheet->Range(Variant("A1:J40"))->Clear();
    ph::FillSheet(*settings, std::string("I3 = ") + c.fields + "\nC2 {mm/dd/yyyy} = 3/11/2008\n");
    controller_->RefreshData();
    ASSERT_EQ(Status(*settings, 3), "Ok") << c.fields;
    ph::Worksheet& sheet = *book_->FindSheet("IBM");
    const int user = 1 + c.block;  // the user's column
    sheet.Cells(1, user)->SetValue(Variant("note"));
    sheet.Cells(2, user)->SetValue(Variant::Date(day + 2));
    auto check = [&](int records, const char* step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(Cell("IBM", "A1"), Param(c.first_caption));
      for (int column = 1; column <= c.written; ++column) {
        EXPECT_FALSE(pa::CStr(sheet.Cells(1 + records, column)->Value()).empty()) << "column " << column;
        EXPECT_TRUE(sheet.Cells(2 + records, column)->Value().IsEmpty()) << "column " << column;
      }
      EXPECT_EQ(pa::CStr(sheet.Cells(1, user)->Value()), "note");
      EXPECT_EQ(pa::CDate(sheet.Cells(2, user)->Value()), day + 2);
    };
    ph::FillSheet(*settings, "C2 {mm/dd/yyyy} = 3/8/2008\n");
    controller_->RefreshData();
    check(6, "refresh");
    ph::FillSheet(*settings, "C2 {mm/dd/yyyy} = 3/14/2008\n");
    controller_->UpdateData();
    check(12, "update");
    EXPECT_NE(StatusColour(*settings, 3), 3);
  }
  EXPECT_TRUE(Boxes().empty());
}

std::size_t FormsShown(const pu::ScriptedDriver& script, const std::string& form) {
  std::size_t n = 0;
  for (const auto& shown : script.History())
    if (shown.kind == pu::Shown::Kind::Form && shown.form == form) ++n;
  return n;
}

TEST_F(BatchRunTest, AnErrorDialogDuringTheRunStartsNoSecondRun) {
  // The error dialog closing activates the progress window again; the run must not start over
  // inside itself.
  Ref<ph::Worksheet> settings = Project({"IBM", "MSFT"}, "J2 = MvAvg\n");
  ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
  bool failed = false;
  NoteMacros([&](const std::string&) {
    if (!failed) {
      failed = true;
      // A traced procedure of the controller fails: a write-down without its sheet.
      controller_->WriteLastStatusMsg(18, 3, nullptr, Variant("WriteDownTheStatus"), false, false);
    }
    return std::string("Ok");
  });
  script_.Press("btnIgnore");
  controller_->RunOnlyMacros();
  EXPECT_EQ(lists_.size(), 2u);  // each row once
  EXPECT_EQ(FormsShown(script_, "frmErrorMessage"), 1u);
  EXPECT_EQ(Status(*settings, 3), " " + Param("E18"));
  EXPECT_EQ(Status(*settings, 4), " " + Param("E18"));
  EXPECT_FALSE(Window().IsLoaded());
}

TEST_F(BatchRunTest, ACommandOfTheAddinInAMacroListIsRefusedWhileTheRunGoes) {
  // The list names the add-in's own commands: each is refused, said in the row's status, and
  // nothing runs inside the run.
  Ref<ph::Worksheet> settings =
      Project({"IBM", "MSFT"}, "J3 = RunOnlyMacros\nJ4 = Massivon.xla!RefreshData\n");
  // The add-in's macros make their controller by ProgID, as the host would.
  pa::ClassRegistry& registry = pa::ClassRegistry::Instance();
  RegisterClasses(registry);
  struct Unregister {
    pa::ClassRegistry& registry;
    ~Unregister() {
      registry.Unregister(kCMassivoProgId);
      registry.Unregister(kCtavexProgId);
      registry.Unregister(kCcvdlProgId);
    }
  } unregister{registry};
  for (int i = 0; i < 2; ++i) script_.Answer(pu::vbOK).Answer(pu::vbYes);  // the refusal, then go on
  controller_->RunOnlyMacros();
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_NE(Boxes()[0].prompt.find("Error Function :RunOnlyMacros"), std::string::npos) << Boxes()[0].prompt;
  EXPECT_NE(Boxes()[0].prompt.find("A batch run is in progress"), std::string::npos) << Boxes()[0].prompt;
  EXPECT_NE(Boxes()[2].prompt.find("Error Function :Massivon.xla!RefreshData"), std::string::npos);
  EXPECT_EQ(Status(*settings, 3), " Macro RunOnlyMacros failed. " + Param("E18"));
  EXPECT_EQ(Status(*settings, 4), " Macro Massivon.xla!RefreshData failed. " + Param("E18"));
  for (int row : {3, 4}) EXPECT_EQ(StatusColour(*settings, row), 3);
  EXPECT_FALSE(Window().IsLoaded());
  EXPECT_FALSE(BatchRunInProgress());
}

TEST_F(BatchRunTest, AnUnknownOrFailedMacroIsNamedInTheRowsStatus) {
  // Row 3: a name no macro has; row 4: exports to a drive that does not exist, each of which
  // tells the user so and goes on.
  Ref<ph::Worksheet> settings =
      Project({"IBM", "MSFT"},
              "J3 = mvavgsimpel;mvavgtoo\nJ4 = exportdata(csv, Q:\\Export);exportdata(sc-4, Q:\\Export)\n");
  ASSERT_FALSE(std::filesystem::exists(platform::system::DriveRoot('Q')));
  script_.Answer(pu::vbOK).Answer(pu::vbYes);  // the unknown macro, then go on
  script_.Answer(pu::vbOK).Answer(pu::vbOK);   // the two exports' messages
  controller_->RunOnlyMacros();
  EXPECT_EQ(Status(*settings, 3), " Macro mvavgsimpel failed. " + Param("E18"));
  EXPECT_EQ(Status(*settings, 4), " Macro exportdata failed. " + Param("E18"));
  for (int row : {3, 4}) EXPECT_EQ(StatusColour(*settings, row), 3);
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_NE(Boxes()[0].prompt.find("mvavgsimpel"), std::string::npos);
  EXPECT_EQ(Boxes()[2].prompt, Boxes()[3].prompt);  // each export's message
}

}  // namespace
}  // namespace massivo::testing
