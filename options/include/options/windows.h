// ProgressBarWindow: the modal window the option-chain download run happens in (caption
// "Download Progress").
//
// It creates a download manager (`cvdl.CManager`) and a session collection when it loads.
// Activated (once per showing), it proves the active workbook a project with ticker rows
// (messages 2, 3, 4), checks the whole table (`FetchivoSettingsAreOk`) and walks the ticker rows,
// all of them or those `SelectedRows` marks: each row's sheet made when missing, its chain
// downloaded through a new session of the row's source, laid onto the sheet (the quote, the calls
// and the puts, in the controller's colours) and its status written with a time stamp; the bar
// shows the row's rank. Then it closes. Cancel ends every session of the run and the walk; the
// row it happened in gets neither sheet nor status. Its sessions report to it through the
// download library's pure progress interface, implemented here; they stay until the next run,
// or until the last controller goes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/progress_receiver.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/once_per_showing.h"

namespace options {

class COptions;
using platform::automation::Ref;
using platform::automation::Variant;

// The kinds of a row's source, as the session's parameters tell them.
inline constexpr std::int16_t kSourceKindPlain = 0;     // DDE, or none of the others
inline constexpr std::int16_t kSourceKindTicker = 1;    // one parameter (TICKER)
inline constexpr std::int16_t kSourceKindPeriod = 2;    // a PERIOD parameter (set to 0)
inline constexpr std::int16_t kSourceKindExchange = 3;  // an EXCHANGE parameter

// A project table row's sheet as a run resolves it: the row's location cleaned of the symbols a
// sheet name cannot hold, and the name of the sheet the run makes for it when no sheet of that
// location exists ("AUTO" the underlying, "(k)" for earlier rows of the same location and
// underlying); each also in upper case, for comparing.
struct RowDestination {
  std::string location;
  std::string location_upper;
  std::string made;
  std::string made_upper;
};

// The window as its sessions' progress receiver: its data reports counted.
using ProgressBarWindowCallBack = common::ProgressReceiver;

class ProgressBarWindow : public platform::ui::Form {
 public:
  ProgressBarWindow();
  ~ProgressBarWindow() override;

  void Owner(COptions* owner);
  COptions* Owner() const { return owner_.get(); }

  platform::ui::Label lblMessage{*this, "lblMessage"};
  platform::ui::ProgressBar C1ElaProgressBar{*this, "C1ElaProgressBar"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};

  // The run's procedures. Each traces "Options.ProgressBarWindow.<name>" and hands its run-time
  // errors to the library's error handler.

  // The row's destination sheet made: the name cleaned of "!:\/?*[]", "AUTO" (any case) the
  // row's underlying, cut so that it and "(k)" fit the host's 31 characters (28 while k has one
  // digit), "(k)" for the k-th earlier row of the same underlying and destination. A sheet whose
  // name the host refuses is taken out again. Returns the name.
  Variant CreateSpreadsheetForTicker(platform::host::Workbook& myWorkbook,
                                     platform::host::Worksheet& mySettings, std::string& SpreadSheetName,
                                     std::int32_t myTestRow);

  // The walk over the ticker rows.
  void QuiryOptions();
  // The destinations of the rows of the table of `settings` (from the row below the anchor's
  // titles down to the table's end), in the table's order; `first_row` gets the first one's row.
  static std::vector<RowDestination> Destinations(COptions& owner, platform::host::Worksheet& settings,
                                                  std::int32_t& first_row);
  // One row's download into `Data()`; the row's pending status either way. Returns the source's
  // kind (kSourceKind...), 0 when cancelled or nothing was made.
  std::int16_t DownloadFromOptions(const std::string& UnderlineTicker, const std::string& Ticker,
                                   const std::string& DataSource);
  // A data-source text as its key and its parameter text (a two-element array, indexes 1 and
  // 2): ")" dropped, split at "(", parts after the second dropped; Empty for an empty text.
  static Variant SplitDataSources(const Variant& DataSource);
  // Cancel: the flag set and every session of the run ended.
  void cmdCancel_Click();

