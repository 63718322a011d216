#include "cvdl/csession.h"

#include <cstdlib>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/random.h"
#include "platform/system/message_loop.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Object;
using platform::automation::RaiseError;
using platform::automation::Ref;
using platform::automation::Variant;
namespace errnum = platform::automation::errnum;

std::string TranslateErrorMessage(std::int32_t number) {
  switch (static_cast<std::uint32_t>(number)) {
    case 0x800C0002u: return "Invalid URL";
    case 0x800C0003u: return "No session";
    case 0x800C0004u: return "Cannot connect";
    case 0x800C0006u: return "Object not found";
    case 0x800C0007u: return "Data not available";
    case 0x800C0008u: return "Download failure";
    case 0x800C0009u: return "Authentication required";
    case 0x800C000Au: return "No valid media";
    case 0x800C000Bu: return "Connection timeout";
    case 0x800C000Cu: return "Invalid request";
    case 0x800C000Fu: return "Cannot load data";
    case 0x800C0010u: return "Cannot instantiate object";
    case 0x800C0013u: return "Unknown query option";
    case 0x800C0014u: return "Redirect failed";
    case 0x800C0015u: return "Redirect to dir";
    case 0x800C0016u: return "Cannot lock request";
    case 0x800C0100u: return "Code download declined";
    case 0x800C0300u: return "Cannot replace SFP file";
    case 500: return "An internal server error occurred. Please try again later.";
    case 501: return "There are no All Markets results";
    case 502: return "Internal Server Error";
    case 503: return "Bad Request.Your client has issued a malformed or illegal request.";
    case 504: return "Not Found";
    default: return "Unknown error";
  }
}

namespace {

// The first field of a new GUID.
std::int32_t NewSessionId() {
  const std::string guid = platform::runtime::CreateGuidString();  // "{XXXXXXXX-..."
  return static_cast<std::int32_t>(std::strtoul(guid.substr(1, 8).c_str(), nullptr, 16));
}

// Keeps a heap session alive while it calls out: a call-back may release it.
Ref<CSession> KeepAlive(CSession* session) {
  return session->RefCount() > 0 ? Ref<CSession>(session) : Ref<CSession>();
}

}  // namespace

CSession::CSession() : parameters_(MakeRef<CParameters>()), id_(NewSessionId()) {}

CSession::~CSession() {
  try {
    timer_.reset();
    if (active_period_ > 0) platform::system::Sleep(static_cast<platform::system::DWORD>(active_period_));
  } catch (...) {
  }
}

cvdlSessionError CSession::Error() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Error");
  cvdlSessionError result;
  frame.Step([&] { result = error_; });
  return frame.Result(result);
}

std::int32_t CSession::Status() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Status");
  std::int32_t result = 0;
  frame.Step([&] { result = status_; });
  return frame.Result(result);
}

Variant CSession::UserData() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.UserData");
  Variant result;
  frame.Step([&] { result = user_data_; });
  return frame.Result(result);
}

void CSession::UserData(const Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.UserData");
  frame.Step([&] { user_data_ = value; });
  frame.Exit();
}

Variant CSession::Tag() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Tag");
  Variant result;
  frame.Step([&] { result = tag_; });
  return frame.Result(result);
}

void CSession::Tag(const Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Tag");
  frame.Step([&] { tag_ = value; });
  frame.Exit();
}

Ref<IProgressCallBack> CSession::Progressor() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Progressor");
  Ref<IProgressCallBack> result;
  frame.Step([&] { result = progressor_; });
  return frame.Result(result);
}

void CSession::Progressor(IProgressCallBack* progressor) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Progressor");
  frame.Step([&] { progressor_ = Ref<IProgressCallBack>(progressor); });
  frame.Exit();
}

std::int32_t CSession::ID() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.ID");
  std::int32_t result = 0;
  frame.Step([&] { result = id_; });
  return frame.Result(result);
}

Ref<CDataSource> CSession::DataSource() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.DataSource");
  Ref<CDataSource> result;
  frame.Step([&] { result = data_source_; });
  return frame.Result(result);
}

void CSession::DataSource(CDataSource* source) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.DataSource");
  frame.Step([&] { data_source_ = Ref<CDataSource>(source); });
  frame.Exit();
}

Ref<CParameters> CSession::Parameters() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Parameters");
  Ref<CParameters> result;
  frame.Step([&] { result = parameters_; });
  return frame.Result(result);
}

void CSession::Start() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Start");
  if (!frame.Step([&] {
        if (!data_source_) RaiseError(errnum::InvalidArgument);
      }))
    return;
  std::int32_t period = 0;
  try {
    period = platform::automation::CLng(parameters_->Item(Variant("PERIOD"))->Value());
  } catch (...) {
    period = 0;
  }
  if (period < 1) {
    frame.Step([&] { working_source_ = data_source_; });
    frame.Step([&] { NextTick(); });
    frame.Step([&] { Done(); });
  } else {
    frame.Step([&] { working_source_ = data_source_->Clone(); });
    frame.Step([&] {
      timer_.reset();  // the old timer ends before the new one starts under the same identifier
      timer_ = std::make_unique<cTimer>();
      timer_->Start(period, this, TimerWindow(), static_cast<std::uint32_t>(id_));
    });
    frame.Step([&] { active_period_ = period; });
    frame.Step([&] { status_ = cvdlSessionStatusIdle; });
  }
  frame.Exit();
}

