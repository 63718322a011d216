// The chart model: parts and their properties, series and their sources, axes and their
// scales, the boxes of title, legend and areas, charts, shapes and the collections over them.
#include "platform/host/chart.h"

#include <algorithm>
#include <cmath>

#include "chart_internal.h"
#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host {

using namespace platform::automation;
using detail::Fail;

namespace {

// SetChartType takes any type in KnownType. This narrower set is what ChartPart::Set consults
// before it switches on drop lines, high-low lines or up-down bars for a chart group.
bool IsLineType(std::int32_t t) {
  switch (t) {
    case xlchart::Line:
    case xlchart::LineMarkers:
    case 63:
    case 64:
    case 66:
    case 67:
    case xlchart::StockHLC:
    case xlchart::StockOHLC:
    case -4101:
      return true;
    default:
      return false;
  }
}

// The gate for SetChartType: a number missing from this table is refused before the chart's state
// changes. A type added to IsLineType or IsPie has to be listed here too, or no caller can select
// it.
bool KnownType(std::int32_t t) {
  static const std::int32_t known[] = {
      1,   4,   5,   51,  52,  53,    54,    55,    56,    57,    58,    59,    60,    61,   62,
      63,  64,  65,  66,  67,  68,    69,    70,    71,    72,    73,    74,    75,    76,   77,
      78,  79,  80,  81,  82,  83,    84,    85,    86,    87,    88,    89,    90,    91,   92,
      93,  94,  95,  96,  97,  98,    99,    100,   101,   102,   103,   104,   105,   106,  107,
      108, 109, 110, 111, 112, -4098, -4100, -4101, -4102, -4103, -4111, -4120, -4151, -4169};
  return std::find(std::begin(known), std::end(known), t) != std::end(known);
}

// Types without axes. Chart::Axes fails for them and Series::SetAxisGroup refuses the secondary
// group, so a type added here loses both.
bool IsPie(std::int32_t t) {
  return t == xlchart::Pie || t == -4102 || t == 68 || t == 69 || t == 70 || t == 71 || t == -4120 || t == 80;
}

// Text for the chart's record of changes. Objects and arrays get a fixed placeholder and are not
// handed to CStr, so recording a value of either kind does not depend on a conversion to text.
std::string Shown(const Variant& v) {
  if (v.IsObject()) return "(object)";
  if (v.IsArray()) return "(array)";
  return CStr(v);
}

// Nice axis steps: 1, 2 or 5 times a power of ten, at least x.
double NiceStep(double x) {
  // Zero, negative, NaN and infinite input all give a step of 1, which keeps log10 below within
  // its domain and lets callers divide by the result.
  if (!(x > 0) || !std::isfinite(x)) return 1;
  // p is the power of ten at or below x. For x = 9.4, p is 1 and the multiples 1, 2 and 5 are too
  // small, so the step is 10; for x = 30, p is 10 and the step is 50.
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  // The tiny tolerance keeps an x that rounding left a hair above a nice step from jumping to the
  // next larger one.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= x * (1 - 1e-12)) return m * p;
  return 10 * p;
}

// Does not return, so code after a failed check may rely on the check; ChartPart::Set, for
// example, uses `known` without testing it again.
[[noreturn]] void Refuse(std::string_view property, std::string_view cls) {
  Fail("Unable to set the " + std::string(property) + " property of the " + std::string(cls) + " class");
}

}  // namespace

// ChartPart

ChartPart::ChartPart(host::Chart* chart, std::string path, Kind kind)
    : chart_(chart), path_(std::move(path)), kind_(kind) {}

ChartPart::~ChartPart() = default;

// chart_ doubles as the attached flag. Detach clears it, and a part that a caller still holds then
// reports an error here instead of reaching into a chart that is gone.
void ChartPart::CheckAttached() const {
  if (!chart_) detail::Detached();
}

// The children are detached before the list lets go of them, because a caller may hold its own
// reference to a child, and that child must lose its chart pointer too.
void ChartPart::Detach() {
  chart_ = nullptr;
  for (auto& [name, part] : children_) part->Detach();
  children_.clear();
}

// Returns only what was assigned, null if nothing was; defaults are Get's business. The pointer
// leads into props_, so it should not be held across a Store, which may append to that list.
const Variant* ChartPart::Find(std::string_view name) const {
  for (const auto& [n, v] : props_)
    if (detail::EqualNoCase(n, name)) return &v;
  return nullptr;
}

// An assigned value wins, then the default from the member table of this kind. A name in neither
// is an error, so reading an untouched property works while a misspelled one fails.
Variant ChartPart::Get(std::string_view name) const {
  CheckAttached();
  if (const Variant* v = Find(name)) return *v;
  const chartdetail::PartMembers& members = chartdetail::MembersOf(kind_);
  for (const auto& p : members.properties)
    if (detail::EqualNoCase(p.name, name)) return p.value;
  Fail("Unable to get the " + std::string(name) + " property of the " + members.className + " class");
}

// Writes without checking type or range, which is left to Set and to the callers in derived
// classes. The name is brought to the table's spelling first, so later exact comparisons such as n
// == "Text" work whatever case the caller used.
void ChartPart::Store(std::string_view name, const Variant& value) {
  CheckAttached();
  std::string canonical(name);
  for (const auto& p : chartdetail::MembersOf(kind_).properties)
    if (detail::EqualNoCase(p.name, name)) canonical = p.name;
  bool found = false;
  for (auto& [n, v] : props_)
    if (detail::EqualNoCase(n, name)) {
      v = value;
      found = true;
    }
  if (!found) props_.emplace_back(canonical, value);
  // Each stored value also leaves a line in the chart's record, such as Legend.Position=5. The
  // chart itself has an empty path, so its own lines start with the property name.
  chart_->Record((path_.empty() ? "" : path_ + ".") + canonical + "=" + Shown(value));
}

// Checks run before anything is written: the name must be in the table, the value a scalar that
// converts to the type of the default, and chart group values within their limits. A refused value
// leaves the previous one in place.
void ChartPart::Set(std::string_view name, const Variant& value) {
  CheckAttached();
  const chartdetail::PartMembers& members = chartdetail::MembersOf(kind_);
  const chartdetail::PropertyDef* known = nullptr;
  for (const auto& p : members.properties)
    if (detail::EqualNoCase(p.name, name)) known = &p;
  if (!known) Refuse(name, members.className);
  if (value.IsObject() || value.IsArray()) Refuse(name, members.className);
  // Stored in the property's own type, as the host converts what it is given.
  Variant stored = value;
  try {
    switch (known->value.Type()) {
      case VarType::Boolean:
        stored = CBool(value);
        break;
      case VarType::Long:
        stored = CLng(value);
        break;
      case VarType::Double:
        stored = CDbl(value);
        break;
      case VarType::String:
        stored = CStr(value);
        break;
      default:
        break;
    }
  } catch (const platform::automation::Error&) {
    // A failed conversion is reported as a refusal of this property, so callers see one kind of
    // error for an unusable value.
    Refuse(name, members.className);
  }
  if (kind_ == Kind::ChartGroup) {
    // Lines between series and up-down bars belong to line and stock charts; gaps and overlaps
    // have their ranges.
    const bool lines =
        known->name == "HasDropLines" || known->name == "HasHiLoLines" || known->name == "HasUpDownBars";
    // Only switching on is restricted; a chart of any type may have these set to false.
    if (lines && stored.AsBoolean() && !IsLineType(chart_->ChartType())) Refuse(name, members.className);
    if (known->name == "GapWidth" && (stored.AsLong() < 0 || stored.AsLong() > 500))
      Refuse(name, members.className);
    if (known->name == "Overlap" && (stored.AsLong() < -100 || stored.AsLong() > 100))
      Refuse(name, members.className);
  }
  Store(known->name, stored);
}

// Children are made on first request and kept, so repeated calls return the same part and its
// assigned values persist. The child is filed under the table's spelling, which ChartBox::Layout
// relies on when it looks for "Font" by exact comparison.
Ref<ChartPart> ChartPart::Child(std::string_view name) {
  CheckAttached();
  for (auto& [n, part] : children_)
    if (detail::EqualNoCase(n, name)) return part;
  const chartdetail::PartMembers& members = chartdetail::MembersOf(kind_);
  for (const auto& c : members.children)
    if (detail::EqualNoCase(c.name, name)) {
      Ref<ChartPart> part = MakeRef<ChartPart>(chart_, (path_.empty() ? "" : path_ + ".") + c.name, c.kind);
      children_.emplace_back(c.name, part);
      return part;
    }
  Fail("Unable to get the " + std::string(name) + " property of the " + members.className + " class");
}

