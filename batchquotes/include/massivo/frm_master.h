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

// One property of the record.
struct PropertyRecord {
  std::string Category;   // " Source", ".Data" or ".Data Fields"
  std::string Name;       // the caption in the grid's "Property" column
  std::int16_t Kind = 0;  // the value cell's editor (kinds below)
  platform::automation::Variant Value;
  bool Keep = false;  // survives a change of data source (the three Data rows)
};

// Kinds: which editor a value cell gets.
inline constexpr std::int16_t kKindNone = 0;       // not editable
inline constexpr std::int16_t kKindBool = 1;       // True|False
inline constexpr std::int16_t kKindDate = 2;       // the date picker over the cell
inline constexpr std::int16_t kKindList = 3;       // the parameter's available values
inline constexpr std::int16_t kKindDirection = 4;  // Parameters D3
inline constexpr std::int16_t kKindText = 5;       // free text
inline constexpr std::int16_t kKindRange = 6;      // cell button: a range pick by the owner
inline constexpr std::int16_t kKindNumber = 7;     // free text, must be numeric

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
  // The grid.
  void SetUpGrid();
  void AddFlexGrid();
  void DisplayCategorized();
  bool ComboNext(std::int32_t Row, std::int32_t Col);
  // The record behind a property row (its row data).
  PropertyRecord& RecordOf(int row);
  bool IsPropertyRow(int row);
  std::int32_t RowFlexGrid() const { return m_RowFlexGrid; }
  void RowFlexGrid(std::int32_t row) { m_RowFlexGrid = row; }

  // Event handlers.
  void ComDataSource_Click();
  void cmdInsert_Click();
  void cmdInsertNew_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void VSFlexGrid1_BeforeEdit(int Row, int Col, bool& Cancel);
  void VSFlexGrid1_StartEdit(int Row, int Col, bool& Cancel);
  void VSFlexGrid1_AfterEdit(int Row, int Col);
  void VSFlexGrid1_CellButtonClick(int Row, int Col);
  void VSFlexGrid1_DblClick();
  void VSFlexGrid1_KeyDown(int& KeyCode, int Shift);
  void VSFlexGrid1_BeforeRowColChange(int OldRow, int OldCol, int NewRow, int NewCol, bool& Cancel);
  void VSFlexGrid1_BeforeUserResize(int Row, int Col, bool& Cancel);
  void DatePicker_Change();
  void DatePicker_KeyDown(int& KeyCode, int Shift);
  void DatePicker_LostFocus();

  platform::automation::Ref<platform::automation::Object> m_Manager;
  std::vector<PropertyRecord> m_Props;
  platform::automation::Ref<CMassivo> m_Owner;
  std::string m_DataBeginning;
  std::int32_t m_RowFlexGrid = 0;
  // The value cell's text when the date picker opened, given back on Escape.
  std::string picker_kept_;
  std::string picked_;
};

}  // namespace massivo
