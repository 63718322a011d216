// The colours and number formats that creation lays on a portfolio workbook: range colours cell
// by cell, the lines of the sheet "Total", and the number formats of a range's rows. Panes and
// zoom are left as the host has them.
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

void CPortfolio::Portfolio_color_Table_Total(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("Portfolio_color_Table_Total"));
  Ref<ph::Worksheet> sheet;
  Ref<ph::Range> titles;
  Ref<ph::Range> summary;
  frame.Step([&] {
    sheet = workbook.Worksheets()->Item(Variant("Total"));
    sheet->Select();
    titles = sheet->Range(Variant("LineTitleTotal"));
    summary = sheet->Range(Variant("TotalTotal"));
  });
  if (frame.Aborted()) return;
  frame.Step([&] {
    Ref<ph::Range> lines = sheet->Range(Variant(titles->Cells(1, 1)->Offset(2, 0)),
                                        Variant(summary->Cells(1, summary->Columns()->Count())->Offset(-1, 0)));
    PortfolioInteriorColor(*lines, GroupBackColor());
    PortfolioFontColor(*lines, TickerForeColorP());
  });
  frame.Step([&] {
    Ref<ph::Range> third = sheet->Range(Variant(titles->Cells(1, 1)->Offset(2, 2)),
                                        Variant(summary->Cells(1, 1)->Offset(-1, 2)));
    PortfolioFontColor(*third, TotalForeColor());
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
        for (std::int32_t c : {7, 8, 9, 11, 12, 13, 14}) range->Cells(i, c)->SetNumberFormat(Variant(format));
        range->Cells(i, 15)->SetNumberFormat(Variant(format + "%"));
      }
    }
  });
  frame.Exit();
}

// Panes stay as the host has them until the layout settings take them over.
void CPortfolio::IncludeFreeze(const std::string& /*setting*/, ph::Workbook& /*workbook*/) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeFreeze"));
  frame.Exit();
}

// The zoom stays as the host has it until the layout settings take it over.
void CPortfolio::IncludeAllZoom(const std::string& /*setting*/, ph::Workbook& /*workbook*/) {
  TracedProcedure frame(ErrHandler(), Trace("IncludeAllZoom"));
  frame.Exit();
}

}  // namespace hdvo
