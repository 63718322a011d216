// The file text the carried parts share: reading what a save carries, moving it with inserts,
// naming what a save drops and writing it back all speak of relationships, cell references
// and merged ranges in the same words.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carried.h"
#include "charts.h"
#include "files_internal.h"
#include "platform/automation/convert.h"
#include "platform/host/chart.h"
#include "platform/host/detail/formula.h"

namespace platform::host::files::carrying {

inline constexpr std::string_view kRelationshipNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kDrawingType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
inline constexpr const char* kDrawingContent = "application/vnd.openxmlformats-officedocument.drawing+xml";
inline constexpr const char* kVbaType = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";

inline std::string_view Local(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

inline std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A relationship target as a part name, relative to the part holding the relationship.
inline std::string Resolve(const std::string& from, const std::string& target) {
  if (target.empty()) return {};
  std::string path = target.front() == '/' ? target.substr(1) : std::string(FolderName(from)) + "/" + target;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    const std::string piece =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      if (!pieces.empty()) pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : pieces) out += (out.empty() ? "" : "/") + p;
  return out;
}

inline std::string RelsName(const std::string& part) {
  const auto folder = FolderName(part);
  return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" +
         std::string(BaseName(part)) + ".rels";
}

inline void AddLoss(std::vector<CarriedLoss>& list, CarriedLoss loss) {
  for (auto& l : list)
    if (l.one == loss.one) {
      l.count += loss.count;
      return;
    }
  list.push_back(std::move(loss));
}

// The span of the sheetData element in a sheet part ([begin, end)), or nullopt.
inline std::optional<std::pair<std::size_t, std::size_t>> SheetDataSpan(std::string_view part) {
  for (std::size_t at = part.find("sheetData"); at != std::string_view::npos;
       at = part.find("sheetData", at + 9)) {
    const std::size_t open = part.rfind('<', at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = part.substr(open + 1, at - open - 1);
    if (!prefix.empty() &&
        (prefix.back() != ':' || prefix.find_first_of("/<> \t\r\n") != std::string_view::npos))
      continue;
    const std::size_t after = at + 9;
    if (after >= part.size() || (part[after] != '>' && part[after] != '/' && part[after] != ' ')) continue;
    const std::size_t gt = part.find('>', after);
    if (gt == std::string_view::npos) return std::nullopt;
    if (part[gt - 1] == '/') return std::make_pair(open, gt + 1);
    const std::string close = "</" + std::string(prefix) + "sheetData>";
    const std::size_t end = part.find(close, gt);
    if (end == std::string_view::npos) return std::nullopt;
    return std::make_pair(open, end + close.size());
  }
  return std::nullopt;
}

inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A block as a sheet part's ref names it: both corners, even for whole lines ("A1:B1048576").
inline std::string CellsRef(const Rect& r) {
  // Letters of a column of the file format's grid, which may be wider than the host's.
  auto letters = [](std::int32_t column) {
    std::string out;
    for (; column > 0; column = (column - 1) / 26)
      out.insert(out.begin(), static_cast<char>('A' + (column - 1) % 26));
    return out;
  };
  std::string first = letters(r.left) + std::to_string(r.top);
  if (r.top == r.bottom && r.left == r.right) return first;
  return first + ":" + letters(r.right) + std::to_string(r.bottom);
}

// A cell or block as a sheet part names it ("B2", "$A$1:C3"), on the file format's grid, which
// may be larger than the host's; corners in either order. Nullopt for anything else.
inline std::optional<Rect> FileRef(std::string_view text) {
  auto corner = [&](std::int64_t& row, std::int64_t& column) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    column = 0;
    std::size_t letters = 0;
    while (!text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) && letters < 4) {
      column = column * 26 + (std::toupper(static_cast<unsigned char>(text.front())) - 'A' + 1);
      text.remove_prefix(1);
      ++letters;
    }
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    row = 0;
    std::size_t digits = 0;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) && digits < 8) {
      row = row * 10 + (text.front() - '0');
      text.remove_prefix(1);
      ++digits;
    }
    return letters && digits && column <= LargeGridColumns && row >= 1 && row <= LargeGridRows;
  };
  std::int64_t r1, c1, r2, c2;
  if (!corner(r1, c1)) return std::nullopt;
  r2 = r1, c2 = c1;
  if (!text.empty() && text.front() == ':') {
    text.remove_prefix(1);
    if (!corner(r2, c2)) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  return Rect{static_cast<std::int32_t>(std::min(r1, r2)), static_cast<std::int32_t>(std::min(c1, c2)),
              static_cast<std::int32_t>(std::max(r1, r2)), static_cast<std::int32_t>(std::max(c1, c2))};
}

// The sheet's mergeCells element as its merged ranges say (none without a merged range).
inline void SetMergesElement(CarriedSheet& c) {
  auto& list = c.elements;
  const auto at =
      std::find_if(list.begin(), list.end(), [](const auto& e) { return e.name == "mergeCells"; });
  if (c.merges.empty()) {
    if (at != list.end()) list.erase(at);
    return;
  }
  std::string xml =
      "<mergeCells xmlns=\"" + std::string(kMainNs) + "\" count=\"" + std::to_string(c.merges.size()) + "\">";
  for (const Rect& r : c.merges) xml += "<mergeCell ref=\"" + CellsRef(r) + "\"/>";
  xml += "</mergeCells>";
  if (at != list.end())
    at->xml = std::move(xml);
  else
    list.push_back({"mergeCells", std::move(xml), true, true});
}

inline bool SameValue(const platform::automation::Variant& a, const platform::automation::Variant& b) {
  using platform::automation::VarType;
  if (a.IsNumber() && b.IsNumber())
    return a.Type() == b.Type() && platform::automation::CDbl(a) == platform::automation::CDbl(b);
  if (a.Type() != b.Type()) return false;
  if (a.IsString()) return a.AsString() == b.AsString();
  if (a.Type() == VarType::Boolean) return a.AsBoolean() == b.AsBoolean();
  if (a.IsError()) return a.AsErrorCode() == b.AsErrorCode();
  return a.IsEmpty() && b.IsEmpty();
}

// Whether a carried anchor is written for the shape's chart, which the model cannot write.
inline bool StandsIn(const Worksheet& ws, const Shape* shape) {
  if (!ws.carried || ws.cellsShifted) return false;
  for (const auto& a : ws.carried->anchors)
    if (a.standsFor == shape) return true;
  return false;
}

// Whether the anchor goes into the saved drawing: it is none of the model's, or it stands for a
// chart of the model that is still there and still cannot be written.
inline bool Written(const Worksheet& ws, const CarriedSheet::Anchor& a) {
  if (!a.standsFor) return true;
  for (const auto& shape : ws.shapes)
    if (shape.get() == a.standsFor) return shape->HasChart() && !ChartWritable(*shape->ChartRef());
  return false;
}

// What a sheet carries that stands on it for the user, and how inserts and deletes move it:
// installed as the worksheet's hooks when a file is read.
bool SheetCarriesItems(const Worksheet& ws);
void ShiftCarriedItems(Worksheet& ws, const detail::CellShift& s);

}  // namespace platform::host::files::carrying
