// The split dialog: the kind, the symbol and the ratio chosen, every tranche of the symbol shown
// before and after the split in a grid the user may correct, and the rest the corrections leave.
#include "hdvo/frm_split.h"

#include <cmath>
#include <string>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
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

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmSplit.") + procedure; }

pa::Ref<frmSplit>& SplitDialog() {
  // One dialog is shared by all callers; it stays empty until TheSplitDialog first needs it and
  // again after ReleaseSplitDialog.
  static pa::Ref<frmSplit> dialog;
  return dialog;
}

// Columns of the grid.
enum GridColumn : int {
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
// Indexed by GridColumn, so a column added or moved there has to be added or moved here too.
constexpr const char* kCaptions[kGridColumns] = {"Group",        "Quantity",  "Price",    "Cost",      "",
                                                 "New Quantity", "New Price", "New Cost", "Difference"};

// A ratio box as a whole number (halves to even); 0 for an empty or non-numeric text.
std::int32_t RatioOf(const std::string& text) {
  const Variant value(text);
  if (text.empty() || !pa::IsNumeric(value)) return 0;
  // "2.5" gives 2 and "3.5" gives 4; "0.5" gives 0, the same as an empty box.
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
  // The form is unloaded before the reference goes, so Form_Unload can still let go of the owner.
  // The next TheSplitDialog call then builds a new form.
  if (dialog && dialog->IsLoaded()) pu::Unload(*dialog);
  dialog = nullptr;
}

frmSplit::frmSplit() : Form("frmSplit"), grid_(pa::MakeRef<pu::DataArray>()) {
  Caption("Split");
  Width(8895);
  Height(6630);
  lblDate.Caption("Date:");
  lblTime.Caption("Time:");
  lblActive.Caption("Kind:");
  lblTikker.Caption("Symbol:");
  lblSplit.Caption("Split (old : new):");
  chkSaveRest.Caption("Keep the rest");
  lblSumRest.Caption("Rest:");
  lblGoIn.Caption("goes in");
  lblErrorMessage.Caption("");
  cmbActive.Style(pu::vbComboDropdownList);
  cmbTikker.Style(pu::vbComboDropdownList);
  cmbRest.Style(pu::vbComboDropdownList);
  DTPDate.Left(1680);
  DTPDate.Top(120);
  DTPTime.Format(pu::dtpTime);
  DTPTime.Left(4005);
  DTPTime.Top(120);
  TDBGridSplit.Left(120);
  TDBGridSplit.Top(1800);
  TDBGridSplit.Width(8535);
  TDBGridSplit.Height(3375);
  cmdBuy.Caption("Run");
  cmdBuy.Default(true);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  // The four controls start hidden to agree with the unticked box; afterwards RestControlsShown
  // decides. The casts give the list a single element type, since labels and a combo box are
  // mixed.
  for (pu::Control* rest : {static_cast<pu::Control*>(&lblSumRest), static_cast<pu::Control*>(&lbltxtSumRest),
                            static_cast<pu::Control*>(&lblGoIn), static_cast<pu::Control*>(&cmbRest)})
    rest->Visible(false);
  cmdBuy.Click = [this] { cmdBuy_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  // A new kind needs a new symbol list, hence mode 1; a new symbol or ratio passes 4, which keeps
  // the list and only rebuilds the rows.
  cmbActive.Click = [this] { FormView(1); };
  cmbTikker.Click = [this] { FormView(4); };
  txtSplit1.Change = [this] { FormView(4); };
  txtSplit2.Change = [this] { FormView(4); };
  chkSaveRest.Click = [this] { chkSaveRest_Click(); };
  // Only the new quantity and new price may be typed; the costs and the difference are computed
  // from them or come from the deals.
  TDBGridSplit.BeforeColEdit = [](int column, int /*KeyAscii*/, int& Cancel) {
    if (column != kNewQuantity && column != kNewPrice) Cancel = 1;
  };
  TDBGridSplit.AfterColEdit = [this](int column) { AfterColEdit(column); };
}

frmSplit::~frmSplit() = default;

void frmSplit::Owner(CPortfolio* owner) { owner_ = pa::Ref<CPortfolio>(owner); }

void frmSplit::Form_Load() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Load"));
  // Results of an earlier showing are dropped here, so they cannot be mistaken for this one's.
  tbl_ = Variant();
  deals_ = Variant();
  frame.Step([&] {
    DTPDate.Value(Variant::Date(pr::Today()));
    DTPTime.Value(Variant::Date(pr::Now()));
  });
  frame.Step([&] {
    grid_->Clear();
    TDBGridSplit.Array(grid_);
  });
  frame.Exit();
}

void frmSplit::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// Modes 1 to 3 refill the symbols before the rows are read, because the rows depend on the symbol
// chosen. Every mode reloads the rows, so corrections typed into the grid are lost whenever the
// kind, symbol or ratio changes.
void frmSplit::FormView(int mode) {
  TracedProcedure frame(ErrHandler(), FormTrace("FormView"));
  if (!owner_) return frame.Exit();
  CPortfolio& owner = *owner_;
  frame.Step([&] {
    if (mode >= 1 && mode < 4)
      Add_Combobox(cmbTikker,
                   owner.Add_cmbTikkerLongShort(owner.ActiveNameWoorkbook(), owner.ActiveNameSheet(), cmbActive.Text()));
  });
  frame.Step([&] {
    const std::string s1 = txtSplit1.Text(), s2 = txtSplit2.Text();
    // A half-typed ratio counts as none: "1" with an empty second box passes 0 and 0, not 1 and 0.
    const bool both = !s1.empty() && !s2.empty();
    deals_ = TransMatrix(owner.tblForSplit(owner.ActiveNameWoorkbook(), owner.ActiveNameSheet(), cmbActive.Text(),
                                           cmbTikker.Text(), both ? RatioOf(s1) : 0, both ? RatioOf(s2) : 0));
    grid_->Clear();
    // Without an array the grid just stays empty after the Clear above.
    if (deals_.IsArray()) {
      const pa::SafeArray& deals = deals_.Array();
      const std::int32_t n = deals.UBound(1);
      grid_->ReDim(0, n - 1, 0, kGridColumns - 1);
      for (std::int32_t i = 1; i <= n; ++i) {
        // Deals count from 1 and grid rows from 0, so deal 1 lands in row 0. Column 8 of the deals
        // is not shown; cmdBuy_Click takes it from deals_.
        const std::int32_t r = i - 1;
        grid_->Value(r, kGroup, deals.Get(i, 1));
        grid_->Value(r, kQuantity, deals.Get(i, 2));
        grid_->Value(r, kPrice, deals.Get(i, 3));
        grid_->Value(r, kCost, deals.Get(i, 4));
        grid_->Value(r, kNewQuantity, deals.Get(i, 5));
        grid_->Value(r, kNewPrice, deals.Get(i, 6));
        grid_->Value(r, kNewCost, deals.Get(i, 7));
        // Old cost less new cost: 1000 before and 990 after show 10, and a dearer result shows a
        // negative number.
        grid_->Value(r, kDifference, Variant(Round4(pa::CDbl(deals.Get(i, 4)) - pa::CDbl(deals.Get(i, 7)))));
      }
    }
    TDBGridSplit.Array(grid_);
    for (int c = 0; c < TDBGridSplit.ColumnCount() && c < kGridColumns; ++c)
      TDBGridSplit.Columns(c).Caption(kCaptions[c]);
  });
  frame.Step([&] {
    if (chkSaveRest.Value() == 1) ViewtxtSumRest();
  });
  frame.Exit();
}

// The column is ignored because a change to either the quantity or the price calls for the same
// recalculation of the row.
void frmSplit::AfterColEdit(int /*column*/) {
  TracedProcedure frame(ErrHandler(), FormTrace("TDBGridSplit_AfterColEdit"));
  frame.Step([&] {
    const int row = TDBGridSplit.Row();
    if (row < 0 || row >= TDBGridSplit.Rows()) return;
    const std::string quantity = TDBGridSplit.Columns(kNewQuantity).CellText(row);
    const std::string price = TDBGridSplit.Columns(kNewPrice).CellText(row);
    // While either cell is not a number, the row keeps its previous new cost and difference.
    if (!Number(quantity) || !Number(price)) return;
    const std::string kind = cmbActive.Text();
    // Options are costed at 100 units each: quantity 10 at price 2.5 costs 2500, against 25 for
    // other kinds. Without an owner the kind cannot be compared and the factor is 1.
    const bool option = owner_ && (kind == owner_->TWP("J3") || kind == owner_->TWP("J4"));
    const double new_cost = Round4(pa::CDbl(Variant(quantity)) * pa::CDbl(Variant(price)) * (option ? 100.0 : 1.0));
    grid_->Value(row, kNewCost, Variant(new_cost));
    grid_->Value(row, kDifference, Variant(Round4(pa::CDbl(grid_->Value(row, kCost)) - new_cost)));
    // The grid must show the values just stored in the array before ViewtxtSumRest runs, as that
    // method reads the cells' text.
    TDBGridSplit.ReBind();
  });
  frame.Step([&] {
    if (chkSaveRest.Value() == 1) ViewtxtSumRest();
  });
  frame.Exit();
}

void frmSplit::ViewtxtSumRest() {
  TracedProcedure frame(ErrHandler(), FormTrace("ViewtxtSumRest"));
  frame.Step([&] {
    float rest = 0;
    for (int r = 0; r < TDBGridSplit.Rows(); ++r) {
      const std::string cost = TDBGridSplit.Columns(kCost).CellText(r);
      const std::string new_cost = TDBGridSplit.Columns(kNewCost).CellText(r);
      // Rows where either cost is not a number are left out of the sum. Costs of 1000 and 500
      // against new costs of 990 and 505 leave 10 - 5 = 5.
      if (Number(cost) && Number(new_cost))
        rest += static_cast<float>(pa::CDbl(Variant(cost)) - pa::CDbl(Variant(new_cost)));
    }
    lbltxtSumRest.Caption(pa::CStr(Variant(Round4(rest))));
  });
  frame.Exit();
}

void frmSplit::RestControlsShown() {
  const bool shown = chkSaveRest.Value() == 1;
  lblSumRest.Visible(shown);
  lbltxtSumRest.Visible(shown);
  lblGoIn.Visible(shown);
  cmbRest.Visible(shown);
}

void frmSplit::chkSaveRest_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("chkSaveRest_Click"));
  frame.Step([&] { RestControlsShown(); });
  frame.Step([&] {
    // The sum is not kept up to date while the box is unticked, so it is worked out afresh on
    // ticking.
    if (chkSaveRest.Value() == 1) ViewtxtSumRest();
  });
  frame.Exit();
}

