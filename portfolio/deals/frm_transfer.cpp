// The transfer dialog: the source portfolio and what leaves it (money, or a holding of a side,
// group and symbol), the destination portfolio and what arrives there, with prices,
// commissions and the transfer's date and time.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/frm_select_ds.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmTransfer.") + procedure; }

// Rejects empty text before asking IsNumeric, so a blank box counts as not a number. The OK checks
// call this ahead of SingleOf, which expects text that converts.
bool Numeric(const std::string& text) { return !text.empty() && pa::IsNumeric(Variant(text)); }
float SingleOf(const std::string& text) { return pa::CSng(Variant(text)); }
std::string Lower(const std::string& text) { return pr::LCase(text); }

// The layout's constants, in twips.
constexpr std::int32_t kFirstTop = 1755;
// Fields are 315 twips high, so a pitch of 360 leaves a gap of 45 between one row and the next.
// The layout code counts in these steps, and a hidden row takes none.
constexpr std::int32_t kRowPitch = 360;
constexpr std::int32_t kBesideLabel = 40;
constexpr std::int32_t kButtonPitch = 400;
// Cancel and Help are measured up from the bottom of the taller column. With eight rows shown the
// bottom is 1755 + 8 * 360 = 4635, which puts Cancel at 3555 and Help at 4245.
constexpr std::int32_t kCancelAboveBottom = 1080;
constexpr std::int32_t kHelpAboveBottom = 390;
// Added to the bottom of the rows to get the form's height. With eleven rows the bottom is 1755 +
// 11 * 360 = 5715 and the height 6675, the same height the constructor sets.
constexpr std::int32_t kBelowBottom = 360 + 600;
constexpr pu::OleColor kDisplayGrey = 0xE0E0E0;

void Place(pu::Control& control, float left, float top, float width, float height) {
  control.Left(left);
  control.Top(top);
  control.Width(width);
  control.Height(height);
}

}  // namespace

// The order of the calls matters. LayOutRows reads back the tops of fields it has just placed, and
// ConnectEvents comes last so that the texts set during construction run none of the handlers.
frmTransfer::frmTransfer() : Form("frmTransfer") {
  Caption("Transfer");
  Width(9315);
  Height(6675);
  // The destination's group and symbol lists, cmbGroupNameOut and cmbTikkerOut, are left out and
  // keep their default style. In keeping with that, cmdOK_Click tests those two by their text and
  // the lists named here by their ListIndex.
  for (pu::ComboBox* list : {&cmbPortfolioIn, &cmbPortfolioOut, &cmbActiveIn, &cmbActiveOut, &cmbLongShortIn,
                             &cmbGroupNameIn, &cmbTikkerIn})
    list->Style(pu::vbComboDropdownList);
  // With a check box the user can switch the date or the time off, leaving the picker without a
  // value. cmdOK_Click tests HasValue for this reason.
  DTPDate.CheckBox(true);
  DTPTime.CheckBox(true);
  DTPTime.Format(pu::dtpTime);
  LayOutHead();
  LayOutRows();
  SetFirstTexts();
  LayOutButtonsAndLines();
  ConnectEvents();
}

void frmTransfer::LayOutHead() {
  // Above the rows.
  Place(lblPortfolioIn, 240, 165, 1215, 255);
  lblPortfolioIn.Caption("Portfolio In:");
  Place(cmbPortfolioIn, 1560, 120, 2100, 315);
  Place(lblCrossCursIn, 840, 645, 1095, 255);
  lblCrossCursIn.Caption("Curs:");
  Place(txtCrossCursIn, 2040, 600, 1095, 315);
  Place(lblCurencyCCIn, 3180, 645, 615, 255);
  Place(lblPortfolioOut, 5280, 165, 1335, 255);
  lblPortfolioOut.Caption("Portfolio Out:");
  Place(cmbPortfolioOut, 6720, 120, 2100, 315);
  Place(lblCrossCursOut, 5640, 645, 1455, 255);
  lblCrossCursOut.Caption("Curs:");
  Place(txtCrossCursOut, 7200, 600, 1095, 315);
  Place(lblCurencyCCOut, 8340, 645, 615, 255);
  Place(lblDate, 5775, 1125, 840, 255);
  lblDate.Caption("Date:");
  Place(DTPDate, 6720, 1080, 1575, 315);
  Place(lblTime, 5760, 1485, 855, 255);
  lblTime.Caption("Time:");
  Place(DTPTime, 6720, 1425, 1575, 315);
}

// Places both columns as if every row were in use. This is just the starting position:
// FormTxtLblWidth later closes the gaps left by rows that the chosen kinds do not need.
void frmTransfer::LayOutRows() {
  // The rows: caption labels, fields, the x100 notes and the currencies.
  struct RowOf {
    pu::Label* label;
    pu::Control* field;
    float width;
    const char* caption;
  };
  // Lays out one column from its list, so the order of the entries is the order on screen. Row 0
  // lands at 1755, and row 8, the quantity, at 1755 + 360 * 8 = 4635. Both columns list the same
  // rows in the same order, which keeps them level with each other.
  auto column = [](float label_left, float field_left, std::initializer_list<RowOf> rows) {
    int row = 0;
    for (const RowOf& r : rows) {
      const float top = static_cast<float>(kFirstTop + kRowPitch * row);
      Place(*r.label, label_left, top + kBesideLabel, 1335, row < 4 ? 315 : 255);
      r.label->Caption(r.caption);
      Place(*r.field, field_left, top, r.width, 315);
      ++row;
    }
  };
  column(120, 1560,
         {{&lblActiveIn, &cmbActiveIn, 2100, "Instrument/Asset:"},
          {&lblLongShortIn, &cmbLongShortIn, 1575, "Position:"},
          {&lblGroupNameIn, &cmbGroupNameIn, 1575, "Group Name:"},
          {&lblTikkerIn, &cmbTikkerIn, 1575, "Symbol:"},
          {&lblPriceSourceIn, &txtPriceSourceIn, 2100, "Data Source:"},
          {&lblExperationIn, &DTPExperationIn, 1575, "Expiration:"},
          {&lblStrikeIn, &txtStrikeIn, 1575, "Strike:"},
          {&lblUnderlyineTickerIn, &txtUnderlyineTickerIn, 1575, "Underlying Ticker:"},
          {&lblNumberIn, &txtNumberIn, 855, "Quantity:"},
          {&lblPriceIn, &txtPriceIn, 1575, "Price Per Share:"},
          {&lblCommissionIn, &txtCommissionIn, 1575, "Commission:"}});
  column(5280, 6720,
         {{&lblActiveOut, &cmbActiveOut, 2100, "Instrument/Asset:"},
          {&lblLongShortOut, &cmbLongShortOut, 1575, "Position:"},
          {&lblGroupNameOut, &cmbGroupNameOut, 1575, "Group Name:"},
          {&lblTikkerOut, &cmbTikkerOut, 1575, "Symbol:"},
          {&lblPriceSourceOut, &txtPriceSourceOut, 2100, "Data Source:"},
          {&lblExperationOut, &DTPExperationOut, 1575, "Expiration:"},
          {&lblStrikeOut, &txtStrikeOut, 1575, "Strike:"},
          {&lblUnderlyineTickerOut, &txtUnderlyineTickerOut, 1575, "Underlying Ticker:"},
          {&lblNumberOut, &txtNumberOut, 855, "Quantity:"},
          {&lblPriceOut, &txtPriceOut, 1575, "Price Per Share:"},
          {&lblCommissionOut, &txtCommissionOut, 1575, "Commission:"}});
  // These three labels lie exactly over an editable twin: the source price, the destination kind
  // and the destination symbol. FormTxtLblWidth shows one of a pair and hides the other. The tops
  // are read from the fields, so this must follow the two column calls.
  Place(lbltxtPriceIn, 1560, txtPriceIn.Top(), 1575, 315);
  Place(lblcmbActiveOut, 6720, cmbActiveOut.Top(), 2100, 315);
  Place(lblcmbTikkerOut, 6720, cmbTikkerOut.Top(), 1575, 315);
  Place(lblx100In, 2520, txtNumberIn.Top() + kBesideLabel, 1095, 255);
  Place(lblx100Out, 7680, txtNumberOut.Top() + kBesideLabel, 1095, 255);
  lblx100In.Caption("(x100 shares)");
  lblx100Out.Caption("(x100 shares)");
  Place(lblCurencyPIn, 3180, txtPriceIn.Top() + kBesideLabel, 615, 255);
  Place(lblCurencyCIn, 3180, txtCommissionIn.Top() + kBesideLabel, 615, 255);
  Place(lblCurencyPOut, 8340, txtPriceOut.Top() + kBesideLabel, 615, 255);
  Place(lblCurencyCOut, 8340, txtCommissionOut.Top() + kBesideLabel, 615, 255);
}

