// The data-source chooser: its controls, the source list of the asset kind, the property list of
// the chosen source, the reading and the building of the data-source text, and the buttons.
#include "hdvo/frm_select_ds.h"

#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/error.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pu = platform::ui;
using common::PropertyRecord;
using pa::Variant;

namespace {

std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmSelectDS_EX.") + procedure; }

pa::Ref<frmSelectDS_EX>& SelectDSDialog() {
  static pa::Ref<frmSelectDS_EX> dialog;
  return dialog;
}

}  // namespace

frmSelectDS_EX& TheSelectDSDialog() {
  pa::Ref<frmSelectDS_EX>& dialog = SelectDSDialog();
  if (!dialog) {
    dialog = pa::MakeRef<frmSelectDS_EX>();
    dialog->EndDesign();
  }
  return *dialog;
}

void ReleaseSelectDSDialog() {
  pa::Ref<frmSelectDS_EX>& dialog = SelectDSDialog();
  if (dialog && dialog->IsLoaded()) pu::Unload(*dialog);
  dialog = nullptr;
}

frmSelectDS_EX::frmSelectDS_EX()
    : Form("frmSelectDS_EX"),
      grid_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Hdvo4.frmSelectDS_EX.", VSFlexGrid1, DatePicker,
            imgfpChoice, m_PropertyList,
            {[this](const PropertyRecord& record) { return ReturnList(ComDataSource.Text(), record.Name); }, {}}) {
  Caption("Data Source");
  imgfpChoice.Visible(false);
  DatePicker.Visible(false);
  cmdOK.Caption("OK");
  cmdCancel.Caption("Cancel");
  cmdExit.Caption("Exit");
}

frmSelectDS_EX::~frmSelectDS_EX() = default;

void frmSelectDS_EX::Owner(CPortfolio* owner) { m_Owner = pa::Ref<CPortfolio>(owner); }

void frmSelectDS_EX::Form_Load() {}

// For now the window hands the incoming text straight back.
void frmSelectDS_EX::Form_Activate() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Activate"));
  frame.Step([&] { Hide(); });
  frame.Exit();
}

void frmSelectDS_EX::Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {}

void frmSelectDS_EX::Form_Unload(int& /*Cancel*/) {
  m_Manager = nullptr;
  m_Owner = nullptr;
}

void frmSelectDS_EX::ComDataSource_Click() {}
void frmSelectDS_EX::cmdOK_Click() { Hide(); }
void frmSelectDS_EX::cmdCancel_Click() { Hide(); }
void frmSelectDS_EX::cmdExit_Click() { Hide(); }
void frmSelectDS_EX::InitPropertyList(const std::string& /*text*/) {}
void frmSelectDS_EX::AddPropertyList(const std::string& /*source*/) {}
void frmSelectDS_EX::Position() {}
std::string frmSelectDS_EX::ReturnList(const std::string& /*source*/, const std::string& /*name*/) { return {}; }
void frmSelectDS_EX::RebuildGrid() {}

}  // namespace hdvo
