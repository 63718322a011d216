// Charts in workbook files. libxlsxwriter writes line, column, bar, area, pie and scatter
// charts; a stock chart is written by the library as the line chart it draws (no lines between
// the points, high-low lines, and up-down bars with an open series), which a pass over the
// written part makes a stock chart group and a line chart group of its further series; both
// forms are read back as a stock chart.
#include "charts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files_internal.h"
#include "platform/automation/convert.h"
#include "platform/host/address.h"
#include "platform/host/cell_format.h"
#include "platform/host/chart.h"
#include "platform/host/constants.h"
#include "platform/host/detail/chart_internal.h"
#include "platform/host/detail/internal.h"
#include "platform/host/range.h"
#include "platform/xml/document.h"

namespace platform::host::files {

using namespace platform::automation;

namespace {

// A point is 1/72 inch and a pixel here 1/96 inch, so 72 points become 96 pixels. WriteSheetCharts
// uses this for both the offsets and the scales it hands the library.
constexpr double kPixelsPerPoint = 4.0 / 3.0;
// 914400 EMU make an inch and 72 points do too, so 914400 / 72 = 12700. Drawing parts give offsets
// and extents in EMU, the model keeps points.
constexpr double kEmuPerPoint = 12700;
// libxlsxwriter's default chart size, in pixels.
constexpr double kDefaultPixelsWide = 480, kDefaultPixelsHigh = 288;

// Several model types share one library type: 63 and 66 both come out as a stacked line, and
// BuildChart then tells them apart by the markers it sets on each series. Stock types become plain
// lines that StockChartGroups regroups in the written part. A type not listed still gets a chart,
// because the default is a column chart and not a failure.
std::uint8_t LibraryType(std::int32_t type) {
  switch (type) {
    case xlchart::Line:
    case xlchart::LineMarkers:
    case xlchart::StockHLC:
    case xlchart::StockOHLC:
      return LXW_CHART_LINE;
    case 63:
    case 66:
      return LXW_CHART_LINE_STACKED;
    case 64:
    case 67:
      return LXW_CHART_LINE_STACKED_PERCENT;
    case xlchart::ColumnClustered:
      return LXW_CHART_COLUMN;
    case xlchart::ColumnStacked:
      return LXW_CHART_COLUMN_STACKED;
    case 53:
      return LXW_CHART_COLUMN_STACKED_PERCENT;
    case xlchart::BarClustered:
      return LXW_CHART_BAR;
    case 58:
      return LXW_CHART_BAR_STACKED;
    case 59:
      return LXW_CHART_BAR_STACKED_PERCENT;
    case xlchart::Area:
      return LXW_CHART_AREA;
    case 76:
      return LXW_CHART_AREA_STACKED;
    case 77:
      return LXW_CHART_AREA_STACKED_PERCENT;
    case xlchart::Pie:
      return LXW_CHART_PIE;
    case -4120:
      return LXW_CHART_DOUGHNUT;
    case xlchart::XYScatter:
      return LXW_CHART_SCATTER;
    case xlchart::XYScatterLines:
      return LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS;
    case 75:
      return LXW_CHART_SCATTER_STRAIGHT;
    case 72:
      return LXW_CHART_SCATTER_SMOOTH_WITH_MARKERS;
    case 73:
      return LXW_CHART_SCATTER_SMOOTH;
    case -4151:
      return LXW_CHART_RADAR;
    case 81:
      return LXW_CHART_RADAR_WITH_MARKERS;
    case 82:
      return LXW_CHART_RADAR_FILLED;
    default:
      return LXW_CHART_COLUMN;  // three-dimensional and other kinds: the plain column chart
  }
}

// Any position that is not top, bottom, left or corner falls to the right, which is also what
// ParseChart assumes for a legend position it does not recognise.
std::uint8_t LegendPosition(std::int32_t position) {
  switch (position) {
    case xlchart::LegendTop:
      return LXW_CHART_LEGEND_TOP;
    case xlchart::LegendBottom:
      return LXW_CHART_LEGEND_BOTTOM;
    case xlchart::LegendLeft:
      return LXW_CHART_LEGEND_LEFT;
    case xlchart::LegendCorner:
      return LXW_CHART_LEGEND_TOP_RIGHT;
    default:
      return LXW_CHART_LEGEND_RIGHT;
  }
}

// A property the chart's code set, if it did.
const Variant* Assigned(const ChartPart& part, std::string_view name) {
  // Names are compared without regard to case. Null means the property is not in the list, so
  // callers test the pointer before they convert the value.
  for (const auto& [n, v] : part.Assigned())
    if (detail::EqualNoCase(n, name)) return &v;
  return nullptr;
}

// One series with a values range on a sheet that is still attached is enough. A series drawn from
// constants or names has no source sheet and does not count. Both writers, WritesStockChart and
// ChartWritable rely on this one test, so a change here moves all of them together.
bool Drawable(Chart& chart) {
  for (const auto& s : chart.SeriesList())
    if (s->ValueSource().sheet && !s->ValueSource().sheet->Detached()) return true;
  return false;
}

// The number format of the first category cell when it shows a date: the category axis then
// shows its labels as the cells do.
std::string CategoryDateFormat(Chart& chart) {
  // The first series with a usable category range decides alone. If its top-left category cell has
  // no date format the result is empty, even when a later series has dates.
  for (const auto& s : chart.SeriesList()) {
    const Series::Source& cats = s->CategorySource();
    if (!cats.sheet || cats.sheet->Detached()) continue;
    const std::string format =
        FormatOf(cats.sheet->Store().StyleAt(cats.area.top, cats.area.left)).numberFormat;
    return KindOfFormat(format) == FormatKind::Date ? format : std::string();
  }
  return {};
}

// A library chart holding the model chart's series, title, legend and value scale.
lxw_chart* BuildChart(lxw_workbook* book, Chart& chart, WrittenChart& record) {
  // The caller checks Drawable first, because the library chart joins the workbook as soon as it
  // is made. The workbook owns it, so nothing here frees it, not even on an early return. While
  // the series are added, record collects what SecondaryAxes later needs to recognise them in the
  // written part.
  const std::int32_t type = chart.ChartType();
  lxw_chart* out = workbook_add_chart(book, LibraryType(type));
  if (!out) return nullptr;
  const bool stock = type == xlchart::StockHLC || type == xlchart::StockOHLC;
  unsigned priced = 0;
  for (const auto& s : chart.SeriesList()) {
    const Series::Source& values = s->ValueSource();
    // A skipped series enters neither the library chart nor record, so the two keep the same
    // series in the same order. It does not count as a price series of a stock chart either.
    if (!values.sheet || values.sheet->Detached()) continue;
    const std::string v = "=" + chartdetail::ReferenceText(values);
    const Series::Source& cats = s->CategorySource();
    const std::string c =
        cats.sheet && !cats.sheet->Detached() ? "=" + chartdetail::ReferenceText(cats) : std::string();
    lxw_chart_series* series = chart_add_series(out, c.empty() ? nullptr : c.c_str(), v.c_str());
    if (!series) continue;
    // The leading "=" is dropped because the part holds the reference without it; SeriesValues
    // returns that same form for the comparison in SecondaryAxes. The second value is the axis
    // group, where 2 means the secondary axis.
    record.series.emplace_back(v.substr(1), s->AxisGroup());
    const Series::Source& name = s->NameSource();
    if (name.sheet && !name.sheet->Detached()) {
      // The library counts rows and columns from 0 and the model from 1, so a name in B3 (row 3,
      // column 2) is passed as row 2, column 1.
      chart_series_set_name_range(series, name.sheet->Name().c_str(),
                                  static_cast<lxw_row_t>(name.area.top - 1),
                                  static_cast<lxw_col_t>(name.area.left - 1));
    } else if (s->HasName()) {
      chart_series_set_name(series, s->Name().c_str());
    }
    // Line and LineMarkers share one library type, so the marker is the only thing that separates
    // them in the file. ParseChart reads it back the same way: a line chart whose series all have
    // the symbol "none" is one without markers.
    if (type == xlchart::Line || stock)
      chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
    else if (type == xlchart::LineMarkers || type == 66 || type == 67)
      chart_series_set_marker_type(series, LXW_CHART_MARKER_AUTOMATIC);
    // The price series of a stock chart are drawn without lines; further series (a moving
    // average) as lines.
    if (stock && priced < (type == xlchart::StockOHLC ? 4u : 3u)) {
      // Counts only series that were really added. For an open-high-low-close chart the first four
      // lose their line and a fifth, such as a moving average, keeps it; for high-low-close the
      // limit is three.
      ++priced;
      lxw_chart_line none{};
      none.none = LXW_TRUE;
      chart_series_set_line(series, &none);
    }
    if (const Variant* smooth = Assigned(*s, "Smooth"); smooth && CBool(*smooth))
      chart_series_set_smooth(series, LXW_TRUE);
    if (const Variant* labels = Assigned(*s, "HasDataLabels"); labels && CBool(*labels))
      chart_series_set_labels(series);
  }
  // These two settings are also the marks the later pass goes by: StockChartGroups acts only where
  // it finds high-low lines, and takes four price series if there are up-down bars and three if
  // there are none.
  if (stock) {
    chart_set_high_low_lines(out, nullptr);
    if (type == xlchart::StockOHLC) chart_set_up_down_bars(out);
  }
  // Pie and doughnut charts (-4120) have no category axis to carry a number format, so they are
  // left out even when their categories are dates.
  if (const std::string dates = CategoryDateFormat(chart);
      !dates.empty() && type != xlchart::Pie && type != -4120)
    chart_axis_set_num_format(out->x_axis, dates.c_str());
  if (chart.HasTitle())
    chart_title_set_name(out, chart.TitleText().c_str());
  else
    chart_title_off(out);
  if (!chart.HasLegend())
    chart_legend_set_position(out, LXW_CHART_LEGEND_NONE);
  else
    chart_legend_set_position(out, LegendPosition(CLng(chart.Legend()->Get("Position"))));
  // The primary value axis keeps the bounds the chart's code fixed.
  try {
    // Asking for the value axis raises an error on a chart without axes, which ends this block and
    // leaves the rest of the chart as built. A bound is written only when it is not automatic;
    // otherwise the reading program would keep a fixed scale the model never had.
    Ref<Axis> axis = chart.Axes(xlchart::Value, 1);
    if (!CBool(axis->Get("MinimumScaleIsAuto"))) chart_axis_set_min(out->y_axis, axis->Minimum());
    if (!CBool(axis->Get("MaximumScaleIsAuto"))) chart_axis_set_max(out->y_axis, axis->Maximum());
  } catch (const platform::automation::Error&) {
    // a pie has no axes
  }
  // A series the library refused is simply absent from the chart and from record. The caller keeps
  // record only if it also manages to place the chart.
  return out;
}

}  // namespace

void WriteSheetCharts(lxw_workbook* book, lxw_worksheet* sheet, Worksheet& ws,
                      std::vector<WrittenChart>& written) {
  // Charts go out in the order of the sheet's shapes, and each one that is placed adds one record
  // to the list. WriteSecondaryAxes turns the position in that list into the number of the chart
  // part, so nothing may be appended for a chart that was not placed.
  for (const auto& shape : ws.shapes) {
    // A chart that is not drawable is left to the carried anchor that stands for it, if the sheet
    // has one (see Written in carried_xml.h).
    if (!shape->HasChart() || !Drawable(*shape->ChartRef())) continue;
    WrittenChart record;
    lxw_chart* chart = BuildChart(book, *shape->ChartRef(), record);
    if (!chart) continue;
    // The cell under the top-left corner, and the offset from it in pixels.
    std::int32_t col = 1, row = 1;
    while (col < MaxColumns && ws.ColumnLeft(col + 1) <= shape->left) ++col;
    while (row < MaxRows && ws.RowTop(row + 1) <= shape->top) ++row;
    // Zeroed first, so each option not set below keeps the library's default.
    lxw_chart_options opt{};
    // The offset is measured from the left edge of the column found above, the last one that
    // starts at or before the shape. With that edge at 96 points and the shape at 100, 4 points
    // give 5.33 and so 5 pixels.
    opt.x_offset =
        static_cast<std::int32_t>(std::lround((shape->left - ws.ColumnLeft(col)) * kPixelsPerPoint));
    opt.y_offset = static_cast<std::int32_t>(std::lround((shape->top - ws.RowTop(row)) * kPixelsPerPoint));
    // The library takes a size as a factor of its default size: a chart 360 points wide is 480
    // pixels and gets 1.0, one of 720 points gets 2.0. The lower limit of one point keeps a shape
    // without width from getting a factor of zero.
    opt.x_scale = std::max(shape->width, 1.0) * kPixelsPerPoint / kDefaultPixelsWide;
    // Worked the same way against 288 pixels: a height of 216 points gives exactly 1.0.
    opt.y_scale = std::max(shape->height, 1.0) * kPixelsPerPoint / kDefaultPixelsHigh;
    if (worksheet_insert_chart_opt(sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(col - 1),
                                   chart, &opt) == LXW_NO_ERROR)
      written.push_back(std::move(record));
  }
}

// Looks through embedded charts and chart sheets alike. Drawable is part of the test because a
// stock chart that the library does not write leaves no part to regroup.
bool WritesStockChart(Workbook& wb) {
  auto stock = [](Chart& c) {
    return (c.ChartType() == xlchart::StockHLC || c.ChartType() == xlchart::StockOHLC) && Drawable(c);
  };
  for (const auto& ws : wb.SheetList())
    for (const auto& shape : ws->shapes)
      if (shape->HasChart() && stock(*shape->ChartRef())) return true;
  for (const auto& slot : wb.ChartSheetList())
    if (slot.chart && stock(*slot.chart)) return true;
  return false;
}

namespace {

// Spans [begin, end) of the elements <c:NAME> inside [from, to) of `xml`, in order.
std::vector<std::pair<std::size_t, std::size_t>> Spans(const std::string& xml, std::size_t from,
                                                       std::size_t to, const std::string& name) {
  // Works on the text and not on a parsed tree, so that everything outside the spans can be copied
  // byte for byte. It expects the "c:" prefix the library writes, and elements that do not contain
  // another of the same name, since the first closing tag ends the span.
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::string open = "<c:" + name, close = "</c:" + name + ">";
  for (std::size_t at = xml.find(open, from); at != std::string::npos && at < to;
       at = xml.find(open, at + 1)) {
    // The character after the name must end it. Without this a search for "ser" would also take
    // "serAx", and one for "min" would take "minorGridlines".
    const char after = xml[at + open.size()];
    if (after != ' ' && after != '>' && after != '/') continue;
    const std::size_t tag_end = xml.find('>', at);
    if (tag_end == std::string::npos || tag_end >= to) break;
    std::size_t end = tag_end + 1;
    // A tag ending in "/>" is the whole element. Otherwise the span runs to the end of the closing
    // tag, and a missing or too distant closing tag stops the search with what was found so far.
    if (xml[tag_end - 1] != '/') {
      const std::size_t c = xml.find(close, tag_end);
      if (c == std::string::npos || c >= to) break;
      end = c + close.size();
    }
    out.emplace_back(at, end);
    // The loop adds 1, so the next search begins right at the end of this element and the spans
    // never overlap.
    at = end - 1;
  }
  return out;
}

// The elements <c:NAME .../> or <c:NAME ...>...</c:NAME> inside [from, to) of `xml`, in order.
std::vector<std::string> Pieces(const std::string& xml, std::size_t from, std::size_t to,
                                const std::string& name) {
  std::vector<std::string> out;
  for (const auto& [at, end] : Spans(xml, from, to, name)) out.push_back(xml.substr(at, end - at));
  return out;
}

// Splits the first line chart group in two when it carries high-low lines. The first three or four
// series go into a stock chart group, the rest into a line chart group on the same axes. For
// example, five series with up-down bars give a stock group of four and a line group of one. Text
// that does not fit this pattern is returned unchanged, which tells the caller there is nothing to
// store.
std::string StockChartGroups(const std::string& xml) {
  const std::size_t open = xml.find("<c:lineChart>");
  if (open == std::string::npos) return xml;
  const std::string close_tag = "</c:lineChart>";
  const std::size_t close = xml.find(close_tag, open);
  if (close == std::string::npos) return xml;
  const auto hi_low = Pieces(xml, open, close, "hiLowLines");
  if (hi_low.empty()) return xml;
  const auto up_down = Pieces(xml, open, close, "upDownBars");
  const auto series = Pieces(xml, open, close, "ser");
  const std::size_t priced = up_down.empty() ? 3 : 4;
  // With fewer series than the stock form needs, the group stays the line chart it is.
  if (series.size() < priced) return xml;
  std::string axes;
  // Both groups get the same axis ids. ParseChart depends on that: it takes a group whose ids
  // differ from the first one's for a group on the secondary axis.
  for (const auto& a : Pieces(xml, open, close, "axId")) axes += a;
  std::string groups = "<c:stockChart>";
  for (std::size_t i = 0; i < priced; ++i) groups += series[i];
  // The file format fixes the order of a group's children: series, high-low lines, up-down bars,
  // then axis ids. Only the first high-low and up-down elements are taken.
  groups += hi_low.front();
  if (!up_down.empty()) groups += up_down.front();
  groups += axes + "</c:stockChart>";
  // The line group is written only if series remain, so a plain stock chart does not get an empty
  // group after it.
  if (series.size() > priced) {
    groups += "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>";
    for (std::size_t i = priced; i < series.size(); ++i) groups += series[i];
    groups += "<c:marker val=\"1\"/>" + axes + close_tag;
  }
  return xml.substr(0, open) + groups + xml.substr(close + close_tag.size());
}

}  // namespace

void WriteStockChartGroups(PackageReader& written, std::map<std::string, std::string>& entries) {
  // This pass has to come before WriteSecondaryAxes. That one leaves the series of a stock chart
  // group on the primary axes, and it can tell price series from further lines only once the
  // groups are split.
  for (const std::string& name : written.Names()) {
    if (name.rfind("xl/charts/chart", 0) != 0 || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".xml") != 0)
      continue;
    auto it = entries.find(name);
    // An entry already replaced wins over the part as the library wrote it, so changes of an
    // earlier pass are kept. Entries are stored only if the text changed, and all other parts stay
    // as written.
    const std::optional<std::string> text = it != entries.end() ? it->second : written.Read(name);
    if (!text || text->find("<c:hiLowLines") == std::string::npos) continue;
    std::string patched = StockChartGroups(*text);
    if (patched != *text) entries[name] = std::move(patched);
  }
}

