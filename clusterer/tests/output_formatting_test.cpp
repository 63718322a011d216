// The cluster report's tables, cluster numbers, colours, borders, filter and sort.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/formats.h"
#include "report_test_support.h"

namespace ctvncls {
namespace {

using namespace ctvncls::testing;

// The shown texts of a block, row by row, "|" between cells.
std::vector<std::string> Grid(ph::Worksheet& sheet, int top, int left, int bottom, int right) {
  // Reads Text rather than the value, so number formats are part of what is compared: a weight of
  // 0.5 appears as 50.00%. The bounds are inclusive, and an empty cell adds nothing between the
  // separators.
  std::vector<std::string> rows;
  for (int r = top; r <= bottom; ++r) {
    std::string line;
    for (int c = left; c <= right; ++c) {
      if (c > left) line += "|";
      line += pa::CStr(sheet.Cells(r, c)->Text());
    }
    rows.push_back(line);
  }
  return rows;
}

constexpr const char* kExample = R"([Data]
B1 = Value
B2 = 10
B3 = 20
B4 = 30
B5 = 40
)";

TEST_F(ReportTest, TheExampleWritesAllFiveTablesExactly) {
  Open(kExample);
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2});
  // Row 6 is the first below the input; five tables of two rows end at row 15. A weighted average
  // is the cluster mean over the column mean, minus one: 15 / 25 - 1 = -40%.
  EXPECT_EQ(Grid(Sheet(), 6, 2, 15, 3), (std::vector<std::string>{
                                            "15|Cluster 1 average",
                                            "35|Cluster 2 average",
                                            "-40.00%|Cluster 1 weighted average (%)",
                                            "40.00%|Cluster 2 weighted average (%)",
                                            "10|Cluster 1 minimum",
                                            "30|Cluster 2 minimum",
                                            "20|Cluster 1 maximum",
                                            "40|Cluster 2 maximum",
                                            "50.00%|Cluster 1 weight (%)",
                                            "50.00%|Cluster 2 weight (%)",
                                        }));
  EXPECT_EQ(Grid(Sheet(), 16, 2, 16, 3), std::vector<std::string>{"|"});
  for (int row = 6; row <= 15; ++row) {
    EXPECT_TRUE(pa::CBool(Sheet().Cells(row, 3)->Font()->Bold())) << row;
    EXPECT_FALSE(pa::CBool(Sheet().Cells(row, 2)->Font()->Bold())) << row;
  }
  EXPECT_EQ(pa::CStr(R("B8:B9")->NumberFormat()), "0.00%");
  EXPECT_EQ(pa::CStr(R("B14:B15")->NumberFormat()), "0.00%");
  EXPECT_EQ(pa::CStr(R("B6")->NumberFormat()), "General");
  // The cluster numbers under their bold header.
  EXPECT_EQ(Grid(Sheet(), 1, 4, 5, 4), (std::vector<std::string>{"Clusters", "1", "1", "2", "2"}));
  EXPECT_TRUE(pa::CBool(R("D1")->Font()->Bold()));
}

TEST_F(ReportTest, AnEmptyClusterShowsNotAvailableAndAZeroWeight) {
  Open(R"([Data]
B1 = X
C1 = Y
B2 = 1
C2 = 2
B3 = 3
C3 = 4
B4 = 5
C4 = 6
)");
  ReportOptions o;
  o.one_column = false;
  // Cluster 2 gets no point. Its statistics have nothing to work on and become #N/A, while its
  // weight is a plain 0 out of 3.
  Report("Data!B2:C4", "Data!E2", 3, {1, 3, 3}, o);
  // Averages rows 5-7, weighted 8-10, minimums 11-13, maximums 14-16, weights 17-19.
  for (int row : {6, 9, 12, 15}) {
    EXPECT_EQ(pa::CStr(Sheet().Cells(row, 2)->Formula()), "=NA()") << row;
    EXPECT_EQ(pa::CStr(Sheet().Cells(row, 2)->Text()), "#N/A") << row;
    EXPECT_EQ(pa::CStr(Sheet().Cells(row, 3)->Text()), "#N/A") << row;
  }
  EXPECT_EQ(pa::CStr(R("D6")->Text()), "Cluster 2 average");
  EXPECT_EQ(Grid(Sheet(), 17, 3, 19, 4),
            (std::vector<std::string>{"33.33%|Cluster 1 weight (%)", "0.00%|Cluster 2 weight (%)",
                                      "66.67%|Cluster 3 weight (%)"}));
  // One 0/1 column per cluster; the empty cluster's is all zeros, its row still coloured.
  EXPECT_EQ(Grid(Sheet(), 1, 5, 4, 7),
            (std::vector<std::string>{"Cluster 1|Cluster 2|Cluster 3", "1|0|0", "0|0|1", "0|0|1"}));
  EXPECT_EQ(pa::CLng(R("B6:D6")->Interior()->ColorIndex()), 50);
}

