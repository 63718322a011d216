// The progress window (its load and its close for now) and the record editor's range pick.
#include "massivo/windows.h"

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/error.h"
#include "platform/system/message_loop.h"

namespace massivo {

namespace pa = platform::automation;

void ProgressBarWindowCallBack::Start(pa::Object*) {}

void ProgressBarWindowCallBack::Progress(pa::Object*, std::int32_t, const std::string&) {}

void ProgressBarWindowCallBack::DataReady(pa::Object*) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.IProgressCallBack_DataReady");
  frame.Exit();
}

void ProgressBarWindowCallBack::Done(pa::Object*, std::int32_t) {}

ProgressBarWindow::ProgressBarWindow() : Form("ProgressBarWindow") {
  Caption("Download Progress");
  lblMessage.Caption("Message");
  CancelButton.Caption("Cancel");
}

ProgressBarWindow::~ProgressBarWindow() = default;

void ProgressBarWindow::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Owner");
  frame.Step([&] { owner_ = Ref<CMassivo>(owner); });
  frame.Exit();
}

void ProgressBarWindow::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Load");
  frame.Step([&] { m_Manager = pa::CreateObject("cvdl.CManager"); });
  frame.Step([&] { m_Sessions = pa::CreateObject("cvdl.CSessions"); });
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    Caption(owner_->TWP("G2"));
    CancelButton.Caption(owner_->TWP("G3"));
  });
  frame.Exit();
}

void ProgressBarWindow::Form_Activate() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Activate");
  frame.Step([&] { m_Sessions = pa::CreateObject("cvdl.CSessions"); });
  frame.Step([&] { massivo::State().CancelDownload = false; });
  frame.Step([&] { platform::system::DoEvents(); });
  frame.Step([&] {
    if (!owner_) pa::RaiseError(pa::errnum::ObjectNotSet);
    run_action_ = owner_->TWP("H2");
  });
  // The run over the ticker table comes here; the window then closes itself.
  try {
    platform::ui::Unload(*this);
  } catch (const pa::Error&) {
    pa::Err().Clear();
  }
  frame.Exit();
}

void ProgressBarWindow::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ProgressBarWindow.Form_Unload");
  frame.Step([&] {
    m_Manager = nullptr;
    m_Sessions = nullptr;
    owner_ = nullptr;
  });
  frame.Exit();
}

frmMaster::frmMaster() : Form("frmMaster") { Caption("Ticker record"); }

}  // namespace massivo
