// The batch-quotes library's windows as far as the controller needs them now.
//
// ProgressBarWindow: the modal window a run happens in. It creates a download manager
// (`cvdl.CManager`) and a session collection when it loads, with its caption from "Parameters"
// G2 and its Cancel button's from G3. Activated, it runs: it reads the action back from H2
// through its owner ("Refresh", "Update" or "RunOnlyMacros"), proves the active workbook a
// project with ticker rows (messages 2, 3, 4), checks the whole table (`FetchivoSettingsAreOk`)
// and walks the ticker rows: each row's sheet made, its data downloaded (all of its period, or
// only what is newer than the sheet's dates) and pasted, its macros run and its status written;
// then it closes. Cancel ends the running download and the run. Its sessions report to it
// through the download library's pure progress interface, implemented here.
//
// frmMaster, the ticker record editor, has its own header (frm_master.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/progress_receiver.h"
#include "massivo/frm_master.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/once_per_showing.h"

namespace massivo {

class CMassivo;
using platform::automation::Ref;
using platform::automation::Variant;

// The progress window as its sessions' progress receiver: its data reports counted.
using ProgressBarWindowCallBack = common::ProgressReceiver;

// One downloaded field: its name and its data (an array with one element per record, or one
// value).
using DownloadedField = std::pair<std::string, platform::automation::Variant>;
// The field placement table of "Parameters": a field name and the sheet-array column (1 to 16)
// it goes to, in the order they are looked at.
using FieldPlacement = std::vector<std::pair<std::string, std::int32_t>>;

// The sheet array of one result item: 16 columns, one row per record, each field in the column
// its name is placed at (the last matching pair wins; a field placed nowhere is left out); rows
// reversed for the direction "FBT". Empty when the block holds nothing (`ChecktmpValue`). The
// fields' values move into the block.
platform::automation::Variant SheetArrayOf(std::vector<DownloadedField> fields,
                                           const FieldPlacement& placement, const std::string& direction);

class ProgressBarWindow : public platform::ui::Form {
 public:
  ProgressBarWindow();
  ~ProgressBarWindow() override;

  void Owner(CMassivo* owner);
  CMassivo* Owner() const { return owner_.get(); }
  // The action the last run read from "Parameters" H2.
  const std::string& RunAction() const { return run_action_; }
  // What the window hands a session as its progress receiver.
  cvdl::IProgressCallBack& CallBack() { return *call_back_; }

  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::ProgressBar C1ElaProgressBar{*this, "C1ElaProgressBar"};
  platform::ui::CommandButton CancelButton{*this, "CancelButton"};

  // The run's procedures. Each traces "Massivo.ProgressBarWindow.<name>" and hands its run-time
  // errors to the library's error handler.

  // Makes the row's sheet exist: the name cleaned of "!:\/?*[]" and cut to 28 characters (less
  // when a suffix would not fit the host's 31), "AUTO" (any case) the row's ticker, "(k)" after
  // it for the k-th earlier row of the same ticker and location. Returns the name to use.
  Variant CreateSpreadsheetForTicker(platform::host::Workbook& myWorkbook,
                                     platform::host::Worksheet& mySettings, std::string& mySheet,
                                     std::int32_t myRow);
  // True when the row is one of `SelectedRows`.
  bool DownloadThisRow(std::int32_t myRow);
  // The row's whole period downloaded and pasted; the bar set for the row.
  Variant fnRefreshData(const std::string& myAction, platform::host::Workbook& myWorkbook,
                        platform::host::Worksheet& mySettings, const std::string& mySheet,
                        std::int32_t myRow);
  // Only what is newer than the newest date on the row's sheet, placed against the dates there
  // (their direction found on the sheet); a full refresh when the sheet shows no date or already
  // reaches the end date.
  Variant fnUpdateMyData(const std::string& myAction, platform::host::Workbook& myWorkbook,
                         platform::host::Worksheet& mySettings, const std::string& mySheet,
                         std::int32_t myRow);
  // Sets `CancelDownload` and ends every session of the run.
  void CancelButton_Click();

