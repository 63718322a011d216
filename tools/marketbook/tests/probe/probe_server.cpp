// A loadable server for tests: one class whose members report what the library sees of the
// process-wide platform services (regional settings, clock, modal driver, error information),
// and use the engine of another loaded library through its interface.
#include <string>

#include "ctvnet/neural_network.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error_info.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"
#include "platform/system/message_loop.h"
#include "platform/system/server_module.h"
#include "platform/ui/containers.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/form.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;

using pa::Variant;

// A dialog with a list-style combo box: OK hides it with the chosen entry in Tag.
class frmPick : public platform::ui::Form {
 public:
  frmPick() : Form("frmPick") {
    cmbKind.Style(platform::ui::vbComboDropdownList);
    for (const char* kind : {"Stock", "Call Option", "Put Option"}) cmbKind.AddItem(kind);
    cmbKind.Click = [this] { lblChosen.Caption("Chosen: " + cmbKind.Text()); };
    cmdOK.Click = [this] {
      Tag(cmbKind.Text());
      Hide();
    };
  }
  platform::ui::ComboBox cmbKind{*this, "cmbKind"};
  platform::ui::Label lblChosen{*this, "lblChosen"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
};

// A dialog with a date picker that ends by its keys: Enter keeps the date in Tag, Escape
// leaves "cancelled"; each key the picker saw is listed after it.
class frmDate : public platform::ui::Form {
 public:
  frmDate() : Form("frmDate") {
    DatePicker.KeyDown = [this](int& key, int) {
      keys += " " + std::to_string(key);
      if (key == 13) Tag(pa::CStr(DatePicker.Value()));
      if (key == 27) Tag("cancelled");
      if (key == 13 || key == 27) {
        key = 0;
        Hide();
      }
    };
  }
  std::string keys;
  platform::ui::DTPicker DatePicker{*this, "DatePicker"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
};

// A progress window that works inside its activation, one message pump per request, until its
// Cancel is pressed.
class frmWork : public platform::ui::Form {
 public:
  explicit frmWork(int requests) : Form("frmWork"), requests_(requests) {}
  int done = 0;
  platform::ui::ProgressBar barDone{*this, "barDone"};
  platform::ui::CommandButton CancelButton{*this, "CancelButton"};

 protected:
  void Form_Load() override {
    CancelButton.Click = [this] { cancelled_ = true; };
  }
  void Form_Activate() override {
    while (done < requests_ && !cancelled_) {
      platform::system::DoEvents();
      if (cancelled_) break;
      ++done;
    }
    Hide();
  }

 private:
  int requests_;
  bool cancelled_ = false;
};

std::int32_t EngineOutputs(ctvnet::INeuralNetwork& engine) {
  const pa::SafeArray sizes = pa::SafeArray::FromValues({std::int32_t{4}, std::int32_t{2}}, 0);
  if (engine.CreateNetworkEx(2, 3, &sizes, 0.5, 4) != pa::S_OK)
    pa::RaiseError(pa::errnum::InvalidProcedureCall, "no network made");
  std::int32_t outputs = 0;
  engine.GetNumberOfOutputs(&outputs);
  return outputs;
}

class Probe : public pa::Object {
 public:
  Variant app = Variant::Nothing(), book = Variant::Nothing(), path;

  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<Probe>("Probe")
            .ProgId("MarketbookProbe.Probe")
            .PropertyGet("Locale", 1, [](Probe&) { return platform::runtime::Regional().name; })
            .PropertyGet("Now", 2, [](Probe&) { return platform::runtime::CurrentClock().Now(); })
            .Method("Ask", 3, {pa::P("prompt").ByVal(), pa::P("title").ByVal().Opt(pa::Variant("Probe"))},
                    [](Probe&, pa::Args& a) {
                      const std::string title = pa::CStr(a[1]);
                      return static_cast<std::int32_t>(
                          platform::ui::MsgBox(a[0].AsString(), platform::ui::vbYesNo, title));
                    })
            .Method("Fail", 4,
                    [](Probe&) {
                      pa::ErrorInfo info;
                      info.description = "left by the probe";
                      info.source = "MarketbookProbe.Probe";
                      pa::SetErrorInfo(info);
                      return pa::E_FAIL;
                    })
            // The host properties an add-in sets, and a status text shown through the host.
            .PropertySet("ExcelApplication", 5, [](Probe& o, Variant& v) { o.app = v; })
            .PropertyGet("ExcelApplication", 5, [](Probe& o) { return o.app; })
            .PropertySet("ThisWorkbookApplication", 6, [](Probe& o, Variant& v) { o.book = v; })
            .PropertyGet("ThisWorkbookApplication", 6, [](Probe& o) { return o.book; })
            .PropertyLet("Path", 7, [](Probe& o, Variant& v) { o.path = v; })
            .PropertyGet("Path", 7, [](Probe& o) { return o.path; })
            .Method("ShowStatus", 8, {pa::P("text").ByVal()},
                    [](Probe& o, pa::Args& a) {
                      pa::CallByName(*o.app.AsObject(), "StatusBar", pa::MemberKind::PropertyLet, a[0]);
                    })
            .Method("ShowProgress", 9, {pa::P("percent").ByVal(), pa::P("status").ByVal()},
                    [](Probe&, pa::Args& a) {
                      platform::ui::ReportProgress("Probe", pa::CLng(a[0]), pa::CStr(a[1]));
                    })
            // A Save dialog for a network file: the chosen path, or "" when cancelled.
            .Method("ChooseFile", 12,
                    [](Probe&) {
                      std::string name, title, filter = "Cortivo Network (*.Ctvn)|*.Ctvn|All Files (*.*)|*.*";
                      bool read_only = false;
                      std::int32_t index = 1, flags = 0;
                      platform::ui::ShowFileDialog(name, title, false, false, read_only, false, filter, index,
                                                   "", "Probe", "Ctvn", -1, flags, 1);
                      return name;
                    })
            // Creates the engine by its class identifier and makes a network through its
            // interface: the number of outputs of a 3-input network with layers of 4 and 2.
            .Method("EngineOutputs", 15,
                    [](Probe&) {
                      pa::Ref<pa::Object> engine = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
                      return EngineOutputs(*pa::InterfaceOf<ctvnet::INeuralNetwork>(engine.get()));
                    })
            // The same through an object given: one that lacks the interface is a type mismatch.
            .Method("EngineOutputsOf", 16, {pa::P("engine")},
                    [](Probe&, pa::Args& a) {
                      return EngineOutputs(*pa::InterfaceOf<ctvnet::INeuralNetwork>(a[0]));
                    })
            .Method("Pick", 10,
                    [](Probe&) {
                      frmPick form;
                      form.Show(platform::ui::vbModal);
                      return form.Tag();
                    })
            .Method("PickDate", 13,
                    [](Probe&) {
                      frmDate form;
                      form.Show(platform::ui::vbModal);
                      return form.Tag() + " (keys" + form.keys + ")";
                    })
            .Method("Work", 11, {pa::P("requests").ByVal()},
                    [](Probe&, pa::Args& a) {
                      frmWork form(pa::CLng(a[0]));
                      form.Show(platform::ui::vbModal);
                      return static_cast<std::int32_t>(form.done);
                    })
            .Build();
    return &info;
  }
};

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::system::ServerClass c;
    c.progId = "MarketbookProbe.Probe";
    c.factory = [] { return pa::Ref<pa::Object>(pa::MakeRef<Probe>()); };
    return std::vector<platform::system::ServerClass>{std::move(c)};
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