// Series

Series::Series(host::Chart* chart, std::int32_t index)
    : ChartPart(chart, "SeriesCollection(" + std::to_string(index) + ")", Kind::Series), index_(index) {}

// The index is part of the path used in the record and of the default name, so both change when
// RemoveSeries renumbers the remaining series.
void Series::SetIndex(std::int32_t index) {
  index_ = index;
  path_ = "SeriesCollection(" + std::to_string(index) + ")";
}

void Series::Detach() {
  ChartPart::Detach();
  // Emptying the sources also drops their references to worksheets, so a detached series that
  // somebody still holds does not keep a sheet alive.
  values_ = categories_ = nameCell_ = Source{};
  for (auto& [i, p] : points_) p->Detach();
  points_.clear();
}

// The cell is read at each call, so the name follows edits to it. Without a cell the literal text
// is used, and without text the name is "Series" plus the current index, so an unnamed third
// series becomes Series2 when an earlier one is removed.
std::string Series::Name() const {
  CheckAttached();
  if (nameCell_.sheet) {
    const Variant v = Read(nameCell_);
    if (v.IsArray() && v.Array().Count() > 0) return CStr(v.Array().Get(1));
  }
  if (!name_.empty()) return name_;
  return "Series" + std::to_string(index_);
}

void Series::SetName(const Variant& name) {
  CheckAttached();
  // For ="Sales" the text has 8 characters and the next quote after position 2 is at 7, the last
  // one, so the name is the 5 characters between. Text with a further quote inside fails that test
  // and goes on to the reference branch. nameCell_ and name_ are kept exclusive: setting one
  // clears the other.
  std::string text = CStr(name);
  // ="Name" is that text; "=Sheet!R1C5" names the series after a cell.
  if (text.size() >= 3 && text.front() == '=' && text[1] == '"' && text.back() == '"' &&
      text.find('"', 2) == text.size() - 1) {
    nameCell_ = Source{};
    name_ = text.substr(2, text.size() - 3);
  } else if (!text.empty() && text.front() == '=') {
    // Resolved into a local first, so a reference that cannot be resolved raises an error while
    // the old name stays.
    Source s = Resolve(Variant(text), "Name");
    if (!s.sheet) Refuse("Name", "Series");
    nameCell_ = s;
    name_.clear();
  } else {
    nameCell_ = Source{};
    name_ = text;
  }
  Store("Name", Variant(text));
}

// Moves each source on this sheet along with shifted cells. AdjustRect changes the area in place;
// when it returns false the source is emptied, after which the series has no values, counts its
// categories from 1, or falls back to its default name.
void Series::AdjustTo(const host::Worksheet& sheet, const detail::CellShift& shift) {
  for (Source* s : {&values_, &categories_, &nameCell_})
    if (s->sheet.get() == &sheet && !detail::AdjustRect(s->area, shift)) *s = Source{};
}

// Used by SetSourceData for header cells. Unlike SetName it neither resolves text nor adds a line
// to the record.
void Series::SetNameFromCell(Ref<host::Worksheet> sheet, const Rect& cell) {
  nameCell_ = Source{std::move(sheet), cell, std::nullopt};
  name_.clear();
}

// Turns whatever a caller assigns into either a sheet area or a list of constants. It changes
// nothing in the series, so the setters can call it first and keep their old source when it fails.
Series::Source Series::Resolve(const Variant& v, const char* property) const {
  CheckAttached();
  Source s;
  if (v.IsObject()) {
    auto* range = dynamic_cast<host::Range*>(v.AsObject());
    if (!range || !range->Worksheet() || range->Worksheet()->Detached()) Refuse(property, "Series");
    s.sheet = range->Worksheet();
    // Only the first area of a multi-area range is used, whereas text that names several areas is
    // refused further down.
    s.area = range->First();
    return s;
  }
  if (v.IsArray()) {
    s.constants = v;
    return s;
  }
  if (!v.IsString()) {
    // A single constant.
    SafeArray one = SafeArray::Vector(1, 1);
    // A lone number becomes a one-element vector, so Read and PointCount can treat constants as
    // arrays without exception.
    one.Set(1, v);
    s.constants = Variant(std::move(one));
    return s;
  }
  std::string text = v.AsString();
  if (!text.empty() && text.front() == '=') text.erase(0, 1);
  // R1C1 is tried first, so text that both notations accept is taken as R1C1; A1 is the fallback.
  std::optional<ParsedReference> ref = ParseReference(text, xl::R1C1);
  if (!ref) ref = ParseReference(text, xl::A1);
  if (!ref || ref->areas.size() != 1) Refuse(property, "Series");
  host::Workbook* book = chart_->Book();
  if (!book) Refuse(property, "Series");
  if (!ref->workbook.empty()) {
    host::Application* app = book->App();
    Ref<host::Workbook> other = app ? app->FindWorkbook(ref->workbook) : nullptr;
    if (!other) Refuse(property, "Series");
    book = other.get();
  }
  Ref<host::Worksheet> sheet;
  if (ref->sheet.empty()) {
    // Without a sheet the reference is on the chart's own sheet.
    if (host::Shape* shape = chart_->HolderShape()) sheet = Ref<host::Worksheet>(shape->Sheet());
  } else {
    sheet = book->FindSheet(ref->sheet);
  }
  if (!sheet || sheet->Detached()) Refuse(property, "Series");
  s.sheet = sheet;
  s.area = ref->areas.front();
  if (s.area.top < 1 || s.area.left < 1 || s.area.bottom > MaxRows || s.area.right > MaxColumns)
    Refuse(property, "Series");
  return s;
}

// Flattens any source into a vector with lower bound 1, row by row: a block with 1, 2 in the first
// row and 3, 4 in the second gives 1, 2, 3, 4. A source that was not given returns an empty
// Variant, so callers must test IsArray before using the result.
Variant Series::Read(const Source& s) {
  if (s.constants) {
    const Variant& c = *s.constants;
    const SafeArray& a = c.Array();
    SafeArray out = SafeArray::Vector(1, static_cast<std::int32_t>(a.Count()));
    std::int32_t i = 1;
    if (a.Dimensions() == 1) {
      for (std::int32_t k = a.LBound(); k < a.LBound() + static_cast<std::int32_t>(a.Count()); ++k)
        out.Set(i++, a.Get(k));
    } else {
      for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r)
        for (std::int32_t col = a.LBound(2); col <= a.UBound(2); ++col) out.Set(i++, a.Get(r, col));
    }
    return Variant(std::move(out));
  }
  if (!s.sheet) return Variant();
  // Deleting a sheet does not clear the sources that point at it, so the error appears on reading.
  // Axis::AutoScale catches it and leaves the series out.
  if (s.sheet->Detached()) Fail("The series refers to a sheet that was deleted");
  Ref<host::Range> range = MakeRef<host::Range>(s.sheet, std::vector<Rect>{s.area});
  const Variant v = range->Value();
  const auto n = static_cast<std::int32_t>(s.area.CellCount());
  SafeArray out = SafeArray::Vector(1, n);
  // The value of a single cell comes back bare, not as an array; it is wrapped here so that
  // callers get a vector either way.
  if (!v.IsArray()) {
    out.Set(1, v);
  } else {
    std::int32_t i = 1;
    const SafeArray& a = v.Array();
    for (std::int32_t r = 1; r <= s.area.RowCount(); ++r)
      for (std::int32_t c = 1; c <= s.area.ColumnCount(); ++c) out.Set(i++, a.Get(r, c));
  }
  return Variant(std::move(out));
}

Variant Series::Values() const {
  CheckAttached();
  return Read(values_);
}

Variant Series::XValues() const {
  CheckAttached();
  // With no categories given, a series of three values reports 1, 2, 3. With no values either
  // there is nothing to number, and the result is empty.
  if (!categories_.Given()) {
    // The host's categories: 1, 2, ... for every value.
    const std::int32_t n = PointCount();
    if (n == 0) return Variant();
    SafeArray out = SafeArray::Vector(1, n);
    for (std::int32_t i = 1; i <= n; ++i) out.Set(i, i);
    return Variant(std::move(out));
  }
  return Read(categories_);
}

