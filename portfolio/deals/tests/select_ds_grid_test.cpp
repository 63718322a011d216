// The chooser's property grid driven by the user's events: double clicks stepping a list or a
// yes/no value, the letter jump and the folding keys, the date picker, the fixed first column,
// and the grid rebuilt for another source.
#include <string>
#include <vector>

#include "select_ds_support.h"

namespace hdvo::testing {
namespace {

constexpr const char* kDDE = "DDE(QSERVER;QUOTES;IBM;10;HOTADVISE)";

using ChooserGrid = ChooserTest;

std::string Value(pu::PropertyGrid& grid, int row) { return grid.TextMatrix(row, 3); }

TEST_F(ChooserGrid, DoubleClicksStepTheTypeAndOKHandsBackTheValueShown) {
  script_.ClickCell("VSFlexGrid1", kTypeRow, 3);
  Inspect([this] { EXPECT_EQ(Grid().ComboList(), "REQUEST|TIMER|HOTADVISE"); });
  for (const char* expected : {"REQUEST", "TIMER", "HOTADVISE", "REQUEST", "TIMER"}) {
    script_.DoubleClickCell("VSFlexGrid1", kTypeRow, 3);
    Inspect([this, expected] {
      EXPECT_EQ(Value(Grid(), kTypeRow), expected);
      EXPECT_EQ(Item(kTypeRow), std::string("TYPE=") + expected);
      EXPECT_FALSE(Grid().Editing());
      EXPECT_EQ(Grid().Tag(), "");
    });
  }
  script_.Press("cmdOK");
  EXPECT_EQ(Run(Param("J2"), kDDE), "DDE(QSERVER;QUOTES;IBM;10;TIMER)");
}

TEST_F(ChooserGrid, AnEmptyListCellStepsToTheSecondEntry) {
  // The entry is looked for as a part of the list, and the empty text is found at its start.
  script_.Do("empty the type", [this](pu::Form&) { Grid().TextMatrix(kTypeRow, 3, ""); });
  script_.DoubleClickCell("VSFlexGrid1", kTypeRow, 3);
  Inspect([this] { EXPECT_EQ(Item(kTypeRow), "TYPE=TIMER"); });
  script_.Press("cmdExit");
  Run(Param("J2"), kDDE);
}

TEST_F(ChooserGrid, DoubleClicksToggleAYesNoValue) {
  Inspect([this] { EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]", "EXCHANGE=True"})); });
  for (const char* expected : {"False", "True", "False"}) {
    script_.DoubleClickCell("VSFlexGrid1", 2, 3);
    Inspect([this, expected] { EXPECT_EQ(Item(2), std::string("EXCHANGE=") + expected); });
  }
  script_.Press("cmdOK");
  EXPECT_EQ(Run(Param("J5"), "FLAGGED"), "FLAGGED(False)");
}

TEST_F(ChooserGrid, CtrlWithALetterFindsTheNextNameAndWraps) {
  const struct {
    int from, letter, shift, to;
  } cases[] = {
      {kServiceRow, 'T', pu::vbCtrlMask, kTopicRow},
      {kTopicRow, 'T', pu::vbCtrlMask, kTypeRow},
      {kTypeRow, 'T', pu::vbCtrlMask, kTopicRow},  // wraps to the upper one
      {kTypeRow, 'P', pu::vbAltMask, kPeriodRow},
      {kItemRow, 'Z', pu::vbCtrlMask, kItemRow},  // no name begins with Z
  };
  for (const auto& c : cases) {
    script_.Do("from " + std::to_string(c.from), [this, c](pu::Form&) {
      Grid().Select(c.from, 3);
      Grid().UserKeyDown(c.letter, c.shift);
      EXPECT_EQ(Grid().Row(), c.to) << c.from << " " << static_cast<char>(c.letter);
      EXPECT_EQ(Grid().Col(), 3);
    });
  }
  script_.Press("cmdExit");
  Run(Param("J2"), kDDE);
}

TEST_F(ChooserGrid, LeftFoldsTheSourceRowsAwayAndRightBringsThemBack) {
  script_.ClickCell("VSFlexGrid1", kHeadingRow, 2).GridKey("VSFlexGrid1", pu::vbKeyLeft);
  Inspect([this] {
    EXPECT_EQ(Grid().IsCollapsed(kHeadingRow), pu::flexOutlineCollapsed);
    for (int row = kServiceRow; row <= kTypeRow; ++row) EXPECT_TRUE(Grid().RowHidden(row)) << row;
    EXPECT_EQ(Grid().Col(), 3);
  });
  script_.GridKey("VSFlexGrid1", 'T', pu::vbCtrlMask);  // the hidden rows are not found
  Inspect([this] { EXPECT_EQ(Grid().Row(), kHeadingRow); });
  script_.GridKey("VSFlexGrid1", pu::vbKeyRight);
  Inspect([this] {
    EXPECT_EQ(Grid().IsCollapsed(kHeadingRow), pu::flexOutlineExpanded);
    EXPECT_FALSE(Grid().RowHidden(kTopicRow));
  });
  // Folded, then another source: the one heading comes back unfolded.
  script_.GridKey("VSFlexGrid1", pu::vbKeyLeft).Choose("ComDataSource", "INOSNAPSHOT");
  Inspect([this] {
    EXPECT_EQ(Grid().IsCollapsed(kHeadingRow), pu::flexOutlineExpanded);
    EXPECT_FALSE(Grid().RowHidden(2));
    EXPECT_EQ(Grid().Row(), 2);
  });
  script_.Press("cmdExit");
  Run(Param("J2"), kDDE);
}

TEST_F(ChooserGrid, EscapeInTheDatePickerGivesTheDateBack) {
  Inspect([this] { EXPECT_EQ(GridLines(), (std::vector<std::string>{"[ Source]", "EXCHANGE=05.01.2005"})); });
  script_.ClickCell("VSFlexGrid1", 2, 3);
  Inspect([this] {
    EXPECT_TRUE(Dialog().DatePicker.Visible());
    EXPECT_EQ(Grid().ComboList(), "...");
  });
  script_.SetText("DatePicker", "2/7/2006");
  Inspect([this] { EXPECT_EQ(Item(2), "EXCHANGE=2/7/2006"); });
  script_.PickerKey("DatePicker", pu::vbKeyEscape);
  Inspect([this] {
    EXPECT_EQ(Value(Grid(), 2), "05.01.2005");
    EXPECT_EQ(Item(2), "EXCHANGE=05.01.2005");
    EXPECT_FALSE(Dialog().DatePicker.Visible());
  });
  script_.Press("cmdOK");
  EXPECT_EQ(Run(Param("J5"), "DATED"), "DATED(05.01.2005)");
}

TEST_F(ChooserGrid, TheNoSourceRowIsReadOnlyAndTheFirstColumnKeepsItsWidth) {
  script_.ClickCell("VSFlexGrid1", 2, 2);
  Inspect([this] {
    EXPECT_EQ(Grid().Col(), 3);  // a click on the name lands in the value cell
    Grid().EditCell();
    EXPECT_FALSE(Grid().Editing());
    EXPECT_EQ(Grid().TextMatrix(0, 2), "Property");
    EXPECT_EQ(Grid().TextMatrix(0, 3), "Value");
    EXPECT_EQ(Grid().ColWidth(1), 0);
  });
  script_.ResizeColumn("VSFlexGrid1", 0, 600).ResizeColumn("VSFlexGrid1", 2, 2000);
  Inspect([this] {
    EXPECT_EQ(Grid().ColWidth(0), 230);
    EXPECT_EQ(Grid().ColWidth(2), 2000);
  });
  script_.Press("cmdOK");
  EXPECT_EQ(Run(Param("J2"), Param("X2")), Param("X2"));
}

}  // namespace
}  // namespace hdvo::testing
