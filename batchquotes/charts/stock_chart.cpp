// Ctavex.StockChart: the ticker's prices as a high-low-close, open-high-low-close or one-price
// chart with further columns on a secondary axis, and its volume as columns in a second chart
// hanging below; both embedded right of the data and titled with the ticker.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../macros/ctavex_failure.h"
#include "chart_steps.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
using detail::Call;
using detail::ChartHost;
using detail::Get;
using detail::Let;
using detail::Step;

namespace {

// Colours: 1 the main series' lines, 4 the volume columns, 2 to 9 the further series.
constexpr std::array<std::int32_t, 10> kStockColours = {0, 1, 3, 50, 45, 5, 6, 2, 38, 7};

constexpr std::int32_t kDate = 1;
constexpr std::int32_t kVolume = 6;

// A chart kind: its chart type, its fields (entries of the field ranges) in series order, and
// the series that give the primary axis its low and high.
struct StockKind {
  const char* name;
  std::int32_t chartType;
  std::vector<std::int32_t> fields;
  std::int32_t lowSeries;
  std::int32_t highSeries;
};

const StockKind& KindOf(const std::string& kind) {
  static const std::array<StockKind, 6> kinds = {{
      {"HLC", 88, {3, 4, 5}, 2, 1},
      {"OHLC", 89, {2, 3, 4, 5}, 3, 2},
      {"LINEOPEN", 4, {2}, 1, 1},
      {"LINEHIGH", 4, {3}, 1, 1},
      {"LINELOW", 4, {4}, 1, 1},
      {"LINECLOSE", 4, {5}, 1, 1},
  }};
  // A kind the add-in accepts that is none of these draws a line of no field.
  static const StockKind other = {"", 4, {0}, 1, 1};
  for (const StockKind& k : kinds)
    if (kind == k.name) return k;
  return other;
}

}  // namespace