// The source is resolved before values_ is replaced, so a bad reference leaves the old values. For
// a range object the record gets the reference text, since Shown would reduce the object to a
// placeholder.
void Series::SetValues(const Variant& values) {
  Source s = Resolve(values, "Values");
  values_ = std::move(s);
  Store("Values", values.IsObject() ? Variant(chartdetail::ReferenceText(values_)) : values);
}

void Series::SetXValues(const Variant& values) {
  Source s = Resolve(values, "XValues");
  categories_ = std::move(s);
  Store("XValues", values.IsObject() ? Variant(chartdetail::ReferenceText(categories_)) : values);
}

// The chart has a secondary axis and a second chart group only while some series is in group 2, so
// this call decides whether Axes and ChartGroups accept 2.
void Series::SetAxisGroup(std::int32_t group) {
  CheckAttached();
  if (group != 1 && group != 2) Refuse("AxisGroup", "Series");
  if (IsPie(chart_->ChartType()) && group == 2) Refuse("AxisGroup", "Series");
  axisGroup_ = group;
  Store("AxisGroup", group);
}

std::int32_t Series::PlotOrder() const {
  CheckAttached();
  return index_;
}

// Counts from the source's shape without reading cells, so blank cells count as points and no
// sheet access can fail here.
std::int32_t Series::PointCount() const {
  if (values_.constants) return static_cast<std::int32_t>(values_.constants->Array().Count());
  if (values_.sheet) return static_cast<std::int32_t>(values_.area.CellCount());
  return 0;
}

std::string Series::Formula() const {
  CheckAttached();
  std::string name;
  if (nameCell_.sheet)
    name = chartdetail::ReferenceText(nameCell_);
  else if (!name_.empty()) {
    name = "\"";
    // Quotes inside the name are doubled, so 5" pipe is written as "5"" pipe". A series with
    // values alone leaves the first two places blank, as in =SERIES(,,values,1).
    for (char c : name_) name += c == '"' ? std::string("\"\"") : std::string(1, c);
    name += "\"";
  }
  return "=SERIES(" + name + "," + chartdetail::ReferenceText(categories_) + "," +
         chartdetail::ReferenceText(values_) + "," + std::to_string(index_) + ")";
}

// Points exist only once asked for and are then kept, so formatting set on one is found again
// later. The index is checked against the current source before the lookup.
Ref<ChartPart> Series::Points(std::int32_t index) {
  CheckAttached();
  if (index < 1 || index > PointCount()) Fail("Unable to get the Points property of the Series class");
  auto it = points_.find(index);
  if (it != points_.end()) return it->second;
  Ref<ChartPart> p =
      MakeRef<ChartPart>(chart_, path_ + ".Points(" + std::to_string(index) + ")", Kind::Point);
  points_.emplace(index, p);
  return p;
}

void Series::Delete() {
  CheckAttached();
  // Recorded before the removal, because RemoveSeries detaches this series and clears chart_.
  chart_->Record(path_ + ".Delete");
  chart_->RemoveSeries(*this);
}

// These names are answered from the live fields and sources. The copies that Store keeps under the
// same names are what was once assigned and may be outdated, so the base class must not answer for
// them.
Variant Series::Get(std::string_view name) const {
  CheckAttached();
  if (detail::EqualNoCase(name, "Name")) return Name();
  if (detail::EqualNoCase(name, "Values")) return Values();
  if (detail::EqualNoCase(name, "XValues")) return XValues();
  if (detail::EqualNoCase(name, "AxisGroup")) return axisGroup_;
  if (detail::EqualNoCase(name, "Formula")) return Formula();
  if (detail::EqualNoCase(name, "PlotOrder")) return PlotOrder();
  return ChartPart::Get(name);
}

// The named properties go to their own setters, which also update the fields that Get reads.
// Formula and PlotOrder can be read but not assigned.
void Series::Set(std::string_view name, const Variant& value) {
  CheckAttached();
  if (detail::EqualNoCase(name, "Name")) return SetName(value);
  if (detail::EqualNoCase(name, "Values")) return SetValues(value);
  if (detail::EqualNoCase(name, "XValues")) return SetXValues(value);
  if (detail::EqualNoCase(name, "AxisGroup")) return SetAxisGroup(CLng(value));
  if (detail::EqualNoCase(name, "Formula") || detail::EqualNoCase(name, "PlotOrder")) Refuse(name, "Series");
  ChartPart::Set(name, value);
}

// Axis

Axis::Axis(host::Chart* chart, std::int32_t type, std::int32_t group)
    : ChartPart(chart, "Axes(" + std::to_string(type) + "," + std::to_string(group) + ")", Kind::Axis),
      type_(type),
      group_(group) {}

// Derives bounds and step from the series of this axis group alone, ignoring any bounds the caller
// fixed; Minimum and Maximum combine the two. On return hi is above lo and unit is positive.
void Axis::AutoScale(double& lo, double& hi, double& unit) const {
  bool any = false;
  double mn = 0, mx = 0;
  for (const auto& s : chart_->SeriesList()) {
    if (s->AxisGroup() != group_) continue;
    Variant v;
    try {
      v = type_ == xlchart::Value ? s->Values() : s->XValues();
    } catch (const platform::automation::Error&) {
      // A series whose sheet is gone must not make the whole axis unreadable, so it is skipped.
      continue;
    }
    if (!v.IsArray()) continue;
    const SafeArray& a = v.Array();
    for (std::int32_t i = 1; i <= static_cast<std::int32_t>(a.Count()); ++i) {
      const Variant& x = a.Get(i);
      // Text, blanks and other values that are neither number nor date do not take part in the
      // scale.
      if (!x.IsNumber() && x.Type() != VarType::Date) continue;
      const double d = CDbl(x);
      if (!any) mn = mx = d;
      mn = std::min(mn, d);
      mx = std::max(mx, d);
      any = true;
    }
  }
  if (!any) {
    lo = 0, hi = 1, unit = 0.2;
    return;
  }
  lo = mn, hi = mx;
  // Zero is included unless the data sits in a narrow band far from it. For 3 and 47, 3 is below
  // 47 * 5 / 6 = 39.2, so the axis starts at 0, the step is NiceStep(9.4) = 10 and the top rounds
  // up to 50. For 95 and 100 it runs from 95 to 100 in steps of 1.
  if (mn >= 0 && mn < mx * 5 / 6) lo = 0;
  if (mx <= 0 && mx > mn * 5 / 6) hi = 0;
  // Equal bounds would leave no span to divide. If all values are 100 the axis runs from 100 to
  // 110 in steps of 2; if all are 0 the upper bound becomes 1.
  if (hi == lo) hi = lo == 0 ? 1 : lo + std::abs(lo) * 0.1;
  unit = NiceStep((hi - lo) / 5);
  lo = std::floor(lo / unit) * unit;
  hi = std::ceil(hi / unit) * unit;
  if (hi <= lo) hi = lo + unit;
}

double Axis::Minimum() const {
  CheckAttached();
  // Find is used because Get("MinimumScale") leads back to this method. A stored bound counts only
  // while its IsAuto flag is false, so setting that flag to true restores the automatic bound
  // without erasing the number.
  if (const Variant* v = Find("MinimumScale"); v && !CBool(Get("MinimumScaleIsAuto"))) return CDbl(*v);
  double lo, hi, unit;
  AutoScale(lo, hi, unit);
  if (const Variant* v = Find("MaximumScale"); v && !CBool(Get("MaximumScaleIsAuto"))) {
    const double max = CDbl(*v);
    // An automatic minimum must stay below a fixed maximum. With data from 50 to 55 and the
    // maximum fixed at 40, the automatic 50 is replaced by floor((40 - 1) / 1) = 39.
    if (lo >= max) lo = std::floor((max - unit) / unit) * unit;
  }
  return lo;
}

double Axis::Maximum() const {
  CheckAttached();
  if (const Variant* v = Find("MaximumScale"); v && !CBool(Get("MaximumScaleIsAuto"))) return CDbl(*v);
  double lo, hi, unit;
  AutoScale(lo, hi, unit);
  if (const Variant* v = Find("MinimumScale"); v && !CBool(Get("MinimumScaleIsAuto"))) {
    const double min = CDbl(*v);
    // The mirror case: with data from 50 to 55 and the minimum fixed at 60, the automatic 55
    // becomes 61.
    if (hi <= min) hi = std::ceil((min + unit) / unit) * unit;
  }
  return hi;
}

