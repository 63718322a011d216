// The new-portfolio dialog: the name, default commission, opening balance and currency, and
// for a later portfolio the cross rate to the Total sheet's currency.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/dialogs.h"
#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

namespace pu = platform::ui;

namespace {

// Builds the new-portfolio dialog, shows its cross-rate row only when a portfolio already exists,
// and reports the closing button in Tag. Owner has to be set before the form is activated, because
// activation asks the portfolio for its first name. What is typed as the currency is mirrored into
// the cross-rate row while that row is visible. Creating the portfolio is left to whoever reads
// Tag and the fields.
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmCreate.") + procedure; }

}  // namespace

frmCreate::frmCreate() : Form("frmCreate") {
  Caption("New Portfolio");
  Width(5400);
  Height(3600);
  lblPortfolioName.Caption("Portfolio Name:");
  lblDefaultCommission.Caption("Default Commission:");
  lblOpenBalance.Caption("Opening Balance:");
  lblCurrency.Caption("Currency:");
  lblCrossCurs.Caption("Cross Rate:");
  lblEqa.Caption("=");
  float top = 120;
  for (auto [label, box] : {std::pair{&lblPortfolioName, &txtPortfolioName},
                            {&lblDefaultCommission, &txtDefaultCommission},
                            {&lblOpenBalance, &txtOpenBalance},
                            {&lblCurrency, &txtCurrency}}) {
    label->Left(120);
    label->Top(top + 60);
    label->Width(1800);
    box->Left(2040);
    box->Top(top);
    box->Width(3000);
    box->Height(315);
    top += 420;
  }
  // The cross-rate row reads across as amount, currency, equals sign, amount, currency. It takes
  // the next row at top = 1800, and the buttons follow at 2400 whether or not it is shown.
  lblCrossCurs.Left(120);
  lblCrossCurs.Top(top + 60);
  txtCurrency1.Left(2040);
  txtCurrency1.Top(top);
  txtCurrency1.Width(800);
  lblCurrency1.Left(2900);
  lblCurrency1.Top(top + 60);
  lblEqa.Left(3400);
  lblEqa.Top(top + 60);
  txtCurrency2.Left(3600);
  txtCurrency2.Top(top);
  txtCurrency2.Width(800);
  lblCurrency2.Left(4460);
  lblCurrency2.Top(top + 60);
  cmdCreate.Caption("Create");
  cmdCreate.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  cmdHelp.Caption("Help");
  float left = 1200;
  for (pu::CommandButton* button : {&cmdCreate, &cmdCancel, &cmdHelp}) {
    button->Left(left);
    button->Top(top + 600);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  // The handlers capture this, so they are usable only as long as the form exists.
  cmdCreate.Click = [this] { cmdCreate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  txtCurrency.Change = [this] { txtCurrency_Change(); };
}

frmCreate::~frmCreate() = default;

void frmCreate::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

void frmCreate::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmCreate::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] {
    // No owner counts as no portfolio yet: the empty name, like "0", hides and disables the whole
    // row.
    const std::string first = owner_ ? owner_->FirstPortfolio() : std::string();
    // The cross rate only means something once the workbook has a Total currency.
    const bool later = !first.empty() && first != "0";
    for (pu::Control* control : std::initializer_list<pu::Control*>{&txtCurrency1, &lblCurrency1, &lblEqa,
                                                                    &txtCurrency2, &lblCurrency2, &lblCrossCurs}) {
      control->Visible(later);
      control->Enabled(later);
    }
  });
  frame.Exit();
}

// Depends on the visibility set in Form_Activate; for a first portfolio the label is hidden and
// keeps its caption.
void frmCreate::txtCurrency_Change() {
  if (lblCurrency1.Visible()) lblCurrency1.Caption(txtCurrency.Text());
}

// Does not check the entries; "1" says only that the user chose to create.
void frmCreate::cmdCreate_Click() {
  Hide();
  Tag("1");
}

void frmCreate::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
