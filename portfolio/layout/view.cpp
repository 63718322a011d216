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

// Whether the workbook has a worksheet of that name, ignoring case.
bool HasWorksheet(ph::Workbook& workbook, const std::string& name) {
  Ref<ph::Sheets> sheets = workbook.Worksheets();
  for (std::int32_t i = 1; i <= sheets->Count(); ++i)
    if (SameText(Ref<ph::Worksheet>(sheets->Item(Variant(i)))->Name(), name)) return true;
  return false;
}

// Each portfolio's sheet and journal, then "Total": `own` on each, a step of `frame` each;
// `check` before a portfolio's two sheets may end the walk (false). The sheet active at the
// start is selected again after a full walk.
template <class Check, class Own>
void WalkSheets(CPortfolio& portfolio, common::TracedProcedure& frame, ph::Workbook& workbook, Check check, Own own) {
  PortfolioWalk walk;
  if (!BeginWalk(portfolio, frame, workbook, walk)) return;
  for (const std::string& name : walk.sheets) {
    bool go_on = true;
    if (!frame.Step([&] { go_on = check(name); }) || !go_on) return;
    for (const TitledSheet& at : {TitledSheet{name, name + "LineTitle"}, {name + kJournalKey, name + kJournalKey}})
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
  WalkSheets(
      portfolio, frame, workbook,
      [&](const std::string& name) {
        if (HasWorksheet(workbook, name)) return true;
        portfolio.myBreak(113);
        return false;
      },
      [&](ph::Range& title) {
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
  WalkSheets(
      *this, frame, workbook, [](const std::string&) { return true; },
      [&](ph::Range& title) {
        title.Cells(title.Rows()->Count() + 1, title.Columns()->Count() + 1)->Select();
        ActiveWindow(*this)->SetFreezePanes(pa::CBool(freeze));
        title.Cells(1, 1)->Select();
      });
  frame.Exit();
}

void CPortfolio::IncludeAllZoom(const Variant& zoom, ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeAllZoom"));
  WalkSheets(
      *this, frame, workbook, [](const std::string&) { return true; },
      [&](ph::Range&) { ActiveWindow(*this)->SetZoom(zoom); });
  frame.Exit();
}

}  // namespace hdvo
