// Charts written into workbook files and read back: kind, title, series references, legend,
// fixed scale, place and size; chart sheets; what cannot be written is left out cleanly.
#include <fcntl.h>
#include <unistd.h>

#include <tuple>

#include "files_test_support.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::CDbl;
using platform::automation::CLng;
using platform::automation::Variant;

constexpr const char* kPrices =
    "[Prices]\n"
    "A1 = Date\nB1 = Open\nC1 = High\nD1 = Low\nE1 = Close\n"
    "A2 = 1\nB2 = 10\nC2 = 12\nD2 = 9\nE2 = 11\n"
    "A3 = 2\nB3 = 11\nC3 = 13\nD3 = 10\nE3 = 12\n"
    "A4 = 3\nB4 = 12\nC4 = 14\nD4 = 11\nE4 = 13\n"
    "[Data Sheet]\nA1 = 5\nA2 = 6\n";

// An embedded chart of `type` with a series per column (rows 2 to 4 of Prices).
Ref<Chart> AddChart(Worksheet& ws, std::int32_t type, std::initializer_list<int> columns, const char* title) {
  Ref<Shape> shape = ws.ChartObjects()->AddChart(100, 50, 300, 200);
  Ref<Chart> chart = shape->Chart();
  for (int c : columns) {
    Ref<Series> s = chart->NewSeries();
    s->SetXValues(Variant("='Prices'!R2C1:R4C1"));
    s->SetValues(Variant("='Prices'!R2C" + std::to_string(c) + ":R4C" + std::to_string(c)));
    s->SetName(Variant("=Prices!R1C" + std::to_string(c)));
  }
  chart->SetChartType(type);
  if (title) {
    chart->SetHasTitle(true);
    chart->ChartTitle()->Set("Text", Variant(title));
  }
  return chart;
}

struct Seen {
  std::int32_t type;
  std::string title;
  std::vector<std::string> formulas;
  std::vector<std::int32_t> groups;  // each series' axis group
};
std::vector<Seen> ChartsOn(Worksheet& ws) {
  std::vector<Seen> out;
  for (const auto& c : ChartsOf(ws)) {
    Seen s{c->ChartType(), c->TitleText(), {}, {}};
    for (const auto& series : c->SeriesList()) {
      s.formulas.push_back(series->Formula());
      s.groups.push_back(series->AxisGroup());
    }
    out.push_back(s);
  }
  return out;
}

using ChartFiles = FilesTest;

TEST_F(ChartFiles, KindsTitlesAndSeriesComeBack) {
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, kPrices);
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant("Prices"));
  AddChart(*ws, 4, {5}, "Close");
  AddChart(*ws, 65, {2, 5}, "Markers");
  AddChart(*ws, 51, {5}, "Columns");
  Ref<Chart> stock = AddChart(*ws, 89, {2, 3, 4, 5}, "OHLC");
  AddChart(*ws, 88, {3, 4, 5}, "HLC");
  AddChart(*ws, -4169, {5}, "Scatter");
  Ref<Chart> plain = AddChart(*ws, 4, {5}, nullptr);  // no title, no legend, fixed scale
  plain->SetHasLegend(false);
  plain->Axes(2, 1)->Set("MinimumScale", 5.0);
  plain->Axes(2, 1)->Set("MaximumScale", 20.0);
  Ref<Chart> legend = AddChart(*ws, 51, {2}, "Top legend");
  legend->Legend()->Set("Position", xlchart::LegendTop);
  // A chart on another sheet, with a quoted name, drawn from Prices.
  Ref<Worksheet> other = wb->Worksheets()->Item(Variant("Data Sheet"));
  Ref<Chart> across = AddChart(*other, 4, {5}, "Across");
  Ref<Shape> placed = other->ChartObjects()->Item(Variant(std::int32_t{1}));
  placed->SetLeft(ws->ColumnLeft(3) + 15);
  placed->SetTop(ws->RowTop(4) + 6);
  placed->SetWidth(333);
  placed->SetHeight(177);
  const std::vector<Seen> before = ChartsOn(*ws);
  wb->SaveAs(Variant(At("charts.xlsx")));
  wb->Close(false);

  Ref<Workbook> back = app->Workbooks()->Open(At("charts.xlsx"));
  Ref<Worksheet> ws2 = back->Worksheets()->Item(Variant("Prices"));
  const std::vector<Seen> after = ChartsOn(*ws2);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].type, before[i].type) << before[i].title;
    EXPECT_EQ(after[i].title, before[i].title) << before[i].title;
    EXPECT_EQ(after[i].formulas, before[i].formulas) << before[i].title;
  }
  EXPECT_EQ(after[0].formulas.front(), "=SERIES(Prices!$E$1,Prices!$A$2:$A$4,Prices!$E$2:$E$4,1)");
  std::vector<Ref<Chart>> charts = ChartsOf(*ws2);
  EXPECT_FALSE(charts[6]->HasTitle());
  EXPECT_FALSE(charts[6]->HasLegend());
  EXPECT_EQ(charts[6]->Axes(2, 1)->Minimum(), 5.0);
  EXPECT_EQ(charts[6]->Axes(2, 1)->Maximum(), 20.0);
  EXPECT_TRUE(platform::automation::CBool(charts[0]->Axes(2, 1)->Get("MinimumScaleIsAuto")));
  EXPECT_EQ(CLng(charts[7]->Legend()->Get("Position")), xlchart::LegendTop);
  // Series values still follow the cells after the round trip.
  ws2->Range(Variant("E3"))->SetValue(Variant(42.0));
  EXPECT_EQ(CDbl(charts[0]->SeriesList()[0]->Values().Array().Get(2)), 42.0);

  Ref<Worksheet> other2 = back->Worksheets()->Item(Variant("Data Sheet"));
  ASSERT_EQ(ChartsOn(*other2).size(), 1u);
  Ref<Shape> shape = other2->ChartObjects()->Item(Variant(std::int32_t{1}));
  EXPECT_NEAR(shape->left, placed->left, 1.0);
  EXPECT_NEAR(shape->top, placed->top, 1.0);
  EXPECT_NEAR(shape->width, 333, 1.0);
  EXPECT_NEAR(shape->height, 177, 1.0);
  EXPECT_EQ(shape->Chart()->TitleText(), "Across");
  app->Quit();
}

