// The export macro "exportdata"(format key, export folder): writes the price table of the ticker
// whose macro list runs into one text file of the chosen format (writers.h), in a folder it
// creates when missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "massivo/ctavex.h"
#include "massivo/macro_table.h"

namespace massivo {

// The export folder of the macro's second argument: every ":" dropped, the pieces between "\"
// taken in turn. `drive` is the first piece; `folders` the paths tested (and made when missing)
// in order, each ending with "\": "C:\Quotes\Export" gives "C:\", "C:\Quotes\", "C:\Quotes\Export\".
struct ExportFolderPlan {
  std::string drive;
  std::vector<std::string> folders;
};
ExportFolderPlan PlanExportFolder(std::string_view argument);

// True when the Windows path, mapped, and with the links of the part that exists resolved,
// lies within the mapped root folder of the drive letter. A path that would leave it (a link
// to elsewhere, an absolute path) is never written to.
bool InsideDrive(std::string_view path, char drive);

// The macro. Each failing step is passed over; nothing is raised or returned. Messages 30 (a
// key the add-in's list or the twelve keys do not hold), 2 (no project), 27 (no such drive),
// 28 (a folder that cannot be made), 29 (no data sheet); status 47 when the data table cannot
// be found or reaches below row 65000.
void ExportData(Ctavex& runner, std::string& myFormat, std::string& myFolder);

// The dispatch table's entry: the item's first two arguments.
void RunExportData(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);

}  // namespace massivo
