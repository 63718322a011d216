// The stock chart macro: its kinds, the price chart's series, groups and scales, the further
// series, the volume chart below, a new run, and how it goes on past what it cannot have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_test_support.h"

namespace massivo::testing {
namespace {

using Log = std::vector<std::string>;

class StockChartTest : public ChartMacroTest {
 protected:
  void Records(int records) {
    data_->Range(Variant("A1:Z400"))->ClearContents();
    FillPrices(records);
  }
  static std::vector<std::string> Names(ph::Chart& chart) {
    std::vector<std::string> names;
    for (const auto& s : chart.SeriesList()) names.push_back(s->Name());
    return names;
  }
  // The values assigned to a property (the text after "=") in log order.
  static Log Values(const ph::Chart& chart, const std::string& property) {
    Log found;
    for (const std::string& e : Entries(chart, property + "="))
      found.push_back(e.substr(property.size() + 1));
    return found;
  }
};

TEST_F(StockChartTest, Kinds) {
  struct Case {
    const char* list;
    std::int32_t chart_type;
    std::vector<std::string> series;
    Log group;   // HasDropLines, HasHiLoLines, HasUpDownBars, GapWidth of ChartGroups(1)
    Log bounds;  // of the primary value axis
  };
  const Case cases[] = {
      {"stockchart(HLC)", 88, {"High", "Low", "Close"}, {"False", "True", "False", "0"}, {"9", "32"}},
      {"stockchart(OHLC)", 89, {"Open", "High", "Low", "Close"}, {"False", "True", "True", "0"}, {"9", "32"}},
      {"StockChart(ohlc)", 89, {"Open", "High", "Low", "Close"}, {"False", "True", "True", "0"}, {"9", "32"}},
      {"stockchart(LineOpen)", 4, {"Open"}, {}, {"14.7", "21.4"}},
      {"stockchart(LINEHIGH)", 4, {"High"}, {}, {"19", "31"}},
      {"stockchart(LINELOW)", 4, {"Low"}, {}, {"9.7", "16.4"}},
      {"stockchart(LINECLOSE)", 4, {"Close"}, {}, {"15.7", "22.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(Run(c.list), "Ok");
    auto charts = Charts();
    ASSERT_EQ(charts.size(), 2u);
    ph::Chart& price = *charts[0];
    EXPECT_EQ(price.ChartType(), c.chart_type);
    EXPECT_EQ(price.TitleText(), "IBM");
    EXPECT_EQ(Names(price), c.series);
    for (std::size_t i = 1; i <= c.series.size(); ++i) {
      const std::string s = "SeriesCollection(" + std::to_string(i) + ")";
      EXPECT_EQ(Values(price, s + ".XValues"), Log{"='Prices'!R2C1:R250C1"});
      EXPECT_EQ(Values(price, s + ".Border.ColorIndex"), Log{"1"});
    }
    Log group;
    for (const char* p : {"HasDropLines", "HasHiLoLines", "HasUpDownBars", "GapWidth"})
      for (const std::string& v : Values(price, std::string("ChartGroups(1).") + p)) group.push_back(v);
    EXPECT_EQ(group, c.group);
    Log bounds = Values(price, "Axes(2,1).MinimumScale");
    for (const std::string& v : Values(price, "Axes(2,1).MaximumScale")) bounds.push_back(v);
    EXPECT_EQ(bounds, c.bounds);
    EXPECT_TRUE(Entries(price, "Axes(2,2)").empty());
    EXPECT_EQ(Values(price, "ChartTitle.Font.Size"), Log{"8"});
    EXPECT_EQ(charts[1]->ChartType(), 51);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StockChartTest, KindsTheAddinDoesNotAccept) {
  // The accepted kinds are the add-in's; a kind holding none of them shows message 32 with the
  // kind, once, and draws nothing. An error value in the list is a text that holds none.
  struct Case {
    const char* list;
    const char* kind;
    Variant accepted;
  };
  const Case cases[] = {
      {"stockchart(line)", "LINE", Variant()},
      {"stockchart()", "", Variant()},
      {"stockchart(HLC)", "HLC", Variant::ErrorValue(2042)},
  };
  int boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    if (!c.accepted.IsEmpty()) Parameters().Range(Variant("D9"))->SetValue(c.accepted);
    script_.Answer(pu::vbOK);
    EXPECT_EQ(Run(c.list), "Ok");
    EXPECT_TRUE(Charts().empty());
    ASSERT_EQ(Boxes().size(), static_cast<std::size_t>(++boxes));
    EXPECT_EQ(Boxes().back().prompt, Message(32, c.kind));
    EXPECT_EQ(Boxes().back().caption, "Massivon");
  }
  // A kind that holds an accepted one but is none of the six: one line of no field, which gets
  // the dates and no values.
  Parameters().Range(Variant("D9"))->SetValue(Variant("HLC|OHLC|LINEOPEN|LINEHIGH|LINELOW|LINECLOSE"));
  EXPECT_EQ(Run("stockchart(XOHLC)"), "Ok");
  auto charts = Charts();
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0]->ChartType(), 4);
  ASSERT_EQ(charts[0]->SeriesList().size(), 1u);
  EXPECT_EQ(Values(*charts[0], "SeriesCollection(1).XValues"), Log{"='Prices'!R2C1:R250C1"});
  EXPECT_TRUE(Values(*charts[0], "SeriesCollection(1).Values").empty());
  EXPECT_EQ(Boxes().size(), static_cast<std::size_t>(boxes));
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(StockChartTest, GapWidthByTheNumberOfDates) {
  const std::pair<int, const char*> cases[] = {{5, "400"},  {9, "400"},  {10, "100"},
                                               {50, "100"}, {99, "100"}, {100, "0"}};
  for (const auto& [records, gap] : cases) {
    SCOPED_TRACE(records);
    Records(records);
    EXPECT_EQ(Run("stockchart(OHLC)"), "Ok");
    ASSERT_FALSE(Charts().empty());
    EXPECT_EQ(Values(*Charts()[0], "ChartGroups(1).GapWidth"), Log{gap});
  }
}

TEST_F(StockChartTest, FurtherSeriesOnTheSecondaryAxis) {
  // Two averages in H and I; the secondary axis spans the first of them only.
  data_->Cells(1, 8)->SetValue(Variant("SMA"));
  data_->Cells(1, 9)->SetValue(Variant("EMA"));
  for (int r = 2; r <= 250; ++r) {
    data_->Cells(r, 8)->SetValue(Variant(100.0 + r % 3 * 50));  // 100 to 200
    data_->Cells(r, 9)->SetValue(Variant(1000.0));
  }
  struct Case {
    const char* list;
    std::vector<std::string> further;  // the series numbers of the further series
    Log colours;
  };
  const Case cases[] = {
      {"stockchart(HLC, H1, I1)", {"4", "5"}, {"3", "50"}},
      {"stockchart(OHLC, H1, I1)", {"5", "6"}, {"3", "50"}},
      {"stockchart(LINECLOSE, H1)", {"2"}, {"3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(Run(c.list), "Ok");
    auto charts = Charts();
    ASSERT_EQ(charts.size(), 2u);
    ph::Chart& price = *charts[0];
    Log colours;
    for (std::size_t i = 0; i < c.further.size(); ++i) {
      const std::string s = "SeriesCollection(" + c.further[i] + ")";
      EXPECT_EQ(Values(price, s + ".AxisGroup"), Log{"2"});
      EXPECT_EQ(Values(price, s + ".XValues"), Log{"='Prices'!R2C1:R250C1"});
      EXPECT_EQ(Values(price, s + ".Values"),
                Log{i == 0 ? "='Prices'!R2C8:R250C8" : "='Prices'!R2C9:R250C9"});
      EXPECT_EQ(Values(price, s + ".Name"), Log{i == 0 ? "SMA" : "EMA"});
      EXPECT_EQ(Values(price, s + ".MarkerStyle"), Log{"-4142"});
      for (const std::string& v : Values(price, s + ".Border.ColorIndex")) colours.push_back(v);
    }
    EXPECT_EQ(colours, c.colours);
    // 100 to 200 widened (95 to 205.25), then out to multiples of 10.
    EXPECT_EQ(Values(price, "Axes(2,2).MinimumScale"), Log{"90"});
    EXPECT_EQ(Values(price, "Axes(2,2).MaximumScale"), Log{"210"});
    EXPECT_EQ(Values(price, "Axes(2,2).DisplayUnit"), Log{"-4142"});
    // The price chart stands right of the last further column.
    EXPECT_EQ(charts[0]->HolderShape()->left, data_->Cells(1, c.further.size() == 2 ? 10 : 9)->Left());
  }
}

TEST_F(StockChartTest, VolumeChartBelowThePriceChart) {
  struct Case {
    const char* name;
    double volume;  // every row's volume
    const char* list;
    const char* unit;
    const char* plot_left;
    double narrower;  // the volume plot area's last width against the one before
  };
  const Case cases[] = {
      {"millions", 2500000, "stockchart(HLC)", "-6", "8", 1},
      {"thousands", 1500, "stockchart(HLC)", "-3", "8", 1},
      {"hundreds", 150, "stockchart(HLC)", "-2", "8", 1},
      {"none", 80, "stockchart(HLC)", "-4142", "0", 1},
      // A further argument, even one that draws nothing, narrows the plot area by 50.
      {"with a further argument", 80, "stockchart(HLC, Z1)", "-4142", "0", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int r = 2; r <= 250; ++r) data_->Cells(r, 6)->SetValue(Variant(c.volume));
    EXPECT_EQ(Run(c.list), "Ok");
    auto charts = Charts();
    ASSERT_EQ(charts.size(), 2u);
    ph::Chart& volume = *charts[1];
    EXPECT_EQ(volume.TitleText(), "IBM");
    EXPECT_EQ(Names(volume), std::vector<std::string>{"Volume"});
    EXPECT_EQ(Values(volume, "SeriesCollection(1).Values"), Log{"='Prices'!R2C6:R250C6"});
    EXPECT_EQ(Values(volume, "SeriesCollection(1).Interior.ColorIndex"), Log{"45"});
    EXPECT_EQ(Values(volume, "Axes(2,1).DisplayUnit"), Log{c.unit});
    EXPECT_TRUE(Values(volume, "Axes(2,1).MinimumScale").empty());
    EXPECT_EQ(Values(volume, "PlotArea.Left"), Log{c.plot_left});
    const Log widths = Values(volume, "PlotArea.Width");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_DOUBLE_EQ(std::stod(widths[1]), volume.PlotArea()->width);
    // The host keeps the plot area inside the chart area: the width it reports before the cut.
    EXPECT_DOUBLE_EQ(volume.PlotArea()->width, 360 - std::stod(c.plot_left) - c.narrower);
    // Two thirds as high as the price chart, right below it, as wide as the host makes it.
    const ph::Shape& p = *charts[0]->HolderShape();
    const ph::Shape& v = *volume.HolderShape();
    EXPECT_EQ(p.height, 216);
    EXPECT_EQ(v.height, 144);
    EXPECT_EQ(v.top, p.top + 216);
    EXPECT_EQ(v.left, p.left);
    EXPECT_EQ(v.width, 360);
    // Right of the volume column; the volume series' first row ends selected.
    EXPECT_EQ(p.left, data_->Cells(1, c.list == std::string("stockchart(HLC)") ? 7 : 27)->Left());
    EXPECT_EQ(app_->ActiveCell()->Row(), 2);
  }
  // Two runs for one ticker leave one price chart and one volume chart.
  EXPECT_EQ(Charts().size(), 2u);
}

TEST_F(StockChartTest, WhatCannotBeHad) {
  struct Case {
    const char* name;
    const char* cell;  // a header renamed, or the settings sheet's name changed
    const char* to;
    std::size_t charts;
    std::vector<std::size_t> series;  // of each chart
    bool dates;                       // whether any series got the dates
    bool values;                      // whether any series got values
  };
  const Case cases[] = {
      // Without Date the series keep the host's categories; the open-high-low-close gap is 400.
      {"no Date", "A1", "Day", 2, {4, 1}, false, true},
      // Without Volume there is no volume chart.
      {"no Volume", "F1", "Turnover", 1, {4}, true, true},
      // Without the settings sheet there are no field ranges: an empty column chart hangs
      // below an empty price chart.
      {"no field ranges", "", "", 2, {4, 1}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& chart : Charts()) chart->HolderShape()->Delete();
    Records(249);
    settings_->SetName(kSettingsSheet);
    if (*c.cell)
      data_->Range(Variant(c.cell))->SetValue(Variant(c.to));
    else
      settings_->SetName("Elsewhere");
    app_->ScreenUpdating = true;
    EXPECT_EQ(Run("stockchart(OHLC)"), "Ok");
    // The screen is back on, even when the settings sheet could not be activated.
    EXPECT_TRUE(app_->ScreenUpdating);
    auto charts = Charts();
    ASSERT_EQ(charts.size(), c.charts);
    bool dates = false;
    bool values = false;
    for (std::size_t i = 0; i < charts.size(); ++i) {
      EXPECT_EQ(charts[i]->SeriesList().size(), c.series[i]);
      dates = dates || !Entries(*charts[i], "SeriesCollection(1).XValues").empty();
      values = values || !Entries(*charts[i], "SeriesCollection(1).Values").empty();
    }
    EXPECT_EQ(dates, c.dates);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(Values(*charts[0], "ChartGroups(1).GapWidth"), Log{std::string(c.dates ? "0" : "400")});
    EXPECT_TRUE(Boxes().empty());
  }
}

}  // namespace
}  // namespace massivo::testing
