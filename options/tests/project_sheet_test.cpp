// The project sheet "Strikivo Settings": building and rebuilding it, the table check, the row
// status, the source list, and writing and appending rows.
#include <gtest/gtest.h>

#include <memory>

#include "ccvdl.h"
#include "options/modules.h"
#include "options_test_support.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/system/settings.h"

namespace options::testing {
namespace {

namespace pr = platform::runtime;

class ProjectSheetTest : public OptionsTest {};

TEST_F(ProjectSheetTest, ANewProjectIsTheTemplateWithItsNamesZoomAndWidths) {
  app_->ScreenUpdating = true;
  // Bold is set on the template cell before the build, so that finding it on A1 afterwards shows
  // that formats are copied and not just values.
  Parameters().Range(Variant("I1"))->Font()->SetBold(Variant(true));
  controller_->CreateNewDownloaderProject();
  Ref<ph::Worksheet> sheet = SettingsSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(app_->ActiveSheet(), sheet);
  const char* template_cells[] = {"I1", "J1", "K1", "L1", "M1", "N1", "I2", "L2", "M2"};
  for (const char* cell : template_cells) {
    const std::string mine{static_cast<char>('A' + (cell[0] - 'I')), cell[1]};
    EXPECT_EQ(Cell(*sheet, mine.c_str()), Param(cell)) << cell;
  }
  EXPECT_TRUE(pa::CBool(sheet->Range(Variant("A1"))->Font()->Bold()));  // the formats come along
  EXPECT_EQ(RefersTo(kRangeTickerName), "='Strikivo Settings'!R1C1");
  EXPECT_EQ(RefersTo(kRangeTitleName), "='Strikivo Settings'!R1C1:R1C6");
  EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 80.0);
  EXPECT_GT(sheet->ColumnWidth(1), ph::StandardColumnWidth);  // "Underline Ticker" auto-fitted
  EXPECT_EQ(app_->CutCopyMode, 0);
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(ProjectSheetTest, ZoomAndAutoFitComeFromTheUsersSettings) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", "125");
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "0");
  // The previous test starts with ScreenUpdating on and this one with it off; together they show
  // that the call puts back the value it found instead of a fixed one.
  app_->ScreenUpdating = false;
  controller_->CreateNewDownloaderProject();
  EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 125.0);
  EXPECT_EQ(SettingsSheet()->ColumnWidth(1), ph::StandardColumnWidth);
  EXPECT_FALSE(app_->ScreenUpdating);
}

TEST_F(ProjectSheetTest, AZoomSettingNoWindowTakesGivesTheDefault) {
  // Stored by hand, or let through by the settings dialog (which checks only for a number).
  for (const char* stored : {"abc", "", "500", "5", "1e999", "-80"}) {
    SCOPED_TRACE(stored);
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", stored);
    // Each value gets a workbook without a project, so the sheet is built straight away. In a
    // workbook that already had one the call would ask first, and no answer is queued here.
    Ref<ph::Workbook> book = app_->Workbooks()->Add();
    controller_->CreateNewDownloaderProject();
    ASSERT_NE(book->FindSheet(kSettingsSheet), nullptr);
    EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 80.0);
    EXPECT_EQ(StoredZoom(), 80.0);
  }
  // 400 is taken as stored while 500 above falls back to 80, so the upper limit lies between the
  // two.
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", "400");
  EXPECT_EQ(StoredZoom(), 400.0);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(ProjectSheetTest, RebuildingAsksAndYesReplacesColumnsAToF) {
  // G3 lies just right of the replaced columns A to F, so it has to survive the rebuild that
  // empties A3 and F3.
  Ref<ph::Worksheet> sheet = MakeProject("A3 = IBM\nF3 = old status\nG3 = mine\n");
  script_.Answer(pu::vbNo);
  controller_->CreateNewDownloaderProject();
  EXPECT_EQ(Cell(*sheet, "A3"), "IBM");
  script_.Answer(pu::vbYes);
  controller_->CreateNewDownloaderProject();
  // One question for each call, the refused one included.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].prompt, Message(21));
  EXPECT_EQ(Cell(*sheet, "A3"), "");
  EXPECT_EQ(Cell(*sheet, "F3"), "");
  EXPECT_EQ(Cell(*sheet, "G3"), "mine");
  EXPECT_EQ(Cell(*sheet, "A1"), Param("I1"));
  EXPECT_EQ(book_->Worksheets()->Count(), 4);
}

