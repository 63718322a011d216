// Charts: chart sheets of a workbook and charts embedded in worksheets as shapes, with their
// series, axes, title, legend, areas, chart groups and the fonts, borders and interiors of
// each part.
//
// A chart keeps every property set on it, and records each assignment in order in its log
// ("Axes(2,1).MinimumScale=9", "Legend.Font.Size=8"), so callers can see what a chart macro
// did. Series take their values from sheet references (A1 or R1C1 texts, or ranges) and read
// them again from the cells each time they are asked. Geometry is in points; the host keeps
// the legend and the plot area inside the chart area and reports the adjusted numbers.
//
// Ownership: a workbook owns its chart sheets, a worksheet its shapes, a chart shape its chart,
// a chart its parts. Parts point back to their chart without owning it; once the chart is gone
// (its sheet deleted, its shape deleted, its workbook closed) they raise 424.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/address.h"
#include "platform/host/fwd.h"

namespace platform::host {

using platform::automation::Ref;
using platform::automation::Variant;

namespace detail {
struct CellShift;
}

class Chart;
class Series;
class Axis;
class Shape;
class ChartObject;

// Chart types the model knows (xlChartType values).
namespace xlchart {
inline constexpr std::int32_t Area = 1;
inline constexpr std::int32_t Line = 4;
inline constexpr std::int32_t Pie = 5;
inline constexpr std::int32_t ColumnClustered = 51;
inline constexpr std::int32_t ColumnStacked = 52;
inline constexpr std::int32_t BarClustered = 57;
inline constexpr std::int32_t LineMarkers = 65;
inline constexpr std::int32_t XYScatterLines = 74;
inline constexpr std::int32_t StockHLC = 88;
inline constexpr std::int32_t StockOHLC = 89;
inline constexpr std::int32_t XYScatter = -4169;
// Where `Location` puts a chart.
inline constexpr std::int32_t LocationAsNewSheet = 1;
inline constexpr std::int32_t LocationAsObject = 2;
// Series of a block in rows or in columns.
inline constexpr std::int32_t PlotRows = 1;
inline constexpr std::int32_t PlotColumns = 2;
// Shape types.
inline constexpr std::int32_t ShapeAutoShape = 1;
inline constexpr std::int32_t ShapeChart = 3;
// Axis types and groups.
inline constexpr std::int32_t Category = 1;
inline constexpr std::int32_t Value = 2;
inline constexpr std::int32_t Primary = 1;
inline constexpr std::int32_t Secondary = 2;
// Legend positions.
inline constexpr std::int32_t LegendBottom = -4107;
inline constexpr std::int32_t LegendCorner = 2;
inline constexpr std::int32_t LegendLeft = -4131;
inline constexpr std::int32_t LegendRight = -4152;
inline constexpr std::int32_t LegendTop = -4160;
}  // namespace xlchart

// The default size of an embedded chart, and of the chart area of a chart sheet.
inline constexpr double DefaultChartWidth = 360;
inline constexpr double DefaultChartHeight = 216;
inline constexpr double ChartSheetWidth = 720;
inline constexpr double ChartSheetHeight = 450;

// A part of a chart with properties of its own and parts below it (a font, a border, an
// interior, the tick labels of an axis ...). Properties the host does not know raise 438
// through late-bound calls; known ones read their default until set.
class ChartPart : public platform::automation::Object {
 public:
  enum class Kind {
    Chart,
    Series,
    Axis,
    Legend,
    PlotArea,
    ChartArea,
    ChartTitle,
    ChartGroup,
    Font,
    Border,
    Interior,
    TickLabels,
    Gridlines,
    Point,
    DataLabels
  };

  ChartPart(host::Chart* chart, std::string path, Kind kind);
  ~ChartPart() override;

  Kind PartKind() const { return kind_; }
  // The part's place in the chart's log ("Axes(2,1).TickLabels.Font").
  const std::string& Path() const { return path_; }
  // A property's value: what was set, else the default. 1004 for one the part does not have.
  virtual Variant Get(std::string_view name) const;
  // Stores a property and records the assignment; the host's refusals raise 1004.
  virtual void Set(std::string_view name, const Variant& value);
  // A part below this one ("Font", "Border", "Interior", "TickLabels", "MajorGridlines" ...).
  Ref<ChartPart> Child(std::string_view name);
  // The properties set so far, in the order they were first set.
  const std::vector<std::pair<std::string, Variant>>& Assigned() const { return props_; }

