// The report writer's two charts: "Clusters profiles" over the weighted averages and "Clusters
// weights" over the cluster weights, each made as a chart sheet, moved onto the table's sheet
// and given one fixed style, then placed beside the cluster numbers. The charts are found again
// by their titles only.
#include <array>
#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/traced_procedure.h"
#include "ctvncls/classifier3.h"
#include "ctvncls/output_formatting.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "quietly.h"

namespace ctvncls {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::Variant;

namespace {

// These texts identify the charts in DeleteOldCharts and AdjustChartsLocation. After a change
// here, charts already in a workbook under the old title are neither deleted nor moved.
constexpr const char* kProfilesTitle = "Clusters profiles";
constexpr const char* kWeightsTitle = "Clusters weights";
// Also the distance between the tops of the two charts, which puts one directly under the other.
constexpr double kChartHeight = 200;
constexpr double kChartWidth = 350;

std::string Trace(const char* routine) { return std::string("CtvnClass3.COutputFormatting.") + routine; }

Variant L(std::int32_t v) { return Variant(v); }
Variant B(bool v) { return Variant(v); }
Variant S(const char* v) { return Variant(std::string(v)); }

// The part at a dotted path below `part` ("Border", "TickLabels.Font").
Ref<ph::ChartPart> PartAt(ph::ChartPart& part, std::string_view path) {
  // For "TickLabels.Font" the dot is at 10: the first pass goes to the child "TickLabels" and
  // leaves "Font", the second finds no dot, goes to "Font" and empties the path. An empty path
  // returns the part itself.
  Ref<ph::ChartPart> at(&part);
  while (!path.empty()) {
    const auto dot = path.find('.');
    at = at->Child(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return at;
}

// One setting that the host may refuse: a refused one is skipped.
void Apply(ph::ChartPart& part, std::string_view path, const char* property, const Variant& value) {
  // The path is walked inside Quietly as well, so a child that cannot be reached skips the setting
  // just like a refused value.
  Quietly([&] { PartAt(part, path)->Set(property, value); });
}

struct Setting {
  const char* property;
  Variant value;
};

void ApplyAll(ph::ChartPart& part, std::string_view path, std::initializer_list<Setting> settings) {
  // Each setting is applied on its own and in list order, so a refused one does not hold back
  // those after it.
  for (const Setting& s : settings) Apply(part, path, s.property, s.value);
}

// Arial of that size, plain and in automatic colours.
void ApplyArialFont(ph::ChartPart& part, std::string_view path, std::int32_t size) {
  ApplyAll(part, path,
           {{"Name", S("Arial")},
            {"Size", L(size)},
            {"Strikethrough", B(false)},
            {"Superscript", B(false)},
            {"Subscript", B(false)},
            {"OutlineFont", B(false)},
            {"Shadow", B(false)},
            {"Underline", L(-4142)},
            {"ColorIndex", L(-4105)},
            {"Background", L(-4105)}});
}

ph::Chart& ActiveChartOf(ph::Application& app) {
  Ref<ph::Chart> chart = app.ActiveChart();
  // Makes the caller's step fail here instead of going on with a null chart.
  if (!chart) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *chart;
}

// Returns false and leaves title untouched for a chart without a title.
bool TitledAs(ph::Chart& chart, std::string& title) {
  if (!chart.HasTitle()) return false;
  title = chart.TitleText();
  return true;
}

// The host's version text read as a number, as Val reads it ("11.0" is 11).
double VersionNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const char* at = text.data();
  while (at != end && *at == ' ') ++at;
  // Reading stops at the first character that does not fit, so "12.0b" gives 12. A text with no
  // number at its start leaves value at 0, which PrepareChartSeries treats as a version below 12.
  std::from_chars(at, end, value);
  return value;
}

// Counts through the palette positions 1..15, never 0.
struct PaletteCounter {
  std::size_t position = 0;
  std::int32_t Next() {
    // Position 0 is the state before the first call, which moves on to 1. The 16th call runs past
    // the end and starts again at 1.
    if (++position >= COutputFormatting::kClusterColors.size()) position = 1;
    return COutputFormatting::kClusterColors[position];
  }
};

}  // namespace

// Looks at the active sheet alone and deletes a chart whose title is exactly one of the two,
// whoever made it. With no workbook or sheet active it does nothing.
void COutputFormatting::DeleteOldCharts() {
  Quietly([&] {
    const Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) return;
    const Ref<ph::Worksheet> sheet = book->ActiveSheet();
    if (!sheet) return;
    for (const Ref<ph::Shape>& shape : sheet->ChartObjects()->List()) {
      // A trap of its own for each chart, so one that cannot be read or deleted does not keep the
      // rest from being handled.
      Quietly([&] {
        std::string title;
        if (!TitledAs(*shape->Chart(), title)) return;
        if (title == kWeightsTitle || title == kProfilesTitle) shape->Delete();
      });
    }
  });
}

// The order matters: add the chart, move it, clear its series, give it the source data, then style
// it. After the move the chart is reached through ActiveChart, so the embedded chart has to stay
// active until the end.
void COutputFormatting::AddPortraitChart(ph::Range& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("AddPortraitChart"));
  Ref<ph::Chart> chart;
  const Ref<ph::Range> source_ref(&source);
  frame.Step([&] {
    // Adding a chart sheet activates it, which is why the new chart can be fetched as the active
    // one.
    App().ActiveWorkbook()->Charts()->Add();
    chart = Ref<ph::Chart>(&ActiveChartOf(App()));
  });
  Quietly([&] {
    chart->SetHasTitle(true);
    chart->ChartTitle()->Set("Text", S(kProfilesTitle));
  });
  frame.Step([&] { chart->SetChartType(65); });
  frame.Step([&] {
    chart->Location(2, Variant(source_ref->Worksheet()->Name()));
    // The reference belongs to the chart sheet that the move has just dissolved; the embedded
    // chart is fetched anew below.
    chart = nullptr;
  });
  // Has to run between the move and SetSourceData: it works on the active chart, and run later it
  // would delete the series made from the source.
  frame.Step([&] { PrepareChartSeries(); });
  frame.Step([&] {
    chart = Ref<ph::Chart>(&ActiveChartOf(App()));
    chart->SetSourceData(*source_ref, L(1));
  });
  // Set again now that the data is in place, because the finished chart must carry this title to
  // be found later.
  Quietly([&] {
    chart->SetHasTitle(true);
    chart->ChartTitle()->Set("Text", S(kProfilesTitle));
  });
  // Stays 0 if the series cannot be counted, and the loop is then skipped.
  std::int32_t count = 0;
  frame.Step([&] { count = static_cast<std::int32_t>(chart->SeriesList().size()); });
  for (std::int32_t i = 1; i <= count && !frame.Aborted(); ++i) {
    Ref<ph::Series> series;
    frame.Step([&] { series = chart->SeriesItem(Variant(i)); });
    if (!series) continue;
    // Stays 0 both for an empty formula and for one that cannot be read; such a series is left as
    // it is.
    std::size_t length = 0;
    Quietly([&] { length = series->Formula().size(); });
    if (length == 0) continue;
    frame.Step([&] { series->SetName(Variant("Cluster " + std::to_string(i))); });
    frame.Step([&] { series->Child("Border")->Set("ColorIndex", L(ClusterColor(i))); });
    frame.Step([&] { series->Child("Border")->Set("Weight", L(2)); });
    frame.Step([&] { series->Child("Border")->Set("LineStyle", L(1)); });
    Quietly([&] {
      // The labels come from the row just above the inputs, one cell per input column. If the
      // inputs start in row 1 there is no such row, the offset fails, and the chart keeps its own
      // labels.
      series->SetXValues(Variant(input_range_->Offset(-1, 0)->Resize(Variant(1), Variant(Columns()))));
    });
  }
  // The weight passed here replaces the 2 set in the loop, and being other than 2 it keeps the
  // points from being coloured one by one.
  frame.Step([&] { ModifyChartObject(ActiveChartOf(App()), -4138); });
  frame.Exit();
}

