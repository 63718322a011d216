#include "walk.h"

#include "hdvo/cportfolio.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"

namespace hdvo {

namespace ph = platform::host;

bool BeginWalk(CPortfolio& portfolio, common::TracedProcedure& frame, ph::Workbook& workbook, PortfolioWalk& walk) {
  bool any = false;
  frame.Step([&] {
    Ref<ph::Worksheet> active = workbook.ActiveSheet();
    walk.active = active ? active->Name() : std::string();
    const std::string count = portfolio.GetProperty(workbook.Name(), "kolPortfolio");
    any = !count.empty() && count != "0";
    if (any) walk.sheets = PortfolioSheets(workbook);
  });
  return any && !frame.Aborted();
}

void EndWalk(common::TracedProcedure& frame, ph::Workbook& workbook, const PortfolioWalk& walk) {
  frame.Step([&] { workbook.Worksheets()->Item(Variant(walk.active))->Select(); });
}

}  // namespace hdvo
