// The portfolio's journal sheet: one row per booked deal under two title rows, kept sorted by
// group, symbol and date, with the commissions summed in I2; and the last used cell of a sheet.
#include <cmath>
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "deal_values.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

void CPortfolio::AddTranzTable(const std::string& myWorkbookName, const std::string& mySheet,
                               const Variant& myTikker, const Variant& myDate, const Variant& myTime,
                               const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                               const Variant& myGroupName, const Variant& myActive, const std::string& myBuySell,
                               bool Ignore_CallPut) {
  TracedProcedure frame(ErrHandler(), Trace("AddTranzTable"));
  const std::string journal_name = mySheet + kJournalKey;
  Ref<ph::Worksheet> journal;
  Ref<ph::Range> title;
  Ref<ph::Range> row;
  frame.Step([&] {
    journal = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(journal_name));
    title = journal->Range(Variant(journal_name));
  });
  if (frame.Aborted()) return;
  frame.Step([&] {
    const std::string last = GotoLastCell(myWorkbookName, journal_name, title->Cells(1, 1)->Address(false, false));
    row = title->Offset(journal->Range(Variant(last))->Row(), 0);
  });
  if (frame.Aborted()) return;
  frame.Step([&] { myCopyRange(myWorkbookName, journal_name, "A13:I13", row->Address(false, false)); });
  frame.Step([&] { row->Cells(1, 1)->SetValue(Literal(pa::CStr(myGroupName))); });
  frame.Step([&] { row->Cells(1, 3)->SetValue(DealDateTime(myDate, myTime)); });
  frame.Step([&] { row->Cells(1, 2)->SetValue(Variant("'" + pr::UCase(pa::CStr(myTikker)))); });
  frame.Step([&] { row->Cells(1, 4)->SetValue(Variant("'" + myBuySell)); });
  frame.Step([&] { row->Cells(1, 5)->SetValue(Literal(pa::CStr(myActive))); });
  frame.Step([&] { row->Cells(1, 6)->SetValue(Variant(pa::CDbl(myNumber))); });
  frame.Step([&] { row->Cells(1, 7)->SetValue(Variant(Round4(pa::CDbl(myPrice)))); });
  frame.Step([&] {
    const std::string kind = pa::CStr(myActive);
    const bool option = kind == TWP("J3") || kind == TWP("J4");
    const double amount = pa::CDbl(myNumber) * pa::CDbl(myPrice);
    row->Cells(1, 8)->SetValue(Variant(option && !Ignore_CallPut ? amount * 100 : amount));
  });
  frame.Step([&] { row->Cells(1, 9)->SetValue(Variant(pa::CDbl(myCommission))); });
  frame.Step([&] {
    Ref<ph::Range> block = journal->Range(Variant(title->Cells(1, 1)->Offset(2, 0)),
                                          Variant(row->Cells(1, row->Columns()->Count())));
    ph::SortOptions sort;
    sort.key1 = block->Columns()->Item(1);
    sort.key2 = block->Columns()->Item(2);
    sort.key3 = block->Columns()->Item(3);
    sort.header = ph::xl::Guess;
    block->Sort(sort);
    const std::int32_t width = title->Columns()->Count();
    const std::string first = block->Cells(1, width)->Address(false, false);
    const std::string last = block->Cells(block->Rows()->Count(), width)->Address(false, false);
    title->Cells(1, width)->Offset(1, 0)->SetFormula(Variant("=SUM(" + first + ":" + last + ")"));
  });
  frame.Step([&] { App().ActiveWorkbook()->Worksheets()->Item(Variant(mySheet))->Select(); });
  frame.Exit();
}

std::string CPortfolio::GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                                     const std::string& myAddress) {
  TracedProcedure frame(ErrHandler(), Trace("GotoLastCell"));
  std::string result;
  std::string book_name;
  std::string sheet_name;
  frame.Step([&] {
    ph::Application& app = App();
    book_name = app.ActiveWorkbook() ? app.ActiveWorkbook()->Name() : std::string();
    sheet_name = app.ActiveSheet() ? app.ActiveSheet()->Name() : std::string();
  });
  frame.Step([&] {
    ph::Workbook& book = WorkbookNamed(myWorkbookName);
    book.Activate();
    Ref<ph::Worksheet> sheet = book.Worksheets()->Item(Variant(mySheet));
    sheet->Select();
    Ref<ph::Range> last = sheet->Range(Variant(myAddress))->SpecialCells(ph::xl::CellTypeLastCell);
    const std::string value = pa::CStr(last->Value());
    if (!value.empty() && value != " ") {
      result = last->Address(false, false);
      return;
    }
    // The host's last cell is stale (rows or contents went since): search backwards for the
    // last row and the last column that hold anything.
    ph::FindOptions options;
    options.after = last;
    options.searchDirection = ph::xl::Previous;
    options.searchOrder = ph::xl::ByRows;
    Ref<ph::Range> by_rows = sheet->Cells()->Find(Variant("*"), options);
    options.searchOrder = ph::xl::ByColumns;
    Ref<ph::Range> by_columns = sheet->Cells()->Find(Variant("*"), options);
    if (!by_rows || !by_columns) pa::RaiseError(pa::errnum::ObjectNotSet);
    result = sheet->Cells(by_rows->Row(), by_columns->Column())->Address(false, false);
  });
  frame.Step([&] {
    if (book_name.empty()) return;
    ph::Workbook& book = WorkbookNamed(book_name);
    book.Activate();
    if (!sheet_name.empty()) book.Worksheets()->Item(Variant(sheet_name))->Select();
  });
  return frame.Result(result);
}

bool CPortfolio::thatSheetPortfolio(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("thatSheetPortfolio"));
  bool result = false;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    if (pr::Val(GetProperty(myWorkbookName, "kolPortfolio")) < 1) return;
    result = SameText(GetProperty(myWorkbookName, "NamePortfolio_" + mySheet), mySheet);
  });
  return frame.Result(result);
}

}  // namespace hdvo