TEST_F(ReportTest, TablesStackWithoutGapsForEachOptionSet) {
  struct Case {
    bool averages, weighted, minimums, maximums, weights;
    std::vector<std::string> first_labels;  // the label of each table's first row, from row 6
  };
  const std::vector<Case> cases = {
      {false, false, false, false, true, {"Cluster 1 weight (%)"}},
      {true, false, false, true, true, {"Cluster 1 average", "Cluster 1 maximum", "Cluster 1 weight (%)"}},
      {false, true, true, false, false, {"Cluster 1 weighted average (%)", "Cluster 1 minimum"}},
  };
  for (const Case& c : cases) {
    Open(kExample);
    ReportOptions o;
    o.averages = c.averages, o.weighted = c.weighted, o.minimums = c.minimums, o.maximums = c.maximums;
    o.weights = c.weights;
    Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);
    // Two clusters make each table two rows high, and a table that is left out must not reserve
    // space. For the second case the labels stand in rows 6, 8 and 10, and row 12 must be empty.
    int row = 6;
    for (const std::string& label : c.first_labels) {
      EXPECT_EQ(pa::CStr(Sheet().Cells(row, 3)->Text()), label) << row;
      row += 2;
    }
    EXPECT_EQ(pa::CStr(Sheet().Cells(row, 3)->Text()), "") << row;
    book_->Close(Variant(false));
  }
}

TEST_F(ReportTest, TheTablesOfAnInputTallerThanHalfTheSheetStandBelowIt) {
  Open("[Data]\nB1 = X\nB2 = 1\nB3 = 2\n");
  // Just rows 2 and 3 hold values; the rest of the 40000 rows are blank but still counted in the
  // weights: 39999 / 40000 shows as 100.00% and 1 / 40000 as 0.00%.
  std::vector<std::int32_t> numbers(40000, 1);
  numbers[1] = 2;
  ReportOptions o;
  o.averages = o.weighted = o.minimums = o.maximums = false;
  o.colors = false;
  Report("Data!B2:B40001", "Data!D2", 2, numbers, o);
  EXPECT_EQ(Grid(Sheet(), 40002, 2, 40003, 3),
            (std::vector<std::string>{"100.00%|Cluster 1 weight (%)", "0.00%|Cluster 2 weight (%)"}));
}

TEST_F(ReportTest, ClusterColoursRepeatFromSixteen) {
  COutputFormatting report;
  // The colour position is the cluster number modulo 16: 16 falls on position 0, colour 35, and 17
  // on position 1, colour 36 again. Position 0 is thus first reached by cluster 16.
  EXPECT_EQ(report.ClusterColor(1), 36);
  EXPECT_EQ(report.ClusterColor(15), 37);
  EXPECT_EQ(report.ClusterColor(16), 35);
  EXPECT_EQ(report.ClusterColor(17), 36);
}

