// The data-source chooser as its callers use it: the owner, the asset kind and the incoming
// data-source text set, the window shown modally, the text read back; what the list offers for
// each kind, what the grid shows for the incoming text, the checks at OK and the other ways out.
#include <string>
#include <utility>
#include <vector>

#include "select_ds_support.h"

namespace hdvo::testing {
namespace {

using SelectDataSource = ChooserTest;

// The script is filled before `Run`, because the modal show plays the queued actions and returns
// only when one of them closes the window. Exit hands back the incoming text as it came.
TEST_F(SelectDataSource, ShownModallyItHandsTheTextBack) {
  script_.Press("cmdExit");
  EXPECT_EQ(Run(Param("J2"), "DDE(QSERVER;QUOTES;IBM;10;TIMER)"), "DDE(QSERVER;QUOTES;IBM;10;TIMER)");
}

// Each case drives one whole showing of the chooser, from incoming text to returned text, and
// compares three results: the grid at opening, the text handed back and the message boxes in
// order.
TEST_F(SelectDataSource, TheTextReadTheRowsShownAndTheTextHandedBack) {
  const std::string none = Param("X2");
  const std::string dde = "DDE(QSERVER;QUOTES;IBM;10;TIMER)";
  const std::vector<std::string> dde_rows = {"[ Source]", "SERVICE=QSERVER", "TOPIC=QUOTES",
                                             "ITEM=IBM",  "PERIOD=10",       "TYPE=TIMER"};
  struct Asked {
    // The message number, then the two texts filled into it; `Message` builds the expected prompt
    // from all three.
    int id;
    std::string a1, a2;
  };
  const struct Case {
    const char* what;
    const char* kind;  // the cell of the asset-kind text
    std::string text;
    int answer;  // to message 99; 0 when none comes
    // Grid row and the text typed into its value column, applied after the opening rows have been
    // read.
    std::vector<std::pair<int, std::string>> edits;
    // Buttons pressed in order; "frame" is the close box, "vbOK" answers a message.
    std::vector<std::string> finish;
    std::vector<std::string> rows;  // the grid when the window opened
    std::string back;
    // The complete list of boxes for the case, so an empty list also proves that none came.
    std::vector<Asked> messages;
  } cases[] = {
      {"an empty text", "J2", "", 0, {}, {"cmdOK"}, {"[ Source]", "=" + none}, "", {}},
      {"the no-source text", "J2", none, 0, {}, {"cmdOK"}, {"[ Source]", "=" + none}, none, {}},
      {"a source the kind lacks, Yes",
       "J5",
       "yahoorealtime",
       pu::vbYes,
       {},
       {"cmdOK"},
       {"[ Source]", "=" + none},
       none,
       {{99, "yahoorealtime", none}}},
      {"a source the kind lacks, No",
       "J5",
       "yahoorealtime",
       pu::vbNo,
       {},
       {},
       {},
       "yahoorealtime",
       {{99, "yahoorealtime", none}}},
      {"an exchange",
       "J5",
       "INOSNAPSHOT(NYMEX)",
       0,
       {},
       {"cmdOK"},
       {"[ Source]", "EXCHANGE=NYMEX"},
       "INOSNAPSHOT(NYMEX)",
       {}},
      {"the DDE form", "J2", dde, 0, {}, {"cmdOK"}, dde_rows, dde, {}},
      {"two DDE fields",
       "J2",
       "DDE(QSERVER;QUOTES)",
       0,
       {},
       {"cmdOK", "vbOK", "cmdExit"},
       {"[ Source]", "SERVICE=QSERVER", "TOPIC=QUOTES", "ITEM=", "PERIOD=0", "TYPE=HOTADVISE"},
       "DDE(QSERVER;QUOTES)",
       {{95, "ITEM", ""}}},
      {"nested brackets",
       "J5",
       "INOSNAPSHOT(A(B))",
       0,
       {},
       {"cmdOK", "vbOK", "cmdExit"},
       {"[ Source]", "EXCHANGE="},
       "INOSNAPSHOT(A(B))",
       {{95, "EXCHANGE", ""}}},
      {"fields for a source without DDE rows",
       "J5",
       "INOSNAPSHOT(A;B)",
       0,
       {},
       {"cmdExit"},
       {"[ Source]", "EXCHANGE="},
       "INOSNAPSHOT(A;B)",
       {}},
      {"a date without a value",
       "J6",
       "UNDATED",
       0,
       {},
       {"cmdOK", "vbOK", "cmdExit"},
       {"[ Source]", "EXCHANGE="},
       "UNDATED",
       {{95, "EXCHANGE", ""}}},
      {"a source without an exchange row",
       "J2",
       "YAHOOREALTIME",
       0,
       {},
       {"cmdOK"},
       {"[ Source]", "=YAHOOREALTIME"},
       "YAHOOREALTIME",
       {}},
      {"a period that is no number",
       "J2",
       dde,
       0,
       {{kPeriodRow, "ten"}},
       {"cmdOK", "vbOK", "cmdExit"},
       dde_rows,
       dde,
       {{16, "PERIOD", ""}}},
      {"an emptied service",
       "J2",
       dde,
       0,
       {{kServiceRow, ""}},
       {"cmdOK", "vbOK", "cmdExit"},
       dde_rows,
       dde,
       {{95, "SERVICE", ""}}},
      {"values go in as they stand",
       "J2",
       dde,
       0,
       {{kItemRow, "A;B)"}},
       {"cmdOK"},
       dde_rows,
       "DDE(QSERVER;QUOTES;A;B);10;TIMER)",
       {}},
      {"Cancel", "J2", dde, 0, {{kItemRow, "MSFT"}}, {"cmdCancel"}, dde_rows, none, {}},
      {"Exit", "J2", dde, 0, {{kItemRow, "MSFT"}}, {"cmdExit"}, dde_rows, dde, {}},
      {"the close box", "J2", dde, 0, {{kItemRow, "MSFT"}}, {"frame"}, dde_rows, dde, {}},
  };
  // The cases share one dialog and one script, so each must use up its queue; `Run` checks that
  // nothing is left pending.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script's history grows from case to case. Its length here lets `Prompts` return only the
    // boxes of this case.
    const std::size_t seen = script_.History().size();
    // Message 99 comes before the window can be looked at, so its answer must be first in the
    // queue.
    if (c.answer) script_.Answer(c.answer);
    std::vector<std::string> rows;
    // With No to message 99 the window never opens, so no look may be queued: it would stay
    // pending. `rows` then stays empty, as that case expects.
    if (!c.finish.empty()) Inspect([&] { rows = GridLines(); });
    for (const auto& [row, text] : c.edits) script_.EditCell("VSFlexGrid1", row, 3, text);
    // A refused OK leaves the window open, which is why those cases go on with "vbOK" for the
    // message and "cmdExit" to get out. Exit then returns the incoming text, not the edited one.
    for (const std::string& button : c.finish) {
      if (button == "frame")
        script_.CloseByFrame();
      else if (button == "vbOK")
        script_.Answer(pu::vbOK);
      else
        script_.Press(button);
    }
    EXPECT_EQ(Run(Param(c.kind), c.text), c.back);
    EXPECT_EQ(rows, c.rows);
    std::vector<std::string> expected;
    for (const Asked& m : c.messages) expected.push_back(Message(m.id, m.a1, m.a2));
    EXPECT_EQ(Prompts(seen), expected);
  }
}

// A refused OK must leave a usable window: after "ten" is refused, the same cell takes 20 and the
// next OK hands back the text with 20 in place of 10, the other fields unchanged.
TEST_F(SelectDataSource, AFailedCheckKeepsTheWindowOpenOnTheRow) {
  script_.EditCell("VSFlexGrid1", kPeriodRow, 3, "ten").Press("cmdOK").Answer(pu::vbOK);
  // Queued behind the answer to the message, so it sees the dialog after the check has put the
  // focus on the refused cell.
  Inspect([this] {
    EXPECT_TRUE(Dialog().IsShown());
    EXPECT_EQ(Grid().Row(), kPeriodRow);
    EXPECT_EQ(Grid().Col(), 3);
    EXPECT_EQ(Dialog().ActiveControl(), &Grid());
  });
  script_.EditCell("VSFlexGrid1", kPeriodRow, 3, "20").Press("cmdOK");
  EXPECT_EQ(Run(Param("J2"), "DDE(QSERVER;QUOTES;IBM;10;TIMER)"), "DDE(QSERVER;QUOTES;IBM;20;TIMER)");
}

// The expected names are those of `ChooserSources` in its order, after the no-source text. FLAGGED
// and DATED appear only for J5 and UNDATED only for J6; J7 and J8 get no source at all.
TEST_F(SelectDataSource, TheListFollowsTheKindInTheManagersOrder) {
  const std::string none = Param("X2");
  const std::pair<std::string, std::vector<std::string>> kinds[] = {
      {Param("J2"), {none, "INOSNAPSHOT", "YAHOOREALTIME", "DDE"}},
      {Param("J3"), {none, "INOEXCHANGES", "INOOPTIONS", "DDE"}},
      {Param("J4"), {none, "INOEXCHANGES", "INOOPTIONS", "DDE"}},
      {Param("J5"), {none, "INOSNAPSHOT", "FLAGGED", "DATED", "DDE"}},
      {Param("J6"), {none, "INOSNAPSHOT", "UNDATED", "DDE"}},
      {Param("J8"), {none}},
      {Param("J7"), {none}},
      {"stocks(securities)", {none}},  // compared exactly
  };
  for (const auto& [kind, entries] : kinds) {
    SCOPED_TRACE(kind);
    std::vector<std::string> shown;
    int selected = 0;
    // The entries are copied out while the window is open, since `Run` unloads the dialog before
    // it returns.
    Inspect([&] {
      shown = Entries();
      selected = Dialog().ComDataSource.ListIndex();
    });
    script_.Press("cmdExit");
    Run(kind, "");
    EXPECT_EQ(shown, entries);
    // An empty incoming text selects nothing, not even the no-source entry at index 0.
    EXPECT_EQ(selected, -1);
  }
}

// The window's caption and the list's label are compared with parameter cells, the three buttons
// with fixed words.
TEST_F(SelectDataSource, ItsTextsComeFromTheAddin) {
  Inspect([this] {
    EXPECT_EQ(Dialog().Caption(), Param("E88"));
    EXPECT_EQ(Dialog().lblDadaSource.Caption(), Param("BD2"));
    EXPECT_EQ(Dialog().cmdOK.Caption(), "OK");
    EXPECT_EQ(Dialog().cmdCancel.Caption(), "Cancel");
    EXPECT_EQ(Dialog().cmdExit.Caption(), "Exit");
  });
  script_.Press("cmdExit");
  Run(Param("J2"), "");
}

// The deal dialog's way through: a holding priced by Yahoo gets a DDE feed instead.
TEST_F(SelectDataSource, PickingDDEAndEditingTwoValuesHandsBackItsText) {
  // The choice is made in the open window, after the incoming YAHOOREALTIME has been read. The new
  // rows show the defaults of the DDE source: three empty texts, 0 and HOTADVISE.
  script_.Choose("ComDataSource", "DDE");
  Inspect([this] {
    EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]", "SERVICE=", "TOPIC=", "ITEM=", "PERIOD=0",
                                                     "TYPE=HOTADVISE"}));
  });
  // The three empty values must be filled, as OK refuses an empty one with message 95. PERIOD and
  // TYPE keep their defaults and end the text as "0;HOTADVISE".
  script_.EditCell("VSFlexGrid1", kServiceRow, 3, "QSERVER")
      .EditCell("VSFlexGrid1", kTopicRow, 3, "QUOTES")
      .EditCell("VSFlexGrid1", kItemRow, 3, "IBM")
      .Press("cmdOK");
  EXPECT_EQ(Run(Param("J2"), "YAHOOREALTIME"), "DDE(QSERVER;QUOTES;IBM;0;HOTADVISE)");
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(SelectDataSource, AnotherSourceStartsFromANewSession) {
  script_.EditCell("VSFlexGrid1", kItemRow, 3, "MSFT").Choose("ComDataSource", "INOSNAPSHOT");
  Inspect([this] { EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]", "EXCHANGE="})); });
  // Going back to DDE brings neither the edited MSFT nor the incoming QSERVER, QUOTES and 10: a
  // change of source drops the values, and the rows start from the defaults.
  script_.Choose("ComDataSource", "DDE");
  Inspect([this] {
    EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]", "SERVICE=", "TOPIC=", "ITEM=", "PERIOD=0",
                                                     "TYPE=HOTADVISE"}));
  });
  script_.Press("cmdExit");
  Run(Param("J2"), "DDE(QSERVER;QUOTES;IBM;10;TIMER)");
}

// Unloading releases the owner after the trace is popped: the owner may be the last portfolio
// object, which takes the library's handler with it.
TEST_F(SelectDataSource, UnloadingMayReleaseTheLastPortfolio) {
  script_.Press("cmdExit");
  // The steps of `Run` are written out here because `Run` clears the owner before it unloads, and
  // this test needs the owner still set at that point.
  frmSelectDS_EX& dialog = TheSelectDSDialog();
  dialog.Owner(pf_.get());
  dialog.Active(Param("J2"));
  dialog.DataSourse("DDE(QSERVER;QUOTES;IBM;10;TIMER)");
  dialog.Show(pu::vbModal);
  // With the fixture's reference gone, the dialog's owner is the one that keeps the portfolio
  // alive; the count of 1 confirms it before the unload.
  pf_ = nullptr;
  ASSERT_EQ(LivePortfolios(), 1);
  pu::Unload(dialog);
  EXPECT_EQ(LivePortfolios(), 0);
  EXPECT_FALSE(dialog.IsLoaded());
}

}  // namespace
}  // namespace hdvo::testing
