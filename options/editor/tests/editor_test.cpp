// The option-chain record editor driven by script: its source list, the rows of a source by
// their parameter types, the checks of Insert, the rows it appends and the range pick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/testing/record_editor_test.h"
#include "options/frm_master.h"
#include "options_test_support.h"

namespace options::testing {
namespace {

// Drives the real editor form through queued script steps and checks what it shows, refuses and
// stores. A test first sets up sources and a project, then queues its steps on script_, and only
// then calls MasterOptions or ShowRefEditInterface, which shows the editor and plays them. Inspect
// steps copy grid contents into locals while the editor is open, because MasterOptions unloads it
// before the expectations run. Stored rows are read from the settings sheet, where ticker rows
// start at row 3.
class EditorTest : public common::testing::RecordEditorTest<OptionsTest, frmMaster, &TheRecordEditor> {
 protected:
  // Cells A..E of a table row.
  std::vector<std::string> TableRow(int row) {
    // Blank cells come back as "", so an unused row compares equal to five empty strings.
    std::vector<std::string> cells;
    Ref<ph::Worksheet> sheet = book_->FindSheet(kSettingsSheet);
    for (int c = 1; c <= 5; ++c) cells.push_back(pa::CStr(sheet->Cells(row, c)->Value()));
    return cells;
  }
  // Stand-ins of the option-chain sources' parameters.
  void UseChainSources() {
    // The parameter sets differ on purpose: INOEXCHANGES has no ticker or item and so cannot pass
    // CheckField, INOOPTIONS adds an exchange to the ticker, CBOE has the ticker alone, and DDE
    // names its underlying ITEM and has a numeric PERIOD.
    UseFakeSources(
        {OptionSource("INOEXCHANGES", {{"EXCHANGE", kList, Variant("NYMEX"), {"NYMEX", "CBOT"}}}),
         OptionSource("INOOPTIONS", {{"EXCHANGE", kList, Variant("NYMEX"), {"NYMEX", "CBOT"}},
                                     {"TICKER", kString, Variant(""), {}}}),
         OptionSource("CBOE", {{"TICKER", kString, Variant(""), {}}}),
         pa::MakeRef<FakeSource>("YAHOOHIST", 1,
                                 std::vector<FakeParameterDef>{{"TICKER", kString, Variant(""), {}}}),
         OptionSource("DDE", {{"SERVICE", kString, Variant(""), {}},
                              {"TOPIC", kString, Variant(""), {}},
                              {"ITEM", kString, Variant(""), {}},
                              {"PERIOD", kNumber, Variant("0"), {}},
                              {"TYPE", kList, Variant("REQUEST"), {"REQUEST", "TIMER", "HOTLINK"}}})});
  }
};

TEST_F(EditorTest, TheListOffersTheOptionChainSourcesOfTheRealManager) {
  UseServers();
  MakeProject();
  std::vector<std::string> entries;
  // The list has to be copied while the editor is showing; after MasterOptions returns the form is
  // unloaded.
  Inspect([&] {
    for (int i = 0; i < Editor().ComDataSource.ListCount(); ++i)
      entries.push_back(Editor().ComDataSource.List(i));
  });
  script_.Press("cmdCancel");
  controller_->MasterOptions();
  // The no-source text comes first, followed by the sources that pass the form's Offers test.
  EXPECT_EQ(entries, (std::vector<std::string>{Param("C2"), "INOEXCHANGES", "INOOPTIONS", "YAHOOOPTIONS",
                                               "CBOE", "DDE"}));
  EXPECT_FALSE(Editor().IsLoaded());  // unloaded after its showing
}

TEST_F(EditorTest, EachParameterTypeGetsItsKind) {
  // Types 6 and 7 have the defaults "x" and "y", yet their rows come out blank and with kKindNone.
  // The two dates differ in form: the full one loses its time in the grid, the short one is shown
  // whole.
  UseFakeSources({OptionSource("S", {{"COUNT", kNumber, Variant("3"), {}},
                                     {"NAME", kString, Variant("n"), {}},
                                     {"KIND", kList, Variant("B"), {"A", "B"}},
                                     {"START", kDate, Variant("01/05/2008 10:00:00"), {}},
                                     {"SHORT", kDate, Variant("1/5/8 10:00"), {}},
                                     {"FLAG", kBool, Variant(true), {}},
                                     {"NOTE", 6, Variant("x"), {}},
                                     {"FIELDS", 7, Variant("y"), {}}})});
  MakeProject();
  script_.Choose("ComDataSource", "S");
  std::vector<std::string> lines;
  std::vector<std::int16_t> kinds;
  Inspect([&] {
    lines = GridLines();
    for (const char* name :
         {"COUNT", "NAME", "KIND", "START", "FLAG", "NOTE", "FIELDS", "Data Location", "Data Beginning"})
      kinds.push_back(RecordAt(RowOf(name)).Kind);
  });
  script_.Press("cmdCancel");
  controller_->MasterOptions();
  // The Source group stands above the Data group, although InitPropertyList adds the Data rows
  // first.
  EXPECT_EQ(lines, (std::vector<std::string>{"[ Source]", "COUNT=3", "NAME=n", "KIND=B", "START=01/05/2008",
                                             "SHORT=1/5/8 10:00", "FLAG=True", "NOTE=", "FIELDS=", "[.Data]",
                                             "Data Location=", "Data Beginning="}));
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{common::kKindNumber, common::kKindText, common::kKindList,
                                              common::kKindDate, common::kKindBool, common::kKindNone,
                                              common::kKindNone, common::kKindText, common::kKindRange}));
}

