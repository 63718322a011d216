// The settings dialog: the zoom and auto-fit fields, the preview of an option-chain sheet and its
// colour buttons.
#include "options/frm_settings.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "common/frm_color.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace options {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string Trace(const char* procedure) { return std::string("Options.frmSettings.") + procedure; }

// The refusal of a zoom that is no number; message 21 is the project-rebuild question.
constexpr std::int16_t kMessageZoomNotNumber = 26;

// The preview's measures, from which the constructor also derives the places of the colour
// buttons. The widths add up to 5295, so the preview ends at 120 + 5295 = 5415.
constexpr float kPreviewLeft = 120;
constexpr float kPreviewTop = 120;
constexpr float kRowHeight = 255;
constexpr float kColumnWidths[kPreviewColumns] = {1245, 900, 600, 600, 1050, 900};

// The preview's design texts; row 8 is empty.
const char* const kPreviewTexts[7][kPreviewColumns] = {
    {"TICKER", "PRICE", "NET", "ASK", "DATE", "BID"},
    {"MSFT (Nasdaq)", "28.23", "0.26", "28.24", "01.11.2004", "28.23"},
    {"Calls", "Expiration", "Strike", "NET", "Puts", "Expiration"},
    {"MQF KM", "19.11.2004", "7.5", "0", "MQF WM", "19.11.2004"},
    {"MQF KM-E", "19.11.2004", "7.5", "0", "MQF WM-E", "19.11.2004"},
    {"MQF KM-A", "19.11.2004", "7.5", "-0.08", "MQF WM-A", "19.11.2004"},
    {"MQF KM-P", "19.11.2004", "7.5", "-0.08", "MQF WM-P", "19.11.2004"}};

// Both numbers count from 1, as Preview() expects them.
struct PreviewCell {
  int row, column;
};

// What a colour paints: fills or fonts of its labels, the first of them its representative.
struct Group {
  // True paints the labels' background, false their text.
  bool fill;
  // Never empty: PaintedColour() reads the first cell to learn the whole group's colour.
  std::vector<PreviewCell> cells;
};

// Whole rows, each with all its columns.
std::vector<PreviewCell> Rows(std::initializer_list<int> rows) {
  std::vector<PreviewCell> cells;
  for (int row : rows)
    for (int column = 1; column <= kPreviewColumns; ++column) cells.push_back({row, column});
  return cells;
}

// The chain's part of one column: the title in row 3 and the symbols in rows 4 to 7. The ticker
// rows above and the empty row below are left out.
std::vector<PreviewCell> Column(int column) {
  std::vector<PreviewCell> cells;
  for (int row = 3; row <= 7; ++row) cells.push_back({row, column});
  return cells;
}

// In the order of kColourSettings: the ticker row's font and fill, the calls' and the puts'
// symbols, the titles, the negative values, the zebra rows' fill.
const std::vector<Group>& Groups() {
  // A group's position is its colour number, so the order must not change. No two font groups
  // share a cell, and neither do the two fill groups; painting one colour therefore never alters
  // what PaintedColour() reads for another. That is why the titles' group skips columns 1 and 5 of
  // row 3, which belong to the symbols.
  static const std::vector<Group> groups = {{false, Rows({1})},
                                            {true, Rows({1})},
                                            {false, Column(1)},
                                            {false, Column(5)},
                                            {false, {{3, 2}, {3, 3}, {3, 4}, {3, 6}}},
                                            {false, {{6, 4}, {7, 4}}},
                                            {true, Rows({3, 5, 7})}};
  return groups;
}

// Seven groups make 0 to 6 the valid numbers. The -1 a click handler passes for an unknown button
// ends here as an error.
const Group& GroupOf(int colour) {
  if (colour < 0 || colour >= static_cast<int>(Groups().size()))
    pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return Groups()[static_cast<std::size_t>(colour)];
}