Variant Axis::Get(std::string_view name) const {
  CheckAttached();
  if (detail::EqualNoCase(name, "MinimumScale")) return Minimum();
  if (detail::EqualNoCase(name, "MaximumScale")) return Maximum();
  if (detail::EqualNoCase(name, "Type")) return type_;
  if (detail::EqualNoCase(name, "AxisGroup")) return group_;
  // The default depends on the axis type, which the shared member table cannot express: gridlines
  // show on value axes until somebody assigns the property.
  if (detail::EqualNoCase(name, "HasMajorGridlines") && !Find(name)) return type_ == xlchart::Value;
  if (detail::EqualNoCase(name, "MajorUnit") && !Find(name)) {
    double lo, hi, unit;
    AutoScale(lo, hi, unit);
    return unit;
  }
  return ChartPart::Get(name);
}

void Axis::Set(std::string_view name, const Variant& value) {
  CheckAttached();
  const bool min = detail::EqualNoCase(name, "MinimumScale"), max = detail::EqualNoCase(name, "MaximumScale");
  if (min || max) {
    // Text is refused even if it reads as a number, which is stricter than the conversion
    // ChartPart::Set would do.
    if (!IsNumeric(value) || value.IsString()) Refuse(name, "Axis");
    const double d = CDbl(value);
    if (!std::isfinite(d)) Refuse(name, "Axis");
    // A bound the caller fixed stands; the other side must lie strictly beyond it.
    const char* other = min ? "MaximumScale" : "MinimumScale";
    const char* other_auto = min ? "MaximumScaleIsAuto" : "MinimumScaleIsAuto";
    if (const Variant* v = Find(other); v && !CBool(Get(other_auto))) {
      const double o = CDbl(*v);
      // Written as a negated comparison so that equal bounds are refused too. An automatic bound
      // on the other side is not compared, since it moves out of the way when read.
      if (min ? !(d < o) : !(d > o)) Refuse(name, "Axis");
    }
    if (ScaleTypeIsLog() && d <= 0) Refuse(name, "Axis");
    Store(min ? "MinimumScale" : "MaximumScale", d);
    // The flag has to follow the number: Minimum and Maximum ignore a stored bound whose flag
    // still says automatic.
    Store(min ? "MinimumScaleIsAuto" : "MaximumScaleIsAuto", false);
    return;
  }
  if (detail::EqualNoCase(name, "MajorUnit") || detail::EqualNoCase(name, "MinorUnit")) {
    // The negated test also catches NaN, which would pass a plain check for zero or less.
    if (!IsNumeric(value) || value.IsString() || !(CDbl(value) > 0)) Refuse(name, "Axis");
  }
  if (detail::EqualNoCase(name, "Type") || detail::EqualNoCase(name, "AxisGroup")) Refuse(name, "Axis");
  if (detail::EqualNoCase(name, "HasMajorGridlines") && !Find(name)) {
    ChartPart::Set(name, value);
    return;
  }
  ChartPart::Set(name, value);
}

bool Axis::ScaleTypeIsLog() const {
  // An axis whose ScaleType was never assigned counts as not logarithmic.
  const Variant* v = Find("ScaleType");
  return v && CLng(*v) == -4133;
}

// ChartBox

ChartBox::ChartBox(host::Chart* chart, std::string path, Kind kind)
    : ChartPart(chart, std::move(path), kind) {}

// Computes the default box for this kind from the chart's present size and content, overwriting
// any position set before. Title and legend must be laid out ahead of the plot area, which takes
// its room from their boxes.
void ChartBox::Layout() {
  if (!chart_) return;
  const double w = chart_->AreaWidth(), h = chart_->AreaHeight();
  switch (kind_) {
    case Kind::ChartArea:
      left = top = 0, width = w, height = h;
      return;
    case Kind::ChartTitle: {
      // The Font child exists only if somebody asked for it; looking through children_ avoids
      // creating one just to learn the size, and 12 stands in until then.
      const double size = [&] {
        for (const auto& [n, part] : children_)
          if (n == "Font") return CDbl(part->Get("Size"));
        return 12.0;
      }();
      const double len = static_cast<double>(chart_->TitleText().size());
      // The width is estimated from the character count, not measured. Ten characters at size 12
      // give 7 + 10 * 12 * 0.55 = 73 wide and 12 * 1.6 + 4 = 23.2 high; on a chart 400 wide the
      // left edge is at 163.5.
      width = std::min(w, 7 + len * size * 0.55);
      height = std::min(h, size * 1.6 + 4);
      left = (w - width) / 2;
      top = std::min(6.0, h - height);
      return;
    }
    case Kind::Legend: {
      const auto& series = chart_->SeriesList();
      const std::int32_t position = CLng(Get("Position"));
      double longest = 0, total = 0;
      for (const auto& s : series) {
        // Each entry is taken as 20 for the key plus 5.5 per character, so "Series1" needs 58.5. A
        // side legend is as wide as its longest entry; one at the top or bottom uses the sum, with
        // 6 between entries.
        const double len = 20 + 5.5 * static_cast<double>(s->Name().size());
        longest = std::max(longest, len);
        total += len + 6;
      }
      const double n = static_cast<double>(std::max<std::size_t>(series.size(), 1));
      if (position == xlchart::LegendTop || position == xlchart::LegendBottom) {
        width = std::min(w, std::max(total, 30.0) + 8);
        // Entries that do not fit side by side wrap. A total of 193.5 on a chart 100 wide leaves
        // 92 per row, hence 3 rows and a height of 4 + 39 = 43. The lower limit of 1 prevents
        // division by zero on a very narrow chart.
        const double rows = std::ceil(std::max(total, 1.0) / std::max(w - 8, 1.0));
        height = std::min(h, 4 + 13 * rows);
        left = (w - width) / 2;
        top = position == xlchart::LegendTop ? std::min(5.0, h - height) : std::max(0.0, h - height - 5);
      } else {
        width = std::min(w, std::max(longest, 30.0) + 8);
        height = std::min(h, 4 + 13 * n);
        left = position == xlchart::LegendLeft ? std::min(5.0, w - width) : std::max(0.0, w - width - 5);
        top = position == xlchart::LegendCorner ? std::min(5.0, h - height) : (h - height) / 2;
      }
      return;
    }
    case Kind::PlotArea: {
      double right = w - 8, upper = 8, lower = h - 8, left_edge = 8;
      // Starts from a margin of 8 on every side and takes away what title and legend occupy. A
      // title at 6 with height 23.2 moves the upper edge to 33.2. HasTitle and HasLegend are asked
      // first because ChartTitle and Legend raise an error while switched off.
      if (chart_->HasTitle())
        upper = std::max(upper, chart_->ChartTitle()->top + chart_->ChartTitle()->height + 4);
      if (chart_->HasLegend()) {
        Ref<ChartBox> l = chart_->Legend();
        const std::int32_t position = CLng(l->Get("Position"));
        if (position == xlchart::LegendTop)
          upper = std::max(upper, l->top + l->height + 4);
        else if (position == xlchart::LegendBottom)
          lower = std::min(lower, l->top - 4);
        else if (position == xlchart::LegendLeft)
          left_edge = std::max(left_edge, l->left + l->width + 4);
        else
          right = std::min(right, l->left - 4);
      }
      left = std::min(left_edge, w), top = std::min(upper, h);
      // On a chart too small for its title and legend the edges can cross; the size then becomes
      // zero, not negative.
      width = std::max(0.0, right - left);
      height = std::max(0.0, lower - top);
      return;
    }
    default:
      return;
  }
}

// Keeps the present position and size as far as the chart allows, where Layout would start over.
// The size is limited first, so that w - width and h - height are not negative; std::clamp
// requires its lower bound not to exceed the upper.
void ChartBox::Fit() {
  if (!chart_) return;
  const double w = chart_->AreaWidth(), h = chart_->AreaHeight();
  width = std::clamp(width, 0.0, w);
  height = std::clamp(height, 0.0, h);
  left = std::clamp(left, 0.0, w - width);
  top = std::clamp(top, 0.0, h - height);
}

Variant ChartBox::Get(std::string_view name) const {
  CheckAttached();
  if (kind_ == Kind::ChartArea) {
    if (detail::EqualNoCase(name, "Width")) return chart_->AreaWidth();
    if (detail::EqualNoCase(name, "Height")) return chart_->AreaHeight();
  }
  // Geometry comes from the fields, which Layout and Fit change without going through Store, so
  // the stored copies may differ.
  if (detail::EqualNoCase(name, "Left")) return left;
  if (detail::EqualNoCase(name, "Top")) return top;
  if (detail::EqualNoCase(name, "Width")) return width;
  if (detail::EqualNoCase(name, "Height")) return height;
  if (kind_ == Kind::ChartTitle &&
      (detail::EqualNoCase(name, "Text") || detail::EqualNoCase(name, "Caption")))
    return chart_->TitleText();
  return ChartPart::Get(name);
}

