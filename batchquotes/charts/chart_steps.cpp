// The chart steps shared by the line and stock chart macros.
#include "chart_steps.h"

#include <cmath>
#include <string>

#include "platform/automation/convert.h"
#include "platform/runtime/numtext.h"

namespace massivo::detail {

namespace pa = platform::automation;

// Empty, Nothing and plain values all raise here. This lets a part that could not be had travel on
// as Empty: each later step on it raises, and Step passes over it. The reference points to the
// object the Variant holds, so that Variant must outlive its use.
pa::Object& Obj(const Variant& value) {
  if (!value.IsObject() || value.IsNothing()) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *value.AsObject();
}

// An object must be assigned by PropertySet, any other value by PropertyLet; the choice follows
// from the value alone, so callers need not state it.
void Let(const Variant& target, std::string_view member, const Variant& value) {
  pa::CallByName(Obj(target), member,
                 value.IsObject() ? pa::MemberKind::PropertySet : pa::MemberKind::PropertyLet, value);
}

namespace {

constexpr std::int32_t kAutomatic = -4105;
constexpr std::int32_t kNone = -4142;

}  // namespace

Variant ChartHost::Worksheet(const std::string& name) const {
  return Get(Get(app_, "ActiveWorkbook"), "Worksheets", name);
}

// Not wrapped in Step, unlike SeriesExtremes: a missing series or a failing function reaches the
// caller as an exception.
double ChartHost::SeriesMin(std::int32_t series) const {
  std::vector<Variant> values(1);
  values[0] = Get(Series(series), "Values");
  return pa::CDbl(pa::Invoke(Obj(Get(app_, "WorksheetFunction")), "Min", pa::MemberKind::Method, values));
}

double ChartHost::SeriesMax(std::int32_t series) const {
  std::vector<Variant> values(1);
  values[0] = Get(Series(series), "Values");
  return pa::CDbl(pa::Invoke(Obj(Get(app_, "WorksheetFunction")), "Max", pa::MemberKind::Method, values));
}

void ChartHost::SeriesExtremes(std::int32_t series, double& minimum, double& maximum) const {
  // The values go to both functions by reference, uncopied: they can be long.
  std::vector<Variant> values(1);
  Variant functions;
  // Without the values or the function object neither bound can be computed, so both keep what the
  // caller put in them.
  if (!Step([&] {
        values[0] = Get(Series(series), "Values");
        functions = Get(app_, "WorksheetFunction");
      }))
    return;
  // Two steps, so that a failing Min does not cost the maximum. The assignment comes last in each,
  // after the call and the conversion have succeeded.
  Step([&] { minimum = pa::CDbl(pa::Invoke(Obj(functions), "Min", pa::MemberKind::Method, values)); });
  Step([&] { maximum = pa::CDbl(pa::Invoke(Obj(functions), "Max", pa::MemberKind::Method, values)); });
}

// SeriesCollection without an index gives the collection itself; Series passes an index to get one
// member. This raises when there is no active chart, so callers run it inside a Step.
std::int32_t ChartHost::SeriesCount() const {
  return pa::CLng(Get(Call(ActiveChart(), "SeriesCollection"), "Count"));
}

void ChartHost::RemoveCharts(const Variant& sheet, const std::string& title) const {
  Variant shapes;
  std::int32_t count = 0;
  if (!Step([&] {
        shapes = Get(sheet, "Shapes");
        count = pa::CLng(Get(shapes, "Count"));
      }))
    return;
  // From the last shape back, so that a deletion moves none still to be looked at.
  for (std::int32_t i = count; i >= 1; --i) {
    Variant shape;
    // Stays false unless every read below succeeds, so a failure halfway can never lead to a
    // deletion.
    bool same_title = false;
    // A shape whose chart or title cannot be reached is kept.
    Step([&] {
      shape = Call(shapes, "Item", i);
      const Variant chart = Get(Get(Get(shape, "OLEFormat"), "Object"), "Chart");
      // Leaves only the lambda; the loop goes on with the next shape. The test comes first because
      // a chart without a title has no title text to read.
      if (!pa::CBool(Get(chart, "HasTitle"))) return;
      same_title = pa::CStr(Get(Get(chart, "ChartTitle"), "Text")) == title;
    });
    if (same_title) Step([&] { Call(shape, "Delete"); });
  }
}

// Adding the chart makes it the active one, which the next two steps rely on. ActiveChart is asked
// for anew each time instead of being held, since Location moves the chart into the sheet and a
// reference from before the move may no longer serve.
void ChartHost::CreateChart(std::int32_t chartType, const std::string& sheetName) const {
  Step([&] { Call(Get(app_, "Charts"), "Add"); });
  Step([&] { Let(ActiveChart(), "ChartType", chartType); });
  Step([&] { Call(ActiveChart(), "Location", 2, sheetName); });
}

// LineChart adds a series only while SeriesCount is below its own series number, so series left
// over from the selection would be taken for its own.
void ChartHost::ClearHostSeries() const {
  bool clear = false;
  Step([&] {
    // Val reads the leading number of the version text: "11.0" gives 11 and keeps the series,
    // "12.0" gives 12 and clears them. If any of these reads fails, clear stays false.
    clear = platform::runtime::Val(pa::CStr(Get(app_, "Version"))) >= 12 && !ActiveChart().IsNothing();
  });
  if (!clear) return;
  std::int32_t count = 0;
  Step([&] { count = SeriesCount(); });
  // Backwards, because deleting a series renumbers those after it.
  for (std::int32_t i = count; i >= 1; --i) Step([&] { Call(Series(i), "Delete"); });
}

void ChartHost::TitleAndLegend(const std::string& title) const {
  // Must come before the text: ChartTitle can be reached only once the chart has a title.
  Step([&] { Let(ActiveChart(), "HasTitle", true); });
  Step([&] { Let(Get(ActiveChart(), "ChartTitle"), "Text", title); });
  Step([&] { Let(ActiveChart(), "HasLegend", true); });
}

// Callers need not test the result: with an Empty axis each later setting fails in its own Step
// and the macro runs on.
Variant ChartHost::Axis(std::int32_t type, std::int32_t group) const {
  Variant axis;
  Step([&] { axis = Call(ActiveChart(), "Axes", type, group); });
  return axis;
}

Variant ChartHost::Part(const Variant& parent, std::string_view name) {
  Variant part;
  Step([&] { part = Get(parent, name); });
  return part;
}

void ChartHost::Scale(const Variant& axis, double low, double high) const {
  Step([&] { Let(axis, "MinimumScale", low); });
  Step([&] { Let(axis, "MaximumScale", high); });
}

void ChartHost::ValueAxisSettings(const Variant& axis, std::int32_t displayUnit) const {
  Step([&] { Let(axis, "MinorUnitIsAuto", true); });
  Step([&] { Let(axis, "MajorUnitIsAuto", true); });
  Step([&] { Let(axis, "Crosses", kAutomatic); });
  Step([&] { Let(axis, "ReversePlotOrder", false); });
  Step([&] { Let(axis, "ScaleType", -4132); });
  Step([&] { Let(axis, "DisplayUnit", displayUnit); });
}

void ChartHost::ValueGridlines(const Variant& axis) const {
  // Switched on first, because the border formatted below belongs to gridlines that must exist to
  // be reached.
  Step([&] { Let(axis, "HasMajorGridlines", true); });
  Step([&] { Let(axis, "HasMinorGridlines", false); });
  const Variant border = Part(Part(axis, "MajorGridlines"), "Border");
  Step([&] { Let(border, "ColorIndex", 48); });
  Step([&] { Let(border, "Weight", 1); });
  Step([&] { Let(border, "LineStyle", 1); });
}

void ChartHost::CategoryAxis(bool autoScaleFontOff) const {
  const Variant axis = Axis(1, 1);
  // Ties the marks to the labels: with a label at every 20th category, a mark also stands at every
  // 20th.
  Step([&] { Let(axis, "TickMarkSpacing", Get(axis, "TickLabelSpacing")); });
  const Variant labels = Part(axis, "TickLabels");
  if (autoScaleFontOff) Step([&] { Let(labels, "AutoScaleFont", false); });
  Step([&] { Let(axis, "MinimumScaleIsAuto", true); });
  Step([&] { Let(axis, "MaximumScaleIsAuto", true); });
  Step([&] { Let(axis, "BaseUnitIsAuto", true); });
  Step([&] { Let(axis, "MajorUnitIsAuto", true); });
  Step([&] { Let(axis, "MinorUnitIsAuto", true); });
  Step([&] { Let(axis, "Crosses", kAutomatic); });
  Step([&] { Let(axis, "AxisBetweenCategories", true); });
  Step([&] { Let(axis, "ReversePlotOrder", false); });
  Step([&] { Let(axis, "HasMajorGridlines", true); });
  Step([&] { Let(axis, "HasMinorGridlines", false); });
  const Variant border = Part(Part(axis, "MajorGridlines"), "Border");
  Step([&] { Let(border, "ColorIndex", 48); });
  Step([&] { Let(border, "Weight", 1); });
  Step([&] { Let(border, "LineStyle", -4118); });
  Font(Part(labels, "Font"), 8);
  Step([&] { Let(labels, "Orientation", -4171); });
}

// FontStyle is written only for bold, so without it the font keeps the style it had. Each effect
// has a Step of its own, so one that this font lacks does not stop the others.
void ChartHost::Font(const Variant& font, double size, bool bold, std::int32_t colorIndex) {
  Step([&] { Let(font, "Name", std::string("Arial")); });
  if (bold) Step([&] { Let(font, "FontStyle", std::string("Bold")); });
  Step([&] { Let(font, "Size", size); });
  for (const char* effect : {"Strikethrough", "Superscript", "Subscript", "OutlineFont", "Shadow"})
    Step([&] { Let(font, effect, false); });
  Step([&] { Let(font, "Underline", kNone); });
  Step([&] { Let(font, "ColorIndex", colorIndex); });
  Step([&] { Let(font, "Background", kAutomatic); });
}

void ChartHost::ValueFont(const Variant& axis) { Font(Part(Part(axis, "TickLabels"), "Font"), 10); }

void ChartHost::ChartArea() const {
  const Variant area = Part(ActiveChart(), "ChartArea");
  const Variant border = Part(area, "Border");
  Step([&] { Let(border, "Weight", 2); });
  Step([&] { Let(border, "LineStyle", -1); });
  const Variant interior = Part(area, "Interior");
  Step([&] { Let(interior, "ColorIndex", 17); });
  Step([&] { Let(interior, "PatternColorIndex", 1); });
  Step([&] { Let(interior, "Pattern", 1); });
}

// LineChart calls this before LegendTop and LegendLeft, since choosing a position places the
// legend anew and would undo coordinates set earlier.
void ChartHost::LegendPosition() const {
  Step([&] { Let(Get(ActiveChart(), "Legend"), "Position", -4160); });
}

void ChartHost::LegendTop() const {
  Step([&] { Let(Get(ActiveChart(), "Legend"), "Top", 0); });
}

void ChartHost::LegendLeft() const {
  Step([&] {
    const Variant chart = ActiveChart();
    const Variant legend = Get(chart, "Legend");
    // Puts the legend's right edge one point inside the chart area: with an area 400 wide and a
    // legend 90 wide, Left becomes 309. It uses the width the legend has at this moment.
    Let(legend, "Left", pa::CDbl(Get(Get(chart, "ChartArea"), "Width")) - pa::CDbl(Get(legend, "Width")) - 1);
  });
}

void ChartHost::LegendRest() const {
  const Variant legend = Part(ActiveChart(), "Legend");
  const Variant border = Part(legend, "Border");
  Step([&] { Let(border, "Weight", 1); });
  Step([&] { Let(border, "LineStyle", kAutomatic); });
  Step([&] { Let(legend, "Shadow", false); });
  const Variant interior = Part(legend, "Interior");
  Step([&] { Let(interior, "ColorIndex", 24); });
  Step([&] { Let(interior, "PatternColorIndex", 1); });
  Step([&] { Let(interior, "Pattern", 1); });
  Font(Part(legend, "Font"), 8);
}

void ChartHost::PlotArea(double left) const {
  const Variant chart = ActiveChart();
  const Variant plot = Part(chart, "PlotArea");
  Step([&] { Let(plot, "Top", 18); });
  Step([&] { Let(plot, "Left", left); });
  const Variant border = Part(plot, "Border");
  Step([&] { Let(border, "ColorIndex", 1); });
  Step([&] { Let(border, "Weight", 2); });
  Step([&] { Let(border, "LineStyle", 1); });
  const Variant interior = Part(plot, "Interior");
  Step([&] { Let(interior, "ColorIndex", 24); });
  Step([&] { Let(interior, "PatternColorIndex", 1); });
  Step([&] { Let(interior, "Pattern", 1); });
  // Takes off the 18 points set as Top, so the plot area ends at the chart area's lower edge: a
  // height of 250 gives 232.
  Step([&] { Let(plot, "Height", pa::CDbl(Get(Get(chart, "ChartArea"), "Height")) - 18); });
  Step([&] { Let(plot, "Width", Get(Get(chart, "ChartArea"), "Width")); });
}

// PlotArea sets these same three properties, with colour 24, so this has a lasting effect only
// when called after it.
void ChartHost::PlotInterior() const {
  const Variant interior = Part(Part(ActiveChart(), "PlotArea"), "Interior");
  Step([&] { Let(interior, "ColorIndex", 48); });
  Step([&] { Let(interior, "PatternColorIndex", 1); });
  Step([&] { Let(interior, "Pattern", 1); });
}

// Needs the title that TitleAndLegend creates; without one, Part gives Empty and the formatting is
// passed over.
void ChartHost::TitleFont(double size) const {
  Font(Part(Part(ActiveChart(), "ChartTitle"), "Font"), size, true, 6);
}

void ChartHost::TitlePlace(bool autoScaleFont) const {
  const Variant title = Part(ActiveChart(), "ChartTitle");
  Step([&] { Let(title, "Left", 0); });
  Step([&] { Let(title, "Top", 0); });
  Step([&] { Let(title, "AutoScaleFont", autoScaleFont); });
}

std::string ChartHost::Reference(const std::string& sheet, std::int32_t first, std::int32_t last,
                                 std::int32_t column) {
  // The R1C1 form takes the column as a number, so no column letters are needed. Sheet "Data",
  // rows 2 to 250 and column 3 give ='Data'!R2C3:R250C3.
  const std::string c = std::to_string(column);
  return "='" + sheet + "'!R" + std::to_string(first) + "C" + c + ":R" + std::to_string(last) + "C" + c;
}

void WidenByMargin(double& low, double& high) {
  constexpr double factor = 0.05;
  if (high > 0 && low < 0) {
    low -= std::fabs(high - std::fabs(low)) * factor;
    high += std::fabs(high - std::fabs(low)) * factor;
  } else {
    // The line for high uses the low already moved here: 100 and 200 become 95 and 205.25, since
    // the second margin is 5 % of 105. Equal bounds stay as they are.
    low -= (high - low) * factor;
    high += (high - low) * factor;
  }
}

void RoundOutward(double& low, double& high) {
  const double span = high - low;
  // Written as a negation so that NaN is caught too. Equal, reversed or infinite bounds are left
  // alone, as the logarithm below needs a positive, finite span.
  if (!(span > 0) || !std::isfinite(span)) return;
  // For bounds 14.73 and 19.03 the span is 4.3, its power of ten 0 and the exponent -1, so the
  // step is 0.1 and the bounds become 14.7 and 19.1.
  const double exponent = std::floor(std::log10(span)) - 1;
  // Multiples of a step below 1 are counted in its inverse, so that 147 steps of 0.1 are 14.7.
  const double per_unit = std::pow(10.0, -exponent);
  auto multiples = [&](double k) { return exponent < 0 ? k / per_unit : k * std::pow(10.0, exponent); };
  const double step = multiples(1);
  // A bound a hair past a multiple (a float's error) is that multiple.
  const double slack = step * 1e-6;
  low = multiples(std::floor((low + slack) / step));
  high = multiples(std::ceil((high - slack) / step));
}

}  // namespace massivo::detail
