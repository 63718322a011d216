// Ctavex.StockChart: the ticker's prices as a high-low-close, open-high-low-close or one-price
// chart with further columns on a secondary axis, and its volume as columns in a second chart
// hanging below; both embedded right of the data and titled with the ticker.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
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

// One run of the macro: the steps in their order, and what they hand on to each other. Each
// host call runs on its own (Step); a failing one leaves the values it would have set as they
// were, and the steps after it go on with them.
class StockChartRun {
 public:
  StockChartRun(Ctavex& runner, Variant application, const StockKind& kind)
      : runner_(runner), host_(std::move(application)), app_(host_.App()), kind_(kind) {}

  void Draw(const std::array<std::string*, 8>& further_args) {
    FindTheData();
    ReadTheTicker();
    RemoveTickerCharts();
    NewChart(4);
    AddMainSeries();
    SetPriceChartType();
    AddFurtherSeries(further_args);
    ScalePriceAxes();
    FormatPriceChart();
    if (!PlacePriceChart()) return;
    NewChart(51);
    AddVolumeSeries();
    ScaleVolumeAxis();
    FormatVolumeChart();
    PlaceVolumeChart();
  }

 private:
  // A field's location; a type mismatch (13) for an unknown one.
  const FieldLocation& Field(std::int32_t entry) const {
    const FieldLocation& f = ranges_.fields[static_cast<std::size_t>(entry)];
    if (entry < 1 || !f.found) pa::RaiseError(pa::errnum::TypeMismatch);
    return f;
  }
  std::string DateReference() const {
    const FieldLocation& date = Field(kDate);
    return ChartHost::Reference(data_name_, first_date_row_, date.lastRow, date.column);
  }
  // Header cells hold the field names: the data begin one row lower.
  void SkipHeader(std::int32_t& row, std::int32_t column) const {
    if (!pa::IsNumeric(Get(host_.Cell(data_sheet_, row, column), "Value"))) ++row;
  }
  // The field's name from its header cell.
  void ReadSeriesName(std::int32_t entry) {
    const FieldLocation& f = Field(entry);
    series_name_ = pa::CStr(Get(host_.Cell(data_sheet_, f.headerRow, f.column), "Value"));
  }
  void AddSeriesCollectionTo(std::int32_t count) const {
    if (host_.SeriesCount() < count) Call(Call(host_.ActiveChart(), "SeriesCollection"), "NewSeries");
  }

  // Where the fields lie, the data sheet and its last row; the charts of an earlier run for
  // the ticker go. Without the fields every field is unknown, and so is whether there is a
  // volume column: the volume chart is then drawn (empty).
  void FindTheData() {
    ranges_known_ = Step([&] { ranges_ = runner_.DataRanges(); });
    Step([&] { data_sheet_ = Get(Get(app_, "ActiveWorkbook"), "ActiveSheet"); });
    if (ranges_known_) host_.RemoveCharts(data_sheet_, pa::CStr(ranges_.ticker));
    Step([&] {
      data_name_ = pa::CStr(Get(Get(app_, "ActiveSheet"), "Name"));
      std::int32_t columns = 0;
      runner_.fnLastRowColumn(data_name_, last_row_, columns);
    });
  }

  // The ticker, from the settings sheet's active cell, with the screen still meanwhile.
  void ReadTheTicker() {
    bool screen = false;
    Step([&] { screen = pa::CBool(Get(app_, "ScreenUpdating")); });
    Step([&] { Let(app_, "ScreenUpdating", false); });
    Step([&] { Call(host_.Worksheet(kSettingsSheet), "Activate"); });
    Step([&] { title_ = pa::CStr(Get(Get(app_, "ActiveCell"), "Value")); });
    Step([&] { Call(host_.Worksheet(data_name_), "Activate"); });
    Step([&] { Let(app_, "ScreenUpdating", screen); });
  }

  // The charts titled with the ticker go.
  void RemoveTickerCharts() const { host_.RemoveCharts(data_sheet_, title_); }

  // A new embedded chart of this type in the data sheet: the active chart, without series.
  void NewChart(std::int32_t chartType) const {
    host_.CreateChart(chartType, data_name_);
    host_.ClearHostSeries();
  }