// Gives the displays a valid content before a portfolio or holding is chosen. The zeros matter,
// because Check_PriceOut converts the source price and quantity captions to numbers.
void frmTransfer::SetFirstTexts() {
  for (pu::Label* currency :
       {&lblCurencyCCIn, &lblCurencyPIn, &lblCurencyCIn, &lblCurencyCCOut, &lblCurencyPOut, &lblCurencyCOut})
    currency->Caption("USD");
  txtCrossCursIn.Caption("0");
  txtCrossCursOut.Caption("0");
  txtNumberIn.Caption("0");
  lbltxtPriceIn.Caption("0");
  txtPriceSourceIn.Caption("Do not download");
  txtPriceSourceOut.Caption("Do not download");
  // Despite prefixes such as txt, DTP and cmb, these are labels: they show values the user can't
  // edit, are read through Caption rather than Text, and are shaded to set them apart from the
  // input fields.
  for (pu::Label* display :
       {&txtCrossCursIn, &txtCrossCursOut, &txtPriceSourceIn, &DTPExperationIn, &txtStrikeIn,
        &txtUnderlyineTickerIn, &txtNumberIn, &lbltxtPriceIn, &lblcmbActiveOut, &cmbLongShortOut,
        &lblcmbTikkerOut, &txtPriceSourceOut, &DTPExperationOut, &txtStrikeOut, &txtUnderlyineTickerOut})
    display->BackColor(kDisplayGrey);
  txtCommissionIn.Text("0");
  txtCommissionOut.Text("0");
}

// The button and message positions are provisional, since FormTxtLblWidth moves them for the
// chosen kinds. Default makes Enter press Ok, and Cancel makes Esc press Cancel.
void frmTransfer::LayOutButtonsAndLines() {
  // The buttons between the columns, the message line across both.
  Place(cmdOK, 3720, 1720, 1335, 375);
  cmdOK.Caption("Ok");
  cmdOK.Default(true);
  Place(cmdCancel, 3720, 4920, 1335, 375);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  Place(cmdHelp, 3720, 5280, 1335, 375);
  cmdHelp.Caption("Help");
  Place(cmdSelect, 8820, 3200, 315, 315);
  cmdSelect.Caption("...");
  Place(lblErrorMessage, 120, 5715, 8775, 255);
  lblErrorMessage.ForeColor(pu::vbRed);
  // The lines: under the portfolio and rate area, between and beside the columns.
  auto line = [](pu::Line& l, float x1, float y1, float x2, float y2) {
    l.X1(x1);
    l.Y1(y1);
    l.X2(x2);
    l.Y2(y2);
  };
  // Apart from Line7 the lines come in pairs 15 twips apart, such as 1020 and 1035, and read as
  // double rules. FormTxtLblWidth changes the form's height but leaves these coordinates alone.
  line(Line1, 120, 1020, 9120, 1020);
  line(Line2, 120, 1035, 9120, 1035);
  line(Line3, 3690, 1080, 3690, 6600);
  line(Line4, 5130, 1080, 5130, 6600);
  line(Line5, 3705, 1080, 3705, 6600);
  line(Line6, 5145, 1080, 5145, 6600);
  line(Line7, 120, 5640, 9120, 5640);
  line(Line8, 4425, 120, 4425, 960);
  line(Line9, 4440, 120, 4440, 960);
}

// The handlers capture this, so they are valid just as long as the form stays where it is. The
// commission boxes and cmbTikkerOut have no handler and are examined when Ok is pressed.
void frmTransfer::ConnectEvents() {
  cmbActiveIn.Click = [this] { cmbActiveIn_Click(); };
  cmbActiveIn.LostFocus = [this] { cmbActiveIn_LostFocus(); };
  cmbActiveOut.Click = [this] { cmbActiveOut_Click(); };
  cmbActiveOut.LostFocus = [this] { cmbActiveOut_LostFocus(); };
  cmbLongShortIn.Click = [this] { cmbLongShortIn_Click(); };
  cmbLongShortIn.LostFocus = [this] { cmbLongShortIn_LostFocus(); };
  cmbGroupNameIn.Click = [this] { cmbGroupNameIn_Click(); };
  cmbGroupNameIn.LostFocus = [this] { cmbGroupNameIn_LostFocus(); };
  cmbGroupNameOut.Click = [this] { cmbGroupNameOut_Click(); };
  cmbTikkerIn.Click = [this] { cmbTikkerIn_Click(); };
  cmbTikkerIn.LostFocus = [this] { cmbTikkerIn_LostFocus(); };
  // A click goes straight to the shared routine, while leaving the list passes through
  // cmbPortfolioIn_LostFocus, which checks the selection first.
  cmbPortfolioIn.Click = [this] { cmbPortfolioIn_Click_LostFocus(); };
  cmbPortfolioIn.LostFocus = [this] { cmbPortfolioIn_LostFocus(); };
  cmbPortfolioOut.Click = [this] { cmbPortfolioOut_Click(); };
  cmbPortfolioOut.LostFocus = [this] { cmbPortfolioOut_LostFocus(); };
  txtPriceIn.Change = [this] { NumberChange(txtPriceIn, lblPriceIn); };
  txtNumberOut.Change = [this] { NumberChange(txtNumberOut, lblNumberOut); };
  txtPriceOut.Change = [this] { NumberChange(txtPriceOut, lblPriceOut); };
  cmdSelect.Click = [this] { cmdSelect_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmTransfer::~frmTransfer() = default;

// Must be set before the dialog is shown, because captions, kind names and holdings are read
// through the owner. Form_Unload drops the reference.
void frmTransfer::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Looks up a text by its cell name in the owner. Without an owner the result is empty, and so are
// the names of the asset kinds: an empty selection would then compare equal to P(kCash).
std::string frmTransfer::P(const char* cell) const { return owner_ ? owner_->TWP(cell) : std::string(); }

// Puts the field's own caption in front of the text, separated by two spaces, so that one message
// cell can serve several fields.
void frmTransfer::Message(const pu::Label& caption, const char* cell) {
  lblErrorMessage.Caption(caption.Caption() + "  " + P(cell));
}

void frmTransfer::Form_Load() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Load"));
  // Arms the filling of date and time in Form_Activate. cmdSelect_Click clears the flag, and it
  // stays cleared until the dialog is loaded again.
  first_activate_ = true;
  frame.Exit();
}

// Untraced: the library's last release unloads the dialog after its handler went.
void frmTransfer::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

void frmTransfer::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] {
    // The four head captions are read from the owner's texts and replace the English ones set in
    // LayOutHead. The captions of the rows are replaced in Method_Visible.
    lblPortfolioIn.Caption(P("AB26"));
    lblCrossCursIn.Caption(P("AB27"));
    lblPortfolioOut.Caption(P("AB28"));
    lblCrossCursOut.Caption(P("AB29"));
  });
  frame.Step([&] {
    // This return leaves the step, not the method, so the focus is still set below when the dialog
    // comes back from the chooser.
    if (!first_activate_) return;
    lblcmbActiveOut.Caption(cmbActiveIn.Text());
    FormTxtLblWidth(cmbActiveIn.Text(), lblcmbActiveOut.Caption());
    DTPDate.Value(Variant::Date(pr::Today()));
    DTPTime.Value(Variant::Date(pr::Now()));
  });
  frame.Step([&] { cmbActiveIn.SetFocus(); });
  frame.Exit();
}