void ChartBox::Set(std::string_view name, const Variant& value) {
  CheckAttached();
  const bool l = detail::EqualNoCase(name, "Left"), t = detail::EqualNoCase(name, "Top");
  const bool w = detail::EqualNoCase(name, "Width"), h = detail::EqualNoCase(name, "Height");
  const char* cls = chartdetail::MembersOf(kind_).className;
  if (l || t || w || h) {
    if (value.IsString() || !IsNumeric(value) || !std::isfinite(CDbl(value))) Refuse(name, cls);
    // The chart area is as large as the chart; a title is as large as its text.
    if (kind_ == Kind::ChartArea && (w || h)) Refuse(name, cls);
    if (kind_ == Kind::ChartTitle && (w || h)) Refuse(name, cls);
    const double d = CDbl(value);
    const double aw = chart_->AreaWidth(), ah = chart_->AreaHeight();
    // Positions are limited so that the box stays inside the chart: on a chart 400 wide, a box of
    // width 100 asked to go to 350 ends up at 300.
    if (l) left = std::clamp(d, 0.0, std::max(0.0, aw - width));
    if (t) top = std::clamp(d, 0.0, std::max(0.0, ah - height));
    if (w) width = std::clamp(d, 0.0, std::max(0.0, aw - left));
    if (h) height = std::clamp(d, 0.0, std::max(0.0, ah - top));
    // The record keeps the number asked for, while the field, and therefore Get, has the limited
    // one.
    Store(l ? "Left" : t ? "Top" : w ? "Width" : "Height", d);
    return;
  }
  if (kind_ == Kind::ChartTitle &&
      (detail::EqualNoCase(name, "Text") || detail::EqualNoCase(name, "Caption"))) {
    // Caption is stored under Text as well, because TitleText looks for that one name. The layout
    // that follows fits the box to the new text and centres it again.
    Store("Text", CStr(value));
    Layout();
    return;
  }
  if (kind_ == Kind::Legend && detail::EqualNoCase(name, "Position")) {
    const std::int32_t p = CLng(value);
    if (p != xlchart::LegendBottom && p != xlchart::LegendCorner && p != xlchart::LegendLeft &&
        p != xlchart::LegendRight && p != xlchart::LegendTop)
      Refuse(name, cls);
    Store("Position", p);
    Layout();
    // Must come after the legend's own layout, since the plot area reads the legend's new box.
    chart_->PlotArea()->Layout();
    return;
  }
  ChartPart::Set(name, value);
}

// Chart

Chart::Chart(host::Workbook* workbook, std::string name)
    : ChartPart(this, "", Kind::Chart), book_(workbook), sheetName_(std::move(name)) {
  // The chart is its own root part: the base gets `this` as chart and an empty path, so the
  // attached check and the record work for it as for its parts. The plot area is laid out last
  // because it depends on the other boxes.
  chartArea_ = MakeRef<ChartBox>(this, "ChartArea", Kind::ChartArea);
  legend_ = MakeRef<ChartBox>(this, "Legend", Kind::Legend);
  plotArea_ = MakeRef<ChartBox>(this, "PlotArea", Kind::PlotArea);
  title_ = MakeRef<ChartBox>(this, "ChartTitle", Kind::ChartTitle);
  chartArea_->Layout();
  legend_->Layout();
  title_->Layout();
  plotArea_->Layout();
}

Chart::~Chart() {
  // Callers may outlive the chart with series, axes or boxes in hand; detaching clears their
  // pointers to it. If Detach already ran, chart_ is null and there is nothing left to do.
  if (chart_) Detach();
}

// Reaches every part the chart holds, then the base part, which clears chart_ and so makes the
// chart itself refuse further calls.
void Chart::Detach() {
  for (auto& s : series_) s->Detach();
  series_.clear();
  for (auto& a : axes_) a->Detach();
  axes_.clear();
  for (auto& g : groups_) g->Detach();
  groups_.clear();
  for (auto* b : {&title_, &legend_, &chartArea_, &plotArea_})
    if (*b) (*b)->Detach();
  ChartPart::Detach();
  book_ = nullptr;
  shape_ = nullptr;
}

// A chart sheet knows its workbook directly, an embedded chart finds it through shape and sheet.
// Between Unplace and a new placement there is neither, and the result is null.
host::Workbook* Chart::Book() const {
  if (book_) return book_;
  if (shape_ && shape_->Sheet()) return shape_->Sheet()->Book();
  return nullptr;
}

std::string Chart::Name() const {
  CheckAttached();
  // An embedded chart's name combines sheet and shape, such as "Sheet1 Chart 1"; only a chart
  // sheet has a name of its own.
  if (shape_) return (shape_->Sheet() ? shape_->Sheet()->Name() + " " : std::string()) + shape_->Name();
  return sheetName_;
}

double Chart::AreaWidth() const { return shape_ ? shape_->width : ChartSheetWidth; }
double Chart::AreaHeight() const { return shape_ ? shape_->height : ChartSheetHeight; }

void Chart::Resized() {
  if (!chart_) return;
  chartArea_->Layout();
  // These boxes are fitted and not laid out again, so positions the user chose survive a resize
  // where there is room. The chart area simply takes the new size.
  for (auto* b : {&title_, &legend_, &plotArea_}) (*b)->Fit();
}

// SetSheet and SetShape each clear the other's pointer, so a chart is never on a sheet of its own
// and in a shape at once. Passing a null workbook leaves it placed nowhere, as Unplace does.
void Chart::SetSheet(host::Workbook* workbook, std::string name) {
  book_ = workbook;
  shape_ = nullptr;
  sheetName_ = std::move(name);
  Resized();
}

void Chart::SetShape(host::Shape* shape) {
  shape_ = shape;
  book_ = nullptr;
  Resized();
}

void Chart::SetChartType(std::int32_t type) {
  CheckAttached();
  if (!KnownType(type)) Refuse("ChartType", "Chart");
  // A stock chart needs its price series, in order, on the primary axis.
  if (type == xlchart::StockHLC || type == xlchart::StockOHLC) {
    std::int32_t primary = 0;
    for (const auto& s : series_)
      if (s->AxisGroup() == 1) ++primary;
    // High-low-close needs 3 series in the primary group and open-high-low-close needs 4; series
    // in the secondary group do not count.
    if (primary < (type == xlchart::StockHLC ? 3 : 4)) Refuse("ChartType", "Chart");
  }
  type_ = type;
  Store("ChartType", type);
}

void Chart::SetHasTitle(bool on) {
  CheckAttached();
  // Set before the layouts below: TitleText is empty while the flag is off, so the title would be
  // sized for no text, and the plot area asks the flag whether to leave room. Switching off gives
  // that room back.
  hasTitle_ = on;
  Store("HasTitle", on);
  if (on) title_->Layout();
  plotArea_->Layout();
}

void Chart::SetHasLegend(bool on) {
  CheckAttached();
  hasLegend_ = on;
  Store("HasLegend", on);
  if (on) legend_->Layout();
  plotArea_->Layout();
}

Ref<ChartBox> Chart::ChartTitle() {
  CheckAttached();
  if (!hasTitle_) Fail("Unable to get the ChartTitle property of the Chart class");
  return title_;
}

Ref<ChartBox> Chart::Legend() {
  CheckAttached();
  if (!hasLegend_) Fail("Unable to get the Legend property of the Chart class");
  return legend_;
}

Ref<ChartBox> Chart::ChartArea() {
  CheckAttached();
  return chartArea_;
}

Ref<ChartBox> Chart::PlotArea() {
  CheckAttached();
  return plotArea_;
}

// Assigned text wins. Otherwise a chart with exactly one series shows that series' name, read
// afresh, and with none or several a fixed text.
std::string Chart::TitleText() const {
  if (!hasTitle_ || !title_) return "";
  for (const auto& [n, v] : title_->Assigned())
    if (n == "Text") return CStr(v);
  // A chart with one series is titled after it.
  if (series_.size() == 1) return series_.front()->Name();
  return "Chart Title";
}

