// The portfolio picker: a combo box of "<workbook> - <portfolio>" entries and Delete (or
// Import, with its caption changed by the caller).
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/dialogs.h"
#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

namespace pu = platform::ui;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmDel.") + procedure; }

}  // namespace

frmDel::frmDel() : Form("frmDel") {
  Caption("Delete Portfolio");
  Width(5400);
  Height(2100);
  lblMessage.Left(120);
  lblMessage.Top(120);
  lblMessage.Width(5000);
  cmbPortfolio.Left(120);
  cmbPortfolio.Top(480);
  cmbPortfolio.Width(5000);
  cmdDelete.Caption("Delete");
  cmdDelete.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  cmdHelp.Caption("Help");
  float left = 1200;
  // With a width of 1215 and a step of 1335, the buttons start at 1200, 2535 and 3870; the last
  // ends at 5085, inside the form's 5400.
  for (pu::CommandButton* button : {&cmdDelete, &cmdCancel, &cmdHelp}) {
    button->Left(left);
    button->Top(1080);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  cmdDelete.Click = [this] { cmdDelete_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmDel::~frmDel() = default;

void frmDel::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Gives up the reference taken in Owner, so that a form object that outlives its unloading does
// not hold on to the portfolio. Owner must be called again before the next use, or the click
// handler shows no messages.
void frmDel::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmDel::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] { cmbPortfolio.SetFocus(); });
  frame.Exit();
}

// Either failed check returns before Hide, so the dialog stays open with the focus in the list and
// its tag unchanged.
void frmDel::cmdDelete_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdDelete_Click"));
  frame.Step([&] {
    const std::string text = cmbPortfolio.Text();
    if (text.empty()) {
      cmbPortfolio.SetFocus();
      if (owner_) owner_->myBreak(10);
      return;
    }
    bool listed = false;
    // The text must equal an entry exactly, letter case and spaces included; the scan ends at the
    // first match.
    for (int i = 0; i < cmbPortfolio.ListCount() && !listed; ++i) listed = cmbPortfolio.List(i) == text;
    if (!listed) {
      cmbPortfolio.SetFocus();
      if (owner_) owner_->myBreak(24);
      return;
    }
    Hide();
    // ImportPortfolio reads this tag once the modal Show returns; Cancel leaves "2" instead.
    Tag("1");
  });
  frame.Exit();
}

void frmDel::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
