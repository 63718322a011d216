// COptions: the check of the whole ticker table that a run and the selective update begin with.
#include <string>

#include "ccvdl.h"
#include "common/project_table.h"
#include "failure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

namespace {

// Checks the ticker table row by row and stops at the first problem, which myBreak shows to the
// user. The underlying must stand in the row itself, while location, source and beginning go
// through SettingsValue and may come from the defaults row. A source passes when it begins with
// "DDE(" in any case, without a look at the list, or when it equals a listed exchange apart from
// case. IsMessageShown in the shared state links the check to the messages.
bool Offered(const Variant& exchanges, const std::string& source) {
  if (pr::UCase(source.substr(0, 4)) == "DDE(") return true;
  const std::string wanted = pr::LCase(source);
  for (const Variant& text : exchanges.Array().Elements())
    if (pr::LCase(pa::CStr(text)) == wanted) return true;
  return false;
}

}  // namespace

bool COptions::FetchivoSettingsAreOk() {
  return detail::Member("FetchivoSettingsAreOk", [&] {
    LibraryState& state = State();
    // myBreak sets this flag, so one left from an earlier message would fail a good table.
    state.IsMessageShown = false;
    // Only a walk that reached its end without a message passes: a check cut short passes never.
    bool walked = false;
    // The walk is a lambda of its own so that each return inside it ends only the walk and still
    // reaches the verdict below.
    [&] {
      Ref<ph::Workbook> book = App().ActiveWorkbook();
      if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
      Ref<ph::Worksheet> sheet =
          common::ProjectTableSheet(*this, *book, kSettingsSheet, kRangeTickerName, &SpreadsheetExists);
      if (!sheet) return;
      Ref<ph::Range> anchor = sheet->Range(Variant(kRangeTickerName));
      Ref<ph::Range> end = anchor->End(ph::xl::Down);
      Variant exchanges;
      {
        Ccvdl lists;
        exchanges = lists.varDataSource_Exchange();
      }
      // With the anchor in row 1 the walk starts at row 3, past the title and the defaults row.
      for (std::int32_t row = anchor->Row() + 2; row <= end->Row(); ++row) {
        const auto r = static_cast<std::int16_t>(row);
        const std::string underlying = pa::CStr(sheet->Cells(row, anchor->Column())->Value());
        if (underlying.empty()) {
          myBreak(11, "Underline Ticker");
          return;
        }
        // Empty only when both the row and the defaults row have no location.
        if (SettingsValue(*sheet, r, kDataLocationColumn).IsEmpty()) {
          myBreak(6, underlying);
          return;
        }
        // Without a list of exchanges there is nothing to compare with, so the source goes
        // unchecked.
        if (exchanges.IsArray()) {
          const std::string source = pa::CStr(SettingsValue(*sheet, r, kDataSourceColumn));
          if (!Offered(exchanges, source)) {
            myBreak(12, source, underlying);
            return;
          }
        }
        const std::string beginning = pa::CStr(SettingsValue(*sheet, r, kDataBeginningColumn));
        if (ErrorAddress(beginning)) {
          myBreak(13, beginning, underlying);
          return;
        }
      }
      walked = true;
    }();
    // The flag also catches a message shown on the way by a step that did not end the walk.
    return walked && !state.IsMessageShown;
  });
}

}  // namespace options