  // The kind's fields against the dates, in the main series' colour.
  void AddMainSeries() {
    std::int32_t k = 0;
    for (const std::int32_t entry : kind_.fields) {
      ++k;
      Step([&] { AddSeriesCollectionTo(k); });
      Step([&] { first_row_ = Field(entry).headerRow; });
      Step([&] { column_ = Field(entry).column; });
      Step([&] { first_date_row_ = Field(kDate).headerRow; });
      largest_ = std::max(largest_, column_);
      Step([&] { SkipHeader(first_date_row_, Field(kDate).column); });
      Step([&] { SkipHeader(first_row_, column_); });
      Step([&] { ReadSeriesName(entry); });
      Variant series;
      Step([&] { series = host_.Series(k); });
      Step([&] { Let(series, "XValues", DateReference()); });
      Step([&] {
        const FieldLocation& f = Field(entry);
        Let(series, "Values", ChartHost::Reference(data_name_, first_row_, f.lastRow, f.column));
      });
      Step([&] { Let(series, "Name", series_name_); });
      const Variant border = ChartHost::Part(series, "Border");
      Step([&] { Let(border, "ColorIndex", kStockColours[1]); });
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
      host_.PlotInterior();
      placed_row_ = first_row_;
    }
  }

  // The kind's chart type; bars with high-low lines, whose gap narrows as the dates grow many
  // (unknown dates count as few).
  void SetPriceChartType() const {
    Step([&] { Let(host_.ActiveChart(), "ChartType", kind_.chartType); });
    if (kind_.chartType != 88 && kind_.chartType != 89) return;
    std::int32_t gap = 400;
    if (kind_.chartType == 89)
      Step([&] {
        const FieldLocation& date = Field(kDate);
        const std::int32_t d = date.lastRow - date.headerRow;
        gap = d < 10 ? 400 : d < 100 ? 100 : 0;
      });
    Variant group;
    Step([&] { group = Call(host_.ActiveChart(), "ChartGroups", 1); });
    Step([&] { Let(group, "HasDropLines", false); });
    Step([&] { Let(group, "HasHiLoLines", true); });
    Step([&] { Let(group, "HasUpDownBars", kind_.chartType == 89); });
    Step([&] { Let(group, "GapWidth", kind_.chartType == 89 ? gap : 0); });
  }

  // Further series on the secondary axis, against the same dates. An argument the host cannot
  // resolve is passed over as a whole; it keeps its number.
  void AddFurtherSeries(const std::array<std::string*, 8>& further_args) {
    std::int32_t n = 0;
    Step([&] { n = host_.SeriesCount(); });
    const std::int32_t colour_shift = kind_.chartType == 88 ? 2 : kind_.chartType == 89 ? 3 : 0;
    for (std::string* argument : further_args) {
      if (argument->empty()) continue;
      ++n;
      ++further_count_;
      const std::int32_t colour = n - colour_shift;
      Variant cell;
      if (!Step([&] {
            cell = Get(data_sheet_, "Range", *argument);
            column_ = pa::CLng(Get(cell, "Column"));
          }))
        continue;
      largest_ = std::max(largest_, column_);
      std::int32_t reached = 0;
      if (!Step([&] { reached = pa::CLng(Get(Call(cell, "End", -4121), "Row")); }) || reached >= last_row_)
        continue;
      std::int32_t last = reached;
      Step([&] {
        const std::int32_t next =
            pa::CLng(Get(Call(host_.Cell(data_sheet_, reached, column_), "End", -4121), "Row"));
        if (next < 32000) last = next;
      });
      Step([&] {
        const Variant value = Get(Call(cell, "Cells", 1, 1), "Value");
        first_row_ = pa::CLng(Get(cell, "Row"));
        if (!pa::IsNumeric(value)) {
          series_name_ = pa::CStr(value);
          ++first_row_;
        }
      });
      placed_row_ = first_row_;
      Step([&] { AddSeriesCollectionTo(n); });
      Variant series;
      Step([&] { series = host_.Series(n); });
      Step([&] { Let(series, "XValues", DateReference()); });
      Step([&] { Let(series, "Values", ChartHost::Reference(data_name_, first_row_, last, column_)); });
      Step([&] { Let(series, "AxisGroup", 2); });
      Step([&] { Let(series, "Name", series_name_); });
      const Variant border = ChartHost::Part(series, "Border");
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
      Step([&] { Let(border, "ColorIndex", kStockColours.at(static_cast<std::size_t>(colour))); });
      Step([&] { Let(series, "MarkerStyle", -4142); });
      Step([&] { Let(series, "Smooth", false); });
      Step([&] { Let(series, "Shadow", false); });
    }
  }

