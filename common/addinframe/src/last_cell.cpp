// The last used cell of a sheet: the host's last cell, or the search backwards when it is stale.
#include "common/last_cell.h"

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace common {

namespace pa = platform::automation;
namespace ph = platform::host;

std::string LastCellAddress(ph::Workbook& book, const std::string& sheetName, const std::string& address) {
  using pa::Ref;
  using pa::Variant;
  book.Activate();
  Ref<ph::Worksheet> sheet = book.Worksheets()->Item(Variant(sheetName));
  sheet->Select();
  Ref<ph::Range> last = sheet->Range(Variant(address))->SpecialCells(ph::xl::CellTypeLastCell);
  const std::string value = pa::CStr(last->Value());
  if (!value.empty() && value != " ") return last->Address(false, false);
  // The host's last cell is stale (rows or contents went since): search backwards for the last
  // row and the last column that hold anything.
  ph::FindOptions options;
  options.after = last;
  options.searchDirection = ph::xl::Previous;
  options.searchOrder = ph::xl::ByRows;
  Ref<ph::Range> by_rows = sheet->Cells()->Find(Variant("*"), options);
  options.searchOrder = ph::xl::ByColumns;
  Ref<ph::Range> by_columns = sheet->Cells()->Find(Variant("*"), options);
  if (!by_rows || !by_columns) pa::RaiseError(pa::errnum::ObjectNotSet);
  return sheet->Cells(by_rows->Row(), by_columns->Column())->Address(false, false);
}

}  // namespace common