  host::Chart* Owner() const { return chart_; }
  bool Detached() const { return chart_ == nullptr; }
  void CheckAttached() const;  // 424 once the chart is gone
  virtual void Detach();

  const platform::automation::ClassInfo* GetClassInfo() const override;

 protected:
  void Store(std::string_view name, const Variant& value);  // records the assignment
  const Variant* Find(std::string_view name) const;

  host::Chart* chart_;
  std::string path_;
  Kind kind_;
  std::vector<std::pair<std::string, Variant>> props_;
  std::vector<std::pair<std::string, Ref<ChartPart>>> children_;
};

// A series: its name, values and categories (from sheet references or constants), axis group
// and formatting, and its points.
class Series : public ChartPart {
 public:
  Series(host::Chart* chart, std::int32_t index);

  // "Series1" until a name is given.
  std::string Name() const;
  void SetName(const Variant& name);
  // Values and categories as a 1-based array, read from the cells now; Empty when none.
  Variant Values() const;
  Variant XValues() const;
  // A reference text in either notation ("='Prices'!R2C5:R250C5", "=Prices!$E$2:$E$250"),
  // a range, or an array of constants. A text that is no reference on the grid (column 0,
  // row 0, an unknown sheet) raises 1004 and leaves the series as it was.
  void SetValues(const Variant& values);
  void SetXValues(const Variant& values);
  std::int32_t AxisGroup() const { return axisGroup_; }
  void SetAxisGroup(std::int32_t group);  // 1 or 2, else 1004
  // "=SERIES(name,categories,values,order)" with sheet-qualified absolute A1 references.
  std::string Formula() const;
  std::int32_t PlotOrder() const;
  std::int32_t PointCount() const;
  Ref<ChartPart> Points(std::int32_t index);  // 1-based; 1004 outside 1..PointCount
  void Delete();

  // Where the values and categories come from: a sheet and a block, or nothing (constants).
  struct Source {
    Ref<host::Worksheet> sheet;
    Rect area;
    std::optional<Variant> constants;
    bool Given() const { return sheet || constants; }
  };
  const Source& ValueSource() const { return values_; }
  const Source& CategorySource() const { return categories_; }
  // A text name, or the cell it was taken from.
  const Source& NameSource() const { return nameCell_; }
  bool HasName() const { return !name_.empty() || nameCell_.sheet; }

  Variant Get(std::string_view name) const override;
  void Set(std::string_view name, const Variant& value) override;
  void Detach() override;
  void SetIndex(std::int32_t index);
  // Follows an insertion or deletion of cells on `sheet`; a source whose cells are all deleted
  // is dropped.
  void AdjustTo(const host::Worksheet& sheet, const detail::CellShift& shift);
  void SetNameFromCell(Ref<host::Worksheet> sheet, const Rect& cell);

 private:
  Source Resolve(const Variant& v, const char* property) const;
  static Variant Read(const Source& s);

  std::int32_t index_;
  std::string name_;
  Source nameCell_;
  Source values_, categories_;
  std::int32_t axisGroup_ = 1;
  std::map<std::int32_t, Ref<ChartPart>> points_;
};

// An axis of a chart: its type (category or value) and group, scale and formatting.
class Axis : public ChartPart {
 public:
  Axis(host::Chart* chart, std::int32_t type, std::int32_t group);
  std::int32_t Type() const { return type_; }
  std::int32_t Group() const { return group_; }
  // The scale in force: a set bound, else the host's automatic bound from the data.
  double Minimum() const;
  double Maximum() const;
  Variant Get(std::string_view name) const override;
  // MinimumScale not below a fixed MaximumScale (and the reverse) raises 1004; an automatic
  // bound moves out of the way.
  void Set(std::string_view name, const Variant& value) override;

