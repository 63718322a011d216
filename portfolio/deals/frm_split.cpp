// The split dialog: the kind, the symbol and the ratio chosen, every tranche of the symbol shown
// before and after the split in a grid the user may correct, and the rest the corrections leave.
#include "hdvo/frm_split.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using pa::Variant;

namespace {

// Shows the tranches of a symbol before and after a split, lets the user correct the new
// quantities and prices, and hands the result over in tbl_. FormView fetches the tranches and
// fills the grid's array; it runs again when the kind, the symbol or the ratio changes, which
// discards corrections. An edited cell goes through AfterColEdit, which recomputes the row, the
// rest and the ratio check. cmdBuy_Click validates it all, fills tbl_ and sets Tag "1". deals_,
// grid_ and last_row_ must describe the same load, with rows counted from 1 in deals_ and from 0
// in the grid.
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmSplit.") + procedure; }

// Never destroyed: a portfolio object that goes while the process ends releases the dialogs
// after the function statics made later than it are gone.
pa::Ref<frmSplit>& SplitDialog() {
  static auto* dialog = new pa::Ref<frmSplit>();
  return *dialog;
}

// Columns of the grid.
enum GridColumn : int {
  // The values are positions both in the grid and in kCaptions, so a new column needs its caption
  // at the same place. kGridColumns is the count and has to stay last.
  kGroup,
  kQuantity,
  kPrice,
  kCost,
  kBlank,
  kNewQuantity,
  kNewPrice,
  kNewCost,
  kDifference,
  kGridColumns
};
// The blank column between the old and the new values: red 128, green 255, blue 255.
constexpr pu::OleColor kBlankColumnColour = 16777088;
// cmdBuy_Click also uses these texts to name the faulty column in message 16.
constexpr const char* kCaptions[kGridColumns] = {"Group",        "Quantity",  "Price",    "Cost",      "",
                                                 "New Quantity", "New Price", "New Cost", "Difference"};

// A ratio box as a whole number (halves to even); 0 for an empty or non-numeric text.
std::int32_t RatioOf(const std::string& text) {
  // The text is kept as a Variant so that the test and the conversion see the same value: "2.5"
  // gives 2 and "3.5" gives 4.
  const Variant value(text);
  if (text.empty() || !pa::IsNumeric(value)) return 0;
  return pa::CLng(value);
}

bool Number(const std::string& text) { return !text.empty() && pa::IsNumeric(Variant(text)); }

}  // namespace

frmSplit& TheSplitDialog() {
  pa::Ref<frmSplit>& dialog = SplitDialog();
  if (!dialog) {
    dialog = pa::MakeRef<frmSplit>();
    dialog->EndDesign();
  }
  return *dialog;
}

void ReleaseSplitDialog() {
  pa::Ref<frmSplit>& dialog = SplitDialog();
  // Its own unload may let the last portfolio go, which releases the dialogs: that one stays
  // made (and unloaded) for the next use.
  if (!dialog || dialog->IsBusy()) return;
  if (dialog->IsLoaded()) pu::Unload(*dialog);
  dialog = nullptr;
}

