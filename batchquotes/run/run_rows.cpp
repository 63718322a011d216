// The run over the ticker table: each row's sheet, its download by action, its macros and its
// status; the sheet of a row made when missing; the full and the incremental download of a row.
#include <algorithm>
#include <string>

#include "common/screen_guards.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "massivo/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "run_support.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

using run::Trace;

// The column of the ticker table's anchor cell.
std::int32_t AnchorColumn(ph::Worksheet& settings) {
  return settings.Range(Variant(kRangeTickerName))->Column();
}

// The host's longest sheet name, and the length a name is cut to before any suffix.
constexpr std::size_t kSheetNameLimit = 31;
// A suffix of three characters such as "(1)" just fits, since 28 + 3 = 31; for longer suffixes the
// name is cut further where it is built.
constexpr std::size_t kSheetNameCut = 28;

}  // namespace

// Walks the ticker rows from top to bottom and carries each through sheet, download, macros and
// status before the next begins. Work is wrapped in steps of the traced frame, so a return inside
// a step leaves only that step; flags such as stop, cancelled and verdict carry the decision out
// to the loop.
void ProgressBarWindow::RunRows(const std::string& myAction, CMassivo& owner, ph::Workbook& project,
                                ph::Worksheet& settings) {
  common::TracedProcedure frame(ErrHandler(), Trace("RunRows"));
  LibraryState& state = massivo::State();
  ph::Application& app = owner.App();
  common::ScreenUpdatingKept screen(app);
  std::int32_t column = 0;
  frame.Step([&] {
    Ref<ph::Range> anchor = settings.Range(Variant(kRangeTickerName));
    anchor_row_ = anchor->Row();
    column = anchor->Column();
    // Moves as Ctrl+Down does: with the cell under the anchor filled, it stops before the first
    // gap, so tickers below a blank cell are not reached.
    last_row_ = anchor->End(ph::xl::Down)->Row();
  });
  if (frame.Aborted()) return;
  const std::int32_t last = last_row_;
  // The row right under the anchor is passed over: an anchor in row 1 makes row 3 the first ticker
  // row.
  for (std::int32_t row = anchor_row_ + 2; row <= last; ++row) {
    std::string sheet;
    std::string ticker;
    bool skip = false;
    bool stop = false;
    // Later steps need both texts, so a failure here ends the whole run and not just this row.
    if (!frame.Step([&] {
          sheet = pa::CStr(owner.SettingsValue(settings, row, kDataLocationColumn));
          ticker = pa::CStr(settings.Cells(row, column)->Value());
        }))
      break;
    frame.Step([&] {
      settings.Activate();
      settings.Cells(row, column)->Select();
    });
    // The list of selected rows is searched only when the run is limited to it. A skipped row has
    // already been selected on the settings sheet by then.
    frame.Step([&] { skip = state.OnlySelectedRows && !DownloadThisRow(row); });
    if (skip) continue;
    frame.Step([&] {
      // The name handed back can differ from the location text, being cleaned, cut or given a
      // suffix, so it replaces sheet for the download, the macros and the check below.
      if (!SpreadsheetExists(project, sheet))
        sheet = pa::CStr(CreateSpreadsheetForTicker(project, settings, sheet, row));
    });
    // Looks again because the creation above may have failed; without a sheet the run stops with
    // message 5 instead of going on to the next row.
    frame.Step([&] {
      if (!SpreadsheetExists(project, sheet)) {
        owner.myBreak(5, sheet);
        stop = true;
      }
    });
    if (stop || frame.Aborted()) break;
    const bool saved = app.ScreenUpdating;
    app.ScreenUpdating = false;
    if (state.CancelDownload) break;
    std::string verdict;
    bool cancelled = false;
    frame.Step([&] {
      // Cancel is looked at on both sides of the download, since it can be pressed while the
      // download waits; macros then never run over a cancelled row.
      auto download = [&](bool update) {
        if (state.CancelDownload) return cancelled = true, void();
        if (update)
          fnUpdateMyData("Update", project, settings, sheet, row);
        else
          fnRefreshData("Refresh", project, settings, sheet, row);
        if (state.CancelDownload) return cancelled = true, void();
        verdict = owner.RunAllMacros(project, settings, sheet, row);
      };
      if (myAction == "Refresh") {
        download(false);
      } else if (myAction == "Update") {
        const std::string beginning = pa::CStr(owner.SettingsValue(settings, row, kDataBeginningColumn));
        Ref<ph::Worksheet> target = project.Worksheets()->Item(Variant(sheet));
        // An update needs earlier data to continue from. If the first cell of the row's data block
        // is empty, the full download is taken instead.
        download(!target->Range(Variant(beginning))->Cells(1, 1)->Value().IsEmpty());
      } else if (myAction == "RunOnlyMacros") {
        project.Worksheets()->Item(Variant(sheet))->Activate();
        ShowMessage("Macros " + ticker);
        verdict = owner.RunAllMacros(project, settings, sheet, row);
        // Leaves the step only; the check after it ends the loop, with the settings sheet not
        // activated again and the progress not moved.
        if (verdict == "StopProcess") return;
        settings.Activate();
        ShowProgress(row);
      }
    });
    // Has to come before the status is written, so that a cancelled or stopped row keeps the
    // status cell it had.
    if (cancelled || verdict == "StopProcess" || frame.Aborted()) break;
    // The macros-only branch does not set cancelled, so a Cancel pressed there is caught here.
    if (state.CancelDownload) break;
    frame.Step(
        [&] { owner.WriteLastStatusMsg(18, row, &settings, Variant("WriteDownTheStatus"), false, false); });
    // The value ends as it was saved; passing through true gives the host a moment with painting
    // on even when the saved value is false.
    app.ScreenUpdating = true;
    app.ScreenUpdating = saved;
    if (frame.Aborted()) break;
  }
  frame.Exit();
}

