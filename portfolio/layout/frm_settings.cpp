// The settings dialog: the fields SettingsHoldivo fills and reads back, and the sample table of
// the nine table colours with its colour buttons.
#include "frm_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/frm_color.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/numtext.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmSettings.") + procedure; }

// Lefts and widths go together by column: each cell ends 15 units past the start of the next, as
// 120 + 1140 = 1260 against 1245. Changing one number alone opens a gap or widens the overlap.
constexpr float kSampleLefts[5] = {120, 1245, 2130, 3720, 4605};
constexpr float kSampleWidths[5] = {1140, 900, 1605, 900, 900};
// The design texts of the sample table, a miniature portfolio sheet.
const char* const kSampleTexts[8][5] = {{"Group", "Symbol", "Date and Time", "Position", "Quantity"},
                                        {"", "Cash", "", "", ""},
                                        {"Common", "", "", "", ""},
                                        {"", "MSFT", "", "", "10"},
                                        {"", "", "20.08.2004 16:51:04", "Long", "5"},
                                        {"", "", "20.08.2004 16:52:04", "Short", "-5"},
                                        {"", "", "", "", ""},
                                        {"Total", "USA", "", "", ""}};

// A cell a colour button paints, by row and column.
struct SampleCell {
  // Both count from 1, as Sample expects them.
  int row, column;
};

// The samples each colour button paints, and the one whose colour the picker starts from.
struct ButtonSet {
  // Its present colour stands for the whole set when the picker opens, even if the other cells
  // differ from it.
  SampleCell representative;
  std::vector<SampleCell> cells;
};

// Lists the cells row by row, from column 1 to the last column given: Rows({6}, 4) yields (6,1) to
// (6,4).
std::vector<SampleCell> Rows(std::initializer_list<int> rows, int last_column = 5) {
  std::vector<SampleCell> cells;
  for (int row : rows)
    for (int column = 1; column <= last_column; ++column) cells.push_back({row, column});
  return cells;
}

// The position in this list is the index of the button in cmdFillColor, so sets and buttons must
// keep the same order and number, six of each.
const std::vector<ButtonSet>& TextButtons() {
  static const std::vector<ButtonSet> sets = [] {
    // The holding set takes row 5 whole but row 6 without its fifth cell, nine cells in all. That
    // cell, the negative quantity, has a set of its own at index 4.
    std::vector<SampleCell> holdings = Rows({5});
    for (const SampleCell& cell : Rows({6}, 4)) holdings.push_back(cell);
    return std::vector<ButtonSet>{{{1, 1}, Rows({1, 2})}, {{3, 1}, Rows({3})}, {{4, 1}, Rows({4})},
                                  {{5, 1}, holdings},     {{6, 5}, {{6, 5}}},  {{8, 1}, Rows({8})}};
  }();
  return sets;
}

// Indexed like the buttons of cmdFontColor. Rows 4, 5, 6 and 8 share one fill, so the last button
// paints twenty cells at once; row 7 belongs to no set.
const std::vector<ButtonSet>& FillButtons() {
  static const std::vector<ButtonSet> sets = {
      {{1, 1}, Rows({1, 2})}, {{3, 1}, Rows({3})}, {{4, 1}, Rows({4, 5, 6, 8})}};
  return sets;
}

}  // namespace

