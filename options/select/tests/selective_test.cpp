// The selective update window by script: the rows it lists, the defaults row's colour, Select
// All, the count of chosen rows and the rows Update marks.
#include <gtest/gtest.h>

#include "options/frm_selective_update_window.h"
#include "options/windows.h"
#include "options_test_support.h"
#include "platform/automation/safearray.h"

namespace options::testing {
namespace {

// A test queues its presses and checks first; they are carried out while the controller's call
// shows the window, and the expectations follow once that call has returned.
class SelectiveTest : public OptionsTest {
 protected:
  frmSelectiveUpdateWindow& Window() { return TheSelectiveUpdateWindow(); }
  // Puts a check in the script's queue, so it sees the window exactly as the step before it left
  // it. What it captures by reference must outlive the controller's call.
  void Inspect(std::function<void()> check) {
    script_.Do("inspect", [check = std::move(check)](pu::Form&) { check(); });
  }
  // Fills sheet rows 3 to 6, which become list positions 1 to 4 below the defaults row. No source
  // is registered, so a row that is run ends in an error text.
  void MakeFourRows() {
    UseFakeSources({});
    MakeProject("A3 = IBM\nC3 = IBM\nA4 = MSFT\nC4 = MSFT\nA5 = ORCL\nC5 = ORCL\nA6 = KO\nC6 = KO\n");
  }
};

TEST_F(SelectiveTest, TheListShowsTheTableFromTheDefaultsRow) {
  MakeFourRows();
  int rows = 0;
  std::string first;
  std::string second;
  pu::OleColor defaults_back = 0;
  pu::OleColor row_back = 0;
  std::vector<std::string> captions;
  // Values are copied out while the window is up, because it is unloaded by the time they are
  // compared.
  Inspect([&] {
    rows = Window().TDBList1.ListCount();
    first = Window().TDBList1.List(0, 0);
    second = Window().TDBList1.List(1, 2);
    defaults_back = Window().TDBList1.RowBackColor(0);
    row_back = Window().TDBList1.RowBackColor(1);
  });
  // Select All counts 4 of the 5 listed rows: the defaults row at position 0 is not among them.
  script_.Press("cmdSelectAll");
  Inspect([&] {
    captions.push_back(Window().cmdSelectAll.Caption());
    captions.push_back(Window().lblSelected.Caption());
  });
  script_.Press("cmdSelectAll");
  Inspect([&] {
    captions.push_back(Window().cmdSelectAll.Caption());
    captions.push_back(Window().lblSelected.Caption());
  });
  // Three positions are asked for but the count expected is 2, as position 0 is the defaults row.
  script_.SelectRows("TDBList1", {0, 1, 3});
  Inspect([&] { captions.push_back(Window().lblSelected.Caption()); });
  script_.Press("cmdCancel");
  EXPECT_FALSE(controller_->SelectiveUpdateStrikivo());
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(first, "Defaults");
  EXPECT_EQ(second, "IBM");
  EXPECT_EQ(defaults_back, static_cast<pu::OleColor>(10092543));
  EXPECT_NE(row_back, static_cast<pu::OleColor>(10092543));
  EXPECT_EQ(captions, (std::vector<std::string>{Param("B3"), "Selected: 4", Param("B2"), "Selected: 0",
                                                "Selected: 2"}));
  // Nothing left in the queue proves that each scripted step really ran.
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_FALSE(Window().IsLoaded());
}

TEST_F(SelectiveTest, UpdateMarksTheChosenPositionsAndRuns) {
  MakeFourRows();
  // Update leaves the selective window open, so the script needs Cancel as well for the
  // controller's call to return.
  script_.SelectRows("TDBList1", {2, 4}).Press("cmdUpdate").Press("cmdCancel");
  controller_->SelectiveUpdateStrikivo();
  const Variant rows = State().SelectedRows;
  ASSERT_TRUE(rows.IsArray());
  std::vector<std::string> marks;
  for (const Variant& mark : rows.Array().Elements()) marks.push_back(pa::CStr(mark));
  // A position is the sheet row less 2: marks at 2 and 4 stand for rows 4 and 6. An element never
  // set reads as an empty text.
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "1", "", "1"}));
  // Only the chosen rows (MSFT and KO) were run: their sources are no registered ones.
  Ref<ph::Worksheet> sheet = book_->FindSheet(kSettingsSheet);
  // Rows 3 and 5 were not chosen, so their status cells stay blank.
  for (const char* cell : {"F3", "F5"}) EXPECT_EQ(Cell(*sheet, cell), "") << cell;
  for (const char* cell : {"F4", "F6"})
    EXPECT_NE(Cell(*sheet, cell).find("Error: 404 not found"), std::string::npos) << cell;
  EXPECT_EQ(TheProgressWindow().Owner(), nullptr);
}

}  // namespace
}  // namespace options::testing