  // The sheet writer: the old block cleared, then the quote, the calls and the puts of `Data()`
  // laid out from DataBeginning and formatted; message 24 as the status when no option was
  // written (unless the kind is 2).
  void UpdateSheet(std::string& SpreadSheetName, std::string& DataBeginning, std::int16_t mySourceKind,
                   const std::string& UnderlineTicker, const std::string& Ticker);
  // A result item's fields as a sheet array (1-based rows and columns, titles in row 1): the
  // quote (kind 1) as names over values; the calls (2) or puts (3) as one row per option, or the
  // row of the one option `Ticker` names (kinds 1 and 3). Empty for another kind.
  Variant masDFS(std::int16_t kind, platform::automation::Object& fields, std::int16_t mySourceKind,
                 const std::string& Ticker);
  // True when the array is none or its second row holds nothing.
  static bool masEmpty(const Variant& array);
  // The array fitted to the active sheet from StartAddress (cut to end before the sheet's last
  // row and column), its texts that read as numbers made numbers; the range it fills in
  // `target`. A block with no room left at all gives Empty and StartAddress as its target;
  // `cut`, when given, says whether the block lost rows or columns (or all of it) at the edge.
  Variant OutMasRange(const std::string& StartAddress, Variant& array, std::string& target,
                      bool* cut = nullptr);
  // The value a downloaded element is written as: a text that is a plain number ("." or "," its
  // decimal point, whatever the regional settings) that number, a Long when it is whole and fits
  // one, else a Double; anything else unchanged.
  static Variant OutMasValue(const Variant& element);
  // The active sheet's usable extent; left as they were on a host error.
  void fnLastRowColumn(std::int32_t& last_row, std::int32_t& last_column);

  // What the run holds: the session collection and the last download's data.
  platform::automation::Object* Sessions() const { return m_Sessions.get(); }
  platform::automation::Object* Data() const { return m_Data.get(); }
  void Data(Ref<platform::automation::Object> data) { m_Data = std::move(data); }
  // The sessions of the last run stay until the next run, or until this is called.
  void ReleaseSessions() {
    m_Sessions = nullptr;
    m_Data = nullptr;
  }
  // The bar's value when the last walk ended.
  int ProgressShown() const { return progress_shown_; }
  // What the window hands a session as its progress receiver.
  cvdl::IProgressCallBack& CallBack() { return *call_back_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  COptions& OwnerObject();
  // UpdateSheet's first step: the old block cleared.
  void ClearOldBlock(COptions& owner, platform::host::Worksheet& sheet, const std::string& DataBeginning);

  platform::automation::Ref<COptions> owner_;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  platform::automation::Ref<platform::automation::Object> m_Sessions;
  platform::automation::Ref<platform::automation::Object> m_Data;
  platform::ui::RunOncePerShowing run_once_;
  int progress_shown_ = 0;
  // Every table row's destination, found once when a walk begins (the settings' locations and
  // underlyings do not change while it runs); empty outside a walk.
  std::vector<RowDestination> run_destinations_;
  std::int32_t run_first_row_ = 0;
  // The walk's rows by the names of the sheets they may write to (RowsBySheet), made when its
  // first block is bounded.
  std::unordered_map<std::string, std::vector<std::size_t>> run_rows_by_sheet_;
  // The indexes of `rows` by the names, in upper case, of the sheets they may write to: its
  // location and the name the run makes; each list in the table's order.
  static std::unordered_map<std::string, std::vector<std::size_t>> RowsBySheet(
      const std::vector<RowDestination>& rows);
  // The layout settings every block of a walk is written with, read once when it begins (no
  // dialog of the walk changes them); none outside a walk, where each block reads them.
  struct LayoutSettings {
    double zoom = 0;
    bool auto_fit = true;
  };
  std::optional<LayoutSettings> run_layout_;
  static LayoutSettings StoredLayout();
  // The manager's sources a walk has looked up, by the key a row names (Nothing for a key no
  // source has); none outside a walk.
  std::optional<std::map<std::string, platform::automation::Variant>> run_sources_;
  platform::automation::Ref<ProgressBarWindowCallBack> call_back_;
};

}  // namespace options
