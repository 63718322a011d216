// The sheet and row helpers of the data macros.
#include "sheet_helpers.h"

#include "../macros/ctavex_failure.h"
#include "massivo/cmassivo.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
using detail::Raising;

namespace {

// A missing workbook becomes a run-time error here, inside the caller's Raising block, so it
// surfaces as that helper's own failure and not as a null dereference.
Ref<ph::Workbook> ActiveBook(ph::Application& app) {
  Ref<ph::Workbook> book = app.ActiveWorkbook();
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  return book;
}

// The settings sheet of the active workbook, activated, and its active cell.
Ref<ph::Range> EnterSettings(ph::Application& app, Ref<ph::Worksheet>& settings) {
  settings = ActiveBook(app)->Worksheets()->Item(Variant(kSettingsSheet));
  settings->Activate();
  // Read only after Activate: before it, the active cell would belong to whichever sheet was
  // showing, and its row would pick the wrong ticker.
  Ref<ph::Range> cell = app.ActiveCell();
  if (!cell) pa::RaiseError(pa::errnum::ObjectNotSet);
  return cell;
}

}  // namespace

Variant AddSheet(Ctavex& runner, ph::Workbook& workbook, const Variant& sheetName) {
  return Raising("AddSheet", [&] {
    (void)runner;
    const std::string name = pa::CStr(sheetName);
    Ref<ph::Sheets> sheets = workbook.Worksheets();
    bool exists = false;
    const std::int32_t count = sheets->Count();
    // Raised before a name is compared or a sheet added, so a count above 32767 changes nothing in
    // the workbook.
    if (count > 32767) pa::RaiseError(pa::errnum::Overflow);
    for (std::int32_t k = 1; k <= count; ++k)
      if (sheets->Item(Variant(k))->Name() == name) exists = true;
    if (!exists) sheets->Add()->SetName(name);
    return Variant();
  });
}

std::string fnSourceSheetName(Ctavex& runner) {
  return Raising("fnSourceSheetName", [&] {
    Ref<ph::Worksheet> settings;
    // EnterSettings fills `settings` as well as returning the cell, so it must finish before the
    // next statement dereferences the sheet.
    const std::int32_t row = EnterSettings(runner.App(), settings)->Row();
    return pa::CStr(runner.TheOwner().SettingsValue(*settings, row, kDataLocationColumn));
  });
}

std::int32_t fnDestRow(Ctavex& runner, std::string& sheetName, std::string& destAddress) {
  return Raising("fnDestRow", [&] {
    ph::Application& app = runner.App();
    CMassivo& owner = runner.TheOwner();
    Ref<ph::Worksheet> settings;
    Ref<ph::Range> cell = EnterSettings(app, settings);
    const std::string label = pa::CStr(cell->Value());
    const Variant colour = cell->Font()->ColorIndex();
    Ref<ph::Range> anchor = settings->Range(Variant(kRangeTickerName));
    // With the anchor in row 1, a ticker in row 3 gets 3 - 1 - 1 = 1 and one in row 5 gets 3.
    const std::int32_t anchor_row = anchor->Row();
    // The ticker rows begin below the defaults row: the first one is 1.
    std::int32_t offset = cell->Row() - anchor_row - 1;
    // A usable address replaces the position found above: A10 against a beginning of A2 gives 10 -
    // 2 = 8, and A1 gives -1.
    if (!destAddress.empty() && !owner.ErrorAddress(destAddress)) {
      const std::string beginning =
          pa::CStr(owner.SettingsValue(*settings, anchor_row + 1, kDataBeginningColumn));
      offset = app.Range(destAddress)->Row() - app.Range(beginning)->Row();
    }
    Ref<ph::Worksheet> dest = ActiveBook(app)->Worksheets()->Item(Variant(sheetName));
    dest->Activate();
    const std::string first = pa::CStr(settings->Cells(anchor_row + 1, anchor->Column() + 6)->Value());
    // Only the row moves; the column stays that of the beginning cell, so C2 with an offset of 3
    // puts the ticker in C5.
    Ref<ph::Range> target = dest->Range(Variant(first))->Offset(offset, 0);
    target->SetValue(Variant(label));
    target->Font()->SetColorIndex(colour);
    return offset;
  });
}

}  // namespace massivo
