// The transpose macro: each ticker's series as one row of a shared sheet ("Data"), its dates
// merged into the heading row.
#include <algorithm>
#include <string>

#include "../macros/ctavex_failure.h"
#include "data_macros.h"
#include "massivo/cmassivo.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "sheet_helpers.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::NoteActiveCell;
using detail::Raising;

namespace {

constexpr const char* kDefaultSheet = "Data";

// The destination table: its heading cell B on the sheet, and the sheet's width C.
struct Table {
  ph::Worksheet& sheet;
  std::int32_t row;     // the heading row (B's)
  std::int32_t column;  // B's column
  std::int32_t width;   // C, the sheet's last column

  Ref<ph::Range> At(std::int32_t rows, std::int32_t columns) {
    return sheet.Cells(row + rows, column + columns);
  }

  Ref<ph::Range> Block(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
    return sheet.Range(Variant(sheet.Cells(top, left)), Variant(sheet.Cells(bottom, right)));
  }

  // Opens an empty column at offset p: everything of the table from the heading row to the
  // sheet's last used row moves one column right (values only). Nothing may go past the last
  // column: with the last column filled there, nothing moves and the insertion fails.
  void InsertColumnAt(std::int32_t p) {
    const std::int32_t at = column + p;
    if (at >= width) pa::RaiseError(pa::errnum::ApplicationDefined);
    Ref<ph::Range> last = sheet.Cells(1, 1)->SpecialCells(ph::xl::CellTypeLastCell);
    const std::int32_t bottom = std::max(last->Row(), row);
    for (std::int32_t r = row; r <= bottom; ++r)
      if (!sheet.Cells(r, width)->Value().IsEmpty()) pa::RaiseError(pa::errnum::ApplicationDefined);
    // Empty cells beyond the last used column need not move.
    const std::int32_t right = std::min(last->Column(), width - 1);
    if (right < at) return;
    Ref<ph::Range> moved = Block(row, at, bottom, right);
    const Variant values = moved->Value();
    moved->ClearContents();
    Block(row, at + 1, bottom, right + 1)->SetValue(values);
  }
};

}  // namespace

void TransposeData(Ctavex& runner, std::string& sheetName, std::string& destAddress,
                   std::string& numberFormat) {
  Raising("TransposeData", [&] {
    sheetName = pa::CStr(RemoveBadSymbols(Variant(sheetName), kBadSheetSymbols));
    ph::Application& app = runner.App();
    CMassivo& owner = runner.TheOwner();
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    Ref<ph::Worksheet> starting = app.ActiveSheet();
    if (!book || !starting) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string start_name = starting->Name();
    std::int32_t rows = 0;
    std::int32_t width = 0;
    runner.fnLastRowColumn(start_name, rows, width);
    std::string source_name = fnSourceSheetName(runner);
    // A row whose location is AUTO has its data on the sheet the run made for its ticker, which
    // is the active one while its macros run.
    if (pr::UCase(source_name) == "AUTO") source_name = start_name;
    const std::string noted = NoteActiveCell(app);
    if (sheetName.empty()) sheetName = kDefaultSheet;
    for (std::string* name : {&source_name, &sheetName}) {
      if (SpreadsheetExists(*book, *name)) continue;
      app.ScreenUpdating = false;
      book->Worksheets()->Add()->SetName(*name);
      app.ScreenUpdating = true;
    }
    const bool source_empty = pr::LCase(owner.GotoLastCell(book->Name(), source_name, "A1")) == "a1";
    const std::int32_t r = fnDestRow(runner, sheetName, destAddress);
    Ref<ph::Worksheet> settings = book->Worksheets()->Item(Variant(kSettingsSheet));
    Ref<ph::Range> anchor = settings->Range(Variant(kRangeTickerName));
    const std::string beginning = pa::CStr(anchor->Offset(1, 6)->Value());

    if (!source_empty) {
      Ref<ph::Worksheet> source = book->Worksheets()->Item(Variant(source_name));
      Ref<ph::Worksheet> dest = book->Worksheets()->Item(Variant(sheetName));
      Ref<ph::Range> from = source->Range(Variant(beginning));
      Table table{*dest, dest->Range(Variant(beginning))->Row(), from->Column(), width};
      // The records: the rows below B to the end of its block (none when nothing is below B).
      std::int32_t records = 0;
      if (!from->Offset(1, 0)->Value().IsEmpty()) records = from->End(ph::xl::Down)->Row() - from->Row();
      // The columns right of B hold this many; a longer series keeps its latest records, or
      // its first ones for the data direction "FBT".
      const std::int32_t room = width - table.column;
      std::int32_t skipped = records - room;
      if (skipped <= 0) {
        skipped = 0;
      } else {
        if (pa::CStr(anchor->Offset(1, 4)->Value()) == "FBT") skipped = 0;
        owner.WriteLastStatusMsg(
            0, 0, nullptr, Variant("Data truncated to " + std::to_string(room) + " records"), true, true);
        records = room;
      }

      std::int32_t j = 1;
      for (std::int32_t s = 1; s <= records; ++s) {
        const Variant date = from->Offset(skipped + s, 0)->Value();
        const Variant value = from->Offset(skipped + s, 1)->Value();
        const Variant heading = table.At(0, j)->Value();
        if (heading.IsEmpty()) {
          table.At(0, j)->SetValue(date);
          table.At(r, j)->SetValue(value);
        } else {
          const pa::CompareResult order = pa::Compare(heading, date);
          if (order == pa::CompareResult::Equal) {
            table.At(r, j)->SetValue(value);
          } else if (order == pa::CompareResult::Less) {
            // The record's place further right: an empty heading, its own date, or before the
            // first later date; a date later than the heading in the last column has none.
            bool found = false;
            std::int32_t k = j + 1;
            for (; k <= room; ++k) {
              Ref<ph::Range> cell = table.At(0, k);
              const Variant there = cell->Value();
              if (there.IsEmpty()) {
                cell->SetValue(date);
                found = true;
                break;
              }
              const pa::CompareResult next = pa::Compare(there, date);
              if (next == pa::CompareResult::Equal) {
                found = true;
                break;
              }
              if (next == pa::CompareResult::Less) {
                if (table.column + k >= width) break;
                continue;
              }
              table.InsertColumnAt(k);
              table.At(0, k)->SetValue(date);
              found = true;
              break;
            }
            if (found) {
              j = k;
              table.At(r, j)->SetValue(value);
            }
          } else {
            table.InsertColumnAt(j);
            table.At(0, j)->SetValue(date);
            table.At(r, j)->SetValue(value);
          }
        }
        if (table.column + j >= width) break;
        ++j;
      }
      if (!numberFormat.empty() && records >= 1)
        table.Block(table.row + r, table.column + 1, table.row + r, table.column + records)
            ->SetNumberFormat(Variant(numberFormat));
      dest->Range(Variant("A:IV"))->EntireColumn()->AutoFit();
    }
    Ref<ph::Worksheet> again = book->Worksheets()->Item(Variant(start_name));
    again->Activate();
    again->Range(Variant(noted))->Select();
  });
}

}  // namespace massivo
