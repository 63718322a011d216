// Moving what a sheet carries along with the cells when cells, rows or columns are inserted or
// deleted, so that a save writes it where the cells went.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "carried.h"
#include "carried_xml.h"
#include "charts.h"
#include "files_internal.h"
#include "platform/automation/convert.h"
#include "platform/host/address.h"
#include "platform/host/chart.h"
#include "platform/host/detail/formula.h"
#include "platform/host/workbook_files.h"
#include "platform/system/paths.h"

namespace platform::host {
namespace files {
using namespace carrying;

namespace {

// Merged ranges move with their cells; one the shift cuts in two (the band of cells that move
// holds part of it across) is left out, as is one pushed off the grid, and a save names them.
// One that lost its cells, or all but one, is gone with them.
void ShiftMerges(CarriedSheet& c, const detail::CellShift& s) {
  if (c.merges.empty()) return;
  std::vector<Rect> kept;
  std::size_t cut = 0;
  for (Rect r : c.merges) {
    const std::int32_t across_lo = s.vertical ? r.left : r.top, across_hi = s.vertical ? r.right : r.bottom;
    const std::int32_t along_hi = s.vertical ? r.bottom : r.right;
    const bool crosses = across_lo <= s.bandHi && across_hi >= s.bandLo;
    const bool inside = across_lo >= s.bandLo && across_hi <= s.bandHi;
    if (crosses && !inside && along_hi >= s.at) {
      ++cut;
      continue;
    }
    if (!detail::AdjustRect(r, s)) {
      if (s.insert) ++cut;
      continue;
    }
    if (r.top != r.bottom || r.left != r.right) kept.push_back(r);
  }
  if (cut) AddLoss(c.lost, {"merged range cut by moved cells", "merged ranges cut by moved cells", cut});
  c.merges = std::move(kept);
  SetMergesElement(c);
}

// Hyperlinks move with their cells and go with deleted ones; the element is left empty when
// none is left.
void ShiftHyperlinks(CarriedSheet::Element& e, const detail::CellShift& s) {
  pugi::xml_document doc;
  if (!doc.load_buffer(e.xml.data(), e.xml.size())) return;
  auto root = doc.document_element();
  bool any = false;
  for (auto h = root.first_child(); h;) {
    const auto next = h.next_sibling();
    if (h.type() == pugi::node_element && Local(h.name()) == "hyperlink") {
      auto ref_attr = h.attribute("ref");
      if (const auto ref = FileRef(ref_attr.value())) {
        Rect r = *ref;
        if (!detail::AdjustRect(r, s)) {
          root.remove_child(h);
          h = next;
          continue;
        }
        ref_attr.set_value(CellsRef(r).c_str());
      }
      any = true;
    }
    h = next;
  }
  if (!any) {
    e.xml.clear();
    return;
  }
  struct Out : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
      text.append(static_cast<const char*>(data), size);
    }
  } out;
  root.print(out, "", pugi::format_raw);
  e.xml = std::move(out.text);
}

// Outline levels of whole lines move with the lines; a deleted line's goes with it.
void ShiftOutlines(std::map<std::int32_t, CarriedSheet::Outline>& lines, const detail::CellShift& s,
                   std::int32_t max) {
  if (lines.empty()) return;
  std::map<std::int32_t, CarriedSheet::Outline> moved;
  for (const auto& [line, outline] : lines) {
    std::int64_t to = line;
    if (line >= s.at) {
      if (s.insert)
        to += s.count;
      else if (line < std::int64_t{s.at} + s.count)
        continue;
      else
        to -= s.count;
    }
    if (to <= max) moved.emplace(static_cast<std::int32_t>(to), outline);
  }
  lines = std::move(moved);
}

}  // namespace

// What a sheet carries that stands on it for the user: drawings the model did not read
// (pictures, shapes), comments, merged cells, hyperlinks and tables.
bool carrying::SheetCarriesItems(const Worksheet& ws) {
  const CarriedSheet& sheet = *ws.carried;
  if (!sheet.anchors.empty()) return true;
  for (const auto& e : sheet.elements)
    if (e.name == "mergeCells" || e.name == "hyperlinks" || e.name == "tableParts" ||
        e.name == "legacyDrawing" || e.name == "oleObjects" || e.name == "controls" || e.name == "picture")
      return true;
  for (const auto& r : sheet.relations)
    if (EndsWith(r.type, "/comments")) return true;
  return false;
}

// Moves what a sheet carries by cell or column with an insert or delete: the value metadata
// of cells (a deleted cell's goes with it), and the widths of columns beyond the grid, which
// whole columns inserted or deleted push along as a grid of the file format's width would. A
// width pushed past the format's last column is lost, and a save names it; one pulled back
// into the grid becomes the column's width.
void carrying::ShiftCarriedItems(Worksheet& ws, const detail::CellShift& s) {
  CarriedSheet& c = *ws.carried;
  ShiftMerges(c, s);
  for (auto& e : c.elements)
    if (e.name == "hyperlinks") ShiftHyperlinks(e, s);
  c.elements.erase(std::remove_if(c.elements.begin(), c.elements.end(),
                                  [](const auto& e) { return e.name == "hyperlinks" && e.xml.empty(); }),
                   c.elements.end());
  const bool whole = s.bandLo == 1 && s.bandHi == (s.vertical ? MaxColumns : MaxRows);
  if (whole) ShiftOutlines(s.vertical ? c.rows : c.columns, s, s.vertical ? MaxRows : MaxColumns);
  if (!c.valueMetadata.empty()) {
    std::map<std::pair<std::int32_t, std::int32_t>, CarriedSheet::ValueMetadata> moved;
    for (auto& [at, meta] : c.valueMetadata) {
      Rect r{at.first, at.second, at.first, at.second};
      if (detail::AdjustRect(r, s)) moved.emplace(std::pair{r.top, r.left}, std::move(meta));
    }
    c.valueMetadata = std::move(moved);
  }
  if (s.vertical || s.bandLo != 1 || s.bandHi != MaxRows || c.wideColumns.empty()) return;
  // Every column beyond the grid lies past the columns inserted or deleted.
  std::map<std::int32_t, double> moved;
  std::size_t lost = 0;
  for (const auto& [column, width] : c.wideColumns) {
    const std::int64_t to = std::int64_t{column} + (s.insert ? s.count : -s.count);
    if (to > LargeGridColumns)
      ++lost;
    else if (to <= MaxColumns)
      ws.SetColumnWidth(static_cast<std::int32_t>(to), width);
    else
      moved.emplace(static_cast<std::int32_t>(to), width);
  }
  c.wideColumns = std::move(moved);
  if (lost) AddLoss(c.lost, {"column width beyond the grid", "column widths beyond the grid", lost});
}

}  // namespace files
}  // namespace platform::host