frmSplit::frmSplit() : Form("frmSplit"), grid_(pa::MakeRef<pu::DataArray>()) {
  Caption("Split");
  Width(8910);
  Height(6135);
  auto place = [](pu::Control& control, float left, float top, float width, float height) {
    control.Left(left);
    control.Top(top);
    control.Width(width);
    control.Height(height);
  };
  place(DTPDate, 1680, 120, 1575, 315);
  place(DTPTime, 4005, 120, 1335, 315);
  place(lblDate, 840, 165, 735, 255);
  place(lblTime, 3500, 150, 495, 255);
  Line1.X1(120);
  Line1.Y1(555);
  Line1.X2(5360);
  Line1.Y2(555);
  place(cmbActive, 1680, 675, 3660, 315);
  place(lblInstrumentAsset, 240, 720, 1335, 315);
  place(cmbTikker, 1680, 1035, 1575, 315);
  place(lblSymbol, 240, 1080, 1335, 315);
  place(lblSplit, 3480, 1080, 495, 255);
  place(txtSplit1, 4095, 1035, 480, 315);
  place(lblSlej, 4680, 1080, 135, 255);
  place(txtSplit2, 4845, 1035, 480, 315);
  place(chkSaveRest, 1680, 1440, 1215, 255);
  place(lblSumRest, 3340, 1440, 975, 255);
  place(lbltxtSumRest, 4380, 1395, 960, 315);
  place(lblGoIn, 5520, 1440, 375, 255);
  place(cmbRest, 6120, 1395, 2535, 315);
  place(TDBGridSplit, 120, 1800, 8535, 3375);
  place(lblErrorMessage, 120, 5280, 8535, 255);
  place(cmdBuy, 7320, 120, 1335, 375);
  place(cmdCancel, 7320, 675, 1335, 375);
  // The focus order of the design.
  int tab = 0;
  for (pu::Control* control : std::initializer_list<pu::Control*>{
           &cmbActive,          &cmbTikker,     &txtSplit1, &txtSplit2, &chkSaveRest, &cmbRest,
           &TDBGridSplit,       &cmdBuy,        &cmdCancel, &DTPDate,   &DTPTime,     &lblSymbol,
           &lblInstrumentAsset, &lblTime,       &lblDate,   &lblSplit,  &lblSlej,     &lblErrorMessage,
           &lblSumRest,         &lbltxtSumRest, &lblGoIn})
    control->TabIndex(tab++);
  lblDate.Caption("Date:");
  lblTime.Caption("Time:");
  lblInstrumentAsset.Caption("Instrument/Asset:");
  lblSymbol.Caption("Symbol:");
  lblSplit.Caption("Split:");
  lblSlej.Caption("/");
  chkSaveRest.Caption("Save Rest");
  lblSumRest.Caption("Sum Rest:");
  lbltxtSumRest.Caption("0");
  lblGoIn.Caption("go in");
  lblErrorMessage.Caption("");
  lblErrorMessage.ForeColor(pu::vbRed);
  // The starting ratio of 1/10 makes ten units of one, each at a tenth of the price. The texts are
  // set before the handlers below are attached, so they do not trigger txtSplit_Change.
  txtSplit1.Text("1");
  txtSplit2.Text("10");
  cmbActive.Style(pu::vbComboDropdownList);
  cmbTikker.Style(pu::vbComboDropdownList);
  cmbRest.Style(pu::vbComboDropdownList);
  // With a check box a picker can be left without a value, which is why cmdBuy_Click tests
  // HasValue for both.
  DTPDate.CheckBox(true);
  DTPTime.CheckBox(true);
  DTPTime.Format(pu::dtpTime);
  cmdBuy.Caption("Buy");
  cmdBuy.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  // The controls of the rest start hidden; RestControlsShown later ties them to the check box.
  for (pu::Control* rest : {static_cast<pu::Control*>(&lblSumRest), static_cast<pu::Control*>(&lbltxtSumRest),
                            static_cast<pu::Control*>(&lblGoIn), static_cast<pu::Control*>(&cmbRest)})
    rest->Visible(false);
  cmdBuy.Click = [this] { cmdBuy_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmbActive.Click = [this] { cmbActive_Click(); };
  cmbActive.LostFocus = [this] { cmbActive_Click(); };
  // Mode 4 reloads the tranches but leaves the symbol list alone, since refilling it from its own
  // click would disturb the choice just made.
  cmbTikker.Click = [this] { FormView(4); };
  cmbTikker.LostFocus = [this] { FormView(4); };
  txtSplit1.Change = [this] { txtSplit_Change(txtSplit1); };
  txtSplit2.Change = [this] { txtSplit_Change(txtSplit2); };
  txtSplit1.LostFocus = [this] { txtSplit_LostFocus(txtSplit1); };
  txtSplit2.LostFocus = [this] { txtSplit_LostFocus(txtSplit2); };
  chkSaveRest.Click = [this] { chkSaveRest_Click(); };
  // Editing is open for the new quantity and the new price alone. The other columns are either the
  // old values or computed from these two.
  TDBGridSplit.BeforeColEdit = [](int column, int /*KeyAscii*/, int& Cancel) {
    if (column != kNewQuantity && column != kNewPrice) Cancel = 1;
  };
  TDBGridSplit.AfterColEdit = [this](int column) { AfterColEdit(column); };
}

frmSplit::~frmSplit() = default;

// The reference keeps the portfolio until Form_Unload; without an owner FormView returns at once.
void frmSplit::Owner(CPortfolio* owner) { owner_ = pa::Ref<CPortfolio>(owner); }

// Drops the result and the rows of an earlier showing. A last_row_ of -1 makes the loops from 0 to
// last_row_ run zero times.
void frmSplit::Form_Load() {
  tbl_ = Variant();
  deals_ = Variant();
  last_row_ = -1;
  grid_->Clear();
}

void frmSplit::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] {
    DTPDate.Value(Variant::Date(pr::Today()));
    DTPTime.Value(Variant::Date(pr::Now()));
  });
  // The old message goes before FormView, which may set a new one about fractional quantities.
  frame.Step([&] { lblErrorMessage.Caption(""); });
  frame.Step([&] { FormView(1); });
  frame.Step([&] {
    // Coloured after FormView, because the columns are there once the array is bound.
    if (TDBGridSplit.ColumnCount() > kBlank) TDBGridSplit.Columns(kBlank).BackColor(kBlankColumnColour);
  });
  // The rest is switched on after the tranches are loaded, since ViewtxtSumRest adds up their
  // rows.
  frame.Step([&] { chkSaveRest.Value(pu::vbChecked); });
  frame.Exit();
}

