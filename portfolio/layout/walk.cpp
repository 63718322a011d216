/*
 * Supplies the shared start and end of a walk over the portfolio sheets, and the report of a
 * missing one. BeginWalk records the active sheet and the sheets to visit, and EndWalk selects the
 * recorded sheet again, both as steps of the caller's frame. The report is limited by state common
 * to the whole program: a count of live MissingSheetNotice objects and a flag that the message was
 * given.
 */
#include "walk.h"

#include "hdvo/cportfolio.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"

namespace hdvo {

namespace ph = platform::host;

bool BeginWalk(CPortfolio& portfolio, common::TracedProcedure& frame, ph::Workbook& workbook,
               PortfolioWalk& walk) {
  bool any = false;
  frame.Step([&] {
    Ref<ph::Worksheet> active = workbook.ActiveSheet();
    walk.active = active ? active->Name() : std::string();
    const std::string count = portfolio.GetProperty(workbook.Name(), "kolPortfolio");
    any = !count.empty() && count != "0";
    if (any) walk.sheets = PresentPortfolioSheets(portfolio, workbook);
  });
  // The step can be aborted after `any` became true, while the sheets were being listed, so both
  // are tested.
  return any && !frame.Aborted();
}

namespace {

// The commands run on the host's one thread, one at a time.
int notice_scopes = 0;
bool notice_told = false;

}  // namespace

MissingSheetNotice::MissingSheetNotice() {
  // Only the outermost notice clears the flag; a nested one leaves it, so the message is not
  // repeated.
  if (notice_scopes++ == 0) notice_told = false;
}

MissingSheetNotice::~MissingSheetNotice() { --notice_scopes; }

void TellMissingSheet(CPortfolio& portfolio, const std::string& sheet) {
  if (notice_scopes > 0 && notice_told) return;
  notice_told = true;
  // A name edited to thousands of characters is shown by its start.
  constexpr std::size_t kShown = 64;
  portfolio.myBreak(113, sheet.size() <= kShown ? sheet : sheet.substr(0, kShown) + "...");
}

bool HasWorksheet(ph::Workbook& workbook, const std::string& name) {
  Ref<ph::Sheets> sheets = workbook.Worksheets();
  for (std::int32_t i = 1; i <= sheets->Count(); ++i)
    if (SameText(Ref<ph::Worksheet>(sheets->Item(Variant(i)))->Name(), name)) return true;
  return false;
}

void EndWalk(common::TracedProcedure& frame, ph::Workbook& workbook, const PortfolioWalk& walk) {
  frame.Step([&] { workbook.Worksheets()->Item(Variant(walk.active))->Select(); });
}

}  // namespace hdvo
