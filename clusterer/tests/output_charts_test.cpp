// The report's two charts: their style, their removal and placement, the palette, the host
// version's series preparation, and the category labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/chart.h"
#include "platform/host/formats.h"
#include "report_test_support.h"

namespace ctvncls {
namespace {

using namespace ctvncls::testing;
using Lines = std::vector<std::string>;

// Headers in row 1, then two well separated groups: rows 2 and 3 are small, rows 4 and 5 large,
// matching the cluster numbers 1, 1, 2, 2.
constexpr const char* kTwoColumns = R"([Data]
B1 = X
C1 = Y
B2 = 1
C2 = 10
B3 = 2
C3 = 20
B4 = 8
C4 = 70
B5 = 9
C5 = 90
)";

void Append(Lines& to, const std::string& prefix, const Lines& settings) {
  for (const std::string& s : settings) to.push_back(prefix + s);
}

// What ModifyChartObject sets, in order, on a chart whose series have the given colours and
// (with weight 2) whose points have theirs; `layout` is the host's read-back geometry.
struct Layout {
  bool legend = false;
  // Kept as text because they are joined into log lines and compared character by character. The
  // two legend values are read only when legend is true; plot_height is used in both cases.
  std::string legend_left, legend_height, plot_height;
};

// The order of the Append calls is the assertion: callers compare the result with a chart's log as
// a sequence, so a setting moved here fails the test even if its value is right. With weight 2,
// point_colors needs one inner list for each series, since it is indexed by series.
Lines ExpectedStyle(const std::vector<std::string>& series_colors,
                    const std::vector<std::vector<std::string>>& point_colors, const std::string& weight,
                    const Layout& layout) {
  Lines out;
  for (std::size_t i = 0; i < series_colors.size(); ++i) {
    const std::string s = "SeriesCollection(" + std::to_string(i + 1) + ").";
    const std::string& c = series_colors[i];
    Append(out, s,
           {"Border.ColorIndex=" + c, "Border.Weight=" + weight, "Border.LineStyle=1",
            "MarkerBackgroundColorIndex=-4105", "MarkerForegroundColorIndex=" + c, "Smooth=False",
            "MarkerSize=5", "Shadow=False", "Interior.ColorIndex=" + c, "Interior.Pattern=1"});
    // With another weight the points are skipped before point_colors is touched, which lets the
    // profiles chart pass an empty list.
    if (weight != "2") continue;
    for (std::size_t p = 0; p < point_colors[i].size(); ++p) {
      const std::string& pc = point_colors[i][p];
      Append(out, s + "Points(" + std::to_string(p + 1) + ").",
             {"Border.ColorIndex=" + pc, "Border.Weight=2", "Border.LineStyle=1", "Shadow=False",
              "InvertIfNegative=False", "Interior.ColorIndex=" + pc, "Interior.Pattern=1"});
    }
  }
  Append(out, "Axes(1,1).TickLabels.Font.",
         {"Name=Arial", "Size=10", "Shadow=False", "ColorIndex=11", "Background=-4105"});
  Append(out, "Axes(2,1).",
         {"MinorUnitIsAuto=True", "MajorUnitIsAuto=True", "Crosses=-4105", "ReversePlotOrder=False",
          "ScaleType=-4132", "DisplayUnit=-4142", "HasMajorGridlines=True", "HasMinorGridlines=False",
          "MajorGridlines.Border.ColorIndex=48", "MajorGridlines.Border.Weight=1",
          "MajorGridlines.Border.LineStyle=1"});
  // Shared by the Axes(2,1), title and legend fonts. The Axes(1,1) font above gets just Shadow out
  // of these six.
  const Lines font_off = {"Strikethrough=False", "Superscript=False", "Subscript=False",
                          "OutlineFont=False",   "Shadow=False",      "Underline=-4142"};
  Append(out, "Axes(2,1).TickLabels.Font.", {"Name=Arial", "Size=10"});
  Append(out, "Axes(2,1).TickLabels.Font.", font_off);
  Append(out, "Axes(2,1).TickLabels.Font.", {"ColorIndex=-4105", "Background=-4105"});
  Append(out, "Axes(1,1).",
         {"TickMarkSpacing=1", "BaseUnitIsAuto=True", "Crosses=-4105", "AxisBetweenCategories=True",
          "ReversePlotOrder=False", "HasMajorGridlines=True", "HasMinorGridlines=False",
          "MajorGridlines.Border.ColorIndex=48", "MajorGridlines.Border.Weight=1",
          "MajorGridlines.Border.LineStyle=-4118"});
  Append(out, "ChartArea.",
         {"Border.Weight=2", "Border.LineStyle=-1", "Interior.ColorIndex=17", "Interior.PatternColorIndex=1",
          "Interior.Pattern=1"});
  if (layout.legend) out.push_back("Legend.Position=-4160");
  Append(out, "PlotArea.",
         {"Top=18", "Left=0", "Border.ColorIndex=1", "Border.Weight=2", "Border.LineStyle=1",
          "Interior.ColorIndex=24", "Interior.PatternColorIndex=1", "Interior.Pattern=1"});
  if (!layout.legend) out.push_back("PlotArea.Height=" + layout.plot_height);
  Append(out, "ChartTitle.", {"Left=0", "Top=0", "AutoScaleFont=True"});
  Append(out, "ChartTitle.Font.", {"Name=Arial", "FontStyle=Bold", "Size=12"});
  Append(out, "ChartTitle.Font.", font_off);
  Append(out, "ChartTitle.Font.", {"ColorIndex=6", "Background=-4105"});
  if (layout.legend) {
    Append(out, "Legend.",
           {"Top=0", "Border.Weight=1", "Border.LineStyle=-4105", "Shadow=False", "Interior.ColorIndex=24",
            "Interior.PatternColorIndex=1", "Interior.Pattern=1"});
    Append(out, "Legend.Font.", {"Name=Arial", "Size=8"});
    Append(out, "Legend.Font.", font_off);
    Append(out, "Legend.Font.", {"ColorIndex=-4105", "Background=-4105"});
    Append(out, "Legend.", {"Width=250", "Left=" + layout.legend_left, "Height=" + layout.legend_height});
    Append(out, "PlotArea.",
           {"Left=0", "Width=600", "Top=" + layout.legend_height, "Height=" + layout.plot_height});
    // Width and Left of the legend come twice in the log, before and after the plot area is
    // resized, so this repeat must stay for the sequence to match.
    Append(out, "Legend.", {"Width=250", "Left=" + layout.legend_left});
  } else {
    Append(out, "PlotArea.", {"Left=0", "Width=600"});
  }
  return out;
}

pa::Ref<ph::Chart> ChartTitled(ph::Worksheet& sheet, const std::string& title) {
  // The first match wins, and HasTitle is asked before TitleText, so an untitled chart is passed
  // over. The result is null when no title matches, hence the ASSERT_TRUE in the tests before use.
  for (const auto& chart : ph::ChartsOf(sheet))
    if (chart->HasTitle() && chart->TitleText() == title) return chart;
  return nullptr;
}

int CountTitled(ph::Worksheet& sheet, const std::string& title) {
  int n = 0;
  // Each comparison adds 0 or 1. Counting shows a duplicate left by a second report, which
  // ChartTitled would hide by returning the first.
  for (const auto& chart : ph::ChartsOf(sheet)) n += chart->HasTitle() && chart->TitleText() == title;
  return n;
}

ReportOptions WithCharts() {
  ReportOptions o;
  o.charts = true;
  return o;
}

TEST_F(ReportTest, EachChartsStyleIsTheOrderedListOfModifyChartObject) {
  Open(kTwoColumns);
  Report("Data!B2:C5", "Data!E2", 2, {1, 1, 2, 2}, WithCharts());
  const auto profiles = ChartTitled(Sheet(), "Clusters profiles");
  const auto weights = ChartTitled(Sheet(), "Clusters weights");
  ASSERT_TRUE(profiles && weights);
  // The profiles chart: series coloured as wholes, medium lines, a legend on top.
  const Lines profile_style = ExpectedStyle({"36", "50"}, {}, "-4138", {true, "110", "25", "191"});
  const auto& plog = profiles->Log();
  // Guards the iterator arithmetic below: a log shorter than the list would put the start before
  // begin().
  ASSERT_GE(plog.size(), profile_style.size());
  // Compares just the tail of the log, so the style has to be the last thing done to the chart.
  EXPECT_EQ(Lines(plog.end() - static_cast<std::ptrdiff_t>(profile_style.size()), plog.end()), profile_style);
  // Before the style: the routine's own settings of each series with a formula.
  const Lines own = {"SeriesCollection(1).Name=Cluster 1", "SeriesCollection(1).Border.ColorIndex=36",
                     "SeriesCollection(1).Border.Weight=2", "SeriesCollection(1).Border.LineStyle=1",
                     "SeriesCollection(1).XValues=Data!$B$1:$C$1"};
  // The five lines must stand next to each other but may be anywhere in the log. Their
  // Border.Weight of 2 is later replaced by the style's -4138.
  EXPECT_NE(std::search(plog.begin(), plog.end(), own.begin(), own.end()), plog.end());

  // The weights chart: one series, each point its own colour, no legend.
  const Lines weight_style = ExpectedStyle({"36"}, {{"36", "50"}}, "2", {false, "", "", "198"});
  const auto& wlog = weights->Log();
  ASSERT_GE(wlog.size(), weight_style.size());
  EXPECT_EQ(Lines(wlog.end() - static_cast<std::ptrdiff_t>(weight_style.size()), wlog.end()), weight_style);
  const Lines labels = {"ApplyDataLabels(2)"};
  EXPECT_NE(std::search(wlog.begin(), wlog.end(), labels.begin(), labels.end()), wlog.end());
  EXPECT_FALSE(weights->HasLegend());
  EXPECT_EQ(pa::CStr(weights->SeriesList().at(0)->XValues().Array().Get(1)), "Cluster 1 weight (%)");
}

TEST_F(ReportTest, ASecondReportReplacesOnlyItsOwnCharts) {
  Open(kTwoColumns);
  auto other = Sheet().ChartObjects()->AddChart(0, 0, 100, 100);
  other->Chart()->SetHasTitle(true);
  other->Chart()->ChartTitle()->Set("Text", Variant(std::string("Prices")));
  Sheet().ChartObjects()->AddChart(0, 0, 100, 100);  // untitled
  Report("Data!B2:C5", "Data!E2", 2, {1, 1, 2, 2}, WithCharts());
  Report("Data!B2:C5", "Data!E2", 2, {1, 2, 1, 2}, WithCharts());
  EXPECT_EQ(CountTitled(Sheet(), "Clusters profiles"), 1);
  EXPECT_EQ(CountTitled(Sheet(), "Clusters weights"), 1);
  EXPECT_EQ(CountTitled(Sheet(), "Prices"), 1);
  // Two report charts plus Prices plus the untitled one; without the removal it would be six.
  EXPECT_EQ(ph::ChartsOf(Sheet()).size(), 4u);
  EXPECT_EQ(book_->Charts()->Count(), 0);  // no chart sheet left behind

  ReportOptions off;
  off.charts = false;
  // Switching charts off still clears those of the earlier run, so the sheet goes back to the two
  // foreign charts.
  Report("Data!B2:C5", "Data!E2", 2, {1, 2, 1, 2}, off);
  EXPECT_EQ(CountTitled(Sheet(), "Clusters profiles"), 0);
  EXPECT_EQ(CountTitled(Sheet(), "Clusters weights"), 0);
  EXPECT_EQ(ph::ChartsOf(Sheet()).size(), 2u);
}

TEST_F(ReportTest, TheChartsStandBesideTheClusterNumbers) {
  for (const bool one_column : {true, false}) {
    Open(kTwoColumns);
    ReportOptions o = WithCharts();
    o.one_column = one_column;
    Report("Data!B2:C5", "Data!E2", 3, {1, 1, 2, 3}, o);
    // Three clusters: one column of numbers fills E2:E5, while one column per cluster fills E, F
    // and G, and the charts must start at that block's right edge.
    const auto block = R(one_column ? "E2:E5" : "E2:G5");
    for (const auto& shape : Sheet().ChartObjects()->List()) {
      const std::string title = shape->Chart()->TitleText();
      EXPECT_DOUBLE_EQ(shape->left, block->Left() + block->Width()) << title << one_column;
      // Weights come first at the block's top and profiles 200 below, exactly one chart height, so
      // the two touch without overlapping.
      EXPECT_DOUBLE_EQ(shape->top, block->Top() + (title == "Clusters profiles" ? 200 : 0)) << title;
      EXPECT_DOUBLE_EQ(shape->width, 350);
      EXPECT_DOUBLE_EQ(shape->height, 200);
    }
    EXPECT_EQ(Sheet().ChartObjects()->Count(), 2);
    book_->Close(Variant(false));
  }
}

TEST_F(ReportTest, WithSeventeenClustersTheChartPaletteSkipsPositionZero) {
  std::string text = "[Data]\nB1 = X\nC1 = Y\n";
  std::vector<std::int32_t> numbers;
  // Row i + 1 holds point i, alone in cluster i, so none of the seventeen clusters is empty and
  // the input ends at row 18.
  for (int i = 1; i <= 17; ++i) {
    text += "B" + std::to_string(i + 1) + " = " + std::to_string(i) + "\n";
    text += "C" + std::to_string(i + 1) + " = " + std::to_string(i * i) + "\n";
    numbers.push_back(i);
  }
  Open(text);
  ReportOptions o = WithCharts();
  // Leaves the weighted averages as the first table, directly under the input, at row 19.
  o.averages = o.minimums = o.maximums = false;
  Report("Data!B2:C18", "Data!E2", 17, numbers, o);
  const auto profiles = ChartTitled(Sheet(), "Clusters profiles");
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->SeriesList().size(), 17u);
  auto color = [&](int series) {
    return pa::CLng(profiles->SeriesList().at(series - 1)->Child("Border")->Get("ColorIndex"));
  };
  EXPECT_EQ(color(1), 36);
  EXPECT_EQ(color(15), 37);
  EXPECT_EQ(color(16), 36);  // palette position 1
  // The chart palette wraps from position 15 to position 1, so cluster 17 lands on position 2,
  // colour 50, where ClusterColor gives 36 for the same number.
  EXPECT_EQ(color(17), 50);
  // The table row of cluster 16 (weighted averages from row 19) takes position 0.
  EXPECT_EQ(pa::CLng(Sheet().Cells(19 + 15, 2)->Interior()->ColorIndex()), 35);
  const auto weights = ChartTitled(Sheet(), "Clusters weights");
  ASSERT_TRUE(weights);
  EXPECT_EQ(pa::CLng(weights->SeriesList().at(0)->Points(16)->Child("Interior")->Get("ColorIndex")), 36);
}