namespace {

// The text with the elements <c:NAME> left out.
std::string Without(std::string text, const std::string& name) {
  // Erasing from the last span to the first keeps the offsets of the spans still to be erased
  // valid.
  const auto spans = Spans(text, 0, text.size(), name);
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) text.erase(it->first, it->second - it->first);
  return text;
}

// The value of the first <c:NAME val="..."/> in the text, and the text with it replaced.
std::string ValueOf(const std::string& text, const std::string& name) {
  // Matches only where val is the first attribute, separated by one space. The result is empty
  // both when the element is missing and when its value is empty.
  const std::string open = "<c:" + name + " val=\"";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find('"', at + open.size());
  return end == std::string::npos ? std::string() : text.substr(at + open.size(), end - at - open.size());
}
std::string WithValue(std::string text, const std::string& name, const std::string& value) {
  // Replaces only the first match and returns the text unchanged if there is none. Callers that
  // need the element to be there must look for it or insert it themselves, as SecondaryAxes does
  // for delete and crosses.
  const std::string open = "<c:" + name + " val=\"";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('"', at + open.size());
  if (end != std::string::npos) text.replace(at + open.size(), end - at - open.size(), value);
  return text;
}

// References in the part are escaped while the recorded ones are not, so a sheet named A&B would
// never match without this step. Each entity is decoded once in a single pass: "&amp;lt;" becomes
// "&lt;" and not "<". Other entities are copied as they stand.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      static const std::pair<const char*, char> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& [entity, ch] : entities)
        if (text.compare(i, std::strlen(entity), entity) == 0) {
          out += ch;
          // Moves to the last character of the entity; the loop's own step then goes past it.
          i += std::strlen(entity) - 1;
          done = true;
          break;
        }
      if (done) continue;
    }
    out += text[i];
  }
  return out;
}