// Searches the selected rows one by one. An empty selection gives false, so a run limited to
// selected rows then skips them all.
bool ProgressBarWindow::DownloadThisRow(std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("DownloadThisRow"));
  bool result = false;
  frame.Step([&] {
    for (const Variant& chosen : massivo::State().SelectedRows)
      if (pa::CLng(chosen) == myRow) return void(result = true);
  });
  return frame.Result(result);
}

// Builds a sheet name from the location text and adds the sheet if none has that name. The name is
// returned even when adding failed, which is why RunRows checks for the sheet afterwards. mySheet
// itself is left unchanged.
Variant ProgressBarWindow::CreateSpreadsheetForTicker(ph::Workbook& myWorkbook, ph::Worksheet& mySettings,
                                                      std::string& mySheet, std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("CreateSpreadsheetForTicker"));
  std::string name;
  frame.Step([&] {
    CMassivo& owner = OwnerObject();
    const std::int32_t column = AnchorColumn(mySettings);
    const std::int32_t anchor = mySettings.Range(Variant(kRangeTickerName))->Row();
    const Variant location = owner.SettingsValue(mySettings, myRow, kDataLocationColumn);
    const Variant ticker = mySettings.Cells(myRow, column)->Value();
    // Earlier rows of the same ticker and location, compared as written.
    std::int32_t earlier = 0;
    // The count makes the names differ: the first row of a ticker and location gets no suffix, the
    // second "(1)", the third "(2)".
    for (std::int32_t row = anchor + 2; row < myRow; ++row) {
      if (pa::CStr(owner.SettingsValue(mySettings, row, kDataLocationColumn)) == pa::CStr(location) &&
          pa::CStr(mySettings.Cells(row, column)->Value()) == pa::CStr(ticker))
        ++earlier;
    }
    const std::string suffix = earlier > 0 ? "(" + std::to_string(earlier) + ")" : "";
    name = pa::CStr(RemoveBadSymbols(Variant(mySheet), kBadSheetSymbols));
    // Cut so that the name and its suffix fit the host's limit.
    name = name.substr(0, std::min(kSheetNameCut, kSheetNameLimit - suffix.size()));
    // Case does not matter here. The suffix follows, so a second "auto" row for IBM is named
    // IBM(1).
    if (platform::runtime::UCase(name) == "AUTO") name = pa::CStr(ticker);
    name += suffix;
  });
  ph::Application* app = nullptr;
  frame.Step([&] { app = &OwnerObject().App(); });
  if (!app) return frame.Result(Variant(name));
  const bool saved = app->ScreenUpdating;
  app->ScreenUpdating = false;
  frame.Step([&] {
    // Tested under the finished name, which may belong to an existing sheet even though mySheet
    // did not; that sheet is then used as it is.
    if (!SpreadsheetExists(myWorkbook, name)) myWorkbook.Worksheets()->Add()->SetName(name);
  });
  // Adding a sheet makes it the active one, so the settings sheet is brought back to the front.
  frame.Step([&] { mySettings.Activate(); });
  app->ScreenUpdating = true;
  app->ScreenUpdating = saved;
  return frame.Result(Variant(name));
}

// Downloads the row's whole period, from its start date to its end date. It also serves
// fnUpdateMyData when there is nothing to continue from.
Variant ProgressBarWindow::fnRefreshData(const std::string& myAction, ph::Workbook& myWorkbook,
                                         ph::Worksheet& mySettings, const std::string& mySheet,
                                         std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("fnRefreshData"));
  double start = 0;
  double end = 0;
  if (!frame.Step([&] { myWorkbook.Worksheets()->Item(Variant(mySheet))->Activate(); })) return Variant();
  if (massivo::State().CancelDownload) return frame.Result(Variant());
  frame.Step([&] {
    start = pa::CDate(OwnerObject().SettingsValue(mySettings, myRow, kStartDateColumn));
    end = pa::CDate(OwnerObject().SettingsValue(mySettings, myRow, kEndDateColumn));
  });
  if (frame.Aborted()) return Variant();
  // Row 0 and an empty direction go with a full download, where an update names the row to
  // continue at and the order of the dates. The dates are local copies because the callee cuts
  // them to whole days in place.
  frame.Step(
      [&] { DownloadAndPasteMyData(myAction, start, end, myWorkbook, mySettings, mySheet, myRow, 0, ""); });
  if (massivo::State().CancelDownload) return frame.Result(Variant());
  frame.Step([&] { ShowProgress(myRow); });
  return frame.Result(Variant());
}