TEST_F(ChartFiles, ChartSheetsFollowTheWorksheets) {
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, kPrices);
  wb->Worksheets()->Item(Variant("Prices"))->Activate();
  Ref<Chart> chart = wb->Charts()->Add();
  Ref<Series> s = chart->NewSeries();
  s->SetValues(Variant("=Prices!$E$2:$E$4"));
  s->SetName(Variant("Close"));
  chart->SetChartType(4);
  chart->SetHasTitle(true);
  chart->ChartTitle()->Set("Text", Variant("On its own sheet"));
  // A chart without series cannot be written: it is left out and the file is still sound.
  wb->Charts()->Add();
  wb->SaveAs(Variant(At("sheets.xlsx")));
  wb->Close(false);

  Ref<Workbook> back = app->Workbooks()->Open(At("sheets.xlsx"));
  EXPECT_EQ(back->Worksheets()->Count(), 2);
  ASSERT_EQ(back->Charts()->Count(), 1);
  Ref<Chart> c = back->Charts()->Item(Variant(std::int32_t{1}));
  EXPECT_EQ(c->Name(), "Chart1");
  EXPECT_EQ(c->ChartType(), 4);
  EXPECT_EQ(c->TitleText(), "On its own sheet");
  ASSERT_EQ(c->SeriesList().size(), 1u);
  EXPECT_EQ(c->SeriesList()[0]->Formula(), "=SERIES(\"Close\",,Prices!$E$2:$E$4,1)");
  EXPECT_EQ(back->Sheets()->Count(), 3);  // the chart sheet after the two worksheets
  app->Quit();
}

TEST_F(ChartFiles, DamagedChartPartsAreSkipped) {
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, kPrices);
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant("Prices"));
  AddChart(*ws, 4, {5}, "Kept");
  wb->SaveAs(Variant(At("good.xlsx")));
  wb->Close(false);
  const std::string bytes = ReadAll(At("good.xlsx"));
  files::PackageReader reader(bytes);
  std::optional<std::string> chart = reader.Read("xl/charts/chart1.xml");
  ASSERT_TRUE(chart);
  // References to nowhere and to column 0, and a chart without a plot: the workbook opens,
  // with what could be taken.
  struct Case {
    const char* from;
    const char* to;
    std::size_t series;
  };
  for (const Case& c :
       {Case{"Prices!$E$2:$E$4", "Nowhere!$E$2:$E$4", 1}, Case{"<c:plotArea>", "<c:plotAreaX>", 0}}) {
    std::string changed = *chart;
    for (std::size_t at = changed.find(c.from); at != std::string::npos; at = changed.find(c.from, at + 1))
      changed.replace(at, std::string(c.from).size(), c.to);
    if (std::string(c.from) == "<c:plotArea>") {
      const auto close = changed.find("</c:plotArea>");
      if (close != std::string::npos) changed.replace(close, 13, "</c:plotAreaX>");
    }
    const std::string path = At("changed.xlsx");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    files::CopyPackage(At("good.xlsx"), fd, {{"xl/charts/chart1.xml", changed}});
    ::close(fd);
    Ref<Workbook> back = ReadWorkbookBytes(*app, ReadAll(path), "changed.xlsx");
    Ref<Worksheet> ws2 = back->Worksheets()->Item(Variant("Prices"));
    const auto charts = ChartsOf(*ws2);
    if (c.series == 0) {
      EXPECT_TRUE(charts.empty());
    } else {
      ASSERT_EQ(charts.size(), 1u);
      ASSERT_EQ(charts[0]->SeriesList().size(), c.series);
      EXPECT_FALSE(charts[0]->SeriesList()[0]->ValueSource().Given());
      EXPECT_EQ(charts[0]->TitleText(), "Kept");
    }
  }
  app->Quit();
}

