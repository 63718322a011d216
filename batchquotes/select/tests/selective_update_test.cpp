// The selective update window: the list it shows, the counter and the select-all toggle, the
// rows an action button hands the run, and the command that opens it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../tests/massivo_test_support.h"
#include "massivo/frm_selective_update_window.h"
#include "massivo/windows.h"

namespace massivo::testing {
namespace {

// A macro runner that notes each list it is handed.
class NotingRunner : public pa::Object {
 public:
  // Keeps a reference to the caller's vector, which must outlive the runner.
  explicit NotingRunner(std::vector<std::string>& lists) : lists_(lists) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info = [] {
      pa::ClassInfo::Builder<NotingRunner> b("NotingRunner");
      // The length of each name serves as its dispatch id: 5, 16 and 23. They differ from one
      // another and from the 100 of RunMyMacro; a further property would need a name of another
      // length. The setters accept their value and drop it.
      for (const char* property : {"Owner", "ExcelApplication", "ThisWorkbookApplication"})
        b.PropertySet(property, static_cast<pa::DispId>(std::string(property).size()),
                      [](NotingRunner&, Variant&) {});
      // Notes the macro list in call order and answers "Ok" without running anything.
      b.Method("RunMyMacro", 100, {pa::P("myMacroName")}, [](NotingRunner& o, pa::Args& a) {
        o.lists_.push_back(pa::CStr(a[0]));
        return Variant("Ok");
      });
      return b.Build();
    }();
    return &info;
  }

 private:
  std::vector<std::string>& lists_;
};

class SelectiveUpdateTest : public MassivoTest {
 protected:
  void SetUp() override {
    UseServers();
    MassivoTest::SetUp();
    // Each runner the library asks for writes to the same lists_, so a test sees the macro lists
    // of the whole run in order.
    State().NewMacroRunner = [this] { return Ref<pa::Object>(pa::MakeRef<NotingRunner>(lists_)); };
  }

  // A project whose ticker rows (from row 3) each run the macro list "M<ticker>".
  Ref<ph::Worksheet> Project(const std::vector<std::string>& tickers, const std::string& more = {}) {
    std::string cells = "B2 {mm/dd/yyyy} = 3/3/2008\nC2 {mm/dd/yyyy} = 3/14/2008\n";
    // Ticker i goes to row 3 + i: the first ticker "A" fills A3 and F3 with "A" and J3 with "MA".
    for (std::size_t i = 0; i < tickers.size(); ++i) {
      const std::string row = std::to_string(3 + i);
      cells.append("A").append(row).append(" = ").append(tickers[i]);
      cells.append("\nF").append(row).append(" = ").append(tickers[i]);
      cells.append("\nJ").append(row).append(" = M").append(tickers[i]).append("\n");
    }
    return MakeProject(cells + more);
  }

  // A step inside the shown window.
  void InWindow(const std::function<void(frmSelectiveUpdateWindow&)>& step) {
    // Only queues the step; it runs later, while the command shows the window. The function is
    // therefore captured by value, and a failed assertion inside it leaves just this lambda, not
    // the test.
    script_.Do("look at the window", [step](pu::Form& form) {
      auto* window = dynamic_cast<frmSelectiveUpdateWindow*>(&form);
      ASSERT_NE(window, nullptr) << form.Name();
      step(*window);
    });
  }
  // Turns the shared row slots into numbers, with -1 for an Empty slot, so that a comparison also
  // covers the unused ones.
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (const Variant& v : State().SelectedRows) rows.push_back(v.IsEmpty() ? -1 : pa::CLng(v));
    return rows;
  }

  std::vector<std::string> lists_;
};

