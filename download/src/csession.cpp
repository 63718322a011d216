/*
 * Runs downloads for one data source, once or at a fixed period, and passes their progress to a
 * progressor. Start either runs NextTick and Done straight away or sets a timer whose Fire calls
 * NextTick. NextTick hands the session to the source's Download, which reports back through the
 * overloads that take an Object*; the overloads without arguments control the session itself.
 * status_ keeps ticks from overlapping, and working_source_ is the object that Abort and Done act
 * on. CSessions is a keyed list of sessions.
 */
#include "cvdl/csession.h"

#include <cstdlib>
#include <string>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cparameters.h"
#include "cvdl/data_source_base.h"
#include "cvdl/library.h"
#include "keyed_collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/net/http.h"
#include "platform/runtime/random.h"
#include "platform/system/message_loop.h"
#include "traced_property.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Object;
using platform::automation::RaiseError;
using platform::automation::Ref;
using platform::automation::Variant;
namespace errnum = platform::automation::errnum;

std::string TranslateErrorMessage(std::int32_t number) {
  // A reply the server refused: what its status means for a request of one symbol, and the status.
  const auto refusal = static_cast<std::uint32_t>(number) - static_cast<std::uint32_t>(kHttpStatusErrorBase);
  // Unsigned subtraction lets one range test do: a number below the base wraps to a large value
  // and falls through. The base plus 404 gives "no such symbol (HTTP 404)".
  if (refusal >= 100 && refusal <= 999) {
    const std::string status = " (HTTP " + std::to_string(refusal) + ")";
    if (refusal == 404 || refusal == 410) return "no such symbol" + status;
    if (refusal == 401 || refusal == 403 || refusal == 407) return "access refused" + status;
    if (refusal >= 500) return "server error" + status;
    return "request refused" + status;
  }
  // Compared unsigned because the 0x800C codes have the top bit set: -2146697214 is 0x800C0002 and
  // gives "Invalid URL".
  switch (static_cast<std::uint32_t>(number)) {
    case 0x800C0002u:
      return "Invalid URL";
    case 0x800C0003u:
      return "No session";
    case 0x800C0004u:
      return "Cannot connect";
    case 0x800C0006u:
      return "Object not found";
    case 0x800C0007u:
      return "Data not available";
    case 0x800C0008u:
      return "Download failure";
    case 0x800C0009u:
      return "Authentication required";
    case 0x800C000Au:
      return "No valid media";
    case 0x800C000Bu:
      return "Connection timeout";
    case 0x800C000Cu:
      return "Invalid request";
    case 0x800C000Fu:
      return "Cannot load data";
    case 0x800C0010u:
      return "Cannot instantiate object";
    case 0x800C0013u:
      return "Unknown query option";
    case 0x800C0014u:
      return "Redirect failed";
    case 0x800C0015u:
      return "Redirect to dir";
    case 0x800C0016u:
      return "Cannot lock request";
    case 0x800C0100u:
      return "Code download declined";
    case 0x800C0300u:
      return "Cannot replace SFP file";
    case 500:
      return "An internal server error occurred. Please try again later.";
    case 501:
      return "There are no All Markets results";
    case 502:
      return "Internal Server Error";
    case 503:
      return "Bad Request.Your client has issued a malformed or illegal request.";
    case 504:
      return "Not Found";
    default:
      return "Unknown error";
  }
}

namespace {

// The first field of a new GUID.
std::int32_t NewSessionId() {
  // Skips the brace and reads eight hex digits. A first digit of 8 or more makes the id negative:
  // 80000001 becomes -2147483647.
  const std::string guid = platform::runtime::CreateGuidString();  // "{XXXXXXXX-..."
  return static_cast<std::int32_t>(std::strtoul(guid.substr(1, 8).c_str(), nullptr, 16));
}

// The session's TICKER as text, "" when it has none (a DDE session) or it is no text.
std::string RequestSubject(CParameters& parameters) {
  try {
    // Item would create a missing TICKER, so its presence is tested first.
    if (!parameters.Exists(Variant("TICKER"))) return {};
    const Variant value = parameters.Item(Variant("TICKER"))->Value();
    return value.IsString() ? value.AsString() : std::string();
  } catch (...) {
    return {};
  }
}

// Keeps a heap session alive while it calls out: a call-back may release it.
Ref<CSession> KeepAlive(CSession* session) {
  // A session that no Ref holds, such as one on the stack, has a count of 0. A temporary Ref would
  // raise it to 1 and drop it to 0 again, the point where a counted object is freed, so none is
  // taken.
  return session->RefCount() > 0 ? Ref<CSession>(session) : Ref<CSession>();
}

// The members shared with the other keyed collections, traced as "cvdl.CSessions.<member>".
KeyedCollection Keyed(Ref<Collection>& items) { return {items, "cvdl.CSessions"}; }

}  // namespace

