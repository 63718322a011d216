// frmMaster: the option-chain add-in's ticker record editor, the modal property-grid dialog in
// which the user puts one table row together (caption "Strikivo Wizard").
//
// The combo box `ComDataSource` offers the text of "Parameters" C2 (no data source) and the
// download manager's option-chain sources. The property list holds the two ".Data" rows (the
// captions of T5 and T6: the data location, free text, and the data beginning, with a range
// button), which keep their values across a change of source, and the " Source" rows: the chosen
// source's session parameters, each edited by its type (number, text, list, date, True|False;
// Text and DataFields parameters are read-only and empty).
//
// Insert and Insert & New check the rows top to bottom (message 17 for a number parameter that
// is no number, 11 for an empty source value or a data beginning the host cannot resolve, and 11
// with "Underline Ticker" when the source gives no underlying) and append the row through the
// owner's `AddNewRecord`: the underlying (the TICKER or ITEM value), the location, the beginning
// and the data-source string (the name; the name and "(" EXCHANGE ")"; or for DDE the name and
// "(" SERVICE;TOPIC;ticker;PERIOD;TYPE ")").
//
// The frame (tags, range pick, buttons, closing) is the project add-ins' record editor
// (common/record_editor_form.h). Every procedure traces "Options.frmMaster.<name>" and hands
// run-time errors to the library's handler.
#pragma once

#include <cstdint>
#include <string>

#include "common/property_grid_editor.h"
#include "common/record_editor_form.h"
#include "platform/automation/object.h"

namespace options {

class COptions;

using common::PropertyRecord;

using common::kTagClose;
using common::kTagDataBeginning;
inline constexpr const char* kMasterHelpTopic = "master_options.htm";

class frmMaster : public common::RecordEditorForm {
 public:
  frmMaster();
  ~frmMaster() override;

  // The controller; set before the first showing.
  void Owner(COptions* owner);
  COptions* Owner() const { return m_Owner.get(); }

 protected:
  bool HasOwner() const override { return static_cast<bool>(m_Owner); }
  void ReleaseOwner() override;
  std::string NoSourceText() override;
  bool Offers(std::int32_t price_data_type) const override;
  void InitPropertyList(const std::string& source) override;
  bool CheckField() override;
  void ShowHelp() override;

 private:
  platform::automation::Ref<COptions> m_Owner;
};

}  // namespace options