TEST_F(ProjectSheetTest, AHiddenProjectIsShownNotRebuilt) {
  Ref<ph::Worksheet> sheet = MakeProject("A3 = IBM\n");
  // With a project that is merely hidden the call must not reach the rebuild question, hence no
  // queued answer and an untouched A3.
  sheet->SetVisible(Variant(false));
  controller_->CreateNewDownloaderProject();
  EXPECT_EQ(sheet->Visible(), ph::xl::SheetVisible);
  EXPECT_EQ(Cell(*sheet, "A3"), "IBM");
  EXPECT_TRUE(script_.History().empty());
}

// One project table and the outcome FetchivoSettingsAreOk must give for it. In cells, nullptr and
// "" differ: the first leaves the workbook without a project sheet (message 2), the second gives a
// sheet with A2:A3 empty (message 3).
struct CheckCase {
  const char* name;
  const char* cells;   // on the project sheet; nullptr: no project at all
  bool option_source;  // a stand-in CBOE with the options flag
  int message;         // 0: passes
  // The texts that replace the message's markers, in order; at most three are used.
  std::vector<std::string> additions;
};

class TableCheckTest : public ProjectSheetTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TableCheckTest, TheFirstFaultShowsItsMessage) {
  const CheckCase& c = GetParam();
  std::vector<Ref<FakeSource>> sources;
  if (c.option_source) sources.push_back(OptionSource("CBOE", {{"TICKER", kString, Variant(""), {}}}));
  UseFakeSources(sources);
  if (c.cells) {
    Ref<ph::Worksheet> sheet = MakeProject();
    // Emptied first so that nothing MakeProject puts there can stand in for a cell the case leaves
    // out on purpose.
    sheet->Range(Variant("A2:A3"))->ClearContents();
    ph::FillSheet(*sheet, c.cells);
  }
  // Queued for passing cases too, where it stays unused; should such a case show a box by mistake,
  // the check for no boxes reports it.
  script_.Answer(pu::vbOK);
  const bool passed = controller_->FetchivoSettingsAreOk();
  EXPECT_EQ(passed, c.message == 0);
  if (c.message == 0) {
    EXPECT_TRUE(Boxes().empty());
  } else {
    ASSERT_EQ(Boxes().size(), 1u);
    std::vector<std::string> a = c.additions;
    // Pads the list for Message: {"IBM"} becomes "IBM", "", "".
    a.resize(3);
    EXPECT_EQ(Boxes()[0].prompt, Message(c.message, a[0], a[1], a[2]));
  }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits. Cases that expect a later message fill in what the earlier checks need: BadSource has an
// underlying and a location, so that message 12 is reached with "XYZ" and "IBM".
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCheckTest,
    ::testing::Values(
        CheckCase{"NoProjectSheet", nullptr, true, 2, {}}, CheckCase{"TitleOnly", "", true, 3, {}},
        CheckCase{"TitleAndDefaults", "A2 = Defaults\n", true, 4, {}},
        CheckCase{"UnderlyingFormulaGivingNothing",
                  "A2 = Defaults\nA3 = =\"\"\nC3 = IBM\n",
                  true,
                  11,
                  {"Underline Ticker"}},
        CheckCase{"NoLocation", "A2 = Defaults\nA3 = IBM\n", true, 6, {"IBM"}},
        CheckCase{"LocationOfTheDefaultsRow", "A2 = Defaults\nC2 = Chains\nA3 = IBM\n", true, 0, {}},
        CheckCase{"BadSource", "A2 = Defaults\nA3 = IBM\nC3 = IBM\nE3 = XYZ\n", true, 12, {"XYZ", "IBM"}},
        CheckCase{
            "DdeInLowerCase", "A2 = Defaults\nA3 = IBM\nC3 = IBM\nE3 = dde(S;T;I;0;REQUEST)\n", true, 0, {}},
        CheckCase{"SourceInAnotherCase", "A2 = Defaults\nA3 = IBM\nC3 = IBM\nE3 = cboe\n", true, 0, {}},
        CheckCase{"NoOptionSourceSkipsTheSourceCheck",
                  "A2 = Defaults\nA3 = IBM\nC3 = IBM\nE3 = XYZ\n",
                  false,
                  0,
                  {}},
        CheckCase{"BadAddress", "A2 = Defaults\nA3 = IBM\nC3 = IBM\nD3 = junk\n", true, 13, {"junk", "IBM"}},
        CheckCase{"Valid", "A2 = Defaults\nD2 = A1\nE2 = CBOE\nA3 = IBM\nC3 = IBM\n", true, 0, {}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Holds time still so that a written status can be compared as exact text. Sleep returns at once
// and the tick count stays 0, so code that waited for ticks to advance would not finish under it.
class FixedClock : public pr::Clock {
 public:
  explicit FixedClock(double now) : now_(now) {}
  double Now() const override { return now_; }
  std::int64_t TickMilliseconds() const override { return 0; }
  void Sleep(std::int64_t) override {}

 private:
  double now_;
};

TEST_F(ProjectSheetTest, TheStatusIsWrittenWithItsTimeAndColour) {
  Ref<ph::Worksheet> sheet = MakeProject("A3 = IBM\nA4 = MSFT\n");
  // A date is a day number and the time its fraction: 9 * 3600 + 5 * 60 + 3 = 32703 seconds,
  // divided by 86400, gives 09:05:03.
  pr::SetClock(
      std::make_shared<FixedClock>(pr::DateSerial(2026, 12, 16) + (9 * 3600 + 5 * 60 + 3) / 86400.0));
  auto status = [&](int row) { return Cell(*sheet, ("F" + std::to_string(row)).c_str()); };
  // Folds the index -4105 into 0, so that a test against 0 accepts either.
  auto colour = [&](int row) {
    const int index = pa::CInt(sheet->Cells(row, 6)->Font()->ColorIndex());
    return index == -4105 ? 0 : index;
  };
  const Variant down("WriteDownTheStatus");
  controller_->WriteLastStatusMsg(16, 3, sheet.get(), down);
  EXPECT_EQ(status(3), "09:05:03 ");
  // Three calls supply the parts: the text of E16, then "404" marked as an error, then "macro".
  // The call with the write-down marker puts them behind the time in F3, and the error mark turns
  // the colour index to 3.
  controller_->WriteLastStatusMsg(16, 3, sheet.get());
  controller_->WriteLastStatusMsg(0, 3, sheet.get(), Variant("404"), true);
  controller_->WriteLastStatusMsg(0, 3, sheet.get(), Variant("macro"), false, true);
  controller_->WriteLastStatusMsg(0, 3, sheet.get(), down);
  EXPECT_EQ(status(3), "09:05:03  " + Param("E16") + ": 404. macro.");
  EXPECT_EQ(colour(3), 3);
  // An error marked in the write-down call itself counts for the next status only.
  controller_->WriteLastStatusMsg(0, 4, sheet.get(), down, true);
  EXPECT_EQ(colour(4), 0);
  EXPECT_TRUE(State().StatusIsError);
  // The error left over from row 4 is used up by this write to row 3: the flag is true before it
  // and false after it.
  EXPECT_TRUE(controller_->WriteLastStatusMsg(0, 3, sheet.get(), down).IsEmpty());
  EXPECT_EQ(colour(3), 3);
  EXPECT_FALSE(State().StatusIsError);
  // Takes the fixed clock out again, or later tests in the same process would run with time
  // standing still.
  pr::SetClock(nullptr);
}

TEST_F(ProjectSheetTest, TheSourceListNamesEachExchange) {
  // A source with an EXCHANGE list gives one entry for each exchange, as in "INOOPTIONS(NYMEX)";
  // one without it gives its bare name. YAHOOHIST has another data type than options and is left
  // out.
  UseFakeSources({OptionSource("INOOPTIONS", {{"EXCHANGE", kList, Variant("NYMEX"), {"NYMEX", "CBOT"}},
                                              {"TICKER", kString, Variant(""), {}}}),
                  pa::MakeRef<FakeSource>("YAHOOHIST", 1, std::vector<FakeParameterDef>{}),
                  OptionSource("CBOE", {{"TICKER", kString, Variant(""), {}}})});
  Variant list = Ccvdl().varDataSource_Exchange();
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(list.Array().LBound(1), 1);
  std::vector<std::string> texts;
  for (const Variant& text : list.Array().Elements()) texts.push_back(pa::CStr(text));
  EXPECT_EQ(texts, (std::vector<std::string>{"INOOPTIONS(NYMEX)", "INOOPTIONS(CBOT)", "CBOE"}));
  UseFakeSources({pa::MakeRef<FakeSource>("YAHOOHIST", 1, std::vector<FakeParameterDef>{})});
  // With no option source the result is Empty and not an array of no elements, so a caller has to
  // test it before asking for bounds.
  EXPECT_TRUE(Ccvdl().varDataSource_Exchange().IsEmpty());
}

TEST_F(ProjectSheetTest, TheSourceListFailsAsItsComponent) {
  // A "manager" without data sources.
  pa::ClassRegistry::Instance().Register("cvdl.CManager", "",
                                         [] { return Ref<pa::Object>(pa::MakeRef<pa::Collection>()); });
  try {
    Ccvdl().varDataSource_Exchange();
    // Without this the test would pass when the call raises nothing.
    ADD_FAILURE();
  } catch (const pa::Error& e) {
    pa::Err().Clear();
    EXPECT_EQ(e.Number(), kComponentFailure);
    // The class's words, then the cause.
    EXPECT_EQ(e.Description(), "Ccvdl component failure: Object doesn't support this property or method");
    EXPECT_EQ(e.Source(), "Options.Ccvdl.varDataSource_Exchange");
  }
  // The registry is shared by the whole process; left in place, the Collection would be handed to
  // the next test that creates a manager.
  pa::ClassRegistry::Instance().Unregister("cvdl.CManager");
}

TEST_F(ProjectSheetTest, RowsAreWrittenWithTheirUnderlyingAsText) {
  controller_->ReplaceTickerOnProject("x", "y", "S", "A1", "CBOE");  // no project: nothing
  EXPECT_FALSE(SettingsSheet());
  Ref<ph::Worksheet> sheet = MakeProject("A3 = IBM\nA7 = MSFT\nB40 = a note\n");
  // Without a row number the record goes to row 3; the later call names row 7. "0700" has to be
  // stored as a string, since as a number it would become 700.
  controller_->ReplaceTickerOnProject("0700", "hk", "Chains", "B2", "CBOE");
  EXPECT_EQ(sheet->Range(Variant("A3"))->Value().Type(), pa::VarType::String);
  EXPECT_EQ(Cell(*sheet, "A3"), "0700");
  EXPECT_EQ(Cell(*sheet, "B3"), "HK");
  EXPECT_EQ(Cell(*sheet, "C3"), "Chains");
  EXPECT_EQ(Cell(*sheet, "D3"), "B2");
  EXPECT_EQ(Cell(*sheet, "E3"), "CBOE");
  controller_->ReplaceTickerOnProject("msft", "", "M", "", "CBOE", 7);
  EXPECT_EQ(Cell(*sheet, "A7"), "MSFT");
  controller_->ActivateWorkBookName(book_->Name());
  // Another sheet is made active so that AddNewRecord has to find the project by itself, and the
  // last check can show that it leaves the active sheet alone.
  book_->Worksheets()->Item(Variant(2))->Activate();
  controller_->AddNewRecord("0700", "", "Chains", "A1", "INOOPTIONS(NYMEX)");
  EXPECT_EQ(Cell(*sheet, "A41"), "0700");  // below the note, outside the table
  EXPECT_EQ(sheet->Range(Variant("A41"))->Value().Type(), pa::VarType::String);
  EXPECT_EQ(Cell(*sheet, "E41"), "INOOPTIONS(NYMEX)");
  EXPECT_EQ(app_->ActiveSheet()->Name(), book_->Worksheets()->Item(Variant(2))->Name());  // the user's place
}

TEST_F(ProjectSheetTest, SheetNamesAreCleanedAndFoundInAnyCase) {
  book_->Worksheets()->Item(Variant(1))->SetName("options_2");
  std::string name = "Options:2";
  // The name is passed by reference and comes back cleaned: "Options:2" becomes "Options_2", which
  // then matches "options_2" without regard to case. Callers must go on with the changed string.
  EXPECT_TRUE(SpreadsheetExists(*book_, name));
  EXPECT_EQ(name, "Options_2");
  std::string other = "Chains";
  EXPECT_FALSE(SpreadsheetExists(*book_, other));
}

TEST_F(ProjectSheetTest, SettingsValueFallsBackOnTheDefaultsRow) {
  Ref<ph::Worksheet> sheet = MakeProject("C2 = Chains\nA3 = IBM\nC3 = Own\nA4 = MSFT\n");
  EXPECT_EQ(pa::CStr(controller_->SettingsValue(*sheet, 3, 3)), "Own");
  // C4 is empty, so the value comes from C2 in the defaults row. Column 2 below is empty in both
  // rows and gives Empty, not an error.
  EXPECT_EQ(pa::CStr(controller_->SettingsValue(*sheet, 4, 3)), "Chains");
  EXPECT_TRUE(controller_->SettingsValue(*sheet, 4, 2).IsEmpty());
  auto bare = book_->Worksheets()->Item(Variant(2));
  // On this sheet the lookup raises instead of giving Empty; FailureSource checks the error number
  // as well as returning the source.
  EXPECT_EQ(FailureSource([&] { controller_->SettingsValue(*bare, 3, 1); }),
            "Options.COptions.SettingsValue");
}

}  // namespace
}  // namespace options::testing
