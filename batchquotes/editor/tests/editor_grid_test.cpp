// The record editor's grid, driven by the user's events: double-click stepping, what cannot be
// edited, keys, moves kept in the value column, the date picker, column sizes and the cell
// button of the DataBeginning row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor_test_support.h"
#include "platform/ui/errors.h"

namespace massivo::testing {
namespace {

// Rows once the source G is chosen.
constexpr int kSourceHeading = 1;
constexpr int kFlag = 2;   // Bool
constexpr int kKind = 3;   // List A|B|C
constexpr int kStart = 4;  // Date
constexpr int kCount = 5;  // Number
constexpr int kName = 6;   // String
constexpr int kDataHeading = 7;
constexpr int kLocation = 8;
constexpr int kBeginning = 9;
constexpr int kDirection = 10;
constexpr int kFieldsHeading = 11;
constexpr int kFirstField = 12;  // Data
constexpr int kLastField = 20;   // Adjusted Close

class EditorGridTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    UseFakeSources(
        {pa::MakeRef<FakeSource>("G", 1,
                                 std::vector<FakeParameterDef>{{"FLAG", kBool, Variant("True"), {}},
                                                               {"KIND", kList, Variant("B"), {"A", "B", "C"}},
                                                               {"START", kDate, Variant("1/5/2005"), {}},
                                                               {"COUNT", kNumber, Variant("3"), {}},
                                                               {"NAME", kString, Variant("n"), {}}})});
    MakeProject();
    script_.Choose("ComDataSource", "G");
  }
  // Runs the queued actions in one display of the editor, closed by Cancel.
  void Run() {
    script_.Press("cmdCancel");
    EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
    EXPECT_EQ(script_.Pending(), 0u);
  }
  std::string Value(int row) { return Grid().TextMatrix(row, 3); }
  std::string Record(int row) { return pa::CStr(RecordAt(row).Value); }
};

TEST_F(EditorGridTest, TheRowsOfTheChosenSource) {
  Run();
  EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]",
                                                   "FLAG=True",
                                                   "KIND=B",
                                                   "START=1/5/2005",
                                                   "COUNT=3",
                                                   "NAME=n",
                                                   "[.Data]",
                                                   "DataLocation=",
                                                   "DataBeginning=",
                                                   "DataDirection=",
                                                   "[.Data Fields]",
                                                   "Data=True",
                                                   "Time=True",
                                                   "Open Price=True",
                                                   "High Price=True",
                                                   "Low Price=True",
                                                   "Close Price=True",
                                                   "Volume=True",
                                                   "Open Interest=True",
                                                   "Adjusted Close=True"}));
  const std::pair<int, std::int16_t> kinds[] = {
      {kFlag, kKindBool},       {kKind, kKindList},           {kStart, kKindDate},
      {kCount, kKindNumber},    {kName, kKindText},           {kLocation, kKindText},
      {kBeginning, kKindRange}, {kDirection, kKindDirection}, {kFirstField, kKindBool}};
  for (const auto& [row, kind] : kinds) EXPECT_EQ(RecordAt(row).Kind, kind) << row;
  EXPECT_EQ(Grid().Row(), 2);
}

TEST_F(EditorGridTest, ADoubleClickStepsAListCellToItsNextItem) {
  for (const char* expected : {"False", "True"}) {
    script_.DoubleClickCell("VSFlexGrid1", kFirstField, 3);
    Inspect([this, expected] {
      EXPECT_EQ(Value(kFirstField), expected);
      EXPECT_EQ(Record(kFirstField), expected);
      EXPECT_FALSE(Grid().Editing());  // the list did not open
      EXPECT_EQ(Grid().Tag(), "");
    });
  }
  for (const char* expected : {"C", "A"}) {  // from the last item back to the first
    script_.DoubleClickCell("VSFlexGrid1", kKind, 3);
    Inspect([this, expected] {
      EXPECT_EQ(Value(kKind), expected);
      EXPECT_EQ(Record(kKind), expected);
    });
  }
  // A text not in the list stays, and the editor opens as usual.
  script_.Do("put a text the list lacks", [this](pu::Form&) { Grid().TextMatrix(kKind, 3, "Z"); });
  script_.DoubleClickCell("VSFlexGrid1", kKind, 3);
  Inspect([this] {
    EXPECT_EQ(Value(kKind), "Z");
    EXPECT_TRUE(Grid().Editing());
    EXPECT_EQ(Grid().ComboList(), "A|B|C");
  });
  // A free-text cell is not stepped.
  script_.DoubleClickCell("VSFlexGrid1", kName, 3);
  Inspect([this] { EXPECT_EQ(Value(kName), "n"); });
  Run();
}