TEST_F(ReportTest, AnOlderHostSkipsTheSeriesPreparation) {
  for (const char* version : {"11.0", "12.0"}) {
    Open(kTwoColumns);
    app_->SetVersion(version);
    Report("Data!B2:C5", "Data!E2", 2, {1, 1, 2, 2}, WithCharts());
    const auto profiles = ChartTitled(Sheet(), "Clusters profiles");
    ASSERT_TRUE(profiles);
    const auto& log = profiles->Log();
    // NewSeries leaves a log entry for each series added during the preparation: none for 11.0,
    // one for each of the two clusters for 12.0.
    const auto added = std::count(log.begin(), log.end(), std::string("SeriesCollection.NewSeries"));
    EXPECT_EQ(added, std::string(version) == "11.0" ? 0 : 2) << version;
    EXPECT_EQ(profiles->SeriesList().size(), 2u);  // the source data replaced them
    book_->Close(Variant(false));
  }
}

TEST_F(ReportTest, AnInputInTheFirstRowKeepsTheDefaultCategoryLabels) {
  Open(R"([Data]
B1 = 1
C1 = 10
B2 = 2
C2 = 20
B3 = 9
C3 = 90
)");
  Report("Data!B1:C3", "Data!E2", 2, {1, 1, 2}, WithCharts());
  const auto profiles = ChartTitled(Sheet(), "Clusters profiles");
  ASSERT_TRUE(profiles);
  for (const auto& s : profiles->SeriesList()) {
    // No row stands above row 1 to supply headers, so the series must carry no category range; an
    // input starting in row 2 gets XValues=Data!$B$1:$C$1 instead.
    EXPECT_FALSE(s->CategorySource().Given());
    EXPECT_EQ(s->Name().rfind("Cluster ", 0), 0u);
  }
}

}  // namespace
}  // namespace ctvncls
