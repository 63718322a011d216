// The view of every portfolio sheet, journal and "Total": fitted columns, panes frozen below
// and right of the title range, and the window zoom.
#include <string>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"
#include "walk.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// A sheet of the walk and the defined name of its title range.
struct TitledSheet {
  std::string sheet;
  std::string title;
};

// Activates and selects the sheet; its title range.
Ref<ph::Range> Enter(ph::Workbook& workbook, const TitledSheet& at) {
  Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(at.sheet));
  sheet->Activate();
  sheet->Select();
  return sheet->Range(Variant(at.title));
}

Ref<ph::Window> ActiveWindow(CPortfolio& portfolio) {
  Ref<ph::Window> window = portfolio.App().ActiveWindow();
  if (!window) pa::RaiseError(pa::errnum::ObjectNotSet);
  return window;
}

// Each portfolio's sheet and journal, then "Total": `own` on each, a step of `frame` each. A
// portfolio whose sheet or journal is missing (renamed or deleted) is told (message 113) and
// passed over, so the others, a portfolio just created among them, are still laid out. The
// sheet active at the start is selected again after a full walk.
template <class Own>
void WalkSheets(CPortfolio& portfolio, common::TracedProcedure& frame, ph::Workbook& workbook, Own own) {
  PortfolioWalk walk;
  if (!BeginWalk(portfolio, frame, workbook, walk)) return;
  for (const std::string& name : walk.sheets) {
    bool present = true;
    if (!frame.Step([&] {
          present = HasWorksheet(workbook, name) && HasWorksheet(workbook, name + kJournalKey);
          if (!present) TellMissingSheet(portfolio, name);
        }))
      return;
    if (!present) continue;
    for (const TitledSheet& at :
         {TitledSheet{name, name + "LineTitle"}, {name + kJournalKey, name + kJournalKey}})
      if (!frame.Step([&] { own(*Enter(workbook, at)); })) return;
  }
  if (!frame.Step([&] { own(*Enter(workbook, {"Total", "LineTitleTotal"})); })) return;
  EndWalk(frame, workbook, walk);
}

// Fits the title columns of each sheet of the walk, or with `written` only those of the named
// portfolios' sheets and journals and of "Total". The other sheets are still entered as the
// whole walk enters them, so the active sheet and the messages stay the same either way.
void FitColumns(CPortfolio& portfolio, ph::Workbook& workbook, const std::vector<std::string>* written) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeAutoFit"));
  auto fits = [written](const std::string& sheet) {
    if (!written || SameText(sheet, "Total")) return true;
    for (const std::string& name : *written)
      if (SameText(sheet, name) || SameText(sheet, name + kJournalKey)) return true;
    return false;
  };
  WalkSheets(portfolio, frame, workbook, [&](ph::Range& title) {
    if (fits(title.Worksheet()->Name())) title.EntireColumn()->AutoFit();
  });
  frame.Exit();
}

}  // namespace

void CPortfolio::IncludeAutoFit(ph::Workbook& workbook) { FitColumns(*this, workbook, nullptr); }

void CPortfolio::IncludeAutoFit(ph::Workbook& workbook, const std::vector<std::string>& written) {
  FitColumns(*this, workbook, &written);
}

void CPortfolio::IncludeFreeze(const Variant& freeze, ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeFreeze"));
  WalkSheets(*this, frame, workbook, [&](ph::Range& title) {
    title.Cells(title.Rows()->Count() + 1, title.Columns()->Count() + 1)->Select();
    ActiveWindow(*this)->SetFreezePanes(pa::CBool(freeze));
    title.Cells(1, 1)->Select();
  });
  frame.Exit();
}

void CPortfolio::IncludeAllZoom(const Variant& zoom, ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeAllZoom"));
  WalkSheets(*this, frame, workbook, [&](ph::Range&) { ActiveWindow(*this)->SetZoom(zoom); });
  frame.Exit();
}

}  // namespace hdvo
