// frmSelectiveUpdateWindow: the modal window in which the user picks rows of the project table
// for an update (caption "Selective Update").
//
// The list `TDBList1` shows the first five cells of every row from the defaults row (list
// position 0, drawn light yellow) down to the end of the anchor's filled column. Select All
// toggles every position (its caption "Parameters" B3 when all are chosen, B2 when none);
// `lblSelected` counts the chosen positions other than 0. Update fills `SelectedRows` with an
// array over every position, 1 at the chosen ones, and runs the progress window over them; the
// window stays open for another choice. Cancel hides it.
//
// The owner must be set before the window is shown. Every procedure traces
// "Options.frmSelectiveUpdateWindow.<name>" and hands run-time errors to the library's handler.
#pragma once

#include <cstdint>

#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_array.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace options {

class COptions;

inline constexpr const char* kSelectiveHelpTopic = "selective_update.htm";
// The defaults row's fill (red 255, green 255, blue 153).
inline constexpr std::int32_t kStyleDefaultBackColor = 10092543;

class frmSelectiveUpdateWindow : public platform::ui::Form {
 public:
  frmSelectiveUpdateWindow();
  ~frmSelectiveUpdateWindow() override;

  void Owner(COptions* owner);
  COptions* Owner() const { return m_Owner.get(); }
  // The sheet row of list position 0 and the number of positions.
  std::int32_t FirstRow() const { return m_FirstRow; }
  std::int32_t RowCount() const { return m_RowCount; }

  platform::ui::ListBox TDBList1{*this, "TDBList1"};
  platform::ui::CommandButton cmdSelectAll{*this, "cmdSelectAll"};
  platform::ui::CommandButton cmdUpdate{*this, "cmdUpdate"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};
  platform::ui::Label lblSelected{*this, "lblSelected"};

 protected:
  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

 private:
  std::int32_t QuantSelect();
  void ShowSelected();

  void cmdSelectAll_Click();
  void cmdUpdate_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void TDBList1_FetchRowStyle(int Bookmark, platform::ui::OleColor& BackColor);
  void TDBList1_SelChange();

  platform::automation::Ref<COptions> m_Owner;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  platform::automation::Ref<platform::ui::DataArray> m_ListArray;
  std::int32_t m_FirstRow = 0;
  std::int32_t m_RowCount = 0;
  bool m_AllSelected = false;
  bool m_StyleDefault = false;
};

}  // namespace options