Ref<CData> CSession::Data() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Data");
  Ref<CData> result;
  frame.Step([&] { result = data_; });
  return frame.Result(result);
}

void CSession::Data(CData* data) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Data");
  frame.Step([&] { data_ = Ref<CData>(data); });
  frame.Exit();
}

void CSession::NextTick() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.NextTick");
  if (!frame.Step([&] {
        if (!data_source_) RaiseError(errnum::InvalidArgument);
      }))
    return;
  if (status_ == cvdlSessionStatusBusy || UpdateLocked()) {
    frame.Exit();
    return;
  }
  frame.Step([&] { status_ = cvdlSessionStatusBusy; });
  frame.Step([&] {
    const Ref<CDataSource> source = working_source_;  // `Done` may release it meanwhile
    if (!source) RaiseError(errnum::ObjectNotSet);
    source->Download(this);
  });
  frame.Step([&] {
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->DataReady(this);
  });
  // A `Done` during the download (a Cancel button) has ended the session: it stays Done.
  frame.Step([&] {
    if (status_ == cvdlSessionStatusBusy) status_ = cvdlSessionStatusIdle;
  });
  frame.Exit();
}

void CSession::Abort() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Abort");
  if (!frame.Step([&] {
        if (!data_source_) RaiseError(errnum::InvalidArgument);
      }))
    return;
  // Only this session's own transfer: a timed session's clone, or the source itself while it
  // downloads without a period. The registered source may be serving another session.
  frame.Step([&] {
    if (const Ref<CDataSource> source = working_source_) source->Abort();
  });
  frame.Exit();
}

void CSession::Done() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Done");
  frame.Step([&] { timer_.reset(); });
  frame.Step([&] {
    if (active_period_ > 0) {
      platform::system::Sleep(static_cast<platform::system::DWORD>(active_period_));
      active_period_ = 0;
    }
  });
  frame.Step([&] {
    if (const Ref<CDataSource> source = working_source_) {
      source->Abort();
      working_source_ = nullptr;
    }
  });
  frame.Step([&] { status_ = cvdlSessionStatusDone; });
  frame.Step([&] {
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->Done(this, error_.ErrorNumber);
  });
  frame.Exit();
}

void CSession::Start(Object*) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.IProgressCallBack_Start");
  frame.Step([&] {
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->Start(this);
  });
  frame.Exit();
}

void CSession::Progress(Object*, std::int32_t lPercent, const std::string& sStatusText) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.IProgressCallBack_Progress");
  frame.Step([&] {
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->Progress(this, lPercent, sStatusText);
  });
  frame.Exit();
}

// The session reports DataReady itself once Download has returned.
void CSession::DataReady(Object*) {}

void CSession::Done(Object*, std::int32_t ErrNumber) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.IProgressCallBack_Done");
  frame.Step([&] {
    if (ErrNumber == 0) return;
    error_.ErrorType = cvdlSessionErrorDownload;
    error_.ErrorNumber = ErrNumber;
    error_.ErrorDescription = TranslateErrorMessage(ErrNumber);
  });
  frame.Exit();
}

void CSession::Fire(std::int32_t) {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.iTimer_Fire");
  frame.Step([&] { NextTick(); });
  frame.Exit();
}

CSessions::CSessions() : items_(MakeRef<Collection>()) {}

void CSessions::Add(CSession* CSeItem, const Variant& VarKey) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Add");
  frame.Step([&] { items_->Add(Variant::FromObject(CSeItem), VarKey); });
  frame.Exit();
}

void CSessions::Remove(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Remove");
  frame.Step([&] { items_->Remove(VarIndex); });
  frame.Exit();
}

Ref<CSession> CSessions::Item(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Item");
  Ref<CSession> result;
  frame.Step([&] {
    auto* session = dynamic_cast<CSession*>(items_->Item(VarIndex).AsObject());
    if (!session) RaiseError(errnum::ObjectNotSet);
    result = Ref<CSession>(session);
  });
  return frame.Result(result);
}

std::int32_t CSessions::Count() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Count");
  std::int32_t result = 0;
  frame.Step([&] { result = items_->Count(); });
  return frame.Result(result);
}

void CSessions::Clear() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Clear");
  frame.Step([&] { items_ = MakeRef<Collection>(); });
  frame.Exit();
}

Ref<Collection> CSessions::NewEnum() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.NewEnum");
  Ref<Collection> result;
  frame.Step([&] { result = items_; });
  return frame.Result(result);
}

bool CSessions::Exists(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSessions.Exists");
  bool result = false;
  frame.Step([&] { result = items_->Count() > 0 && items_->Exists(VarIndex); });
  return frame.Result(result);
}

}  // namespace cvdl