Ref<host::Series> Chart::NewSeries() {
  CheckAttached();
  // The new series takes the next index and has no source yet, so its PointCount is 0 until values
  // are assigned.
  Ref<host::Series> s = MakeRef<host::Series>(this, static_cast<std::int32_t>(series_.size()) + 1);
  series_.push_back(s);
  Record("SeriesCollection.NewSeries");
  return s;
}

Ref<host::Series> Chart::SeriesItem(const Variant& index) {
  CheckAttached();
  // Text is matched against the current names without regard to case and the first match wins;
  // anything else is converted to a position starting at 1.
  if (index.IsString()) {
    for (const auto& s : series_)
      if (detail::EqualNoCase(s->Name(), index.AsString())) return s;
  } else {
    const std::int32_t i = CLng(index);
    if (i >= 1 && i <= static_cast<std::int32_t>(series_.size()))
      return series_[static_cast<std::size_t>(i - 1)];
  }
  Fail("Unable to get the SeriesCollection property of the Chart class");
}

void Chart::RemoveSeries(host::Series& s) {
  // The list may hold the last reference to the series. Without this one, erase could destroy it
  // before s.Detach() runs.
  Ref<host::Series> keep(&s);
  series_.erase(std::remove_if(series_.begin(), series_.end(),
                               [&](const Ref<host::Series>& x) { return x.get() == &s; }),
                series_.end());
  s.Detach();
  // Indexes stay equal to the position in the list plus one: removing the second of three series
  // turns the third into number 2.
  for (std::size_t i = 0; i < series_.size(); ++i) series_[i]->SetIndex(static_cast<std::int32_t>(i) + 1);
}

Ref<host::Axis> Chart::Axes(std::int32_t type, std::int32_t group) {
  CheckAttached();
  if ((type != xlchart::Category && type != xlchart::Value) || (group != 1 && group != 2) || IsPie(type_))
    Fail("Method 'Axes' of object '_Chart' failed");
  // Checked ahead of the cache, so a secondary axis made earlier is refused once no series uses
  // group 2. It stays in axes_ and returns with its settings when a series moves back.
  if (group == 2 && std::none_of(series_.begin(), series_.end(),
                                 [](const Ref<host::Series>& s) { return s->AxisGroup() == 2; }))
    Fail("Method 'Axes' of object '_Chart' failed");
  for (const auto& a : axes_)
    if (a->Type() == type && a->Group() == group) return a;
  Ref<host::Axis> a = MakeRef<host::Axis>(this, type, group);
  axes_.push_back(a);
  return a;
}

std::int32_t Chart::ChartGroupCount() const {
  const bool secondary = std::any_of(series_.begin(), series_.end(),
                                     [](const Ref<host::Series>& s) { return s->AxisGroup() == 2; });
  return secondary ? 2 : 1;
}

Ref<ChartPart> Chart::ChartGroups(std::int32_t index) {
  CheckAttached();
  if (index < 1 || index > ChartGroupCount())
    Fail("Unable to get the ChartGroups property of the Chart class");
  // Fills the list up to the requested index, so that a group's position matches the number in its
  // path even if group 2 is asked for first.
  while (static_cast<std::int32_t>(groups_.size()) < index)
    groups_.push_back(MakeRef<ChartPart>(this, "ChartGroups(" + std::to_string(groups_.size() + 1) + ")",
                                         Kind::ChartGroup));
  return groups_[static_cast<std::size_t>(index - 1)];
}

// Replaces all series by reading the block's layout. With A1 blank, names in B1 and C1, and labels
// in A2 to A4, the block has 4 rows and 3 columns and is plotted by columns: two series, B2:B4 and
// C2:C4, named from B1 and C1, sharing categories A2:A4.
void Chart::SetSourceData(const host::Range& source, const Variant& plotBy) {
  CheckAttached();
  Ref<host::Worksheet> sheet = source.Worksheet();
  if (!sheet || sheet->Detached()) Fail("Method 'SetSourceData' of object '_Chart' failed");
  const Rect b = source.First();
  // Without a given direction, the longer side holds the items of each series; a square block is
  // plotted by rows.
  std::int32_t by =
      detail::LongOr(plotBy, b.RowCount() > b.ColumnCount() ? xlchart::PlotColumns : xlchart::PlotRows);
  if (by != xlchart::PlotRows && by != xlchart::PlotColumns)
    Fail("Method 'SetSourceData' of object '_Chart' failed");
  const CellStore& store = sheet->Store();
  auto is_text = [&](std::int32_t r, std::int32_t c) {
    const Cell* cell = store.Get(r, c);
    return cell && cell->value.IsString() && !cell->value.AsString().empty();
  };
  auto is_empty = [&](std::int32_t r, std::int32_t c) {
    const Cell* cell = store.Get(r, c);
    return !cell || cell->value.IsEmpty();
  };
  // Series run along `along` (columns of a block plotted by columns); `across` counts them.
  const bool by_columns = by == xlchart::PlotColumns;
  const std::int32_t first_line = by_columns ? b.left : b.top, last_line = by_columns ? b.right : b.bottom;
  const std::int32_t first_item = by_columns ? b.top : b.left, last_item = by_columns ? b.bottom : b.right;
  // Maps a series line and an item within it back to row and column, so the rest of the method is
  // written once for both directions.
  auto at = [&](std::int32_t line, std::int32_t item) {
    return by_columns ? std::pair{item, line} : std::pair{line, item};
  };
  bool names = false, categories = false;
  // One text cell in the leading position of any line is enough to treat that position as names. A
  // block with a single item per line has no room for headers and is taken as values.
  if (last_item > first_item)
    for (std::int32_t l = first_line; l <= last_line; ++l) {
      auto [r, c] = at(l, first_item);
      if (is_text(r, c)) names = true;
    }
  if (last_line > first_line)
    for (std::int32_t i = first_item + (names ? 1 : 0); i <= last_item; ++i) {
      auto [r, c] = at(first_line, i);
      if (is_text(r, c)) categories = true;
    }
  {
    auto [r, c] = at(first_line, first_item);
    // Numeric labels such as years are not text. A blank corner next to a name row is the sign
    // that the first line holds them, not values.
    if (names && last_line > first_line && is_empty(r, c)) categories = true;
  }
  // Old series are detached before being dropped, so a caller still holding one gets an error and
  // not a series of a chart that has moved on.
  for (auto& s : series_) s->Detach();
  series_.clear();
  Record("SetSourceData(" + QuoteSheetName(sheet->Name()) + "!" + FormatArea(b, true, true, xl::A1) + "," +
         std::to_string(by) + ")");
  const std::int32_t from = first_item + (names ? 1 : 0);
  for (std::int32_t l = first_line + (categories ? 1 : 0); l <= last_line; ++l) {
    Ref<host::Series> s = MakeRef<host::Series>(this, static_cast<std::int32_t>(series_.size()) + 1);
    series_.push_back(s);
    if (from > last_item) continue;
    auto block = [&](std::int32_t line) {
      auto [r1, c1] = at(line, from);
      auto [r2, c2] = at(line, last_item);
      return Rect{r1, c1, r2, c2};
    };
    s->SetValues(Variant(MakeRef<host::Range>(sheet, std::vector<Rect>{block(l)})));
    if (categories) s->SetXValues(Variant(MakeRef<host::Range>(sheet, std::vector<Rect>{block(first_line)})));
    if (names) {
      auto [r, c] = at(l, first_item);
      s->SetNameFromCell(sheet, Rect{r, c, r, c});
    }
  }
  // The legend's size follows from the number of series and their names, both of which have just
  // changed.
  if (hasLegend_) legend_->Layout();
}