// Takes the same path as AddPortraitChart, with the same need for the embedded chart to stay
// active, but treats the source as one series whose points are the clusters.
void COutputFormatting::AddWeightsChart(ph::Range& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("AddWeightsChart"));
  Ref<ph::Chart> chart;
  const Ref<ph::Range> source_ref(&source);
  frame.Step([&] {
    App().ActiveWorkbook()->Charts()->Add();
    chart = Ref<ph::Chart>(&ActiveChartOf(App()));
  });
  Quietly([&] {
    chart->SetHasTitle(true);
    chart->ChartTitle()->Set("Text", S(kWeightsTitle));
  });
  frame.Step([&] { chart->SetChartType(51); });
  frame.Step([&] {
    chart->Location(2, Variant(source_ref->Worksheet()->Name()));
    chart = nullptr;
  });
  frame.Step([&] { PrepareChartSeries(); });
  frame.Step([&] {
    chart = Ref<ph::Chart>(&ActiveChartOf(App()));
    chart->SetSourceData(*source_ref, L(2));
  });
  Quietly([&] {
    chart->SetHasTitle(true);
    chart->ChartTitle()->Set("Text", S(kWeightsTitle));
  });
  frame.Step([&] { chart->ApplyDataLabels(L(2)); });
  // Must come before ModifyChartObject, which lays out the plot area differently for a chart
  // without a legend.
  frame.Step([&] { chart->SetHasLegend(false); });
  // ModifyChartObject later sets the plot area's border and interior again, so where the host
  // accepts them its values are the ones that remain.
  frame.Step([&] { chart->PlotArea()->Child("Border")->Set("Weight", L(1)); });
  frame.Step([&] { chart->PlotArea()->Child("Border")->Set("LineStyle", L(-4142)); });
  // The labels are read from the cells one column to the right of the source, in the same rows.
  frame.Step([&] { chart->SeriesItem(Variant(1))->SetXValues(Variant(source_ref->Offset(0, 1))); });
  frame.Step([&] { chart->PlotArea()->Child("Interior")->Set("ColorIndex", L(-4142)); });
  frame.Step([&] { ModifyChartObject(ActiveChartOf(App()), 2); });
  frame.Exit();
}

