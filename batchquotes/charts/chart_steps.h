// The chart steps the line and stock chart macros share: host calls by name, each run on its own
// so that a failing one is passed over and the next one still runs; the removal of an earlier
// run's chart, the new embedded chart, the margin rule of the value axes and the formats of the
// axes, fonts and areas.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace massivo::detail {

using platform::automation::Variant;

// Runs one statement of a chart macro; its failure is cleared and ignored. True when it ran.
template <class F>
bool Step(F&& statement) {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (const std::exception&) {
    platform::automation::Err().Clear();
    return false;
  }
}

// Late-bound host calls: the member of the object a value holds (91 for none).
platform::automation::Object& Obj(const Variant& value);
template <class... A>
Variant Get(const Variant& target, std::string_view member, A&&... args) {
  return platform::automation::CallByName(Obj(target), member, platform::automation::MemberKind::PropertyGet,
                                          std::forward<A>(args)...);
}
template <class... A>
Variant Call(const Variant& target, std::string_view member, A&&... args) {
  return platform::automation::CallByName(Obj(target), member, platform::automation::MemberKind::Method,
                                          std::forward<A>(args)...);
}
void Let(const Variant& target, std::string_view member, const Variant& value);

// The chart macros' working access to the host: the application and what hangs below it.
class ChartHost {
 public:
  explicit ChartHost(Variant application) : app_(std::move(application)) {}
  const Variant& App() const { return app_; }
  Variant ActiveChart() const { return Get(app_, "ActiveChart"); }
  Variant Worksheet(const std::string& name) const;  // of the active workbook
  Variant Cell(const Variant& sheet, std::int32_t row, std::int32_t column) const {
    return Get(sheet, "Cells", row, column);
  }
  // WorksheetFunction.Min / Max of a series' values.
  double SeriesMin(std::int32_t series) const;
  double SeriesMax(std::int32_t series) const;
  // Both, from one reading of the values; each bound is left as it was when its call fails.
  void SeriesExtremes(std::int32_t series, double& minimum, double& maximum) const;
  Variant Series(std::int32_t index) const { return Call(ActiveChart(), "SeriesCollection", index); }
  std::int32_t SeriesCount() const;

  // Deletes each shape of the sheet whose chart carries exactly this title; shapes without a
  // chart, or whose chart or title cannot be reached, stay.
  void RemoveCharts(const Variant& sheet, const std::string& title) const;
  // A new chart of this type, embedded in the named sheet; it is the active chart.
  void CreateChart(std::int32_t chartType, const std::string& sheetName) const;
  // With a host of version 12 or later the new chart's series (made from the selection) go.
  void ClearHostSeries() const;

  // Title text, HasTitle and HasLegend.
  void TitleAndLegend(const std::string& title) const;
  // Axes(type, group) of the active chart; Empty when it cannot be had.
  Variant Axis(std::int32_t type, std::int32_t group) const;
  // A part below a part (Empty when it cannot be had).
  static Variant Part(const Variant& parent, std::string_view name);
  // The bounds of a value axis.
  void Scale(const Variant& axis, double low, double high) const;
  // The value-axis settings, with this display unit.
  void ValueAxisSettings(const Variant& axis, std::int32_t displayUnit = -4142) const;
  // HasMajorGridlines, HasMinorGridlines, the major gridlines' border.
  void ValueGridlines(const Variant& axis) const;
  // TickMarkSpacing from TickLabelSpacing (then, if asked, AutoScaleFont off), the category
  // axis settings, its font and the upward labels.
  void CategoryAxis(bool autoScaleFontOff) const;
  // A font: Name (FontStyle "Bold" for a title), Size, the effects off, no underline, colour.
  static void Font(const Variant& font, double size, bool bold = false, std::int32_t colorIndex = -4105);
  // Value-axis tick labels in Arial 10.
  static void ValueFont(const Variant& axis);
  // The areas of the chart, each as the chart macros format it.
  void ChartArea() const;
  void LegendPosition() const;
  void LegendTop() const;
  void LegendLeft() const;
  void LegendRest() const;  // border, shadow, interior, font
  void PlotArea(double left) const;
  void PlotInterior() const;  // the plot area of a chart with data
  void TitleFont(double size) const;
  void TitlePlace(bool autoScaleFont) const;

  // Cells' reference texts: ='Sheet'!R2C1:R250C1.
  static std::string Reference(const std::string& sheet, std::int32_t first, std::int32_t last,
                               std::int32_t column);

 private:
  Variant app_;
};

// Widens a value axis's bounds by 5 % of their span.
void WidenByMargin(double& low, double& high);
// Moves the bounds out to round numbers, multiples of a tenth of the span's power of ten (a
// span of 108 gives multiples of 10, 25.75 of 1), so that the axis labels read round.
void RoundOutward(double& low, double& high);

}  // namespace massivo::detail
