// The layout of portfolio workbooks: panes, zoom, number formats, row colours by kind, the
// journal's and the Total sheet's colours, conditional formats, auto-fit, and a workbook
// without portfolios.
#include <string>
#include <utility>
#include <vector>

#include "layout_test_support.h"
#include "platform/host/constants.h"
#include "platform/runtime/dates.h"

namespace hdvo::testing {
namespace {

using LayoutTables = LayoutTest;

// Each flag goes in as text and is turned into a yes or no by the same CBool that gives the
// expected state. The order thaws, freezes, thaws and freezes again, so both directions are tried
// from the opposite state as well. Total is selected beforehand because the walk over the sheets
// must hand back the sheet that was active.
TEST_F(LayoutTables, PanesFreezeBelowAndRightOfEachTitleRangeOrThaw) {
  Create("P1");
  Sheet("Total").Select();
  struct Expect {
    const char* sheet;
    std::int32_t rows, columns, selected_row;
  };
  // Rows and columns are the split while frozen; thawed, both must be 0. The selected row holds
  // either way: P1 splits at 5 rows and 17 columns under "True" and at 0 and 0 under "False", with
  // the active cell in row 5, column 1 both times.
  const Expect sheets[] = {{"P1", 5, 17, 5}, {"P1_Transactions", 1, 9, 1}, {"Total", 2, 13, 1}};
  for (const char* flag : {"False", "True", "0", "1"}) {
    SCOPED_TRACE(flag);
    pf_->IncludeFreeze(Variant(flag), *book_);
    const bool frozen = pa::CBool(Variant(flag));
    for (const Expect& e : sheets) {
      ph::Worksheet& ws = Sheet(e.sheet);
      EXPECT_EQ(ws.freezePanes, frozen) << e.sheet;
      EXPECT_EQ(ws.splitRow, frozen ? e.rows : 0) << e.sheet;
      EXPECT_EQ(ws.splitColumn, frozen ? e.columns : 0) << e.sheet;
      EXPECT_EQ(std::make_pair(ws.activeRow, ws.activeColumn), std::make_pair(e.selected_row, 1)) << e.sheet;
    }
    EXPECT_EQ(ActiveSheet(), "Total");
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LayoutTables, ZoomAsTextOrNumberOnEverySheetAndARefusedZoomGoesToTheTrap) {
  StoreSetting("txtZoom", "100");
  Create("P1");
  // 65 comes last on purpose: it is the zoom the refused call further down must leave standing.
  for (const Variant& zoom : {Variant("80"), Variant(80), Variant("65")}) {
    pf_->IncludeAllZoom(zoom, *book_);
    for (const char* sheet : {"P1", "P1_Transactions", "Total"})
      EXPECT_EQ(Sheet(sheet).zoom, pa::CDbl(zoom)) << sheet << " " << pa::CStr(zoom);
    EXPECT_EQ(ActiveSheet(), "P1");
  }
  EXPECT_TRUE(Boxes().empty());
  // The answer is queued before the call, since the box comes up while IncludeAllZoom runs. A zoom
  // of 5 is refused, one box is shown and P1 stays at 65.
  script_.Answer(pu::vbAbort);
  pf_->IncludeAllZoom(Variant("5"), *book_);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Sheet("P1").zoom, 65);
}

TEST_F(LayoutTables, NumberFormatsByKindRowsAndPlaces) {
  struct Case {
    const char* places;
    const char* kind;
    const char* address;
    std::vector<std::pair<const char*, const char*>> formats;  // cell, format
  };
  // With "M" the last column of the range takes the percent format and the ones before it the
  // plain one: F3:O3 is ten columns, so F to N get "0.00" and O gets "0.00%". A single column, C1,
  // has nothing before it and gets the percent format alone. The kind is compared exactly, so "m"
  // falls to the fixed columns 2, 7, 9 and 11 to 14, with percent in 15, counted from the range's
  // first cell.
  const Case cases[] = {
      {"2",
       "M",
       "F3:O3",
       {{"F3", "0.00"}, {"N3", "0.00"}, {"O3", "0.00%"}, {"E3", "General"}, {"P3", "General"}}},
      // Nine columns wide: the cells right of it still get theirs.
      {"2",
       "",
       "A6:I7",
       {{"A6", "General"},
        {"B6", "0.00"},
        {"C6", "General"},
        {"G6", "0.00"},
        {"H6", "General"},
        {"I7", "0.00"},
        {"J6", "General"},
        {"K7", "0.00"},
        {"N6", "0.00"},
        {"O7", "0.00%"},
        {"P6", "General"},
        {"B8", "General"}}},
      {"2", "m", "A6:Q6", {{"B6", "0.00"}, {"O6", "0.00%"}, {"F6", "General"}, {"Q6", "General"}}},
      {"2", "M", "C1", {{"C1", "0.00%"}, {"B1", "General"}, {"D1", "General"}}},
      {"0", "M", "F3:G3", {{"F3", "0"}, {"G3", "0%"}}},
      {"0", "", "A2", {{"B2", "0"}, {"O2", "0%"}, {"A2", "General"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.address + " " + c.places);
    StoreSetting("txtDecimalPlaces", c.places);
    // WorksheetNumberFormat takes its format from the library state, not from the stored setting.
    // Without this refresh after each change of places, the cases with 0 places would be laid in
    // the format of the case before.
    GetNumberFormat();
    // Every case gets a new sheet, so a cell expected as "General" cannot carry a format from an
    // earlier case.
    Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
    pf_->WorksheetNumberFormat(book_->Name(), sheet->Name(), c.address, c.kind);
    for (const auto& [cell, format] : c.formats) EXPECT_EQ(FormatOf(sheet->Name(), cell), format) << cell;
  }
  EXPECT_TRUE(Boxes().empty());
  // No range has no rows; an address that names none goes to the trap and formats nothing.
  script_.Answer(pu::vbAbort);
  Ref<ph::Worksheet> sheet = book_->Worksheets()->Add();
  pf_->WorksheetNumberFormat(book_->Name(), sheet->Name(), "", "");
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(FormatOf(sheet->Name(), "B1"), "General");
}

TEST_F(LayoutTables, PositionRowsTakeTheColoursOfTheirKindAndTheLastConditionItsOwn) {
  Create("P1");
  ph::Worksheet& p1 = Sheet("P1");
  // Six rows go in below row 6, which together with row 6 makes room for the seven test rows 6 to
  // 12; what stood in row 7 moves down to 13.
  p1.Range(Variant("7:12"))->Insert(Variant(ph::xl::ShiftDown));
  const std::string ten(10, ' ');
  struct Row {
    Variant a, b, c;
  };
  // The kind of a row follows from its first three cells. Row 7 fits two kinds, and the later one
  // wins: it must end with the group fill and the symbol font, not with the common colours of row
  // 6.
  const Row rows[] = {{Variant("Common"), Variant(ten), Variant()},        // 6 group
                      {Variant("Common"), Variant(ten), Variant(1.0)},     // 7 group, then symbol
                      {Variant("Common"), Variant("MSFT"), Variant(1.0)},  // 8 symbol
                      {Variant("Common"), Variant("MSFT"), Variant(1.5)},  // 9 holding
                      {Variant("Common"), Variant("MSFT"), Variant()},     // 10 holding (a date)
                      {Variant("Common"), Variant(), Variant()},           // 11 none
                      {Variant(), Variant(), Variant()}};                  // 12 none
  for (std::int32_t i = 0; i < 7; ++i) {
    const std::int32_t r = 6 + i;
    p1.Cells(r, 1)->SetValue(rows[i].a);
    p1.Cells(r, 2)->SetValue(rows[i].b);
    p1.Cells(r, 3)->SetValue(rows[i].c);
    p1.Cells(r, 4)->SetValue(Variant("x"));
  }
  // The table leaves column C of row 10 empty, and the loop writes that empty value, so the date
  // has to be set after the loop.
  p1.Cells(10, 3)->SetValue(Variant::Date(platform::runtime::DateSerial(2004, 8, 20)));
  // Taken before any colouring; rows 11 and 12 are both held against these two values afterwards.
  const std::int32_t untouched_fill = FillOf("P1", "A11"), untouched_font = FontOf("P1", "D11");
  DistinctColours();
  pf_->Portfolio_color_Table(*book_, "P1");
  pf_->AllPortfolio_FormatConditions(*book_);

  const std::int32_t common_fill = pf_->CommonBackColor(), common_font = pf_->CommonForeColor();
  const std::int32_t group_fill = pf_->GroupBackColor(), symbol_font = pf_->GroupForeColor();
  const std::int32_t holding_font = pf_->TickerForeColorP();
  struct Expect {
    int row;
    std::int32_t fill, font;
    std::vector<const char*> hidden;  // columns whose font is the fill
  };
  // A hidden column has its text in the colour of its own fill, so the value stays in the cell but
  // cannot be seen. In row 9 that is A and B, while D shows the holding font.
  const Expect expected[] = {{6, common_fill, common_font, {}},
                             {7, group_fill, symbol_font, {"A", "C", "F", "H"}},
                             {8, group_fill, symbol_font, {"A", "C", "F", "H"}},
                             {9, group_fill, holding_font, {"A", "B"}},
                             {10, group_fill, holding_font, {"A", "B"}},
                             {11, untouched_fill, untouched_font, {}},
                             {12, untouched_fill, untouched_font, {}}};
  for (const Expect& e : expected) {
    const std::string r = std::to_string(e.row);
    // The fill is read in Q, the seventeenth column, to show that it runs that far across; the
    // font is read in D, which is in none of the hidden lists.
    EXPECT_EQ(FillOf("P1", ("Q" + r).c_str()), e.fill) << r;
    EXPECT_EQ(FontOf("P1", ("D" + r).c_str()), e.font) << r;
    for (const char* column : e.hidden) EXPECT_EQ(FontOf("P1", (column + r).c_str()), e.fill) << column << r;
  }
  // The value cells.
  EXPECT_EQ(FillOf("P1", "F3"), group_fill);
  EXPECT_EQ(FontOf("P1", "O3"), holding_font);
  // Gain % carries three conditions: only the last takes TickerForeColorM.
  Ref<ph::FormatConditions> gain = p1.Range(Variant("O3"))->FormatConditions();
  // An assertion that stops the test, because the three items are read by number right after it. A
  // condition without a font colour reads as -1 in the colour comparisons and so fails them
  // instead of being dereferenced.
  ASSERT_EQ(gain->Count(), 3);
  EXPECT_FALSE(gain->Item(1)->fontColor.has_value());
  EXPECT_FALSE(gain->Item(2)->fontColor.has_value());
  EXPECT_EQ(gain->Item(3)->fontColor.value_or(-1), pf_->TickerForeColorM());
  EXPECT_EQ(p1.Range(Variant("N3"))->FormatConditions()->Item(1)->fontColor.value_or(-1),
            pf_->TickerForeColorM());
  // Alone, the colouring leaves the journal it coloured last active; the walk then keeps it.
  EXPECT_EQ(ActiveSheet(), "P1_Transactions");
}

// With its last deal in row 3 a journal keeps its fill; with deals down to row 5, rows 3 to 5 are
// coloured from A to I. Row 6 stays as it was in both rounds.
TEST_F(LayoutTables, JournalRowsAreColouredOnlyWhenTheyReachBelowTheFirstDealRow) {
  for (int last_row : {3, 5}) {
    const std::string name = "J" + std::to_string(last_row);
    SCOPED_TRACE(name);
    // Each round has a portfolio of its own, J3 and J5, so the second journal starts without
    // colours from the first.
    Create(name);
    ph::Worksheet& journal = Sheet(name + "_Transactions");
    for (int r = 3; r <= last_row; ++r) journal.Cells(r, 5)->SetValue(Variant("deal"));
    const std::int32_t before = FillOf(name + "_Transactions", "A3");
    DistinctColours();
    pf_->Portfolio_color_Table(*book_, name);
    const bool coloured = last_row > 3;
    EXPECT_EQ(FillOf(name + "_Transactions", "A3"), coloured ? pf_->GroupBackColor() : before);
    EXPECT_EQ(FillOf(name + "_Transactions", "I5"), coloured ? pf_->GroupBackColor() : before);
    if (coloured) {
      EXPECT_EQ(FontOf(name + "_Transactions", "E4"), pf_->TickerForeColorP());
    }
    EXPECT_EQ(FillOf(name + "_Transactions", "A6"), before);
  }
}

TEST_F(LayoutTables, TheTotalLinesAreRecolouredForOneAndTwoPortfolios) {
  for (const auto& [name, last_line] : {std::pair{"P1", 5}, std::pair{"P2", 8}}) {
    SCOPED_TRACE(name);
    Create(name);
    DistinctColours();
    pf_->Colour(5, 0x2000 + last_line);  // GroupBackColor, new for each round
    pf_->AllPortfolio_color_Table(*book_);
    for (int r = 3; r <= last_line; ++r) {
      const std::string row = std::to_string(r);
      EXPECT_EQ(FillOf("Total", ("A" + row).c_str()), pf_->GroupBackColor()) << row;
      EXPECT_EQ(FillOf("Total", ("M" + row).c_str()), pf_->GroupBackColor()) << row;
      EXPECT_EQ(FontOf("Total", ("D" + row).c_str()), pf_->TickerForeColorP()) << row;
      EXPECT_EQ(FontOf("Total", ("C" + row).c_str()), pf_->TotalForeColor()) << row;
    }
    // The line after the last must not have this round's fill, which catches a range that is one
    // line too long.
    EXPECT_NE(FillOf("Total", ("A" + std::to_string(last_line + 1)).c_str()), pf_->GroupBackColor());
    EXPECT_EQ(ActiveSheet(), name);
  }
}

// Checked by hand: with the sheet Total's title name gone, its first step fails; answered
// "Ignore", the two steps that colour from it meet no range and report error 91 each (three
// reports in all) instead of ending the program, and the sheet P1 is still coloured after them.
TEST_F(LayoutTables, ATotalSheetWithoutItsTitleNameReportsEachStepAndGoesOn) {
  Create("P1");
  book_->Names()->Item(Variant("LineTitleTotal"))->Delete();
  // One answer for each expected box, queued before the call. "Ignore" lets the procedure go on to
  // its next step after a failure.
  for (int i = 0; i < 3; ++i) script_.Answer(pu::vbIgnore);
  pf_->Portfolio_color_Table(*book_, "P1");
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_NE(Boxes()[0].prompt.find("Error: 1004,"), std::string::npos) << Boxes()[0].prompt;
  for (int i : {1, 2})
    EXPECT_NE(Boxes()[i].prompt.find("Error: 91, (Object variable or With block variable not set)"),
              std::string::npos)
        << Boxes()[i].prompt;
  // This colour is laid after the failed steps, so finding it in the journal shows that the run
  // was carried through.
  EXPECT_EQ(FontOf("P1_Transactions", "A4"), pf_->TickerForeColorP());
}

TEST_F(LayoutTables, AutoFitPassesOverAPortfolioWhoseSheetIsGoneWithMessage113) {
  Create("P1");
  // This registers a portfolio for which no sheet exists. The walk must find the entry although
  // its prefix is in capitals, report the name "Gone" once and go on.
  ASSERT_TRUE(pf_->AddProperty(book_->Name(), "NAMEPORTFOLIO_Gone", "Gone"));
  Sheet("Total").Select();
  script_.Answer(pu::vbOK);
  pf_->IncludeAutoFit(*book_);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(113, "Gone"));
  EXPECT_NE(pa::CDbl(Sheet("P1").Range(Variant("B:B"))->ColumnWidth()), 12);     // fitted
  EXPECT_NE(pa::CDbl(Sheet("Total").Range(Variant("B:B"))->ColumnWidth()), 10);  // reached too
  EXPECT_EQ(ActiveSheet(), "Total");
}

// Each layout step must do nothing here: no box, no change of the active sheet, no new sheet.
TEST_F(LayoutTables, AWorkbookWithoutPortfoliosIsLeftAsItIs) {
  for (const char* count : {"", "0"}) {
    SCOPED_TRACE(count);
    if (*count) {
      // A count of "0" decides over the entry stored next to it: X has no sheet, so walking it
      // would raise a box.
      pf_->AddProperty(book_->Name(), "kolPortfolio", count);
      pf_->AddProperty(book_->Name(), "NamePortfolio_X", "X");  // would fail if walked
    }
    Ref<ph::Worksheet> second = book_->Worksheets()->Item(Variant(2));
    // Selecting the second sheet makes a step that activates another sheet and does not return
    // show up in the check below.
    second->Select();
    // The same seven steps, in the same order, as SettingsHoldivo runs after storing the settings.
    pf_->ChangeTitle_TotalAllPortfolio(*book_);
    pf_->AllPortfolio_FormatConditions(*book_);
    pf_->AllPortfolio_color_Table(*book_);
    pf_->AllPortfolio_NumberFormat(*book_);
    pf_->IncludeFreeze(Variant("True"), *book_);
    pf_->IncludeAutoFit(*book_);
    // 50 differs from the 100 expected below, so a zoom that was applied after all would be
    // noticed.
    pf_->IncludeAllZoom(Variant("50"), *book_);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ActiveSheet(), second->Name());
    EXPECT_EQ(second->zoom, 100);
    EXPECT_FALSE(second->freezePanes);
    EXPECT_EQ(book_->FindSheet("Total"), nullptr);
  }
}

}  // namespace
}  // namespace hdvo::testing