// The values reference of a written series.
std::string SeriesValues(const std::string& ser) {
  // Scatter series hold their values in yVal, the other kinds in val. Looking inside that element
  // alone keeps the name and category references, which use the same formula tag, from being
  // taken.
  for (const char* name : {"val", "yVal"})
    for (const auto& [at, end] : Spans(ser, 0, ser.size(), name)) {
      const std::size_t f = ser.find("<c:f>", at);
      const std::size_t f_end = ser.find("</c:f>", f);
      // A formula that was not found has the largest possible position and fails both comparisons,
      // so a series with literal values gives an empty text.
      if (f < end && f_end < end) return Unescaped(ser.substr(f + 5, f_end - f - 5));
    }
  return {};
}

std::string SecondaryAxes(const std::string& xml, const WrittenChart& chart) {
  // Moves the series of axis group 2 to a second pair of axes. Everything is checked before
  // anything is changed: a part that does not match the recorded chart in its groups, series or
  // axes comes back unchanged. Pie and doughnut groups are not among the kinds searched, so charts
  // without axes end here too.
  const std::size_t plot = xml.find("<c:plotArea>"), plot_end = xml.find("</c:plotArea>");
  if (plot == std::string::npos || plot_end == std::string::npos) return xml;
  // The chart groups, which the library and the stock pass write one after the other.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  for (const char* kind : {"lineChart", "barChart", "areaChart", "stockChart", "scatterChart", "radarChart"})
    for (const auto& span : Spans(xml, plot, plot_end, kind)) groups.push_back(span);
  if (groups.empty()) return xml;
  // The spans were collected kind by kind, so they are sorted back into document order. The groups
  // must then touch each other, because the result is put together as one run in their place and
  // anything between two groups would be lost.
  std::sort(groups.begin(), groups.end());
  for (std::size_t i = 1; i < groups.size(); ++i)
    if (groups[i].first != groups[i - 1].second) return xml;
  // The series as written must be the chart's, in its order.
  std::size_t n = 0, secondary = 0;
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> series;
  for (const auto& [at, end] : groups) {
    series.push_back(Spans(xml, at, end, "ser"));
    for (const auto& [s_at, s_end] : series.back()) {
      // Compares each written series with the recorded one at the same place. If the part number
      // points to another chart, or the library left a series out, the part is not touched.
      if (n >= chart.series.size() || SeriesValues(xml.substr(s_at, s_end - s_at)) != chart.series[n].first)
        return xml;
      // Price series in a stock group stay on the primary axes whatever their axis group says, so
      // they are not counted as ones to move.
      if (chart.series[n].second == 2 && xml.compare(at, 13, "<c:stockChart") != 0) ++secondary;
      ++n;
    }
  }
  // Nothing is done when no series moves. The same holds when all would, since that would leave
  // the primary axes without a group.
  if (n != chart.series.size() || secondary == 0 || secondary == n) return xml;
  // The primary axes: the first group's pair, as its axis elements hold them.
  const std::string first_group =
      xml.substr(groups.front().first, groups.front().second - groups.front().first);
  const auto ids = Spans(first_group, 0, first_group.size(), "axId");
  if (ids.size() != 2) return xml;
  // The first id is taken as the category axis and the second as the value axis; the search for
  // the axis elements below rests on this order.
  const std::string cat_id = ValueOf(first_group.substr(ids[0].first), "axId"),
                    val_id = ValueOf(first_group.substr(ids[1].first), "axId");
  std::string cat_axis, val_axis;
  std::size_t axes_end = 0;
  // Keeps the highest axis id in use, so that the two new ids cannot clash with one. If the axes
  // are 10 and 11, the new pair is 12 and 13.
  long long top_id = 0;
  for (const char* kind : {"catAx", "dateAx", "valAx", "serAx"})
    for (const auto& [at, end] : Spans(xml, groups.back().second, plot_end, kind)) {
      const std::string axis = xml.substr(at, end - at);
      const std::string id = ValueOf(axis, "axId");
      top_id = std::max(top_id, std::atoll(id.c_str()));
      if (id == cat_id) cat_axis = axis;
      if (id == val_id) val_axis = axis;
      axes_end = std::max(axes_end, end);
    }
  if (cat_axis.empty() || val_axis.empty()) return xml;
  const std::string cat2 = std::to_string(top_id + 1), val2 = std::to_string(top_id + 2);
  const std::string axes = "<c:axId val=\"" + cat2 + "\"/><c:axId val=\"" + val2 + "\"/>";
  // Each group keeps its primary series; the secondary ones go into a group of the same kind
  // and settings on the second pair of axes (without a stock chart's lines and bars).
  std::string primary, moved;
  // Starts again from the first series; both passes must go through groups and series in the same
  // order for chart.series[n] to fit.
  n = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto [at, end] = groups[g];
    const bool stock = xml.compare(at, 13, "<c:stockChart") == 0;
    std::string keep, own;
    // Two copies of the group are built side by side, each with its own read position. Take a
    // group with head H, series A, B, C and tail T, where B is secondary: keep becomes H A C T and
    // own becomes H B T. Both share the group's settings, because all text outside the series goes
    // to both.
    std::size_t kept = 0, pos = at, own_pos = at;
    for (const auto& [s_at, s_end] : series[g]) {
      const bool second = chart.series[n++].second == 2 && !stock;
      if (second) {
        keep.append(xml, pos, s_at - pos);
        own.append(xml, own_pos, s_at - own_pos);
        own.append(xml, s_at, s_end - s_at);
        own_pos = s_end;
      } else {
        keep.append(xml, pos, s_end - pos);
        own.append(xml, own_pos, s_at - own_pos);
        own_pos = s_end;
        ++kept;
      }
      pos = s_end;
    }
    keep.append(xml, pos, end - pos);
    own.append(xml, own_pos, end - own_pos);
    // A group whose series are all secondary is left out of the primary run. One with no secondary
    // series adds nothing to the moved run.
    if (kept) primary += keep;
    if (kept == series[g].size()) continue;
    // The old ids have to go before the new ones are added, otherwise the group would name both
    // pairs. Without the high-low lines and up-down bars the copy is a plain group of its kind.
    own = Without(Without(Without(std::move(own), "hiLowLines"), "upDownBars"), "axId");
    // The last closing tag is the group's own, so the new ids become its last children, the place
    // the axis ids had.
    const std::size_t close = own.rfind("</c:");
    own.insert(close, axes);
    moved += own;
  }
  // The second category axis runs with the first and is not shown; the second value axis
  // stands on the right, crossing at the categories' end, without gridlines or the first's bounds.
  std::string cat = WithValue(WithValue(cat_axis, "axId", cat2), "crossAx", val2);
  // An axis that has a delete element gets its value changed. Otherwise one is inserted directly
  // after scaling, where the file format expects it; 12 is the length of "</c:scaling>".
  if (cat.find("<c:delete ") != std::string::npos)
    cat = WithValue(cat, "delete", "1");
  else if (const std::size_t scaling = cat.find("</c:scaling>"); scaling != std::string::npos)
    cat.insert(scaling + 12, "<c:delete val=\"1\"/>");
  std::string val = WithValue(WithValue(val_axis, "axId", val2), "crossAx", cat2);
  val = WithValue(val, "axPos", "r");
  val = Without(Without(Without(Without(std::move(val), "majorGridlines"), "minorGridlines"), "min"), "max");
  // The space in the search text keeps crossesAt from matching. An axis holds either crosses or
  // crossesAt, so when crosses is missing a crossesAt is removed first, and the new element goes
  // right after crossAx.
  if (val.find("<c:crosses ") != std::string::npos) {
    val = WithValue(val, "crosses", "max");
  } else {
    val = Without(std::move(val), "crossesAt");
    const auto cross = Spans(val, 0, val.size(), "crossAx");
    if (!cross.empty()) val.insert(cross.front().second, "<c:crosses val=\"max\"/>");
  }
  // Order of the new plot area: primary groups, moved groups, the old axes as they were, then the
  // new category and value axis. The primary groups come first because ParseChart takes the axes
  // of the first group for the primary ones.
  return xml.substr(0, groups.front().first) + primary + moved +
         xml.substr(groups.back().second, axes_end - groups.back().second) + cat + val + xml.substr(axes_end);
}

}  // namespace

