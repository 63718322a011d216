// The table colours of a portfolio workbook: the position rows by their kind (their first three
// columns read at once), the value cells, the journal's deal rows, the lines of the sheet
// "Total", the last conditional format of each table cell, and the number formats laid again
// over every portfolio.
#include <span>
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "trace.h"
#include "walk.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Width asked of RangePortfolioGroup and of each row painted below, so the two stay in step when
// this number changes.
constexpr std::int32_t kTableColumns = 17;
// Compared exactly with the text of a row's second column: ten spaces mark a row painted in the
// common colours, nine or eleven do not.
const std::string kTenSpaces(10, ' ');

// The value cells of a portfolio: the row two below the first row of its LineMoney, across it.
Ref<ph::Range> ValueCells(ph::Worksheet& sheet, const std::string& name) {
  // The offset counts from the first row of the named range: a LineMoney starting in row 1 gives
  // the cells of row 3, from its first column to its last.
  Ref<ph::Range> money = sheet.Range(Variant(name + "LineMoney"));
  return sheet.Range(Variant(money->Cells(1, 1)->Offset(2, 0)),
                     Variant(money->Cells(1, money->Columns()->Count())->Offset(2, 0)));
}

// Tests for Empty alone, so a cell holding a zero-length text counts as filled.
bool Filled(const Variant& value) { return !value.IsEmpty(); }

}  // namespace

// Recolours the font of the last conditional format of each cell in the range. Earlier formats of
// the same cell keep their font, and a cell without any is passed over.
void CPortfolio::PortfolioFormatConditions(ph::Range& range) {
  TracedProcedure frame(ErrHandler(), Trace("PortfolioFormatConditions"));
  frame.Step([&] {
    const std::int32_t colour = TickerForeColorM();
    const std::int32_t n = range.Count();
    for (std::int32_t i = 1; i <= n; ++i) {
      Ref<ph::FormatConditions> conditions = range.Item(i)->FormatConditions();
      const std::int32_t count = conditions->Count();
      // The formats count from 1, so the count is also the index of the last one; with a count of
      // 0 there is no item to ask for.
      if (count > 0) conditions->Item(count)->Font()->SetColor(Variant(colour));
    }
  });
  frame.Exit();
}

// Takes each portfolio sheet in two steps, first its table, then its value cells. A step that
// returns false ends the whole walk, so the portfolios after it stay untouched.
void CPortfolio::AllPortfolio_FormatConditions(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("AllPortfolio_FormatConditions"));
  PortfolioWalk walk;
  if (!BeginWalk(*this, frame, workbook, walk)) return frame.Exit();
  for (const std::string& name : walk.sheets) {
    if (!frame.Step([&] {
          Ref<ph::Range> table = RangePortfolioGroup(workbook.Name(), name, 1, kTableColumns);
          // A portfolio for which no table range comes back is skipped here and the walk goes on;
          // Portfolio_color_Table raises an error for the same case.
          if (table) PortfolioFormatConditions(*table);
        }))
      return;
    if (!frame.Step([&] {
          Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(name));
          PortfolioFormatConditions(*ValueCells(*sheet, name));
        }))
      return;
  }
  EndWalk(frame, workbook, walk);
  frame.Exit();
}

// Paints one portfolio in a fixed sequence: table rows, value cells, the sheet "Total", then the
// journal. The first step fetches the ranges the later ones use, so nothing is painted when it
// fails.
void CPortfolio::Portfolio_color_Table(ph::Workbook& workbook, const std::string& sheet_name) {
  TracedProcedure frame(ErrHandler(), Trace("Portfolio_color_Table"));
  const std::string book = workbook.Name();
  Ref<ph::Range> table;
  Ref<ph::Worksheet> sheet;
  std::int32_t rows = 0;
  Variant kinds;  // columns 1 to 3 of the table, read at once
  frame.Step([&] {
    table = RangePortfolioGroup(book, sheet_name, 1, kTableColumns);
    // Raised inside the step so that a missing table goes through the error trap before its rows
    // are counted.
    if (!table) pa::RaiseError(pa::errnum::ObjectNotSet);
    rows = table->Rows()->Count();
    sheet = workbook.Worksheets()->Item(Variant(sheet_name));
    sheet->Select();
    // One read of rows by three cells replaces three reads per row. The loop looks the result up
    // by row and column, both from 1, matching the table's own cell numbers.
    kinds = sheet->Range(Variant(table->Cells(1, 1)), Variant(table->Cells(rows, 3)))->Value();
  });
  if (frame.Aborted() || !kinds.IsArray()) return frame.Exit();
  for (std::int32_t i = 1; i <= rows; ++i) {
    const bool going = frame.Step([&] {
      Ref<ph::Range> row = sheet->Range(Variant(table->Cells(i, 1)), Variant(table->Cells(i, kTableColumns)));
      const pa::SafeArray& cells = kinds.Array();
      const Variant& group = cells.Get(i, 1);
      const Variant& symbol = cells.Get(i, 2);
      // This branch does not leave the step. If the third column is filled as well, the code below
      // paints the row again and its colours win.
      if (Filled(group) && Filled(symbol) && pa::CStr(symbol) == kTenSpaces) {
        PortfolioInteriorColor(*row, CommonBackColor());
        PortfolioFontColor(*row, CommonForeColor());
      }
      const Variant& third = cells.Get(i, 3);
      // Returns from this row's step alone; the loop goes on with the next row.
      if (!(Filled(group) && Filled(symbol) && Filled(third))) return;
      // A symbol row hides its group, date, side and underlying; a holding row its group and
      // symbol: the font takes the fill colour.
      const bool symbol_row = pa::CStr(third) == "1";
      PortfolioInteriorColor(*row, GroupBackColor());
      PortfolioFontColor(*row, symbol_row ? GroupForeColor() : TickerForeColorP());
      static constexpr std::int32_t kSymbolHidden[] = {1, 3, 6, 8};
      static constexpr std::int32_t kHoldingHidden[] = {1, 2};
      const std::span<const std::int32_t> hidden = symbol_row ? std::span<const std::int32_t>(kSymbolHidden)
                                                              : std::span<const std::int32_t>(kHoldingHidden);
      // Has to follow the painting of the whole row, which would otherwise give these cells a
      // visible font again. On a symbol row columns 1, 3, 6 and 8 vanish into the fill, on a
      // holding row 1 and 2.
      for (std::int32_t column : hidden) PortfolioFontColor(*table->Cells(i, column), GroupBackColor());
    });
    if (!going) return;
  }
  frame.Step([&] {
    Ref<ph::Range> values = ValueCells(*sheet, sheet_name);
    PortfolioInteriorColor(*values, GroupBackColor());
    PortfolioFontColor(*values, TickerForeColorP());
  });
  // Runs for each portfolio painted, so a walk over three portfolios paints the sheet "Total"
  // three times with the same result.
  frame.Step([&] { Portfolio_color_Table_Total(workbook); });
  frame.Step([&] {
    const std::string journal_name = sheet_name + kJournalKey;
    Ref<ph::Worksheet> journal = workbook.Worksheets()->Item(Variant(journal_name));
    journal->Select();
    // Counted from the top of the range named like the journal: with its titles in row 1, the
    // first deal row is row 3.
    Ref<ph::Range> first = journal->Range(Variant(journal_name))->Cells(3, 1);
    const std::string last = GotoLastCell(book, journal_name, first->Address(false, false));
    if (last.empty()) return;
    Ref<ph::Range> end = journal->Range(Variant(last));
    // A journal whose last used cell lies in its first deal row stays as it is.
    if (end->Row() <= first->Row()) return;
    Ref<ph::Range> deals = journal->Range(Variant(first), Variant(end));
    PortfolioInteriorColor(*deals, GroupBackColor());
    PortfolioFontColor(*deals, TickerForeColorP());
  });
  frame.Exit();
}

