// ModuleOptions: the help file, worksheet names and the zoom setting.
#include <string>

#include "common/stored_zoom.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "platform/ui/html_help.h"

namespace options {

namespace pa = platform::automation;
namespace pr = platform::runtime;
using pa::Variant;

// Small helpers for the library: they read the stored zoom, open a help topic, and look up and
// clean worksheet names. SpreadsheetExists sends its name through RemoveBadSymbols before it
// compares, so both rewrite what the caller passed in. Apart from the zoom, the work runs in steps
// of a TracedProcedure on the library's handler.
double StoredZoom() { return common::StoredZoom(kSettingsApplication, kSettingsSection); }

void RunHelpStrikivo(const Variant& topic) {
  common::TracedProcedure frame(ErrHandler(), "Options.ModuleOptions.RunHelpStrikivo");
  frame.Step([&] {
    const std::string name = topic.IsMissing() ? std::string("Support.htm") : pa::CStr(topic);
    platform::ui::HtmlHelp(0, State().Path + "\\Strikivo.CHM", platform::ui::HH_DISPLAY_TOPIC, name);
  });
  frame.Exit();
}

// The name is cleaned in place, so the caller goes on with the name that was searched for. The
// comparison ignores case: "strikivo settings" finds "Strikivo Settings".
bool SpreadsheetExists(platform::host::Workbook& workbook, std::string& name) {
  common::TracedProcedure frame(ErrHandler(), "Options.ModuleOptions.SpreadsheetExists");
  bool result = false;
  frame.Step([&] {
    Variant text(name);
    name = pa::CStr(RemoveBadSymbols(text, kBadSheetSymbols));
  });
  frame.Step([&] {
    const std::string wanted = pr::LCase(name);
    for (const auto& sheet : workbook.SheetList()) {
      if (pr::LCase(sheet->Name()) == wanted) {
        result = true;
        break;
      }
    }
  });
  return frame.Result(result);
}

// Each listed symbol becomes an underscore, so the length stays the same: "a/b" with "/" among the
// symbols gives "a_b". The result goes back both through the argument and as the return value.
Variant RemoveBadSymbols(Variant& text, const std::string& symbols) {
  common::TracedProcedure frame(ErrHandler(), "Options.ModuleOptions.RemoveBadSymbols");
  frame.Step([&] {
    std::string cleaned = pa::CStr(text);
    for (const char symbol : symbols)
      for (char& c : cleaned)
        if (c == symbol) c = '_';
    text = Variant(std::move(cleaned));
  });
  return frame.Result(text);
}

}  // namespace options