// One secondary series anywhere is enough. WriteSecondaryAxes also calls this with a list of a
// single chart to pass over parts that need no change.
bool HasSecondarySeries(const std::vector<WrittenChart>& written) {
  for (const auto& c : written)
    for (const auto& s : c.series)
      if (s.second == 2) return true;
  return false;
}

void WriteSecondaryAxes(PackageReader& written, const std::vector<WrittenChart>& charts,
                        std::map<std::string, std::string>& entries) {
  // The record at index 0 belongs to chart1.xml, so the list must be in the order in which the
  // library numbers its parts. SecondaryAxes compares the series references as well, and a part
  // that does not fit its record stays as it is.
  for (std::size_t i = 0; i < charts.size(); ++i) {
    if (!HasSecondarySeries({charts[i]})) continue;
    const std::string name = "xl/charts/chart" + std::to_string(i + 1) + ".xml";
    auto it = entries.find(name);
    // Takes the text the stock pass stored, if there is one. Reading the written part instead
    // would drop the stock chart group again.
    const std::optional<std::string> text = it != entries.end() ? it->second : written.Read(name);
    if (!text) continue;
    std::string patched = SecondaryAxes(*text, charts[i]);
    if (patched != *text) entries[name] = std::move(patched);
  }
}

void WriteChartSheets(lxw_workbook* book, Workbook& wb, std::vector<WrittenChart>& written) {
  // Tabs without a chart are worksheets and are passed over. The records are appended to the same
  // list that WriteSheetCharts fills, since both sorts of chart share one numbering of parts.
  for (const auto& tab : chartdetail::TabOrder(wb)) {
    if (!tab.chart || !Drawable(*tab.chart)) continue;
    WrittenChart record;
    lxw_chart* chart = BuildChart(book, *tab.chart, record);
    if (!chart) continue;
    lxw_chartsheet* sheet = workbook_add_chartsheet(book, tab.chart->Name().c_str());
    if (sheet && chartsheet_set_chart(sheet, chart) == LXW_NO_ERROR) written.push_back(std::move(record));
  }
}