  // The title and legend, then the axes: the secondary one spans the first further series, the
  // primary one the kind's low and high series, each widened by the margin and rounded out.
  void ScalePriceAxes() const {
    host_.TitleAndLegend(title_);
    double low = 0;
    double high = 0;
    if (further_count_ >= 1) {
      const std::int32_t first_further = static_cast<std::int32_t>(kind_.fields.size()) + 1;
      host_.SeriesExtremes(first_further, low, high);
      detail::WidenByMargin(low, high);
      detail::RoundOutward(low, high);
      const Variant axis = host_.Axis(2, 2);
      host_.Scale(axis, low, high);
      host_.ValueAxisSettings(axis);
      ChartHost::ValueFont(axis);
    }
    Step([&] { low = host_.SeriesMin(kind_.lowSeries); });
    Step([&] { high = host_.SeriesMax(kind_.highSeries); });
    detail::WidenByMargin(low, high);
    detail::RoundOutward(low, high);
    const Variant axis = host_.Axis(2, 1);
    host_.Scale(axis, low, high);
    host_.ValueAxisSettings(axis);
    host_.ValueGridlines(axis);
    ChartHost::ValueFont(axis);
    host_.CategoryAxis(false);
  }

  void FormatPriceChart() const {
    host_.ChartArea();
    host_.LegendPosition();
    host_.PlotArea(0);
    host_.TitleFont(8);
    host_.TitlePlace(true);
    host_.LegendTop();
    host_.LegendRest();
    host_.LegendLeft();
  }

  // The price chart right of the data, clearing the volume column too, its top at the first
  // data row placed. Whether a volume chart follows: unknown field ranges leave it unknown
  // whether there is a volume column, and the volume chart is drawn.
  bool PlacePriceChart() {
    const bool volume = !ranges_known_ || ranges_.fields[kVolume].found;
    Step([&] { largest_ = std::max(largest_, Field(kVolume).column); });
    if (placed_row_ > 1) --placed_row_;
    Step([&] { price_frame_ = Get(host_.ActiveChart(), "Parent"); });
    Step([&] { Let(price_frame_, "Top", Get(host_.Cell(data_sheet_, placed_row_, 1), "Top")); });
    Step([&] {
      const Variant corner = host_.Cell(data_sheet_, 1, largest_);
      Let(price_frame_, "Left", pa::CDbl(Get(corner, "Left")) + pa::CDbl(Get(corner, "Width")));
    });
    Step([&] { Call(host_.ActiveChart(), "Refresh"); });
    Step([&] { Call(host_.ActiveChart(), "Deselect"); });
    Step([&] { Call(host_.Cell(data_sheet_, placed_row_, largest_), "Select"); });
    return volume;
  }

  // The volume as columns against the dates, with high-low lines.
  void AddVolumeSeries() {
    Step([&] { AddSeriesCollectionTo(1); });
    Step([&] { first_row_ = Field(kVolume).headerRow; });
    Step([&] { first_date_row_ = Field(kDate).headerRow; });
    Step([&] { SkipHeader(first_row_, Field(kVolume).column); });
    Step([&] { SkipHeader(first_date_row_, Field(kDate).column); });
    Step([&] { largest_ = std::max(largest_, Field(kVolume).column); });
    Step([&] { ReadSeriesName(kVolume); });
    Variant series;
    Step([&] { series = host_.Series(1); });
    Step([&] { Let(series, "XValues", DateReference()); });
    Step([&] {
      const FieldLocation& f = Field(kVolume);
      Let(series, "Values", ChartHost::Reference(data_name_, first_row_, f.lastRow, f.column));
    });
    Step([&] { Let(series, "Name", series_name_); });
    const Variant interior = ChartHost::Part(series, "Interior");
    Step([&] { Let(interior, "ColorIndex", kStockColours[4]); });
    Step([&] { Let(interior, "Pattern", 1); });
    const Variant border = ChartHost::Part(series, "Border");
    Step([&] { Let(border, "ColorIndex", 1); });
    Step([&] { Let(border, "Weight", 1); });
    Step([&] { Let(border, "LineStyle", 1); });
    host_.PlotInterior();
    Step([&] { Let(host_.ActiveChart(), "ChartType", 51); });
    Variant group;
    Step([&] { group = Call(host_.ActiveChart(), "ChartGroups", 1); });
    Step([&] { Let(group, "HasDropLines", false); });
    Step([&] { Let(group, "HasHiLoLines", true); });
    Step([&] { Let(group, "HasUpDownBars", false); });
    host_.TitleAndLegend(title_);
  }

