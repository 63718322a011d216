// The project table in the selective update windows of the project add-ins: the multi-select
// list `TDBList1` with one list position per table row from the defaults row (position 0, drawn
// light yellow while the window is loaded) down to the end of the anchor's filled column, the
// count of chosen positions other than 0 in `lblSelected`, and the window's buttons in a column
// at its right.
//
// The window keeps its controls and its own procedures; this part handles the list's events and
// gives the window the steps of its loading. Every procedure traces the window's prefix and its
// name ("Massivo.frmSelectiveUpdateWindow.QuantSelect") and hands run-time errors to the
// library's handler.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/error_handler.h"
#include "common/traced_procedure.h"
#include "platform/automation/object.h"
#include "platform/host/fwd.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"
#include "platform/ui/list_controls.h"

namespace common {

// The defaults row's fill (red 255, green 255, blue 153).
inline constexpr std::int32_t kStyleDefaultBackColor = 10092543;

class SelectiveList {
 public:
  // The list shows `captions` as its columns, the label its count; both events go here.
  SelectiveList(std::function<CErrorHandler&()> handler, std::string trace_prefix,
                platform::ui::ListBox& list, platform::ui::Label& selected,
                std::vector<const char*> captions);
  SelectiveList(const SelectiveList&) = delete;
  SelectiveList& operator=(const SelectiveList&) = delete;

  // The window's buttons, top to bottom at the given tops, beside the list.
  static void PlaceButtons(
      std::initializer_list<std::pair<platform::ui::CommandButton*, std::pair<float, const char*>>> buttons);

  // The steps of the window's loading, in its own frame: the table read from the settings sheet
  // of the application's active workbook (as many cells a row as the list has columns, from the
  // anchor's column), shown, its defaults row marked, and the select-all toggle set to choose
  // all. `app` may raise 91 for a window without its owner.
  void LoadSteps(TracedProcedure& frame, const std::function<platform::host::Application&()>& app,
                 const char* settings_sheet, const char* anchor_name);
  // Unloading: the table and the mark let go.
  void Release();

  // The sheet row of list position 0 and the number of positions.
  std::int32_t FirstRow() const { return first_row_; }
  std::int32_t RowCount() const { return row_count_; }

  // The select-all toggle: every position chosen when not all were by the last press (none
  // since loading), else none, and the button's new caption.
  bool AllChosen() const { return all_chosen_; }
  void ToggleAll(platform::ui::CommandButton& button, const std::string& caption);
  // The label's count again.
  void ShowSelected();

 private:
  std::string Trace(const char* procedure) const { return prefix_ + procedure; }
  // The chosen positions other than the defaults row.
  std::int32_t QuantSelect();
  void TDBList1_FetchRowStyle(int Bookmark, platform::ui::OleColor& BackColor);
  void TDBList1_SelChange();

  std::function<CErrorHandler&()> handler_;
  std::string prefix_;
  platform::ui::ListBox& list_;
  platform::ui::Label& selected_;
  std::int32_t columns_;
  platform::automation::Ref<platform::ui::DataArray> m_ListArray;
  std::int32_t first_row_ = 0;
  std::int32_t row_count_ = 0;
  // The "StyleDefault" row style: its back colour, held while the window is loaded.
  bool m_StyleDefault = false;
  bool all_chosen_ = false;
};

}  // namespace common