void frmSplit::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// Without an owner the result is an empty text, so callers can set a label without testing for the
// owner themselves.
std::string frmSplit::P(const char* cell) const { return owner_ ? owner_->TWP(cell) : std::string(); }

// Judges a typed text and keeps the error label in step. An empty value is accepted and leaves the
// label as it was, so that a box can be cleared while typing; a number clears the label; other
// text is refused with the message from E83.
bool frmSplit::ControlDigit(const Variant& value) {
  TracedProcedure frame(ErrHandler(), FormTrace("ControlDigit"));
  bool accepted = true;
  frame.Step([&] {
    if (value.IsEmpty()) return;
    const std::string text = pa::CStr(value);
    if (text.empty()) return;
    if (Number(text)) {
      lblErrorMessage.Caption("");
      return;
    }
    accepted = false;
    lblErrorMessage.Caption(P("E83"));
  });
  return frame.Result(accepted);
}

void frmSplit::cmbActive_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmbActive_Click"));
  frame.Step([&] { FormView(1); });
  // Red on the ratio marked a mismatch in the former rows, which FormView has just replaced.
  frame.Step([&] {
    txtSplit1.ForeColor(pu::vbBlack);
    txtSplit2.ForeColor(pu::vbBlack);
  });
  frame.Exit();
}

// Runs on each change of a ratio box, so half-typed input comes through here too. FormView must
// come before ControlSplitTbl, which reads the new quantities and prices from the rebuilt grid.
void frmSplit::txtSplit_Change(pu::TextBox& box) {
  TracedProcedure frame(ErrHandler(), FormTrace((box.Name() + "_Change").c_str()));
  bool accepted = false;
  frame.Step([&] { accepted = ControlDigit(Variant(box.Text())); });
  if (!accepted) return frame.Exit();
  frame.Step([&] { FormView(4); });
  frame.Step([&] { ControlSplitTbl(); });
  frame.Exit();
}

