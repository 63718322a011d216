// The selective update list: its layout, the table read from the sheet, the defaults row's
// colour, the count of chosen rows, the select-all toggle's two halves, and the window's
// procedures built on them.
#include "common/selective_list.h"

#include <string>

#include "common/traced_procedure.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace common {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

// Shows a settings table as a multi-select list and keeps the count of chosen rows in a label.
// Load copies the sheet's cells into m_ListArray and hands it to the list, whose style and
// selection events come back to this object. List position p stands for sheet row FirstRow() + p.
// The list and label belong to the window and are held by reference, and the event handlers
// capture this object, so it must stay in place while the list can raise events.
SelectiveList::SelectiveList(std::function<CErrorHandler&()> handler, std::string trace_prefix,
                             pu::ListBox& list, pu::Label& selected, std::vector<const char*> captions)
    : handler_(std::move(handler)),
      prefix_(std::move(trace_prefix)),
      list_(list),
      selected_(selected),
      columns_(static_cast<std::int32_t>(captions.size())) {
  list_.Left(120);
  list_.Top(120);
  list_.Width(7600);
  list_.Height(4300);
  list_.MultiSelect(pu::vbMultiSelectExtended);
  // The number of captions also sets how many cells LoadSteps reads from each table row: three
  // captions, three cells.
  for (int column = 0; column < columns_; ++column) list_.ColumnCaption(column, captions[column]);
  selected_.Left(120);
  selected_.Top(4560);
  selected_.Width(2000);
  selected_.Caption("Selected: 0");
  list_.RowStyle = [this](int bookmark, pu::OleColor& back) { TDBList1_FetchRowStyle(bookmark, back); };
  list_.SelChange = [this] { TDBList1_SelChange(); };
}

void SelectiveList::PlaceButtons(
    std::initializer_list<std::pair<pu::CommandButton*, std::pair<float, const char*>>> buttons) {
  for (const auto& [button, place] : buttons) {
    button->Left(7840);
    button->Top(place.first);
    button->Width(1575);
    button->Height(375);
    button->Caption(place.second);
  }
}

void SelectiveList::LoadSteps(TracedProcedure& frame, const std::function<ph::Application&()>& app,
                              const char* settings_sheet, const char* anchor_name) {
  frame.Step([&] {
    pa::Ref<ph::Workbook> book = app().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    pa::Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(settings_sheet));
    pa::Ref<ph::Range> anchor = sheet->Range(Variant(anchor_name));
    // The anchor is the cell above the table, so the defaults row is the next one. With the anchor
    // in row 5 and the column filled down to row 9, first_row_ is 6 and row_count_ is 9 - 6 + 1 =
    // 4, giving positions 0 to 3.
    first_row_ = anchor->Row() + 1;
    // With filled cells below the anchor, this stops before the first blank one, so rows after a
    // gap in the anchor's column are not read.
    const std::int32_t last_row = anchor->End(ph::xl::Down)->Row();
    const std::int32_t column = anchor->Column();
    row_count_ = last_row >= first_row_ ? last_row - first_row_ + 1 : 0;
    m_ListArray = pa::MakeRef<pu::DataArray>();
    // The bounds are inclusive, hence the - 1: four rows of three columns make 0 to 3 by 0 to 2.
    m_ListArray->ReDim(0, row_count_ - 1, 0, columns_ - 1);
    for (std::int32_t row = first_row_; row <= last_row; ++row)
      for (std::int32_t c = 0; c < columns_; ++c)
        m_ListArray->Value(row - first_row_, c, sheet->Cells(row, column + c)->Value());
  });
  frame.Step([&] { list_.Array(m_ListArray); });
  frame.Step([&] {
    // Set before row styles are switched on, so that a style request finds the mark already
    // active.
    m_StyleDefault = true;
    list_.FetchRowStyle(true);
  });
  // A loaded table starts a new toggle cycle: the first press of the button chooses all.
  frame.Step([&] { all_chosen_ = false; });
}

void SelectiveList::Load(const std::function<ph::Application&()>& app, const char* settings_sheet,
                         const char* anchor_name, const std::function<void()>& first) {
  TracedProcedure frame(handler_(), Trace("Form_Load"));
  // Runs before the table is read, so what the window sets up here is there for the later steps.
  if (first) frame.Step(first);
  LoadSteps(frame, app, settings_sheet, anchor_name);
  frame.Exit();
}

void SelectiveList::Unload(const std::function<void()>& release) {
  TracedProcedure frame(handler_(), Trace("Form_Unload"));
  frame.Step([&] {
    release();
    // From here on a style request leaves position 0 in its normal colour.
    m_StyleDefault = false;
    m_ListArray = nullptr;
  });
  frame.Exit();
}

// all_chosen_ remembers the last press, not the actual selection: if the user drops one row by
// hand after choosing all, the next press still clears the rest. Position 0 is chosen along with
// the others but not counted, so four positions show "Selected: 3".
void SelectiveList::SelectAllClick(pu::CommandButton& button,
                                   const std::function<std::string(bool)>& caption) {
  TracedProcedure frame(handler_(), Trace("cmdSelectAll_Click"));
  frame.Step([&] {
    // Asked before the toggle, because the caption depends on the state before this press.
    const std::string next = caption(all_chosen_);
    // Clearing removes entry 0 until none is left, since the remaining entries move up after each
    // removal; a rising index would skip some.
    if (!all_chosen_) {
      for (std::int32_t i = 0; i < row_count_; ++i) list_.SelBookmarksAdd(i);
    } else {
      while (list_.SelBookmarksCount() > 0) list_.SelBookmarksRemove(0);
    }
    button.Caption(next);
    all_chosen_ = !all_chosen_;
  });
  frame.Step([&] { ShowSelected(); });
  frame.Exit();
}

void SelectiveList::Run(const char* procedure, const std::function<void()>& step) {
  TracedProcedure frame(handler_(), Trace(procedure));
  frame.Step(step);
  frame.Exit();
}

void SelectiveList::TDBList1_FetchRowStyle(int Bookmark, pu::OleColor& BackColor) {
  TracedProcedure frame(handler_(), Trace("TDBList1_FetchRowStyle"));
  frame.Step([&] {
    // Other rows leave BackColor as the list passed it in.
    if (Bookmark == 0 && m_StyleDefault) BackColor = kStyleDefaultBackColor;
  });
  frame.Exit();
}

// Compares the chosen positions themselves, not their order in the selection: with 0, 2 and 3
// chosen the count is 2.
std::int32_t SelectiveList::QuantSelect() {
  TracedProcedure frame(handler_(), Trace("QuantSelect"));
  std::int32_t count = 0;
  frame.Step([&] {
    for (int i = 0; i < list_.SelBookmarksCount(); ++i)
      if (list_.SelBookmark(i) != 0) ++count;
  });
  return frame.Result(count);
}

// Has no frame of its own and runs inside a step of its caller; QuantSelect opens a nested one for
// the count.
void SelectiveList::ShowSelected() { selected_.Caption("Selected: " + std::to_string(QuantSelect())); }

void SelectiveList::TDBList1_SelChange() {
  TracedProcedure frame(handler_(), Trace("TDBList1_SelChange"));
  frame.Step([&] { ShowSelected(); });
  frame.Exit();
}

}  // namespace common