void COutputFormatting::PrepareChartSeries() {
  Quietly([&] {
    if (VersionNumber(App().Version()) < 12) return;
    const Ref<ph::Chart> chart = App().ActiveChart();
    if (!chart) return;
    // Runs from the last series down because a delete shifts the numbers after it: with three
    // series, going up would delete 1, then the former 3, and find no third.
    for (auto i = static_cast<std::int32_t>(chart->SeriesList().size()); i >= 1; --i)
      Quietly([&] { chart->SeriesItem(Variant(i))->Delete(); });
    // Puts in one empty series per cluster for SetSourceData to fill.
    for (std::int32_t k = 0; k < clusters_; ++k) Quietly([&] { chart->NewSeries(); });
  });
}

// series_border_weight is both the line weight and a switch: 2 turns on colouring by point.
// Settings are applied quietly, so a chart type that lacks some property still gets the others.
void COutputFormatting::ModifyChartObject(ph::Chart& chart, std::int32_t series_border_weight) {
  common::TracedProcedure frame(ErrHandler(), Trace("ModifyChartObject"));
  Quietly([&] {
    // Series: each its palette colour; with weight 2 (the weights chart) each point its own.
    PaletteCounter series_colors, point_colors;
    std::vector<Ref<ph::Series>> series;
    Quietly([&] { series = chart.SeriesList(); });
    for (const Ref<ph::Series>& s : series) {
      const std::int32_t color = series_colors.Next();
      ApplyAll(*s, "Border",
               {{"ColorIndex", L(color)}, {"Weight", L(series_border_weight)}, {"LineStyle", L(1)}});
      ApplyAll(*s, "",
               {{"MarkerBackgroundColorIndex", L(-4105)},
                {"MarkerForegroundColorIndex", L(color)},
                {"Smooth", B(false)},
                {"MarkerSize", L(5)},
                {"Shadow", B(false)}});
      ApplyAll(*s, "Interior", {{"ColorIndex", L(color)}, {"Pattern", L(1)}});
      if (series_border_weight != 2) continue;
      std::int32_t points = 0;
      Quietly([&] { points = s->PointCount(); });
      for (std::int32_t p = 1; p <= points; ++p) {
        Ref<ph::ChartPart> point;
        Quietly([&] { point = s->Points(p); });
        // Taken before the null check, so a point that cannot be fetched still uses up its colour
        // and the later points keep theirs.
        const std::int32_t point_color = point_colors.Next();
        if (!point) continue;
        ApplyAll(*point, "Border", {{"ColorIndex", L(point_color)}, {"Weight", L(2)}, {"LineStyle", L(1)}});
        ApplyAll(*point, "", {{"Shadow", B(false)}, {"InvertIfNegative", B(false)}});
        ApplyAll(*point, "Interior", {{"ColorIndex", L(point_color)}, {"Pattern", L(1)}});
      }
    }
  });

  // Axes.
  Ref<ph::Axis> category, value;
  // An axis that cannot be fetched stays null, and its blocks below are skipped.
  Quietly([&] { category = chart.Axes(1, 1); });
  Quietly([&] { value = chart.Axes(2, 1); });
  if (category)
    ApplyAll(*category, "TickLabels.Font",
             {{"Name", S("Arial")},
              {"Size", L(10)},
              {"Shadow", B(false)},
              {"ColorIndex", L(11)},
              {"Background", L(-4105)}});
  if (value) {
    ApplyAll(*value, "",
             {{"MinorUnitIsAuto", B(true)},
              {"MajorUnitIsAuto", B(true)},
              {"Crosses", L(-4105)},
              {"ReversePlotOrder", B(false)},
              {"ScaleType", L(-4132)},
              {"DisplayUnit", L(-4142)},
              {"HasMajorGridlines", B(true)},
              {"HasMinorGridlines", B(false)}});
    ApplyAll(*value, "MajorGridlines.Border", {{"ColorIndex", L(48)}, {"Weight", L(1)}, {"LineStyle", L(1)}});
    ApplyArialFont(*value, "TickLabels.Font", 10);
  }
  if (category) {
    // Copies the label spacing, so that tick marks and labels fall at the same intervals.
    Quietly([&] { category->Set("TickMarkSpacing", category->Get("TickLabelSpacing")); });
    ApplyAll(*category, "",
             {{"BaseUnitIsAuto", B(true)},
              {"Crosses", L(-4105)},
              {"AxisBetweenCategories", B(true)},
              {"ReversePlotOrder", B(false)},
              {"HasMajorGridlines", B(true)},
              {"HasMinorGridlines", B(false)}});
    ApplyAll(*category, "MajorGridlines.Border",
             {{"ColorIndex", L(48)}, {"Weight", L(1)}, {"LineStyle", L(-4118)}});
  }

  // Chart area, legend position and plot area.
  Ref<ph::ChartBox> area, plot, legend;
  Quietly([&] { area = chart.ChartArea(); });
  Quietly([&] { plot = chart.PlotArea(); });
  if (area) {
    ApplyAll(*area, "Border", {{"Weight", L(2)}, {"LineStyle", L(-1)}});
    ApplyAll(*area, "Interior", {{"ColorIndex", L(17)}, {"PatternColorIndex", L(1)}, {"Pattern", L(1)}});
  }
  Quietly([&] { chart.Legend()->Set("Position", L(-4160)); });
  if (plot) {
    // The 18 left free at the top is the same 18 taken off the height below when there is no
    // legend.
    ApplyAll(*plot, "", {{"Top", L(18)}, {"Left", L(0)}});
    ApplyAll(*plot, "Border", {{"ColorIndex", L(1)}, {"Weight", L(2)}, {"LineStyle", L(1)}});
    ApplyAll(*plot, "Interior", {{"ColorIndex", L(24)}, {"PatternColorIndex", L(1)}, {"Pattern", L(1)}});
  }
  Quietly([&] {
    // An area 200 high gives a plot of 182, which from its top at 18 reaches down to the area's
    // lower edge.
    if (!chart.HasLegend()) plot->Set("Height", Variant(pa::CDbl(area->Get("Height")) - 18));
  });

  // Title.
  Quietly([&] {
    const Ref<ph::ChartBox> title = chart.ChartTitle();
    ApplyAll(*title, "", {{"Left", L(0)}, {"Top", L(0)}, {"AutoScaleFont", B(true)}});
    ApplyAll(*title, "Font",
             {{"Name", S("Arial")},
              {"FontStyle", S("Bold")},
              {"Size", L(12)},
              {"Strikethrough", B(false)},
              {"Superscript", B(false)},
              {"Subscript", B(false)},
              {"OutlineFont", B(false)},
              {"Shadow", B(false)},
              {"Underline", L(-4142)},
              {"ColorIndex", L(6)},
              {"Background", L(-4105)}});
  });

  // Legend and plot area layout.
  Quietly([&] {
    if (chart.HasLegend()) {
      legend = chart.Legend();
      Apply(*legend, "", "Top", L(0));
      ApplyAll(*legend, "Border", {{"Weight", L(1)}, {"LineStyle", L(-4105)}});
      Apply(*legend, "", "Shadow", B(false));
      ApplyAll(*legend, "Interior", {{"ColorIndex", L(24)}, {"PatternColorIndex", L(1)}, {"Pattern", L(1)}});
      ApplyArialFont(*legend, "Font", 8);
      Apply(*legend, "", "Width", L(250));
      Quietly([&] {
        // Lines up the right edges: an area 350 wide and a legend of 250 put the legend's left at
        // 100.
        legend->Set("Left", Variant(pa::CDbl(area->Get("Width")) - pa::CDbl(legend->Get("Width"))));
      });
      Quietly([&] { legend->Set("Height", Variant(pa::CDbl(legend->Get("Height")) + 8)); });
      double h = 0;
      // Read back, not computed, because the host may have refused or adjusted the height. If it
      // cannot be read, h stays 0 and the plot starts at the top.
      Quietly([&] { h = pa::CDbl(legend->Get("Height")); });
      if (plot) {
        Apply(*plot, "", "Left", L(0));
        Apply(*plot, "", "Width", L(600));
        Apply(*plot, "", "Top", Variant(h));
        // The plot takes what the legend leaves: with an area of 200 and h at 40, it starts at 40
        // and is 160 high.
        Quietly([&] { plot->Set("Height", Variant(pa::CDbl(area->Get("Height")) - h)); });
      }
      Apply(*legend, "", "Width", L(250));
      Quietly([&] {
        // Aligned a second time, now to the plot's right edge. The width is read back because the
        // host need not have granted the 600 asked for.
        legend->Set("Left", Variant(pa::CDbl(plot->Get("Width")) - pa::CDbl(legend->Get("Width"))));
      });
    } else if (plot) {
      Apply(*plot, "", "Left", L(0));
      Apply(*plot, "", "Width", L(600));
    }
  });
  frame.Exit();
}

