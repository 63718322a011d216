// The portfolio picker: a combo box of "<workbook> - <portfolio>" entries and Delete (or
// Import, with its caption changed by the caller).
#include <string>

#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/runtime/strings.h"
#include "trace.h"

namespace hdvo {

namespace pr = platform::runtime;
namespace pu = platform::ui;
using platform::automation::Variant;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmDel.") + procedure; }

}  // namespace

frmDel::frmDel() : Form("frmDel") {
  Caption("Delete Portfolio");
  Width(4215);
  Height(2055);
  auto place = [](pu::Control& control, float left, float top, float width, float height) {
    control.Left(left);
    control.Top(top);
    control.Width(width);
    control.Height(height);
  };
  // Gets no caption here; its text has to be set from outside before the dialog is shown.
  place(lblMessage, 240, 240, 3615, 375);
  Label1.Caption("Portfolio:");
  place(Label1, 120, 645, 735, 255);
  place(cmbPortfolio, 960, 600, 2895, 315);
  // This caption also selects the help page: cmdHelp_Click compares it with "Import".
  cmdDelete.Caption("Delete");
  cmdDelete.Default(true);
  place(cmdDelete, 360, 1080, 975, 375);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  place(cmdCancel, 1620, 1080, 975, 375);
  cmdHelp.Caption("Help");
  place(cmdHelp, 2880, 1080, 975, 375);
  cmdDelete.Click = [this] { cmdDelete_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
}

frmDel::~frmDel() = default;

// The owner is held until Form_Unload clears it. It serves only to show messages here, so without
// one a refusal just moves the focus.
void frmDel::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

void frmDel::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmDel::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] { cmbPortfolio.SetFocus(); });
  frame.Exit();
}

void frmDel::cmdDelete_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdDelete_Click"));
  frame.Step([&] {
    // Must come before the list check: an empty text with no entry chosen would otherwise get
    // message 24 instead of 10. A text of blanks is not empty and goes on to that check.
    if (pr::UCase(cmbPortfolio.Text()).empty()) {
      cmbPortfolio.SetFocus();
      if (owner_) owner_->myBreak(10);
      return;
    }
    // ListIndex is -1 when no entry is chosen, even if something was typed into the box.
    if (cmbPortfolio.ListIndex() == -1) {
      cmbPortfolio.SetFocus();
      if (owner_) owner_->myBreak(24);
      return;
    }
    // Nothing is deleted or imported here. The form stays loaded behind the tag "1", so the caller
    // can read the chosen entry and act on it.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

void frmDel::cmdCancel_Click() {
  Hide();
  Tag("2");
}

void frmDel::cmdHelp_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdHelp_Click"));
  // The match is exact: any other caption, even "import", opens Delete.htm.
  frame.Step([&] { RunHelpHoldivo(Variant(cmdDelete.Caption() == "Import" ? "Import.htm" : "Delete.htm")); });
  frame.Exit();
}

}  // namespace hdvo
