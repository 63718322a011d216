// The confirmation window of the undo of tranches: a prompt, the journal rows that will go, OK
// and Cancel.
#include "frm_message.h"

#include <initializer_list>
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/system/settings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pu = platform::ui;

namespace {

// Asks for a yes or no over a grid of rows that somebody else supplies. One data array and one
// window, each made on first use, live in function statics: the caller fills the array, and
// loading the window binds that same array to the grid. The answer leaves through the Tag, which
// loading presets to the refusal and a button click overwrites. Releasing drops the window and the
// array together, so the next use starts with new ones.
std::string FormTrace(const char* procedure) { return std::string("Hdvo4.frmMessage.") + procedure; }

pa::Ref<pu::DataArray>& MessageArray() {
  static pa::Ref<pu::DataArray> array;
  return array;
}

pa::Ref<frmMessage>& MessageWindow() {
  static pa::Ref<frmMessage> window;
  return window;
}

}  // namespace

pu::DataArray& GridArray() {
  pa::Ref<pu::DataArray>& array = MessageArray();
  if (!array) array = pa::MakeRef<pu::DataArray>();
  return *array;
}

frmMessage& TheMessageDialog() {
  pa::Ref<frmMessage>& window = MessageWindow();
  if (!window) {
    window = pa::MakeRef<frmMessage>();
    window->EndDesign();
  }
  return *window;
}

// A loaded window is unloaded before its reference goes, so that Form_Unload still runs and stores
// the size.
void ReleaseMessageDialog() {
  pa::Ref<frmMessage>& window = MessageWindow();
  if (window && window->IsLoaded()) pu::Unload(*window);
  window = nullptr;
  MessageArray() = nullptr;
}

frmMessage::frmMessage() : Form("frmMessage") {
  Caption("");
  Width(10110);
  Height(3600);
  // The numbers below are laid out for a panel 6390 wide: the grid starts at 90 and is 6210 wide,
  // which leaves 90 on the right as well.
  elaAll.Move(0, 0, 6390, 3135);
  elaAll.FillsForm(true);
  for (pu::Control* control :
       std::initializer_list<pu::Control*>{&lblMessage, &TDBGridMessage, &cmdOK, &cmdCancel})
    control->Container(&elaAll);
  lblMessage.Left(90);
  lblMessage.Top(90);
  lblMessage.Width(6210);
  lblMessage.Height(240);
  TDBGridMessage.Left(90);
  TDBGridMessage.Top(390);
  TDBGridMessage.Width(6210);
  TDBGridMessage.Height(2220);
  TDBGridMessage.AllowUpdate(false);
  cmdOK.Caption("OK");
  cmdOK.Default(true);
  cmdOK.Left(1695);
  cmdOK.Top(2670);
  cmdOK.Width(1470);
  cmdOK.Height(375);
  cmdCancel.Caption("Cancel");
  cmdCancel.Cancel(true);
  cmdCancel.Left(3225);
  cmdCancel.Top(2670);
  cmdCancel.Width(1500);
  cmdCancel.Height(375);
  cmdOK.Click = [this] { cmdOK_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
}

frmMessage::~frmMessage() = default;

// The window holds a reference to the portfolio from here until Form_Unload gives it up.
void frmMessage::Owner(CPortfolio* owner) { owner_ = pa::Ref<CPortfolio>(owner); }

void frmMessage::Form_Load() {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Load"));
  frame.Step([&] {
    // With nothing stored yet, the defaults repeat the constructor's 10110 by 3600, so change both
    // places together.
    Width(pa::CSng(pa::Variant(
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "frmMessage_Width", "10110"))));
    Height(pa::CSng(pa::Variant(
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "frmMessage_Height", "3600"))));
  });
  frame.Step([&] { Tag("2"); });
  // GridArray returns the same object until ReleaseMessageDialog, so rows filled in before the
  // window loads are the ones shown.
  frame.Step([&] { TDBGridMessage.Array(pa::Ref<pu::DataArray>(&GridArray())); });
  frame.Exit();
}

void frmMessage::Form_Unload(int& /*Cancel*/) {
  TracedProcedure frame(ErrHandler(), FormTrace("Form_Unload"));
  frame.Step([&] {
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "frmMessage_Width",
                                  pa::CStr(pa::Variant(Width())));
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "frmMessage_Height",
                                  pa::CStr(pa::Variant(Height())));
  });
  owner_ = nullptr;
  frame.Exit();
}

void frmMessage::cmdOK_Click() {
  Hide();
  Tag("1");
}

void frmMessage::cmdCancel_Click() {
  Hide();
  Tag("2");
}

}  // namespace hdvo
