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

#include "common/selective_list.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace options {

class COptions;

inline constexpr const char* kSelectiveHelpTopic = "selective_update.htm";
using common::kStyleDefaultBackColor;

class frmSelectiveUpdateWindow : public platform::ui::Form {
 public:
  frmSelectiveUpdateWindow();
  ~frmSelectiveUpdateWindow() override;

  void Owner(COptions* owner);
  COptions* Owner() const { return m_Owner.get(); }
  // The sheet row of list position 0 and the number of positions.
  std::int32_t FirstRow() const { return list_.FirstRow(); }
  std::int32_t RowCount() const { return list_.RowCount(); }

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
  void cmdUpdate_Click();

  platform::automation::Ref<COptions> m_Owner;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  // The list's events and loading, over the controls above.
  common::SelectiveList list_;
};

}  // namespace options
