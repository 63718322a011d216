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

// Whether the workbook has a worksheet of that name, ignoring case.
bool HasWorksheet(platform::host::Workbook& workbook, const std::string& name);

// Message 113 for a portfolio whose sheet or journal is missing (renamed or deleted), naming
// it. While a command holds a MissingSheetNotice the message is shown once, however many walks
// of that command meet the same or another missing sheet.
void TellMissingSheet(CPortfolio& portfolio, const std::string& sheet);
class MissingSheetNotice {
 public:
  MissingSheetNotice();
  ~MissingSheetNotice();
  MissingSheetNotice(const MissingSheetNotice&) = delete;
  MissingSheetNotice& operator=(const MissingSheetNotice&) = delete;
};

}  // namespace hdvo