TEST_F(SelectiveUpdateTest, ChosenBookmarksBecomeSheetRowsAndRunTheClickedAction) {
  Project({"A", "B", "C", "D", "E"});
  InWindow([](frmSelectiveUpdateWindow& w) {
    EXPECT_EQ(w.TDBList1.ListCount(), 6);  // the defaults row and five tickers
    EXPECT_EQ(w.TDBList1.ColumnCount(), 10);
    EXPECT_EQ(w.TDBList1.ColumnCaption(9), "Autorun Macro");
    EXPECT_EQ(w.TDBList1.List(1, 0), "A");
    // List row 3 is sheet row 5, ticker C, and column 9 is the autorun macro, hence "MC".
    EXPECT_EQ(w.TDBList1.List(3, 9), "MC");
    EXPECT_EQ(w.TDBList1.RowBackColor(0), kStyleDefaultBackColor);
    EXPECT_NE(w.TDBList1.RowBackColor(1), kStyleDefaultBackColor);
    EXPECT_EQ(w.lblSelected.Caption(), "Selected: 0");
  });
  // List row 0 is the defaults row, so 2 and 4 are tickers B and D.
  script_.SelectRows("TDBList1", {2, 4});
  InWindow([](frmSelectiveUpdateWindow& w) { EXPECT_EQ(w.lblSelected.Caption(), "Selected: 2"); });
  script_.Press("cmdRunOnlyMacros");
  script_.Press("cmdCancel");
  // Plays the whole script queued above, since the call returns only after Cancel has closed the
  // modal window. Steps must be queued before it.
  EXPECT_FALSE(controller_->SelectiveUpdateMassivon());
  // Nothing pending proves that every scripted step was reached.
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(State().OnlySelectedRows);
  EXPECT_EQ(Selected(), (std::vector<int>{4, 6, -1, -1, -1, -1, -1}));  // 0 .. row count
  EXPECT_EQ(lists_, (std::vector<std::string>{"MB", "MD"}));
  EXPECT_EQ(Param("H2"), "RunOnlyMacros");
  // The window object survives the command, but unloaded and without its owner.
  EXPECT_FALSE(TheSelectiveUpdateWindow().IsLoaded());
  EXPECT_EQ(TheSelectiveUpdateWindow().Owner(), nullptr);
  // A full-table command runs every row again.
  lists_.clear();
  // The flag and rows of the selective run are still in the library state here, so this shows that
  // the full command does not inherit the limit.
  controller_->RunOnlyMacros();
  EXPECT_FALSE(State().OnlySelectedRows);
  EXPECT_EQ(lists_, (std::vector<std::string>{"MA", "MB", "MC", "MD", "ME"}));
}

