// frmSelectiveUpdateWindow: the modal dialog in which the user picks rows of the ticker table and
// runs "Update", "Refresh" or "RunOnlyMacros" on those rows only.
//
// The list shows the whole table from the defaults row (list row 0, painted light yellow) down
// to the last filled cell of the anchor's column, ten columns from the anchor column. An action
// button writes the sheet rows of the chosen list rows into `SelectedRows`, sets
// `OnlySelectedRows` and, when any row is chosen (the defaults row alone counts), calls the
// owner's `UpdateMyData`; the run then skips every row not chosen, so the defaults row alone
// runs nothing. The window stays open for another choice; Cancel hides it.
//
// The owner must be set before the window is shown: loading reads the active workbook through
// it. Every procedure traces "Massivo.frmSelectiveUpdateWindow.<name>" and hands run-time errors
// to the library's error handler.
#pragma once

#include <cstdint>
#include <string>

#include "common/selective_list.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"

namespace massivo {

class CMassivo;

inline constexpr const char* kSelectiveHelpTopic = "Selective_Update.htm";
using common::kStyleDefaultBackColor;

class frmSelectiveUpdateWindow : public platform::ui::Form {
 public:
  frmSelectiveUpdateWindow();
  ~frmSelectiveUpdateWindow() override;

  void Owner(CMassivo* owner);
  CMassivo* Owner() const { return m_Owner.get(); }
  // The sheet row of list row 0 (the defaults row) and the number of list rows.
  std::int32_t FirstRow() const { return list_.FirstRow(); }
  std::int32_t RowCount() const { return list_.RowCount(); }

  platform::ui::ListBox TDBList1{*this, "TDBList1"};
  platform::ui::CommandButton cmdSelectAll{*this, "cmdSelectAll"};
  platform::ui::CommandButton cmdUpdate{*this, "cmdUpdate"};
  platform::ui::CommandButton cmdRefresh{*this, "cmdRefresh"};
  platform::ui::CommandButton cmdRunOnlyMacros{*this, "cmdRunOnlyMacros"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};
  platform::ui::Label lblSelected{*this, "lblSelected"};
  platform::ui::Label lblUseCRTL{*this, "lblUseCRTL"};

 protected:
  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

 private:
  void RunAction(const char* procedure, const std::string& myAction);

  platform::automation::Ref<CMassivo> m_Owner;
  // The list's events and loading, over the controls above.
  common::SelectiveList list_;
};

}  // namespace massivo

namespace massivo {

// The library's one selective update window, created when there is none.
frmSelectiveUpdateWindow& TheSelectiveUpdateWindow();

}  // namespace massivo
