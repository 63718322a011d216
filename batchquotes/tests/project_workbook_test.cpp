// The project workbook: creating and re-creating it, recognising it and repairing its names,
// and the host's date pattern in the add-in workbook.
#include <gtest/gtest.h>

#include "massivo_test_support.h"
#include "platform/runtime/regional.h"
#include "platform/system/settings.h"

namespace massivo::testing {
namespace {

namespace pr = platform::runtime;

// Adds nothing to the fixture, and the tests do not call UseServers: no download classes are
// needed to work on the project workbook.
class ProjectWorkbookTest : public MassivoTest {};

TEST_F(ProjectWorkbookTest, NewWorkbookGetsTheTemplateNamesZoomAndWidths) {
  // Marks a template cell with a format of its own, so that the bold A1 further down proves
  // formats are copied along with values.
  Parameters().Range(Variant("I1"))->Font()->SetBold(Variant(true));
  app_->ScreenUpdating = true;
  controller_->CreateNewDownloaderProject();
  Ref<ph::Worksheet> settings = SettingsSheet();
  ASSERT_TRUE(settings);
  EXPECT_EQ(app_->ActiveSheet(), settings);
  EXPECT_EQ(book_->Worksheets()->Item(Variant(1)), settings);  // added before the active sheet
  for (const char* cell : {"A1", "B1", "K1", "A2", "H2", "I2"}) {
    // The template lies eight columns to the right of where it lands: A comes from I, B1 from J1,
    // K1 from S1 and H2 from P2.
    const std::string column(1, static_cast<char>('I' + (cell[0] - 'A')));
    EXPECT_EQ(Cell(*settings, cell), Param((column + cell[1]).c_str())) << cell;
  }
  // The format of B2 comes from template cell J2, which SetCorrectDateFormat gives the pattern
  // whose text it keeps in the parameter sheet's own B2.
  EXPECT_EQ(pa::CStr(settings->Range(Variant("B2"))->NumberFormat()), Param("B2"));  // formats come along
  EXPECT_TRUE(pa::CBool(settings->Range(Variant("A1"))->Font()->Bold()));
  EXPECT_EQ(RefersTo(kRangeTickerName), "='Massivon Settings'!R1C1");
  EXPECT_EQ(RefersTo(kRangeDataSourceName), "='Massivon Settings'!R2C8");
  EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 80.0);
  // "Ticker" / "Defaults" auto-fitted: "Defaults" is the wider, 6.666 digit widths (D 1.214, e
  // 0.982, f 0.602, a 0.945, u 1.037, l 0.453, t 0.661, s 0.772), and 1.71 more.
  EXPECT_DOUBLE_EQ(settings->ColumnWidth(1), 8.38);
  // The copy from the template must be ended, or the user would be left with a pending copy and
  // its marked range.
  EXPECT_EQ(app_->CutCopyMode, 0);
  EXPECT_FALSE(app_->CopiedRange());
  EXPECT_TRUE(app_->ScreenUpdating);
  EXPECT_TRUE(script_.History().empty());
  EXPECT_EQ(Param("B2"), "mm/dd/yyyy");
}

// Both settings are stored as texts. The zoom replaces the default of 80, and "0" turns the
// auto-fit off, so column A keeps the standard width.
TEST_F(ProjectWorkbookTest, ZoomAndAutoFitComeFromTheUsersSettings) {
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", "125");
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "0");
  controller_->CreateNewDownloaderProject();
  EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 125.0);
  EXPECT_EQ(SettingsSheet()->ColumnWidth(1), ph::StandardColumnWidth);
}

TEST_F(ProjectWorkbookTest, AZoomSettingNoWindowTakesGivesTheDefault) {
  // Two texts that are no numbers, one zoom above and one below what a window accepts, and one
  // number too large for a double. Each must fall back to 80.
  for (const char* stored : {"abc", "", "500", "5", "1e999"}) {
    SCOPED_TRACE(stored);
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "txtZoom", stored);
    // A fresh workbook for each pass; in the previous one the settings sheet exists already, and
    // the command would ask about replacing it.
    Ref<ph::Workbook> book = app_->Workbooks()->Add();
    controller_->CreateNewDownloaderProject();
    ASSERT_NE(book->FindSheet(kSettingsSheet), nullptr);
    EXPECT_EQ(pa::CDbl(app_->ActiveWindow()->Zoom()), 80.0);
  }
  EXPECT_TRUE(script_.History().empty());
}