TEST_F(EditorGridTest, HeadingsAndTheNoSourceRowAreNotEditable) {
  script_.Do("try the headings", [this](pu::Form&) {
    for (int row : {kSourceHeading, kDataHeading, kFieldsHeading}) {
      Grid().Select(row, 3);
      Grid().EditCell();
      EXPECT_FALSE(Grid().Editing()) << row;
    }
  });
  script_.Choose("ComDataSource", "(none)");
  script_.Do("try the no-source row", [this](pu::Form&) {
    Grid().UserClickCell(2, 3);
    EXPECT_FALSE(Grid().Editing());
    try {
      Grid().UserTypeText("x");
      ADD_FAILURE() << "typed into the no-source row";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), pu::errnum::ScriptMismatch);
    }
    EXPECT_EQ(Value(2), "(none)");
  });
  Run();
}

TEST_F(EditorGridTest, DoubleClicksAndArrowsFoldTheGroupsInTheValueColumn) {
  script_.DoubleClickCell("VSFlexGrid1", kDataHeading, 3);
  Inspect([this] {
    EXPECT_EQ(Grid().IsCollapsed(kDataHeading), pu::flexOutlineCollapsed);
    EXPECT_TRUE(Grid().RowHidden(kLocation));
  });
  script_.DoubleClickCell("VSFlexGrid1", kDataHeading, 3);
  Inspect([this] { EXPECT_EQ(Grid().IsCollapsed(kDataHeading), pu::flexOutlineExpanded); });
  script_.ClickCell("VSFlexGrid1", kSourceHeading, 2);
  Inspect([this] { EXPECT_EQ(Grid().Col(), 3); });  // a click on a caption lands in the value cell
  script_.GridKey("VSFlexGrid1", pu::vbKeyLeft);
  Inspect([this] {
    EXPECT_EQ(Grid().IsCollapsed(kSourceHeading), pu::flexOutlineCollapsed);
    EXPECT_EQ(Grid().Col(), 3);
  });
  script_.GridKey("VSFlexGrid1", pu::vbKeyRight);
  Inspect([this] { EXPECT_EQ(Grid().IsCollapsed(kSourceHeading), pu::flexOutlineExpanded); });
  script_.GridKey("VSFlexGrid1", pu::vbKeyHome).GridKey("VSFlexGrid1", pu::vbKeyEnd);
  Inspect([this] { EXPECT_EQ(Grid().IsCollapsed(kSourceHeading), pu::flexOutlineExpanded); });
  // On a property row Left stays in the value column; Down moves to the row below.
  script_.ClickCell("VSFlexGrid1", kFlag, 2)
      .GridKey("VSFlexGrid1", pu::vbKeyLeft)
      .GridKey("VSFlexGrid1", pu::vbKeyDown);
  Inspect([this] {
    EXPECT_EQ(Grid().Row(), kKind);
    EXPECT_EQ(Grid().Col(), 3);
  });
  // Moves by code keep to the value column only while the grid draws.
  script_.Do("move by code", [this](pu::Form&) {
    Grid().Select(kName, 1);
    EXPECT_EQ(Grid().Col(), 3);
    Grid().Redraw(false);
    Grid().Select(kName, 1);
    EXPECT_EQ(Grid().Col(), 1);
    Grid().Redraw(true);
    Grid().Select(kName, 3);
  });
  Run();
}

TEST_F(EditorGridTest, CtrlWithALetterJumpsToTheNextCaption) {
  const struct {
    int from;
    int letter;
    int shift;
    int to;
  } cases[] = {
      {kFlag, 'N', pu::vbCtrlMask, kName},
      {kName, 'D', pu::vbCtrlMask, kLocation},
      {kLocation, 'D', pu::vbAltMask, kBeginning},
      {kLastField, 'F', pu::vbCtrlMask, kFlag},        // wraps to the top
      {kCount, 'C', pu::vbCtrlMask, kFirstField + 5},  // Close Price, the next C below
      {kFlag, 'Q', pu::vbCtrlMask, kFlag},             // no caption: stays
  };
  for (const auto& c : cases) {
    script_.Do("from " + std::to_string(c.from), [this, c](pu::Form&) {
      Grid().Select(c.from, 3);
      Grid().UserKeyDown(c.letter, c.shift);
      EXPECT_EQ(Grid().Row(), c.to) << c.from << " " << static_cast<char>(c.letter);
      EXPECT_EQ(Grid().Col(), 3);
    });
  }
  // Rows of a collapsed group are skipped.
  script_.Do("collapsed", [this](pu::Form&) {
    Grid().IsCollapsed(kDataHeading, pu::flexOutlineCollapsed);
    Grid().Select(kFlag, 3);
    Grid().UserKeyDown('D', pu::vbCtrlMask);
    EXPECT_EQ(Grid().Row(), kFirstField);
    Grid().IsCollapsed(kDataHeading, pu::flexOutlineExpanded);
  });
  // Without Ctrl or Alt the letter is the grid's: it starts typing in the current cell.
  script_.Do("plain letter", [this](pu::Form&) {
    Grid().Select(kName, 3);
    Grid().UserKeyDown('D', 0);
    EXPECT_EQ(Grid().Row(), kName);
    EXPECT_TRUE(Grid().Editing());
    Grid().UserKeyDown(pu::vbKeyEscape, 0);
  });
  Run();
}