// The colour each button of the two arrays changes (cmdFillColor: fonts, cmdFontColor: fills).
constexpr int kFontButtonColours[5] = {0, 4, 5, 2, 3};
constexpr int kFillButtonColours[2] = {1, 6};

void Place(pu::Control& control, float left, float top, float width, float height) {
  control.Left(left);
  control.Top(top);
  control.Width(width);
  control.Height(height);
}

}  // namespace

// Builds the whole dialog in code: the two pages, the preview as a grid of labels, then the colour
// buttons placed from the grid's measures, and last the click handlers. The preview starts black
// on white; the colours are painted on later.
frmSettings::frmSettings() : Form("frmSettings") {
  Caption("Strikivo Settings");
  Width(8040);
  Height(4215);
  C1Tab1.Captions("&Parameter Options|&Color Options");
  Place(C1Tab1, 60, 60, 7815, 3000);
  Place(fraParameterOptions, 120, 420, 7695, 2580);
  Place(fraColorOptions, 120, 420, 7695, 2580);
  fraParameterOptions.Caption("");
  fraColorOptions.Caption("");
  // The page numbers follow the captions' order. cmdSave_Click() relies on page 0 being the one
  // with the zoom field.
  C1Tab1.Page(0, fraParameterOptions);
  C1Tab1.Page(1, fraColorOptions);

  for (pu::Control* control : std::initializer_list<pu::Control*>{&lblZoom, &txtZoom, &chbAutoFit})
    control->Container(&fraParameterOptions);
  lblZoom.Caption("Zoom:");
  Place(lblZoom, 360, 360, 735, 315);
  txtZoom.Text("80");
  Place(txtZoom, 1200, 315, 615, 315);
  chbAutoFit.Caption("AutoFit");
  Place(chbAutoFit, 360, 840, 1215, 255);

  // A running sum gives each column's left edge: 120, 1365, 2265, 2865, 3465 and 4515. The edges
  // are kept because two buttons are lined up with columns later.
  float left = kPreviewLeft;
  float column_lefts[kPreviewColumns] = {};
  for (int column = 0; column < kPreviewColumns; ++column) {
    column_lefts[column] = left;
    left += kColumnWidths[column];
  }
  const float preview_right = left;
  for (int row = 1; row <= kPreviewRows; ++row)
    for (int column = 1; column <= kPreviewColumns; ++column) {
      // The name is the row followed by the column, so row 3, column 5 is "lbl35".
      auto label = std::make_unique<pu::Label>(*this, "lbl" + std::to_string(row) + std::to_string(column));
      label->Container(&fraColorOptions);
      // The text table has seven rows only; the test keeps the empty row from reading past its
      // end.
      label->Caption(row <= 7 ? kPreviewTexts[row - 1][column - 1] : "");
      Place(*label, column_lefts[column - 1], kPreviewTop + kRowHeight * static_cast<float>(row - 1),
            kColumnWidths[column - 1], kRowHeight);
      label->ForeColor(pu::vbBlack);
      label->BackColor(pu::vbWhite);
      // Stored row by row, by the same formula Preview() reads with: row 3, column 5 goes to 2 * 6
      // + 4 = 16.
      preview_[static_cast<std::size_t>((row - 1) * kPreviewColumns + column - 1)] = std::move(label);
    }

  // Rows count from 1, so row 3 starts at 120 + 2 * 255 = 630. One row past the last gives the
  // preview's bottom edge, which the next line uses.
  auto row_top = [](int row) { return kPreviewTop + kRowHeight * static_cast<float>(row - 1); };
  const float below = row_top(kPreviewRows + 1) + 60;
  // The fill buttons and Default stand 1095 further right, at 5535 + 1095 = 6630, and end at 7665,
  // just inside the frame's width of 7695. Widening a column moves them all and would push them
  // over the edge.
  const float buttons_left = preview_right + 120;
  struct ButtonPlace {
    float left, top, width, height;
  };
  // In the order of kFontButtonColours, each near what it colours: the ticker row, the titles, the
  // rows with negative values, then the calls' and the puts' symbols under their own columns.
  const ButtonPlace font_places[5] = {{buttons_left, row_top(1), 1035, kRowHeight},
                                      {buttons_left, row_top(3), 1035, 2 * kRowHeight},
                                      {buttons_left, row_top(6), 1035, 2 * kRowHeight},
                                      {column_lefts[0], below, 1035, 315},
                                      {column_lefts[4], below, 1035, 315}};
  for (int i = 0; i < 5; ++i) {
    pu::CommandButton& button = cmdFillColor.Add(i);
    button.Container(&fraColorOptions);
    button.Caption("Font Color");
    Place(button, font_places[i].left, font_places[i].top, font_places[i].width, font_places[i].height);
  }
  // The second button runs along rows 3 to 7, the span of the striped rows.
  const ButtonPlace fill_places[2] = {{buttons_left + 1095, row_top(1), 1035, kRowHeight},
                                      {buttons_left + 1095, row_top(3), 1035, 5 * kRowHeight}};
  for (int i = 0; i < 2; ++i) {
    pu::CommandButton& button = cmdFontColor.Add(i);
    button.Container(&fraColorOptions);
    button.Caption("Fill Color");
    Place(button, fill_places[i].left, fill_places[i].top, fill_places[i].width, fill_places[i].height);
  }
  cmdDefault.Container(&fraColorOptions);
  cmdDefault.Caption("Default");
  Place(cmdDefault, buttons_left + 1095, below, 1035, 315);

  cmdCancel.Caption("Cancel");
  Place(cmdCancel, 3120, 3240, 1215, 375);
  cmdSave.Caption("Save");
  Place(cmdSave, 4440, 3240, 1215, 375);
  cmdHelp.Caption("Help");
  Place(cmdHelp, 5760, 3240, 1215, 375);

  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdSave.Click = [this] { cmdSave_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
  cmdDefault.Click = [this] { cmdDefault_Click(); };
  // One handler serves the whole array and is told the index the button was added under, which
  // picks its colour.
  cmdFillColor.Handle(&pu::CommandButton::Click, [this](int index) { cmdFillColor_Click(index); });
  cmdFontColor.Handle(&pu::CommandButton::Click, [this](int index) { cmdFontColor_Click(index); });
}

frmSettings::~frmSettings() = default;

void frmSettings::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { owner_ = Ref<COptions>(owner); });
  frame.Exit();
}