CSession::CSession() : parameters_(MakeRef<CParameters>()), id_(NewSessionId()) {}

CSession::~CSession() {
  try {
    // The timer goes first, so no tick can reach a session that is being destroyed. The wait is
    // skipped once Done has run, as Done sets active_period_ to 0.
    timer_.reset();
    if (active_period_ > 0) platform::system::Sleep(static_cast<platform::system::DWORD>(active_period_));
  } catch (...) {
  }
}

cvdlSessionError CSession::Error() { return TracedGet("cvdl.CSession.Error", error_); }

std::int32_t CSession::Status() { return TracedGet("cvdl.CSession.Status", status_); }

Variant CSession::UserData() { return TracedGet("cvdl.CSession.UserData", user_data_); }

void CSession::UserData(const Variant& value) {
  TracedLet("cvdl.CSession.UserData", [&] { user_data_ = value; });
}

Variant CSession::Tag() { return TracedGet("cvdl.CSession.Tag", tag_); }

void CSession::Tag(const Variant& value) {
  TracedLet("cvdl.CSession.Tag", [&] { tag_ = value; });
}

Ref<IProgressCallBack> CSession::Progressor() { return TracedGet("cvdl.CSession.Progressor", progressor_); }

// Null is allowed and silences the reports: each call-back tests the reference first.
void CSession::Progressor(IProgressCallBack* progressor) {
  TracedLet("cvdl.CSession.Progressor", [&] { progressor_ = Ref<IProgressCallBack>(progressor); });
}

std::int32_t CSession::ID() { return TracedGet("cvdl.CSession.ID", id_); }

Ref<CDataSource> CSession::DataSource() { return TracedGet("cvdl.CSession.DataSource", data_source_); }

void CSession::DataSource(CDataSource* source) {
  TracedLet("cvdl.CSession.DataSource", [&] { data_source_ = Ref<CDataSource>(source); });
}

Ref<CParameters> CSession::Parameters() { return TracedGet("cvdl.CSession.Parameters", parameters_); }

void CSession::Start() {
  // Declared before the frame and so destroyed after it: the session outlives its own trace even
  // when a call-back lets go of the last reference.
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Start");
  if (!frame.Step([&] {
        if (!data_source_) RaiseError(errnum::InvalidArgument);
      }))
    return;
  std::int32_t period = 0;
  try {
    // An absent or non-numeric PERIOD ends as 0, which means a single run. Item adds an empty
    // PERIOD to the parameters when there was none.
    period = platform::automation::CLng(parameters_->Item(Variant("PERIOD"))->Value());
  } catch (...) {
    period = 0;
  }
  if (period < 1) {
    // Single run: the source itself is used, and Start returns after the download and Done are
    // over.
    frame.Step([&] { working_source_ = data_source_; });
    frame.Step([&] { NextTick(); });
    frame.Step([&] { Done(); });
  } else {
    frame.Step([&] {
      // Reached without a source only when the error above was ignored.
      if (!data_source_) RaiseError(errnum::ObjectNotSet);
      working_source_ = data_source_->Clone();
    });
    frame.Step([&] {
      timer_.reset();  // the old timer ends before the new one starts under the same identifier
      timer_ = std::make_unique<cTimer>();
      // The timer keeps a plain pointer to the session, which is why the session must end its
      // timer before it goes. The first download waits for the first tick.
      timer_->Start(period, this, TimerWindow(), static_cast<std::uint32_t>(id_));
    });
    frame.Step([&] { active_period_ = period; });
    frame.Step([&] { status_ = cvdlSessionStatusIdle; });
  }
  frame.Exit();
}

Ref<CData> CSession::Data() { return TracedGet("cvdl.CSession.Data", data_); }

void CSession::Data(CData* data) {
  TracedLet("cvdl.CSession.Data", [&] { data_ = Ref<CData>(data); });
}