void frmSplit::cmdBuy_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdBuy_Click"));
  frame.Step([&] {
    Variant table;
    // With no deals the table stays an empty Variant, yet the dialog still closes with tag "1";
    // whoever reads tbl_ has to allow for that.
    if (deals_.IsArray()) {
      const pa::SafeArray& deals = deals_.Array();
      const std::int32_t n = deals.UBound(1);
      pa::SafeArray rows = pa::SafeArray::Matrix(n, 7);
      // The boxes are joined as typed, not as rounded by RatioOf: "1" and "4" give "1/4".
      const std::string ratio = txtSplit1.Text() + "/" + txtSplit2.Text();
      for (std::int32_t i = 1; i <= n; ++i) {
        rows.At(i, 1) = deals.Get(i, 1);
        rows.At(i, 2) = Variant(cmbTikker.Text());
        // Quantity and price come from the grid, not from deals_, because only the grid holds the
        // user's corrections. They are stored as text, and grid row i - 1 belongs to deal i.
        rows.At(i, 3) = Variant(TDBGridSplit.Columns(kNewQuantity).CellText(i - 1));
        rows.At(i, 4) = Variant(TDBGridSplit.Columns(kNewPrice).CellText(i - 1));
        rows.At(i, 5) = deals.Get(i, 8);
        rows.At(i, 6) = Variant(cmbActive.Text());
        rows.At(i, 7) = Variant(ratio);
      }
      table = Variant(std::move(rows));
    }
    // Set before Hide and the tag, so the result is in place by the time the dialog is marked as
    // confirmed.
    tbl_ = table;
    Hide();
    Tag("1");
  });
  frame.Exit();
}

// Leaves tbl_ as it was, so the tag "2" is what tells a cancelled dialog from a confirmed one.
void frmSplit::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
