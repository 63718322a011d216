// What a save drops of what the file read held, named for the user before the save goes on.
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

// What a carried element is, for the loss line when cells moved.
CarriedLoss PlacedLoss(std::string_view name) {
  // The nouns carry no article, because Phrase puts "a", "an" or a count in front of them.
  if (name == "mergeCells") return {"set of merged cells", "sets of merged cells"};
  if (name == "hyperlinks") return {"set of hyperlinks", "sets of hyperlinks"};
  if (name == "dataValidations") return {"set of data validation rules", "sets of data validation rules"};
  if (name == "legacyDrawing") return {"set of comments", "sets of comments"};
  if (name == "tableParts") return {"set of tables", "sets of tables"};
  if (name == "rowBreaks" || name == "colBreaks") return {"set of page breaks", "sets of page breaks"};
  if (name == "autoFilter") return {"autofilter", "autofilters"};
  // An element without a phrase of its own is named by its tag in quotes: oleObjects becomes "a
  // 'oleObjects' element", since the quote mark counts as no vowel in Phrase.
  return {std::string("'") + std::string(name) + "' element",
          std::string("'") + std::string(name) + "' elements"};
}

std::string Phrase(const CarriedLoss& l) {
  // A count other than one takes the plural and no article: count 2 of merged cells gives "2 sets
  // of merged cells".
  if (l.count != 1) return std::to_string(l.count) + " " + l.many;
  if (l.one.rfind("the ", 0) == 0) return l.one;
  // The 'x' stands in for the first letter of an empty text: front() may not be called on one, and
  // strchr would find a null character at the end of its vowel list.
  const char c = l.one.empty() ? 'x' : l.one.front();
  return (std::strchr("aeiou", c) ? "an " : "a ") + l.one;
}

// Whether every series of the chart is on the secondary axis, which the file cannot draw
// without a series on the primary one: such a chart is saved on the primary axis.
bool AllSecondary(Chart& chart) {
  const auto& list = chart.SeriesList();
  // all_of holds for an empty list, so a chart without series has to be ruled out first.
  return !list.empty() &&
         std::all_of(list.begin(), list.end(), [](const auto& s) { return s->AxisGroup() == 2; });
}

}  // namespace

bool KeepsMacros(const std::string& target) {
  // Compares the end of the name without regard to case. The tail itself must be given in lower
  // case, as the target's characters alone are lowered: "Book.XLSX" matches ".xlsx".
  auto ends = [&](std::string_view tail) {
    // A name shorter than the tail would make the unsigned index below wrap around.
    if (target.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(target[target.size() - tail.size() + i])) != tail[i])
        return false;
    return true;
  };
  return !ends(".xlsx");
}

// Lists the workbook's own losses first, then one phrase per sheet, then the chart sheets. The
// conditions for moved cells mirror those by which CarryInto leaves content out, so the two must
// change together.
std::vector<std::string> SaveLossPhrases(Workbook& wb, const std::string& target) {
  std::vector<std::string> out;
  // One phrase per sheet: "a pivot table and 2 sets of merged cells of Data".
  auto add = [&](const std::vector<CarriedLoss>& list, const std::string& where) {
    if (list.empty()) return;
    // Losses of the workbook have no place to name, so each becomes a phrase of its own.
    if (where.empty()) {
      for (const auto& l : list) out.push_back(Phrase(l));
      return;
    }
    std::string one;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Three losses join as "a, b and c": a comma before the second, "and" before the last.
      if (i) one += i + 1 == list.size() ? " and " : ", ";
      one += Phrase(list[i]);
    }
    out.push_back(one + where);
  };
  if (wb.carried) {
    add(wb.carried->lost, "");
    if (wb.carried->vba && !KeepsMacros(target))
      out.push_back("the VBA project (a .xlsx file holds no macros; save as .xlsm)");
  }
  for (const auto& ws : wb.SheetList()) {
    const std::string where = " of " + ws->Name();
    std::vector<CarriedLoss> list;
    if (ws->carried) {
      // A copy: the losses found below depend on the target's state now and must not pile up in
      // the sheet when the question is asked again.
      list = ws->carried->lost;
      if (ws->cellsShifted) {
        // An autofilter that has since been turned off is no loss, since the user removed it.
        for (const auto& e : ws->carried->elements)
          if (e.placed && !e.moves && !(e.name == "autoFilter" && !ws->AutoFilterRange()))
            AddLoss(list, PlacedLoss(e.name));
        // An anchor that stands for a chart of the model is not counted here; the loop over the
        // shapes below judges that chart.
        const auto drawn =
            static_cast<std::size_t>(std::count_if(ws->carried->anchors.begin(), ws->carried->anchors.end(),
                                                   [](const auto& a) { return !a.standsFor; }));
        if (drawn) AddLoss(list, {"picture, shape or chart", "pictures, shapes and charts", drawn});
        if (!ws->carried->formulas.empty())
          AddLoss(list, {"unreadable formula", "unreadable formulas", ws->carried->formulas.size()});
        if (!ws->carried->names.empty())
          AddLoss(list, {"defined name the host cannot hold", "defined names the host cannot hold",
                         ws->carried->names.size()});
      }
    }
    // Runs for sheets without carried content too, as a chart may have been made after the file
    // was read or in a new workbook. A chart that cannot be written is no loss while its anchor
    // from the file stands in for it.
    for (const auto& shape : ws->shapes) {
      if (shape->HasChart() && !ChartWritable(*shape->ChartRef()) && !StandsIn(*ws, shape.get()))
        AddLoss(list, {"chart without a series drawn from the sheets",
                       "charts without a series drawn from the sheets"});
      if (shape->HasChart() && ChartWritable(*shape->ChartRef()) && AllSecondary(*shape->ChartRef()))
        AddLoss(list, {"secondary axis of a chart with no series on the primary one",
                       "secondary axes of charts with no series on the primary one"});
    }
    add(list, where);
  }
  for (const auto& slot : wb.ChartSheetList())
    if (slot.chart && !ChartWritable(*slot.chart))
      out.push_back("the chart sheet " + slot.chart->Name() + " (no series drawn from the sheets)");
  return out;
}

}  // namespace files

// Joins the phrases into one text such as "drops a pivot table of Data and the VBA project ...",
// or gives an empty text when nothing is dropped.
std::string SaveLosses(Workbook& workbook, const std::string& fileName) {
  const std::vector<std::string> phrases =
      files::SaveLossPhrases(workbook, platform::system::MapPath(fileName));
  if (phrases.empty()) return {};
  std::string out = "drops ";
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (i) out += i + 1 == phrases.size() ? " and " : ", ";
    out += phrases[i];
  }
  return out;
}

bool IsSourceFile(const Workbook& workbook, const std::string& fileName) {
  // A workbook that was not read from a file has no source to be compared with.
  if (!workbook.carried || workbook.carried->source.empty()) return false;
  const std::string mapped = platform::system::MapPath(fileName);
  struct stat a {
  }, b{};
  // Device and inode numbers tell the same file under two spellings or through a link. If either
  // file cannot be found, for instance because the target does not exist yet, the mapped paths are
  // compared as text.
  if (::stat(mapped.c_str(), &a) == 0 && ::stat(workbook.carried->source.c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return mapped == workbook.carried->source;
}

}  // namespace platform::host