// ---- Layout ----

std::string frmTransfer::ParamColumn(const std::string& kind) const {
  // The columns run parallel to kAssetKinds: the kind at index 2, for example, takes its captions
  // from column AD. The loop's bound of 7 ties the two tables together, so a new kind needs an
  // entry in both and a higher bound. A kind that matches none uses AB.
  static constexpr const char* kColumns[] = {"AB", "AC", "AD", "AE", "AF", "AG", "AH"};
  for (int i = 0; i < 7; ++i)
    if (kind == P(kAssetKinds[i])) return kColumns[i];
  return "AB";
}

// Handles one row: places and shows or hides its field, label and optional extras at top, then
// moves top down if the field is shown. Hidden rows take no space, so the calls must be made in
// screen order. Where two fields share a row and a label, the hidden one has to be passed first:
// the later call decides the label's state, and showing the first would push the second a row
// down.
void frmTransfer::Method_Visible(const std::string& kind, int row, std::int32_t& top, pu::Control& field,
                                 bool field_shown, pu::Label& label, bool label_shown,
                                 pu::Control* beside_label, bool beside_label_shown,
                                 pu::Control* beside_field, bool beside_field_shown) {
  TracedProcedure frame(ErrHandler(), FormTrace("Method_Visible"));
  frame.Step([&] {
    field.Top(static_cast<float>(top));
    field.Visible(field_shown);
  });
  frame.Step([&] {
    label.Top(static_cast<float>(top + kBesideLabel));
    label.Visible(label_shown);
    // The caption's cell is the kind's column followed by the row number, so a kind in column AD
    // with row 10 reads AD10. A hidden label keeps its old caption.
    if (label_shown) label.Caption(P((ParamColumn(kind) + std::to_string(row)).c_str()));
  });
  frame.Step([&] {
    if (!beside_label) return;
    beside_label->Top(static_cast<float>(top + kBesideLabel));
    beside_label->Visible(beside_label_shown);
  });
  frame.Step([&] {
    if (!beside_field) return;
    beside_field->Top(static_cast<float>(top));
    beside_field->Visible(beside_field_shown);
  });
  // The field alone decides the advance. Showing a label or an extra control without its field
  // would leave the next row on top of it.
  if (field_shown) top += kRowPitch;
  frame.Exit();
}

// Hides what lies below the source kind. Nothing is shown here, so top comes back unchanged. The
// price row needs two calls because its editable box and its display label are separate controls
// at the same place.
void frmTransfer::NullIn(std::int32_t& top, const std::string& kind) {
  TracedProcedure frame(ErrHandler(), FormTrace("NullIn"));
  frame.Step([&] {
    Method_Visible(kind, 3, top, cmbLongShortIn, false, lblLongShortIn, false);
    Method_Visible(kind, 4, top, cmbGroupNameIn, false, lblGroupNameIn, false);
    Method_Visible(kind, 5, top, cmbTikkerIn, false, lblTikkerIn, false);
    Method_Visible(kind, 6, top, txtPriceSourceIn, false, lblPriceSourceIn, false);
    Method_Visible(kind, 7, top, DTPExperationIn, false, lblExperationIn, false);
    Method_Visible(kind, 8, top, txtStrikeIn, false, lblStrikeIn, false);
    Method_Visible(kind, 9, top, txtUnderlyineTickerIn, false, lblUnderlyineTickerIn, false);
    Method_Visible(kind, 10, top, txtNumberIn, false, lblNumberIn, false, &lblx100In, false);
    Method_Visible(kind, 11, top, txtPriceIn, false, lblPriceIn, false, &lblCurencyPIn, false);
    Method_Visible(kind, 11, top, lbltxtPriceIn, false, lblPriceIn, false, &lblCurencyPIn, false);
    Method_Visible(kind, 12, top, txtCommissionIn, false, lblCommissionIn, false, &lblCurencyCIn, false);
  });
  frame.Exit();
}

// Hides the destination rows except the list of kinds, which stays so that the user can still
// choose one. That one row moves top down by 360.
void frmTransfer::NullOut(std::int32_t& top, const std::string& kind) {
  TracedProcedure frame(ErrHandler(), FormTrace("NullOut"));
  frame.Step([&] {
    Method_Visible(kind, 14, top, lblcmbActiveOut, false, lblActiveOut, false);
    Method_Visible(kind, 14, top, cmbActiveOut, true, lblActiveOut, true);
    Method_Visible(kind, 15, top, cmbLongShortOut, false, lblLongShortOut, false);
    Method_Visible(kind, 16, top, cmbGroupNameOut, false, lblGroupNameOut, false);
    Method_Visible(kind, 17, top, lblcmbTikkerOut, false, lblTikkerOut, false);
    Method_Visible(kind, 17, top, cmbTikkerOut, false, lblTikkerOut, false);
    Method_Visible(kind, 18, top, txtPriceSourceOut, false, lblPriceSourceOut, false, nullptr, false,
                   &cmdSelect, false);
    Method_Visible(kind, 19, top, DTPExperationOut, false, lblExperationOut, false);
    Method_Visible(kind, 20, top, txtStrikeOut, false, lblStrikeOut, false);
    Method_Visible(kind, 21, top, txtUnderlyineTickerOut, false, lblUnderlyineTickerOut, false);
    Method_Visible(kind, 22, top, txtNumberOut, false, lblNumberOut, false, &lblx100Out, false);
    Method_Visible(kind, 23, top, txtPriceOut, false, lblPriceOut, false, &lblCurencyPOut, false);
    Method_Visible(kind, 24, top, txtCommissionOut, false, lblCommissionOut, false, &lblCurencyCOut, false);
  });
  frame.Exit();
}

