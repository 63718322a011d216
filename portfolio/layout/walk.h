// The walk over every portfolio of a workbook that the layout procedures share: the sheet active
// at the start, and the portfolios' sheet names in the order the workbook's state lists them,
// none when its count is empty or "0".
#pragma once

#include <string>
#include <vector>

#include "common/traced_procedure.h"
#include "platform/host/fwd.h"

namespace hdvo {

class CPortfolio;

struct PortfolioWalk {
  std::string active;               // the name of the sheet active at the start
  std::vector<std::string> sheets;  // the portfolios' sheets
};

// Fills `walk` in a step of `frame`; false when the workbook holds no portfolio (nothing is to
// be touched) or the step was aborted.
bool BeginWalk(CPortfolio& portfolio, common::TracedProcedure& frame, platform::host::Workbook& workbook,
               PortfolioWalk& walk);
// Selects the sheet that was active at the start again, among the workbook's worksheets.
void EndWalk(common::TracedProcedure& frame, platform::host::Workbook& workbook, const PortfolioWalk& walk);

}  // namespace hdvo