// The two presses bring the list back to no choice, which lets the Update press that follows cover
// the empty case.
TEST_F(SelectiveUpdateTest, SelectAllTogglesItsCaptionAndCountsNoDefaultsRow) {
  Project({"A", "B", "C"});
  script_.Press("cmdSelectAll");
  InWindow([this](frmSelectiveUpdateWindow& w) {
    EXPECT_EQ(w.cmdSelectAll.Caption(), Param("Z33"));
    // Three tickers and the defaults row make four bookmarks, while the label counts tickers only
    // and says 3.
    EXPECT_EQ(w.TDBList1.SelBookmarksCount(), 4);  // the defaults row too
    EXPECT_EQ(w.lblSelected.Caption(), "Selected: 3");
  });
  script_.Press("cmdSelectAll");
  InWindow([this](frmSelectiveUpdateWindow& w) {
    EXPECT_EQ(w.cmdSelectAll.Caption(), Param("Z32"));
    EXPECT_EQ(w.TDBList1.SelBookmarksCount(), 0);
    EXPECT_EQ(w.lblSelected.Caption(), "Selected: 0");
  });
  script_.Press("cmdUpdate");  // nothing chosen: nothing runs
  script_.Press("cmdCancel");
  controller_->SelectiveUpdateMassivon();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(State().OnlySelectedRows);
  // Four list rows give five slots, all Empty: the click reset them although it started no run.
  EXPECT_EQ(Selected(), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_NE(Param("H2"), "Update");
  EXPECT_FALSE(TheProgressWindow().IsLoaded());
}

// Choosing only the defaults row counts as one bookmark, so the run starts even though the label
// says 0. Its slot holds sheet row 0 + 2 = 2, which is no ticker row.
TEST_F(SelectiveUpdateTest, TheDefaultsRowAloneStartsARunThatProcessesNoRow) {
  Ref<ph::Worksheet> settings = Project({"A", "B"});
  script_.SelectRows("TDBList1", {0});
  InWindow([](frmSelectiveUpdateWindow& w) { EXPECT_EQ(w.lblSelected.Caption(), "Selected: 0"); });
  script_.Press("cmdRefresh");
  script_.Press("cmdCancel");
  controller_->SelectiveUpdateMassivon();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(Param("H2"), "Refresh");  // UpdateMyData ran
  EXPECT_EQ(TheProgressWindow().RunAction(), "Refresh");
  EXPECT_EQ(Selected()[0], 2);
  EXPECT_TRUE(lists_.empty());
  // An empty status cell in column 11 shows that neither ticker row was processed.
  for (int row : {3, 4}) EXPECT_EQ(pa::CStr(settings->Cells(row, 11)->Value()), "");
}

// The plain choice of list row 1 is the anchor, and the shift click on 3 extends it to rows 1 to
// 3. Tickers A, B and C run; D is left out.
TEST_F(SelectiveUpdateTest, ShiftChoosesARangeOfRows) {
  Project({"A", "B", "C", "D"});
  script_.SelectRows("TDBList1", {1});
  script_.Do("shift click row 3", [](pu::Form& form) {
    static_cast<frmSelectiveUpdateWindow&>(form).TDBList1.UserShiftSelect(3);
  });
  InWindow([](frmSelectiveUpdateWindow& w) { EXPECT_EQ(w.lblSelected.Caption(), "Selected: 3"); });
  script_.Press("cmdRunOnlyMacros");
  script_.Press("cmdCancel");
  controller_->SelectiveUpdateMassivon();
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_EQ(lists_, (std::vector<std::string>{"MA", "MB", "MC"}));
}

TEST_F(SelectiveUpdateTest, HelpOpensItsTopic) {
  Project({"A"});
  script_.Press("cmdHelp");
  script_.Press("cmdCancel");
  controller_->SelectiveUpdateMassivon();
  ASSERT_EQ(script_.HelpTopics().size(), 1u);
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Selective_Update.htm");
}

// Clearing A4 removes ticker B, so the list stops after the defaults row and A. Ticker C still
// stands in row 5 but is not reached.
TEST_F(SelectiveUpdateTest, AnEmptyTickerCellEndsTheList) {
  Ref<ph::Worksheet> settings = Project({"A", "B", "C"});
  settings->Range(Variant("A4"))->SetValue(Variant());
  InWindow([](frmSelectiveUpdateWindow& w) {
    EXPECT_EQ(w.TDBList1.ListCount(), 2);
    EXPECT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.FirstRow(), 2);
  });
  script_.Press("cmdCancel");
  controller_->SelectiveUpdateMassivon();
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(SelectiveUpdateTest, ATableWithoutTickerRowsShowsMessage22AndNoWindow) {
  Project({});
  // The answer is queued first because the message box opens inside the command below.
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->SelectiveUpdateMassivon());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(22));
  EXPECT_FALSE(TheSelectiveUpdateWindow().IsLoaded());
  // Another workbook than a project gets nothing.
  app_->Workbooks()->Add();
  // Comparing the history size before and after shows that the command brought up neither a
  // message nor a window.
  const std::size_t shown = script_.History().size();
  EXPECT_FALSE(controller_->SelectiveUpdateMassivon());
  EXPECT_EQ(script_.History().size(), shown);
}

}  // namespace
}  // namespace massivo::testing
