// The portfolio update: the modal window `ProgressBarWindow` in which `UpdateAllPortfolio` (mode
// "T": last prices, then option quotes) and `UpdateAllDividends` (mode "D": dividends booked
// into the journal and the cash) run over every portfolio of the active workbook, and the
// dividend-source dialog `frmDividend`.
//
// The window creates a download manager (`cvdl.CManager`) and a session collection when it
// loads and calls them by name. Activated (once per showing), it walks the portfolios in the
// order the workbook's state lists them: a portfolio whose sheet is missing shows message 113
// and ends the pass. Each request is one session of the manager's source, started and waited
// for while the host's messages run: until it is done, reports data, holds an error or the run
// is cancelled; the session is then ended. Cancel ends every session of the run; the portfolio
// being downloaded is not written. The sessions stay until the next run, or until the last
// `CPortfolio` goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/progress_receiver.h"
#include "hdvo/library.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/once_per_showing.h"
#include "request_collections.h"

namespace common {
class TracedProcedure;
}

namespace hdvo {

class CPortfolio;
using platform::automation::Ref;
using platform::automation::Variant;

// The window as its sessions' progress receiver: the passes follow a session by its status,
// and a new `DataReady` ends the wait for a session that never reaches Done by itself.
using ProgressBarWindowCallBack = common::ProgressReceiver;

class ProgressBarWindow : public platform::ui::Form {
 public:
  ProgressBarWindow();
  ~ProgressBarWindow() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  platform::ui::CommandButton CancelButton{*this, "CancelButton"};
  platform::ui::ProgressBar C1ElaProgressBar0{*this, "C1ElaProgressBar0"};
  platform::ui::ProgressBar C1ElaProgressBar{*this, "C1ElaProgressBar"};
  platform::ui::Label lblMessage{*this, "lblMessage"};

  // A data-source text as its key and its parameter text (indexes 1 and 2); Empty for "".
  static Variant SplitDataSources(const Variant& myDataSource);

  // The passes; each traces "Hdvo4.ProgressBarWindow.<name>".
  // Last prices of the kinds J2 and J6: one session per source text and symbol (any case).
  void QuiryTikker();
  void Add_masTikker(const std::string& myWorkbookName, const std::string& mySheet);
  void DownloadFromCurrent();
  void Update_LastTrade(const std::string& myWorkbookName, const std::string& mySheet);
  // Option quotes: one session per source text and underlying; a contract is found in the
  // chain's "TICKER" field (else "SYMBOL") by its symbol in any case.
  void QuiryOptions();
  void DownloadFromOptions();
  void Update_LastTradeOptions(const std::string& myWorkbookName, const std::string& mySheet);
  // Dividends of every stock deal row since its due date, dated before today, booked into the
  // journal and, summed per portfolio, the cash; the due date moves to today.
  void QuiryTikkerDividends();

  void CancelButton_Click();
  cvdl::IProgressCallBack& CallBack() { return *call_back_; }
  // The sessions of the last run stay until the next run, or until this is called.
  void ReleaseSessions() {
    m_Sessions = nullptr;
    sessions_unused_ = false;
  }
  platform::automation::Object* Sessions() const { return m_Sessions.get(); }

  // The request collections of the portfolio being updated (for the passes and their tests).
  std::unique_ptr<CTickers> m_Tickers;
  std::unique_ptr<CSourceNames> m_SourceNames;

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  CPortfolio& OwnerObject();
  // What one portfolio's step of a walk comes to: the next portfolio with the whole-run bar
  // advanced or not, or the end of the pass.
  enum class WalkStep { Counted, Next, Stop };
  using PortfolioStep = std::function<WalkStep(const std::string& book, const std::string& sheet,
                                               platform::host::Worksheet& ws)>;
  // The walk of a pass over the portfolios of the active workbook, in steps of `frame`: each
  // sheet found (message 113 ends the walk), selected and shown with the caption, then `step`;
  // the cancel flag ends it. True when it went through every portfolio.
  bool Walk(common::TracedProcedure& frame, const std::string& caption, const PortfolioStep& step);
  // Starts a session of the source with the parameters `set` gives and waits for it (see the
  // header's opening); the session, ended. Nothing when the run was cancelled before it started.
  Variant RunSession(platform::automation::Object& source,
                     const std::function<void(platform::automation::Object& parameters)>& set,
                     const std::string& message);
  // The source registered under the key, Nothing when none is.
  Variant SourceNamed(const std::string& key);
  // A price update's data source: the key and parameter text of its data-source text, and the
  // source registered under the key (Nothing when none is).
  struct PassSource {
    std::string key, parameters;
    Variant source;
    bool Installed() const { return source.IsObject() && !source.IsNothing(); }
  };
  // The source of a data-source text, in a step of `frame`; false when the step was aborted.
  bool FindPassSource(common::TracedProcedure& frame, const std::string& text, PassSource& found);
  // One request of a price update, in steps of `frame`: the source's session started with the
  // parameters `set` gives (given the source's parameter text), its result `read`, the bar moved
  // to `counter` of `total` and the counter on. False when the pass ends here (an error answered
  // with Abort, or Cancel).
  bool RunPassRequest(
      common::TracedProcedure& frame, const PassSource& source, const std::string& label,
      const std::function<void(platform::automation::Object& parameters, const std::string& text)>& set,
      const std::function<void(platform::automation::Object& session)>& read, std::int32_t& counter,
      std::int32_t total);
  // The bar at counter / total, rounded down, with its caption.
  static void ShowShare(platform::ui::ProgressBar& bar, std::int32_t counter, std::int32_t total);
  void ShowMessage(const std::string& text);
  // The walk's number of portfolios and the sheet of each, in the state's order.
  std::int32_t PortfolioCount(const std::string& book);
  // The worksheet of that name (case ignored), selected and activated; none after message 113.
  Ref<platform::host::Worksheet> PortfolioSheet(platform::host::Workbook& book, const std::string& sheet);
  void AutoFit(platform::host::Worksheet& sheet, const std::string& name);

  Ref<CPortfolio> owner_;
  Ref<platform::automation::Object> m_Manager;
  Ref<platform::automation::Object> m_Sessions;
  bool sessions_unused_ = false;  // m_Sessions is the load's, no run has used it
  std::string m_Message;
  platform::ui::RunOncePerShowing run_once_;
  Ref<ProgressBarWindowCallBack> call_back_ = platform::automation::MakeRef<ProgressBarWindowCallBack>();
};

// The dividend-source dialog: the data sources of dividends (`ClSources.GetMasSourceDate` of
// the text of N2, the X2 text last), the first one chosen each time it is activated. OK without
// a choice shows message 24 and stays; OK hides it with `Tag` "1", Cancel with "2".
class frmDividend : public platform::ui::Form {
 public:
  frmDividend();
  ~frmDividend() override;

  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return owner_.get(); }

  platform::ui::Label lblDividend{*this, "lblDividend"};
  platform::ui::ComboBox cmbDivedend{*this, "cmbDivedend"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};

 protected:
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();

  Ref<CPortfolio> owner_;
};

// The library's one window and dialog, made when there is none.
ProgressBarWindow& TheProgressWindow();
frmDividend& TheDividendDialog();

}  // namespace hdvo
