// The line chart macro: the chart it draws (by the chart's log of assignments), where it puts
// it, how a new run replaces it, its scales, and how it goes on past what the host refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_test_support.h"

namespace massivo::testing {
namespace {

using Log = std::vector<std::string>;

void Append(Log& log, const Log& more) { log.insert(log.end(), more.begin(), more.end()); }

// A font as the chart macros set it.
Log FontLog(const std::string& font, const std::string& size, bool title = false) {
  Log log = {font + ".Name=Arial"};
  if (title) log.push_back(font + ".FontStyle=Bold");
  log.push_back(font + ".Size=" + size);
  for (const char* effect : {"Strikethrough", "Superscript", "Subscript", "OutlineFont", "Shadow"})
    log.push_back(font + "." + effect + "=False");
  log.push_back(font + ".Underline=-4142");
  log.push_back(font + ".ColorIndex=" + (title ? "6" : "-4105"));
  log.push_back(font + ".Background=-4105");
  return log;
}

Log ValueAxisLog(const std::string& axis, const std::string& low, const std::string& high, bool gridlines) {
  Log log = {axis + ".MinimumScale=" + low, axis + ".MinimumScaleIsAuto=False",
             axis + ".MaximumScale=" + high, axis + ".MaximumScaleIsAuto=False"};
  for (const char* s : {".MinorUnitIsAuto=True", ".MajorUnitIsAuto=True", ".Crosses=-4105",
                        ".ReversePlotOrder=False", ".ScaleType=-4132", ".DisplayUnit=-4142"})
    log.push_back(axis + s);
  if (gridlines)
    for (const char* s :
         {".HasMajorGridlines=True", ".HasMinorGridlines=False", ".MajorGridlines.Border.ColorIndex=48",
          ".MajorGridlines.Border.Weight=1", ".MajorGridlines.Border.LineStyle=1"})
      log.push_back(axis + s);
  Append(log, FontLog(axis + ".TickLabels.Font", "10"));
  return log;
}

Log CategoryAxisLog() {
  Log log = {"Axes(1,1).TickMarkSpacing=1"};
  for (const char* s :
       {"MinimumScaleIsAuto=True", "MaximumScaleIsAuto=True", "BaseUnitIsAuto=True", "MajorUnitIsAuto=True",
        "MinorUnitIsAuto=True", "Crosses=-4105", "AxisBetweenCategories=True", "ReversePlotOrder=False",
        "HasMajorGridlines=True", "HasMinorGridlines=False", "MajorGridlines.Border.ColorIndex=48",
        "MajorGridlines.Border.Weight=1", "MajorGridlines.Border.LineStyle=-4118"})
    log.push_back(std::string("Axes(1,1).") + s);
  Append(log, FontLog("Axes(1,1).TickLabels.Font", "8"));
  log.push_back("Axes(1,1).TickLabels.Orientation=-4171");
  return log;
}

// Chart area, legend, plot area and title of a line chart 360 by 216 whose legend is 120.5 wide.
Log AreasLog() {
  Log log = {"ChartArea.Border.Weight=2",
             "ChartArea.Border.LineStyle=-1",
             "ChartArea.Interior.ColorIndex=17",
             "ChartArea.Interior.PatternColorIndex=1",
             "ChartArea.Interior.Pattern=1",
             "Legend.Position=-4160",
             "Legend.Top=0",
             "Legend.Left=238.5",
             "Legend.Border.Weight=1",
             "Legend.Border.LineStyle=-4105",
             "Legend.Shadow=False",
             "Legend.Interior.ColorIndex=24",
             "Legend.Interior.PatternColorIndex=1",
             "Legend.Interior.Pattern=1"};
  Append(log, FontLog("Legend.Font", "8"));
  Append(log, {"PlotArea.Top=18", "PlotArea.Left=0", "PlotArea.Border.ColorIndex=1",
               "PlotArea.Border.Weight=2", "PlotArea.Border.LineStyle=1", "PlotArea.Interior.ColorIndex=24",
               "PlotArea.Interior.PatternColorIndex=1", "PlotArea.Interior.Pattern=1", "PlotArea.Height=198",
               "PlotArea.Width=360"});
  Append(log, FontLog("ChartTitle.Font", "12", true));
  Append(log, {"ChartTitle.Left=0", "ChartTitle.Top=0", "ChartTitle.AutoScaleFont=True"});
  return log;
}

class LineChartTest : public ChartMacroTest {
 protected:
  // Fills a column from row 1: a header, then values.
  void Column(int column, const std::string& header, const std::vector<double>& values) {
    data_->Cells(1, column)->SetValue(Variant(header));
    for (std::size_t i = 0; i < values.size(); ++i)
      data_->Cells(static_cast<int>(i) + 2, column)->SetValue(Variant(values[i]));
  }
  Ref<ph::Chart> Only() {
    auto charts = Charts();
    if (charts.size() != 1) ADD_FAILURE() << charts.size() << " charts";
    return charts.empty() ? nullptr : charts[0];
  }
};

TEST_F(LineChartTest, TwoColumnsAgainstTheDates) {
  EXPECT_EQ(Run("linechart(A1, E1, F1)"), "Ok");
  EXPECT_TRUE(Boxes().empty());
  Ref<ph::Chart> chart = Only();
  ASSERT_TRUE(chart);
  // Closes 16 to 22 on the left, volumes 2,501,000 to 2,749,000 on the right: no common scale.
  Log expected = {"ChartType=4",
                  "Location(2,Prices)",
                  "SeriesCollection.NewSeries",
                  "SeriesCollection(1).XValues=='Prices'!R2C1:R250C1",
                  "SeriesCollection(1).Values=='Prices'!R2C5:R250C5",
                  "SeriesCollection(1).Name=Close",
                  "SeriesCollection(1).Border.ColorIndex=1",
                  "SeriesCollection(1).Border.Weight=2",
                  "SeriesCollection(1).Border.LineStyle=1",
                  "SeriesCollection.NewSeries",
                  "SeriesCollection(2).XValues=='Prices'!R2C1:R250C1",
                  "SeriesCollection(2).Values=='Prices'!R2C6:R250C6",
                  "SeriesCollection(2).AxisGroup=2",
                  "SeriesCollection(2).Name=Volume",
                  "SeriesCollection(2).Border.Weight=2",
                  "SeriesCollection(2).Border.LineStyle=1",
                  "SeriesCollection(2).Border.ColorIndex=45",
                  "SeriesCollection(2).MarkerStyle=-4142",
                  "SeriesCollection(2).Smooth=False",
                  "SeriesCollection(2).Shadow=False",
                  "HasTitle=True",
                  "ChartTitle.Text=IBM",
                  "HasLegend=True"};
  Append(expected, ValueAxisLog("Axes(2,2)", "2488600", "2762020", false));
  Append(expected, ValueAxisLog("Axes(2,1)", "15.7", "22.315", true));
  Append(expected, CategoryAxisLog());
  Append(expected, AreasLog());
  EXPECT_EQ(chart->Log(), expected);

  // The series read their cells; the chart stands right of column F from row 1, whose cell
  // (1, F) ends selected on the data sheet.
  EXPECT_EQ(chart->SeriesList().at(0)->PointCount(), 249);
  ph::Shape& frame = *chart->HolderShape();
  EXPECT_EQ(frame.left, data_->Cells(1, 7)->Left());
  EXPECT_EQ(frame.top, data_->Cells(1, 1)->Top());
  EXPECT_EQ(app_->ActiveSheet()->Name(), "Prices");
  EXPECT_EQ(app_->ActiveCell()->Address(), "$F$1");
  EXPECT_FALSE(app_->ActiveChart());
}

TEST_F(LineChartTest, ANewRunReplacesOnlyTheTickersChart) {
  // Another ticker's chart, an untitled chart and a drawing stay.
  auto other = data_->ChartObjects()->AddChart(500, 0, 100, 100)->Chart();
  other->SetHasTitle(true);
  other->ChartTitle()->Set("Text", Variant("MSFT"));
  data_->ChartObjects()->AddChart(600, 0, 100, 100);
  data_->Shapes()->AddShape(1, 700, 0, 50, 50);
  // A chart titled "ibm" is another title: the comparison is exact.
  auto lower = data_->ChartObjects()->AddChart(800, 0, 100, 100)->Chart();
  lower->SetHasTitle(true);
  lower->ChartTitle()->Set("Text", Variant("ibm"));
  for (int run = 0; run < 2; ++run) EXPECT_EQ(Run("linechart(A1,E1,F1)"), "Ok");
  std::vector<std::string> titles;
  for (const auto& chart : Charts()) titles.push_back(chart->TitleText());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"", "IBM", "MSFT", "ibm"}));
  EXPECT_EQ(data_->Shapes()->Count(), 5);
}