// Dates as categories keep their number format on the axis; a series name written as a quoted
// text (as other programs write a name given as text) reads back as that text.
TEST_F(ChartFiles, DateCategoriesAndQuotedSeriesNames) {
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app,
                                   "[Prices]\nA1 = Date\nE1 = Close\nA2 {m/d/yyyy} = 1/2/2024\nE2 = 11\n"
                                   "A3 {m/d/yyyy} = 1/3/2024\nE3 = 12\nA4 {m/d/yyyy} = 1/4/2024\nE4 = 13\n");
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant("Prices"));
  Ref<Chart> chart = AddChart(*ws, 4, {5}, "Dates");
  chart->SeriesList()[0]->SetName(Variant("=\"Typed\""));
  EXPECT_EQ(chart->SeriesList()[0]->Name(), "Typed");
  chart->SeriesList()[0]->SetName(Variant("=Prices!R1C5"));
  wb->SaveAs(Variant(At("dates.xlsx")));
  wb->Close(false);
  const std::string bytes = ReadAll(At("dates.xlsx"));
  files::PackageReader reader(bytes);
  const std::optional<std::string> part = reader.Read("xl/charts/chart1.xml");
  ASSERT_TRUE(part);
  const auto axis = part->find("<c:catAx>");
  ASSERT_NE(axis, std::string::npos);
  EXPECT_NE(part->find("formatCode=\"m/d/yyyy\"", axis), std::string::npos) << *part;

  const auto from = part->find("<c:tx>", part->find("<c:ser>")), to = part->find("</c:tx>", from);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
  struct Case {
    const char* tx;
    const char* name;
  };
  for (const Case& c : {Case{"<c:tx><c:v>\"Close \"\"A\"\"\"</c:v></c:tx>", "Close \"A\""},
                        Case{"<c:tx><c:strRef><c:f>=\"Name\"</c:f></c:strRef></c:tx>", "Name"},
                        Case{"<c:tx><c:strRef><c:f>\"Name\"</c:f></c:strRef></c:tx>", "Name"},
                        Case{"<c:tx><c:v>Plain</c:v></c:tx>", "Plain"}}) {
    SCOPED_TRACE(c.tx);
    std::string changed = *part;
    changed.replace(from, to + 7 - from, c.tx);
    const std::string path = At("named.xlsx");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    files::CopyPackage(At("dates.xlsx"), fd, {{"xl/charts/chart1.xml", changed}});
    ::close(fd);
    Ref<Workbook> back = ReadWorkbookBytes(*app, ReadAll(path), "named.xlsx");
    const auto charts = ChartsOf(*back->Worksheets()->Item(Variant("Prices")));
    ASSERT_EQ(charts.size(), 1u);
    ASSERT_EQ(charts[0]->SeriesList().size(), 1u);
    EXPECT_EQ(charts[0]->SeriesList()[0]->Name(), c.name);
    back->Close(false);
  }
  app->Quit();
}