// Sends the focus back to the box as long as its text is neither empty nor a number.
void frmSplit::txtSplit_LostFocus(pu::TextBox& box) {
  TracedProcedure frame(ErrHandler(), FormTrace((box.Name() + "_LostFocus").c_str()));
  frame.Step([&] {
    if (ControlDigit(Variant(box.Text()))) return;
    lblErrorMessage.Caption(P("E83"));
    box.SetFocus();
  });
  frame.Exit();
}

// Reloads the tranches in each mode; modes 1 to 3 first refill the symbol list for the chosen
// kind, whose selection then decides which tranches are fetched. The rows are overwritten, so the
// user's corrections are lost with each call.
void frmSplit::FormView(int mode) {
  TracedProcedure frame(ErrHandler(), FormTrace("FormView"));
  if (!owner_) return frame.Exit();
  CPortfolio& owner = *owner_;
  frame.Step([&] {
    if (mode >= 1 && mode < 4)
      Add_Combobox(cmbTikker, owner.Add_cmbTikkerLongShort(owner.ActiveNameWoorkbook(),
                                                           owner.ActiveNameSheet(), cmbActive.Text()));
  });
  bool whole = true;
  frame.Step([&] {
    const std::string s1 = txtSplit1.Text(), s2 = txtSplit2.Text();
    const bool both = !s1.empty() && !s2.empty();
    // After TransMatrix the first index is the tranche and the second its field, both counted from
    // 1. If either ratio box is empty, 0 is passed for both numbers, so the portfolio is not given
    // half a ratio.
    deals_ =
        TransMatrix(owner.tblForSplit(owner.ActiveNameWoorkbook(), owner.ActiveNameSheet(), cmbActive.Text(),
                                      cmbTikker.Text(), both ? RatioOf(s1) : 0, both ? RatioOf(s2) : 0));
    // Cleared before the test for an array: with no tranches the grid stays empty, last_row_ stays
    // -1 and cmdBuy_Click refuses.
    grid_->Clear();
    last_row_ = -1;
    if (deals_.IsArray()) {
      const pa::SafeArray& deals = deals_.Array();
      const std::int32_t n = deals.UBound(1);
      // The bounds are inclusive: three tranches give rows 0 to 2 and a last_row_ of 2.
      grid_->ReDim(0, n - 1, 0, kGridColumns - 1);
      last_row_ = n - 1;
      for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t r = i - 1;
        grid_->Value(r, kGroup, deals.Get(i, 1));
        grid_->Value(r, kQuantity, deals.Get(i, 2));
        grid_->Value(r, kPrice, deals.Get(i, 3));
        grid_->Value(r, kCost, deals.Get(i, 4));
        grid_->Value(r, kNewQuantity, deals.Get(i, 5));
        grid_->Value(r, kNewPrice, deals.Get(i, 6));
        grid_->Value(r, kNewCost, deals.Get(i, 7));
        // Old cost less new cost, so a positive difference is money the new position does not
        // cover: 700 before and 600 after give 100.
        grid_->Value(r, kDifference, Variant(Round4(pa::CDbl(deals.Get(i, 4)) - pa::CDbl(deals.Get(i, 7)))));
        // One fractional new quantity, such as 3.5, is enough to turn the whole column red and
        // show the message.
        const float new_quantity = pa::CSng(deals.Get(i, 5));
        if (new_quantity != std::trunc(new_quantity)) whole = false;
      }
    }
    TDBGridSplit.Array(grid_);
    TDBGridSplit.ReBind();
    // Captions follow the binding, and the loop stops at the smaller of the two counts, as the
    // grid may have fewer columns than there are captions.
    for (int c = 0; c < TDBGridSplit.ColumnCount() && c < kGridColumns; ++c)
      TDBGridSplit.Columns(c).Caption(kCaptions[c]);
  });
  frame.Step([&] { ShowWholeQuantities(whole); });
  // The rest is read from the cell texts of the grid, so it has to be added up after ReBind.
  frame.Step([&] {
    if (chkSaveRest.Value() == pu::vbChecked) ViewtxtSumRest();
    ColorNewCost(pu::vbBlack);
  });
  frame.Exit();
}