Ref<host::Chart> Chart::Location(std::int32_t where, const Variant& name) {
  CheckAttached();
  host::Workbook* book = Book();
  if (!book || book->Detached()) Fail("Location method of Chart class failed");
  // Holds the chart while Unplace takes it from its old owner, which may have the only other
  // reference.
  Ref<host::Chart> self(this);
  if (where == xlchart::LocationAsObject) {
    if (!detail::IsGiven(name)) Fail("Location method of Chart class failed");
    Ref<host::Worksheet> target = book->FindSheet(CStr(name));
    if (!target) Fail("Location method of Chart class failed");
    // Must be read before Unplace, which clears shape_ and would make the area report the chart
    // sheet size. An embedded chart keeps its size; one coming from a chart sheet gets the default
    // size.
    const double w = AreaWidth() == ChartSheetWidth && !shape_ ? DefaultChartWidth : AreaWidth();
    const double h = AreaHeight() == ChartSheetHeight && !shape_ ? DefaultChartHeight : AreaHeight();
    Record("Location(2," + target->Name() + ")");
    chartdetail::Unplace(*this);
    Ref<host::Shape> shape = chartdetail::NewShape(*target, xlchart::ShapeChart);
    shape->left = target->ColumnLeft(target->activeColumn);
    shape->top = target->RowTop(target->activeRow);
    shape->width = w;
    shape->height = h;
    shape->SetChart(self);
  } else if (where == xlchart::LocationAsNewSheet) {
    const std::string sheet_name =
        detail::IsGiven(name) ? CStr(name) : chartdetail::NextChartSheetName(*book);
    // Everything that can be refused is checked before Unplace, so a bad name leaves the chart
    // where it was. Passing `this` lets a chart sheet keep its own name.
    chartdetail::CheckChartSheetName(*book, sheet_name, this);
    Record("Location(1," + sheet_name + ")");
    chartdetail::Unplace(*this);
    chartdetail::AddChartSheet(*book, self, sheet_name, book->ActiveSheetPtr());
  } else {
    Fail("Location method of Chart class failed");
  }
  if (host::Application* app = book->App()) app->SetActiveChart(this);
  book->Saved = false;
  return self;
}

void Chart::ApplyDataLabels(const Variant& type) {
  CheckAttached();
  const std::int32_t t = detail::LongOr(type, 2);
  Record("ApplyDataLabels(" + std::to_string(t) + ")");
  for (const auto& s : series_) {
    // The value -4142 turns the labels off; in that case the DataLabels child is neither created
    // nor changed.
    s->Set("HasDataLabels", t != -4142);
    if (t != -4142) s->Child("DataLabels")->Set("Type", t);
  }
}

Variant Chart::Parent() const {
  CheckAttached();
  if (shape_) return Variant(MakeRef<ChartObject>(Ref<host::Shape>(shape_)));
  return Variant(Ref<host::Workbook>(book_));
}

void Chart::Delete() {
  CheckAttached();
  host::Workbook* book = Book();
  if (shape_) {
    // Deleting the shape detaches this chart and may release the last reference to it, so nothing
    // here may touch the chart afterwards. The workbook's Saved flag is handled by Shape::Delete.
    shape_->Delete();
    return;
  }
  Ref<host::Chart> keep(this);
  // The workbook was fetched above because Unplace clears book_. Unplace leaves the chart usable
  // for a new placement; the Detach below is what ends it.
  chartdetail::Unplace(*this);
  if (book) book->Saved = false;
  Detach();
}

void Chart::Activate() {
  CheckAttached();
  host::Workbook* book = Book();
  if (book && book->App()) book->App()->SetActiveChart(this);
}

Variant Chart::Get(std::string_view name) const {
  CheckAttached();
  if (detail::EqualNoCase(name, "ChartType")) return type_;
  if (detail::EqualNoCase(name, "HasTitle")) return hasTitle_;
  if (detail::EqualNoCase(name, "HasLegend")) return hasLegend_;
  if (detail::EqualNoCase(name, "Name")) return Name();
  return ChartPart::Get(name);
}

void Chart::Set(std::string_view name, const Variant& value) {
  CheckAttached();
  if (detail::EqualNoCase(name, "ChartType")) return SetChartType(CLng(value));
  if (detail::EqualNoCase(name, "HasTitle")) return SetHasTitle(CBool(value));
  if (detail::EqualNoCase(name, "HasLegend")) return SetHasLegend(CBool(value));
  if (detail::EqualNoCase(name, "Name")) {
    // An embedded chart takes its name from sheet and shape, so it cannot be renamed here.
    if (shape_ || !book_) Refuse(name, "Chart");
    const std::string n = CStr(value);
    chartdetail::CheckChartSheetName(*book_, n, this);
    sheetName_ = n;
    Store("Name", n);
    return;
  }
  if (kind_ == Kind::Chart && detail::EqualNoCase(name, "PlotBy")) {
    const std::int32_t by = CLng(value);
    if (by != xlchart::PlotRows && by != xlchart::PlotColumns) Refuse(name, "Chart");
  }
  ChartPart::Set(name, value);
}

// Shape

Shape::Shape(host::Worksheet* sheet, std::string name, std::int32_t type)
    : sheet_(sheet), name_(std::move(name)), type_(type) {}

Shape::~Shape() {
  // The chart points back at its shape without owning it; detaching clears that pointer in case
  // somebody still holds the chart.
  if (chart_) chart_->Detach();
}

void Shape::SetLeft(double v) {
  if (!sheet_) detail::Detached();
  left = std::max(0.0, v);
}
void Shape::SetTop(double v) {
  if (!sheet_) detail::Detached();
  top = std::max(0.0, v);
}
void Shape::SetWidth(double v) {
  if (!sheet_) detail::Detached();
  width = std::max(0.0, v);
  // Called after the new width is in place, since the chart reads its size from the shape while
  // fitting its boxes.
  if (chart_) chart_->Resized();
}
void Shape::SetHeight(double v) {
  if (!sheet_) detail::Detached();
  height = std::max(0.0, v);
  if (chart_) chart_->Resized();
}

Ref<host::Chart> Shape::Chart() const {
  if (!sheet_) detail::Detached();
  if (!chart_) Fail("This shape holds no chart");
  return chart_;
}

void Shape::SetChart(Ref<host::Chart> chart) {
  chart_ = std::move(chart);
  // Links both directions. The chart fits its boxes to the shape at this moment, so the shape
  // should have its size already, as in AddChart.
  if (chart_) chart_->SetShape(this);
}

Ref<ChartObject> Shape::DrawingObject() {
  if (!sheet_) detail::Detached();
  return MakeRef<ChartObject>(Ref<Shape>(this));
}

Ref<host::Worksheet> Shape::Parent() const {
  if (!sheet_) detail::Detached();
  return Ref<host::Worksheet>(sheet_);
}

std::int32_t Shape::Index() const {
  if (!sheet_) detail::Detached();
  std::int32_t i = 0;
  for (const auto& s : sheet_->shapes) {
    // The count covers charts only: in a list of chart, rectangle, chart the last one has index 2.
    if (s->HasChart()) ++i;
    if (s.get() == this) return i;
  }
  return 0;
}

void Shape::Delete() {
  if (!sheet_) detail::Detached();
  // The sheet's list may hold the last reference, and the object is still needed for Detach after
  // the erase.
  Ref<Shape> keep(this);
  host::Worksheet* sheet = sheet_;
  auto& list = sheet->shapes;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<Shape>& s) { return s.get() == this; }),
             list.end());
  if (sheet->Book()) sheet->Book()->Saved = false;
  Detach();
}

void Shape::Detach() {
  sheet_ = nullptr;
  if (chart_) {
    // The local reference keeps the chart alive until its Detach returns, while chart_ is already
    // empty.
    Ref<host::Chart> chart = std::move(chart_);
    chart_ = nullptr;
    chart->Detach();
  }
}

// Shapes

std::vector<Ref<host::Shape>> Shapes::List() const {
  sheet_->CheckAttached();
  std::vector<Ref<host::Shape>> out;
  // Builds a fresh list each time, so changes to the sheet while a caller goes through it do no
  // harm. The filter also changes numbering: with a rectangle before a chart, item 1 is the
  // rectangle in the full view and the chart in the charts-only view.
  for (const auto& s : sheet_->shapes)
    if (!chartsOnly_ || s->HasChart()) out.push_back(s);
  return out;
}

Shapes::Shapes(Ref<host::Worksheet> sheet, bool chartsOnly)
    : sheet_(std::move(sheet)), chartsOnly_(chartsOnly) {}

std::int32_t Shapes::Count() const { return static_cast<std::int32_t>(List().size()); }

Ref<host::Shape> Shapes::Item(const Variant& index) const {
  const auto list = List();
  if (index.IsString()) {
    for (const auto& s : list)
      if (detail::EqualNoCase(s->Name(), index.AsString())) return s;
  } else {
    const std::int32_t i = CLng(index);
    if (i >= 1 && i <= static_cast<std::int32_t>(list.size())) return list[static_cast<std::size_t>(i - 1)];
  }
  Fail(chartsOnly_ ? "Unable to get the ChartObjects property of the Worksheet class"
                   : "The item with the specified name wasn't found.");
}