  // The download of one row. A data-source string as its key and its parameter text (a
  // two-element array, indexes 1 and 2); Empty for an empty text.
  static Variant SplitDataSources(const Variant& myDataSource);
  // Downloads through a new session of the manager's source: `m_Data` on success, the row's
  // pending status text and error flag either way. The wait lets the host's messages run until
  // the session is done, has data ready, holds an error, or the run is cancelled; the session
  // is then ended.
  Variant DownloadData(const std::string& Ticker, double StartDate, double EndDate,
                       const std::string& Periodicity, const std::string& DataSource);
  // False only for a one-row block (numbered 0) without any meaningful value.
  static bool ChecktmpValue(const Variant& tmpValue);

  // The paste of one row. Downloads the row and writes the requested fields as columns in the
  // add-in's order from the row's DataBeginning cell: a refresh with captions over all the
  // period, an update inserted next to the newest record on the sheet. Statuses: 50, 51, 87,
  // 77, 16. A failed or empty download leaves the sheet as it was.
  Variant DownloadAndPasteMyData(const std::string& myAction, double& StartDate, double& EndDate,
                                 platform::host::Workbook& myWorkbook, platform::host::Worksheet& mySettings,
                                 const std::string& mySheet, std::int32_t myRow, std::int32_t myNextRow,
                                 const std::string& myDirection);
  // The paste of a sheet array already in hand (what follows the download).
  Variant PasteMyData(const std::string& myAction, const Variant& myArray,
                      platform::host::Workbook& myWorkbook, platform::host::Worksheet& mySettings,
                      const std::string& mySheet, std::int32_t myRow, std::int32_t myNextRow,
                      const std::string& myDirection);
  // `m_Data` as a sheet array in the direction's order; Empty when it holds nothing.
  Variant Read_mDate(const std::string& direction);
  // The address of the data block on the active sheet: one column per entry of the row's
  // DataFields that is a field code, down to the end of the DataBeginning column; the
  // DataBeginning cell alone when nothing is below it; "" when no entry is a code.
  std::string DataColumns(const std::string& DataBeginning, const std::string& DataFields);
  // Empties the row's block, from DataBeginning down to the sheet's last used row.
  void ClearRangeSheet(platform::host::Workbook& myWorkbook, platform::host::Worksheet& mySettings,
                       const std::string& mySheet, std::int32_t myRow);
  // "yyyy-mm-dd".
  static Variant FormatMyDate(double myDate);
  // The rows of the first dimension in reverse order; a non-array unchanged.
  static Variant ReverseArray(Variant myArray);
  // The sheet's last row minus 1 and its last column; unset on a host error.
  void SheetSize(const std::string& mySheet, std::int32_t& myRows, std::int32_t& myColumns);
  // True when the address (moved down by the offset) does not resolve on the sheet.
  bool ErrorRangeAddress(const std::string& mySheet, const std::string& myAddress, std::int32_t myOffset);
  bool ErrorCellsAddress(const std::string& mySheet, std::int32_t myRow, std::int32_t myColumn,
                         std::int32_t myOffset);

  // The walk over the ticker rows for an action, once the table has passed its check.
  void RunRows(const std::string& myAction, CMassivo& owner, platform::host::Workbook& project,
               platform::host::Worksheet& settings);

  // The sessions of the last run stay until the next run, or until this is called.
  void ReleaseSessions() {
    m_Sessions = nullptr;
    m_Data = nullptr;
  }
  // What the run holds: the session collection and the last download's data.
  platform::automation::Object* Sessions() const { return m_Sessions.get(); }
  platform::automation::Object* Data() const { return m_Data.get(); }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void RefreshMyData2();
  void RefreshMyData(std::string& myAction);
  CMassivo& OwnerObject();
  // The bar at the rank of the row among the ticker rows, in percent.
  void ShowProgress(std::int32_t myRow);
  void ShowMessage(const std::string& text);

  platform::automation::Ref<CMassivo> owner_;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  platform::automation::Ref<platform::automation::Object> m_Sessions;
  platform::automation::Ref<platform::automation::Object> m_Data;
  // The anchor row and the last ticker row of the run, for the bar.
  std::int32_t anchor_row_ = 0;
  std::int32_t last_row_ = 0;
  std::string run_action_;
  // The run starts on the window's first activation of a showing only: a dialog shown during
  // the run activates the window again when it closes.
  platform::ui::RunOncePerShowing run_once_;
  platform::automation::Ref<ProgressBarWindowCallBack> call_back_;
};

}  // namespace massivo