// Sets the error label in both cases, so a message placed earlier is overwritten. A caller with a
// message of its own has to set it afterwards, as ControlSplitTbl does.
void frmSplit::ShowWholeQuantities(bool whole) {
  if (TDBGridSplit.ColumnCount() > kNewQuantity)
    TDBGridSplit.Columns(kNewQuantity).ForeColor(whole ? pu::vbBlack : pu::vbRed);
  lblErrorMessage.Caption(whole ? std::string() : P("E89"));
}

// Compares the shown rows with the ratio and reports through the label and the colours. Fractional
// quantities are reported first and end the check; then comes an empty or zero ratio; then the
// first row that departs from the ratio stops the search.
void frmSplit::ControlSplitTbl() {
  TracedProcedure frame(ErrHandler(), FormTrace("ControlSplitTbl"));
  bool whole = true;
  frame.Step([&] {
    for (std::int32_t r = 0; r <= last_row_; ++r) {
      const float new_quantity = pa::CSng(Variant(TDBGridSplit.Columns(kNewQuantity).CellText(r)));
      if (new_quantity != std::trunc(new_quantity)) whole = false;
    }
  });
  if (frame.Aborted()) return;
  frame.Step([&] { ShowWholeQuantities(whole); });
  if (!whole || frame.Aborted()) return frame.Exit();
  bool ended = false;
  frame.Step([&] {
    const std::string t1 = txtSplit1.Text(), t2 = txtSplit2.Text();
    if (t1.empty() || t2.empty() || t1 == "0" || t2 == "0") {
      lblErrorMessage.Caption(P("E92"));
      return;
    }
    const double s1 = pa::CDbl(Variant(t1)), s2 = pa::CDbl(Variant(t2));
    auto cell = [&](int column, std::int32_t r) {
      return pa::CDbl(Variant(TDBGridSplit.Columns(column).CellText(r)));
    };
    for (std::int32_t r = 0; r <= last_row_; ++r) {
      // Both sides are rounded to four places, so tiny floating-point differences do not count. At
      // 1/10, 50 units at 20 must become 50 * 10 / 1 = 500 units at 20 * 1 / 10 = 2.
      const bool quantity_follows = Round4(cell(kQuantity, r) * s2 / s1) == Round4(cell(kNewQuantity, r));
      const bool price_follows = Round4(cell(kPrice, r) * s1 / s2) == Round4(cell(kNewPrice, r));
      if (quantity_follows && price_follows) continue;
      lblErrorMessage.Caption(P("E91"));
      if (chkSaveRest.Value() == pu::vbChecked) {
        txtSplit1.ForeColor(pu::vbRed);
        txtSplit2.ForeColor(pu::vbRed);
      }
      ended = true;
      return;
    }
    lblErrorMessage.Caption("");
  });
  // A mismatch leaves here, which keeps the red set above from being turned black again by the
  // next step.
  if (ended || frame.Aborted()) return frame.Exit();
  frame.Step([&] {
    txtSplit1.ForeColor(pu::vbBlack);
    txtSplit2.ForeColor(pu::vbBlack);
  });
  frame.Exit();
}

