// The run of the ticker rows' macro lists alone, without downloads.
#include "massivo/macros_only_run.h"

#include <string>

#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

bool Selected(std::int32_t row) {
  const LibraryState& state = State();
  if (!state.OnlySelectedRows) return true;
  for (const Variant& chosen : state.SelectedRows)
    if (pa::CLng(chosen) == row) return true;
  return false;
}

}  // namespace

void RunOnlyMacrosOfRows(CMassivo& owner, ph::Workbook& project, ph::Worksheet& settings) {
  ph::Application& app = owner.App();
  const bool screen = app.ScreenUpdating;
  struct Restore {
    ph::Application& app;
    bool screen;
    ~Restore() { app.ScreenUpdating = screen; }
  } restore{app, screen};
  Ref<ph::Range> anchor = settings.Range(Variant(kRangeTickerName));
  const std::int32_t first_row = anchor->Row() + 2;
  const std::int32_t last_row = anchor->End(ph::xl::Down)->Row();
  for (std::int32_t row = first_row; row <= last_row; ++row) {
    if (!Selected(row)) continue;
    app.ScreenUpdating = false;
    std::string sheet = pa::CStr(owner.SettingsValue(settings, row, 6));
    settings.Activate();
    settings.Cells(row, anchor->Column())->Select();
    // A row's sheet that does not exist yet is made, empty, as a download would make it.
    if (!SpreadsheetExists(project, sheet) && !sheet.empty()) {
      project.Worksheets()->Add()->SetName(sheet);
      settings.Activate();
    }
    if (!SpreadsheetExists(project, sheet)) {
      owner.myBreak(5, sheet);
      return;
    }
    project.Worksheets()->Item(Variant(sheet))->Activate();
    if (owner.RunAllMacros(project, settings, sheet, row) == "StopProcess") return;
    settings.Activate();
    owner.WriteLastStatusMsg(18, row, &settings, Variant("WriteDownTheStatus"));
    app.ScreenUpdating = true;
    app.ScreenUpdating = screen;
  }
}

}  // namespace massivo