frmSettings::frmSettings() : Form("frmSettings") {
  Caption("Holdivo Settings ");
  Width(8325);
  Height(4800);
  auto place = [](pu::Control& control, float left, float top, float width, float height) {
    control.Left(left);
    control.Top(top);
    control.Width(width);
    control.Height(height);
  };
  // The bar separates the captions of the two tabs; the page numbers 0 and 1 below follow this
  // order.
  C1Tab1.Captions("Parameter Portfolio|&Color Portfolio");
  place(C1Tab1, 150, 240, 7935, 3495);
  // The pages lie below the tabs' row.
  C1ElasticParameter.Move(150, 600, 7935, 3135);
  C1ElasticColor.Move(150, 600, 7935, 3135);
  C1Tab1.Page(0, C1ElasticParameter);
  C1Tab1.Page(1, C1ElasticColor);
  Label2.Caption("Commission:");
  place(Label2, 960, 210, 1695, 315);
  txtCommission.Text("10");
  place(txtCommission, 2760, 165, 615, 315);
  lblDecimalPlaces.Caption("Decimal places:");
  place(lblDecimalPlaces, 960, 645, 1695, 315);
  place(txtDecimalPlaces, 2760, 600, 375, 285);
  lblCurrency.Caption("Currency:");
  place(lblCurrency, 1920, 1005, 735, 315);
  txtCurrency.Text("$");
  place(txtCurrency, 2760, 960, 615, 285);
  lblZoom.Caption("Zoom:");
  place(lblZoom, 1920, 1360, 735, 315);
  txtZoom.Text("80");
  place(txtZoom, 2760, 1320, 615, 315);
  lblSample.Caption(" Sample:   2.123456789");
  place(lblSample, 3255, 645, 1695, 315);
  lblResult.Caption("Result: ");
  place(lblResult, 5115, 645, 2415, 315);
  Line1.X1(120), Line1.Y1(1920), Line1.X2(7540), Line1.Y2(1920);
  chbFreeze.Caption("Freeze / Unfreeze Panes");
  place(chbFreeze, 360, 2325, 2175, 255);
  chbAutoFit.Caption("AutoFit");
  place(chbAutoFit, 3360, 2325, 1215, 255);
  chbAutoSum.Caption("Sell insert Number of Shares");
  place(chbAutoSum, 5040, 2325, 2535, 255);
  // Puts the parameter fields on the first page. Save, Cancel and Help are given no page and stay
  // on the form, serving both tabs.
  for (pu::Control* control : std::initializer_list<pu::Control*>{
           &Label2, &txtCommission, &lblDecimalPlaces, &txtDecimalPlaces, &lblSample, &lblResult,
           &lblCurrency, &txtCurrency, &lblZoom, &txtZoom, &Line1, &chbFreeze, &chbAutoFit, &chbAutoSum})
    control->Container(&C1ElasticParameter);
  for (int row = 1; row <= 8; ++row)
    for (int column = 1; column <= 5; ++column) {
      // Row and column digits make the name, from "lbl11" to "lbl85"; with a single digit for
      // each, no two names can be equal.
      auto label = std::make_unique<pu::Label>(*this, "lbl" + std::to_string(row) + std::to_string(column));
      label->Caption(kSampleTexts[row - 1][column - 1]);
      // Rows are 300 units apart and 315 high, overlapping by 15 like the columns; row 8 starts at
      // 120 + 300 * 7 = 2220.
      place(*label, kSampleLefts[column - 1], 120 + 300.0f * (row - 1), kSampleWidths[column - 1], 315);
      label->ForeColor(pu::vbBlack);
      label->BackColor(pu::vbWhite);
      label->Container(&C1ElasticColor);
      // Row by row, five to a row: cell (1,1) is element 0 and (8,5) element 39. Sample uses the
      // same formula, so the two must change together.
      samples_[static_cast<std::size_t>((row - 1) * 5 + column - 1)] = std::move(label);
    }
  const char* const text_captions[6] = {"Font Color",   "Font Color",   "Font Color",
                                        "Font Color +", "Font Color -", "Font Color"};
  // The index given here comes back in the click and picks the set in TextButtons; captions 3 and
  // 4, with plus and minus, belong to the positive and the negative holding.
  for (int i = 0; i < 6; ++i) {
    pu::CommandButton& button = cmdFillColor.Add(i);
    button.Caption(text_captions[i]);
    button.Container(&C1ElasticColor);
    place(button, 5640, 120 + 420.0f * static_cast<float>(i), 1095, 375);
  }
  for (int i = 0; i < 3; ++i) {
    pu::CommandButton& button = cmdFontColor.Add(i);
    button.Caption("Fill Color");
    button.Container(&C1ElasticColor);
    place(button, 6840, 120 + 420.0f * static_cast<float>(i), 855, 375);
  }
  cmdDefault.Caption("Default");
  place(cmdDefault, 5640, 2640, 2055, 375);
  cmdDefault.Container(&C1ElasticColor);
  cmdSave.Caption("Save");
  cmdSave.Default(true);
  place(cmdSave, 3660, 3840, 1335, 375);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  place(cmdCancel, 1560, 3840, 1335, 375);
  cmdHelp.Caption("Help");
  place(cmdHelp, 5760, 3840, 1215, 375);
  cmdSave.Click = [this] { cmdSave_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdDefault.Click = [this] { cmdDefault_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  txtDecimalPlaces.Change = [this] { txtDecimalPlaces_Change(); };
  // The two arrays' names are crossed: the "Font Color" buttons are cmdFillColor.
  cmdFillColor.Handle(&pu::CommandButton::Click, [this](int index) { PickColour(index, false); });
  cmdFontColor.Handle(&pu::CommandButton::Click, [this](int index) { PickColour(index, true); });
}

frmSettings::~frmSettings() = default;

// The dialog keeps a reference to the owner until it unloads or another owner is set.
void frmSettings::Owner(CPortfolio* owner) { owner_ = Ref<CPortfolio>(owner); }

// Checks both numbers before computing the index, because a column of 6 would otherwise silently
// give the first cell of the next row.
pu::Label& frmSettings::Sample(int row, int column) const {
  if (row < 1 || row > 8 || column < 1 || column > 5) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return *samples_[static_cast<std::size_t>((row - 1) * 5 + column - 1)];
}

// Lets the owner go with the window. Until Owner is called again, Save and Default raise the error
// for an object not set.
void frmSettings::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// Checks the fields one at a time and stops at the first bad one: it gets the focus, the owner
// shows the message, and the dialog stays open with its Tag unchanged.
void frmSettings::cmdSave_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdSave_Click"));
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (!pa::IsNumeric(Variant(txtCommission.Text()))) {
      txtCommission.SetFocus();
      owner_->myBreak(21);
      return;
    }
    if (!pa::IsNumeric(Variant(txtZoom.Text()))) {
      txtZoom.SetFocus();
      owner_->myBreak(21);
      return;
    }
    // Comes after the numeric test, since the conversion fails on a text that is no number. A
    // commission of 0 passes, -0.5 is refused with message 22.
    if (pa::CDbl(Variant(txtCommission.Text())) < 0) {
      txtCommission.SetFocus();
      owner_->myBreak(22);
      return;
    }
    // Decimal places that are no number would fail the settings half stored.
    if (!pa::IsNumeric(Variant(txtDecimalPlaces.Text()))) {
      txtDecimalPlaces.SetFocus();
      owner_->myBreak(21);
      return;
    }
    // Hidden rather than unloaded, so the fields can still be read; Tag "1" tells the caller that
    // Save was chosen.
    Hide();
    Tag("1");
  });
  frame.Exit();
}

