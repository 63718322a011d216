// The sheet "Total": one block of three rows per portfolio between two title rows and the
// summary row, whose formulas add the blocks up through the add-in's SumTotalTotal.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Text the host keeps as it stands, never as a formula or number.
Variant Literal(const std::string& text) { return Variant("'" + text); }

}  // namespace

// Does nothing when a sheet of that name exists in any case, a chart sheet included, so it can be
// called before each creation.
void CPortfolio::CreateSheetTotal(const std::string& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("CreateSheetTotal"));
  bool exists = false;
  frame.Step([&] { exists = !SheetNamed(WorkbookNamed(workbook), "Total").empty(); });
  // An aborted lookup leaves `exists` false, which alone would let the method go on and add a
  // sheet.
  if (exists || frame.Aborted()) return frame.Exit();
  frame.Step([&] {
    ph::Workbook& book = WorkbookNamed(workbook);
    // The argument is the sheet to insert before, so the new sheet becomes the first worksheet.
    Ref<ph::Worksheet> sheet = book.Worksheets()->Add(Variant(book.Worksheets()->Item(Variant(1))));
    sheet->SetName("Total");
  });
  // Three template rows land on rows 1 to 3: the two title rows and, directly below them, the
  // summary row of a sheet without portfolios.
  frame.Step([&] { myCopyRange(workbook, "Total", "A30:M32", "A1:M3"); });
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = WorkbookNamed(workbook).Worksheets()->Item(Variant("Total"));
    // Only the first pair spells out its type; the loop deduces the list's element type from it,
    // and the other braces convert to that.
    for (const auto& [column, width] :
         {std::pair{"B:B", 10}, {"D:D", 10}, {"E:E", 10}, {"F:F", 11}, {"G:G", 11}})
      sheet->Range(Variant(column))->SetColumnWidth(Variant(width));
  });
  frame.Exit();
}

// Puts a new block where the summary row stands, which moves the summary down three rows. The two
// amounts are a rate: with 2 EUR against 3 $, 500 EUR count as 500 x 3 / 2 = 750 $.
void CPortfolio::AddInTotalPortfolioTotal(const std::string& workbook, const std::string& name,
                                          const std::string& totalCurrency,
                                          const std::string& portfolioCurrency,
                                          const std::string& totalAmount,
                                          const std::string& portfolioAmount) {
  TracedProcedure frame(ErrHandler(), Trace("AddInTotalPortfolioTotal"));
  Ref<ph::Worksheet> sheet;
  std::string at;
  frame.Step([&] {
    sheet = WorkbookNamed(workbook).Worksheets()->Item(Variant("Total"));
    // The address is taken as text before the copy. With the summary in row 3 it is $A$3:$M$3 and
    // still means the new block afterwards, while the name TotalTotal has moved on to row 6.
    at = sheet->Range(Variant("TotalTotal"))->Address();
  });
  frame.Step([&] { myCopyRange(workbook, "Total", "A33:M35", at); });
  frame.Step([&] {
    // The range is one row high, but `Cells` counts from its first cell, so row 2 reaches the
    // block's second line.
    Ref<ph::Range> block = sheet->Range(Variant(at));
    block->Cells(1, 1)->SetValue(Literal(name));
    block->Cells(1, 2)->SetValue(Literal(portfolioCurrency));
    block->Cells(2, 2)->SetValue(Literal(totalCurrency));
    // The amounts arrive as typed text, so they are entered in the user's regional form, where a
    // decimal comma may be right.
    block->Cells(1, 3)->SetFormulaLocal(Variant(portfolioAmount));
    block->Cells(2, 3)->SetFormulaLocal(Variant(totalAmount));
    // Ten links fill columns D to M with the portfolio's named cells: for P1, D gets =P1IM and M
    // gets =P1PG.
    for (std::int32_t k = 0; k < 10; ++k)
      block->Cells(1, 4 + k)->SetFormulaLocal(Variant("=" + name + kValueKeys[k]));
  });
  frame.Exit();
}

