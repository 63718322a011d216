// Range colours cell by cell and the number formats of a range's rows, the two ways every
// coloured or formatted area of a portfolio workbook is laid.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"

namespace hdvo {

namespace ph = platform::host;

void CPortfolio::PortfolioFontColor(ph::Range& range, std::int32_t colour) {
  TracedProcedure frame(ErrHandler(), Trace("PortfolioFontColor"));
  frame.Step([&] {
    const std::int32_t n = range.Count();
    for (std::int32_t i = 1; i <= n; ++i) range.Item(i)->Font()->SetColor(Variant(colour));
  });
  frame.Exit();
}

void CPortfolio::PortfolioInteriorColor(ph::Range& range, std::int32_t colour) {
  TracedProcedure frame(ErrHandler(), Trace("PortfolioInteriorColor"));
  frame.Step([&] {
    const std::int32_t n = range.Count();
    for (std::int32_t i = 1; i <= n; ++i) range.Item(i)->Interior()->SetColor(Variant(colour));
  });
  frame.Exit();
}

void CPortfolio::WorksheetNumberFormat(const std::string& workbook, const std::string& sheet,
                                       const std::string& address, const std::string& kind) {
  TracedProcedure frame(ErrHandler(), Trace("WorksheetNumberFormat"));
  frame.Step([&] {
    Ref<ph::Range> range = WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet))->Range(Variant(address));
    const std::string format = State().PortfolioNumberFormat;
    const std::int32_t rows = range->Rows()->Count();
    const std::int32_t columns = range->Columns()->Count();
    for (std::int32_t i = 1; i <= rows; ++i) {
      if (kind == "M") {
        for (std::int32_t c = 1; c < columns; ++c) range->Cells(i, c)->SetNumberFormat(Variant(format));
        range->Cells(i, columns)->SetNumberFormat(Variant(format + "%"));
      } else {
        for (std::int32_t c : {2, 7, 9, 11, 12, 13, 14}) range->Cells(i, c)->SetNumberFormat(Variant(format));
        range->Cells(i, 15)->SetNumberFormat(Variant(format + "%"));
      }
    }
  });
  frame.Exit();
}

}  // namespace hdvo
