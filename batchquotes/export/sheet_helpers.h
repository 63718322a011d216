// The sheet and row helpers that the data macros of Ctavex share. Each raises 0x80040064
// "Ctavex component failure" with its own trace name as source ("Massivo.Ctavex.AddSheet", ...)
// on any run-time error; what it did before the error stays done.
#pragma once

#include <cstdint>
#include <string>

#include "massivo/ctavex.h"
#include "platform/host/fwd.h"

namespace massivo {

// Adds a worksheet named `sheetName` to the workbook unless one has exactly that name (letter
// case counts). The new sheet goes before the active sheet and becomes active; when the host
// refuses the name, the sheet stays under the host's own name and the error is raised.
// Always Empty.
Variant AddSheet(Ctavex& runner, platform::host::Workbook& workbook, const Variant& sheetName);

// The current ticker row's DataLocation (the defaults row's when the row's cell is empty), as
// text. Leaves the settings sheet active.
std::string fnSourceSheetName(Ctavex& runner);

// The current ticker's row offset on the destination sheet: from a usable destination address,
// its row less the row of the defaults row's DataBeginning; else the ticker's position in the
// table (1 for the first ticker row). Writes the ticker, in its font colour, that many rows
// below the defaults row's DataBeginning cell of the destination sheet, and leaves that sheet
// active.
std::int32_t fnDestRow(Ctavex& runner, std::string& sheetName, std::string& destAddress);

}  // namespace massivo
