// Conditional formats of a sheet part, which the reader takes from the part's text itself.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carried.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/xml/document.h"
#include "read_internal.h"

namespace platform::host::files::reading {

using namespace platform::automation;

// Conditional formats of a sheet part. liborcus 0.17 loses its place in the sheet after a
// conditional format it passes on, so it skips them and they are read here: only the
// conditionalFormatting elements, found in the text, are parsed.
std::vector<std::string> ConditionElements(std::string_view part) {
  std::vector<std::string> elements;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = part.find("conditionalFormatting", pos);
    if (hit == std::string_view::npos) break;
    pos = hit + 21;
    const std::size_t open = part.rfind('<', hit);
    if (open == std::string_view::npos ||
        part.substr(open + 1, hit - open - 1).find_first_of("/> \t") != std::string_view::npos)
      continue;  // not a start tag
    const std::string prefix(part.substr(open + 1, hit - open - 1));
    const std::string end = "</" + prefix + "conditionalFormatting>";
    const std::size_t close = part.find(end, pos);
    if (close == std::string_view::npos) break;
    pos = close + end.size();
    elements.emplace_back(part.substr(open, pos - open));
  }
  return elements;
}

void ReadConditions(Worksheet& ws, const std::vector<std::string>& elements, const Extras& extras) {
  std::vector<std::pair<long, Ref<FormatCondition>>> found;  // by priority
  for (const std::string& text : elements) {
    platform::xml::Document doc;
    if (!doc.LoadText(text)) continue;
    const auto element = doc.DocumentElement();
    std::vector<Rect> areas;
    const std::string sqref = Attr(element, "sqref");
    for (std::size_t start = 0; start < sqref.size();) {
      std::size_t stop = sqref.find(' ', start);
      if (stop == std::string::npos) stop = sqref.size();
      if (auto ref = ParseReference(sqref.substr(start, stop - start), xl::A1); ref && ref->sheet.empty())
        areas.insert(areas.end(), ref->areas.begin(), ref->areas.end());
      start = stop + 1;
    }
    if (areas.empty()) continue;
    for (const auto& rule : Children(element, "cfRule")) {
      const std::string type = Attr(rule, "type");
      std::int32_t kind = 0, op = 0;
      if (type == "expression")
        kind = xl::Expression;
      else if (type == "cellIs") {
        kind = xl::CellValue;
        static const std::pair<const char*, std::int32_t> ops[] = {{"between", xl::Between},
                                                                   {"notBetween", xl::NotBetween},
                                                                   {"equal", xl::Equal},
                                                                   {"notEqual", xl::NotEqual},
                                                                   {"greaterThan", xl::Greater},
                                                                   {"lessThan", xl::Less},
                                                                   {"greaterThanOrEqual", xl::GreaterEqual},
                                                                   {"lessThanOrEqual", xl::LessEqual}};
        const std::string o = Attr(rule, "operator");
        for (const auto& [name, value] : ops)
          if (o == name) op = value;
        if (!op) continue;
      } else {
        // colour scales, data bars, icon sets and the like: the model has none
        files::NoteSheetLoss(ws, {"unsupported conditional format", "unsupported conditional formats"});
        continue;
      }
      const auto formulas = Children(rule, "formula");
      if (formulas.empty()) continue;
      const std::string f1 = "=" + formulas[0].Text();
      const std::string f2 = formulas.size() > 1 ? "=" + formulas[1].Text() : std::string();
      Ref<FormatCondition> fc = MakeRef<FormatCondition>(areas, kind, op, f1, f2);
      fc->sheet = &ws;
      const std::string dxf = Attr(rule, "dxfId");
      if (!dxf.empty()) {
        const auto i = static_cast<std::size_t>(std::strtoul(dxf.c_str(), nullptr, 10));
        if (i < extras.dxfs.size()) {
          fc->fontColor = extras.dxfs[i].fontColor;
          fc->fontBold = extras.dxfs[i].bold;
          fc->interiorColor = extras.dxfs[i].interiorColor;
        }
      }
      found.emplace_back(std::strtol(Attr(rule, "priority").c_str(), nullptr, 10), fc);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [priority, fc] : found) ws.Conditions().push_back(fc);
}

}  // namespace platform::host::files::reading
