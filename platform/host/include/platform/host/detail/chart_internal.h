// What the chart sources share: the property tables of the chart parts and the helpers that
// place charts in workbooks and sheets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/chart.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace platform::host::chartdetail {

struct PropertyDef {
  std::string name;
  Variant value;  // the default; its type is the type the property is stored in
};
struct ChildDef {
  std::string name;
  ChartPart::Kind kind;
};
struct PartMembers {
  const char* className;
  std::vector<PropertyDef> properties;
  std::vector<ChildDef> children;
};
const PartMembers& MembersOf(ChartPart::Kind kind);

// A series source as a formula shows it ("Prices!$E$2:$E$61", "{1,2}", "" for none).
std::string ReferenceText(const Series::Source& s);

// A new shape on the sheet, named after its kind ("Chart 1", "Rectangle 2").
Ref<Shape> NewShape(Worksheet& sheet, std::int32_t type);

// The tabs of a workbook in order: worksheets and chart sheets.
struct Tab {
  Ref<Worksheet> sheet;
  Ref<Chart> chart;
};
std::vector<Tab> TabOrder(Workbook& wb);
std::string NextChartSheetName(Workbook& wb);
void CheckChartSheetName(Workbook& wb, std::string_view name, const Chart* self);
void AddChartSheet(Workbook& wb, const Ref<Chart>& chart, const std::string& name, const Worksheet* before);
// Takes the chart out of its chart sheet slot or its shape (which goes).
void Unplace(Chart& chart);

}  // namespace platform::host::chartdetail