TEST_F(ChartFiles, StockChartsWithFurtherSeriesStayStockCharts) {
  // Further lines on the secondary axis come back there, and the chart stays the stock chart it
  // was; a line chart of five series stays a line chart.
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, kPrices);
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant("Prices"));
  const std::pair<std::int32_t, std::vector<int>> made[] = {
      {89, {2, 3, 4, 5, 2}}, {88, {3, 4, 5, 2, 2}}, {88, {3, 4, 5, 2}}, {4, {2, 3, 4, 5, 2}}};
  for (const auto& [type, columns] : made) {
    Ref<Chart> chart = AddChart(*ws, 4, {}, "Stock");
    const std::size_t main = type == 89 ? 4 : type == 88 ? 3 : columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      Ref<Series> s = chart->NewSeries();
      s->SetXValues(Variant("='Prices'!R2C1:R4C1"));
      s->SetValues(
          Variant("='Prices'!R2C" + std::to_string(columns[i]) + ":R4C" + std::to_string(columns[i])));
      if (i >= main) s->SetAxisGroup(2);
    }
    chart->SetChartType(type);
    ASSERT_EQ(chart->ChartType(), type);
  }
  wb->SaveAs(Variant(At("stock.xlsx")));
  wb->Close(false);
  Ref<Workbook> back = app->Workbooks()->Open(At("stock.xlsx"));
  const std::vector<Seen> after = ChartsOn(*back->Worksheets()->Item(Variant("Prices")));
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].type, made[i].first) << i;
    EXPECT_EQ(after[i].formulas.size(), made[i].second.size()) << i;
    const std::size_t main = made[i].first == 89 ? 4 : made[i].first == 88 ? 3 : made[i].second.size();
    for (std::size_t k = 0; k < after[i].groups.size(); ++k)
      EXPECT_EQ(after[i].groups[k], k < main ? 1 : 2) << i << " " << k;
  }
  // In the file, a stock chart is a stock chart group of its price series (without lines, with
  // high-low lines and, for open-high-low-close, up-down bars) and a line chart group of the
  // further series, drawn as lines, on a second pair of axes: other programs draw it so.
  const std::string bytes = ReadAll(At("stock.xlsx"));
  files::PackageReader reader(bytes);
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // (chart part, series in the stock group, up-down bars, series in a line group)
  const std::tuple<const char*, std::size_t, bool, std::size_t> parts[] = {
      {"xl/charts/chart1.xml", 4, true, 1},
      {"xl/charts/chart2.xml", 3, false, 2},
      {"xl/charts/chart3.xml", 3, false, 1},
      {"xl/charts/chart4.xml", 0, false, 5},
  };
  for (const auto& [name, priced, bars, lines] : parts) {
    SCOPED_TRACE(name);
    const std::string chart = reader.Read(name).value_or("");
    const auto stock_at = chart.find("<c:stockChart>"), stock_end = chart.find("</c:stockChart>");
    const auto line_at = chart.find("<c:lineChart>"), line_end = chart.find("</c:lineChart>");
    if (priced == 0) {
      EXPECT_EQ(stock_at, std::string::npos) << chart;
      EXPECT_EQ(count(chart, "<c:hiLowLines"), 0u);
    } else {
      ASSERT_NE(stock_at, std::string::npos) << chart;
      const std::string stock = chart.substr(stock_at, stock_end - stock_at);
      EXPECT_EQ(count(stock, "<c:ser>"), priced);
      EXPECT_EQ(count(stock, "<a:noFill/></a:ln>"), priced);  // the price series draw no line
      EXPECT_EQ(count(stock, "<c:hiLowLines"), 1u);
      EXPECT_EQ(count(stock, "<c:upDownBars>"), bars ? 1u : 0u);
      EXPECT_EQ(count(stock, "<c:axId "), 2u);
    }
    ASSERT_NE(line_at, std::string::npos) << chart;
    const std::string line = chart.substr(line_at, line_end - line_at);
    EXPECT_EQ(count(line, "<c:ser>"), lines);
    EXPECT_EQ(count(line, "<a:noFill/></a:ln>"), 0u);  // further series are drawn as lines
    EXPECT_EQ(count(line, "<c:hiLowLines"), 0u);
    // The further series' axes are the second value axis, on the right, and a category axis
    // not shown.
    auto first_axis = [](const std::string& text) {
      const auto at = text.find("<c:axId val=\"");
      return at == std::string::npos ? std::string()
                                     : text.substr(at + 13, text.find('"', at + 13) - at - 13);
    };
    EXPECT_EQ(count(chart, "<c:valAx>"), priced ? 2u : 1u);
    EXPECT_EQ(count(chart, "<c:axPos val=\"r\"/>"), priced ? 1u : 0u);
    EXPECT_EQ(count(chart, "<c:delete val=\"1\"/>"), priced ? 1u : 0u);
    if (priced) EXPECT_NE(first_axis(line), first_axis(chart.substr(stock_at)));
  }
  app->Quit();
}