  // The value axis counts in a unit that suits the smallest volume.
  void ScaleVolumeAxis() {
    double smallest = 0;
    Step([&] { smallest = host_.SeriesMin(1); });
    unit_ = -4142;
    if (smallest / 1e12 > 1)
      unit_ = -10;
    else if (smallest / 1e9 > 1)
      unit_ = -9;
    else if (smallest / 1e6 > 1)
      unit_ = -6;
    else if (smallest / 1000 > 1)
      unit_ = -3;
    else if (smallest / 100 > 1)
      unit_ = -2;
    const Variant axis = host_.Axis(2, 1);
    Step([&] { Let(Get(axis, "TickLabels"), "AutoScaleFont", false); });
    host_.ValueAxisSettings(axis, unit_);
    host_.ValueGridlines(axis);
    ChartHost::ValueFont(axis);
    host_.CategoryAxis(true);
  }

  void FormatVolumeChart() const {
    host_.ChartArea();
    Step([&] { Let(Get(host_.ActiveChart(), "Legend"), "AutoScaleFont", false); });
    host_.LegendPosition();
    host_.PlotArea(unit_ == -4142 ? 0 : 8);
    host_.TitlePlace(false);
    host_.TitleFont(8);
    host_.LegendTop();
    host_.LegendRest();
    host_.LegendLeft();
  }

  // Two thirds as high as the price chart, right below it; the plot narrows to leave room for
  // the further series' axis.
  void PlaceVolumeChart() const {
    Variant volume_frame;
    Step([&] { volume_frame = Get(host_.ActiveChart(), "Parent"); });
    Step([&] { Let(volume_frame, "Height", std::floor(2 * pa::CDbl(Get(price_frame_, "Height")) / 3)); });
    Step([&] {
      Let(volume_frame, "Top", pa::CDbl(Get(price_frame_, "Top")) + pa::CDbl(Get(price_frame_, "Height")));
    });
    Step([&] { Let(volume_frame, "Left", Get(price_frame_, "Left")); });
    Step([&] { Call(host_.ActiveChart(), "Refresh"); });
    Step([&] {
      const Variant plot = Get(host_.ActiveChart(), "PlotArea");
      Let(plot, "Width", pa::CDbl(Get(plot, "Width")) - (further_count_ > 0 ? 50 : 1));
    });
    Step([&] { Call(host_.ActiveChart(), "Deselect"); });
    Step([&] { Call(host_.Cell(data_sheet_, first_row_, largest_), "Select"); });
  }

  Ctavex& runner_;
  const ChartHost host_;
  const Variant& app_;
  const StockKind& kind_;
  TickerDataRanges ranges_;
  bool ranges_known_ = false;
  Variant data_sheet_;
  std::string data_name_;
  std::int32_t last_row_ = 0;
  std::string title_;
  // Carried from series to series: the last series' first data row, column and name stand
  // where a later series' own cannot be read.
  std::int32_t first_row_ = 0;
  std::int32_t column_ = 0;
  std::int32_t first_date_row_ = 0;
  std::int32_t largest_ = 0;
  std::int32_t placed_row_ = 0;
  std::string series_name_;
  std::int32_t further_count_ = 0;
  Variant price_frame_;
  std::int32_t unit_ = -4142;
};

// The kind must hold one of the add-in's accepted kinds; a list that cannot be read accepts
// none. A refused kind shows message 32.
bool KindAccepted(Ctavex& runner, const std::string& kind) {
  bool refused = true;
  Step([&] { refused = mSearch(kind, detail::SplitList(runner.TheOwner().TWP("D9")), true, true) == 0; });
  if (refused) Step([&] { runner.TheOwner().myBreak(32, kind, "", ""); });
  return !refused;
}

}  // namespace

std::string Ctavex::StockChart(std::string& myArg1, std::string& myArg2, std::string& myArg3,
                               std::string& myArg4, std::string& myArg5, std::string& myArg6,
                               std::string& myArg7, std::string& myArg8, std::string& myArg9) {
  myArg1 = pr::UCase(myArg1);
  if (!KindAccepted(*this, myArg1)) return std::string();
  StockChartRun run(*this, app_ ? Variant(app_) : Variant::Nothing(), KindOf(myArg1));
  run.Draw({&myArg2, &myArg3, &myArg4, &myArg5, &myArg6, &myArg7, &myArg8, &myArg9});
  return std::string();
}

}  // namespace massivo
