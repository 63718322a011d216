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
// Insert and Insert & New check the rows top to bottom (message 61 for an empty Source value, 67
// for a Number parameter that is no number, 11 for a data beginning the host cannot resolve; the
// upper bad row decides) and append the record through the owner's `AddNewRecord`. The frame
// (tags, range pick, buttons, closing) is the project add-ins' record editor
// (common/record_editor_form.h).
//
// The owner must be set before the form is first shown: loading reads its texts through it.
// Every procedure traces "Massivo.frmMaster.<name>" and hands run-time errors to the library's
// error handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/property_grid_editor.h"
#include "common/record_editor_form.h"
#include "platform/automation/object.h"
#include "platform/ui/image.h"

namespace massivo {

class CMassivo;

// One property of the record, and the kinds of value cell (the shared grid editing).
using common::kKindBool;
using common::kKindDate;
using common::kKindDirection;  // Parameters D3
using common::kKindList;
using common::kKindNone;
using common::kKindNumber;
using common::kKindRange;
using common::kKindText;
using common::PropertyRecord;

// The form's Tag when it hid itself.
using common::kTagClose;
using common::kTagDataBeginning;
// The help topic of the editor.
inline constexpr const char* kMasterHelpTopic = "Master_Massivo.htm";

class frmMaster : public common::RecordEditorForm {
 public:
  frmMaster();
  ~frmMaster() override;

  // The controller; set before the first showing.
  void Owner(CMassivo* owner);
  CMassivo* Owner() const { return m_Owner.get(); }

  // The 16 x 16 picture of the DataBeginning row's cell button.
  static platform::ui::Picture RangeChoicePicture();

 protected:
  bool HasOwner() const override { return static_cast<bool>(m_Owner); }
  void ReleaseOwner() override;
  std::string NoSourceText() override;
  bool Offers(std::int32_t price_data_type) const override;
  void InitPropertyList(const std::string& source) override;
  // The source's data fields, each True or False.
  void AddSourceRows(const std::string& source, std::vector<PropertyRecord>& rows) override;
  bool CheckField() override;
  void ShowHelp() override;
  // The data direction row lists Parameters D3.
  std::string ListOf(const PropertyRecord& record) override;

 private:
  platform::automation::Ref<CMassivo> m_Owner;
};

}  // namespace massivo
