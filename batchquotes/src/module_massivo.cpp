// ModuleMassivo: the help file and worksheet names.
#include <string>

#include "common/traced_procedure.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/html_help.h"

namespace massivo {

namespace pr = platform::runtime;

// Opens topics of the help file kept under the library's stored path, Support.htm when no topic is
// given, and finds out whether a workbook has a sheet of a given name. The sheet lookup cleans the
// name with RemoveBadSymbols, then compares without regard to case.
Variant RunHelpMassivon(const Variant& topic) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleMassivo.RunHelpMassivon");
  frame.Step([&] {
    const std::string name =
        topic.IsMissing() ? std::string("Support.htm") : platform::automation::CStr(topic);
    const std::string file = State().Path + "\\Massivon.CHM";
    platform::ui::HtmlHelp(0, file, platform::ui::HH_DISPLAY_TOPIC, name);
  });
  return frame.Result(Variant());
}

// name goes in and out: when cleaning alters it, the caller's variable gets the cleaned form even
// if no such sheet exists. Pass a copy if the original is still needed.
bool SpreadsheetExists(platform::host::Workbook& workbook, std::string& name) {
  const std::string cleaned = platform::automation::CStr(RemoveBadSymbols(Variant(name), kBadSheetSymbols));
  if (pr::LCase(cleaned) != pr::LCase(name)) name = cleaned;
  const std::string wanted = pr::LCase(name);
  for (const auto& sheet : workbook.SheetList())
    if (pr::LCase(sheet->Name()) == wanted) return true;
  return false;
}

Variant RemoveBadSymbols(Variant text, const std::string& symbols) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleMassivo.RemoveBadSymbols");
  Variant result;
  frame.Step([&] {
    std::string cleaned = platform::automation::CStr(text);
    // Each bad character becomes one underscore, so the length stays the same, and two names that
    // differ only in bad symbols come out equal.
    for (const char symbol : symbols)
      for (char& c : cleaned)
        if (c == symbol) c = '_';
    result = Variant(std::move(cleaned));
  });
  return frame.Result(result);
}

}  // namespace massivo
