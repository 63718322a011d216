// The converter dialog: the format-1 workbook's path, the portfolio in it and the currency of
// the new portfolio.
#include "hdvo/frm_converter.h"

#include <string>

#include "hdvo/cportfolio.h"

namespace hdvo {

namespace pu = platform::ui;

// Builds the converter dialog and records which button closed it. The constructor stacks three
// label and box rows, then places the message line and the buttons from the height reached. The
// button handlers convert nothing themselves: they hide the form and leave "1" for create or "2"
// for cancel in Tag.
frmConverter::frmConverter() : Form("frmConverter") {
  Caption("Converting File Portfolio (v.1) into Portfolio (v.2)");
  Width(6900);
  Height(2900);
  lblFileName.Caption("File Name:");
  lblPortfolioName.Caption("Portfolio Name:");
  lblCurrency.Caption("Currency:");
  float top = 120;
  for (auto [label, box] : {std::pair<pu::Label*, pu::Control*>{&lblFileName, &txtFileName},
                            {&lblPortfolioName, &cmbPortfolioName},
                            {&lblCurrency, &txtCurrency}}) {
    label->Left(120);
    label->Top(top + 60);
    label->Width(1400);
    box->Left(1600);
    box->Top(top);
    box->Width(4400);
    box->Height(315);
    top += 420;
  }
  cmdLoadFile.Caption("...");
  // The boxes end at 1600 + 4400 = 6000, so this sits just right of the file name box, whose top
  // of 120 it repeats.
  cmdLoadFile.Left(6080);
  cmdLoadFile.Top(120);
  cmdLoadFile.Width(375);
  cmdLoadFile.Height(315);
  cmbPortfolioName.Style(pu::vbComboDropdown);
  lblMessage.Left(120);
  lblMessage.Top(top + 60);
  lblMessage.Width(6400);
  cmdCreate.Caption("Create");
  cmdCreate.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  float left = 3720;
  for (pu::CommandButton* button : {&cmdCreate, &cmdCancel}) {
    button->Left(left);
    // Three rows leave top at 1380, so the message line sits at 1440 and the buttons at 1860.
    button->Top(top + 480);
    button->Width(1215);
    button->Height(375);
    left += 1335;
  }
  cmdCreate.Click = [this] { cmdCreate_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmConverter::~frmConverter() = default;

void frmConverter::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Lets go of the portfolio set through Owner.
void frmConverter::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmConverter::cmdCreate_Click() {
  Hide();
  Tag("1");
}

void frmConverter::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
