// Range colours and the number formats of a range's rows, the two ways every coloured or
// formatted area of a portfolio workbook is laid: each a whole range, or a column of the rows,
// at a time (what cell by cell would give, in far fewer trips to the grid).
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
  frame.Step([&] { range.Font()->SetColor(Variant(colour)); });
  frame.Exit();
}

void CPortfolio::PortfolioInteriorColor(ph::Range& range, std::int32_t colour) {
  TracedProcedure frame(ErrHandler(), Trace("PortfolioInteriorColor"));
  frame.Step([&] { range.Interior()->SetColor(Variant(colour)); });
  frame.Exit();
}

void CPortfolio::WorksheetNumberFormat(const std::string& workbook, const std::string& sheet,
                                       const std::string& address, const std::string& kind) {
  TracedProcedure frame(ErrHandler(), Trace("WorksheetNumberFormat"));
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(workbook).Worksheets()->Item(Variant(sheet));
    Ref<ph::Range> range = ws->Range(Variant(address));
    const std::string format = State().PortfolioNumberFormat;
    const std::int32_t rows = range->Rows()->Count();
    const std::int32_t columns = range->Columns()->Count();
    if (rows < 1) return;
    // Columns `first` to `last` of every row, counted from the range's top-left cell.
    auto columns_of_rows = [&](std::int32_t first, std::int32_t last, const std::string& text) {
      ws->Range(Variant(range->Cells(1, first)), Variant(range->Cells(rows, last)))
          ->SetNumberFormat(Variant(text));
    };
    if (kind == "M") {
      if (columns > 1) columns_of_rows(1, columns - 1, format);
      columns_of_rows(columns, columns, format + "%");
    } else {
      for (std::int32_t c : {2, 7, 9, 11, 12, 13, 14}) columns_of_rows(c, c, format);
      columns_of_rows(15, 15, format + "%");
    }
  });
  frame.Exit();
}

}  // namespace hdvo
