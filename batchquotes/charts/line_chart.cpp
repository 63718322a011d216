// Ctavex.LineChart: columns of the ticker's data sheet as lines against their dates, series 1 on
// the left axis and the others on the right, embedded right of the data and titled with the
// ticker.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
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

// One run of the macro: the steps in their order, and what they hand on to each other. Each
// host call runs on its own (Step); a failing one leaves the values it would have set as they
// were, and the steps after it go on with them.
class LineChartRun {
 public:
  LineChartRun(Ctavex& runner, Variant application)
      : runner_(runner), host_(std::move(application)), app_(host_.App()) {}

  void Draw(const std::string& date_arg, const std::array<std::string*, 8>& series_args) {
    FindTheData();
    ReadTheTicker();
    host_.RemoveCharts(data_sheet_, title_);
    host_.CreateChart(4, data_name_);
    host_.ClearHostSeries();
    for (std::string* argument : series_args) {
      if (argument->empty()) continue;
      ++n_;
      AddSeries(*argument, date_arg);
    }
    host_.TitleAndLegend(title_);
    ScaleTheAxes();
    host_.CategoryAxis(false);
    LayOut();
    Place();
  }

 private:
  // The data sheet and its extent.
  void FindTheData() {
    Step([&] { data_sheet_ = Get(Get(app_, "ActiveWorkbook"), "ActiveSheet"); });
    Step([&] {
      data_name_ = pa::CStr(Get(data_sheet_, "Name"));
      std::int32_t columns = 0;
      runner_.fnLastRowColumn(data_name_, last_row_, columns);
    });
  }

  // The ticker, from the settings sheet's active cell.
  void ReadTheTicker() {
    Step([&] { Call(host_.Worksheet(kSettingsSheet), "Activate"); });
    Step([&] { title_ = pa::CStr(Get(Get(app_, "ActiveCell"), "Value")); });
    Step([&] { Call(data_sheet_, "Activate"); });
  }

  // Series n_ from the column of the cell `argument` names, against the dates of `date_arg`'s.
  void AddSeries(const std::string& argument, const std::string& date_arg) {
    Variant cell;
    // An argument the host cannot resolve is passed over as a whole; it keeps its number.
    if (!Step([&] {
          cell = Get(data_sheet_, "Range", argument);
          column_ = pa::CLng(Get(cell, "Column"));
        }))
      return;
    largest_ = std::max(largest_, column_);
    Step([&] { x_column_ = pa::CLng(Get(Get(data_sheet_, "Range", date_arg), "Column")); });
    if (!FindTheSeriesRows(cell)) return;
    placed_row_ = first_row_;

    Step([&] {
      if (host_.SeriesCount() < n_) Call(Call(host_.ActiveChart(), "SeriesCollection"), "NewSeries");
    });
    Variant series;
    Step([&] { series = host_.Series(n_); });
    Step([&] { Let(series, "XValues", ChartHost::Reference(data_name_, first_row_, last_, x_column_)); });
    Step([&] { Let(series, "Values", ChartHost::Reference(data_name_, first_row_, last_, column_)); });
    StyleSeries(series);
  }

  // Data test: something below the named cell, above the sheet's last row. A header cell names
  // the series and the data begin below it.
  bool FindTheSeriesRows(const Variant& cell) {
    std::int32_t reached = 0;
    if (!Step([&] { reached = pa::CLng(Get(Call(cell, "End", -4121), "Row")); }) || reached >= last_row_)
      return false;
    last_ = reached;
    Step([&] {
      const std::int32_t further =
          pa::CLng(Get(Call(host_.Cell(data_sheet_, reached, column_), "End", -4121), "Row"));
      if (further < last_row_) last_ = further;
    });
    Step([&] {
      const Variant value = Get(Call(cell, "Cells", 1, 1), "Value");
      first_row_ = pa::CLng(Get(cell, "Row"));
      if (!pa::IsNumeric(value)) {
        series_name_ = pa::CStr(value);
        ++first_row_;
      }
    });
    return true;
  }

  // Series 1 on the primary axis; the others on the secondary, without markers.
  void StyleSeries(const Variant& series) {
    const Variant border = ChartHost::Part(series, "Border");
    if (n_ == 1) {
      Step([&] { Let(series, "Name", series_name_); });
      Step([&] { Let(border, "ColorIndex", kLineColours[static_cast<std::size_t>(n_)]); });
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
    } else {
      Step([&] { Let(series, "AxisGroup", 2); });
      Step([&] { Let(series, "Name", series_name_); });
      Step([&] { Let(border, "Weight", 2); });
      Step([&] { Let(border, "LineStyle", 1); });
      Step([&] { Let(border, "ColorIndex", kLineColours[static_cast<std::size_t>(n_)]); });
      Step([&] { Let(series, "MarkerStyle", -4142); });
      Step([&] { Let(series, "Smooth", false); });
      Step([&] { Let(series, "Shadow", false); });
    }
  }

  void ScaleTheAxes() {
    if (n_ >= 1) {
      ReadTheExtremes();
      ScaleTheSecondaryAxis();
    }
    ScaleThePrimaryAxis();
  }