TEST_F(EditorTest, InsertRefusesTheFirstBadRowAndSelectsItsValue) {
  UseFakeSources({OptionSource("S", {{"COUNT", kNumber, Variant("3"), {}},
                                     {"TICKER", kString, Variant(""), {}},
                                     {"NOTE", 6, Variant(""), {}}}),
                  OptionSource("T", {{"TICKER", kString, Variant("ibm"), {}}})});
  MakeProject();
  struct Case {
    const char* source;
    std::vector<std::pair<std::string, std::string>> typed;
    int message;
    const char* named;  // the row refused
  };
  // Each case gets one row further through CheckField: "abc" fails the numeric test at COUNT, the
  // untouched 3 passes and the empty TICKER stops it, a filled TICKER lets it reach NOTE, and
  // source T has only good source rows, so the unresolvable address is what fails.
  const Case cases[] = {{"S", {{"COUNT", "abc"}}, 17, "COUNT"},
                        {"S", {}, 11, "TICKER"},
                        {"S", {{"TICKER", "ibm"}}, 11, "NOTE"},  // a Text parameter has no value to give
                        {"T", {{"Data Beginning", "junk"}}, 11, "Data Beginning"}};
  for (const Case& c : cases) {
    script_.Choose("ComDataSource", c.source);
    for (const auto& [caption, text] : c.typed) Type(caption, text);
    // The refusal shows a message box, so its answer is queued together with the button press.
    script_.Press("cmdInsert").Answer(pu::vbOK);
    // The start values of selected and row differ, so the comparison below fails if the Inspect
    // step never runs.
    int selected = -1;
    int row = -2;
    int col = -1;
    Inspect([&, named = std::string(c.named)] {
      selected = Grid().Row();
      col = Grid().Col();
      row = RowOf(named);
    });
    // A refused Insert leaves the editor open; Cancel ends the showing, and the unloading that
    // follows lets the next case start from the source's defaults, with COUNT at 3 again.
    script_.Press("cmdCancel");
    const std::size_t before = Boxes().size();
    controller_->MasterOptions();
    ASSERT_EQ(Boxes().size(), before + 1) << c.named;
    EXPECT_EQ(Boxes().back().prompt, Message(c.message, c.named)) << c.named;
    EXPECT_EQ(selected, row) << c.named;
    // Column 3 holds the values, so the user can correct the refused entry at once.
    EXPECT_EQ(col, 3);
    EXPECT_EQ(TableRow(3)[0], "") << "nothing stored";
  }
}

TEST_F(EditorTest, InsertedRowsLandInTheTable) {
  UseChainSources();
  MakeProject();
  // Only queues steps; nothing is inserted until MasterOptions plays them. cmdInsertNew keeps the
  // editor open, which lets four records go through one showing.
  auto fill = [&](const char* source, const std::vector<std::pair<std::string, std::string>>& values) {
    script_.Choose("ComDataSource", source);
    for (const auto& [caption, text] : values) Type(caption, text);
    script_.Press("cmdInsertNew");
  };
  fill("CBOE", {{"TICKER", "ibm"}, {"Data Location", "IBM Chain"}, {"Data Beginning", "A1"}});
  fill("INOOPTIONS", {{"TICKER", "cl"}});  // the exchange NYMEX as given
  fill("DDE", {{"SERVICE", "S"}, {"TOPIC", "T"}, {"ITEM", "I"}});
  // No row of this source fills the ticker, so each row passes its own check and the record is
  // refused at the end for want of an underlying.
  fill("INOEXCHANGES", {});
  // Answers the one message box of the run, raised by the INOEXCHANGES insert just queued.
  script_.Answer(pu::vbOK);
  script_.Press("cmdCancel");
  controller_->MasterOptions();
  EXPECT_EQ(TableRow(3), (std::vector<std::string>{"IBM", "", "IBM Chain", "A1", "CBOE"}));
  // Location and beginning were typed for the first record only; the Data rows keep them through
  // each change of source. The underlying is stored in upper case, so "cl" becomes "CL".
  EXPECT_EQ(TableRow(4), (std::vector<std::string>{"CL", "", "IBM Chain", "A1", "INOOPTIONS(NYMEX)"}));
  // PERIOD and TYPE were not typed, so their defaults 0 and REQUEST fill the last two places.
  EXPECT_EQ(TableRow(5), (std::vector<std::string>{"I", "", "IBM Chain", "A1", "DDE(S;T;I;0;REQUEST)"}));
  EXPECT_EQ(TableRow(6), (std::vector<std::string>{"", "", "", "", ""}));  // INOEXCHANGES refused
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(11, "Underline Ticker"));
}