// Places both charts at the right edge of the output table. It needs the table's sheet to be
// active, since the shapes are taken from the active sheet, and it recognises the charts by their
// titles.
void COutputFormatting::AdjustChartsLocation() {
  common::TracedProcedure frame(ErrHandler(), Trace("AdjustChartsLocation"));
  Ref<ph::Range> block;
  // The table's extent: one column per cluster, or a single column when to_one_column_ is set.
  frame.Step(
      [&] { block = Rng(output_cells_)->Resize(Variant(Rows()), Variant(to_one_column_ ? 1 : clusters_)); });
  Ref<ph::Worksheet> sheet;
  frame.Step([&] { sheet = App().ActiveSheet(); });
  if (block && sheet) {
    std::vector<Ref<ph::Shape>> shapes;
    frame.Step([&] { shapes = sheet->Shapes()->List(); });
    for (const Ref<ph::Shape>& shape : shapes) {
      // Stops the loop once a step has been aborted, leaving the remaining shapes where they are.
      if (frame.Aborted()) break;
      frame.Step([&] {
        // Other shapes are passed over before the code below asks for their chart.
        if (shape->Type() != 3) return;
        std::string title;
        if (!TitledAs(*shape->DrawingObject()->GetShape()->Chart(), title)) return;
        // With the block's top at 30, the weights chart goes to 30 and the profiles chart to 230.
        // A chart with another title returns before anything is moved.
        double top = 0;
        if (title == kWeightsTitle)
          top = block->Top();
        else if (title == kProfilesTitle)
          top = block->Top() + kChartHeight;
        else
          return;
        shape->SetTop(top);
        shape->SetHeight(kChartHeight);
        shape->SetWidth(kChartWidth);
        shape->SetLeft(block->Left() + block->Width());
      });
    }
  }
  frame.Exit();
}

}  // namespace ctvncls
