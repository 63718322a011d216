// Small procedures the batch-quotes library shares: the help file, sheet names, counting list
// entries in a text, two-digit numbers and transposing a table.
//
// `SpreadsheetExists` has no error trap (its errors reach the caller); the others trace and hand
// their run-time errors to the library's error handler, returning what they had at that moment.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace massivo {

using platform::automation::Variant;

// The characters a worksheet name may not hold, and what replaces them.
inline constexpr const char* kBadSheetSymbols = "!:\\/?*[]";

// ModuleMassivo.
// Opens the topic (default "Support.htm") of "Massivon.CHM" in the add-in folder; always Empty.
Variant RunHelpMassivon(const Variant& topic = Variant::Missing());
// True when the workbook has a worksheet of that name, letter case ignored (chart sheets are not
// looked at). A name holding any of the bad symbols is replaced by its cleaned form first.
bool SpreadsheetExists(platform::host::Workbook& workbook, std::string& name);
// Every occurrence of each of `symbols` replaced by "_"; a value that is no text by its text form.
Variant RemoveBadSymbols(Variant text, const std::string& symbols);

// ModuleFunctions.
// How often the entries of `list` (an array of texts, or one text) occur in `text`: each entry
// once with countOnce, else every (overlapping) occurrence. An empty entry occurs in any
// non-empty text (once per character when counted). An array inside the list is a type error.
std::int16_t mSearch(const std::string& text, const Variant& list, bool ignoreCase, bool countOnce);
// "0" before a value whose text is shorter than two characters, else the value unchanged.
Variant Two_Digit(const Variant& value);
// The transposed two-dimensional array (bounds carried over), or Empty for no array.
Variant TransMatrix(Variant matrix);
// An Open dialog, centred on the desktop, for one existing file of the filter ("XLS File
// (*.xls)|*.xls"), opened at filter 3; True and the chosen path in `fileName` when a file was
// chosen, else False with `fileName` unchanged.
bool OPENFILENAME(const std::string& filter, std::string& fileName);

}  // namespace massivo