// Reading

namespace {

// Names are compared without their prefix when reading, because programs are free to choose
// prefixes: "c:chart" and "chart" are the same here.
std::string Local(const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Only direct children are returned, in document order. An empty name takes every element, and a
// null node gives an empty list, so lookups can be chained without tests in between.
std::vector<platform::xml::Node> Elements(const platform::xml::Node& n, std::string_view local = {}) {
  std::vector<platform::xml::Node> out;
  if (!n) return out;
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && (local.empty() || Local(c.Name()) == local))
      out.push_back(c);
  return out;
}

// The first direct child of that name, or a null node. A null node passed in gives a null node
// back, which lets Path run on after a step that was not found.
platform::xml::Node Element(const platform::xml::Node& n, std::string_view local) {
  if (!n) return {};
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && Local(c.Name()) == local) return c;
  return {};
}

platform::xml::Node Path(platform::xml::Node n, std::initializer_list<std::string_view> path) {
  for (std::string_view p : path) n = Element(n, p);
  return n;
}

// The prefix is ignored, so "id" finds the "r:id" by which a drawing names its chart. A missing
// attribute and an empty one both give an empty text.
std::string AttributeOf(const platform::xml::Node& n, std::string_view local) {
  if (!n) return {};
  for (const auto& a : n.Attributes())
    if (Local(a.Name()) == local) return a.Value();
  return {};
}

// A part named by a relationship target, relative to the part that holds the relationship.
std::string Resolve(const std::string& from, const std::string& target) {
  // The target "../charts/chart1.xml" in xl/drawings/drawing1.xml gives the path
  // xl/drawings/../charts/chart1.xml, and ".." removes "drawings", leaving xl/charts/chart1.xml. A
  // target starting with "/" counts from the package root. A ".." too many is ignored and does not
  // lead outside the package.
  if (target.empty()) return {};
  std::vector<std::string> parts;
  std::string path = target.front() == '/' ? target.substr(1) : std::string(FolderName(from)) + "/" + target;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const std::string piece =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The relationships of a part: id -> (type, resolved target).
std::map<std::string, std::pair<std::string, std::string>> Relations(PackageReader& pkg,
                                                                     const std::string& part) {
  std::map<std::string, std::pair<std::string, std::string>> out;
  // For xl/worksheets/sheet1.xml this is xl/worksheets/_rels/sheet1.xml.rels. A part without such
  // a file, or with one that does not parse, simply has no relationships.
  const std::string rels = std::string(FolderName(part)) + "/_rels/" + std::string(BaseName(part)) + ".rels";
  const auto text = pkg.Read(rels);
  platform::xml::Document doc;
  if (!text || !doc.LoadText(*text) || !doc.DocumentElement()) return out;
  for (const auto& r : Elements(doc.DocumentElement(), "Relationship")) {
    // An external target is an address outside the package and not a part, so it must not be
    // resolved as a part name.
    if (AttributeOf(r, "TargetMode") == "External") continue;
    out[AttributeOf(r, "Id")] = {AttributeOf(r, "Type"), Resolve(part, AttributeOf(r, "Target"))};
  }
  return out;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What one chart part says, in the model's terms.
struct ChartText {
  // The defaults hold for whatever the part does not say. ParseChart fills this without touching
  // the workbook, and Apply then carries it over to a chart.
  std::int32_t type = xlchart::ColumnClustered;
  bool hasTitle = false;
  std::string title;
  bool hasLegend = false;
  std::int32_t legendPosition = xlchart::LegendRight;
  struct One {
    // References are kept as the file has them, without the leading "=", which Apply adds. A name
    // is either text or a reference: when nameRef is filled it is the one used.
    std::string name, nameRef, categories, values;
    bool labels = false;
    std::int32_t axisGroup = 1;
  };
  std::vector<One> series;
  // Set only when the file fixes the bound; empty means the automatic scale stays.
  std::optional<double> min, max;
};

// A text as a formula writes it ("Name", with "" for a quote inside), or nullopt.
std::optional<std::string> QuotedText(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  // The text ="A ""B""" gives A "B". A quote inside must be doubled, so "A"&"B" is refused as an
  // expression and the caller keeps it as a reference.
  if (!t.empty() && t.front() == '=') t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ')) t.remove_suffix(1);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == '"') {
      // The last quote closes the text and cannot be the second half of a pair; the size test
      // rules that out.
      if (i + 2 >= t.size() || t[i + 1] != '"') return std::nullopt;
      ++i;
    }
    out += t[i];
  }
  return out;
}

