// The copy-data and ticker-header macros.
#include <string>
#include <vector>

#include "../macros/ctavex_failure.h"
#include "data_macros.h"
#include "massivo/cmassivo.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_helpers.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
using detail::Raising;

namespace {

// Data reaching this row in the first source column are not copied.
constexpr std::int32_t kCopyRowBound = 65000;

// Empty parts are kept: "A**B" gives "A", "" and "B", and an empty text gives one empty name, so
// the result always holds at least one entry.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find('*', start);
    names.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return names;
}

// Unwraps the result of a late-bound call; a value that is no object, or an object that is no
// range, raises a type mismatch here.
Ref<ph::Range> RangeOf(const Variant& value) {
  auto* range = value.IsObject() ? dynamic_cast<ph::Range*>(value.AsObject()) : nullptr;
  if (!range) pa::RaiseError(pa::errnum::TypeMismatch);
  return Ref<ph::Range>(range);
}

}  // namespace

void CopyData(Ctavex& runner, std::string& columns, std::string& sheetNames, std::string& destination) {
  Raising("CopyData", [&] {
    ph::Application& app = runner.App();
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    Ref<ph::Worksheet> source = app.ActiveSheet();
    if (!book || !source) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The sheet's Columns as the host takes an index: "A:F", "C" or a number.
    Ref<ph::Range> copied =
        RangeOf(pa::CallByName(*source, "Columns", pa::MemberKind::PropertyGet, Variant(columns)));
    // The jump starts in row 1 of the first copied column and stops at the end of its first filled
    // block: rows 1 to 250 filled give 250, and the copy goes ahead. A heading with nothing below
    // it runs on to the sheet's last row, so it counts as too long, just like an empty column.
    if (copied->Cells(1, 1)->End(ph::xl::Down)->Row() < kCopyRowBound) {
      for (const std::string& name : SplitNames(sheetNames)) {
        AddSheet(runner, *book, Variant(name));
        Ref<ph::Worksheet> target = book->Worksheets()->Item(Variant(name));
        copied->Copy(Variant(target->Range(Variant(destination))));
      }
    }
    // Reached also when the row bound stopped the copy, but not after an error in the loop.
    source->Activate();
  });
}

void TickerHeader(Ctavex& runner) {
  Raising("TickerHeader", [&] {
    ph::Application& app = runner.App();
    Ref<ph::Workbook> book = app.ActiveWorkbook();
    // Taken before the settings sheet is activated below, because from then on the active sheet is
    // no longer the ticker's data.
    Ref<ph::Worksheet> data = app.ActiveSheet();
    if (!book || !data) pa::RaiseError(pa::errnum::ObjectNotSet);
    Ref<ph::Worksheet> settings = book->Worksheets()->Item(Variant(kSettingsSheet));
    settings->Activate();
    // The ticker's cell can be read as the active cell only once its sheet is the active one.
    Ref<ph::Range> cell = app.ActiveCell();
    if (!cell) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string ticker = pa::CStr(cell->Value());
    Ref<ph::Range> anchor = settings->Range(Variant(kRangeTickerName));
    // Six columns right of the ticker column: with the anchor in column A this is column G of the
    // ticker's row.
    const std::string beginning = pa::CStr(settings->Cells(cell->Row(), anchor->Column() + 6)->Value());
    // No defaults-row fallback here: the row's own DataBeginning or nothing.
    if (runner.TheOwner().ErrorAddress(beginning)) return;
    Ref<ph::Range> target = data->Range(Variant(beginning));
    // Only the column changes: "A5" becomes B5, while "C1" stays as it is.
    if (target->Column() == 1) target = data->Cells(target->Row(), 2);
    target->SetValue(Variant(ticker));
  });
}

}  // namespace massivo