// K4 and L4 lie on either side of the border: the status in K goes, while the user's own cells
// from column L on stay.
TEST_F(ProjectWorkbookTest, YesReplacesColumnsAToKAndKeepsTheRest) {
  Ref<ph::Worksheet> settings = MakeProject("A3 = IBM\nA4 = MSFT\nK4 = old status\nL4 = mine\nM20 = kept\n");
  // Deleted beforehand, so the reference checked at the end must have been made by the command and
  // not left over.
  book_->Names()->Item(Variant(kRangeTickerName))->Delete();
  // Starting from false shows that the earlier state is restored; a command that simply switched
  // updating on at its end would fail here.
  app_->ScreenUpdating = false;
  // The answer is queued before the call, because the box is shown and answered while the command
  // runs.
  script_.Answer(pu::vbYes);
  controller_->CreateNewDownloaderProject();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(21));
  EXPECT_EQ(Boxes()[0].buttons, pu::vbYesNo);
  EXPECT_EQ(book_->Worksheets()->Count(), 4);  // no second settings sheet
  EXPECT_EQ(Cell(*settings, "A3"), "");
  EXPECT_EQ(Cell(*settings, "A4"), "");
  EXPECT_EQ(Cell(*settings, "K4"), "");
  EXPECT_EQ(Cell(*settings, "A1"), Param("I1"));
  EXPECT_EQ(Cell(*settings, "L4"), "mine");
  EXPECT_EQ(Cell(*settings, "M20"), "kept");
  EXPECT_EQ(RefersTo(kRangeTickerName), "='Massivon Settings'!R1C1");
  EXPECT_FALSE(app_->ScreenUpdating);  // as it was
}

TEST_F(ProjectWorkbookTest, NoChangesNothing) {
  Ref<ph::Worksheet> settings = MakeProject("A3 = IBM\nL4 = mine\n");
  // Another sheet is brought to the front, so that a command activating the settings sheet before
  // the answer would be noticed.
  book_->Worksheets()->Item(Variant(2))->Activate();
  const std::string before = ph::DescribeWorkbook(*book_);
  script_.Answer(pu::vbNo);
  controller_->CreateNewDownloaderProject();
  // The descriptions of the whole workbook are compared, which catches changes outside the
  // settings sheet as well.
  EXPECT_EQ(ph::DescribeWorkbook(*book_), before);
  EXPECT_EQ(app_->ActiveSheet()->Name(), book_->Worksheets()->Item(Variant(2))->Name());
  EXPECT_TRUE(app_->ScreenUpdating);
}

// An existing but hidden sheet is treated apart from a visible one: it is made visible with its
// contents untouched, and no question about replacing it is asked.
TEST_F(ProjectWorkbookTest, HiddenSettingsSheetIsOnlyShown) {
  Ref<ph::Worksheet> settings = MakeProject("A3 = IBM\n");
  book_->Worksheets()->Item(Variant(2))->Activate();
  settings->SetVisible(Variant(ph::xl::SheetHidden));
  controller_->CreateNewDownloaderProject();
  EXPECT_EQ(settings->Visible(), ph::xl::SheetVisible);
  EXPECT_EQ(Cell(*settings, "A3"), "IBM");
  EXPECT_TRUE(script_.History().empty());
  EXPECT_TRUE(app_->ScreenUpdating);
}

TEST_F(ProjectWorkbookTest, ScreenUpdatingComesBackWhenAStepFails) {
  // The template cannot be read: the add-in workbook lost its sheet "Parameters" after the
  // date pattern was written.
  Parameters().SetName("Renamed");
  script_.Answer(pu::vbAbort);
  // The date pattern needs the same sheet, but its failure is passed over silently, so the one box
  // counted below belongs to reading the template.
  controller_->CreateNewDownloaderProject();
  EXPECT_TRUE(app_->ScreenUpdating);
  ASSERT_EQ(Boxes().size(), 1u);  // the handler's report
}

TEST_F(ProjectWorkbookTest, SuccessorRecognisesAndRepairsProjects) {
  EXPECT_FALSE(controller_->Successor());  // no settings sheet: no message
  EXPECT_TRUE(script_.History().empty());

  Ref<ph::Worksheet> settings = MakeProject();
  // With another sheet in front, the check below proves that Successor activates the settings
  // sheet itself.
  book_->Worksheets()->Item(Variant(2))->Activate();
  EXPECT_TRUE(controller_->Successor());
  EXPECT_EQ(app_->ActiveSheet(), settings);

  // The header text is compared without regard to case, so a retyped header still marks a project.
  settings->Range(Variant("A1"))->SetValue(Variant("TICKER"));  // another letter case
  EXPECT_TRUE(controller_->Successor());
  EXPECT_TRUE(script_.History().empty());

  // The names still exist and refer to valid cells, yet an empty anchor is enough to refuse the
  // project, this time with a message.
  settings->Range(Variant("A1"))->ClearContents();  // empty anchor
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->Successor());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(3));
  EXPECT_EQ(Boxes()[0].caption, "Massivon");
  EXPECT_EQ(Boxes()[0].buttons, pu::vbExclamation);
}