// Moves the message line and also empties it. A message written before a layout run is therefore
// lost, so it has to be set afterwards.
void frmTransfer::Method_lblMessage(std::int32_t& top, bool shown) {
  TracedProcedure frame(ErrHandler(), FormTrace("Method_lblMessage"));
  frame.Step([&] {
    lblErrorMessage.Top(static_cast<float>(top));
    lblErrorMessage.Caption("");
    lblErrorMessage.Visible(shown);
  });
  if (shown) top += kRowPitch;
  frame.Exit();
}

// Lays out both columns for a source and a destination kind. Both start at the same top and grow
// separately, and the buttons, form height and message line are then derived from where they end.
// It has to run before FormIN and FormOUT, which fill just the boxes this method made visible.
void frmTransfer::FormTxtLblWidth(const std::string& myActiveIn, const std::string& myActiveOut) {
  TracedProcedure frame(ErrHandler(), FormTrace("FormTxtLblWidth"));
  std::int32_t in_top = kFirstTop, out_top = kFirstTop;
  const std::string& in = myActiveIn;
  const std::string& out = myActiveOut;
  frame.Step([&] {
    cmdOK.Top(static_cast<float>(kFirstTop));
    Method_Visible(in, 2, in_top, cmbActiveIn, true, lblActiveIn, true);
  });
  // A is money, B is kBonds, C the five other kinds, and D a text that matches none of them, such
  // as an empty selection. In A and B the user picks the destination kind from a list; in C the
  // destination takes the kind of the source.
  enum Case { A, B, C, D } which = D;
  frame.Step([&] {
    if (in == P(kCash))
      which = A;
    else if (in == P(kBonds))
      which = B;
    else if (in == P(kStocks) || in == P(kCall) || in == P(kPut) || in == P(kFutures) || in == P(kFunds))
      which = C;
  });
  // The rest depends on the case found above. After an aborted step, which could still hold its
  // starting value D and hide rows that belong on screen.
  if (frame.Aborted()) return;
  // With no known source kind just the two kind rows remain. The buttons stack below Ok at 2155
  // and 2555, and the form shrinks to 2555 + 960 = 3515.
  if (which == D) {
    frame.Step([&] {
      NullIn(in_top, in);
      NullOut(out_top, out);
      cmdCancel.Top(cmdOK.Top() + kButtonPitch);
      cmdHelp.Top(cmdCancel.Top() + kButtonPitch);
      std::int32_t bottom = static_cast<std::int32_t>(cmdHelp.Top());
      Height(static_cast<float>(bottom + kBelowBottom));
      bottom += 100;
      Method_lblMessage(bottom, true);
    });
    return frame.Exit();
  }
  frame.Step([&] {
    // The source column.
    const bool holding = which != A;
    // Calls, puts and futures add three rows, expiration, strike and underlying, and the x100 note
    // beside the quantity. Their columns have eleven rows where the other holdings have eight.
    const bool derivative = which == C && (Lower(in) == Lower(P(kCall)) || Lower(in) == Lower(P(kPut)) ||
                                           Lower(in) == Lower(P(kFutures)));
    Method_Visible(in, 3, in_top, cmbLongShortIn, holding, lblLongShortIn, holding);
    Method_Visible(in, 4, in_top, cmbGroupNameIn, holding, lblGroupNameIn, holding);
    Method_Visible(in, 5, in_top, cmbTikkerIn, holding, lblTikkerIn, holding);
    Method_Visible(in, 6, in_top, txtPriceSourceIn, holding, lblPriceSourceIn, holding);
    Method_Visible(in, 7, in_top, DTPExperationIn, derivative, lblExperationIn, derivative);
    Method_Visible(in, 8, in_top, txtStrikeIn, derivative, lblStrikeIn, derivative);
    Method_Visible(in, 9, in_top, txtUnderlyineTickerIn, derivative, lblUnderlyineTickerIn, derivative);
    Method_Visible(in, 10, in_top, txtNumberIn, holding, lblNumberIn, holding, &lblx100In, derivative);
    // A holding's price comes from the portfolio and is shown in a label, while an amount of money
    // is typed into the box. Both share one row and lblPriceIn, so the hidden one goes first.
    if (holding) {
      Method_Visible(in, 11, in_top, txtPriceIn, false, lblPriceIn, false, &lblCurencyPIn, false);
      Method_Visible(in, 11, in_top, lbltxtPriceIn, true, lblPriceIn, true, &lblCurencyPIn, true);
    } else {
      Method_Visible(in, 11, in_top, lbltxtPriceIn, false, lblPriceIn, false, &lblCurencyPIn, false);
      Method_Visible(in, 11, in_top, txtPriceIn, true, lblPriceIn, true, &lblCurencyPIn, true);
    }
    Method_Visible(in, 12, in_top, txtCommissionIn, true, lblCommissionIn, true, &lblCurencyCIn, true);
  });
  frame.Step([&] {
    // The destination column.
    const bool out_cash = out == P(kCash);
    const bool out_bonds = out == P(kBonds);
    // Money and kBonds can go into kCash or kBonds. With another destination text the column is
    // reduced to its list of kinds; the return ends this step, and the buttons are still placed
    // below.
    if (which != C && !out_cash && !out_bonds) {
      NullOut(out_top, out);
      return;
    }
    const bool list_kind = which != C;
    // The control to hide comes first and the one to show second. Which of the two ends up visible
    // is more than appearance: KindOut reads the destination kind from whichever is shown.
    Method_Visible(out, 14, out_top, list_kind ? static_cast<pu::Control&>(lblcmbActiveOut) : cmbActiveOut,
                   false, lblActiveOut, false);
    Method_Visible(out, 14, out_top, list_kind ? static_cast<pu::Control&>(cmbActiveOut) : lblcmbActiveOut,
                   true, lblActiveOut, true);
    const bool holding = which == C || out_bonds;
    // Judged by the source kind, which is enough because in case C the destination has the same
    // kind. It keeps the destination's rows level with those of the source.
    const bool derivative = which == C && (Lower(in) == Lower(P(kCall)) || Lower(in) == Lower(P(kPut)) ||
                                           Lower(in) == Lower(P(kFutures)));
    // The symbol is a list where the destination offers its own symbols: money into J6, and the
    // derivative kinds.
    const bool symbol_list =
        (which == A && out_bonds) || (which == C && (in == P(kCall) || in == P(kPut) || in == P(kFutures)));
    Method_Visible(out, 15, out_top, cmbLongShortOut, holding, lblLongShortOut, holding);
    // Money has no position to hand over, so buying into kBonds is set to the text of kLong.
    // Otherwise the destination repeats the position of the source.
    if (holding) cmbLongShortOut.Caption(which == A && out_bonds ? P(kLong) : cmbLongShortIn.Text());
    Method_Visible(out, 16, out_top, cmbGroupNameOut, holding, lblGroupNameOut, holding);
    pu::Control& symbol_shown = symbol_list ? static_cast<pu::Control&>(cmbTikkerOut) : lblcmbTikkerOut;
    pu::Control& symbol_hidden = symbol_list ? static_cast<pu::Control&>(lblcmbTikkerOut) : cmbTikkerOut;
    // The unused twin is hidden first, then the chosen one takes the row. When the destination is
    // money, holding is false and both stay hidden.
    Method_Visible(out, 17, out_top, symbol_hidden, false, lblTikkerOut, false);
    Method_Visible(out, 17, out_top, symbol_shown, holding, lblTikkerOut, holding);
    Method_Visible(out, 18, out_top, txtPriceSourceOut, holding, lblPriceSourceOut, holding, nullptr, false,
                   &cmdSelect, holding);
    Method_Visible(out, 19, out_top, DTPExperationOut, derivative, lblExperationOut, derivative);
    Method_Visible(out, 20, out_top, txtStrikeOut, derivative, lblStrikeOut, derivative);
    Method_Visible(out, 21, out_top, txtUnderlyineTickerOut, derivative, lblUnderlyineTickerOut, derivative);
    Method_Visible(out, 22, out_top, txtNumberOut, holding, lblNumberOut, holding, &lblx100Out, derivative);
    Method_Visible(out, 23, out_top, txtPriceOut, true, lblPriceOut, true, &lblCurencyPOut, true);
    Method_Visible(out, 24, out_top, txtCommissionOut, true, lblCommissionOut, true, &lblCurencyCOut, true);
  });
  frame.Step([&] {
    std::int32_t bottom = std::max(in_top, out_top);
    // Money into money shows three rows a side, ending at 1755 + 3 * 360 = 2835. Measured up from
    // there, Cancel would land at 2835 - 1080 = 1755, right on top of Ok. The buttons are
    // therefore stacked down from Ok at 2155 and 2555, and one row is added to make room.
    if (which == A && out == P(kCash)) {
      cmdCancel.Top(cmdOK.Top() + kButtonPitch);
      cmdHelp.Top(cmdCancel.Top() + kButtonPitch);
      bottom += kRowPitch;
    } else {
      cmdCancel.Top(static_cast<float>(bottom - kCancelAboveBottom));
      cmdHelp.Top(static_cast<float>(bottom - kHelpAboveBottom));
    }
    Height(static_cast<float>(bottom + kBelowBottom));
    // Outside case A the source column is at least as long as the destination's, so in_top is
    // already the bottom. With a money source the destination can be longer, hence the use of
    // bottom. The value goes into its own variable because Method_lblMessage advances its
    // argument.
    std::int32_t message = which == A ? bottom + kBesideLabel : in_top;
    Method_lblMessage(message, true);
  });
  frame.Exit();
}