TEST_F(ReportTest, ColoursOnAndOffAndTheTableBorders) {
  Open(kExample);
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2});
  EXPECT_EQ(pa::CLng(R("D2")->Interior()->ColorIndex()), 36);
  EXPECT_EQ(pa::CLng(R("D4")->Interior()->ColorIndex()), 50);
  EXPECT_EQ(pa::CLng(R("B3")->Interior()->ColorIndex()), 36);  // the input rows
  EXPECT_EQ(pa::CLng(R("B5")->Interior()->ColorIndex()), 50);
  EXPECT_EQ(pa::CLng(R("B7:C7")->Interior()->ColorIndex()), 50);
  // Outer edges thin, inside lines hairline.
  const auto table = R("B6:C7");
  for (int edge : {7, 8, 9, 10}) {
    EXPECT_EQ(pa::CLng(table->Borders()->Item(edge)->Weight()), 2) << edge;
    EXPECT_EQ(pa::CLng(table->Borders()->Item(edge)->LineStyle()), 1) << edge;
  }
  for (int inside : {11, 12}) EXPECT_EQ(pa::CLng(table->Borders()->Item(inside)->Weight()), 1) << inside;
  EXPECT_EQ(pa::CLng(R("B14:C15")->Borders()->Item(7)->Weight()), 2);

  // A new workbook, so that no colour from the first report can pass for a result of the second.
  book_->Close(Variant(false));
  Open(kExample);
  ReportOptions o;
  o.colors = false;
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);
  // Without colours the tables get one grey, 234 in each of the three colour bytes, while the
  // input and the cluster numbers stay unfilled.
  EXPECT_EQ(pa::CLng(R("B6:C15")->Interior()->Color()), 234 + 234 * 256 + 234 * 65536);
  EXPECT_EQ(pa::CLng(R("D2:D5")->Interior()->ColorIndex()), -4142);
  EXPECT_EQ(pa::CLng(R("B2:B5")->Interior()->ColorIndex()), -4142);
}

TEST_F(ReportTest, TheFilterIsSwitchedOnAndOffBothWays) {
  Open(kExample);
  ReportOptions o;
  o.filter = true;
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);
  EXPECT_TRUE(Sheet().AutoFilterMode());
  // Catches a report that merely toggles the filter: the second run would switch it off, and the
  // fourth would switch it on.
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);  // on stays on
  EXPECT_TRUE(Sheet().AutoFilterMode());
  o.filter = false;
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);
  EXPECT_FALSE(Sheet().AutoFilterMode());
  Report("Data!B2:B5", "Data!D2", 2, {1, 1, 2, 2}, o);  // off stays off
  EXPECT_FALSE(Sheet().AutoFilterMode());
}