std::string Formula(const platform::xml::Node& n) {
  // Literal values, which are in neither kind of reference, give an empty text. Apply then leaves
  // that source unset.
  for (const char* kind : {"numRef", "strRef"})
    if (auto f = Path(n, {kind, "f"})) return f.Text();
  return {};
}

// Nullopt means that there is no chart to make: the text does not parse, or it has no chart
// element or no chart group in its plot area. The first group sets the chart's type, and later
// ones only add series.
std::optional<ChartText> ParseChart(const std::string& text) {
  platform::xml::Document doc;
  if (!doc.LoadText(text) || !doc.DocumentElement()) return std::nullopt;
  const auto chart = Element(doc.DocumentElement(), "chart");
  if (!chart) return std::nullopt;
  ChartText out;
  const auto plot = Element(chart, "plotArea");
  platform::xml::Node group;
  std::string kind;
  for (const auto& e : Elements(plot)) {
    const std::string n = Local(e.Name());
    // The length test asks for something before "Chart", as in barChart.
    if (n.size() > 5 && EndsWith(n, "Chart")) {
      group = e;
      kind = n;
      break;
    }
  }
  if (!group) return std::nullopt;
  // A stock chart's further series stand in a line chart after it, on the same axes; series
  // on the secondary axis, in a group after the first on axes of their own.
  std::vector<std::pair<platform::xml::Node, std::int32_t>> series;
  for (const auto& s : Elements(group, "ser")) series.emplace_back(s, 1);
  // A group's axes, by their ids: a group on the secondary axis has a pair of its own (or a
  // value axis of its own beside the first's category axis, as some programs write it).
  auto axes = [](const platform::xml::Node& g) {
    // The ids are joined in order with a space after each, so 1 and 23 cannot be mistaken for 12
    // and 3.
    std::string ids;
    for (const auto& id : Elements(g, "axId")) ids += AttributeOf(id, "val") + " ";
    return ids;
  };
  const std::string axis = axes(group);
  bool after = false;
  for (const auto& e : Elements(plot)) {
    const std::string n = Local(e.Name());
    if (e == group) {
      after = true;
      continue;
    }
    // Groups after the first count only if they are on other axes, or if they are the further
    // lines of a stock chart. Another kind of group on the primary axes is passed over.
    if (!after || n.size() <= 5 || !EndsWith(n, "Chart")) continue;
    const bool secondary = axes(e) != axis;
    if (secondary || (kind == "stockChart" && n == "lineChart"))
      for (const auto& s : Elements(e, "ser")) series.emplace_back(s, secondary ? 2 : 1);
  }
  // The chart's series order is their order numbers', across the groups.
  std::stable_sort(series.begin(), series.end(), [](const auto& a, const auto& b) {
    // Moving a series to a group on the second axes leaves its order number alone. A group with
    // orders 0 and 2 followed by one with order 1 is therefore read as 0, 1, 2. A missing number
    // counts as 0, and equal numbers keep the order of the document.
    return std::atol(AttributeOf(Element(a.first, "order"), "val").c_str()) <
           std::atol(AttributeOf(Element(b.first, "order"), "val").c_str());
  });
  for (const auto& [s, axis_group] : series) {
    ChartText::One one;
    const auto tx = Element(s, "tx");
    one.nameRef = Path(tx, {"strRef", "f"}).Text();
    if (auto v = Element(tx, "v")) one.name = v.Text();
    // The cached text is used only when there is neither a reference nor a text; with a reference
    // the name comes from the cell.
    if (one.nameRef.empty() && one.name.empty())
      one.name = Path(tx, {"strRef", "strCache", "pt", "v"}).Text();
    // Other programs write a name given as text quoted, as the series formula holds it.
    if (const auto quoted = QuotedText(one.nameRef.empty() ? one.name : one.nameRef)) {
      one.name = *quoted;
      one.nameRef.clear();
    }
    one.categories = Formula(Element(s, kind == "scatterChart" ? "xVal" : "cat"));
    one.values = Formula(Element(s, kind == "scatterChart" ? "yVal" : "val"));
    if (auto d = Element(s, "dLbls")) one.labels = AttributeOf(Element(d, "showVal"), "val") == "1";
    one.axisGroup = axis_group;
    out.series.push_back(std::move(one));
  }
  const std::string grouping = AttributeOf(Element(group, "grouping"), "val");
  const bool hi_low = static_cast<bool>(Element(group, "hiLowLines")),
             up_down = static_cast<bool>(Element(group, "upDownBars"));
  const std::size_t n = out.series.size();
  if (kind == "stockChart") {
    // Counts the series of the stock group itself and not those in out.series. A high-low-close
    // chart with one moving average has four series in all but only three in its group.
    out.type = Elements(group, "ser").size() >= 4 || up_down ? xlchart::StockOHLC : xlchart::StockHLC;
  } else if (kind == "lineChart" && hi_low && n >= 3) {
    // A stock chart written as a line chart, perhaps with further lines (on the one axis): its
    // up-down bars tell the open-high-low-close chart.
    out.type = up_down ? xlchart::StockOHLC : xlchart::StockHLC;
  } else if (kind == "lineChart") {
    bool markers = false;
    // A series counts as having markers unless its symbol is "none", so one that says nothing
    // about its symbol does too. One such series makes the whole chart the type with markers.
    for (const auto& s : Elements(group, "ser"))
      if (AttributeOf(Path(s, {"marker", "symbol"}), "val") != "none") markers = true;
    // 63 and 66 are stacked, 64 and 67 stacked to percent, the higher code of each pair with
    // markers. BuildChart goes by the same codes when it sets the markers.
    out.type = grouping == "stacked"          ? (markers ? 66 : 63)
               : grouping == "percentStacked" ? (markers ? 67 : 64)
                                              : (markers ? xlchart::LineMarkers : xlchart::Line);
  } else if (kind == "barChart") {
    const bool bar = AttributeOf(Element(group, "barDir"), "val") == "bar";
    out.type = grouping == "stacked"          ? (bar ? 58 : 52)
               : grouping == "percentStacked" ? (bar ? 59 : 53)
                                              : (bar ? 57 : 51);
  } else if (kind == "areaChart") {
    out.type = grouping == "stacked" ? 76 : grouping == "percentStacked" ? 77 : xlchart::Area;
  } else if (kind == "pieChart") {
    out.type = xlchart::Pie;
  } else if (kind == "doughnutChart") {
    out.type = -4120;
  } else if (kind == "scatterChart") {
    const std::string style = AttributeOf(Element(group, "scatterStyle"), "val");
    bool lines = false;
    // A series has lines unless its outline is switched off with noFill. Only if that is so for
    // every series is the chart a scatter of points alone.
    for (const auto& s : Elements(group, "ser"))
      if (!Path(s, {"spPr", "ln", "noFill"})) lines = true;
    out.type = !lines ? xlchart::XYScatter : style == "smoothMarker" ? 72 : xlchart::XYScatterLines;
  } else if (kind == "radarChart") {
    out.type = -4151;
  }
  if (const auto title = Element(chart, "title")) {
    out.hasTitle = true;
    // The text of all runs is joined in order, with nothing between paragraphs. A title linked to
    // a cell has no rich text, so hasTitle is set while the text stays empty.
    std::string t;
    for (const auto& p : Elements(Path(title, {"tx", "rich"}), "p"))
      for (const auto& r : Elements(p, "r")) t += Element(r, "t").Text();
    out.title = t;
  }
  // The flag says that the automatic title was removed, so a title element without text of its own
  // does not count, while one with text does.
  if (AttributeOf(Element(chart, "autoTitleDeleted"), "val") == "1")
    out.hasTitle = out.hasTitle && !out.title.empty();
  if (const auto legend = Element(chart, "legend")) {
    out.hasLegend = true;
    const std::string p = AttributeOf(Element(legend, "legendPos"), "val");
    out.legendPosition = p == "t"    ? xlchart::LegendTop
                         : p == "b"  ? xlchart::LegendBottom
                         : p == "l"  ? xlchart::LegendLeft
                         : p == "tr" ? xlchart::LegendCorner
                                     : xlchart::LegendRight;
  }
  // Only the first value axis is read, and the loop ends after it. SecondaryAxes puts its own
  // value axis behind the old ones, so the primary bounds are the ones found.
  for (const auto& ax : Elements(plot, "valAx")) {
    const auto scaling = Element(ax, "scaling");
    const std::string lo = AttributeOf(Element(scaling, "min"), "val"),
                      hi = AttributeOf(Element(scaling, "max"), "val");
    char* end = nullptr;
    if (!lo.empty()) {
      const double d = std::strtod(lo.c_str(), &end);
      // The whole text must be a finite number. "10x" stops before its end and "inf" is not
      // finite, so both leave the bound automatic.
      if (end && *end == '\0' && std::isfinite(d)) out.min = d;
    }
    if (!hi.empty()) {
      const double d = std::strtod(hi.c_str(), &end);
      if (end && *end == '\0' && std::isfinite(d)) out.max = d;
    }
    break;
  }
  return out;
}