// ---- Side panels ----

std::string frmTransfer::KindOut() const {
  // Depends on the last layout run: the list counts if it is visible, the label otherwise. During
  // a change of source kind that is still the old state, which is why LayoutKindOut exists.
  return cmbActiveOut.Visible() ? cmbActiveOut.Text() : lblcmbActiveOut.Caption();
}

std::string frmTransfer::LayoutKindOut() const {
  // Derives the destination kind from the source kind alone, for use before the new layout is
  // made. Going from kStocks to kCash, the label with the old kind is still the visible one, yet
  // the layout must follow the list.
  const std::string in = cmbActiveIn.Text();
  return in == P(kCash) || in == P(kBonds) ? cmbActiveOut.Text() : in;
}

// Reads the chosen holding from the source portfolio and shows it. Modes 1 to 3 mean that the
// kind, position or group may have changed, so the symbol list is refilled first. Mode 4 comes
// from the symbol list itself and leaves it alone, so the user's choice is not replaced while it
// is being handled. Money has no holding to read. It relies on book_in_ and sheet_in_ from the
// chosen portfolio.
void frmTransfer::FormIN(int mode) {
  TracedProcedure frame(ErrHandler(), FormTrace("FormIN"));
  if (!owner_ || cmbActiveIn.Text() == P(kCash)) return frame.Exit();
  CPortfolio& owner = *owner_;
  frame.Step([&] {
    if (mode >= 1 && mode <= 3)
      Add_Combobox(cmbTikkerIn, owner.Add_cmbTikker(book_in_, sheet_in_, cmbLongShortIn.Text(),
                                                    cmbActiveIn.Text(), cmbGroupNameIn.Text()));
  });
  float quantity = 0, price = 0;
  std::string source;
  Variant expiration, strike, underlying;
  frame.Step([&] {
    // The list has to be refilled before this lookup, since the symbol passed in is read from it.
    owner.QuantityTikkerPrice(book_in_, sheet_in_, cmbLongShortIn.Text(), cmbGroupNameIn.Text(),
                              cmbTikkerIn.Text(), cmbActiveIn.Text(), quantity, price, source, expiration,
                              strike, underlying);
  });
  frame.Step([&] {
    // Just the visible boxes are written; a hidden one keeps the text of an earlier holding. Code
    // that reads these captions should look at Visible first, as Check_PriceOut does with the
    // quantity.
    if (txtNumberIn.Visible()) txtNumberIn.Caption(pa::CStr(Variant(quantity)));
    if (lbltxtPriceIn.Visible()) lbltxtPriceIn.Caption(pa::CStr(Variant(price)));
    if (txtPriceSourceIn.Visible()) txtPriceSourceIn.Caption(source);
    if (DTPExperationIn.Visible()) DTPExperationIn.Caption(pa::CStr(expiration));
    if (txtStrikeIn.Visible()) txtStrikeIn.Caption(pa::CStr(strike));
    if (txtUnderlyineTickerIn.Visible()) txtUnderlyineTickerIn.Caption(pa::CStr(underlying));
  });
  frame.Exit();
}

