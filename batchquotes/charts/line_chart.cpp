// Ctavex.LineChart: columns of the ticker's data sheet as lines against their dates, series 1 on
// the left axis and the others on the right, embedded right of the data and titled with the
// ticker.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "chart_steps.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"

namespace massivo {

namespace pa = platform::automation;
using detail::Call;
using detail::ChartHost;
using detail::Get;
using detail::Let;
using detail::Step;

namespace {

// Line colours by series number (palette indexes).
constexpr std::array<std::int32_t, 10> kLineColours = {0, 1, 45, 50, 3, 5, 6, 2, 38, 7};

struct Extremes {
  double minimum = 0;
  double maximum = 0;
};

}  // namespace

std::string Ctavex::LineChart(std::string& myArg1, std::string& myArg2, std::string& myArg3,
                              std::string& myArg4, std::string& myArg5, std::string& myArg6,
                              std::string& myArg7, std::string& myArg8, std::string& myArg9) {
  const std::array<std::string*, 8> series_args = {&myArg2, &myArg3, &myArg4, &myArg5,
                                                   &myArg6, &myArg7, &myArg8, &myArg9};
  const ChartHost host(app_ ? Variant(app_) : Variant::Nothing());
  const Variant& app = host.App();

  // The data sheet and its extent.
  Variant data_sheet;
  std::string data_name;
  std::int32_t last_row = 0;
  Step([&] { data_sheet = Get(Get(app, "ActiveWorkbook"), "ActiveSheet"); });
  Step([&] {
    data_name = pa::CStr(Get(data_sheet, "Name"));
    std::int32_t columns = 0;
    fnLastRowColumn(data_name, last_row, columns);
  });

  // The ticker, from the settings sheet's active cell.
  std::string title;
  Step([&] { Call(host.Worksheet(kSettingsSheet), "Activate"); });
  Step([&] { title = pa::CStr(Get(Get(app, "ActiveCell"), "Value")); });
  Step([&] { Call(data_sheet, "Activate"); });

  host.RemoveCharts(data_sheet, title);
  host.CreateChart(4, data_name);
  host.ClearHostSeries();

  // The series.
  std::int32_t n = 0;
  std::int32_t largest = 0;
  std::int32_t x_column = 0;
  std::int32_t column = 0;
  std::int32_t first_row = 0;
  std::int32_t last = 0;
  std::int32_t placed_row = 0;
  std::string series_name;
  for (std::string* argument : series_args) {
    if (argument->empty()) continue;
    ++n;
    Variant cell;
    // An argument the host cannot resolve is passed over as a whole; it keeps its number.
    if (!Step([&] {
          cell = Get(data_sheet, "Range", *argument);
          column = pa::CLng(Get(cell, "Column"));
        }))
      continue;
    largest = std::max(largest, column);
    Step([&] { x_column = pa::CLng(Get(Get(data_sheet, "Range", myArg1), "Column")); });

    // Data test: something below the named cell, above the sheet's last row.
    std::int32_t reached = 0;
    if (!Step([&] { reached = pa::CLng(Get(Call(cell, "End", -4121), "Row")); }) || reached >= last_row)
      continue;
    last = reached;
    Step([&] {
      const std::int32_t further =
          pa::CLng(Get(Call(host.Cell(data_sheet, reached, column), "End", -4121), "Row"));
      if (further < last_row) last = further;
    });
    // A header cell names the series and the data begin below it.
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
    Step([&] { Let(series, "XValues", ChartHost::Reference(data_name, first_row, last, x_column)); });
    Step([&] { Let(series, "Values", ChartHost::Reference(data_name, first_row, last, column)); });
    const Variant border = ChartHost::Part(series, "Border");
    if (n == 1) {
      Step([&] { Let(series, "Name", series_name); });
      Step([&] { Let(border, "ColorIndex", kLineColours[static_cast<std::size_t>(n)]); });
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
    } else {
      Step([&] { Let(series, "AxisGroup", 2); });
      Step([&] { Let(series, "Name", series_name); });
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
      Step([&] { Let(border, "ColorIndex", kLineColours[static_cast<std::size_t>(n)]); });
      Step([&] { Let(series, "MarkerStyle", -4142); });
      Step([&] { Let(series, "Smooth", false); });
      Step([&] { Let(series, "Shadow", false); });
    }
  }

  host.TitleAndLegend(title);

  std::vector<Extremes> extremes;
  bool common_scale = false;
  double overall_low = 0;
  double overall_high = 0;
  double second_low = 0;
  double second_high = 0;
  if (n >= 1) {
    // Each chart series' extremes, and the extremes of them all.
    std::int32_t count = 0;
    Step([&] { count = host.SeriesCount(); });
    extremes.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 1; i <= count; ++i) {
      Extremes& e = extremes[static_cast<std::size_t>(i - 1)];
      host.SeriesExtremes(i, e.minimum, e.maximum);
    }
    for (std::size_t i = 0; i < extremes.size(); ++i) {
      overall_low = i == 0 ? extremes[i].minimum : std::min(overall_low, extremes[i].minimum);
      overall_high = i == 0 ? extremes[i].maximum : std::max(overall_high, extremes[i].maximum);
    }
    // One scale for all when every series lies within 15 % of the overall extremes; the test
    // cannot be made against an extreme of 0.
    common_scale = overall_low != 0 && overall_high != 0;
    for (const Extremes& e : extremes) {
      if (!common_scale) break;
      if (!(100 - 100 * e.minimum / overall_low < 15 && 100 - 100 * e.maximum / overall_high < 15))
        common_scale = false;
    }
    if (common_scale) detail::WidenByMargin(overall_low, overall_high);

    // The secondary axis spans series 2 onwards.
    if (extremes.size() >= 2) {
      second_low = extremes[1].minimum;
      second_high = extremes[1].maximum;
      for (std::size_t i = 2; i < extremes.size(); ++i) {
        second_low = std::min(second_low, extremes[i].minimum);
        second_high = std::max(second_high, extremes[i].maximum);
      }
    }
    detail::WidenByMargin(second_low, second_high);
    const Variant axis = host.Axis(2, 2);
    host.Scale(axis, common_scale ? overall_low : second_low, common_scale ? overall_high : second_high);
    host.ValueAxisSettings(axis);
    ChartHost::ValueFont(axis);
  }

