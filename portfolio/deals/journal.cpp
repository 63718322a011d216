// The portfolio's journal sheet: one row per booked deal under two title rows, kept sorted by
// group, symbol and date, with the commissions summed in I2; and the last used cell of a sheet.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/last_cell.h"
#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "row_order.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

namespace {

// Where a new journal row goes: the place the sort by group, symbol and date gives it when the
// rows are in order already (a stable sort puts it after its equals), else the end of the
// journal, to be sorted in full.
struct JournalPlace {
  std::int32_t row = 0;            // sheet row of the new row
  bool planned = false;            // the rows are in order: the row needs no sort at its place
  std::vector<Variant> keys;       // the new row's group, symbol and date as the sheet will hold them
  std::vector<Variant> last_keys;  // those of the journal's last row before the new one

  static std::vector<Variant> KeysAt(ph::Worksheet& sheet, ph::Range& title, std::int32_t at) {
    const Variant v = sheet
                          .Range(Variant(title.Cells(at - title.Row() + 1, 1)),
                                 Variant(title.Cells(at - title.Row() + 1, 3)))
                          ->Value2();
    return {v.Array().Get(1, 1), v.Array().Get(1, 2), v.Array().Get(1, 3)};
  }
  static bool Same(const std::vector<Variant>& a, const std::vector<Variant>& b) {
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k].IsString() != b[k].IsString() || ph::SortCompare(a[k], b[k], false) != 0) return false;
    return true;
  }
  // Whether the rows from the new row's place down moved one row (the host did insert).
  bool Moved(ph::Worksheet& sheet, ph::Range& title, std::int32_t end) const {
    try {
      return Same(KeysAt(sheet, title, end), last_keys);
    } catch (const pa::Error&) {
      pa::Err().Clear();
      return false;
    }
  }
  // Whether the new row holds the keys foreseen.
  bool Holds(ph::Worksheet& sheet, ph::Range& title) const { return Same(KeysAt(sheet, title, row), keys); }
};

// Working the place out is no step of the booking: whatever fails there (a key that reads as no
// text or date) leaves the row to the end of the journal and the sort, whose steps report it.
JournalPlace PlaceFrom(ph::Worksheet& sheet, ph::Range& title, std::int32_t end, const Variant& symbol,
                       const Variant& date, const Variant& time, const Variant& group) {
  JournalPlace place;
  place.row = end;
  const std::int32_t first = title.Row() + 2;
  if (WholeSorts::On() || end < first) return place;
  // As the cells will be written: the group and the symbol as texts (an empty text leaves the
  // cell empty), the stamp as the sheet's serial number.
  auto text = [](const std::string& t) { return t.empty() ? Variant() : Variant(t); };
  double stamp = pa::CDate(DealDateTime(date, time));
  if (stamp >= 1 && stamp < 61) stamp -= 1;
  place.keys = {text(pa::CStr(group)), text(pr::UCase(pa::CStr(symbol))), Variant(stamp)};
  std::int32_t at = 1;
  if (end > first) {
    // The sort's guess takes a first row of texts for a header, which the keys cannot tell.
    const std::vector<Variant> head = JournalPlace::KeysAt(sheet, title, first);
    if (std::all_of(head.begin(), head.end(), [](const Variant& v) { return v.IsString(); })) return place;
    place.last_keys = JournalPlace::KeysAt(sheet, title, end - 1);
    // A last row without any key cannot show that the rows moved.
    if (std::all_of(place.last_keys.begin(), place.last_keys.end(),
                    [](const Variant& v) { return v.IsEmpty(); }))
      return place;
    // The journal's rows, group, symbol and date only, as the sort reads them.
    const std::optional<std::int32_t> found =
        ph::SortedPlace(*sheet.Range(Variant(title.Cells(3, 1)), Variant(title.Cells(end - title.Row(), 3))),
                        {1, 2, 3}, place.keys);
    if (!found) return place;
    at = *found;
  }
  place.row = first + at - 1;
  place.planned = true;
  return place;
}

