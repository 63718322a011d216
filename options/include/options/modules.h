// ModuleOptions: the help file and worksheet names. Each traces "Options.ModuleOptions.<name>"
// and hands its run-time errors to the library's error handler, returning what it had then.
#pragma once

#include <string>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace options {

// The characters a worksheet name may not hold; each becomes "_".
inline constexpr const char* kBadSheetSymbols = "!:\\/?*[]";

// Opens the topic (default "Support.htm") of "Strikivo.CHM" in the add-in folder.
void RunHelpStrikivo(const platform::automation::Variant& topic = platform::automation::Variant::Missing());
// True when the workbook has a worksheet of the name, letter case ignored; the name is cleaned
// of the bad symbols first, and the cleaned name is written back.
bool SpreadsheetExists(platform::host::Workbook& workbook, std::string& name);
// Every occurrence of each of `symbols` replaced by "_" (exact comparison); written back too.
platform::automation::Variant RemoveBadSymbols(platform::automation::Variant& text,
                                               const std::string& symbols);
// The zoom of the sheets the library lays out: the setting "txtZoom" when it is a number a
// window takes (10 to 400), else the default 80, so that a value stored by hand (or a number the
// settings dialog let through) never stops a project or a run. Silent.
double StoredZoom();

}  // namespace options
