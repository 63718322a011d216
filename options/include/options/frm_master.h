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
// The form hides itself, never unloads itself: its `Tag` says why, "CLOSE" (Insert passed,
// Cancel, the close box) or "DATABEGINNING" (the range button asks for a pick in the host;
// `DataBeginning` gives the row's value, the picked address comes back through its setter).
// Only the owner's unload ends it, which releases the manager and the owner. Every procedure
// traces "Options.frmMaster.<name>" and hands run-time errors to the library's handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/property_grid_editor.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"

namespace options {

class COptions;

using common::PropertyRecord;

inline constexpr const char* kTagClose = "CLOSE";
inline constexpr const char* kTagDataBeginning = "DATABEGINNING";
inline constexpr const char* kMasterHelpTopic = "master_options.htm";

class frmMaster : public platform::ui::Form {
 public:
  frmMaster();
  ~frmMaster() override;

  // The controller; set before the first showing.
  void Owner(COptions* owner);
  COptions* Owner() const { return m_Owner.get(); }
  // The Data Beginning row's value when its range button was pressed.
  std::string DataBeginning() const { return m_DataBeginning; }
  // The picked address into the row of the last pressed range button; with no button pressed
  // since loading it changes nothing.
  void DataBeginning(const std::string& address);
  std::int32_t RowFlexGrid() const { return m_RowFlexGrid; }
  void RowFlexGrid(std::int32_t row) { m_RowFlexGrid = row; }

  // The property list; a property row's row data n is the record Props()[n - 1].
  const std::vector<PropertyRecord>& Props() const { return m_Props; }

  platform::ui::Label lblDadaSource{*this, "lblDadaSource"};
  platform::ui::ComboBox ComDataSource{*this, "ComDataSource"};
  platform::ui::PropertyGrid VSFlexGrid1{*this, "VSFlexGrid1"};
  platform::ui::CommandButton cmdInsert{*this, "cmdInsert"};
  platform::ui::CommandButton cmdInsertNew{*this, "cmdInsertNew"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdHelp{*this, "cmdHelp"};
  platform::ui::DTPicker DatePicker{*this, "DatePicker"};
  platform::ui::Image imgfpChoice{*this, "imgfpChoice"};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;

 private:
  void InitPropertyList(const std::string& source);
  void AddPropertyList(const std::string& source);
  std::string ReturnList(const std::string& source, const std::string& name);
  bool CheckField();
  void RangeButton(int Row);

  void ComDataSource_Click();
  void cmdInsert_Click();
  void cmdInsertNew_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();

  platform::automation::Ref<platform::automation::Object> m_Manager;
  std::vector<PropertyRecord> m_Props;
  platform::automation::Ref<COptions> m_Owner;
  std::string m_DataBeginning;
  std::int32_t m_RowFlexGrid = 0;
  common::PropertyGridEditor grid_;
};

}  // namespace options
