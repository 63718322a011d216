/*
 * Builds a data source from its traits: parameters, an optional HTTP request object, and the
 * members that callers use. Traits also choose how failures leave: as one raised component
 * failure, or through a traced frame that hands them to the library's error handler. Download
 * stores the session in call_back_ before it calls Fetch. While Fetch runs, RunRequest and the
 * request object's two event handlers report to that session, and it is let go when the download
 * ends. Parameter values are loaded at construction and saved at destruction under the same
 * section.
 */
#include "cvdl/data_source_base.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace cvdl {

using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;
namespace errnum = platform::automation::errnum;

namespace {

// An empty Initial means the parameter starts at its Default. Both must be in place before the
// constructor calls LoadValues, which works on the finished collection.
Ref<CParameter> MakeParameter(const ParameterDef& def) {
  auto parameter = MakeRef<CParameter>();
  parameter->Name(def.Name);
  parameter->ParameterType(def.Type);
  parameter->DefaultValue(def.Default);
  if (!def.AvailableValues.IsEmpty()) parameter->AvailableValues(def.AvailableValues);
  parameter->Value(def.Initial.IsEmpty() ? def.Default : def.Initial);
  if (def.Protected) parameter->Protected(true);
  if (!def.Editable) parameter->Editable(false);
  return parameter;
}

}  // namespace

// The source's own settings go between the common ones: two of them give NAME, DESCRIPTION, the
// two, then DATASERVER, five in all.
std::vector<ParameterDef> StandardSettings(const std::string& name, const std::string& description,
                                           const std::string& data_server, std::vector<ParameterDef> own) {
  std::vector<ParameterDef> settings{
      {"NAME", cvdlParameterTypeString, Variant(name), Variant(), false},
      {"DESCRIPTION", cvdlParameterTypeString, Variant(description), Variant(), false},
  };
  for (ParameterDef& def : own) settings.push_back(std::move(def));
  settings.push_back({"DATASERVER", cvdlParameterTypeString, Variant(data_server), Variant(), false});
  return settings;
}

// A total below 1 means the length is not known and counts as 100. The division is done in double,
// so 50 of 200 gives 25 rather than an integer quotient of 0. The result is not capped at 100.
std::int32_t ProgressPercent(std::int32_t bytes_read, std::int32_t bytes_total) {
  if (bytes_total < 1) return 100;
  return platform::automation::RoundToLong(static_cast<double>(bytes_read) / bytes_total * 100.0);
}

CDataSourceBase::CDataSourceBase(DataSourceTraits traits)
    : traits_(std::move(traits)), m_Parameters(MakeRef<CParameters>()) {
  // Both handlers hold a bare pointer to this object, so the destructor has to detach them before
  // the object is gone.
  auto create_request = [this] {
    m_Qzr = MakeRef<WinInet>();
    m_Qzr->SetOnStateChanged([this](std::int32_t state) { OnStateChanged(state); });
    m_Qzr->SetOnProgress(
        [this](std::int32_t read, std::int32_t total, float elapsed) { OnProgress(read, total, elapsed); });
  };
  if (traits_.RaisesComponentFailure) {
    try {
      for (const ParameterDef& def : traits_.Settings)
        m_Parameters->Add(MakeParameter(def).get(), Variant(def.Name));
      m_Parameters->LoadValues(Settings(), traits_.Section);
      if (traits_.UsesHttp) create_request();
    } catch (const std::exception&) {
      RaiseComponentFailure("Class_Initialize");
    }
    return;
  }
  // A Step that answers false ends the constructor early, yet the object still exists. It may then
  // lack later parameters and the request object, which is why users of m_Qzr test it for null.
  common::TracedProcedure frame(ErrHandler(), TraceName("Class_Initialize"));
  for (const ParameterDef& def : traits_.Settings) {
    if (!frame.Step([&] { m_Parameters->Add(MakeParameter(def).get(), Variant(def.Name)); })) return;
  }
  if (!frame.Step([&] { m_Parameters->LoadValues(Settings(), traits_.Section); })) return;
  if (traits_.UsesHttp) frame.Step(create_request);
  frame.Exit();
}

// Cancelling and saving have separate try blocks, so a failed cancel does not keep the values from
// being saved. Nothing may escape here: an exception leaving a destructor ends the program.
CDataSourceBase::~CDataSourceBase() {
  try {
    if (m_Qzr) {
      m_Qzr->Cancel();
      m_Qzr->SetOnStateChanged({});
      m_Qzr->SetOnProgress({});
    }
  } catch (...) {
  }
  try {
    m_Parameters->SaveValues(Settings(), traits_.Section);
  } catch (...) {
  }
}

std::string CDataSourceBase::TraceName(const char* member) const {
  return "cvdl." + traits_.ClassName + "." + member;
}

void CDataSourceBase::RaiseComponentFailure(const char* member) const {
  platform::automation::Err().Raise(kSourceComponentFailure, TraceName(member),
                                    traits_.ClassName + " component failure");
}