// Raises an error rather than handing out a null owner, so callers use it inside a traced step.
COptions& frmSettings::OwnerObject() const {
  if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *owner_;
}

// Row and column are checked apart, before they are combined: row 1, column 7 would otherwise
// quietly give the label of row 2, column 1.
pu::Label& frmSettings::Preview(int row, int column) const {
  if (row < 1 || row > kPreviewRows || column < 1 || column > kPreviewColumns)
    pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return *preview_[static_cast<std::size_t>((row - 1) * kPreviewColumns + column - 1)];
}

// Closed by its frame the dialog is gone for its owner too.
void frmSettings::Form_Unload(int& /*Cancel*/) { owner_ = nullptr; }

// The dialog is hidden, not unloaded, so its Tag can still be read: "2" after Cancel, "1" after
// Save.
void frmSettings::cmdCancel_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdCancel_Click"));
  frame.Step([&] { Hide(); });
  frame.Step([&] { Tag("2"); });
  frame.Exit();
}

void frmSettings::cmdHelp_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdHelp_Click"));
  frame.Step([&] { RunHelpStrikivo(Variant(kSettingsHelpTopic)); });
  frame.Exit();
}

// Checks only that the zoom is a number, not its range, and stores nothing itself. A refused zoom
// leaves the dialog open and its Tag untouched.
void frmSettings::cmdSave_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdSave_Click"));
  bool numeric = true;
  frame.Step([&] { numeric = pa::IsNumeric(Variant(txtZoom.Text())); });
  // The flag starts out true, so without this return a check that was stopped would pass for a
  // good number.
  if (frame.Aborted()) return;
  if (!numeric) {
    // The zoom's page comes to the front first: a field on a hidden page takes no focus.
    frame.Step([&] {
      if (C1Tab1.CurrentTab() != 0) C1Tab1.CurrentTab(0);
    });
    frame.Step([&] { txtZoom.SetFocus(); });
    frame.Step([&] { OwnerObject().myBreak(kMessageZoomNotNumber); });
    return frame.Exit();
  }
  frame.Step([&] { Hide(); });
  frame.Step([&] { Tag("1"); });
  frame.Exit();
}