// Reads the block already on the sheet to find its date column, newest date and order, then
// downloads only from that date on. It falls back to the full download when no date is found or
// the end date is already covered.
Variant ProgressBarWindow::fnUpdateMyData(const std::string& myAction, ph::Workbook& myWorkbook,
                                          ph::Worksheet& mySettings, const std::string& mySheet,
                                          std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("fnUpdateMyData"));
  CMassivo* owner = nullptr;
  Ref<ph::Worksheet> sheet;
  std::int32_t c0 = 0;
  std::int32_t r0 = 0;
  std::int32_t width = 0;
  frame.Step([&] {
    owner = &OwnerObject();
    sheet = myWorkbook.Worksheets()->Item(Variant(mySheet));
    Ref<ph::Range> beginning = sheet->Range(owner->SettingsValue(mySettings, myRow, kDataBeginningColumn));
    c0 = beginning->Column();
    r0 = beginning->Row();
    const std::string fields = pa::CStr(owner->SettingsValue(mySettings, myRow, kDataFieldsColumn));
    // The block is measured as the refresh measures the one it writes.
    width = run::RequestedWidth(fields, platform::runtime::Split(owner->TWP("D5"), "|"));
  });
  if (frame.Aborted()) return Variant();
  // The first cell holding a date in the first two rows of the block.
  std::int32_t date_column = 0;
  std::int32_t first = 0;
  frame.Step([&] {
    // Two rows are tried because the first may hold captions. The break leaves only the inner
    // loop; the outer one ends because date_column is no longer 0, a value no real column has.
    for (std::int32_t c = c0; c < c0 + width && !date_column; ++c)
      for (std::int32_t r : {r0, r0 + 1})
        if (pa::IsDate(sheet->Cells(r, c)->Value())) {
          date_column = c;
          first = r;
          break;
        }
  });
  if (frame.Aborted()) return Variant();
  if (!date_column) {
    frame.Step([&] { fnRefreshData("Refresh", myWorkbook, mySettings, mySheet, myRow); });
    return frame.Result(Variant());
  }
  double newest = 0;
  std::string direction;
  std::int32_t last = 0;
  frame.Step([&] {
    // With a caption in row 1 and dates in rows 2 and 3, last is 3, and new records can start at
    // row 4.
    last = sheet->Cells(r0, date_column)->End(ph::xl::Down)->Row();
    for (std::int32_t r = first; r <= last; ++r) {
      const Variant value = sheet->Cells(r, date_column)->Value();
      // The maximum is taken over the whole column, as the newest date may be at either end; cells
      // without a date are passed over.
      if (pa::IsDate(value)) newest = std::max(newest, pa::CDate(value));
    }
    const double top = pa::CDate(sheet->Cells(first, date_column)->Value());
    const Variant bottom_value = sheet->Cells(last, date_column)->Value();
    const double bottom = pa::IsDate(bottom_value) ? pa::CDate(bottom_value) : top;
    // Dates of 3/4 above 3/3 give "FBT". A single dated row compares equal to itself and gives
    // "FTB", as does a last cell without a date.
    direction = top <= bottom ? "FTB" : "FBT";
  });
  if (frame.Aborted()) return Variant();
  double end = 0;
  frame.Step([&] { end = pa::CDate(owner->SettingsValue(mySettings, myRow, kEndDateColumn)); });
  frame.Step([&] { sheet->Activate(); });
  if (frame.Aborted() || massivo::State().CancelDownload) return frame.Result(Variant());
  // Nothing newer can be asked for, so the whole period is downloaded afresh: an end date of 3/4
  // with 3/4 already on the sheet ends here.
  if (end <= newest) {
    frame.Step([&] { fnRefreshData("Refresh", myWorkbook, mySettings, mySheet, myRow); });
    return frame.Result(Variant());
  }
  frame.Step([&] {
    // The period starts at the newest date itself, not the day after, so that day is requested
    // again.
    DownloadAndPasteMyData(myAction, newest, end, myWorkbook, mySettings, mySheet, myRow, last + 1,
                           direction);
  });
  if (massivo::State().CancelDownload) return frame.Result(Variant());
  frame.Step([&] { ShowProgress(myRow); });
  return frame.Result(Variant());
}

}  // namespace massivo
