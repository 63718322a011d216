// The project table in the selective update windows of the project add-ins: the multi-select
// list `TDBList1` with one list position per table row from the defaults row (position 0, drawn
// light yellow while the window is loaded) down to the end of the anchor's filled column, the
// count of chosen positions other than 0 in `lblSelected`, and the window's buttons in a column
// at its right.
//
// The window keeps its controls, its owner and its run buttons; this part handles the list's
// events and runs the window's procedures that every add-in's window has alike (loading,
// unloading, the select-all toggle, Cancel and Help). Every procedure traces the window's prefix
// and its name ("Massivo.frmSelectiveUpdateWindow.QuantSelect") and hands run-time errors to the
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

  // Form_Load: `first` when given (what the window holds while it is loaded), then the table
  // read from the settings sheet of the application's active workbook (as many cells a row as
  // the list has columns, from the anchor's column), shown, its defaults row marked, and the
  // select-all toggle set to choose all. `app` may raise 91 for a window without its owner.
  void Load(const std::function<platform::host::Application&()>& app, const char* settings_sheet,
            const char* anchor_name, const std::function<void()>& first = {});
  // Form_Unload: `release` (the owner and what the window holds), then the table and the mark.
  void Unload(const std::function<void()>& release);
  // cmdSelectAll_Click: every position chosen when not all were by the last press (none since
  // loading), else none; the button's new caption is what `caption` gives for whether all were
  // chosen before the press; then the count again.
  void SelectAllClick(platform::ui::CommandButton& button, const std::function<std::string(bool)>& caption);
  // A window procedure of one step, such as cmdCancel_Click.
  void Run(const char* procedure, const std::function<void()>& step);

  // The sheet row of list position 0 and the number of positions.
  std::int32_t FirstRow() const { return first_row_; }
  std::int32_t RowCount() const { return row_count_; }

 private:
  void LoadSteps(TracedProcedure& frame, const std::function<platform::host::Application&()>& app,
                 const char* settings_sheet, const char* anchor_name);
  void ShowSelected();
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