TEST_F(EditorGridTest, TheDatePickerOverADateCell) {
  script_.ClickCell("VSFlexGrid1", kStart, 3);
  Inspect([this] {
    EXPECT_TRUE(Editor().DatePicker.Visible());
    EXPECT_EQ(Editor().ActiveControl(), &Editor().DatePicker);
    EXPECT_EQ(pa::CStr(Editor().DatePicker.Value()), "1/5/2005");
    EXPECT_EQ(Editor().DatePicker.Left(), Grid().Left() + Grid().CellLeft());
    EXPECT_EQ(Editor().DatePicker.Width(), Grid().CellWidth());
    EXPECT_EQ(Grid().ComboList(), "...");
  });
  // Escape gives the cell its text back and moves to the row below.
  script_.SetText("DatePicker", "2/7/2006");
  Inspect([this] { EXPECT_EQ(Value(kStart), "2/7/2006"); });
  script_.PickerKey("DatePicker", pu::vbKeyEscape);
  Inspect([this] {
    EXPECT_EQ(Value(kStart), "1/5/2005");
    EXPECT_EQ(Record(kStart), "1/5/2005");
    EXPECT_EQ(Grid().Row(), kStart + 1);
    EXPECT_EQ(Grid().Col(), 3);
    EXPECT_FALSE(Editor().DatePicker.Visible());
  });
  // Enter keeps the chosen date.
  script_.ClickCell("VSFlexGrid1", kStart, 3)
      .SetText("DatePicker", "3/8/2007")
      .PickerKey("DatePicker", pu::vbKeyReturn);
  Inspect([this] {
    EXPECT_EQ(Value(kStart), "3/8/2007");
    EXPECT_EQ(Record(kStart), "3/8/2007");
    EXPECT_EQ(Grid().Row(), kStart + 1);
    EXPECT_FALSE(Editor().DatePicker.Visible());
  });
  // Other keys do nothing; losing the focus hides the picker.
  script_.ClickCell("VSFlexGrid1", kStart, 3).PickerKey("DatePicker", pu::vbKeyDown);
  Inspect([this] { EXPECT_TRUE(Editor().DatePicker.Visible()); });
  script_.ClickCell("VSFlexGrid1", kName, 3);
  Inspect([this] {
    EXPECT_FALSE(Editor().DatePicker.Visible());
    EXPECT_EQ(Value(kStart), "3/8/2007");
  });
  Run();
}

TEST_F(EditorGridTest, OnlyTheOutlineColumnKeepsItsWidth) {
  script_.ResizeColumn("VSFlexGrid1", 0, 600).ResizeColumn("VSFlexGrid1", 2, 2000);
  Run();
  EXPECT_EQ(Grid().ColWidth(0), 230);
  EXPECT_EQ(Grid().ColWidth(2), 2000);
}

TEST_F(EditorGridTest, TheDataBeginningButtonShowsTheRangeChoicePicture) {
  script_.ClickCell("VSFlexGrid1", kBeginning, 3);
  Inspect([this] {
    EXPECT_EQ(Grid().ComboList(), "...");
    EXPECT_EQ(Grid().CellButtonPicture(), Editor().imgfpChoice.Picture());
    EXPECT_EQ(Grid().CellButtonPicture(), frmMaster::RangeChoicePicture());
  });
  // The date row's button is the plain one, and pressing it does nothing here.
  script_.ClickCell("VSFlexGrid1", kStart, 3).PressCellButton("VSFlexGrid1");
  Inspect([this] {
    EXPECT_TRUE(Grid().CellButtonPicture().IsEmpty());
    EXPECT_TRUE(Editor().IsShown());
  });
  Run();
  const pu::Picture picture = Editor().imgfpChoice.Picture();
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_EQ(picture.Height(), 16);
  EXPECT_FALSE(Editor().imgfpChoice.Visible());
  EXPECT_EQ(Editor().imgfpChoice.Width(), 240);
}

}  // namespace
}  // namespace massivo::testing