  // The primary axis spans series 1.
  if (!extremes.empty()) {
    second_low = extremes[0].minimum;
    second_high = extremes[0].maximum;
  }
  detail::WidenByMargin(second_low, second_high);
  const Variant axis = host.Axis(2, 1);
  host.Scale(axis, common_scale ? overall_low : second_low, common_scale ? overall_high : second_high);
  host.ValueAxisSettings(axis);
  host.ValueGridlines(axis);
  ChartHost::ValueFont(axis);

  host.CategoryAxis(false);

  host.ChartArea();
  host.LegendPosition();
  host.LegendTop();
  host.LegendLeft();
  host.LegendRest();
  host.PlotArea(0);
  host.TitleFont(12);
  host.TitlePlace(true);

  // Right of the largest series column, from the row above the last series' data.
  if (placed_row > 1) --placed_row;
  Variant frame;
  Step([&] { frame = Get(host.ActiveChart(), "Parent"); });
  Step([&] { Let(frame, "Top", Get(host.Cell(data_sheet, placed_row, 1), "Top")); });
  Step([&] {
    const Variant corner = host.Cell(data_sheet, 1, largest);
    Let(frame, "Left", pa::CDbl(Get(corner, "Left")) + pa::CDbl(Get(corner, "Width")));
  });
  Step([&] { Call(host.ActiveChart(), "Refresh"); });
  Step([&] { Call(host.ActiveChart(), "Deselect"); });
  Step([&] { Call(host.Cell(data_sheet, placed_row, largest), "Select"); });
  return std::string();
}

}  // namespace massivo
