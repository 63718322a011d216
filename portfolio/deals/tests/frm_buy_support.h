// Fixture of the deal dialog's tests: P1 with laid position rows, the dialog loaded for a deal
// kind with its owner and lists as the deal entry fills them, its private procedures reached
// through `FrmBuyAccess`, and its layout read back as one line.
#pragma once

#include <string>

#include "hdvo/deal_dialogs.h"
#include "sheet_builders.h"

namespace hdvo {

// The dialog's procedures its tests call directly.
struct FrmBuyAccess {
  static void Layout(frmBuy& d, const std::string& active) { d.FormTxtLblWidth(active); }
  static void Holding(frmBuy& d, const std::string& group, const std::string& symbol) {
    d.TikkerClick_LostFocus(group, symbol);
  }
  static void Active(frmBuy& d) { d.ActiveClick_LostFocus(); }
  static void Group(frmBuy& d, bool typed) { d.GroupNameClick_LostFocus(typed ? d.cmbTikker : d.cmbTikkerL); }
  static void Digit(frmBuy& d, const Variant& value) { d.ControlDigit(value); }
  static void Help(frmBuy& d) { d.cmdHelp_Click(); }
  static void Confirm(frmBuy& d) { d.cmdBuy_Click(); }
  static void Cancel(frmBuy& d) { d.cmdCancel_Click(); }
  static const std::string& PreviousActive(frmBuy& d) { return d.previous_active_; }
};

namespace testing {

class BuyDialogTest : public SheetRowsTest {
 protected:
  // The dialog lets its owner go, as the deal entry has it do after each deal.
  void TearDown() override {
    if (State().BuyDialog) State().BuyDialog->Owner(nullptr);
    SheetRowsTest::TearDown();
  }
  // The dialog loaded for a deal kind, with both captions, the kinds `actives` in `cmbActive`
  // (the first chosen), the actions V2 to V4 and the sides, its owner set last so that filling
  // it runs no handler.
  frmBuy& Loaded(std::int16_t kind, const std::string& caption, const std::string& button,
                 const std::vector<std::string>& actives) {
    pf_->PrimaryPut(kind);
    pf_->ActiveNameWoorkbook(book_->Name());
    pf_->ActiveNameSheet("P1");
    pf_->Operation_LongShort(Param("T2"));
    frmBuy& d = TheBuyDialog();
    d.Owner(nullptr);
    d.Caption(caption);
    d.cmdBuy.Caption(button);
    d.cmbActive.Clear();
    for (const std::string& active : actives) d.cmbActive.AddItem(active);
    if (!actives.empty()) d.cmbActive.ListIndex(0);
    d.cmbExerciseCloseDerivate.Clear();
    for (const char* cell : {"V2", "V3", "V4"}) d.cmbExerciseCloseDerivate.AddItem(Param(cell));
    d.cmbLongShort.Clear();
    for (const char* cell : {"T2", "T3"}) d.cmbLongShort.AddItem(Param(cell));
    d.cmbLongShort.ListIndex(0);
    d.Owner(pf_.get());
    return d;
  }
  // The shown rows by number ("5L" the list of a pair, "x" the contract note, "m" the message
  // line) at their tops, "d" after a disabled row 8 to 10; then the buttons' tops and the height.
  static std::string Summary(frmBuy& d) {
    const std::pair<const char*, pu::Control*> rows[] = {{"2", &d.cmbLongShort},
                                                         {"3", &d.cmbActive},
                                                         {"4", &d.cmbExerciseCloseDerivate},
                                                         {"5", &d.cmbGroupName},
                                                         {"5L", &d.cmbGroupNameL},
                                                         {"6", &d.cmbTikker},
                                                         {"6L", &d.cmbTikkerL},
                                                         {"7", &d.txtPriceSource},
                                                         {"8", &d.DTPExperation},
                                                         {"9", &d.txtStrike},
                                                         {"10", &d.txtUnderlyineTicker},
                                                         {"11", &d.txtAvailable},
                                                         {"12", &d.txtNumber},
                                                         {"x", &d.lblx100},
                                                         {"13", &d.txtPrice},
                                                         {"14", &d.txtCommission},
                                                         {"15", &d.txtTotal},
                                                         {"m", &d.lblErrorMessage}};
    auto twips = [](float value) { return std::to_string(static_cast<int>(value)); };
    std::string out;
    for (auto [name, control] : rows) {
      if (!control->Visible()) continue;
      out += std::string(name) + "@" + twips(control->Top());
      const std::string row = name;
      if ((row == "8" || row == "9" || row == "10") && !control->Enabled()) out += "d";
      out += " ";
    }
    return out + "b" + twips(d.cmdBuy.Top()) + " c" + twips(d.cmdCancel.Top()) + " h" +
           twips(d.cmdHelp.Top()) + " H" + twips(d.Height());
  }
  std::string LastPrompt() const {
    const std::vector<pu::Shown> boxes = Boxes();
    return boxes.empty() ? std::string("(none)") : boxes.back().prompt;
  }
};

}  // namespace testing
}  // namespace hdvo