 private:
  void AutoScale(double& lo, double& hi, double& unit) const;
  bool ScaleTypeIsLog() const;
  std::int32_t type_, group_;
};

// The title, legend, chart area and plot area keep a position and size inside the chart area.
class ChartBox : public ChartPart {
 public:
  ChartBox(host::Chart* chart, std::string path, Kind kind);
  Variant Get(std::string_view name) const override;
  void Set(std::string_view name, const Variant& value) override;
  double left = 0, top = 0, width = 0, height = 0;
  // Puts the box back inside the chart area (after a resize, or once laid out).
  void Fit();
  void Layout();  // the host's own place and size for the box
};

// A chart: a chart sheet of a workbook, or the chart of a chart shape on a worksheet.
class Chart : public ChartPart {
 public:
  // A chart sheet of `workbook` (not yet in its list).
  Chart(host::Workbook* workbook, std::string name);
  ~Chart() override;

  std::string Name() const;
  std::int32_t ChartType() const { return type_; }
  // Stock charts need their series on the primary axis (3 for high-low-close, 4 with open):
  // 1004 otherwise. An unknown type raises 1004.
  void SetChartType(std::int32_t type);
  bool HasTitle() const { return hasTitle_; }
  void SetHasTitle(bool on);
  bool HasLegend() const { return hasLegend_; }
  void SetHasLegend(bool on);
  // 1004 while HasTitle (HasLegend) is off.
  Ref<ChartBox> ChartTitle();
  Ref<ChartBox> Legend();
  Ref<ChartBox> ChartArea();
  Ref<ChartBox> PlotArea();
  // The title text ("" without a title).
  std::string TitleText() const;

  std::vector<Ref<host::Series>>& SeriesList() { return series_; }
  Ref<host::Series> NewSeries();
  Ref<host::Series> SeriesItem(const Variant& index);  // by position or name; 1004 when absent
  void RemoveSeries(host::Series& s);
  // Axes(type, group): 1004 for a secondary axis while no series is on group 2, and for an
  // axis the chart type has none of (a pie).
  Ref<host::Axis> Axes(std::int32_t type, std::int32_t group = 1);
  Ref<ChartPart> ChartGroups(std::int32_t index);  // 1-based: one per axis group in use
  std::int32_t ChartGroupCount() const;
  // Series from a block: in rows (xlRows 1) or columns (xlColumns 2, the default when the
  // block is taller than wide). A first row (column) of texts names the series, a first column
  // (row) of texts gives the categories.
  void SetSourceData(const host::Range& source, const Variant& plotBy);
  // Moves the chart to a new chart sheet or into a worksheet of its workbook as a chart shape;
  // it becomes the active chart. Returns the chart.
  Ref<host::Chart> Location(std::int32_t where, const Variant& name);
  // Data labels on every series (xlDataLabelsShowValue 2 ...).
  void ApplyDataLabels(const Variant& type);

  // The size of the chart area: the shape's size, or a chart sheet's page.
  double AreaWidth() const;
  double AreaHeight() const;
  void Resized();  // the shape changed size

  // Where the chart lives: a chart sheet's workbook, or its shape.
  host::Workbook* SheetBook() const { return book_; }
  host::Shape* HolderShape() const { return shape_; }
  host::Workbook* Book() const;  // either way; nullptr once detached
  void SetSheet(host::Workbook* workbook, std::string name);
  void SetShape(host::Shape* shape);
  void SetSheetName(std::string name) { sheetName_ = std::move(name); }
  // The embedded chart object (424 for a chart sheet), or the chart sheet's workbook.
  Variant Parent() const;
  void Delete();  // a chart sheet leaves its workbook; an embedded chart its sheet
  void Activate();

  // The log of every assignment, in order.
  const std::vector<std::string>& Log() const { return log_; }
  void Record(const std::string& entry) { log_.push_back(entry); }
  void ClearLog() { log_.clear(); }  // a chart read from a file starts with none

