// The last used cell of a sheet, where the project add-ins append a row to their table.
#pragma once

#include <string>

#include "platform/host/fwd.h"

namespace common {

// The workbook activated and its sheet `sheetName` selected, the address ("C12", no dollars) of
// the cell in the last row and the last column that hold anything. The host's last cell from
// `address` counts when it is filled; when it is empty (rows or contents went since the host
// noted it) the sheet is searched backwards by rows and by columns. Error 91 when the sheet holds
// nothing; the workbook and the sheet are left active whatever comes back: the caller restores
// the user's place.
std::string LastCellAddress(platform::host::Workbook& book, const std::string& sheetName,
                            const std::string& address);

}  // namespace common