// Runs a member's body under the error handling the traits choose. In a traced frame the result is
// assigned only when the body completes, so after an error the caller gets the fallback. Members
// with nothing to return pass 0 and return 0, because T must be a real value type.
template <class T, class Body>
T CDataSourceBase::Member(const char* member, T fallback, Body&& body) {
  if (traits_.RaisesComponentFailure) {
    try {
      return body();
    } catch (const std::exception&) {
      RaiseComponentFailure(member);
    }
  }
  common::TracedProcedure frame(ErrHandler(), TraceName(member));
  T result = std::move(fallback);
  frame.Step([&] { result = body(); });
  return frame.Result(std::move(result));
}

std::int32_t CDataSourceBase::PriceDataType() {
  return Member("CDataSource_PriceDataType", std::int32_t{0}, [&] { return traits_.PriceDataType; });
}

// Each call builds a new collection, so a caller that changes it leaves the traits' columns as
// they were.
Ref<CDataFields> CDataSourceBase::DataFields() {
  return Member("CDataSource_DataFields", Ref<CDataFields>(), [&] {
    auto fields = MakeRef<CDataFields>();
    for (const ColumnDef& column : traits_.Columns) {
      auto field = MakeRef<CDataField>();
      field->Name(column.Name);
      field->DataType(column.DataType);
      fields->Add(field.get(), Variant(column.Name));
    }
    return fields;
  });
}

std::string CDataSourceBase::Description() {
  return Member("CDataSource_Description", std::string(), [&] { return traits_.Description; });
}

std::string CDataSourceBase::Name() {
  return Member("CDataSource_Name", std::string(), [&] { return traits_.Name; });
}

// Hands out the source's own collection, not a copy: changes made by the caller are what the
// destructor saves.
Ref<CParameters> CDataSourceBase::Parameters() {
  return Member("CDataSource_Parameters", Ref<CParameters>(), [&] { return m_Parameters; });
}

// The extra reference keeps the object alive if a callback drops the last outside one. It is taken
// only when the object is already counted, since releasing a first reference at the end would
// bring the count back to zero.
void CDataSourceBase::Download(CSession* Session) {
  const Ref<CDataSource> keep = RefCount() > 0 ? Ref<CDataSource>(this) : Ref<CDataSource>();
  if (traits_.RaisesComponentFailure) {
    try {
      if (!Session) platform::automation::RaiseError(errnum::ObjectNotSet);
      call_back_ = Session;
      Fetch(Session);
      if (call_back_) call_back_->DataReady(this);
    } catch (const std::exception&) {
      // Must come before the raise, which leaves the function; otherwise the session would stay
      // attached after the failed download.
      call_back_ = nullptr;
      RaiseComponentFailure("CDataSource_Download");
    }
    call_back_ = nullptr;
    return;
  }
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Download"));
  if (!frame.Step([&] {
        if (!Session) platform::automation::RaiseError(errnum::ObjectNotSet);
        call_back_ = Session;
      }))
    return;
  if (frame.Step([&] {
        // Reached without a session only when the error above was ignored.
        if (!Session) platform::automation::RaiseError(errnum::ObjectNotSet);
        Fetch(Session);
      })) {
    // DataReady is sent only if the step before it let the download go on. Whatever happens here,
    // the session is released below.
    frame.Step([&] {
      if (call_back_) call_back_->DataReady(this);
    });
  }
  call_back_ = nullptr;
  frame.Exit();
}

void CDataSourceBase::Abort() {
  Member("CDataSource_Abort", 0, [&] {
    if (m_Qzr) m_Qzr->Cancel();
    return 0;
  });
}

// There is no search at this level, so a call ends in NotImplemented. The lambda states its return
// type because, having no return statement, it would otherwise be deduced as void and Member could
// not assign it.
std::string CDataSourceBase::Search(CParameters*) {
  return Member("CDataSource_Search", std::string(),
                [&]() -> std::string { platform::automation::RaiseError(errnum::NotImplemented); });
}

// Each session gets parameter objects of its own, made afresh from RequestParameters(), so values
// set in one session do not show in another.
Ref<CSession> CDataSourceBase::CreateSession() {
  return Member("CDataSource_CreateSession", Ref<CSession>(), [&] {
    auto session = MakeRef<CSession>();
    session->DataSource(this);
    const Ref<CParameters> parameters = session->Parameters();
    for (const ParameterDef& def : RequestParameters())
      parameters->Add(MakeParameter(def).get(), Variant(def.Name));
    return session;
  });
}

Ref<CDataSource> CDataSourceBase::Clone() {
  return Member("CDataSource_Clone", Ref<CDataSource>(), [&] { return NewInstance(); });
}