JournalPlace PlaceInJournal(ph::Worksheet& sheet, ph::Range& title, std::int32_t end, const Variant& symbol,
                            const Variant& date, const Variant& time, const Variant& group) {
  try {
    return PlaceFrom(sheet, title, end, symbol, date, time, group);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    JournalPlace place;
    place.row = end;
    return place;
  }
}

}  // namespace

void CPortfolio::AddTranzTable(const std::string& myWorkbookName, const std::string& mySheet,
                               const Variant& myTikker, const Variant& myDate, const Variant& myTime,
                               const Variant& myNumber, const Variant& myPrice, const Variant& myCommission,
                               const Variant& myGroupName, const Variant& myActive,
                               const std::string& myBuySell, bool Ignore_CallPut) {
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
  // The row after the last used row, where the journal grows; the new row goes where the sort
  // by group, symbol and date would put it.
  std::int32_t end = 0;
  frame.Step([&] {
    const std::string last =
        GotoLastCell(myWorkbookName, journal_name, title->Cells(1, 1)->Address(false, false));
    row = title->Offset(journal->Range(Variant(last))->Row(), 0);
    end = row->Row();
  });
  if (frame.Aborted()) return;
  const JournalPlace place = PlaceInJournal(*journal, *title, end, myTikker, myDate, myTime, myGroupName);
  if (place.row != end) row = title->Offset(place.row - title->Row(), 0);
  frame.Step([&] { myCopyRange(myWorkbookName, journal_name, "A13:I13", row->Address(false, false)); });
  // A copy the host refused must not write over a journal row: the row goes to the end then.
  bool placed = place.planned;
  if (placed && place.row != end && !place.Moved(*journal, *title, end)) {
    row = title->Offset(end - title->Row(), 0);
    placed = false;
  }
  frame.Step([&] { row->Cells(1, 1)->SetValue(Literal(pa::CStr(myGroupName))); });
  frame.Step([&] { row->Cells(1, 3)->SetValue(DealDateTime(myDate, myTime)); });
  frame.Step([&] { row->Cells(1, 2)->SetValue(Variant("'" + pr::UCase(pa::CStr(myTikker)))); });
  frame.Step([&] { row->Cells(1, 4)->SetValue(Variant("'" + myBuySell)); });
  frame.Step([&] { row->Cells(1, 5)->SetValue(Literal(pa::CStr(myActive))); });
  frame.Step([&] { row->Cells(1, 6)->SetValue(Variant(pa::CDbl(myNumber))); });
  frame.Step([&] { row->Cells(1, 7)->SetValue(Variant(Round4(pa::CDbl(myPrice)))); });
  frame.Step([&] {
    const std::string kind = pa::CStr(myActive);
    const bool option = IsOptionKind(*this, kind);
    const double amount = pa::CDbl(myNumber) * pa::CDbl(myPrice);
    row->Cells(1, 8)->SetValue(Variant(option && !Ignore_CallPut ? amount * 100 : amount));
  });
  frame.Step([&] { row->Cells(1, 9)->SetValue(Variant(pa::CDbl(myCommission))); });
  frame.Step([&] {
    const std::int32_t width = title->Columns()->Count();
    Ref<ph::Range> block = journal->Range(Variant(title->Cells(1, 1)->Offset(2, 0)),
                                          Variant(title->Cells(end - title->Row() + 1, width)));
    // A row placed with keys other than foreseen (a template that stores them otherwise) is
    // put in order by the sort after all.
    if (!placed || !place.Holds(*journal, *title)) {
      ph::SortOptions sort;
      sort.key1 = block->Columns()->Item(1);
      sort.key2 = block->Columns()->Item(2);
      sort.key3 = block->Columns()->Item(3);
      sort.header = ph::xl::Guess;
      block->Sort(sort);
    }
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
  frame.Step([&] { result = common::LastCellAddress(WorkbookNamed(myWorkbookName), mySheet, myAddress); });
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