void CSession::NextTick() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.NextTick");
  if (!frame.Step([&] {
        if (!data_source_) RaiseError(errnum::InvalidArgument);
      }))
    return;
  // A tick that comes during a download or under an update lock is dropped, not queued; the next
  // one tries again.
  if (status_ == cvdlSessionStatusBusy || UpdateLocked()) {
    frame.Exit();
    return;
  }
  frame.Step([&] { status_ = cvdlSessionStatusBusy; });
  frame.Step([&] {
    const Ref<CDataSource> source = working_source_;  // `Done` may release it meanwhile
    if (!source) RaiseError(errnum::ObjectNotSet);
    // The requests are for the session's ticker: a program that tells failed requests names it.
    const platform::net::ScopedRequestSubject subject(RequestSubject(*parameters_));
    source->Download(this);
  });
  frame.Step([&] {
    // Sent also after a download that reported an error, since that only fills error_; the
    // progressor finds it in Error.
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
    // The local reference holds the source while Abort runs, even if Done clears working_source_
    // meanwhile. Timer and status are left alone, so a timed session carries on with its next
    // tick.
    if (const Ref<CDataSource> source = working_source_) source->Abort();
  });
  frame.Exit();
}

void CSession::Done() {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.Done");
  // Stopped first, so no new tick can begin during the wait and the clean-up below.
  frame.Step([&] { timer_.reset(); });
  frame.Step([&] {
    if (active_period_ > 0) {
      platform::system::Sleep(static_cast<platform::system::DWORD>(active_period_));
      active_period_ = 0;
    }
  });
  frame.Step([&] {
    if (const Ref<CDataSource> source = working_source_) {
      // Aborted before it is released: Done may have been called from within its Download, where
      // NextTick still holds it.
      source->Abort();
      working_source_ = nullptr;
    }
  });
  // Set before the progressor is told, so it sees a finished session.
  frame.Step([&] { status_ = cvdlSessionStatusDone; });
  frame.Step([&] {
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->Done(this, error_.ErrorNumber);
  });
  frame.Exit();
}

void CSession::Start(Object*) {
  TracedLet("cvdl.CSession.IProgressCallBack_Start", [&] {
    // The session puts itself in place of the source as sender, here and in Progress, so a
    // progressor serving several sessions can tell them apart.
    if (const Ref<IProgressCallBack> progressor = progressor_) progressor->Start(this);
  });
}

void CSession::Progress(Object*, std::int32_t lPercent, const std::string& sStatusText) {
  TracedLet("cvdl.CSession.IProgressCallBack_Progress", [&] {
    if (const Ref<IProgressCallBack> progressor = progressor_)
      progressor->Progress(this, lPercent, sStatusText);
  });
}

// The session reports DataReady itself once Download has returned.
void CSession::DataReady(Object*) {}

void CSession::Done(Object*, std::int32_t ErrNumber) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.IProgressCallBack_Done");
  frame.Step([&] {
    // Success leaves error_ as it is. A failure is only recorded: ending the session is up to Done
    // without arguments.
    if (ErrNumber == 0) return;
    error_.ErrorType = cvdlSessionErrorDownload;
    error_.ErrorNumber = ErrNumber;
    error_.ErrorDescription = TranslateErrorMessage(ErrNumber);
  });
  frame.Exit();
}

// The elapsed time is not used. The extra reference matters because the timer calls through a
// plain pointer, and a call-back may release the session during the tick.
void CSession::Fire(std::int32_t) {
  const Ref<CSession> keep = KeepAlive(this);
  common::TracedProcedure frame(ErrHandler(), "cvdl.CSession.iTimer_Fire");
  frame.Step([&] { NextTick(); });
  frame.Exit();
}

CSessions::CSessions() : items_(MakeRef<Collection>()) {}

void CSessions::Add(CSession* CSeItem, const Variant& VarKey) { Keyed(items_).Add(CSeItem, VarKey); }
void CSessions::Remove(const Variant& VarIndex) { Keyed(items_).Remove(VarIndex); }
Ref<CSession> CSessions::Item(const Variant& VarIndex) { return Keyed(items_).Item<CSession>(VarIndex); }
std::int32_t CSessions::Count() { return Keyed(items_).Count(); }
void CSessions::Clear() { Keyed(items_).Clear(); }
Ref<Collection> CSessions::NewEnum() { return Keyed(items_).NewEnum(); }
bool CSessions::Exists(const Variant& VarIndex) { return Keyed(items_).Exists(VarIndex); }

}  // namespace cvdl