std::string Ctavex::StockChart(std::string& myArg1, std::string& myArg2, std::string& myArg3,
                               std::string& myArg4, std::string& myArg5, std::string& myArg6,
                               std::string& myArg7, std::string& myArg8, std::string& myArg9) {
  const std::array<std::string*, 8> further_args = {&myArg2, &myArg3, &myArg4, &myArg5,
                                                    &myArg6, &myArg7, &myArg8, &myArg9};
  // The kind must hold one of the add-in's accepted kinds; a list that cannot be read accepts
  // none.
  myArg1 = pr::UCase(myArg1);
  bool refused = true;
  Step([&] { refused = mSearch(myArg1, detail::SplitList(TheOwner().TWP("D9")), true, true) == 0; });
  if (refused) {
    Step([&] { TheOwner().myBreak(32, myArg1, "", ""); });
    return std::string();
  }
  const StockKind& kind = KindOf(myArg1);
  const ChartHost host(app_ ? Variant(app_) : Variant::Nothing());
  const Variant& app = host.App();

  // Where the fields lie. Without them every field is unknown, and so is whether there is a
  // volume column: the volume chart is then drawn (empty).
  TickerDataRanges ranges;
  const bool ranges_known = Step([&] { ranges = DataRanges(); });
  auto field = [&](std::int32_t entry) -> const FieldLocation& {
    const FieldLocation& f = ranges.fields[static_cast<std::size_t>(entry)];
    if (entry < 1 || !f.found) pa::RaiseError(pa::errnum::TypeMismatch);
    return f;
  };
  Variant data_sheet;
  std::string data_name;
  Step([&] { data_sheet = Get(Get(app, "ActiveWorkbook"), "ActiveSheet"); });
  if (ranges_known) host.RemoveCharts(data_sheet, pa::CStr(ranges.ticker));

  std::int32_t last_row = 0;
  Step([&] {
    data_name = pa::CStr(Get(Get(app, "ActiveSheet"), "Name"));
    std::int32_t columns = 0;
    fnLastRowColumn(data_name, last_row, columns);
  });

  // The ticker, from the settings sheet's active cell, with the screen still meanwhile.
  std::string title;
  bool screen = false;
  Step([&] { screen = pa::CBool(Get(app, "ScreenUpdating")); });
  Step([&] { Let(app, "ScreenUpdating", false); });
  Step([&] { Call(host.Worksheet(kSettingsSheet), "Activate"); });
  Step([&] { title = pa::CStr(Get(Get(app, "ActiveCell"), "Value")); });
  Step([&] { Call(host.Worksheet(data_name), "Activate"); });
  Step([&] { Let(app, "ScreenUpdating", screen); });

  host.RemoveCharts(data_sheet, title);
  host.CreateChart(4, data_name);
  host.ClearHostSeries();

  // The main series: the kind's fields against the dates.
  std::int32_t first_row = 0;
  std::int32_t column = 0;
  std::int32_t first_date_row = 0;
  std::int32_t largest = 0;
  std::int32_t placed_row = 0;
  std::string series_name;
  auto date_reference = [&] {
    const FieldLocation& date = field(kDate);
    return ChartHost::Reference(data_name, first_date_row, date.lastRow, date.column);
  };
  std::int32_t k = 0;
  for (const std::int32_t entry : kind.fields) {
    ++k;
    Step([&] {
      if (host.SeriesCount() < k) Call(Call(host.ActiveChart(), "SeriesCollection"), "NewSeries");
    });
    Step([&] { first_row = field(entry).headerRow; });
    Step([&] { column = field(entry).column; });
    Step([&] { first_date_row = field(kDate).headerRow; });
    largest = std::max(largest, column);
    // Header cells hold the field names: the data begin one row lower.
    Step([&] {
      if (!pa::IsNumeric(Get(host.Cell(data_sheet, first_date_row, field(kDate).column), "Value")))
        ++first_date_row;
    });
    Step([&] {
      if (!pa::IsNumeric(Get(host.Cell(data_sheet, first_row, column), "Value"))) ++first_row;
    });
    Step([&] {
      const FieldLocation& f = field(entry);
      series_name = pa::CStr(Get(host.Cell(data_sheet, f.headerRow, f.column), "Value"));
    });
    Variant series;
    Step([&] { series = host.Series(k); });
    Step([&] { Let(series, "XValues", date_reference()); });
    Step([&] {
      const FieldLocation& f = field(entry);
      Let(series, "Values", ChartHost::Reference(data_name, first_row, f.lastRow, f.column));
    });
    Step([&] { Let(series, "Name", series_name); });
    const Variant border = ChartHost::Part(series, "Border");
    Step([&] { Let(border, "ColorIndex", kStockColours[1]); });
    Step([&] { Let(border, "Weight", 2); });
    Step([&] { Let(border, "LineStyle", 1); });
    host.PlotInterior();
    placed_row = first_row;
  }
  Step([&] { Let(host.ActiveChart(), "ChartType", kind.chartType); });
  if (kind.chartType == 88 || kind.chartType == 89) {
    // The gap between the bars narrows as the dates grow many; unknown dates count as few.
    std::int32_t gap = 400;
    if (kind.chartType == 89)
      Step([&] {
        const FieldLocation& date = field(kDate);
        const std::int32_t d = date.lastRow - date.headerRow;
        gap = d < 10 ? 400 : d < 100 ? 100 : 0;
      });
    Variant group;
    Step([&] { group = Call(host.ActiveChart(), "ChartGroups", 1); });
    Step([&] { Let(group, "HasDropLines", false); });
    Step([&] { Let(group, "HasHiLoLines", true); });
    Step([&] { Let(group, "HasUpDownBars", kind.chartType == 89); });
    Step([&] { Let(group, "GapWidth", kind.chartType == 89 ? gap : 0); });
  }

  // Further series on the secondary axis, against the same dates.
  std::int32_t n = 0;
  Step([&] { n = host.SeriesCount(); });
  std::int32_t further_count = 0;
  bool further = false;
  const std::int32_t colour_shift = kind.chartType == 88 ? 2 : kind.chartType == 89 ? 3 : 0;
  for (std::string* argument : further_args) {
    if (argument->empty()) continue;
    ++n;
    ++further_count;
    further = true;
    const std::int32_t colour = n - colour_shift;
    Variant cell;
    // An argument the host cannot resolve is passed over as a whole; it keeps its number.
    if (!Step([&] {
          cell = Get(data_sheet, "Range", *argument);
          column = pa::CLng(Get(cell, "Column"));
        }))
      continue;
    largest = std::max(largest, column);
    std::int32_t reached = 0;
    if (!Step([&] { reached = pa::CLng(Get(Call(cell, "End", -4121), "Row")); }) || reached >= last_row)
      continue;
    std::int32_t last = reached;
    Step([&] {
      const std::int32_t next =
          pa::CLng(Get(Call(host.Cell(data_sheet, reached, column), "End", -4121), "Row"));
      if (next < 32000) last = next;
    });
    Step([&] {
      const Variant value = Get(Call(cell, "Cells", 1, 1), "Value");
      first_row = pa::CLng(Get(cell, "Row"));
      if (!pa::IsNumeric(value)) {
        series_name = pa::CStr(value);
        ++first_row;
      }
    });
    placed_row = first_row;
    Step([&] {
      if (host.SeriesCount() < n) Call(Call(host.ActiveChart(), "SeriesCollection"), "NewSeries");
    });
    Variant series;
    Step([&] { series = host.Series(n); });
    Step([&] { Let(series, "XValues", date_reference()); });
    Step([&] { Let(series, "Values", ChartHost::Reference(data_name, first_row, last, column)); });
    Step([&] { Let(series, "AxisGroup", 2); });
    Step([&] { Let(series, "Name", series_name); });
    const Variant border = ChartHost::Part(series, "Border");
    Step([&] { Let(border, "Weight", 2); });
    Step([&] { Let(border, "LineStyle", 1); });
    Step([&] { Let(border, "ColorIndex", kStockColours.at(static_cast<std::size_t>(colour))); });
    Step([&] { Let(series, "MarkerStyle", -4142); });
    Step([&] { Let(series, "Smooth", false); });
    Step([&] { Let(series, "Shadow", false); });
  }

  host.TitleAndLegend(title);

  double low = 0;
  double high = 0;
  if (further_count >= 1) {
    // The secondary axis spans the first further series.
    const std::int32_t first_further = static_cast<std::int32_t>(kind.fields.size()) + 1;
    host.SeriesExtremes(first_further, low, high);
    detail::WidenByMargin(low, high);
    const Variant axis = host.Axis(2, 2);
    host.Scale(axis, low, high);
    host.ValueAxisSettings(axis);
    ChartHost::ValueFont(axis);
  }
  Step([&] { low = host.SeriesMin(kind.lowSeries); });
  Step([&] { high = host.SeriesMax(kind.highSeries); });
  detail::WidenByMargin(low, high);
  {
    const Variant axis = host.Axis(2, 1);
    host.Scale(axis, low, high);
    host.ValueAxisSettings(axis);
    host.ValueGridlines(axis);
    ChartHost::ValueFont(axis);
  }
  host.CategoryAxis(false);

  host.ChartArea();
  host.LegendPosition();
  host.PlotArea(0);
  host.TitleFont(8);
  host.TitlePlace(true);
  host.LegendTop();
  host.LegendRest();
  host.LegendLeft();

  // The volume chart hangs below: the price chart clears the volume column too. Unknown field
  // ranges leave it unknown whether there is one, and the volume chart is drawn.
  const bool volume = !ranges_known || ranges.fields[kVolume].found;
  Step([&] { largest = std::max(largest, field(kVolume).column); });

  if (placed_row > 1) --placed_row;
  Variant price_frame;
  Step([&] { price_frame = Get(host.ActiveChart(), "Parent"); });
  Step([&] { Let(price_frame, "Top", Get(host.Cell(data_sheet, placed_row, 1), "Top")); });
  Step([&] {
    const Variant corner = host.Cell(data_sheet, 1, largest);
    Let(price_frame, "Left", pa::CDbl(Get(corner, "Left")) + pa::CDbl(Get(corner, "Width")));
  });
  Step([&] { Call(host.ActiveChart(), "Refresh"); });
  Step([&] { Call(host.ActiveChart(), "Deselect"); });
  Step([&] { Call(host.Cell(data_sheet, placed_row, largest), "Select"); });
  if (!volume) return std::string();

  host.CreateChart(51, data_name);
  host.ClearHostSeries();
  Step([&] {
    if (host.SeriesCount() == 0) Call(Call(host.ActiveChart(), "SeriesCollection"), "NewSeries");
  });
  Step([&] { first_row = field(kVolume).headerRow; });
  Step([&] { first_date_row = field(kDate).headerRow; });
  Step([&] {
    if (!pa::IsNumeric(Get(host.Cell(data_sheet, first_row, field(kVolume).column), "Value"))) ++first_row;
  });
  Step([&] {
    if (!pa::IsNumeric(Get(host.Cell(data_sheet, first_date_row, field(kDate).column), "Value")))
      ++first_date_row;
  });
  Step([&] { largest = std::max(largest, field(kVolume).column); });
  Step([&] {
    const FieldLocation& f = field(kVolume);
    series_name = pa::CStr(Get(host.Cell(data_sheet, f.headerRow, f.column), "Value"));
  });
  Variant series;
  Step([&] { series = host.Series(1); });
  Step([&] { Let(series, "XValues", date_reference()); });
  Step([&] {
    const FieldLocation& f = field(kVolume);
    Let(series, "Values", ChartHost::Reference(data_name, first_row, f.lastRow, f.column));
  });
  Step([&] { Let(series, "Name", series_name); });
  const Variant interior = ChartHost::Part(series, "Interior");
  Step([&] { Let(interior, "ColorIndex", kStockColours[4]); });
  Step([&] { Let(interior, "Pattern", 1); });
  const Variant border = ChartHost::Part(series, "Border");
  Step([&] { Let(border, "ColorIndex", 1); });
  Step([&] { Let(border, "Weight", 1); });
  Step([&] { Let(border, "LineStyle", 1); });
  host.PlotInterior();
  Step([&] { Let(host.ActiveChart(), "ChartType", 51); });
  Variant group;
  Step([&] { group = Call(host.ActiveChart(), "ChartGroups", 1); });
  Step([&] { Let(group, "HasDropLines", false); });
  Step([&] { Let(group, "HasHiLoLines", true); });
  Step([&] { Let(group, "HasUpDownBars", false); });
  host.TitleAndLegend(title);

  // The value axis counts in a unit that suits the smallest volume.
  double smallest = 0;
  Step([&] { smallest = host.SeriesMin(1); });
  std::int32_t unit = -4142;
  if (smallest / 1e12 > 1)
    unit = -10;
  else if (smallest / 1e9 > 1)
    unit = -9;
  else if (smallest / 1e6 > 1)
    unit = -6;
  else if (smallest / 1000 > 1)
    unit = -3;
  else if (smallest / 100 > 1)
    unit = -2;
  {
    const Variant axis = host.Axis(2, 1);
    Step([&] { Let(Get(axis, "TickLabels"), "AutoScaleFont", false); });
    host.ValueAxisSettings(axis, unit);
    host.ValueGridlines(axis);
    ChartHost::ValueFont(axis);
  }
  host.CategoryAxis(true);

  host.ChartArea();
  Step([&] { Let(Get(host.ActiveChart(), "Legend"), "AutoScaleFont", false); });
  host.LegendPosition();
  host.PlotArea(unit == -4142 ? 0 : 8);
  host.TitlePlace(false);
  host.TitleFont(8);
  host.LegendTop();
  host.LegendRest();
  host.LegendLeft();

  // Two thirds as high as the price chart, right below it.
  Variant volume_frame;
  Step([&] { volume_frame = Get(host.ActiveChart(), "Parent"); });
  Step([&] { Let(volume_frame, "Height", std::floor(2 * pa::CDbl(Get(price_frame, "Height")) / 3)); });
  Step([&] {
    Let(volume_frame, "Top", pa::CDbl(Get(price_frame, "Top")) + pa::CDbl(Get(price_frame, "Height")));
  });
  Step([&] { Let(volume_frame, "Left", Get(price_frame, "Left")); });
  Step([&] { Call(host.ActiveChart(), "Refresh"); });
  Step([&] {
    const Variant plot = Get(host.ActiveChart(), "PlotArea");
    Let(plot, "Width", pa::CDbl(Get(plot, "Width")) - (further ? 50 : 1));
  });
  Step([&] { Call(host.ActiveChart(), "Deselect"); });
  Step([&] { Call(host.Cell(data_sheet, first_row, largest), "Select"); });
  return std::string();
}

}  // namespace massivo