Ref<host::Shape> Shapes::AddShape(std::int32_t type, double left, double top, double width, double height) {
  sheet_->CheckAttached();
  // Sizes are checked before NewShape, which already puts the shape on the sheet. A negative
  // position is moved to 0, a negative size is an error.
  if (width < 0 || height < 0) Fail("The specified value is out of range.");
  Ref<host::Shape> s = chartdetail::NewShape(*sheet_, xlchart::ShapeAutoShape);
  (void)type;
  s->left = std::max(0.0, left), s->top = std::max(0.0, top), s->width = width, s->height = height;
  return s;
}

Ref<host::Shape> Shapes::AddChart(double left, double top, double width, double height) {
  sheet_->CheckAttached();
  if (width < 0 || height < 0) Fail("Add method of ChartObjects class failed");
  Ref<host::Shape> s = chartdetail::NewShape(*sheet_, xlchart::ShapeChart);
  s->left = std::max(0.0, left), s->top = std::max(0.0, top), s->width = width, s->height = height;
  // Made without a workbook, because an embedded chart finds its workbook through the shape it is
  // put into.
  Ref<host::Chart> chart = MakeRef<host::Chart>(nullptr, "");
  s->SetChart(chart);
  return s;
}

// Charts

Ref<host::Chart> Charts::Add() {
  Workbook& wb = *workbook_;
  if (wb.Detached()) detail::Detached();
  Ref<host::Chart> chart = MakeRef<host::Chart>(&wb, "");
  const std::string name = chartdetail::NextChartSheetName(wb);
  // The new sheet goes in front of the active one, and AddChartSheet gives the chart the name
  // chosen above.
  chartdetail::AddChartSheet(wb, chart, name, wb.ActiveSheetPtr());
  if (wb.App()) wb.App()->SetActiveChart(chart.get());
  wb.Saved = false;
  return chart;
}

Charts::Charts(Ref<host::Workbook> workbook) : workbook_(std::move(workbook)) {}

std::int32_t Charts::Count() const {
  if (workbook_->Detached()) detail::Detached();
  return static_cast<std::int32_t>(workbook_->ChartSheetList().size());
}

Ref<host::Chart> Charts::Item(const Variant& index) const {
  if (workbook_->Detached()) detail::Detached();
  // Positions follow the tabs from left to right, not the order in which the charts were added.
  const auto tabs = chartdetail::TabOrder(*workbook_);
  std::vector<Ref<host::Chart>> charts;
  for (const auto& t : tabs)
    if (t.chart) charts.push_back(t.chart);
  if (index.IsString()) {
    for (const auto& c : charts)
      if (detail::EqualNoCase(c->Name(), index.AsString())) return c;
  } else {
    const std::int32_t i = CLng(index);
    if (i >= 1 && i <= static_cast<std::int32_t>(charts.size()))
      return charts[static_cast<std::size_t>(i - 1)];
  }
  RaiseError(errnum::SubscriptOutOfRange);
}

std::vector<Ref<Chart>> ChartsOf(host::Worksheet& sheet) {
  std::vector<Ref<Chart>> out;
  for (const auto& s : sheet.shapes)
    if (s->HasChart()) out.push_back(s->ChartRef());
  return out;
}

// Helpers shared with the workbook and the file layer.

namespace chartdetail {

// Gives an area as an absolute A1 reference with its sheet, constants as a braced list such as
// {1,2,"x"}, and a source that was not given as empty text, which leaves a blank place in the
// series formula.
std::string ReferenceText(const Series::Source& s) {
  if (s.sheet) return QuoteSheetName(s.sheet->Name()) + "!" + FormatArea(s.area, true, true, xl::A1);
  if (s.constants) {
    const Variant& c = *s.constants;
    const SafeArray& a = c.Array();
    std::string out = "{";
    for (std::size_t i = 0; i < a.Count(); ++i) {
      if (i) out += ",";
      const Variant& v = a.Dimensions() == 1 ? a.Get(a.LBound() + static_cast<std::int32_t>(i)) : Variant();
      out += v.IsString() ? "\"" + v.AsString() + "\"" : detail::ConstantText(v);
    }
    return out + "}";
  }
  return "";
}

Ref<Shape> NewShape(Worksheet& sheet, std::int32_t type) {
  const std::string stem = type == xlchart::ShapeChart ? "Chart " : "Rectangle ";
  std::string name;
  auto taken = [&](const std::string& n) {
    for (const auto& s : sheet.shapes)
      if (detail::EqualNoCase(s->Name(), n)) return true;
    return false;
  };
  do {
    // One counter per sheet serves both stems and only goes up, so numbers of deleted shapes are
    // not reused: with the counter at 2, a chart becomes Chart 3 and the next rectangle Rectangle
    // 4. The loop passes over names that are already in use.
    name = stem + std::to_string(++sheet.shapeCounter);
  } while (taken(name));
  Ref<Shape> s = MakeRef<Shape>(&sheet, name, type);
  sheet.shapes.push_back(s);
  if (sheet.Book()) sheet.Book()->Saved = false;
  return s;
}

// Merges worksheets and chart sheets. Each chart stands directly before the worksheet its slot
// names; charts whose worksheet is null or no longer in the list go to the end. With S1 and S2,
// chart A before S2 and chart B before none, the order is S1, A, S2, B.
std::vector<Tab> TabOrder(Workbook& wb) {
  std::vector<Tab> out;
  const auto& slots = wb.ChartSheetList();
  std::vector<bool> placed(slots.size(), false);
  for (const auto& ws : wb.SheetList()) {
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (!placed[i] && slots[i].before == ws.get()) {
        out.push_back(Tab{nullptr, slots[i].chart});
        placed[i] = true;
      }
    out.push_back(Tab{ws, nullptr});
  }
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!placed[i]) out.push_back(Tab{nullptr, slots[i].chart});
  return out;
}

// Worksheets and chart sheets share one set of names, so both are searched; the lowest free number
// is taken, which may be one that a deleted sheet had.
std::string NextChartSheetName(Workbook& wb) {
  for (std::int32_t n = 1;; ++n) {
    std::string name = "Chart" + std::to_string(n);
    bool taken = static_cast<bool>(wb.FindSheet(name));
    for (const auto& slot : wb.ChartSheetList())
      if (detail::EqualNoCase(slot.chart->Name(), name)) taken = true;
    if (!taken) return name;
  }
}

void CheckChartSheetName(Workbook& wb, std::string_view name, const Chart* self) {
  CheckSheetNameRules(name);
  bool taken = static_cast<bool>(wb.FindSheet(name));
  // The chart being renamed is left out of the comparison, so it can be given its own name again
  // or the same name in another case.
  for (const auto& slot : wb.ChartSheetList())
    if (slot.chart.get() != self && detail::EqualNoCase(slot.chart->Name(), name)) taken = true;
  if (taken) Fail("Cannot rename a sheet to the same name as another sheet.");
}

// Does not check the name or remove the chart from an earlier place: callers validate or generate
// the name first and call Unplace for a chart that is already somewhere.
void AddChartSheet(Workbook& wb, const Ref<Chart>& chart, const std::string& name, const Worksheet* before) {
  chart->SetSheet(&wb, name);
  wb.ChartSheetList().push_back(Workbook::ChartSheetSlot{chart, before});
}

// Takes the chart from its shape or its tab but leaves it attached, with series and formatting
// intact, ready for Location to place again.
void Unplace(Chart& chart) {
  Ref<Chart> keep(&chart);
  const std::string name = chart.HolderShape() ? std::string() : chart.Name();
  if (Shape* shape = chart.HolderShape()) {
    Ref<Shape> holder(shape);
    chart.SetSheet(nullptr, name);
    if (Worksheet* sheet = shape->Sheet()) {
      auto& list = sheet->shapes;
      list.erase(
          std::remove_if(list.begin(), list.end(), [&](const Ref<Shape>& s) { return s.get() == shape; }),
          list.end());
    }
    // ReleaseChart has to come before Detach: a shape that still holds its chart detaches it too,
    // which would strip the series from a chart that is only moving.
    holder->ReleaseChart();
    holder->Detach();
    return;
  }
  if (Workbook* wb = chart.SheetBook()) {
    auto& slots = wb->ChartSheetList();
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [&](const Workbook::ChartSheetSlot& s) { return s.chart.get() == &chart; }),
                slots.end());
  }
  chart.SetSheet(nullptr, name);
}

}  // namespace chartdetail

}  // namespace platform::host