// Paints the lines between the title row and the summary row of "Total". Both are found by their
// defined names, so the painted area follows as lines are added or removed.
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
    // Starts two rows below the titles and stops one row above the summary: with titles in row 1
    // and the summary in row 7, rows 3 to 6 are painted.
    Ref<ph::Range> lines =
        sheet->Range(Variant(titles->Cells(1, 1)->Offset(2, 0)),
                     Variant(summary->Cells(1, summary->Columns()->Count())->Offset(-1, 0)));
    PortfolioInteriorColor(*lines, GroupBackColor());
    PortfolioFontColor(*lines, TickerForeColorP());
  });
  // The third column gets its own font colour after the lines as a whole; in the opposite order
  // the line colour would overwrite it.
  frame.Step([&] {
    Ref<ph::Range> third = sheet->Range(Variant(titles->Cells(1, 1)->Offset(2, 2)),
                                        Variant(summary->Cells(1, 1)->Offset(-1, 2)));
    PortfolioFontColor(*third, TotalForeColor());
  });
  frame.Exit();
}

void CPortfolio::AllPortfolio_color_Table(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("AllPortfolio_color_Table"));
  PortfolioWalk walk;
  if (!BeginWalk(*this, frame, workbook, walk)) return frame.Exit();
  for (const std::string& name : walk.sheets)
    if (!frame.Step([&] { Portfolio_color_Table(workbook, name); })) return;
  EndWalk(frame, workbook, walk);
  frame.Exit();
}

// Lays the formats over the value cells and the table of each portfolio, then once over "Total",
// after the loop, since that sheet is shared by them all.
void CPortfolio::AllPortfolio_NumberFormat(ph::Workbook& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("AllPortfolio_NumberFormat"));
  PortfolioWalk walk;
  if (!BeginWalk(*this, frame, workbook, walk)) return frame.Exit();
  const std::string book = workbook.Name();
  for (const std::string& name : walk.sheets) {
    if (!frame.Step([&] {
          Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(name));
          WorksheetNumberFormat(book, name, ValueCells(*sheet, name)->Address(false, false), "M");
        }))
      return;
    if (!frame.Step([&] {
          Ref<ph::Worksheet> sheet = workbook.Worksheets()->Item(Variant(name));
          // The table's area runs from the cell just below the first title to the last cell
          // GotoLastCell finds from there.
          const std::string first =
              sheet->Range(Variant(name + "LineTitle"))->Cells(1, 1)->Offset(1, 0)->Address(false, false);
          const std::string last = GotoLastCell(book, name, first);
          WorksheetNumberFormat(book, name, std::string(first).append(":").append(last), "");
        }))
      return;
  }
  frame.Step([&] {
    Ref<ph::Worksheet> total = workbook.Worksheets()->Item(Variant("Total"));
    Ref<ph::Range> titles = total->Range(Variant("LineTitleTotal"));
    Ref<ph::Range> summary = total->Range(Variant("TotalTotal"));
    // The area starts in the second column, two rows below the titles, and ends one row below the
    // summary's last cell. Titles from A1 and a summary in A7:M7 give "B3:M8".
    const std::string from = titles->Cells(1, 1)->Offset(2, 1)->Address(false, false);
    const std::string to = summary->Cells(summary->Rows()->Count(), summary->Columns()->Count())
                               ->Offset(1, 0)
                               ->Address(false, false);
    WorksheetNumberFormat(book, "Total", from + ":" + to, "M");
  });
  EndWalk(frame, workbook, walk);
  frame.Exit();
}

}  // namespace hdvo