// Fills a model chart from what its part says; what the model refuses is left out.
void Apply(Chart& chart, const ChartText& t) {
  // Each setting is tried by itself, so a refused one does not cost those after it: a series whose
  // values the model cannot take still keeps its name and categories. Only the model's own errors
  // are swallowed; others go on to the caller.
  auto attempt = [](auto&& f) {
    try {
      f();
    } catch (const platform::automation::Error&) {
    }
  };
  for (const auto& one : t.series) {
    Ref<Series> s = chart.NewSeries();
    // The "=" makes it a formula the model reads as a reference. A plain name below is passed
    // without it, so that it stays text.
    if (!one.values.empty()) attempt([&] { s->SetValues(Variant("=" + one.values)); });
    if (!one.categories.empty()) attempt([&] { s->SetXValues(Variant("=" + one.categories)); });
    if (!one.nameRef.empty())
      attempt([&] { s->SetName(Variant("=" + one.nameRef)); });
    else if (!one.name.empty())
      attempt([&] { s->SetName(Variant(one.name)); });
    if (one.labels) attempt([&] { s->Set("HasDataLabels", true); });
    if (one.axisGroup == 2) attempt([&] { s->SetAxisGroup(2); });
  }
  attempt([&] { chart.SetChartType(t.type); });
  attempt([&] { chart.SetHasTitle(t.hasTitle); });
  if (t.hasTitle && !t.title.empty()) attempt([&] { chart.ChartTitle()->Set("Text", Variant(t.title)); });
  attempt([&] { chart.SetHasLegend(t.hasLegend); });
  if (t.hasLegend) attempt([&] { chart.Legend()->Set("Position", t.legendPosition); });
  if (t.min) attempt([&] { chart.Axes(xlchart::Value, 1)->Set("MinimumScale", *t.min); });
  if (t.max) attempt([&] { chart.Axes(xlchart::Value, 1)->Set("MaximumScale", *t.max); });
  chart.ClearLog();
}

// A drawing anchor's corner: column and row (0-based) and the offsets in EMU.
double Corner(const platform::xml::Node& marker, bool columns, const Worksheet& ws) {
  // The file counts from 0 and the sheet from 1. Column 2 with an offset of 127000 EMU is the left
  // edge of column 3 plus 10 points. An index beyond the host's grid ends at its last column or
  // row, and a negative offset counts as 0.
  const long index = std::strtol(Element(marker, columns ? "col" : "row").Text().c_str(), nullptr, 10);
  const double offset =
      std::strtod(Element(marker, columns ? "colOff" : "rowOff").Text().c_str(), nullptr) / kEmuPerPoint;
  if (columns)
    return ws.ColumnLeft(static_cast<std::int32_t>(std::clamp<long>(index + 1, 1, MaxColumns))) +
           std::max(0.0, offset);
  return ws.RowTop(static_cast<std::int32_t>(std::clamp<long>(index + 1, 1, MaxRows))) +
         std::max(0.0, offset);
}

