// The ticker record editor: the property list it builds from the data sources, the check and
// the record it appends, its messages, and the Tag protocol with the owner's range pick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_support.h"
#include "platform/automation/convert.h"
#include "platform/ui/errors.h"

namespace massivo::testing {
namespace {

using Texts = std::vector<std::string>;

// The default flags of 1 are enough for the editor to offer the source; a case that needs other
// bits passes its own.
Ref<FakeSource> Source(std::string name, std::vector<FakeParameterDef> parameters, std::int32_t flags = 1) {
  return pa::MakeRef<FakeSource>(std::move(name), flags, std::move(parameters));
}

// The sources of the check's cases: a DDE-like source, one with an adjustment flag, one with
// an exchange, a plain one, and two the editor offers or not by their price-data bits.
std::vector<Ref<FakeSource>> CaseSources() {
  // The order matters, since the editor's list is compared with it entry by entry. The flags 1, 1
  // | 2, 32 and 64 get a source offered, while NEWS with 2 alone is left out. BAD has three faulty
  // values, one beneath the other, so that the order of the check shows.
  return {
      Source("X", {{"SERVICE", kString, Variant("S"), {}},
                   {"TOPIC", kString, Variant("T"), {}},
                   {"ITEM", kString, Variant("I"), {}},
                   {"PERIOD", kNumber, Variant("5"), {}},
                   {"TYPE", kList, Variant("2"), {"1", "2", "3"}}}),
      Source("ADJ", {{"TICKER", kString, Variant("ibm"), {}}, {"ADJUST VALUES", kBool, Variant("True"), {}}}),
      Source("EXC", {{"EXCHANGE", kString, Variant("NYSE"), {}}, {"TICKER", kString, Variant("0700"), {}}},
             64),
      Source("PLAIN", {{"TICKER", kString, Variant("msft"), {}}}, 1 | 2),
      Source("NEWS", {{"TICKER", kString, Variant("x"), {}}}, 2),
      Source("DIVS", {{"TICKER", kString, Variant("ko"), {}}}, 32),
      Source("BAD", {{"TICKER", kString, Variant(""), {}},
                     {"PERIOD", kNumber, Variant("x"), {}},
                     {"COUNT", kNumber, Variant(""), {}}}),
      Source("DATED", {{"STARTDATE", kDate, Variant("12/31/2005 12:00:00 AM"), {}},
                       {"ENDDATE", kDate, Variant("1/2/5 10:00"), {}},
                       {"NOTE", 6, Variant("kept out"), {}}}),
  };
}

// Entry 0 is grid row 1, as row 0 holds the column titles. Headings stand in brackets, other rows
// as caption=value, and the "(none)" row has an empty caption.
const Texts kNoSource = {
    "[ Source]",          "=(none)",        "[.Data]",          "DataLocation=", "DataBeginning=",
    "DataDirection=",     "[.Data Fields]", "Data=True",        "Time=True",     "Open Price=True",
    "High Price=True",    "Low Price=True", "Close Price=True", "Volume=True",   "Open Interest=True",
    "Adjusted Close=True"};

class FrmMasterTest : public EditorTest {};

// Covers the state right after loading, then inserts without touching anything. Script actions and
// Inspect bodies are queued first and run while ShowRefEditInterface shows the form, so the order
// of these lines is the order of the user's events.
TEST_F(FrmMasterTest, AfterLoadingTheNoSourceChoiceWithNineFieldsOn) {
  UseFakeSources(CaseSources());
  Ref<ph::Worksheet> settings = MakeProject();
  Inspect([&] {
    std::vector<std::string> entries;
    for (int i = 0; i < Editor().ComDataSource.ListCount(); ++i)
      entries.push_back(Editor().ComDataSource.List(i));
    EXPECT_EQ(entries,
              (Texts{"(none)", "X", "ADJ", "EXC", "PLAIN", "DIVS", "BAD", "DATED"}));  // NEWS: no such bit
    EXPECT_EQ(Editor().ComDataSource.ListIndex(), 0);
    EXPECT_EQ(GridLines(), kNoSource);
    EXPECT_EQ(RecordAt(2).Kind, kKindNone);
    EXPECT_EQ(Grid().Row(), 2);
    EXPECT_EQ(Grid().Col(), 3);
    EXPECT_EQ(Editor().Caption(), "Massivon Wizard");
    EXPECT_EQ(Grid().TextMatrix(0, 2), "Property");
    EXPECT_EQ(Grid().TextMatrix(0, 3), "Value");
    EXPECT_EQ(Grid().ColWidth(0), 230);
    // Column 1 has no width but is not empty: it holds the name of a row's group, such as ".Data
    // Fields".
    EXPECT_EQ(Grid().ColWidth(1), 0);
    EXPECT_EQ(Grid().ColWidth(2), 1530);
  });
  script_.Press("cmdInsert");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  // An empty queue proves that the Inspect bodies really ran; without this a skipped one would
  // pass unnoticed.
  EXPECT_EQ(script_.Pending(), 0u);
  // Inserting with no source chosen is accepted: eight cells stay blank and the ninth lists the
  // codes of the nine fields that are on. Row 3 is the first free row of the new project's table.
  EXPECT_EQ(TableRow(*settings, 3), (Texts{"", "", "", "", "", "", "", "", "D;T;O;H;L;C;V;OI;A"}));
}

// Appends five records in one showing of the editor. cmdInsertNew writes and leaves the form open
// for the next record; cmdInsert writes and closes it. What is typed for one record therefore
// carries over to the following ones unless a change of source resets it.
TEST_F(FrmMasterTest, TheCheckBuildsTheRecordFromTheRows) {
  UseFakeSources(CaseSources());
  Ref<ph::Worksheet> settings = MakeProject();
  // Row 3: the DDE-like source, every field on.
  script_.Choose("ComDataSource", "X").Press("cmdInsertNew");
  // Row 4: the adjustment flag off, only High and Low on, a data location and direction.
  script_.Choose("ComDataSource", "ADJ");
  Type("ADJUST VALUES", "False");
  // Seven of the nine fields go off, so High and Low remain and the field cell reads "H;L".
  for (const char* field :
       {"Data", "Time", "Open Price", "Close Price", "Volume", "Open Interest", "Adjusted Close"})
    Type(field, "False");
  Type("DataLocation", "IBM");
  Type("DataDirection", "FBT");
  script_.Press("cmdInsertNew");
  // Row 5: the flag on again; no data field on.
  Type("ADJUST VALUES", "True");
  for (const char* field : {"High Price", "Low Price"}) Type(field, "False");
  script_.Press("cmdInsertNew");
  // Row 6: an exchange and a ticker of digits. Row 7: a plain source.
  script_.Choose("ComDataSource", "EXC").Press("cmdInsertNew");
  script_.Choose("ComDataSource", "PLAIN").Press("cmdInsert");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
  // With no TICKER parameter, ITEM supplies the ticker "I" and also stays in the argument list.
  // The arguments follow the order of the parameters: S, T, I, 5, 2.
  EXPECT_EQ(TableRow(*settings, 3),
            (Texts{"I", "", "", "", "", "", "", "X(S;T;I;5;2)", "D;T;O;H;L;C;V;OI;A"}));
  // The Bool flag is written as words, its caption with "NO " in front when False. The ticker
  // "ibm" comes out in upper case and is not repeated in the parentheses.
  EXPECT_EQ(TableRow(*settings, 4),
            (Texts{"IBM", "", "", "", "FBT", "IBM", "", "ADJ(NO ADJUST VALUES)", "H;L"}));
  EXPECT_EQ(TableRow(*settings, 5), (Texts{"IBM", "", "", "", "FBT", "IBM", "", "ADJ(ADJUST VALUES)", ""}));
  EXPECT_EQ(TableRow(*settings, 6),
            (Texts{"0700", "", "", "", "FBT", "IBM", "", "EXC(NYSE)", "D;T;O;H;L;C;V;OI;A"}));
  // TICKER is the one parameter of PLAIN, so nothing is left for an argument list and the
  // parentheses are dropped.
  EXPECT_EQ(TableRow(*settings, 7),
            (Texts{"MSFT", "", "", "", "FBT", "IBM", "", "PLAIN", "D;T;O;H;L;C;V;OI;A"}));
  EXPECT_TRUE(settings->Cells(6, 1)->Value().IsString());  // kept as text, not 700
}

// The check runs from the top row down and stops at the first fault: it shows one message, puts
// the cursor on the faulty value and leaves the form open. Mending one row therefore brings up the
// next: TICKER, PERIOD, COUNT, DataBeginning.
TEST_F(FrmMasterTest, TheUpperBadRowDecidesAndNothingIsWritten) {
  UseFakeSources(CaseSources());
  Ref<ph::Worksheet> settings = MakeProject();
  // The answer is queued after the press because the message box opens while the press is being
  // handled.
  script_.Choose("ComDataSource", "BAD").Press("cmdInsert").Answer(pu::vbOK);
  Inspect([&] {
    EXPECT_EQ(Grid().Row(), RowOf("TICKER"));  // the empty text is the upper fault
    EXPECT_EQ(Grid().Col(), 3);
    EXPECT_EQ(Editor().ActiveControl(), &Grid());
  });
  Type("TICKER", "IBM");
  script_.Press("cmdInsert").Answer(pu::vbOK);
  Inspect([&] { EXPECT_EQ(Grid().Row(), RowOf("PERIOD")); });
  Type("PERIOD", "10");
  // An empty Number parameter is no number: 67, not 61.
  script_.Press("cmdInsert").Answer(pu::vbOK);
  Type("COUNT", "3");
  // The source rows are now in order, so the check gets as far as the data rows, where a text that
  // is no range address gives message 11.
  Type("DataBeginning", "junk");
  script_.Press("cmdInsert").Answer(pu::vbOK);
  Inspect([&] { EXPECT_EQ(Grid().Row(), RowOf("DataBeginning")); });
  script_.Press("cmdCancel");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);
  const std::vector<pu::Shown> boxes = Boxes();
  // Stops the test here on a wrong count, as the lines below index the boxes.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].prompt, Message(61, "TICKER"));
  EXPECT_EQ(boxes[1].prompt, Message(67, "PERIOD"));
  EXPECT_EQ(boxes[2].prompt, Message(67, "COUNT"));
  EXPECT_EQ(boxes[3].prompt, Message(11, "DataBeginning"));
  EXPECT_EQ(boxes[0].caption, "Massivon");
  // Nine blank cells: none of the four refused inserts left even part of a record.
  EXPECT_EQ(TableRow(*settings, 3), Texts(9, ""));
}

// Going from X to DIVS shrinks the Source group from five rows to one, so the headings below it
// move up. The collapsed state has to follow the group and not the row number.
TEST_F(FrmMasterTest, AChangeOfSourceKeepsTheDataRowsAndTheCollapsedGroups) {
  UseFakeSources(CaseSources());
  MakeProject();
  script_.Choose("ComDataSource", "X");
  Type("DataLocation", "IBM");
  Type("Data", "False");
  // Collapse the Source and the Data Fields groups.
  script_.DoubleClickCell("VSFlexGrid1", 1, 3);
  Inspect([&] { EXPECT_EQ(Grid().IsCollapsed(1), pu::flexOutlineCollapsed); });
  script_.Do("collapse the fields", [&](pu::Form&) {
    // The heading's row depends on the number of source parameters, so it is looked up by its
    // group name: row 11 with X, row 7 with DIVS.
    for (int r = 1; r < Grid().Rows(); ++r)
      if (Grid().IsSubtotal(r) && Grid().TextMatrix(r, 1) == ".Data Fields") Grid().UserDblClickCell(r, 3);
  });
  script_.Choose("ComDataSource", "DIVS");
  Inspect([&] {
    // DataLocation keeps its "IBM", but Data is True again although it was switched off: a change
    // of source restores the field rows.
    EXPECT_EQ(GridLines(), (Texts{"[ Source]", "TICKER=ko", "[.Data]", "DataLocation=IBM", "DataBeginning=",
                                  "DataDirection=", "[.Data Fields]", "Data=True", "Time=True",
                                  "Open Price=True", "High Price=True", "Low Price=True", "Close Price=True",
                                  "Volume=True", "Open Interest=True", "Adjusted Close=True"}));
    EXPECT_EQ(Grid().IsCollapsed(1), pu::flexOutlineExpanded);  // the Source group shows
    EXPECT_EQ(Grid().IsCollapsed(3), pu::flexOutlineExpanded);
    // Collapsed at row 11 before the change and still collapsed at row 7 after it, with its first
    // field in row 8 hidden.
    EXPECT_EQ(Grid().IsCollapsed(7), pu::flexOutlineCollapsed);
    EXPECT_TRUE(Grid().RowHidden(8));
    EXPECT_EQ(Grid().Row(), 2);
  });
  script_.Press("cmdCancel");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(FrmMasterTest, DateParametersShowTheirDateWithoutTheTime) {
  UseFakeSources(CaseSources());
  MakeProject();
  script_.Choose("ComDataSource", "DATED").Press("cmdCancel");
  // The grid can be read after the call returns, since the form is hidden but still loaded.
  controller_->ShowRefEditInterface();
  // The blank stands at position 11, behind a ten-character date, and the time after it is cut
  // off.
  EXPECT_EQ(Grid().TextMatrix(RowOf("STARTDATE"), 3), "12/31/2005");
  EXPECT_EQ(Grid().TextMatrix(RowOf("ENDDATE"), 3), "1/2/5 10:00");  // its blank stands at 6
  EXPECT_EQ(RecordAt(RowOf("STARTDATE")).Kind, kKindDate);
  EXPECT_EQ(RecordAt(RowOf("NOTE")).Kind, kKindNone);  // a type the editor has no editor for
  // The row is listed, but its default "kept out" is not shown.
  EXPECT_EQ(Grid().TextMatrix(RowOf("NOTE"), 3), "");
}

// Uses the sources of UseServers instead of the fakes. For this source the nine data fields shrink
// to two.
TEST_F(FrmMasterTest, YahooDividendsLeaveTheDateAndTheDividends) {
  UseServers();
  MakeProject();
  script_.Choose("ComDataSource", "YAHOODIVIDENDS").Press("cmdCancel");
  controller_->ShowRefEditInterface();
  EXPECT_EQ(script_.Pending(), 0u);
  std::vector<std::string> fields, sources;
  for (int r = 1; r < Grid().Rows(); ++r) {
    // Headings are passed over so that the two lists hold property captions alone.
    if (Grid().IsSubtotal(r)) continue;
    // Group names are compared exactly, with the leading dot here and the leading blank of "
    // Source" below.
    if (RecordAt(r).Category == ".Data Fields") fields.push_back(Grid().TextMatrix(r, 2));
    if (RecordAt(r).Category == " Source") sources.push_back(Grid().TextMatrix(r, 2));
  }
  EXPECT_EQ(fields, (Texts{"Data", "Dividends"}));
  EXPECT_EQ(sources, (Texts{"TICKER", "STARTDATE", "ENDDATE"}));
  const std::string start = Grid().TextMatrix(RowOf("STARTDATE"), 3);
  // The default date is not fixed by this test, so its form is checked instead: no time part, and
  // readable as a date.
  EXPECT_EQ(start.find(' '), std::string::npos) << start;
  EXPECT_TRUE(pa::IsDate(Variant(start))) << start;
  // The manager's sources are offered but the DDE-only ones; YAHOOHIST is there.
  bool yahoo = false;
  for (int i = 0; i < Editor().ComDataSource.ListCount(); ++i)
    yahoo |= Editor().ComDataSource.List(i) == "YAHOOHIST";
  EXPECT_TRUE(yahoo);
}

// Follows one loaded form through three showings: closed by its frame, hidden for a range pick,
// then inserted. Values typed in the first showing must still be there in the last.
TEST_F(FrmMasterTest, TheTagTellsTheOwnerWhyTheEditorHid) {
  UseFakeSources(CaseSources());
  Ref<ph::Worksheet> settings = MakeProject();
  // The close box hides the form; it stays loaded with its values.
  script_.Choose("ComDataSource", "PLAIN");
  Type("DataBeginning", "B5");
  script_.CloseByFrame();
  // The frame's close box reports the same "CLOSE" as the Cancel button.
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  EXPECT_TRUE(Editor().IsLoaded());
  EXPECT_FALSE(Editor().IsShown());
  // Without a pick under way, a handed address changes nothing.
  controller_->RefEditInputs("C9");
  // RefEditInputs takes an address only after the editor has hidden with "DATABEGINNING"; the last
  // Tag was "CLOSE", so "C9" is dropped.
  EXPECT_EQ(Grid().TextMatrix(RowOf("DataBeginning"), 3), "B5");
  // The cell button asks for a range pick.
  script_.ClickCell("VSFlexGrid1", RowOf("DataBeginning"), 3).PressCellButton("VSFlexGrid1");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "DATABEGINNING");
  // Called without an argument it returns the present text of the cell, from which the pick can
  // start.
  EXPECT_EQ(controller_->RefEditInputs(), "B5");
  controller_->RefEditInputs("Sheet1!$B$3:$E$40");
  // Of a picked block the upper left cell alone is kept: Sheet1!$B$3:$E$40 becomes Sheet1!$B$3.
  EXPECT_EQ(Grid().TextMatrix(RowOf("DataBeginning"), 3), "Sheet1!$B$3");
  // The shown text and the row's stored value must change together.
  EXPECT_EQ(pa::CStr(RecordAt(RowOf("DataBeginning")).Value), "Sheet1!$B$3");
  Inspect([&] { EXPECT_EQ(Editor().ComDataSource.Text(), "PLAIN"); });
  script_.Press("cmdInsert");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  // Index 6 is the seventh column, the one for DataBeginning.
  EXPECT_EQ(TableRow(*settings, 3)[6], "Sheet1!$B$3");
  controller_->UnloadfrmMaster();
  EXPECT_FALSE(Editor().IsLoaded());
  // UnloadfrmMaster does not clear the owner itself, so this holds the form to dropping it when it
  // unloads.
  EXPECT_EQ(Editor().Owner(), nullptr);
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FrmMasterTest, MasterMassivoShowsTheEditorOnceAndHelpOpensItsTopic) {
  UseFakeSources(CaseSources());
  MakeProject();
  // With no source chosen, DataBeginning is row 5: heading, "(none)" row, heading, DataLocation,
  // DataBeginning.
  script_.Press("cmdHelp").ClickCell("VSFlexGrid1", 5, 3).PressCellButton("VSFlexGrid1");
  controller_->MasterMassivo();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_FALSE(Editor().IsLoaded());  // a range pick asked for here ends the dialog
  ASSERT_EQ(script_.HelpTopics().size(), 1u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Master_Massivo.htm");
  EXPECT_NE(script_.HelpTopics()[0].file.find("Massivon.CHM"), std::string::npos);
  // A workbook that is no project gets no editor.
  const std::size_t shown = script_.History().size();
  app_->Workbooks()->Add();
  controller_->MasterMassivo();
  EXPECT_EQ(script_.History().size(), shown);
  EXPECT_FALSE(Editor().IsLoaded());
}

}  // namespace
}  // namespace massivo::testing
