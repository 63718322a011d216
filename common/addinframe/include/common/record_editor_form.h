// The record editor of the project add-ins (batch quotes, option chains): the modal
// property-grid dialog in which the user puts one row of the project's table together and
// appends it through the add-in's controller.
//
// The combo box `ComDataSource` offers the add-in's no-source text and the download manager's
// sources the add-in takes, in the manager's order. The property list holds the add-in's ".Data"
// rows, which keep their values across a change of source (`Keep`), and the " Source" rows: the
// chosen source's session parameters, each edited by its type. Each property row's row data is
// the index of its record; the record's Value always ends as the text its value cell shows.
// Insert and Insert & New hand the rows to the add-in's check (`CheckField`), which appends the
// row when they pass.
//
// The form hides itself, never unloads itself: its `Tag` says why, "CLOSE" (Insert passed,
// Cancel, the close box) or "DATABEGINNING" (a range row's cell button asks for a pick in the
// host; `DataBeginning` gives the row's value, the picked address comes back through its
// setter). Only the owner's unload ends it, which releases the manager and the owner.
//
// What differs between the add-ins comes in as the setup (caption, trace prefix, the handler of
// its library, the manager's ProgID) and as the hooks below. Every procedure traces the prefix
// and its name ("Massivo.frmMaster.Form_Load") and hands run-time errors to the library's
// handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "common/property_grid_editor.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"

namespace common {

// The form's Tag when it hid itself.
inline constexpr const char* kTagClose = "CLOSE";
inline constexpr const char* kTagDataBeginning = "DATABEGINNING";
// The property groups (the blank and the dot make a byte-order sort put them in this order).
inline constexpr const char* kSourceCategory = " Source";
inline constexpr const char* kDataCategory = ".Data";

class RecordEditorForm : public platform::ui::Form {
 public:
  struct Setup {
    std::function<CErrorHandler&()> handler;
    std::string trace_prefix;  // "Massivo.frmMaster."
    std::string caption;
    std::string manager_progid;
  };

  ~RecordEditorForm() override;

  // The range row's value when its cell button was pressed.
  std::string DataBeginning() const { return m_DataBeginning; }
  // The picked address: the value and cell text of the row whose button was pressed last. With
  // no button pressed since the form loaded it changes nothing.
  void DataBeginning(const std::string& address);
  // The last address handed to the setter, applied or not.
  const std::string& PickedDataBeginning() const { return picked_; }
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
  explicit RecordEditorForm(Setup setup);

  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;

  // The add-in's part. The owner: whether it is set (the form raises 91 without it), and its
  // release when the form unloads.
  virtual bool HasOwner() const = 0;
  virtual void ReleaseOwner() = 0;
  // The combo box's first entry, which stands for no data source.
  virtual std::string NoSourceText() = 0;
  // Whether the combo box offers a source of that PriceDataType.
  virtual bool Offers(std::int32_t price_data_type) const = 0;
  // The property list of a fresh form: the ".Data" rows and the no-source row.
  virtual void InitPropertyList(const std::string& source) = 0;
  // The rows a source brings after its parameters (none unless the add-in adds some).
  virtual void AddSourceRows(const std::string& source, std::vector<PropertyRecord>& rows);
  // The rows checked top to bottom, and the table row appended when they pass.
  virtual bool CheckField() = 0;
  virtual void ShowHelp() = 0;
  // The "|"-separated list of a list row: the source parameter's values unless the add-in says
  // otherwise.
  virtual std::string ListOf(const PropertyRecord& record);

  std::string Trace(const char* procedure) const { return setup_.trace_prefix + procedure; }
  CErrorHandler& Handler() const { return setup_.handler(); }
  // The source's property list: the kept rows, then its parameters (the no-source row alone for
  // the no-source entry), then the add-in's rows.
  void AddPropertyList(const std::string& source);
  std::string ReturnList(const std::string& source, const std::string& name);
  // Puts the cursor on the row's value cell for the message the add-in shows next.
  void SelectValueCell(int row);

  platform::automation::Ref<platform::automation::Object> m_Manager;
  std::vector<PropertyRecord> m_Props;
  // The grid's editing, over the controls and m_Props above.
  PropertyGridEditor grid_;

 private:
  void ComDataSource_Click();
  void cmdInsert_Click();
  void cmdInsertNew_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  // A range row's cell button: its value and row recorded for the range pick.
  void RangeButton(int Row);

  Setup setup_;
  std::string m_DataBeginning;
  std::int32_t m_RowFlexGrid = 0;
  std::string picked_;
};

}  // namespace common