// Recomputes a row after an edit. An empty or refused text ends the procedure first, so the row
// keeps its former cost and difference.
void frmSplit::AfterColEdit(int /*column*/) {
  TracedProcedure frame(ErrHandler(), FormTrace("TDBGridSplit_AfterColEdit"));
  std::string text;
  bool accepted = false;
  frame.Step([&] {
    text = TDBGridSplit.Text();
    accepted = ControlDigit(Variant(text));
  });
  if (text.empty() || !accepted || frame.Aborted()) return frame.Exit();
  frame.Step([&] {
    const int row = TDBGridSplit.Row();
    const std::string kind = cmbActive.Text();
    // Calls and puts are costed at 100 units each: a quantity of 2 at 1.5 costs 2 * 100 * 1.5 =
    // 300, where another kind would cost 3.
    const double m = kind == P(kCall) || kind == P(kPut) ? 100.0 : 1.0;
    auto cell = [&](int column) { return pa::CDbl(Variant(TDBGridSplit.Columns(column).CellText(row))); };
    const double new_cost = Round4(cell(kNewQuantity) * m * cell(kNewPrice));
    // The results go into the bound array, not into the cells, and ReBind brings them to the
    // screen. The rest and the ratio check below read cell texts, so they have to come after it.
    grid_->Value(row, kNewCost, Variant(new_cost));
    grid_->Value(row, kDifference, Variant(Round4(cell(kCost) - new_cost)));
    TDBGridSplit.ReBind();
  });
  frame.Step([&] {
    if (chkSaveRest.Value() == pu::vbChecked) ViewtxtSumRest();
    ColorNewCost(pu::vbBlack);
  });
  frame.Step([&] { ControlSplitTbl(); });
  frame.Exit();
}

// Shows how much cost the user's corrections leave over, in red unless it is zero. At 2/1, 7 units
// at 100 would become 3.5 at 200; corrected to 3 at 200 the row costs 600 instead of 700 and
// leaves a rest of 100.
void frmSplit::ViewtxtSumRest() {
  TracedProcedure frame(ErrHandler(), FormTrace("ViewtxtSumRest"));
  frame.Step([&] {
    // Added up in double precision, so that a rest of large amounts keeps its cents. A row whose
    // new quantity and price are the ratio's, to four places, leaves no rest: its difference
    // comes only from rounding the new price.
    const std::string t1 = txtSplit1.Text(), t2 = txtSplit2.Text();
    const bool ratio = pa::IsNumeric(Variant(t1)) && pa::IsNumeric(Variant(t2)) &&
                       pa::CDbl(Variant(t1)) != 0 && pa::CDbl(Variant(t2)) != 0;
    // The 1s are just placeholders: ratio is tested before the divisions below, and without a
    // usable ratio each row adds its difference to the rest.
    const double s1 = ratio ? pa::CDbl(Variant(t1)) : 1, s2 = ratio ? pa::CDbl(Variant(t2)) : 1;
    auto cell = [&](int column, std::int32_t r) {
      return pa::CDbl(Variant(TDBGridSplit.Columns(column).CellText(r)));
    };
    double rest = 0;
    for (std::int32_t r = 0; r <= last_row_; ++r) {
      if (ratio && Round4(cell(kQuantity, r) * s2 / s1) == Round4(cell(kNewQuantity, r)) &&
          Round4(cell(kPrice, r) * s1 / s2) == Round4(cell(kNewPrice, r)))
        continue;
      rest += cell(kCost, r) - cell(kNewCost, r);
    }
    // Rounded before the comparison with zero, so that leftovers of floating-point addition do not
    // colour the sum red.
    rest = Round4(rest);
    lbltxtSumRest.Caption(pa::CStr(Variant(rest)));
    lbltxtSumRest.ForeColor(rest != 0 ? pu::vbRed : pu::vbBlack);
  });
  frame.Exit();
}

void frmSplit::ColorNewCost(pu::OleColor colour) {
  TracedProcedure frame(ErrHandler(), FormTrace("ColorNewCost"));
  frame.Step([&] {
    if (TDBGridSplit.ColumnCount() > kNewCost) TDBGridSplit.Columns(kNewCost).ForeColor(colour);
  });
  frame.Exit();
}

void frmSplit::RestControlsShown() {
  const bool shown = chkSaveRest.Value() == pu::vbChecked;
  lblSumRest.Visible(shown);
  lbltxtSumRest.Visible(shown);
  lblGoIn.Visible(shown);
  cmbRest.Visible(shown);
}