TEST_F(ReportTest, AnOutputInTheFirstRowGetsNoHeaderAndNoFilter) {
  Open(R"([Data]
B1 = 1
B2 = 2
B3 = 3
)");
  ReportOptions o;
  o.filter = true;
  // The output starts in row 1, leaving no row above for the header, so the first cluster number
  // must stand there and the filter request has no effect.
  Report("Data!B1:B3", "Data!D1", 2, {1, 2, 2}, o);
  EXPECT_EQ(Grid(Sheet(), 1, 4, 3, 4), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_FALSE(Sheet().AutoFilterMode());
}

TEST_F(ReportTest, AColumnWhoseMeanIsZeroShowsDivisionErrorsInItsWeightedAverages) {
  Open(R"([Data]
B1 = X
C1 = Y
B2 = -1
C2 = 1
B3 = 1
C3 = 3
)");
  ReportOptions o;
  o.averages = false;
  Report("Data!B2:C3", "Data!E2", 2, {1, 2}, o);
  // Column B averages 0, so its division fails in both rows. Column C averages 2 and gives 1 / 2 -
  // 1 = -50% and 3 / 2 - 1 = 50%, so the error stays within its own column.
  EXPECT_EQ(Grid(Sheet(), 4, 2, 5, 3), (std::vector<std::string>{"#DIV/0!|-50.00%", "#DIV/0!|50.00%"}));
  EXPECT_EQ(pa::CStr(R("B4")->NumberFormat()), "0.00%");
  EXPECT_EQ(pa::CStr(R("B6")->Text()), "-1");  // the minimums follow as usual
}

TEST_F(ReportTest, ATextCellEndsItsTableWithTheComponentFailure) {
  Open(R"([Data]
B1 = X
B2 = 1
B3 = x
B4 = 3
)");
  // Set up before Report because the error dialog opens during that call and needs its answer
  // ready.
  script_.ClickItem("suiButtons", "ABORT");
  ReportOptions o;
  Report("Data!B2:B4", "Data!D2", 2, {1, 2, 2}, o);
  ASSERT_FALSE(script_.History().empty());
  EXPECT_NE(script_.History().back().Text("txtErrorMessage").find("COutputFormatting component failure"),
            std::string::npos)
      << script_.History().back().Text("txtErrorMessage");
  EXPECT_EQ(pa::CStr(R("C5")->Text()), "");   // no average table
  EXPECT_EQ(pa::CStr(R("D3")->Text()), "2");  // the cluster numbers went first
}

TEST_F(ReportTest, SortingKeepsTheRowsOfAWiderTableWhole) {
  // Input C2:D5 inside the table B:E; column F is empty.
  Open(R"([Data]
B1 = Id
C1 = X
D1 = Y
E1 = Note
B2 = a
C2 = 1
D2 = 10
E2 = ="n1"
B3 = b
C3 = 2
D3 = 20
E3 = ="n2"
B4 = c
C4 = 3
D4 = 30
E4 = ="n3"
B5 = d
C5 = 4
D5 = 40
E5 = ="n4"
H2 = kept
)");
  ReportOptions o;
  o.sort = true;
  o.colors = false;
  Report("Data!C2:D5", "Data!J2", 2, {2, 1, 2, 1}, o);
  // Rows sorted by cluster keep their earlier order inside it: b and d from cluster 1, then a and
  // c from cluster 2. The trailing separator is the empty column F.
  EXPECT_EQ(Grid(Sheet(), 2, 2, 5, 6),
            (std::vector<std::string>{"b|2|20|n2|", "d|4|40|n4|", "a|1|10|n1|", "c|3|30|n3|"}));
  EXPECT_TRUE(pa::CBool(R("E2:E5")->HasFormula()));  // formulas stay formulas
  EXPECT_EQ(pa::CStr(R("E2")->Formula()), "=\"n2\"");
  // The returned numbers are rearranged with the rows, so each still belongs to the row it stands
  // beside.
  EXPECT_EQ(last_result_, (std::vector<std::int32_t>{1, 1, 2, 2}));
  EXPECT_EQ(Grid(Sheet(), 2, 10, 5, 10), (std::vector<std::string>{"1", "1", "2", "2"}));
  // H lies beyond the empty column F, outside the table, so it keeps its row although a moved from
  // row 2 to row 4.
  EXPECT_EQ(pa::CStr(R("H2")->Text()), "kept");
  // The averages follow the sorted rows.
  EXPECT_EQ(Grid(Sheet(), 6, 3, 7, 5),
            (std::vector<std::string>{"3|30|Cluster 1 average", "2|20|Cluster 2 average"}));
}

TEST_F(ReportTest, SortingATableThatReachesTheLastColumnUsesTheHelperColumn) {
  Open(R"([Data]
A1 = X
A2 = 1
A3 = 2
A4 = 3
B2 = h1
B3 = h2
B4 = h3
C2:IV4 = 7
)");
  Sheet().Cells(2, 256)->SetValue(Variant(std::string("r2")));
  Sheet().Cells(4, 256)->SetValue(Variant(std::string("r4")));
  ReportOptions o;
  o.sort = true;
  o.colors = false;
  // Five tables of two rows would run from row 5 to row 14 and collide with the cluster numbers at
  // A10.
  o.averages = o.weighted = o.minimums = o.maximums = o.weights = false;
  Report("Data!A2:A4", "Data!A10", 2, {2, 2, 1}, o);
  // Cluster numbers 2, 2, 1 bring the old row 4 to the top, followed by old rows 2 and 3 in their
  // order.
  EXPECT_EQ(Grid(Sheet(), 2, 1, 4, 2), (std::vector<std::string>{"3|h1", "1|h2", "2|h3"}));
  // The rows moved as a whole out to the last column.
  EXPECT_EQ(pa::CStr(Sheet().Cells(2, 256)->Text()), "r4");
  EXPECT_EQ(pa::CStr(Sheet().Cells(3, 256)->Text()), "r2");
  EXPECT_EQ(last_result_, (std::vector<std::int32_t>{1, 2, 2}));
}

}  // namespace
}  // namespace ctvncls
