// frmMaster: the ticker record editor, the modal dialog in which the user puts one ticker record
// together and appends it to the project's ticker table.
//
// The record is a property list shown in the grid `VSFlexGrid1`, grouped under headings by
// category (" Source", ".Data", ".Data Fields"; the blank and the dots make a byte-order sort
// put them in that order). The combo box `ComDataSource` chooses the data source: its first
// entry (Parameters E53) stands for none; the others are the download manager's stock, dividend
// and commodity sources. A chosen source's session parameters become the Source rows, its data
// fields the Data Fields rows (each True or False); the three Data rows (captions AR5, AR6,
// AR11: data location, data beginning, data direction) keep their values across a change.
//
// Each property row's row data is the index of its record; the record's Value always ends as
// the text its value cell shows. Insert and Insert & New check the rows top to bottom (message
// 61 for an empty Source value, 67 for a Number parameter that is no number, 11 for a data
// beginning the host cannot resolve; the upper bad row decides) and append the record through
// the owner's `AddNewRecord`.
//
// The form hides itself, never unloads itself: its `Tag` says why, "CLOSE" (done: Insert
// passed, Cancel, the close box) or "DATABEGINNING" (the DataBeginning row's cell button asks
// the owner's caller for a range pick; `DataBeginning` gives the row's value, and the picked
// address comes back through the `DataBeginning` setter). Only the owner's unload ends it, which
// releases the manager and the owner.
//
// The owner must be set before the form is first shown: loading reads its texts through it.
// Every procedure traces "Massivo.frmMaster.<name>" and hands run-time errors to the library's
// error handler.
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

namespace massivo {

class CMassivo;

// One property of the record, and the kinds of value cell (the shared grid editing).
using common::PropertyRecord;
using common::kKindBool;
using common::kKindDate;
using common::kKindDirection;  // Parameters D3
using common::kKindList;
using common::kKindNone;
using common::kKindNumber;
using common::kKindRange;
using common::kKindText;

// The form's Tag when it hid itself.
inline constexpr const char* kTagClose = "CLOSE";
inline constexpr const char* kTagDataBeginning = "DATABEGINNING";
// The help topic of the editor.
inline constexpr const char* kMasterHelpTopic = "Master_Massivo.htm";

class frmMaster : public platform::ui::Form {
 public:
  frmMaster();
  ~frmMaster() override;

  // The controller; set before the first showing.
  void Owner(CMassivo* owner);
  CMassivo* Owner() const { return m_Owner.get(); }
  // The DataBeginning row's value when its cell button was pressed.
  std::string DataBeginning() const { return m_DataBeginning; }
  // The picked address: the DataBeginning row's value and cell text. Without a pick under way
  // (no cell button pressed since the form loaded) it changes nothing.
  void DataBeginning(const std::string& address);
  // The last address handed to the setter, applied or not.
  const std::string& PickedDataBeginning() const { return picked_; }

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

  // The 16 x 16 picture of the DataBeginning row's cell button.
  static platform::ui::Picture RangeChoicePicture();

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;

 private:
  // The property list.
  void InitPropertyList(const std::string& source);
  void AddPropertyList(const std::string& source);
  std::string ReturnList(const std::string& source, const std::string& name);
  bool CheckField();
  // The record behind a property row (its row data).
  PropertyRecord& RecordOf(int row) { return grid_.RecordOf(row); }
  bool IsPropertyRow(int row) { return grid_.IsPropertyRow(row); }
  std::int32_t RowFlexGrid() const { return m_RowFlexGrid; }
  void RowFlexGrid(std::int32_t row) { m_RowFlexGrid = row; }

  // Event handlers.
  void ComDataSource_Click();
  void cmdInsert_Click();
  void cmdInsertNew_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // The DataBeginning row's cell button: its value and row recorded for the range pick.
  void RangeButton(int Row);

  platform::automation::Ref<platform::automation::Object> m_Manager;
  std::vector<PropertyRecord> m_Props;
  platform::automation::Ref<CMassivo> m_Owner;
  std::string m_DataBeginning;
  std::int32_t m_RowFlexGrid = 0;
  std::string picked_;
  // The grid's editing, over the controls and m_Props above.
  common::PropertyGridEditor grid_;
};

}  // namespace massivo
