// The first check of a project run, shared by the add-ins whose projects keep a ticker table on
// a settings sheet: the sheet is there and its table holds rows below its titles.
#pragma once

#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace common {

// The settings sheet `sheetName` of `book`, activated, when its column `tickerRange` holds ticker
// rows from row 3 on. Otherwise the owner's message says what is missing (`myBreak` 2: no such
// sheet, 3: an empty table, 4: no rows below the titles) and null comes back. `exists` is the
// library's own sheet look-up, which may correct the name's spelling.
template <class Owner>
platform::automation::Ref<platform::host::Worksheet> ProjectTableSheet(
    Owner& owner, platform::host::Workbook& book, std::string sheetName, const char* tickerRange,
    bool (*exists)(platform::host::Workbook&, std::string&)) {
  namespace ph = platform::host;
  using platform::automation::Ref;
  using platform::automation::Variant;
  if (!exists(book, sheetName)) {
    owner.myBreak(2);
    return Ref<ph::Worksheet>();
  }
  Ref<ph::Worksheet> settings = book.FindSheet(sheetName);
  settings->Activate();
  Ref<ph::Range> last = settings->Range(Variant(tickerRange))->End(ph::xl::Down);
  if (last->Value().IsEmpty() || last->Row() < 3) {
    owner.myBreak(last->Value().IsEmpty() ? 3 : 4);
    return Ref<ph::Worksheet>();
  }
  return settings;
}

}  // namespace common
