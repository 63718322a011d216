// The colour picker: 40 palette cells, a frame of four lines around the current colour's cell,
// and the window size kept per user.
#include "common/frm_color.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "common/traced_procedure.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"

namespace common {

namespace pa = platform::automation;
namespace pu = platform::ui;
using pa::Variant;

namespace {

constexpr const char* kSection = "Setting";
// The gaps are uneven (465 and 450 in the first two steps), so the positions are listed rather
// than computed.
constexpr float kColumnLefts[8] = {90, 555, 1005, 1470, 1935, 2385, 2850, 3300};
constexpr float kRowTops[5] = {90, 570, 1065, 1530, 2010};
constexpr float kCellWidth = 405;
constexpr float kCellHeight = 420;

// A sum or difference of whole twips in 32 bits; beyond them the host's overflow error.
std::int32_t Checked(std::int64_t value) {
  // Callers add in 64 bits, so the sum is still exact when it is tested here.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    pa::RaiseError(pa::errnum::Overflow);
  return static_cast<std::int32_t>(value);
}

}  // namespace

// The handler is passed as a function and called afresh by each traced procedure, so a handler
// replaced in the meantime is picked up.
frmColor::frmColor(std::string application, std::string project, CErrorHandler& (*handler)())
    : Form("frmColor"),
      application_(std::move(application)),
      project_(std::move(project)),
      handler_(handler) {
  Caption("");
  Width(3765);
  Height(3060);
  C1ElasticColor.Move(0, 0, 3795, 2535);
  C1ElasticColor.FillsForm(true);
  for (int column = 1; column <= 8; ++column)
    for (int row = 1; row <= 5; ++row) {
      // Numbers run down each column, from 1 to 40: column 3, row 1 is 11, and column 8, row 5 is
      // 40. The palette counts from 0, hence index - 1 below.
      const int index = 5 * (column - 1) + row;
      pu::Label& cell = L1.Add(index);
      cell.Container(&C1ElasticColor);
      cell.Caption("");
      cell.Left(kColumnLefts[column - 1]);
      cell.Top(kRowTops[row - 1]);
      cell.Width(kCellWidth);
      cell.Height(kCellHeight);
      cell.BackColor(kPickerPalette[index - 1].colour);
      cell.ToolTipText(kPickerPalette[index - 1].name);
    }
  // The design frames cell 11.
  Line1.X1(975), Line1.Y1(60), Line1.X2(975), Line1.Y2(540);
  // Cell 11 starts at 1005, 90 and measures 405 by 420. With a margin of 30 the frame runs from
  // 975 to 1440 across and from 60 to 540 down, as NewPozitions would compute it.
  Line2.X1(1440), Line2.Y1(60), Line2.X2(1440), Line2.Y2(540);
  Line3.X1(1440), Line3.Y1(60), Line3.X2(975), Line3.Y2(60);
  Line4.X1(1440), Line4.Y1(540), Line4.X2(975), Line4.Y2(540);
  // One handler serves the whole array and is told which cell was clicked.
  L1.Handle(&pu::Label::Click, [this](int index) { L1_Click(index); });
}

frmColor::~frmColor() = default;

std::string frmColor::TraceName(const char* procedure) const { return project_ + ".frmColor." + procedure; }

// The reference is held until Form_Unload drops it.
void frmColor::Owner(pu::Form* owner) { owner_ = pa::Ref<pu::Form>(owner); }

void frmColor::Form_Activate() {
  TracedProcedure frame(handler_(), TraceName("Form_Activate"));
  frame.Step([&] {
    const std::string tag = Tag();
    // Leaves this step only; the size is still loaded and the form still centred.
    if (tag.empty()) return;
    const double wanted = platform::runtime::Val(tag);
    for (int index = 1; index <= 40; ++index) {
      pu::Label& cell = L1[index];
      // The first cell with the wanted colour gets the frame. If none has it, the frame stays
      // where it was.
      if (static_cast<double>(cell.BackColor()) != wanted) continue;
      NewPozitions(pa::CLng(Variant(cell.Height())), pa::CLng(Variant(cell.Left())),
                   pa::CLng(Variant(cell.Top())), pa::CLng(Variant(cell.Width())));
      break;
    }
  });
  // Has to come before the centring step, which works from the form's width and height.
  frame.Step([&] { LoadParameters(); });
  frame.Step([&] {
    if (!owner_) return;
    // An owner at 1000 with a width of 9765 puts a form 3765 wide at 1000 + 6000 / 2 = 4000.
    // Without an owner the form keeps its position.
    Left(owner_->Left() + (owner_->Width() - Width()) / 2);
    Top(owner_->Top() + (owner_->Height() - Height()) / 2);
  });
  frame.Exit();
}

void frmColor::Form_Unload(int& /*Cancel*/) {
  TracedProcedure frame(handler_(), TraceName("Form_Unload"));
  frame.Step([&] { SaveParameters(); });
  owner_ = nullptr;
  frame.Exit();
}

void frmColor::L1_Click(int Index) {
  TracedProcedure frame(handler_(), TraceName("L1_Click"));
  frame.Step([&] {
    // The colour is kept as decimal text, the form in which Form_Activate reads it. The form is
    // hidden, not unloaded, so the caller can still read the Tag.
    Tag(std::to_string(L1[Index].BackColor()));
    Hide();
  });
  frame.Exit();
}

void frmColor::LoadParameters() {
  TracedProcedure frame(handler_(), TraceName("LoadParameters"));
  frame.Step([&] {
    // The default equals the width set in the constructor, so a first run keeps the design size;
    // the same goes for the height.
    Width(pa::CSng(Variant(platform::system::GetSetting(application_, kSection, "frmColor_Width", "3765"))));
  });
  frame.Step([&] {
    Height(
        pa::CSng(Variant(platform::system::GetSetting(application_, kSection, "frmColor_Height", "3060"))));
  });
  frame.Exit();
}

void frmColor::SaveParameters() {
  TracedProcedure frame(handler_(), TraceName("SaveParameters"));
  frame.Step([&] {
    // Stored under the name that LoadParameters reads; the two have to change together.
    platform::system::SaveSetting(application_, kSection, "frmColor_Width", pa::CStr(Variant(Width())));
  });
  frame.Step([&] {
    platform::system::SaveSetting(application_, kSection, "frmColor_Height", pa::CStr(Variant(Height())));
  });
  frame.Exit();
}

// The arguments come in the order height, left, top, width. Inside, these names hide the form's
// own members, so they mean the cell.
void frmColor::NewPozitions(std::int32_t Height, std::int32_t Left, std::int32_t Top, std::int32_t Width) {
  TracedProcedure frame(handler_(), TraceName("NewPozitions"));
  frame.Step([&] {
    // All four edges are worked out before a line moves, so an overflow leaves the old frame
    // whole. Cell 1 at 90, 90 gives left 60, top 60, right 525 and bottom 540.
    const std::int32_t left = Checked(std::int64_t{Left} - 30);
    const std::int32_t top = Checked(std::int64_t{Top} - 30);
    const std::int32_t right = Checked(std::int64_t{Left} + Width + 30);
    const std::int32_t bottom = Checked(std::int64_t{Top} + Height + 30);
    // Line1 is the left edge, Line2 the right, Line3 the top and Line4 the bottom.
    Line1.X1(static_cast<float>(left)), Line1.Y1(static_cast<float>(top));
    Line1.X2(static_cast<float>(left)), Line1.Y2(static_cast<float>(bottom));
    Line2.X1(static_cast<float>(right)), Line2.Y1(static_cast<float>(top));
    Line2.X2(static_cast<float>(right)), Line2.Y2(static_cast<float>(bottom));
    Line3.X1(static_cast<float>(right)), Line3.Y1(static_cast<float>(top));
    Line3.X2(static_cast<float>(left)), Line3.Y2(static_cast<float>(top));
    Line4.X1(static_cast<float>(right)), Line4.Y1(static_cast<float>(bottom));
    Line4.X2(static_cast<float>(left)), Line4.Y2(static_cast<float>(bottom));
  });
  frame.Exit();
}

}  // namespace common
