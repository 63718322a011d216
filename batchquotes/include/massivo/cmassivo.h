// CMassivo: the batch-quotes add-in's controller (ProgID "Massivo.CMassivo").
//
// The host's add-in workbook creates one, sets `ExcelApplication`, `ThisWorkbookApplication`
// and `Path`, and calls its commands. Every command works on the host's active workbook; texts,
// messages and the ticker-table template come from the sheet "Parameters" of the calling add-in
// workbook.
//
// The project workbook: a worksheet "Massivon Settings" holding the ticker table, whose header
// cell (column 1) is named `Massivo_RangeTicker` and whose defaults-row data-source cell (one
// row below, seven columns right) is named `Massivo_RangeDataSource`. Ticker rows start two rows
// below the header; a row's empty cell takes the defaults row's value (`SettingsValue`).
//
// Each procedure traces "Massivo.CMassivo.<name>" and hands its run-time errors to the library's
// error handler, returning what it had at that moment (False, "", Empty).
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace massivo {

using platform::automation::Ref;
using platform::automation::Variant;

inline constexpr const char* kCMassivoProgId = "Massivo.CMassivo";
inline constexpr const char* kCMassivoClsid = "{81040739-E3B2-441D-9E82-61D3297DA312}";
inline constexpr const char* kCMassivoIid = "{194D3E26-285D-44A6-A472-B060C05842F3}";

inline constexpr const char* kSettingsSheet = "Massivon Settings";
inline constexpr const char* kRangeTickerName = "Massivo_RangeTicker";
inline constexpr const char* kRangeDataSourceName = "Massivo_RangeDataSource";
// The ticker table's columns, counted from the anchor column (1), as `SettingsValue` takes them.
enum TickerColumn : std::int32_t {
  kTickerColumn = 1,
  kStartDateColumn,
  kEndDateColumn,
  kPeriodicityColumn,
  kDataDirectionColumn,
  kDataLocationColumn,
  kDataBeginningColumn,
  kDataSourceColumn,
  kDataFieldsColumn,
  kAutorunMacroColumn
};
inline constexpr const char* kMessageTitle = "Massivon";
// Per-user settings of the add-in's forms.
inline constexpr const char* kSettingsApplication = "Massivon";
inline constexpr const char* kSettingsSection = "Setting";

class CMassivo : public platform::automation::Object {
 public:
  CMassivo();
  ~CMassivo() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // The host objects.
  Ref<platform::host::Application> m_ObjExcelApplication;
  Variant ExcelApplication();
  void ExcelApplication(const Variant& application);
  Variant ThisWorkbookApplication();
  void ThisWorkbookApplication(const Variant& workbook);
  // The add-in folder, kept library-wide (the help file lies there).
  std::string Path();
  void Path(const std::string& path);
  // The ticker record editor's DataBeginning; a picked range is handed over as its top-left
  // cell (the part before the first ":").
  std::string RefEditInputs();
  void RefEditInputs(const std::string& text);
  // The active workbook's name as the record commands noted it (not part of the interface).
  std::string ActivateWorkBookName() const { return activate_workbook_name_; }
  void ActivateWorkBookName(std::string name) { activate_workbook_name_ = std::move(name); }

  // The project workbook.
  // Makes the active workbook a project, or re-creates its table after question 21; a hidden
  // settings sheet is only shown. Screen updating is restored on every way out.
  void CreateNewDownloaderProject();
  // True when the active workbook is a project with sound names, re-creating missing names from
  // the table's header; False silently without a settings sheet, else after message 3.
  bool Successor();
  // The host's short date as a pattern in "Parameters" B2 and as the number format of J2, K2.
  void SetCorrectDateFormat();

  // The commands: each checks the project first and does nothing for another workbook.
  void RefreshData();
  void UpdateData();
  void RunOnlyMacros();
  // Writes the action into "Parameters" H2 and shows the progress window modally.
  void UpdateMyData(const std::string& myAction);
  // Activates "Summary", else "Data", else the first worksheet.
  void ActivatePrefferedSheet();

  // Texts of the add-in workbook.
  // Question n (cell E n) with Yes and No: "True" or "False".
  std::string ContinueExecution(std::int16_t myQuestion, const std::string& AdditionalInformation1 = {});
  // The text of a cell of "Parameters".
  std::string TWP(const std::string& Id);
  // Message n (cell E n) with its markers replaced, titled "Massivon"; always False.
  bool myBreak(std::int16_t Id, const std::string& AdditionalInformation1 = {},
               const std::string& AdditionalInformation2 = {},
               const std::string& AdditionalInformation3 = {});
  // True when the host resolves no range at the address.
  bool ErrorAddress(const std::string& myAddress);

  // The ticker table.
  // Every ticker row checked; the first fault shows its message and gives False.
  bool FetchivoSettingsAreOk();
  // After the check refused the table: every ticker row's status says this run did not run it
  // (message 54, as an error), so no row keeps the status of an earlier run.
  void WriteRefusedTableStatus(platform::host::Worksheet& mySettings);
  // The cell of a row and table column (1 = anchor column), else the defaults row's, else Empty.
  Variant SettingsValue(platform::host::Worksheet& mySettings, std::int32_t myRow, std::int32_t myColumn);
  // Whether the value is in the list "Direction of Data", "Source of Data" or "Data to Download".
  bool ConsistFrom(const std::string& myParameter, const std::string& myValue);

  // The address (no dollar signs) of the last used cell of a sheet; myAddress when it cannot be
  // found. The active workbook and sheet are the same afterwards.
  std::string GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                           const std::string& myAddress);

  // The host objects, 91 when not set.
  platform::host::Application& App();
  platform::host::Workbook& AddinWorkbook();
  // The sheet "Parameters" of the add-in workbook.
  platform::host::Worksheet& Parameters();

  // The ticker record commands.
  // Writes a record into row myRow of the table (1 the header, 2 the defaults row, 3 the first
  // ticker row) of the active workbook's settings sheet; a zero date is written as an empty
  // text. Nothing is checked; without a settings sheet nothing is written.
  void ReplaceTickerOnProject(const std::string& Ticker, double StartDate, double EndDate,
                              const std::string& Periodicity, const std::string& DataDirection,
                              const std::string& DataLocation, const std::string& DataBeginning,
                              const std::string& DataSource, const std::string& DataFields,
                              std::int32_t myRow = 3);
  // Appends a record below the last used cell of the settings sheet of the workbook the record
  // editor was opened on (`ActivateWorkBookName`).
  void AddNewRecord(const std::string& Ticker, const std::string& StartDate, const std::string& EndDate,
                    const std::string& Periodicity, const std::string& DataDirection,
                    const std::string& DataLocation, const std::string& DataBeginning,
                    const std::string& DataSource, const std::string& DataFields);
  // Shows the record editor once on a project, then unloads it.
  void MasterMassivo();
  // Shows the record editor (kept loaded) and answers its Tag: "CLOSE", "DATABEGINNING" (the
  // caller picks a range, hands it to `RefEditInputs` and shows the editor again), or "" after
  // message 22 when the active workbook has no settings sheet.
  std::string ShowRefEditInterface();
  // Ends the record editor.
  void UnloadfrmMaster();
  // Shows the selective update window on a project with ticker rows whose table passes its
  // check (message 22 when it has no ticker row); the window is unloaded afterwards. Always False.
  bool SelectiveUpdateMassivon();
  // Shows the converter dialog and, when it answers Run, converts the version-1 workbook it
  // names into the output file, then unloads the dialog. Always Empty.
  Variant ShowConverterFromMassivo1IntoMassivo2();
  // The row's status and its macros.
  // Adds a piece to the pending status: message myMsgN's text after " " when MyMessage is left
  // out, else " " (macro message) or ": " before MyMessage and "." after it. The marker
  // "WriteDownTheStatus" writes "hh:mm:ss " and the pending text into the row's Status cell
  // (red when a piece was an error, else colour 0) and starts a new one. IsError marks the
  // pending status as an error (after a write-down too). Always Empty.
  Variant WriteLastStatusMsg(std::int32_t myMsgN, std::int32_t myRow, platform::host::Worksheet* mySettings,
                             const Variant& MyMessage = Variant::Missing(), bool IsError = false,
                             bool IsMacroMessage = false);
  // "0" and the digit below 10, else the number itself.
  Variant myTwoDigits(std::int16_t myDigit);
  // Runs the row's macro list (its own or the defaults row's) with the project, the row's ticker
  // cell selected on the settings sheet and the row's sheet active, then adds message 18; a
  // verdict other than "Ok" asks question 14. "StopProcess" when the user answered No, else "".
  std::string RunAllMacros(platform::host::Workbook& myWorkbook, platform::host::Worksheet& mySettings,
                           const std::string& mySheet, std::int32_t myRow);
  // Hands the list to a new macro runner and gives its verdict ("Ok", "" or the failed item).
  std::string RunMyMacro(std::string& myMacroName);

 private:
  void AutoUpdateCheck();
  // Opens the version-1 workbook, rewrites its settings sheet into the current layout, saves it
  // under the output path and closes it; message 72 at the end. The host's screen updating and
  // alerts are off meanwhile and are put back however it ends; when the handler aborts, a
  // workbook this call opened is closed unsaved, one the user had open stays open.
  void RunConverter(const std::string& input, const std::string& output);

  Ref<platform::host::Workbook> this_workbook_;
  std::string activate_workbook_name_;
};

// Registers Massivo.CMassivo and Massivo.Ccvdl.
void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace massivo
