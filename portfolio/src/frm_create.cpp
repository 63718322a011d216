// The new-portfolio dialog: the name, default commission, opening balance and currency, and
// for a later portfolio the cross rate to the Total sheet's currency.
#include <string>

#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "name_checks.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using pa::Variant;

namespace {

// Builds the names the traced methods report under, such as "Hdvo4.frmCreate.Form_Activate".
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmCreate.") + procedure; }

}  // namespace

frmCreate::frmCreate() : Form("frmCreate") {
  Caption("Create Portfolio");
  Width(5340);
  Height(2850);
  auto place = [](pu::Control& control, float left, float top, float width, float height) {
    control.Left(left);
    control.Top(top);
    control.Width(width);
    control.Height(height);
  };
  lblPortfolioName.Caption("Portfolio Name:");
  place(lblPortfolioName, 360, 285, 1575, 330);
  txtPortfolioName.Text("Portfolio");
  place(txtPortfolioName, 2040, 240, 1335, 325);
  lblDefaultCommission.Caption("Transaction commission:");
  place(lblDefaultCommission, 0, 705, 1935, 330);
  // Not a number, so Create answers with message 5 until the caller or the user has entered a
  // commission.
  txtDefaultCommission.Text("Text1");
  place(txtDefaultCommission, 2040, 660, 1335, 325);
  Label3.Caption("Invested Money:");
  place(Label3, 360, 1125, 1575, 330);
  txtOpenBalance.Text("0");
  txtOpenBalance.ToolTipText("Opening Balance");
  place(txtOpenBalance, 2040, 1080, 1335, 325);
  lblCurrency.Caption("Currency:");
  place(lblCurrency, 360, 1485, 1575, 330);
  txtCurrency.Text("USD");
  place(txtCurrency, 2040, 1440, 1335, 325);
  lblCrossCurs.Caption("Cross rate:");
  place(lblCrossCurs, 360, 1965, 1575, 330);
  txtCurrency1.Text("1");
  place(txtCurrency1, 2040, 1920, 735, 325);
  lblCurrency1.Caption("USD");
  place(lblCurrency1, 2865, 1965, 495, 255);
  lblEqa.Caption("=");
  place(lblEqa, 3465, 1965, 135, 255);
  txtCurrency2.Text("1");
  place(txtCurrency2, 3720, 1920, 735, 325);
  lblCurrency2.Caption("USD");
  place(lblCurrency2, 4545, 1965, 495, 255);
  cmdCreate.Caption("Create");
  cmdCreate.Default(true);
  place(cmdCreate, 3720, 240, 1335, 375);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  place(cmdCancel, 3720, 640, 1335, 375);
  cmdHelp.Caption("Help");
  place(cmdHelp, 3720, 1440, 1335, 375);
  cmdCreate.Click = [this] { cmdCreate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  // Attached after the starting texts are set, so building the form does not run the handler.
  txtCurrency.Change = [this] { txtCurrency_Change(); };
}

frmCreate::~frmCreate() = default;

// The owner is held until Form_Unload clears it. It must be set again before the dialog is used
// after an unload, because Create raises ObjectNotSet without one.
void frmCreate::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

void frmCreate::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// The same dialog object serves several showings (TheCreateDialog), so the layout is worked out
// again at each activation from what the current owner reports.
void frmCreate::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] { FormTxtLblWidth(); });
  frame.Exit();
}

void frmCreate::FormTxtLblWidth() {
  TracedProcedure frame(ErrHandler(), FormTrace("FormTxtLblWidth"));
  frame.Step([&] {
    // With no owner, an empty answer or "0", the workbook counts as having no portfolio: the
    // cross-rate row is hidden and the height is 2385.
    const std::string first = owner_ ? owner_->FirstPortfolio() : std::string();
    // The cross rate only means something once the workbook has a Total currency.
    const bool later = !first.empty() && first != "0";
    Method_txtCurrency(true, true);
    // More than looks: cmdCreate_Click checks only amounts that are visible, and
    // txtCurrency_Change updates its label only while that is visible.
    Method_txtCurency12(later, later);
    Height(later ? 2850 : 2385);
  });
  frame.Exit();
}

void frmCreate::Method_txtCurrency(bool Visible, bool Enabled) {
  for (pu::Control* control : std::initializer_list<pu::Control*>{&txtCurrency, &lblCurrency}) {
    control->Visible(Visible);
    control->Enabled(Enabled);
  }
}

void frmCreate::Method_txtCurency12(bool Visible, bool Enabled) {
  for (pu::Control* control : std::initializer_list<pu::Control*>{&txtCurrency1, &txtCurrency2, &lblCrossCurs,
                                                                  &lblCurrency1, &lblCurrency2, &lblEqa}) {
    control->Visible(Visible);
    control->Enabled(Enabled);
  }
}

void frmCreate::txtCurrency_Change() {
  if (lblCurrency1.Visible()) lblCurrency1.Caption(txtCurrency.Text());
}

void frmCreate::cmdCreate_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdCreate_Click"));
  // A refusal returns from this step before Hide and Tag, so the dialog stays open. The checks run
  // in a fixed order and only the first failing field is reported.
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    const std::string typed = txtPortfolioName.Text();
    const std::string name = pr::UCase(typed);
    auto refuse = [&](pu::TextBox& field, std::int16_t message, const std::string& extra = {}) {
      field.SetFocus();
      owner_->myBreak(message, extra);
    };
    // Zero means the name passed; any other value is the number of the message to show.
    if (const std::int16_t refused = RefusedNewPortfolioName(*owner_, typed))
      return refuse(txtPortfolioName, refused);
    if (!pa::IsNumeric(Variant(txtDefaultCommission.Text()))) return refuse(txtDefaultCommission, 5);
    // Converted only after IsNumeric has accepted the text. The order matters, as ToNumberStr is
    // then never given text that is no number.
    txtDefaultCommission.Text(ToNumberStr(txtDefaultCommission.Text()));
    if (!pa::IsNumeric(Variant(txtOpenBalance.Text()))) return refuse(txtOpenBalance, 7);
    txtOpenBalance.Text(ToNumberStr(txtOpenBalance.Text()));
    // Looked up only after both numbers pass, so a taken name is reported with the commission and
    // balance already rewritten.
    if (owner_->FindSheet(name)) return refuse(txtPortfolioName, 9, name);
    for (pu::TextBox* amount : {&txtCurrency1, &txtCurrency2}) {
      // Hidden amounts are neither checked nor rewritten, so a first portfolio is not held up by
      // them. When shown, "1" and "abc" give message 83 on the second field, with the first
      // already converted.
      if (!amount->Visible()) continue;
      if (!pa::IsNumeric(Variant(amount->Text()))) return refuse(*amount, 83);
      amount->Text(ToNumberStr(amount->Text()));
    }
    // The form is hidden, not unloaded, so the caller can still read the fields. The tag "1" is
    // reached only when no check refused.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

// Runs no checks and restores nothing: the fields keep what was typed, including numbers rewritten
// by an earlier refused Create.
void frmCreate::cmdCancel_Click() {
  Hide();
  Tag("2");
}

void frmCreate::cmdHelp_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdHelp_Click"));
  frame.Step([&] { RunHelpHoldivo(Variant("Create.htm")); });
  frame.Exit();
}

}  // namespace hdvo
