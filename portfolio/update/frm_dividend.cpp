// The dividend-source dialog: the sources that serve dividends, OK and Cancel.
#include <string>

#include "hdvo/cl_sources.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/error.h"
#include "trace.h"
#include "update_window.h"

namespace hdvo {

namespace pa = platform::automation;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmDividend.") + procedure; }

}  // namespace

// Only the layout and the click handlers are set here; the list and the label's text need the
// owner and wait for Form_Activate.
frmDividend::frmDividend() : Form("frmDividend") {
  Caption("Dividends");
  Width(3840);
  Height(1980);
  lblDividend.Left(240);
  lblDividend.Top(120);
  lblDividend.Width(3375);
  lblDividend.Height(735);
  cmbDivedend.Left(240);
  cmbDivedend.Top(960);
  cmbDivedend.Width(3375);
  cmbDivedend.Height(315);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  cmdOK.Caption("OK");
  cmdOK.Default(true);
  // Cancel lands at 240 and OK at 240 + 2040 = 2280. OK then ends at 2280 + 1335 = 3615, flush
  // with the label and the list (240 + 3375).
  float left = 240;
  for (platform::ui::CommandButton* button : {&cmdCancel, &cmdOK}) {
    button->Left(left);
    button->Top(1440);
    button->Width(1335);
    button->Height(375);
    left += 2040;
  }
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmDividend::~frmDividend() = default;

void frmDividend::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Unloading lets go of the portfolio, so Owner must be called again before the next Show, or
// Form_Activate raises ObjectNotSet.
void frmDividend::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmDividend::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    auto sources = pa::MakeRef<ClSources>();
    sources->Owner(Variant(Ref<pa::Object>(owner_.get())));
    Add_Combobox(cmbDivedend, sources->GetMasSourceDate(owner_->TWP(kDividend)));
  });
  frame.Step([&] { lblDividend.Caption(owner_->TWP("E87")); });
  frame.Step([&] { cmbDivedend.SetFocus(); });
  frame.Exit();
}

void frmDividend::cmdOK_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdOK_Click"));
  frame.Step([&] {
    // An index of -1 means no entry of the list is chosen: message 24 is shown and the dialog
    // stays open with its Tag unchanged.
    if (cmbDivedend.ListIndex() == -1) {
      cmbDivedend.SetFocus();
      if (owner_) owner_->myBreak(24);
      return;
    }
    // The form is hidden, not unloaded, because UpdateAllDividends still reads the Tag and the
    // chosen text after Show returns. "1" marks OK and "2" Cancel.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

void frmDividend::cmdCancel_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdCancel_Click"));
  frame.Step([&] {
    Hide();
    Tag("2");
  });
  frame.Exit();
}

}  // namespace hdvo