  // Each chart series' extremes, and the extremes of them all. One scale for all when every
  // series lies within 15 % of the overall extremes; the test cannot be made against an extreme
  // of 0.
  void ReadTheExtremes() {
    std::int32_t count = 0;
    Step([&] { count = host_.SeriesCount(); });
    extremes_.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 1; i <= count; ++i) {
      Extremes& e = extremes_[static_cast<std::size_t>(i - 1)];
      host_.SeriesExtremes(i, e.minimum, e.maximum);
    }
    for (std::size_t i = 0; i < extremes_.size(); ++i) {
      overall_low_ = i == 0 ? extremes_[i].minimum : std::min(overall_low_, extremes_[i].minimum);
      overall_high_ = i == 0 ? extremes_[i].maximum : std::max(overall_high_, extremes_[i].maximum);
    }
    common_scale_ = overall_low_ != 0 && overall_high_ != 0;
    for (const Extremes& e : extremes_) {
      if (!common_scale_) break;
      if (!(100 - 100 * e.minimum / overall_low_ < 15 && 100 - 100 * e.maximum / overall_high_ < 15))
        common_scale_ = false;
    }
    if (common_scale_) detail::WidenByMargin(overall_low_, overall_high_);
  }

  // The secondary axis spans series 2 onwards.
  void ScaleTheSecondaryAxis() {
    if (extremes_.size() >= 2) {
      axis_low_ = extremes_[1].minimum;
      axis_high_ = extremes_[1].maximum;
      for (std::size_t i = 2; i < extremes_.size(); ++i) {
        axis_low_ = std::min(axis_low_, extremes_[i].minimum);
        axis_high_ = std::max(axis_high_, extremes_[i].maximum);
      }
    }
    detail::WidenByMargin(axis_low_, axis_high_);
    const Variant axis = host_.Axis(2, 2);
    ScaleAxis(axis);
    host_.ValueAxisSettings(axis);
    ChartHost::ValueFont(axis);
  }

  // The primary axis spans series 1.
  void ScaleThePrimaryAxis() {
    if (!extremes_.empty()) {
      axis_low_ = extremes_[0].minimum;
      axis_high_ = extremes_[0].maximum;
    }
    detail::WidenByMargin(axis_low_, axis_high_);
    const Variant axis = host_.Axis(2, 1);
    ScaleAxis(axis);
    host_.ValueAxisSettings(axis);
    host_.ValueGridlines(axis);
    ChartHost::ValueFont(axis);
  }

  void ScaleAxis(const Variant& axis) {
    host_.Scale(axis, common_scale_ ? overall_low_ : axis_low_, common_scale_ ? overall_high_ : axis_high_);
  }

  void LayOut() {
    host_.ChartArea();
    host_.LegendPosition();
    host_.LegendTop();
    host_.LegendLeft();
    host_.LegendRest();
    host_.PlotArea(0);
    host_.TitleFont(12);
    host_.TitlePlace(true);
  }

  // Right of the largest series column, from the row above the last series' data.
  void Place() {
    if (placed_row_ > 1) --placed_row_;
    Variant frame;
    Step([&] { frame = Get(host_.ActiveChart(), "Parent"); });
    Step([&] { Let(frame, "Top", Get(host_.Cell(data_sheet_, placed_row_, 1), "Top")); });
    Step([&] {
      const Variant corner = host_.Cell(data_sheet_, 1, largest_);
      Let(frame, "Left", pa::CDbl(Get(corner, "Left")) + pa::CDbl(Get(corner, "Width")));
    });
    Step([&] { Call(host_.ActiveChart(), "Refresh"); });
    Step([&] { Call(host_.ActiveChart(), "Deselect"); });
    Step([&] { Call(host_.Cell(data_sheet_, placed_row_, largest_), "Select"); });
  }

  Ctavex& runner_;
  const ChartHost host_;
  const Variant& app_;

  Variant data_sheet_;
  std::string data_name_;
  std::int32_t last_row_ = 0;
  std::string title_;

  // What one series hands on to the next: a failing step leaves the last series' values.
  std::int32_t n_ = 0;
  std::int32_t largest_ = 0;
  std::int32_t x_column_ = 0;
  std::int32_t column_ = 0;
  std::int32_t first_row_ = 0;
  std::int32_t last_ = 0;
  std::int32_t placed_row_ = 0;
  std::string series_name_;

  std::vector<Extremes> extremes_;
  bool common_scale_ = false;
  double overall_low_ = 0;
  double overall_high_ = 0;
  // The axis being scaled: the secondary's span, then the primary's (kept when series 1 has
  // none).
  double axis_low_ = 0;
  double axis_high_ = 0;
};

}  // namespace

std::string Ctavex::LineChart(std::string& myArg1, std::string& myArg2, std::string& myArg3,
                              std::string& myArg4, std::string& myArg5, std::string& myArg6,
                              std::string& myArg7, std::string& myArg8, std::string& myArg9) {
  LineChartRun(*this, app_ ? Variant(app_) : Variant::Nothing())
      .Draw(myArg1, {&myArg2, &myArg3, &myArg4, &myArg5, &myArg6, &myArg7, &myArg8, &myArg9});
  return std::string();
}

}  // namespace massivo