void frmSplit::chkSaveRest_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("chkSaveRest_Click"));
  frame.Step([&] { RestControlsShown(); });
  // The sum is brought up to date when the box is checked; after unchecking, the hidden label may
  // keep an old figure.
  frame.Step([&] {
    if (chkSaveRest.Value() == pu::vbChecked) ViewtxtSumRest();
    ColorNewCost(pu::vbBlack);
  });
  frame.Exit();
}

// Checks the fields in turn and stops at the first fault. Each refusal returns before tbl_ is
// assigned and before Hide, so the window stays open on the field at fault.
void frmSplit::cmdBuy_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdBuy_Click"));
  frame.Step([&] {
    // The focus moves before the message appears, so the user is in the right field once the
    // message is closed.
    auto refuse = [&](pu::Control& field, std::int16_t message, const std::string& name = {}) {
      field.SetFocus();
      if (owner_) owner_->myBreak(message, name);
    };
    // A cell of the grid: the focus on it, then the message.
    auto refuse_cell = [&](std::int32_t row, int column, std::int16_t message) {
      TDBGridSplit.Row(row);
      TDBGridSplit.Col(column);
      // Message 16 is the one that gets a column name; for the others the name stays empty.
      refuse(TDBGridSplit, message, message == 16 ? kCaptions[column] : "");
    };
    if (!DTPDate.HasValue()) return refuse(DTPDate, 12);
    if (!DTPTime.HasValue()) return refuse(DTPTime, 14);
    if (!Number(txtSplit1.Text())) return refuse(txtSplit1, 16, "Split");
    if (txtSplit1.Text() == "0") return refuse(txtSplit1, 92);
    if (!Number(txtSplit2.Text())) return refuse(txtSplit2, 16, "Split");
    if (txtSplit2.Text() == "0") return refuse(txtSplit2, 92);
    if (cmbTikker.Text().empty()) return refuse(cmbTikker, 11);
    // Nothing to split: refused like a missing symbol.
    if (!deals_.IsArray() || last_row_ < 0) return refuse(cmbTikker, 11);
    // Every row's new quantity and new price: a number above 0.
    for (std::int32_t r = 0; r <= last_row_; ++r)
      for (int column : {int{kNewQuantity}, int{kNewPrice}}) {
        const std::string text = TDBGridSplit.Columns(column).CellText(r);
        // The order gives each fault its own message: not a number, then zero, then below zero.
        // The conversion needs the first test to have passed.
        if (!Number(text)) return refuse_cell(r, column, 16);
        const float value = pa::CSng(Variant(text));
        if (value == 0) return refuse_cell(r, column, 92);
        if (value < 0) return refuse_cell(r, column, 86);
      }
    const pa::SafeArray& deals = deals_.Array();
    const std::int32_t n = deals.UBound(1);
    pa::SafeArray rows = pa::SafeArray::Matrix(n, 7);
    const std::string ratio = txtSplit1.Text() + "/" + txtSplit2.Text();
    for (std::int32_t i = 1; i <= n; ++i) {
      rows.At(i, 1) = deals.Get(i, 1);
      rows.At(i, 2) = Variant(cmbTikker.Text());
      // The quantity and the price come from the cell texts, so the user's corrections are what is
      // handed over. Tranche i stands in grid row i - 1.
      rows.At(i, 3) = Variant(TDBGridSplit.Columns(kNewQuantity).CellText(i - 1));
      rows.At(i, 4) = Variant(TDBGridSplit.Columns(kNewPrice).CellText(i - 1));
      // Field 8 of the tranche is not shown in the grid and is passed on unchanged.
      rows.At(i, 5) = deals.Get(i, 8);
      rows.At(i, 6) = Variant(cmbActive.Text());
      rows.At(i, 7) = Variant(ratio);
    }
    // The result is in place before the Tag reports "1", so an opener that sees "1" finds tbl_
    // filled.
    tbl_ = Variant(std::move(rows));
    Hide();
    Tag("1");
  });
  frame.Exit();
}

// Leaves tbl_ as it is, so the opener has to go by the Tag and not by whether tbl_ holds rows.
void frmSplit::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
