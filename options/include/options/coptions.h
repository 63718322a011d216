// COptions: the option-chain add-in's controller (ProgID "Options.COptions").
//
// The host's add-in workbook creates one, sets `ExcelApplication`, `ThisWorkbookApplication`
// and `Path`, and calls one command per menu item. The controller keeps no project of its own:
// an options project is the active workbook's sheet "Strikivo Settings", whose ticker table is
// found through the workbook name `Options_RangeTicker` (the anchor, the title cell of column 1);
// row 2 of the table holds the defaults, ticker rows start at row 3, and the table ends at the
// end-down row of the anchor's column. Texts and messages are cells of the sheet "Parameters" of
// the calling add-in workbook (message n is cell "E" n); warnings are titled "Strikivo".
//
// What the controller holds: the seven colours of the option-chain sheets (read from the user's
// settings "Strikivo"/"Setting" when it is made; a value that is no number reads as its default,
// "0" is black), the host references, and the workbook the record editor or the selective window
// was opened over (new records go there).
//
// Failures: the controller's members do not trace; any run-time error in one of them is raised
// to the caller as 0x80040064 "COptions component failure" from "Options.COptions.<member>",
// the text followed by ": " and the cause (the error that stopped the member).
// What a member had written to the workbook stays.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace options {

using platform::automation::Ref;
using platform::automation::Variant;

inline constexpr const char* kCOptionsProgId = "Options.COptions";
inline constexpr std::int32_t kComponentFailure = static_cast<std::int32_t>(0x80040064u);

inline constexpr const char* kSettingsSheet = "Strikivo Settings";
inline constexpr const char* kRangeTickerName = "Options_RangeTicker";
inline constexpr const char* kRangeTitleName = "Options_RangeTitle";
// The project table's columns, counted from the anchor column (1), as `SettingsValue` takes them.
enum ProjectColumn : std::int16_t {
  kUnderlineTickerColumn = 1,
  kTickerColumn,
  kDataLocationColumn,
  kDataBeginningColumn,
  kDataSourceColumn
};
inline constexpr const char* kMessageTitle = "Strikivo";
// The user's settings of the add-in.
inline constexpr const char* kSettingsApplication = "Strikivo";
inline constexpr const char* kSettingsSection = "Setting";

// The colours' settings keys and defaults, in the controller's order.
struct ColourSetting {
  const char* key;
  std::int32_t fallback;
};
inline constexpr ColourSetting kColourSettings[7] = {
    {"TickerForeColor", 32768},  {"TickerBackColor", 10092543}, {"CallsForeColor", 16711680},
    {"PutsForeColor", 128},      {"TitleForeColor", 8421376},   {"ValueForeColorM", 255},
    {"ZibraBackColor", 12632256}};

class COptions : public platform::automation::Object {
 public:
  COptions();
  ~COptions() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // The colours of the option-chain sheets.
  std::int32_t m_LonTickerForeColor = 0;
  std::int32_t m_LonTickerBackColor = 0;
  std::int32_t m_LonCallsForeColor = 0;
  std::int32_t m_LonPutsForeColor = 0;
  std::int32_t m_LonTitleForeColor = 0;
  std::int32_t m_LonValueForeColorM = 0;
  std::int32_t m_LonZibraBackColor = 0;

  // The host objects; a value that is no such object fails.
  Variant ExcelApplication();
  void ExcelApplication(const Variant& application);
  Variant ThisWorkbookApplication();
  void ThisWorkbookApplication(const Variant& workbook);
  // The add-in folder, kept library-wide (the help file lies there).
  std::string Path();
  void Path(const std::string& path);
  // The record editor's DataBeginning; an address is handed over as the part before its first
  // ":" (the range's first cell). Both create the editor when there is none.
  std::string RefEditInputs();
  void RefEditInputs(const std::string& value);

