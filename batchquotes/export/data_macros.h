// The data macros a ticker row's macro list can name: column copies ("copydata"), the ticker's
// header cell ("tickerheader"), the summary of every ticker's latest record ("createsummary")
// and all tickers' series side by side on one sheet ("transposedata").
//
// They run in the state a batch run gives a row's macros (the project active, the ticker's cell
// the settings sheet's active cell, the ticker's data sheet active). Any run-time error ends a
// macro with 0x80040064 "Ctavex component failure" and its trace name as source
// ("Massivo.Ctavex.CopyData", ...); what was written before stays.
#pragma once

#include <string>

#include "massivo/ctavex.h"
#include "massivo/macro_table.h"
#include "platform/host/fwd.h"

namespace massivo {

// Copies the source sheet's columns (`columns`: "A:F", "C") to `destination` ("A1") of each
// sheet named in `sheetNames` (joined by "*"), adding the sheets that are missing. Nothing is
// copied when the first column's data reach row 65000 or further (or it is empty). The source
// sheet is active again afterwards.
void CopyData(Ctavex& runner, std::string& columns, std::string& sheetNames, std::string& destination);

// Writes the ticker into its row's DataBeginning cell of the data sheet (into column B when
// that cell is in column A); an unusable DataBeginning writes nothing. The settings sheet is
// left active.
void TickerHeader(Ctavex& runner);

// Writes the ticker's line of the sheet "Summary": the ticker and its latest record under the
// merged headings of all tickers, from the row's DataBeginning address on.
void CreateSummary(Ctavex& runner);

// Lays the ticker's series (dates and the column beside them) as one row of the sheet named by
// `sheetName` ("Data" when empty), merging its dates into the heading row; `destAddress` may
// name the row, `numberFormat` formats the values. A series wider than the sheet is cut to its
// latest records (the first ones for the data direction "FBT") and the cut joins the row's
// status as an error.
void TransposeData(Ctavex& runner, std::string& sheetName, std::string& destAddress,
                   std::string& numberFormat);

// The dispatch table's entries.
void RunCopyData(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
void RunTickerHeader(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
void RunCreateSummary(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
void RunTransposeData(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);

namespace detail {
// The active cell's address, noted to be selected again when a macro ends; errors are ignored
// here. "A1" (with A1 selected) when there is none or it is A1.
std::string NoteActiveCell(platform::host::Application& app);
}  // namespace detail

}  // namespace massivo