void ReadDrawing(PackageReader& pkg, Worksheet& ws, const std::string& drawing, ReadAnchors* read) {
  const auto text = pkg.Read(drawing);
  platform::xml::Document doc;
  if (!text || !doc.LoadText(*text) || !doc.DocumentElement()) return;
  const auto rels = Relations(pkg, drawing);
  std::size_t index = 0;
  for (const auto& anchor : Elements(doc.DocumentElement())) {
    // Counted before any test can skip the element, so the number is the anchor's place among all
    // children of the drawing, pictures and shapes included. It is half of the key in ReadAnchors,
    // and counting only charts would make it point to the wrong anchor.
    const std::size_t at = index++;
    const std::string kind = Local(anchor.Name());
    if (kind != "twoCellAnchor" && kind != "oneCellAnchor" && kind != "absoluteAnchor") continue;
    const auto frame = Element(anchor, "graphicFrame");
    const auto ref = Path(frame, {"graphic", "graphicData", "chart"});
    if (!ref) continue;
    const auto rel = rels.find(AttributeOf(ref, "id"));
    if (rel == rels.end()) continue;
    const auto part = pkg.Read(rel->second.second);
    if (!part) continue;
    const std::optional<ChartText> t = ParseChart(*part);
    if (!t) continue;
    // Made only after the chart part has been read and understood, so an anchor that fails earlier
    // leaves no empty shape on the sheet.
    Ref<Shape> shape = chartdetail::NewShape(ws, xlchart::ShapeChart);
    const std::string name = AttributeOf(Path(frame, {"nvGraphicFramePr", "cNvPr"}), "name");
    if (!name.empty()) shape->SetName(name);
    if (kind == "twoCellAnchor") {
      const auto from = Element(anchor, "from"), to = Element(anchor, "to");
      shape->left = Corner(from, true, ws);
      shape->top = Corner(from, false, ws);
      // This anchor has no size of its own: the size is the distance between its corners at the
      // sheet's present column widths. Corners in the wrong order give 0 and not a negative width.
      shape->width = std::max(0.0, Corner(to, true, ws) - shape->left);
      shape->height = std::max(0.0, Corner(to, false, ws) - shape->top);
    } else {
      const auto ext = Element(anchor, "ext");
      if (kind == "oneCellAnchor") {
        shape->left = Corner(Element(anchor, "from"), true, ws);
        shape->top = Corner(Element(anchor, "from"), false, ws);
      } else {
        const auto pos = Element(anchor, "pos");
        // An absolute anchor gives its position in EMU from the sheet's corner, so 1270000 is 100
        // points. A missing value reads as 0.
        shape->left = std::max(0.0, std::strtod(AttributeOf(pos, "x").c_str(), nullptr) / kEmuPerPoint);
        shape->top = std::max(0.0, std::strtod(AttributeOf(pos, "y").c_str(), nullptr) / kEmuPerPoint);
      }
      // The extent comes straight from the file and is held between 0 and a million points.
      shape->width =
          std::clamp(std::strtod(AttributeOf(ext, "cx").c_str(), nullptr) / kEmuPerPoint, 0.0, 1e6);
      shape->height =
          std::clamp(std::strtod(AttributeOf(ext, "cy").c_str(), nullptr) / kEmuPerPoint, 0.0, 1e6);
    }
    Ref<Chart> chart = MakeRef<Chart>(nullptr, "");
    shape->SetChart(chart);
    Apply(*chart, *t);
    // A chart the model cannot write again (its series drawn from names, constants ...) is
    // written as the file had it, while it stays so.
    if (read) (*read)[{drawing, at}] = Drawable(*chart) ? nullptr : shape.get();
  }
}

}  // namespace

// Lets Written in carried_xml.h ask the same question as WriteSheetCharts. A chart goes out either
// through the library or as the anchor that stands for it; if the two tests differed, it could be
// written twice or not at all.
bool ChartWritable(Chart& chart) { return Drawable(chart); }

void ReadCharts(PackageReader& pkg, Workbook& wb,
                const std::vector<std::pair<std::string, std::string>>& sheetParts, ReadAnchors* read) {
  for (const auto& [name, part] : sheetParts) {
    Ref<Worksheet> ws = wb.FindSheet(name);
    // The cell reader takes a chart sheet for an empty worksheet; it becomes a chart sheet again.
    auto empty = [](const Worksheet& sheet) {
      // Goes column by column and stops at the first one that holds a cell.
      for (std::int32_t c = 1; c <= MaxColumns; ++c)
        if (!sheet.Store().ColumnCells(c).empty()) return false;
      return true;
    };
    // A workbook has to keep a sheet, so the last one is not removed. In that case, or if the
    // sheet holds cells, ws stays set and the chart is read onto that worksheet as an embedded
    // one.
    if (ws && part.find("chartsheets/") != std::string::npos && wb.SheetList().size() > 1 && empty(*ws)) {
      wb.RemoveSheet(*ws);
      // Clearing ws sends the loop below down the path for chart sheets.
      ws = nullptr;
    }
    for (const auto& [id, rel] : Relations(pkg, part)) {
      // Comparing the end alone accepts the type under different namespace addresses. The slash
      // keeps "vmlDrawing" out.
      if (!EndsWith(rel.first, "/drawing")) continue;
      if (ws) {
        ReadDrawing(pkg, *ws, rel.second, read);
        continue;
      }
      // Here no worksheet of that name exists, and unless the part is a chart sheet there is
      // nothing to attach the drawing to.
      if (part.find("chartsheets/") == std::string::npos) continue;
      // A chart sheet: its drawing holds the one chart.
      const auto text = pkg.Read(rel.second);
      platform::xml::Document doc;
      if (!text || !doc.LoadText(*text) || !doc.DocumentElement()) continue;
      const auto drawing_rels = Relations(pkg, rel.second);
      for (const auto& anchor : Elements(doc.DocumentElement())) {
        const auto ref = Path(Element(anchor, "graphicFrame"), {"graphic", "graphicData", "chart"});
        const auto target = drawing_rels.find(AttributeOf(ref, "id"));
        // AttributeOf takes the null node of an anchor without a chart and gives an empty id, so
        // the lookup above may run before ref is tested.
        if (!ref || target == drawing_rels.end()) continue;
        const auto chart_part = pkg.Read(target->second.second);
        const std::optional<ChartText> t = chart_part ? ParseChart(*chart_part) : std::nullopt;
        // An anchor whose chart cannot be read is passed over and the next one tried. The first
        // that can be read becomes the sheet's chart and ends the loop.
        if (!t) continue;
        try {
          // The name is checked before the chart is made, so a refused name leaves no half-added
          // chart sheet behind.
          chartdetail::CheckChartSheetName(wb, name, nullptr);
        } catch (const platform::automation::Error&) {
          break;  // a name the workbook cannot take
        }
        Ref<Chart> chart = MakeRef<Chart>(&wb, name);
        chartdetail::AddChartSheet(wb, chart, name, nullptr);
        Apply(*chart, *t);
        break;
      }
    }
  }
}

}  // namespace platform::host::files
