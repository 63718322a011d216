// Library-wide state of the portfolio library, one set per loaded library and shared by all its
// objects: the error handler, the help folder, the decimal separator, the number format of
// amounts, and the one instance of each dialog.
#pragma once

#include <string>

#include "common/error_handler.h"
#include "platform/automation/object.h"

namespace common {
class frmColor;
}
namespace platform::ui {
class Form;
}

namespace hdvo {

class frmCreate;
class frmDel;
class frmSettings;
class frmBuy;
class frmTransfer;

// Per-user settings of the library: application "Holdivo", section "Setting".
inline constexpr const char* kSettingsApplication = "Holdivo";
inline constexpr const char* kSettingsSection = "Setting";
// The title of the library's message boxes.
inline constexpr const char* kMessageTitle = "Holdivo";

// The installed error handler; one is made on first use when no `CPortfolio` made one.
common::CErrorHandler& ErrHandler();

// The portfolios' hold on the handler: each new `CPortfolio` installs a fresh handler; the last
// one gone releases it, and the dialogs with it.
void AttachPortfolio();
void DetachPortfolio();
int LivePortfolios();

struct LibraryState {
  std::string Path;                                   // the help folder, set through CPortfolio.Path
  std::string DecimalSeparator = ".";                 // the user's, taken when a CPortfolio is made
  std::string PortfolioNumberFormat = "0.00";         // the number format of amounts (GetNumberFormat)
  platform::automation::Ref<frmCreate> CreateDialog;  // made on first use
  platform::automation::Ref<frmDel> DeleteDialog;     // made on first use
  // The frmSettings, made on first use (by the settings, which know its class), kept loaded.
  platform::automation::Ref<platform::ui::Form> SettingsDialog;
  platform::automation::Ref<common::frmColor> ColorDialog;  // made on first use
  std::string DividendSource;  // the source of the last dividend update, copied into its requests
  platform::automation::Ref<frmBuy> BuyDialog;            // made on first use
  platform::automation::Ref<frmTransfer> TransferDialog;  // made on first use
};

LibraryState& State();

// The dialogs, made when there is none.
frmCreate& TheCreateDialog();
frmDel& TheDeleteDialog();
frmSettings& TheSettingsDialog();
// The colour picker, keeping its size under application "Holdivo".
common::frmColor& TheColorDialog();
// The deal and transfer dialogs, made when there is none.
frmBuy& TheBuyDialog();
frmTransfer& TheTransferDialog();

// The dialogs and windows their topics keep themselves, each made on first use there, and let go
// here with the rest when the last portfolio object goes.
// Unloads and drops the message window and its array.
void ReleaseMessageDialog();
// Unloads and drops the split dialog.
void ReleaseSplitDialog();
// Unloads and drops the data-source chooser.
void ReleaseSelectDSDialog();
// The update window's sessions released and the window and dialog with them.
void ReleaseUpdateWindows();

// The update's state (module DownloadData): the cancel flag and the passes of the next run.
struct DownloadData {
  bool CancelDownload = false;
  std::string DownloadMode;
};
DownloadData& Download();

// Back to a freshly loaded library (handler, dialogs, values); for tests.
void ResetLibraryState();

}  // namespace hdvo