TEST_F(ChartFiles, ASecondaryAxisIsKeptWithItsSeries) {
  // A line of closes with its volumes on the right-hand axis, and a column chart whose second
  // series is on the secondary axis: saved, each chart holds a second value axis with the series
  // on it, and reads back so. A chart with no series on the primary axis cannot be drawn so:
  // the save names it.
  Ref<Application> app = Application::Create();
  InstallWorkbookFiles(*app);
  Ref<Workbook> wb = BuildWorkbook(*app, kPrices);
  Ref<Worksheet> ws = wb->Worksheets()->Item(Variant("Prices"));
  AddChart(*ws, 4, {5, 2}, "Close")->SeriesList()[1]->SetAxisGroup(2);
  Ref<Chart> columns = AddChart(*ws, 51, {3, 4, 5}, "Columns");
  columns->SeriesList()[1]->SetAxisGroup(2);
  // Volumes and bounds of the primary axis stay the primary one's.
  columns->Axes(2, 1)->Set("MinimumScale", 5);
  EXPECT_EQ(SaveLosses(*wb, At("axes.xlsx")), "");
  wb->SaveAs(Variant(At("axes.xlsx")));
  const std::string bytes = ReadAll(At("axes.xlsx"));
  files::PackageReader reader(bytes);
  // (part, its groups' element, the values of the series on the secondary axis)
  const std::tuple<const char*, std::string, std::string> parts[] = {
      {"xl/charts/chart1.xml", "<c:lineChart>", "$B$2:$B$4"},
      {"xl/charts/chart2.xml", "<c:barChart>", "$D$2:$D$4"}};
  for (const auto& [name, group, moved] : parts) {
    SCOPED_TRACE(name);
    const std::string chart = reader.Read(name).value_or("");
    const auto first = chart.find(group), second = chart.find(group, first + 1);
    ASSERT_NE(second, std::string::npos) << chart;
    EXPECT_EQ(chart.find(group, second + 1), std::string::npos);
    const std::string primary = chart.substr(first, second - first), secondary = chart.substr(second);
    EXPECT_NE(secondary.find(moved), std::string::npos);
    EXPECT_EQ(primary.find(moved), std::string::npos);
    std::size_t value_axes = 0;
    for (auto at = chart.find("<c:valAx>"); at != std::string::npos; at = chart.find("<c:valAx>", at + 1))
      ++value_axes;
    EXPECT_EQ(value_axes, 2u);
    EXPECT_NE(chart.find("<c:axPos val=\"r\"/>"), std::string::npos);
    EXPECT_NE(chart.find("<c:crosses val=\"max\"/>"), std::string::npos);
  }
  EXPECT_NE(reader.Read("xl/charts/chart2.xml").value_or("").find("<c:min val=\"5\"/>"), std::string::npos);
  wb->Close(false);
  Ref<Workbook> back = app->Workbooks()->Open(At("axes.xlsx"));
  const std::vector<Seen> after = ChartsOn(*back->Worksheets()->Item(Variant("Prices")));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].type, 4);
  EXPECT_EQ(after[0].groups, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(after[0].formulas[1], "=SERIES(Prices!$B$1,Prices!$A$2:$A$4,Prices!$B$2:$B$4,2)");
  EXPECT_EQ(after[1].type, 51);
  EXPECT_EQ(after[1].groups, (std::vector<std::int32_t>{1, 2, 1}));
  // Some programs give the secondary group a value axis of its own beside the first category
  // axis: its series are on the secondary axis too.
  {
    std::string chart = reader.Read("xl/charts/chart1.xml").value_or("");
    const std::string id = "<c:axId val=\"";
    const auto first = chart.find(id),
               second = chart.find(id, chart.find("<c:lineChart>", chart.find("<c:lineChart>") + 1));
    ASSERT_NE(second, std::string::npos);
    const auto value_of = [&](std::size_t at) {
      return chart.substr(at + id.size(), chart.find('"', at + id.size()) - at - id.size());
    };
    chart.replace(second + id.size(), value_of(second).size(), value_of(first));
    const std::string path = At("shared.xlsx");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    files::CopyPackage(At("axes.xlsx"), fd, {{"xl/charts/chart1.xml", chart}});
    ::close(fd);
    Ref<Workbook> shared = ReadWorkbookBytes(*app, ReadAll(path), "shared.xlsx");
    EXPECT_EQ(ChartsOn(*shared->Worksheets()->Item(Variant("Prices")))[0].groups,
              (std::vector<std::int32_t>{1, 2}));
    shared->Close(false);
  }
  // Every series on the secondary axis.
  Ref<Worksheet> sheet = back->Worksheets()->Item(Variant("Prices"));
  AddChart(*sheet, 4, {5}, "Alone")->SeriesList()[0]->SetAxisGroup(2);
  EXPECT_EQ(SaveLosses(*back, At("alone.xlsx")),
            "drops a secondary axis of a chart with no series on the primary one of Prices");
  back->Close(false);
}

}  // namespace
}  // namespace platform::host