TEST_F(ProjectWorkbookTest, SuccessorNamesAHeaderFoundAgain) {
  Ref<ph::Worksheet> settings = MakeProject();
  settings->Range(Variant("A1:K5"))->ClearContents();
  // The header is moved to C5 together with its neighbours: the template's I2 belongs below it and
  // J1 to its right, just as they stand around A1 in a new project.
  ph::FillSheet(*settings, "C5 = Ticker\nC6 = " + Param("I2") + "\nD5 = " + Param("J1") + "\n");
  book_->Names()->Item(Variant(kRangeTickerName))->Delete();
  book_->Names()->Item(Variant(kRangeDataSourceName))->Delete();
  EXPECT_TRUE(controller_->Successor());
  EXPECT_EQ(RefersTo(kRangeTickerName), "='Massivon Settings'!R5C3");
  // The second name keeps its distance from the first. In a new project they are R1C1 and R2C8,
  // one row down and seven columns right, so R5C3 leads to R6C10.
  EXPECT_EQ(RefersTo(kRangeDataSourceName), "='Massivon Settings'!R6C10");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(ProjectWorkbookTest, SuccessorFindsNoHeaderBeyondColumnZ) {
  Ref<ph::Worksheet> settings = MakeProject();
  settings->Range(Variant("A1:K5"))->ClearContents();
  // Column AA is the first one after Z. The neighbours move along with the header, so its column
  // is the one thing that rules it out.
  ph::FillSheet(*settings, "AA1 = Ticker\nAA2 = " + Param("I2") + "\nAB1 = " + Param("J1") + "\n");
  book_->Names()->Item(Variant(kRangeDataSourceName))->Delete();  // one name missing is enough
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->Successor());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(3));
}

TEST_F(ProjectWorkbookTest, SuccessorRefusesANameThatLostItsCell) {
  Ref<ph::Worksheet> settings = MakeProject();
  // The ticker name in row 1 survives, so the refusal comes from the other name alone: it still
  // exists, but no longer leads to a cell.
  settings->Range(Variant("H2"))->EntireRow()->Delete();  // the data-source name refers to #REF!
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->Successor());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(3));
}

// Starts from the US settings and changes order, separator and leading zeros, the latter for day
// and month together; the four-digit year stays.
pr::RegionalSettings Pattern(pr::DateOrder order, char separator, bool leading_zeros) {
  pr::RegionalSettings s = pr::RegionalSettings::EnglishUS();
  s.dateOrder = order;
  s.dateSeparator = separator;
  s.dayLeadingZero = s.monthLeadingZero = leading_zeros;
  return s;
}

pr::RegionalSettings TwoDigitYears() {
  pr::RegionalSettings s = pr::RegionalSettings::EnglishUS();
  s.SetShortDatePattern("dd/mm/yy");
  return s;
}

TEST_F(ProjectWorkbookTest, DatePatternUnderEachRegionalShortDate) {
  struct Case {
    pr::RegionalSettings settings;
    const char* pattern;
  };
  const Case cases[] = {
      {pr::RegionalSettings::EnglishUS(), "mm/dd/yyyy"},
      {pr::RegionalSettings::German(), "dd.mm.yyyy"},
      {Pattern(pr::DateOrder::YMD, '-', true), "yyyy-mm-dd"},
      {TwoDigitYears(), "dd/mm/yy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // In force for this pass only, so one case's settings do not leak into the next.
    pr::ScopedRegional regional(c.settings);
    controller_->SetCorrectDateFormat();
    // The pattern is kept twice: as text in B2 and as the number format of J2 and K2, the template
    // cells that become B2 and C2 of a new project.
    EXPECT_EQ(Param("B2"), c.pattern);
    EXPECT_EQ(pa::CStr(Parameters().Range(Variant("J2"))->NumberFormat()), c.pattern);
    EXPECT_EQ(pa::CStr(Parameters().Range(Variant("K2"))->NumberFormat()), c.pattern);
  }
}

TEST_F(ProjectWorkbookTest, DatePatternFailuresArePassedOverSilently) {
  // Takes away the sheet the pattern is written to, so the write has to fail. No answer is queued,
  // and the empty history shows that no box came up.
  Parameters().SetName("Renamed");
  controller_->SetCorrectDateFormat();
  EXPECT_TRUE(script_.History().empty());
}

}  // namespace
}  // namespace massivo::testing
