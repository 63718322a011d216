// The tidy-up after deal rows were taken out of a portfolio sheet: rows whose cost no longer
// reads as a number go (a symbol row whose tranche rows are gone sums deleted cells), then the
// groups left with their group row alone, then the recount. Each pass reads its column once and
// deletes runs of neighbouring rows in one call, bottom to top, so no deletion moves a row still
// to be looked at.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// The values of one column of a range, 1-based by row (a one-row range too).
std::vector<Variant> ColumnValues(ph::Range& range, std::int32_t column, std::int32_t rows) {
  std::vector<Variant> values(static_cast<std::size_t>(rows) + 1);
  const Variant block = range.Columns()->Item(column)->Value2();
  if (!block.IsArray()) {
    values[1] = block;
    return values;
  }
  for (std::int32_t r = 1; r <= rows; ++r) values[static_cast<std::size_t>(r)] = block.Array().Get(r, 1);
  return values;
}

// Deletes the marked rows of the range (1-based, ascending), columns 1 to `columns`, shifting
// the cells below up: each run of neighbouring rows in one call, the lowest run first.
// Deletes the rows first to last of the range (1-based), columns 1 to `columns`, shifting up.
void DeleteRun(ph::Worksheet& ws, std::int32_t top, std::int32_t columns, std::int32_t first,
               std::int32_t last) {
  ws.Range(Variant(ws.Cells(top + first - 1, 1)), Variant(ws.Cells(top + last - 1, columns)))
      ->Delete(Variant(ph::xl::ShiftUp));
}

void DeleteRows(ph::Worksheet& ws, std::int32_t top, std::int32_t columns,
                const std::vector<std::int32_t>& rows) {
  std::size_t end = rows.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && rows[begin - 1] + 1 == rows[begin]) --begin;
    const std::int32_t first = top + rows[begin] - 1;
    const std::int32_t last = top + rows[end - 1] - 1;
    ws.Range(Variant(ws.Cells(first, 1)), Variant(ws.Cells(last, columns)))->Delete(Variant(ph::xl::ShiftUp));
    end = begin;
  }
}

}  // namespace

void CPortfolio::Delete_TikkerDate_Group_CountALL(std::string myWorkbookName, std::string mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("Delete_TikkerDate_Group_CountALL"));
  frame.Step([&] { DeleteTikkerDate_1(myWorkbookName, mySheet); });
  frame.Step([&] { DeleteGroup_1(myWorkbookName, mySheet); });
  frame.Step([&] { CountAll(myWorkbookName, mySheet); });
  frame.Exit();
}

Variant CPortfolio::DeleteTikkerDate_1(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("DeleteTikkerDate_1"));
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> rows = RangePortfolio(myWorkbookName, mySheet);
    if (!rows) return;
    const std::int32_t n = rows->Rows()->Count();
    const std::int32_t columns = rows->Columns()->Count();
    if (n < 1 || columns < 11) return;
    const std::vector<Variant> cost = ColumnValues(*rows, 11, n);
    const std::int32_t top = rows->Row();
    // Bottom to top: a run of emptied rows goes in one call once the row above it keeps its
    // cost; that row is read again then, as a symbol row whose last tranches went sums deleted
    // cells now and goes with them.
    std::int32_t run_end = 0;  // the lowest row of the pending run, 0 for none
    std::int32_t run_top = 0;
    for (std::int32_t r = n; r >= 1; --r) {
      bool emptied = !pa::IsNumeric(cost[static_cast<std::size_t>(r)]);
      if (!emptied && run_end != 0) {
        DeleteRun(*ws, top, columns, run_top, run_end);
        run_end = 0;
        emptied = !pa::IsNumeric(ws->Cells(top + r - 1, rows->Column() + 10)->Value2());
      }
      if (!emptied) continue;
      if (run_end == 0) run_end = r;
      run_top = r;
    }
    if (run_end != 0) DeleteRun(*ws, top, columns, run_top, run_end);
  });
  return frame.Result(Variant());
}

Variant CPortfolio::DeleteGroup_1(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("DeleteGroup_1"));
  frame.Step([&] {
    Ref<ph::Worksheet> ws = WorkbookNamed(myWorkbookName).Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> title = ws->Range(Variant(mySheet + "LineTitle"));
    Ref<ph::Range> total = ws->Range(Variant(mySheet + "Total"));
    const std::int32_t top = title->Row() + 1;
    const std::int32_t bottom = total->Row() - 2;
    // No position row: the range would reach up to the title row, which is not a group.
    if (bottom < top) return;
    const std::int32_t columns = total->Column() + total->Columns()->Count() - 1;
    Ref<ph::Range> rows = ws->Range(Variant(ws->Cells(top, 1)), Variant(ws->Cells(bottom, columns)));
    const std::int32_t n = bottom - top + 1;
    const std::vector<Variant> names = ColumnValues(*rows, 1, n);
    // Blocks of neighbouring rows under one group name (case ignored); a block of one row is a
    // group row left alone.
    std::vector<std::int32_t> lone;
    std::int32_t start = 1;
    for (std::int32_t r = 2; r <= n + 1; ++r) {
      if (r <= n && SameText(pa::CStr(names[static_cast<std::size_t>(r)]),
                             pa::CStr(names[static_cast<std::size_t>(start)])))
        continue;
      if (r - start == 1) lone.push_back(start);
      start = r;
    }
    DeleteRows(*ws, top, columns, lone);
  });
  return frame.Result(Variant());
}

}  // namespace hdvo