  // The commands.
  // The download run over every ticker row, in the progress window.
  void UpdateAllStrikivo();
  // The record editor once over the active project (message 22 without one), then unloaded.
  void MasterOptions();
  // The record editor, kept loaded: its result "CLOSE" or "DATABEGINNING"; "" after message 22.
  std::string ShowRefEditInterface();
  void UnloadfrmMaster();
  // The selective window over a project with ticker rows that pass the check (22 without a
  // project, 25 without ticker rows). Always False.
  bool SelectiveUpdateStrikivo();
  // The settings dialog (frm_settings.h), filled with the stored zoom and auto-fit and this
  // controller's colours; on Save the colours are taken from its preview and all nine stored
  // under "Strikivo"/"Setting". Cancel and the close box keep nothing.
  void SettingsStrikivo();
  // Paints the dialog's preview in these colours.
  void ForeColor_BackColor_frmSettings(std::int32_t TickerForeColor, std::int32_t TickerBackColor,
                                       std::int32_t CallsForeColor, std::int32_t PutsForeColor,
                                       std::int32_t TitleForeColor, std::int32_t ValueForeColorM,
                                       std::int32_t ZibraBackColor);

  // The project sheet.
  // Builds the sheet from the template "Parameters"!I1:N3, or rebuilds it after question 21; a
  // hidden sheet is only shown. Screen updating is put back on every way out.
  void CreateNewDownloaderProject();
  // Columns 1 to 5 of the row (default 3) of the active workbook's table; the underlying and the
  // ticker in upper case and as text. Without a project sheet nothing is written.
  void ReplaceTickerOnProject(const std::string& UnderlineTicker, const std::string& Ticker,
                              const std::string& DataLocation, const std::string& DataBeginning,
                              const std::string& DataSource, std::int32_t myRow = 3);
  // Appends a row below the last used row of the sheet, in the workbook `ActivateWorkBookName`.
  void AddNewRecord(const std::string& UnderlineTicker, const std::string& Ticker,
                    const std::string& DataLocation, const std::string& DataBeginning,
                    const std::string& PriceSource);
  // Adds a piece to the row's pending status, or (MyMessage "WriteDownTheStatus") writes
  // "hh:mm:ss " and the pending text into the row's status cell, red (3) for an error, else 0.
  Variant WriteLastStatusMsg(std::int16_t myMsgN, std::int16_t myRow, platform::host::Worksheet* mySettings,
                             const Variant& MyMessage = Variant::Missing(), bool IsError = false,
                             bool IsMacroMessage = false);
  // Checks every ticker row; True when no message was shown (False when aborted).
  bool FetchivoSettingsAreOk();
  // The cell of the row and table column, else the defaults row's, else Empty.
  Variant SettingsValue(platform::host::Worksheet& mySettings, std::int16_t myRow, std::int16_t myColumn);
  // True when the host resolves no range at the address.
  bool ErrorAddress(const std::string& myAddress);

  // The texts of the add-in workbook.
  // Question n with Yes and No: "False" for No, else "True".
  std::string ContinueExecution(std::int16_t myQuestion, const std::string& AdditionalInformation1 = {});
  std::string TWP(const std::string& Id);
  // Message n, its markers replaced, shown titled "Strikivo"; always False.
  bool myBreak(std::int16_t Id, const std::string& AdditionalInformation1 = {},
               const std::string& AdditionalInformation2 = {},
               const std::string& AdditionalInformation3 = {});
  // The same text, not shown.
  std::string myReturnTxtError(std::int16_t Id, const std::string& AdditionalInformation1 = {},
                               const std::string& AdditionalInformation2 = {},
                               const std::string& AdditionalInformation3 = {});

  // Not part of the interface.
  std::string ActivateWorkBookName() const { return activate_workbook_name_; }
  void ActivateWorkBookName(std::string name) { activate_workbook_name_ = std::move(name); }
  // The host objects, 91 when not set.
  platform::host::Application& App();
  platform::host::Workbook& AddinWorkbook();
  // The address (row and column relative) of the sheet's last used cell; the user's workbook
  // and sheet are active again afterwards.
  std::string GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                           const std::string& myAddress);
  // "0" and the digit below 10, else the number.
  Variant myTwoDigits(std::int16_t myDigit);

 private:
  Ref<platform::host::Application> app_;
  Ref<platform::host::Workbook> this_workbook_;
  std::string activate_workbook_name_;
};

// Registers Options.COptions.
void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace options
