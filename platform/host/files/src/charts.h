// Charts in workbook files: embedded charts and chart sheets written with libxlsxwriter's
// chart calls, and read back from the package's drawing and chart parts.
#pragma once

#include <xlsxwriter.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "package.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host::files {

// A chart as the library was given it, in the order it numbers the chart parts: each series'
// values reference (as the part holds it) and axis group.
struct WrittenChart {
  std::vector<std::pair<std::string, std::int32_t>> series;
};

// The sheet's chart shapes, each at its place and size. Charts without a series drawn from
// the sheets (no series, or only constants) cannot be written and are left out.
void WriteSheetCharts(lxw_workbook* book, lxw_worksheet* sheet, Worksheet& ws,
                      std::vector<WrittenChart>& written);
// The workbook's chart sheets, after its worksheets.
void WriteChartSheets(lxw_workbook* book, Workbook& wb, std::vector<WrittenChart>& written);

// Whether a chart written has a series on the secondary axis.
bool HasSecondarySeries(const std::vector<WrittenChart>& written);
// The written chart parts (read by `written`) with the series on the secondary axis, which the
// library puts on the primary one, in a chart group of their own on a second pair of axes: a
// category axis not shown and a value axis on the right. After the stock chart groups.
void WriteSecondaryAxes(PackageReader& written, const std::vector<WrittenChart>& charts,
                        std::map<std::string, std::string>& entries);

// The charts of the package's sheets ((sheet name, its part) in the workbook's order) into the model: chart
// shapes on worksheets, chart sheets for chart sheet parts. A chart the model cannot take is skipped. Drawing
// anchors that became model charts, by (drawing part, element index): null for a chart the model writes
// again, the shape for one it cannot write (whose anchor stands in for it).
using ReadAnchors = std::map<std::pair<std::string, std::size_t>, const Shape*>;

// `read` gets the drawing anchors that became model charts.
void ReadCharts(PackageReader& pkg, Workbook& wb,
                const std::vector<std::pair<std::string, std::string>>& sheetParts,
                ReadAnchors* read = nullptr);

// Whether the chart can be written: it has a series drawn from the sheets.
bool ChartWritable(Chart& chart);

// Whether a save of the workbook writes a stock chart.
bool WritesStockChart(Workbook& wb);
// The written chart parts (read by `written`) whose stock charts the library wrote as line
// charts with high-low lines, as stock charts: the price series (three, or four with up-down
// bars) in a stock chart and any further series in a line chart on the same axes.
void WriteStockChartGroups(PackageReader& written, std::map<std::string, std::string>& entries);

}  // namespace platform::host::files