  Variant Get(std::string_view name) const override;
  void Set(std::string_view name, const Variant& value) override;
  void Detach() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  host::Workbook* book_ = nullptr;  // a chart sheet's workbook
  host::Shape* shape_ = nullptr;    // an embedded chart's shape
  std::string sheetName_;
  std::int32_t type_ = xlchart::ColumnClustered;
  bool hasTitle_ = false, hasLegend_ = true;
  std::vector<Ref<host::Series>> series_;
  std::vector<Ref<host::Axis>> axes_;
  Ref<ChartBox> title_, legend_, chartArea_, plotArea_;
  std::vector<Ref<ChartPart>> groups_;
  std::vector<std::string> log_;
};

// A shape of a worksheet: a chart (type 3) or a plain drawing (an AutoShape, type 1).
class Shape : public platform::automation::Object {
 public:
  Shape(host::Worksheet* sheet, std::string name, std::int32_t type);
  ~Shape() override;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::int32_t Type() const { return type_; }
  double left = 0, top = 0, width = DefaultChartWidth, height = DefaultChartHeight;
  void SetLeft(double v);
  void SetTop(double v);
  void SetWidth(double v);  // at least 0; the chart area follows
  void SetHeight(double v);
  bool HasChart() const { return chart_ != nullptr; }
  // The chart of a chart shape; 1004 for another shape.
  Ref<host::Chart> Chart() const;
  const Ref<host::Chart>& ChartRef() const { return chart_; }
  void SetChart(Ref<host::Chart> chart);
  void ReleaseChart() { chart_ = nullptr; }  // the chart moves elsewhere
  // The drawing object behind the shape: a chart object for a chart shape, otherwise a
  // drawing without a chart (its `Chart` raises 438, as the host's drawings do).
  Ref<ChartObject> DrawingObject();
  Ref<host::Worksheet> Parent() const;
  host::Worksheet* Sheet() const { return sheet_; }
  void Delete();
  void Detach();  // the sheet went
  std::int32_t Index() const;

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  host::Worksheet* sheet_;
  std::string name_;
  std::int32_t type_;
  Ref<host::Chart> chart_;
};

// A shape seen as the host's drawing object (`ChartObjects` items, `DrawingObject`,
// `OLEFormat.Object`).
class ChartObject : public platform::automation::Object {
 public:
  explicit ChartObject(Ref<host::Shape> shape) : shape_(std::move(shape)) {}
  const Ref<host::Shape>& GetShape() const { return shape_; }
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Shape> shape_;
};

// A shape's `OLEFormat`: its `Object` is the drawing object.
class OLEFormat : public platform::automation::Object {
 public:
  explicit OLEFormat(Ref<host::Shape> shape) : shape_(std::move(shape)) {}
  Ref<ChartObject> Object() const { return shape_->DrawingObject(); }
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Shape> shape_;
};

// The shapes of a worksheet (all of them) or its chart objects (chart shapes only).
class Shapes : public platform::automation::Object {
 public:
  Shapes(Ref<host::Worksheet> sheet, bool chartsOnly);
  std::int32_t Count() const;
  // By position or name (without regard to case); 1004 when absent.
  Ref<host::Shape> Item(const Variant& index) const;
  // A plain drawing (AddShape) or an empty embedded chart (ChartObjects.Add).
  Ref<host::Shape> AddShape(std::int32_t type, double left, double top, double width, double height);
  Ref<host::Shape> AddChart(double left, double top, double width, double height);
  std::vector<Ref<host::Shape>> List() const;
  bool ChartsOnly() const { return chartsOnly_; }
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Worksheet> sheet_;
  bool chartsOnly_;
};

// The chart sheets of a workbook.
class Charts : public platform::automation::Object {
 public:
  explicit Charts(Ref<host::Workbook> workbook);
  // A new chart sheet before the active sheet ("Chart1" ...), without series; it becomes the
  // active chart.
  Ref<host::Chart> Add();
  std::int32_t Count() const;
  Ref<host::Chart> Item(const Variant& index) const;  // by position or name; 9 when absent
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  Ref<host::Workbook> workbook_;
};

// The chart shapes of a sheet, and the chart sheets of a workbook, in the host's order.
std::vector<Ref<Chart>> ChartsOf(host::Worksheet& sheet);

}  // namespace platform::host
