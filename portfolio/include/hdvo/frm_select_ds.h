// frmSelectDS_EX: the data-source chooser of the deal and transfer dialogs. The caller sets
// `Owner`, the asset kind `Active` and the position's data-source text `DataSourse`, shows it
// modally, reads `DataSourse` back (the empty text meaning the owner's "X2", no source), clears
// `Owner` and unloads it.
//
// The window owns a download manager of its own ("cvdl.CManager", called by name). `ComDataSource`
// lists the no-source entry ("X2") and the manager's sources that suit the kind ("J2" realtime
// stocks, "J3"/"J4" options, "J5" futures, "J6" currencies; anything else none), in the manager's
// order. The chosen source's request parameters are the " Source" rows of the property grid
// `VSFlexGrid1`: all of them for DDE, only EXCHANGE for the others, each edited by its type.
//
// The data-source text: "X2" for no source; "DDE(SERVICE;TOPIC;ITEM;PERIOD;TYPE)"; a source with
// an EXCHANGE row as "NAME(EXCHANGE)"; any other source as its name. Values go in as they stand.
// Each activation reads the incoming text again: the source it names is selected (message 99 when
// the list lacks it: Yes takes no source, No ends the dialog with the text unchanged), and a
// single "(...)" part fills EXCHANGE, or with ";" the five DDE rows.
//
// OK checks the rows (message 16 for a number row that is no number, 95 for an empty one; the
// window stays open on the row) and hands back the text; Cancel hands back "X2"; Exit and the
// close box the incoming text. Every procedure traces "Hdvo4.frmSelectDS_EX.<name>".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/property_grid_editor.h"
#include "platform/automation/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"

namespace hdvo {

class CPortfolio;

class frmSelectDS_EX : public platform::ui::Form {
 public:
  frmSelectDS_EX();
  ~frmSelectDS_EX() override;

  // Texts and messages come through it; released when the window unloads.
  void Owner(CPortfolio* owner);
  CPortfolio* Owner() const { return m_Owner.get(); }
  // The asset-kind text of the caller's kind list.
  const std::string& Active() const { return m_Active; }
  void Active(std::string active) { m_Active = std::move(active); }
  // The data-source text handed in, and once the window has closed the text handed back.
  const std::string& DataSourse() const { return m_DataSourse; }
  void DataSourse(std::string text) { m_DataSourse = std::move(text); }
  // Stored only.
  std::int32_t RowFlexGrid() const { return m_RowFlexGrid; }
  void RowFlexGrid(std::int32_t row) { m_RowFlexGrid = row; }

  // The property list; a property row's row data n is the item PropertyList()[n - 1].
  const std::vector<common::PropertyRecord>& PropertyList() const { return m_PropertyList; }

  platform::ui::Label lblDadaSource{*this, "lblDadaSource"};
  platform::ui::ComboBox ComDataSource{*this, "ComDataSource"};
  platform::ui::PropertyGrid VSFlexGrid1{*this, "VSFlexGrid1"};
  platform::ui::DTPicker DatePicker{*this, "DatePicker"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
  platform::ui::CommandButton cmdCancel{*this, "cmdCancel"};
  platform::ui::CommandButton cmdExit{*this, "cmdExit"};
  // The shared grid editing's picture of a range button; this grid has no range rows, so it
  // never shows.
  platform::ui::Image imgfpChoice{*this, "imgfpChoice"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;

 private:
  void ComDataSource_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdExit_Click();
  void InitPropertyList(const std::string& text);
  void AddPropertyList(const std::string& source);
  void Position();
  std::string ReturnList(const std::string& source, const std::string& name);
  void RebuildGrid();

  platform::automation::Ref<CPortfolio> m_Owner;
  std::string m_Active;
  std::string m_DataSourse;
  std::int32_t m_RowFlexGrid = 0;
  platform::automation::Ref<platform::automation::Object> m_Manager;
  std::vector<common::PropertyRecord> m_PropertyList;
  common::PropertyGridEditor grid_;
};

// The chooser, made on first use.
frmSelectDS_EX& TheSelectDSDialog();

}  // namespace hdvo