TEST_F(EditorTest, AScriptThatCannotGoOnSaysWhy) {
  UseChainSources();
  MakeProject();
  struct Case {
    const char* what;
    std::function<void()> script;
    std::vector<std::string> named;  // what the failure's text names
  } cases[] = {
      // A list value in another letter case fits no entry of the exchange list.
      {"a list value in lower case",
       [&] {
         script_.Choose("ComDataSource", "INOOPTIONS");
         // Row 1 is the "[ Source]" heading, so row 2 is EXCHANGE, the first parameter; column 3
         // is its value.
         script_.EditCell("VSFlexGrid1", 2, 3, "nymex");
       },
       {"VSFlexGrid1", "\"nymex\"", "\"NYMEX\", \"CBOT\""}},
      // Insert refused (no underlying), then the script ends with the editor still open.
      {"a refused Insert at the script's end",
       [&] {
         script_.Choose("ComDataSource", "CBOE");
         script_.Press("cmdInsert").Answer(pu::vbOK);
       },
       {"frmMaster", "Strikivo Wizard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script();
    std::string text;
    try {
      controller_->MasterOptions();
    } catch (const pa::Error& e) {
      // The error has been caught here, so the shared error object is cleared before the next case
      // runs.
      pa::Err().Clear();
      EXPECT_EQ(e.Number(), kComponentFailure);
      EXPECT_EQ(e.Source(), "Options.COptions.MasterOptions");
      text = e.Description();
    }
    // A search limited to position 0 tests for the prefix. If nothing was thrown, text is still
    // empty and this fails too.
    EXPECT_EQ(text.rfind("COptions component failure: ", 0), 0u) << text;
    for (const std::string& part : c.named) EXPECT_NE(text.find(part), std::string::npos) << text;
    // The failure can leave the editor open, so it is unloaded before the next case queues its
    // script.
    pu::Unload(Editor());
  }
}

TEST_F(EditorTest, AnotherSourceKeepsTheDataRows) {
  UseChainSources();
  MakeProject();
  // The location is typed under CBOE and looked for under INOOPTIONS: the source rows must be
  // replaced while "Chains" stays.
  script_.Choose("ComDataSource", "CBOE");
  Type("Data Location", "Chains");
  script_.Choose("ComDataSource", "INOOPTIONS");
  std::vector<std::string> lines;
  Inspect([&] { lines = GridLines(); });
  script_.Press("cmdCancel");
  controller_->MasterOptions();
  EXPECT_EQ(lines, (std::vector<std::string>{"[ Source]", "EXCHANGE=NYMEX", "TICKER=", "[.Data]",
                                             "Data Location=Chains", "Data Beginning="}));
}

TEST_F(EditorTest, TheRangeButtonHandsThePickToTheHostAndBack) {
  UseChainSources();
  MakeProject();
  script_.Choose("ComDataSource", "CBOE");
  Type("Data Beginning", "B2");
  // Closing by the frame ends the showing but keeps the form loaded, which is why the grid can be
  // read and RowOf called between the showings below.
  script_.CloseByFrame();
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  controller_->RefEditInputs("Z9");  // no pick under way: nothing changes
  EXPECT_EQ(Grid().TextMatrix(RowOf("Data Beginning"), 3), "B2");
  script_.ClickCell("VSFlexGrid1", RowOf("Data Beginning"), 3).PressCellButton("VSFlexGrid1");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "DATABEGINNING");
  EXPECT_EQ(controller_->RefEditInputs(), "B2");  // the value when the button was pressed
  // Only the part before the first ":" is handed over, so "Sheet1!B5:D9" becomes "Sheet1!B5".
  controller_->RefEditInputs("Sheet1!B5:D9");
  std::string shown;
  std::string source;
  // Runs in the third showing, after the pick was handed back, and so sees the new address along
  // with the source chosen in the first.
  Inspect([&] {
    shown = Grid().TextMatrix(RowOf("Data Beginning"), 3);
    source = Editor().ComDataSource.Text();
  });
  script_.Press("cmdCancel");
  EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
  EXPECT_EQ(shown, "Sheet1!B5");
  EXPECT_EQ(source, "CBOE");  // shown again as it was left
  // Unlike MasterOptions, this way of showing leaves the form loaded after Cancel until
  // UnloadfrmMaster is called.
  EXPECT_TRUE(Editor().IsLoaded());
  controller_->UnloadfrmMaster();
  EXPECT_FALSE(Editor().IsLoaded());
  // No step may be left over; one still queued would mean a showing ended before its script did.
  EXPECT_EQ(script_.Pending(), 0u);
}

}  // namespace
}  // namespace options::testing