// Carries the source's values over to the destination, so it must follow FormIN. Each run with a
// holding as destination writes the visible quantity and price again, replacing what the user
// typed there. The modes match those of FormIN: 4 leaves the destination's symbol as it is.
void frmTransfer::FormOUT(int mode) {
  TracedProcedure frame(ErrHandler(), FormTrace("FormOUT"));
  if (!owner_) return frame.Exit();
  CPortfolio& owner = *owner_;
  std::string kind;
  frame.Step([&] { kind = KindOut(); });
  if (frame.Aborted()) return;
  if (kind == P(kCash)) {
    // Nothing is copied into money, but a holding that becomes money leaves whole: the amount
    // proposed is its quantity's worth, and the quantity box the booking reads is hidden. The
    // amount is proposed anew whenever the target becomes money, so the order of the user's
    // choices does not change it.
    frame.Step([&] {
      if (cmbActiveIn.Text() != P(kCash)) txtNumberOut.Text(txtNumberIn.Caption());
    });
    frame.Step([&] {
      // With money on both sides neither this step nor the one above does anything, so an amount
      // typed by the user stays.
      if (cmbActiveIn.Text() != P(kCash)) Check_PriceOut();
    });
    return frame.Exit();
  }
  frame.Step([&] {
    if (mode < 1 || mode > 3) return;
    // Calls, puts and futures get a list taken from the destination's own book, position and
    // group, with the source symbol passed along. For the other three kinds the source symbol is
    // written to the label.
    if (kind != P(kStocks) && kind != P(kBonds) && kind != P(kFunds))
      Add_Combobox(
          cmbTikkerOut,
          owner.Add_cmbTikker(book_out_, sheet_out_, cmbLongShortOut.Caption(), kind, cmbGroupNameOut.Text()),
          Variant(cmbTikkerIn.Text()));
    else
      lblcmbTikkerOut.Caption(cmbTikkerIn.Text());
  });
  frame.Step([&] {
    if (txtNumberOut.Visible()) txtNumberOut.Text(txtNumberIn.Caption());
    // A first value in the source's currency. Check_PriceOut runs as the last step and replaces it
    // with the converted one, so the two must keep this order.
    if (txtPriceOut.Visible()) txtPriceOut.Text(lbltxtPriceIn.Caption());
    if (txtPriceSourceOut.Visible()) {
      // A money source shows no data source. What the destination already has is then kept, and
      // kNoDataSource fills in if it is empty.
      if (txtPriceSourceIn.Visible())
        txtPriceSourceOut.Caption(txtPriceSourceIn.Caption());
      else if (txtPriceSourceOut.Caption().empty())
        txtPriceSourceOut.Caption(P(kNoDataSource));
    }
    if (DTPExperationOut.Visible()) DTPExperationOut.Caption(DTPExperationIn.Caption());
    if (txtStrikeOut.Visible()) txtStrikeOut.Caption(txtStrikeIn.Caption());
    if (txtUnderlyineTickerOut.Visible()) txtUnderlyineTickerOut.Caption(txtUnderlyineTickerIn.Caption());
  });
  frame.Step([&] { Check_PriceOut(); });
  frame.Exit();
}

// Works out the destination's price or amount in its currency. It depends on three things: whether
// both portfolios are the same, whether a quantity arrives (txtNumberOut is visible) or money, and
// the two rates. It is called when the source values change and again when the destination
// portfolio does.
void frmTransfer::Check_PriceOut() {
  TracedProcedure frame(ErrHandler(), FormTrace("Check_PriceOut"));
  frame.Step([&] {
    // Within one portfolio a quantity arriving keeps the price as it stands; money arriving is
    // what the whole holding is worth there too, in the portfolio's own currency.
    const bool one_portfolio = cmbPortfolioIn.Text() == cmbPortfolioOut.Text();
    if (one_portfolio && (txtNumberOut.Visible() || cmbActiveIn.Text() == P(kCash))) {
      txtPriceOut.Text(lbltxtPriceIn.Caption());
      return;
    }
    // What remains here is a holding turned into money inside one portfolio. No rate is needed: a
    // price of 12.5 and a quantity of 100 give 1250. Text that is not a number leaves the box
    // empty, which cmdOK_Click refuses.
    if (one_portfolio) {
      const Variant price(lbltxtPriceIn.Caption());
      const Variant quantity(txtNumberIn.Visible() ? txtNumberIn.Caption() : std::string("1"));
      txtPriceOut.Text(pa::IsNumeric(price) && pa::IsNumeric(quantity)
                           ? pa::CStr(Variant(Round4(pa::CDbl(price) * pa::CDbl(quantity))))
                           : std::string());
      return;
    }
    const float price = SingleOf(lbltxtPriceIn.Caption());
    // cross_in_ is the divisor below, and a zero cross_out_ would propose a price of 0. With
    // either rate at zero the box is emptied, so Ok is refused until a price is typed.
    if (cross_in_ == 0 || cross_out_ == 0) {
      txtPriceOut.Text("");
      return;
    }
    // A price a unit where a quantity arrives; what the whole holding is worth where money does.
    float value = price * cross_out_ / cross_in_;
    // With a price of 10, cross_out_ at 1.5 and cross_in_ at 1.2, a unit is worth 10 * 1.5 / 1.2 =
    // 12.5. If money arrives for a quantity of 100, the amount is 1250.
    if (!txtNumberOut.Visible()) {
      const float quantity = txtNumberIn.Visible() ? SingleOf(txtNumberIn.Caption()) : 1.0f;
      value = price * quantity * cross_out_ / cross_in_;
    }
    txtPriceOut.Text(pa::CStr(Variant(Round4(value))));
  });
  frame.Exit();
}

// ---- Events ----

void frmTransfer::cmbActiveIn_Click() {
  // The order is layout, source, destination kind, destination: FormIN fills visible boxes, and
  // FormOUT copies from them and asks KindOut for the kind.
  TracedProcedure frame(ErrHandler(), FormTrace("cmbActiveIn_Click"));
  frame.Step([&] { FormTxtLblWidth(cmbActiveIn.Text(), LayoutKindOut()); });
  frame.Step([&] { FormIN(1); });
  frame.Step([&] {
    const std::string in = cmbActiveIn.Text();
    // Proposes a destination kind. Money goes into money. kBonds becomes money inside one
    // portfolio and stays kBonds between two. The other kinds have no choice, so their name goes
    // into the label.
    if (in == P(kCash))
      cmbActiveOut.Text(P(kCash));
    else if (in == P(kBonds))
      cmbActiveOut.Text(cmbPortfolioIn.Text() == cmbPortfolioOut.Text() ? P(kCash) : P(kBonds));
    else
      lblcmbActiveOut.Caption(in);
  });
  frame.Step([&] { FormOUT(1); });
  frame.Exit();
}

void frmTransfer::cmbActiveIn_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbActiveIn_LostFocus"));
  // With nothing selected the message is shown and the focus returns to the list, so the user
  // can't move on without a kind.
  if (cmbActiveIn.ListIndex() < 0) {
    frame.Step([&] {
      Message(lblActiveIn, "E24");
      cmbActiveIn.SetFocus();
    });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { FormTxtLblWidth(cmbActiveIn.Text(), LayoutKindOut()); });
  frame.Step([&] { FormIN(1); });
  frame.Step([&] {
    // Unlike the click handler this leaves cmbActiveOut alone. Merely passing through the source
    // list must not undo the destination kind the user picked.
    const std::string in = cmbActiveIn.Text();
    if (in != P(kCash) && in != P(kBonds)) lblcmbActiveOut.Caption(in);
  });
  frame.Step([&] { FormOUT(1); });
  frame.Exit();
}

// The source has not changed, so FormIN is not needed. Mode 2 makes FormOUT set up the symbol
// again, as it depends on the kind.
void frmTransfer::cmbActiveOut_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbActiveOut_Click"));
  frame.Step([&] { FormTxtLblWidth(cmbActiveIn.Text(), cmbActiveOut.Text()); });
  frame.Step([&] { FormOUT(2); });
  frame.Exit();
}

void frmTransfer::cmbActiveOut_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbActiveOut_LostFocus"));
  if (cmbActiveOut.ListIndex() < 0) {
    frame.Step([&] {
      Message(lblActiveOut, "E24");
      cmbActiveOut.SetFocus();
    });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { FormTxtLblWidth(cmbActiveIn.Text(), cmbActiveOut.Text()); });
  frame.Step([&] { FormOUT(2); });
  frame.Exit();
}