// Repaints the Total sheet, the portfolio's sheet and its journal. It selects each in turn and
// leaves the journal active, so a caller that cares about the active sheet must restore it.
void CPortfolio::ChangeTitle_Total(ph::Workbook& workbook, const std::string& name) {
  TracedProcedure frame(ErrHandler(), Trace("ChangeTitle_Total"));
  auto paint = [&](ph::Range& range, std::int32_t fill, std::int32_t font) {
    range.Interior()->SetColor(Variant(fill));
    range.Font()->SetColor(Variant(font));
  };
  const std::int32_t title_fill = TitlePortfolioBackColor(), title_font = TitlePortfolioForeColor();
  const std::int32_t total_fill = GroupBackColor(), total_font = TotalForeColor();
  frame.Step([&] {
    Ref<ph::Worksheet> total = workbook.Worksheets()->Item(Variant("Total"));
    total->Select();
    paint(*total->Range(Variant("LineTitleTotal")), title_fill, title_font);
    paint(*total->Range(Variant("TotalTotal")), total_fill, total_font);
  });
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(name));
    sheet->Select();
    // The range names are the portfolio's name followed by a key, such as P1LineTitle; a sheet
    // without these names fails this step.
    for (const char* key : {"LineTitle", "LineMoney", "LineParam"})
      paint(*sheet->Range(Variant(name + key)), title_fill, title_font);
    paint(*sheet->Range(Variant(name + "Total")), total_fill, total_font);
  });
  frame.Step([&] {
    Ref<ph::Worksheet> journal = workbook.Worksheets()->Item(Variant(name + kJournalKey));
    journal->Select();
    Ref<ph::Range> title = journal->Range(Variant(name + kJournalKey));
    paint(*title, title_fill, title_font);
    // The row directly below the journal's title, in the same columns: A1:I1 gives A2:I2.
    paint(*title->Offset(1, 0), total_fill, total_font);
  });
  frame.Exit();
}

void CPortfolio::ChangeTitle_TotalAllPortfolio(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("ChangeTitle_TotalAllPortfolio"));
  std::string active;
  std::vector<std::string> sheets;
  bool any = false;
  frame.Step([&] {
    // Remembered by name because every repaint below changes the selection.
    active = workbook.ActiveSheet() ? workbook.ActiveSheet()->Name() : std::string();
    // A property that is absent or cannot be read comes back as "", which counts as no portfolios,
    // just like "0".
    const std::string count = GetProperty(workbook.Name(), "kolPortfolio");
    any = !count.empty() && count != "0";
    if (any) sheets = PresentPortfolioSheets(*this, workbook);
  });
  if (!any || frame.Aborted()) return frame.Exit();
  // The list holds only entries whose sheet and journal exist, so one renamed sheet does not stop
  // the others. A step that answers false ends the method at once.
  for (const std::string& sheet : sheets)
    if (!frame.Step([&] { ChangeTitle_Total(workbook, sheet); })) return;
  frame.Step([&] { workbook.Worksheets()->Item(Variant(active))->Select(); });
  frame.Exit();
}

// Rewrites the summary formulas over the present blocks, so it has to run after a block has been
// added or removed.
void CPortfolio::EditTotalTotal(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("EditTotalTotal"));
  frame.Step([&] {
    Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant("Total"));
    sheet->Select();
    Ref<ph::Range> summary = sheet->Range(Variant("TotalTotal"));
    Ref<ph::Range> titles = sheet->Range(Variant("LineTitleTotal"));
    // With titles in row 1 and the summary in row 6, the range is rows 3 to 4; the block's third
    // row, 5, stays out. A second portfolio moves the summary to 9 and the end to 7. Without
    // portfolios the summary is in row 3, which gives 3 to 1.
    const std::int32_t first = titles->Row() + 2;
    const std::int32_t last = summary->Row() - 2;
    // No portfolio line: the range would run back into the title rows.
    if (last < first) return;
    const std::string prefix = XLA_XLS();
    Ref<ph::Range> keys = sheet->Range(Variant(sheet->Cells(first, summary->Column())),
                                       Variant(sheet->Cells(last, summary->Column())));
    // Columns D to L when the summary starts in A: j = 4 gives 1 + 4 - 1 = 4. Column M gets no
    // sum.
    for (std::int32_t j = 4; j <= 12; ++j) {
      const std::int32_t column = summary->Column() + j - 1;
      Ref<ph::Range> values =
          sheet->Range(Variant(sheet->Cells(first, column)), Variant(sheet->Cells(last, column)));
      // Gives for instance =Holdivo.xla!SumTotalTotal($A$3:$A$4,$D$3:$D$4). `SetFormula` takes the
      // comma as separator whatever the regional settings, which `SetFormulaLocal` would not.
      summary->Cells(1, j)->SetFormula(
          Variant("=" + prefix + "SumTotalTotal(" + keys->Address() + "," + values->Address() + ")"));
    }
  });
  frame.Exit();
}

}  // namespace hdvo