// Leaves without checking the fields, so a bad entry cannot keep the dialog open; Tag "2" tells
// this from Save.
void frmSettings::cmdCancel_Click() {
  Hide();
  Tag("2");
}

void frmSettings::cmdHelp_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdHelp_Click"));
  frame.Step([&] { RunHelpHoldivo(Variant("Settings.htm")); });
  frame.Exit();
}

// Shows the sample number cut to the places typed, anew at each change of the field.
void frmSettings::txtDecimalPlaces_Change() {
  TracedProcedure frame(ErrHandler(), FormTrace("txtDecimalPlaces_Change"));
  frame.Step([&] {
    // The sample as a single-precision number shows it: seven significant digits.
    const std::string sample = pa::CStr(Variant(pa::CSng(Variant(2.123456789))));
    const std::string entry = txtDecimalPlaces.Text();
    // An empty or half-typed entry leaves the last result standing.
    if (!pa::IsNumeric(Variant(entry))) return;
    const double value = pr::Val(entry);
    // The sign is dropped, so -3 shows three places, and a fraction is rounded to a whole number.
    const std::int32_t places = pa::CLng(Variant(std::fabs(value)));
    // One character for zero places, otherwise the digit, the separator and the places: 2 takes 4
    // characters, "2.12". The text is cut, not rounded, so 5 gives "2.12345"; 9 would need 11 and
    // gets the whole text.
    const std::size_t shown = value == 0 ? 1 : static_cast<std::size_t>(places) + 2;
    lblResult.Caption("Result: " + sample.substr(0, std::min(shown, sample.size())));
  });
  frame.Exit();
}

void frmSettings::cmdDefault_Click() {
  TracedProcedure frame(ErrHandler(), FormTrace("cmdDefault_Click"));
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The nine colours are told apart by position alone; swapping two still compiles and changes
    // which part of the table gets which colour.
    owner_->ForeColor_BackColor_frmSettings(0, 12632256, 16776960, 16711935, 16711680, 16777215, 0, 128, 255);
  });
  frame.Exit();
}

// Serves both button arrays: the flag selects the list of sets and whether fill or font colour is
// read and written. The samples alone change here; nothing is stored.
void frmSettings::PickColour(int Index, bool fill) {
  TracedProcedure frame(ErrHandler(), FormTrace(fill ? "cmdFontColor_Click" : "cmdFillColor_Click"));
  frame.Step([&] {
    const std::vector<ButtonSet>& sets = fill ? FillButtons() : TextButtons();
    if (Index < 0 || static_cast<std::size_t>(Index) >= sets.size())
      pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    const ButtonSet& set = sets[static_cast<std::size_t>(Index)];
    pu::Label& representative = Sample(set.representative.row, set.representative.column);
    common::frmColor& picker = TheColorDialog();
    // The Tag carries the colour both ways, as a decimal number: the starting colour in, the
    // chosen one out.
    picker.Tag(std::to_string(fill ? representative.BackColor() : representative.ForeColor()));
    picker.Owner(this);
    picker.Show(pu::vbModal);
    // Closed by its frame the picker is gone with its size stored: reading its empty tag would
    // load it again at its design size, and that size would be stored when it next goes.
    const std::string chosen = picker.IsLoaded() ? picker.Tag() : std::string();
    // Done before the test for an empty choice, so the picker drops its reference to this dialog
    // on either path.
    picker.Owner(nullptr);
    if (chosen.empty()) return;
    const std::int32_t colour = pa::CLng(Variant(chosen));
    // Each cell of the set takes the chosen colour, whatever it had before, so the set is uniform
    // afterwards.
    for (const SampleCell& cell : set.cells) {
      if (fill)
        Sample(cell.row, cell.column).BackColor(colour);
      else
        Sample(cell.row, cell.column).ForeColor(colour);
    }
  });
  frame.Exit();
}

}  // namespace hdvo