// Status 0 and 200 to 299 give 0, no error. Others are added to the base, held to 16 bits: 404
// gives base + 404, and 70000 gives base + 65535.
std::int32_t HttpStatusError(std::int32_t status) {
  if (status == 0 || (status >= 200 && status <= 299)) return 0;
  return kHttpStatusErrorBase + std::clamp<std::int32_t>(status, 0, 0xFFFF);
}

// The request object is null when the traits do not use HTTP or when the constructor stopped
// early; the caller then gets ObjectNotSet instead of a null reference.
WinInet& CDataSourceBase::Request() {
  if (!m_Qzr) platform::automation::RaiseError(errnum::ObjectNotSet);
  return *m_Qzr;
}

std::string CDataSourceBase::DownloadURL(const std::string& host, const std::string& resource) {
  return DownloadURL(host, resource, {}, {});
}

std::string CDataSourceBase::DownloadURL(const std::string& host, const std::string& resource,
                                         const std::string& user_name, const std::string& password) {
  return RunRequest(host, resource, user_name, password, nullptr);
}

std::string CDataSourceBase::DownloadURLOrRefusal(const std::string& host, const std::string& resource,
                                                  bool& refused) {
  refused = false;
  return RunRequest(host, resource, {}, {}, &refused);
}

// Executes one request, then sends the session a single Done. The text returned is empty unless
// the request succeeded with an accepted status. A null refusal_answers makes a refused status an
// error; otherwise the flag is set instead.
std::string CDataSourceBase::RunRequest(const std::string& host, const std::string& resource,
                                        const std::string& user_name, const std::string& password,
                                        bool* refusal_answers) {
  std::string result;
  bool success = false, timed_out = false;
  std::int32_t refused = 0;
  auto request = [&] {
    WinInet& inet = Request();
    inet.HostName(host);
    inet.Resource(resource);
    inet.UserName(user_name);
    inet.Password(password);
    // The password stays in the request object no longer than the request.
    struct Forget {
      WinInet& inet;
      // Being a destructor, this also runs when Execute throws.
      ~Forget() { inet.Password({}); }
    } forget{inet};
    inet.Execute();
    success = inet.SuccessDone();
    timed_out = inet.TimedOut();
    // A server that answers 404 still counts as success in transport, so the status is checked
    // apart and the body of such an answer is dropped.
    refused = success ? HttpStatusError(inet.StatusCode()) : 0;
    if (success && !refused) result = inet.Response();
  };
  auto report = [&] {
    // A refusal the caller takes as an answer is no failure of the download.
    if (refused && refusal_answers) {
      *refusal_answers = true;
      // With this cleared, and success still true, Done below carries 0.
      refused = 0;
    }
    // The refused status is tested first because success is true in that case too. A request that
    // never completed gives the timeout code or, failing that, the general one.
    if (call_back_)
      call_back_->Done(this, refused     ? refused
                             : success   ? 0
                             : timed_out ? kConnectionTimeout
                                         : kDownloadFailure);
  };
  if (traits_.RaisesComponentFailure) {
    try {
      request();
      report();
    } catch (const std::exception&) {
      RaiseComponentFailure("DownloadURL");
    }
    return result;
  }
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  // The answer of this step is not tested: after a failed request success is still false, so the
  // report carries a failure code.
  frame.Step(request);
  frame.Step(report);
  return frame.Result(result);
}

// Without StartOnceSent, Start goes out whenever StartState is seen. With it, StartState only
// marks a start as pending; wisRequestSent or wisOpenRequestFailed then sends it once, while
// wisSendFailed or wisCancelled drops it. So StartState followed by wisSendFailed sends no Start.
void CDataSourceBase::OnStateChanged(std::int32_t state) {
  Member("m_Qzr_OnStateChanged", 0, [&] {
    if (!call_back_) return 0;
    if (!traits_.StartOnceSent) {
      if (state == traits_.StartState) call_back_->Start(this);
      return 0;
    }
    if (state == traits_.StartState) {
      start_pending_ = true;
    } else if (start_pending_ && (state == wisRequestSent || state == wisOpenRequestFailed)) {
      start_pending_ = false;
      call_back_->Start(this);
    } else if (state == wisSendFailed || state == wisCancelled) {
      start_pending_ = false;
    }
    return 0;
  });
}

void CDataSourceBase::OnProgress(std::int32_t bytes_read, std::int32_t bytes_total, float) {
  Member("m_Qzr_OnProgress", 0, [&] {
    if (call_back_) call_back_->Progress(this, ProgressPercent(bytes_read, bytes_total), ProgressText());
    return 0;
  });
}

// Tables are built on first use and never erased, so the returned pointer stays valid while the
// program runs. The lock covers look-up and building, so two threads cannot build the same one. If
// building throws, the entry stays null and the next call tries again.
const platform::automation::ClassInfo* DataSourceClassInfo(const std::string& class_name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<platform::automation::ClassInfo>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& info = tables[class_name];
  if (!info) info = std::make_unique<platform::automation::ClassInfo>(MakeDataSourceInfo(class_name));
  return info.get();
}

}  // namespace cvdl