void frmSettings::cmdDefault_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdDefault_Click"));
  frame.Step([&] {
    // The fallbacks go in colour number order, 0 to 6, the order Groups() keeps too.
    OwnerObject().ForeColor_BackColor_frmSettings(kColourSettings[0].fallback, kColourSettings[1].fallback,
                                                  kColourSettings[2].fallback, kColourSettings[3].fallback,
                                                  kColourSettings[4].fallback, kColourSettings[5].fallback,
                                                  kColourSettings[6].fallback);
  });
  frame.Exit();
}

// Gives every cell of the group the same value, which lets PaintedColour() read just one of them
// back.
void frmSettings::PaintColour(int colour, std::int32_t value) {
  const Group& group = GroupOf(colour);
  for (const PreviewCell& cell : group.cells) {
    pu::Label& label = Preview(cell.row, cell.column);
    if (group.fill)
      label.BackColor(value);
    else
      label.ForeColor(value);
  }
}

// The preview itself holds the current colours, with no copy beside it. Colour 4, for example, is
// read from the text of row 3, column 2.
std::int32_t frmSettings::PaintedColour(int colour) const {
  const Group& group = GroupOf(colour);
  const pu::Label& label = Preview(group.cells.front().row, group.cells.front().column);
  return group.fill ? label.BackColor() : label.ForeColor();
}

void frmSettings::cmdFillColor_Click(int Index) {
  // An index outside the array becomes -1 instead of an error here, so the error is raised within
  // PickColour()'s traced step. Index 2 gives colour 5, the negative values.
  PickColour("cmdFillColor_Click", Index >= 0 && Index < 5 ? kFontButtonColours[Index] : -1);
}

void frmSettings::cmdFontColor_Click(int Index) {
  PickColour("cmdFontColor_Click", Index >= 0 && Index < 2 ? kFillButtonColours[Index] : -1);
}

// Shows the colour picker for one colour and repaints the preview with the answer. The picker's
// Tag carries the colour both ways, as decimal text.
void frmSettings::PickColour(const char* procedure, int colour) {
  common::TracedProcedure frame(ErrHandler(), Trace(procedure));
  common::frmColor* picker = nullptr;
  std::string chosen;
  frame.Step([&] {
    // Read before the picker is fetched: a bad colour number raises here and leaves the picker
    // null, which the later steps test for.
    const std::int32_t current = PaintedColour(colour);
    picker = &TheColorDialog();
    picker->Tag(std::to_string(current));
    picker->Owner(this);
    picker->Show(pu::vbModal);
  });
  // Closed by its frame the picker is gone already, its size kept as it went: loading it again
  // only to read its empty tag and unload it would keep its design size instead.
  frame.Step([&] {
    if (picker && picker->IsLoaded()) chosen = picker->Tag();
  });
  frame.Step([&] {
    // An empty text means no answer came back, and the preview keeps its colour.
    if (!chosen.empty()) PaintColour(colour, pa::CLng(Variant(chosen)));
  });
  // The picker goes whether a colour was picked or not; its size is kept as it goes.
  frame.Step([&] {
    if (picker && picker->IsLoaded()) pu::Unload(*picker);
  });
  frame.Exit();
}

}  // namespace options