TEST_F(LineChartTest, MarginsAndScales) {
  struct Case {
    const char* name;
    std::vector<double> first, second;  // values of columns H and I; no second: one series
    Log primary, secondary;             // Axes(2,1) and Axes(2,2) bounds; none: not set
  };
  const Case cases[] = {
      {"one series from 10 to 30", {10, 20, 30}, {}, {"9", "31.05"}, {}},
      {"one series across zero", {-10, 5, 30}, {}, {"-11", "30.95"}, {}},
      {"one series with a minimum of 0", {0, 5, 20}, {}, {"-1", "21.05"}, {}},
      // Within 15 % of the overall extremes: both axes span the widened overall range.
      {"a common scale", {10, 20, 30}, {10.5, 20, 29}, {"9", "31.05"}, {"9", "31.05"}},
      // A minimum of 0: the test cannot be made, each axis spans its own series.
      {"a minimum of 0", {10, 20, 30}, {0, 20, 29}, {"9", "31.05"}, {"-1.45", "30.5225"}},
      {"another range", {10, 20, 30}, {100, 150, 200}, {"9", "31.05"}, {"95", "205.25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->Range(Variant("H1:I300"))->ClearContents();
    Column(8, "First", c.first);
    if (!c.second.empty()) Column(9, "Second", c.second);
    EXPECT_EQ(Run(c.second.empty() ? "linechart(A1,H1)" : "linechart(A1,H1,I1)"), "Ok");
    Ref<ph::Chart> chart = Only();
    ASSERT_TRUE(chart);
    auto bounds = [&](const std::string& axis) {
      Log found;
      for (const char* bound : {"MinimumScale=", "MaximumScale="})
        for (const std::string& e : Entries(*chart, axis + "." + bound))
          found.push_back(e.substr(e.find('=') + 1));
      return found;
    };
    EXPECT_EQ(bounds("Axes(2,1)"), c.primary);
    // One series puts nothing on the secondary axis, which the host then refuses.
    EXPECT_EQ(bounds("Axes(2,2)"), c.secondary);
    if (c.second.empty()) {
      EXPECT_TRUE(Entries(*chart, "Axes(2,2)").empty());
    }
    EXPECT_EQ(chart->SeriesList().size(), c.second.empty() ? 1u : 2u);
  }
}

TEST_F(LineChartTest, NoSeriesAtAll) {
  // The chart is made, titled and formatted; the primary bounds of 0 and 0 are refused.
  EXPECT_EQ(Run("linechart()"), "Ok");
  Ref<ph::Chart> chart = Only();
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->SeriesList().empty());
  EXPECT_EQ(chart->TitleText(), "IBM");
  EXPECT_TRUE(Entries(*chart, "Axes(2,2)").empty());
  EXPECT_EQ(Entries(*chart, "Axes(2,1).DisplayUnit="), Log{"Axes(2,1).DisplayUnit=-4142"});
  EXPECT_EQ(Entries(*chart, "Legend.Position="), Log{"Legend.Position=-4160"});
  EXPECT_EQ(Entries(*chart, "ChartTitle.Font.Size="), Log{"ChartTitle.Font.Size=12"});
  // No row to line up with: the top stays where the host put the chart; the left follows
  // column 0, which is none either.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LineChartTest, WhatTheHostRefusesIsPassedOver) {
  struct Case {
    const char* name;
    const char* list;
    Log expected_entries;  // entries of the chart's log with these prefixes, in order
    Log prefixes;
  };
  const Case cases[] = {
      // No X column: the dates' text names column 0, which the host refuses; the values, the
      // name and the border are still set.
      {"no dates",
       "linechart(, E1)",
       {"SeriesCollection(1).Values=='Prices'!R2C5:R250C5", "SeriesCollection(1).Name=Close",
        "SeriesCollection(1).Border.ColorIndex=1", "SeriesCollection(1).Border.Weight=2",
        "SeriesCollection(1).Border.LineStyle=1"},
       {"SeriesCollection(1)."}},
      // An argument the host cannot resolve is passed over; the last one still draws.
      {"an unresolvable last argument",
       "linechart(A1, E1, not a cell)",
       {"SeriesCollection(1).Values=='Prices'!R2C5:R250C5"},
       {"SeriesCollection(1).Values", "SeriesCollection(2)"}},
      // A column with nothing below the named cell takes a number but draws nothing.
      {"an empty column", "linechart(A1, Z1)", {}, {"SeriesCollection"}},
      // A first value instead of the header: the data begin there, and the name is the last
      // header read (none here).
      {"a first value",
       "linechart(A1, E10)",
       {"SeriesCollection(1).XValues=='Prices'!R10C1:R250C1",
        "SeriesCollection(1).Values=='Prices'!R10C5:R250C5", "SeriesCollection(1).Name="},
       {"SeriesCollection(1).XValues", "SeriesCollection(1).Values", "SeriesCollection(1).Name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.list), "Ok");
    Ref<ph::Chart> chart = Only();
    ASSERT_TRUE(chart);
    Log found;
    for (const std::string& e : chart->Log())
      for (const std::string& p : c.prefixes)
        if (e.rfind(p, 0) == 0) {
          found.push_back(e);
          break;
        }
    EXPECT_EQ(found, c.expected_entries);
    EXPECT_EQ(chart->TitleText(), "IBM");
    EXPECT_TRUE(Boxes().empty());
  }
  // Without the dates the series keeps the host's categories, 1 to 249.
  EXPECT_EQ(Run("linechart(, E1)"), "Ok");
  const Variant categories = Only()->SeriesList().at(0)->XValues();
  ASSERT_TRUE(categories.IsArray());
  EXPECT_EQ(pa::CLng(categories.Array().Get(categories.Array().LBound())), 1);
}

TEST_F(LineChartTest, WithoutTheSettingsSheet) {
  // The settings sheet cannot be activated: the title is the active cell of the data sheet, which
  // stays active, and nothing is shown.
  settings_->SetName("Elsewhere");
  data_->Range(Variant("A1"))->Select();
  EXPECT_EQ(Run("linechart(A1, E1, F1)"), "Ok");
  Ref<ph::Chart> chart = Only();
  ASSERT_TRUE(chart);
  EXPECT_EQ(Entries(*chart, "ChartTitle.Text="), Log{"ChartTitle.Text=Date"});
  EXPECT_EQ(chart->SeriesList().size(), 2u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LineChartTest, HostVersionsDifferOnlyInTheSeriesDeletions) {
  // A selection on the data sheet, from which a host of any version could build series.
  data_->Range(Variant("E1:F250"))->Select();
  Log logs[2];
  int k = 0;
  for (const char* version : {"11.0", "12.0"}) {
    app_->SetVersion(version);
    for (const auto& chart : Charts()) chart->HolderShape()->Delete();
    EXPECT_EQ(Run("linechart(A1,E1,F1)"), "Ok");
    Ref<ph::Chart> chart = Only();
    ASSERT_TRUE(chart);
    for (const std::string& e : chart->Log())
      if (e.find(".Delete") == std::string::npos) logs[k].push_back(e);
    ++k;
  }
  EXPECT_EQ(logs[0], logs[1]);
}

}  // namespace
}  // namespace massivo::testing