void frmTransfer::cmbLongShortIn_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbLongShortIn_Click"));
  // Has to come before FormOUT, which uses this caption as the position when it asks the
  // destination for its symbols.
  frame.Step([&] { cmbLongShortOut.Caption(cmbLongShortIn.Text()); });
  frame.Step([&] { FormIN(2); });
  frame.Step([&] { FormOUT(2); });
  frame.Exit();
}

void frmTransfer::cmbLongShortIn_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbLongShortIn_LostFocus"));
  if (cmbLongShortIn.ListIndex() < 0) {
    frame.Step([&] {
      Message(lblLongShortIn, "E24");
      cmbLongShortIn.SetFocus();
    });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { cmbLongShortOut.Caption(cmbLongShortIn.Text()); });
  frame.Step([&] { FormIN(2); });
  frame.Step([&] { FormOUT(2); });
  frame.Exit();
}

void frmTransfer::cmbGroupNameIn_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbGroupNameIn_Click"));
  frame.Step([&] { FormIN(3); });
  frame.Step([&] { FormOUT(3); });
  frame.Exit();
}

void frmTransfer::cmbGroupNameIn_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbGroupNameIn_LostFocus"));
  if (cmbGroupNameIn.ListIndex() < 0) {
    frame.Step([&] {
      Message(lblGroupNameIn, "E24");
      cmbGroupNameIn.SetFocus();
    });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { FormIN(3); });
  frame.Step([&] { FormOUT(3); });
  frame.Exit();
}

void frmTransfer::cmbGroupNameOut_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbGroupNameOut_Click"));
  // The symbols on offer depend on the destination's group, so mode 3 refills them. The source
  // side stays as it is.
  frame.Step([&] { FormOUT(3); });
  frame.Exit();
}

void frmTransfer::cmbTikkerIn_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbTikkerIn_Click"));
  frame.Step([&] { FormIN(4); });
  frame.Step([&] { FormOUT(4); });
  frame.Step([&] {
    // FormOUT in mode 4 does not touch the destination's symbol, so the new one is carried over
    // here, into whichever of the two controls is visible.
    if (cmbTikkerOut.Visible()) cmbTikkerOut.Text(cmbTikkerIn.Text());
    if (lblcmbTikkerOut.Visible()) lblcmbTikkerOut.Caption(cmbTikkerIn.Text());
  });
  frame.Exit();
}

void frmTransfer::cmbTikkerIn_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbTikkerIn_LostFocus"));
  frame.Step([&] { FormIN(4); });
  frame.Step([&] { FormOUT(4); });
  frame.Exit();
}

// Fetches the currency and rate of the source portfolio. The lookup goes by ListIndex, so the list
// must hold the portfolios in the owner's order. cross_in_ is filled directly by the call and is
// the value Check_PriceOut divides by; the caption is its display. The commission goes back to 0
// whenever this runs, which includes leaving the list.
void frmTransfer::Take_CurencyCIn() {
  TracedProcedure frame(ErrHandler(), FormTrace("Take_CurencyCIn"));
  if (!owner_ || cmbPortfolioIn.ListIndex() < 0) return frame.Exit();
  frame.Step([&] {
    std::string currency;
    float commission = 0;
    owner_->GetCurrencyPortfolio(cmbPortfolioIn.ListIndex(), currency, cross_in_, commission);
    lblCurencyCIn.Caption(currency);
    lblCurencyPIn.Caption(currency);
    lblCurencyCCIn.Caption(currency);
    txtCrossCursIn.Caption(pa::CStr(Variant(cross_in_)));
    txtCommissionIn.Text("0");
  });
  frame.Exit();
}

// The counterpart for the destination: cross_out_ is the factor Check_PriceOut multiplies by.
void frmTransfer::Take_CurencyCOut() {
  TracedProcedure frame(ErrHandler(), FormTrace("Take_CurencyCOut"));
  if (!owner_ || cmbPortfolioOut.ListIndex() < 0) return frame.Exit();
  frame.Step([&] {
    std::string currency;
    float commission = 0;
    owner_->GetCurrencyPortfolio(cmbPortfolioOut.ListIndex(), currency, cross_out_, commission);
    lblCurencyCOut.Caption(currency);
    lblCurencyPOut.Caption(currency);
    lblCurencyCCOut.Caption(currency);
    txtCrossCursOut.Caption(pa::CStr(Variant(cross_out_)));
    txtCommissionOut.Text("0");
  });
  frame.Exit();
}

// Without a selection this shows the message but does not pull the focus back, unlike the handlers
// for kind, position and group.
void frmTransfer::cmbPortfolioIn_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbPortfolioIn_LostFocus"));
  frame.Step([&] {
    if (cmbPortfolioIn.ListIndex() < 0) {
      Message(lblPortfolioIn, "E24");
      return;
    }
    lblErrorMessage.Caption("");
    cmbPortfolioIn_Click_LostFocus();
  });
  frame.Exit();
}

void frmTransfer::cmbPortfolioIn_Click_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbPortfolioIn_Click_LostFocus"));
  frame.Step([&] { Take_CurencyCIn(); });
  // Take_CurencyCIn returns quietly without a selection, so the message is given here. The calls
  // below use the index and must not run with a negative one.
  if (cmbPortfolioIn.ListIndex() < 0) {
    frame.Step([&] { Message(lblPortfolioIn, "E24"); });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] {
    // Sets the book and sheet that FormIN passes to the owner when it looks up symbols and
    // holdings.
    if (owner_) owner_->Get_PortfolioWorkbookName_Sheet(cmbPortfolioIn.ListIndex(), book_in_, sheet_in_);
  });
  frame.Step([&] {
    if (owner_) owner_->Change_Combobox_GroupName(cmbPortfolioIn.ListIndex(), cmbGroupNameIn);
  });
  frame.Exit();
}

void frmTransfer::cmbPortfolioOut_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbPortfolioOut_Click"));
  frame.Step([&] { cmbPortfolioOut_Click_LostFocus(); });
  // A new destination brings a new rate and may turn the transfer into one within a single
  // portfolio, so the proposed price is worked out again once cross_out_ is set.
  frame.Step([&] { Check_PriceOut(); });
  frame.Exit();
}

void frmTransfer::cmbPortfolioOut_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbPortfolioOut_LostFocus"));
  if (cmbPortfolioOut.ListIndex() < 0) {
    frame.Step([&] { Message(lblPortfolioOut, "E24"); });
    return frame.Exit();
  }
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { cmbPortfolioOut_Click_LostFocus(); });
  frame.Step([&] { Check_PriceOut(); });
  frame.Exit();
}

// Shared by the click and the focus handler. It sets the rate, then the book and sheet that
// FormOUT reads, then hands the group list to the owner for the new portfolio.
void frmTransfer::cmbPortfolioOut_Click_LostFocus() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbPortfolioOut_Click_LostFocus"));
  frame.Step([&] { Take_CurencyCOut(); });
  frame.Step([&] {
    if (owner_) owner_->Get_PortfolioWorkbookName_Sheet(cmbPortfolioOut.ListIndex(), book_out_, sheet_out_);
  });
  frame.Step([&] {
    if (owner_) owner_->Change_Combobox_GroupName(cmbPortfolioOut.ListIndex(), cmbGroupNameOut);
  });
  frame.Exit();
}

// Serves three boxes; the label passed in names the field in the message. It informs but blocks
// nothing, since cmdOK_Click makes the binding check. An emptied box counts as not a number and
// brings up the message too.
void frmTransfer::NumberChange(pu::TextBox& box, const pu::Label& caption) {
  TracedProcedure frame(ErrHandler(), FormTrace((box.Name() + "_Change").c_str()));
  frame.Step([&] {
    if (Numeric(box.Text()))
      lblErrorMessage.Caption("");
    else
      Message(caption, "J83");
  });
  frame.Exit();
}

void frmTransfer::cmdHelp_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdHelp_Click"));
  frame.Step([&] { RunHelpHoldivo(Variant("Transfer.htm")); });
  frame.Exit();
}

void frmTransfer::cmdSelect_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdSelect_Click"));
  // Coming back from the chooser activates this dialog again: the date and time stay.
  first_activate_ = false;
  // Declared outside the steps because three of them share it. It stays null if the dialog could
  // not be obtained, which the later steps test for.
  frmSelectDS_EX* chooser = nullptr;
  frame.Step([&] {
    chooser = &TheSelectDSDialog();
    chooser->Owner(owner_.get());
    chooser->Active(cmbActiveOut.Visible() ? cmbActiveOut.Text() : lblcmbActiveOut.Caption());
    chooser->DataSourse(txtPriceSourceOut.Caption());
    // A modal Show returns when the chooser has been closed or hidden, so the next step can read
    // the user's choice from it.
    chooser->Show(pu::vbModal);
  });
  frame.Step([&] {
    if (!chooser) return;
    // An empty choice is turned into the text of kNoDataSource, so the destination's caption does
    // not end up blank.
    if (chooser->DataSourse().empty()) chooser->DataSourse(P(kNoDataSource));
    txtPriceSourceOut.Caption(chooser->DataSourse());
  });
  frame.Step([&] {
    if (!chooser) return;
    // The chooser's link to the portfolio is cut before it is unloaded. It may already be unloaded
    // by then, hence the test.
    chooser->Owner(nullptr);
    if (chooser->IsLoaded()) pu::Unload(*chooser);
  });
  frame.Exit();
}

// Checks the fields in turn and accepts the transfer if none fails. Each refusal returns from the
// step, so Hide and Tag at its end are not reached and the dialog stays open with its focus on the
// field at fault.
void frmTransfer::cmdOK_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdOK_Click"));
  frame.Step([&] {
    // The first check that fails puts the focus on its field and shows its message.
    auto refuse = [&](pu::Control& field, std::int16_t message, const std::string& name = {}) {
      field.SetFocus();
      if (owner_) owner_->myBreak(message, name);
    };
    // A hidden list is not held against the user, because the chosen kinds do not need it. The
    // same Visible test guards the number boxes below.
    auto unset = [](const pu::ComboBox& list) { return list.Visible() && list.ListIndex() < 0; };
    // A shown number box is rewritten in the user's form once it passed as a number.
    auto normalise = [](pu::TextBox& box) {
      if (box.Visible()) box.Text(ToNumberStr(box.Text()));
    };
    if (!DTPDate.HasValue()) return refuse(DTPDate, 12);
    if (!DTPTime.HasValue()) return refuse(DTPTime, 14);
    if (unset(cmbActiveIn)) return refuse(cmbActiveIn, 24);
    if (unset(cmbActiveOut) && cmbActiveOut.Enabled()) return refuse(cmbActiveOut, 24);
    if (unset(cmbLongShortIn)) return refuse(cmbLongShortIn, 24);
    if (unset(cmbGroupNameIn)) return refuse(cmbGroupNameIn, 24);
    if (cmbGroupNameIn.Visible() && cmbGroupNameIn.Text().empty()) return refuse(cmbGroupNameIn, 67);
    if (unset(cmbTikkerIn)) return refuse(cmbTikkerIn, 24);
    if (cmbTikkerIn.Visible() && cmbTikkerIn.Text().empty()) return refuse(cmbTikkerIn, 11);
    // The destination's symbol and group are judged by their text, not by ListIndex, so a text
    // that is not in the list is accepted.
    if (cmbTikkerOut.Visible() && cmbTikkerOut.Text().empty()) return refuse(cmbTikkerOut, 11);
    // A destination group left empty would add a group row without a name.
    if (cmbGroupNameOut.Visible() && cmbGroupNameOut.Text().empty()) return refuse(cmbGroupNameOut, 67);
    if (txtNumberOut.Visible()) {
      if (txtNumberOut.Text().empty()) return refuse(txtNumberOut, 15);
      // The number test comes before the conversions below, and normalise runs in between, so the
      // comparisons use the text as it will stand in the box.
      if (!Numeric(txtNumberOut.Text())) return refuse(txtNumberOut, 16, "Quantity");
      normalise(txtNumberOut);
      // Zero is refused along with negative quantities. Written as a negated comparison, it would
      // also refuse a value that is not a number.
      if (!(SingleOf(txtNumberOut.Text()) > 0)) return refuse(txtNumberOut, 17);
      // No more can leave than the source holds: with 100 held, 100 passes and 101 is refused. A
      // money source shows no quantity, so there is no such limit.
      if (txtNumberIn.Visible() && SingleOf(txtNumberOut.Text()) > SingleOf(txtNumberIn.Caption()))
        return refuse(txtNumberOut, 25);
    }
    if (txtPriceIn.Visible()) {
      if (txtPriceIn.Text().empty()) return refuse(txtPriceIn, 18);
      if (!Numeric(txtPriceIn.Text())) return refuse(txtPriceIn, 19);
      normalise(txtPriceIn);
      // A price or amount of zero is accepted here; a negative one is not.
      if (SingleOf(txtPriceIn.Text()) < 0) return refuse(txtPriceIn, 86);
    }
    if (txtPriceOut.Visible()) {
      if (txtPriceOut.Text().empty()) return refuse(txtPriceOut, 18);
      if (!Numeric(txtPriceOut.Text())) return refuse(txtPriceOut, 19);
      normalise(txtPriceOut);
    }
    if (txtCommissionIn.Visible()) {
      // There is no separate test for an empty box: Numeric refuses it as well, so a transfer
      // without commission needs an explicit 0.
      if (!Numeric(txtCommissionIn.Text())) return refuse(txtCommissionIn, 21);
      normalise(txtCommissionIn);
    }
    if (txtCommissionOut.Visible()) {
      if (!Numeric(txtCommissionOut.Text())) return refuse(txtCommissionOut, 21);
      normalise(txtCommissionOut);
    }
    // The form is hidden, not unloaded, so the fields keep their values for reading afterwards.
    // The tag tells the two ways out apart: 1 for Ok, 2 for Cancel.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

// Leaves without checking the fields, so the dialog can be closed whatever they contain.
void frmTransfer::cmdCancel_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdCancel_Click"));
  frame.Step([&] {
    Hide();
    Tag("2");
  });
  frame.Exit();
}

}  // namespace hdvo
