#include "cvdl/data_source_base.h"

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

Ref<CParameter> MakeParameter(const ParameterDef& def) {
  auto parameter = MakeRef<CParameter>();
  parameter->Name(def.Name);
  parameter->ParameterType(def.Type);
  parameter->DefaultValue(def.Default);
  if (!def.AvailableValues.IsEmpty()) parameter->AvailableValues(def.AvailableValues);
  parameter->Value(def.Default);
  if (!def.Editable) parameter->Editable(false);
  return parameter;
}

}  // namespace

std::vector<ParameterDef> StandardSettings(const std::string& name, const std::string& description,
                                            const std::string& data_server) {
  return {
      {"NAME", cvdlParameterTypeString, Variant(name), Variant(), false},
      {"DESCRIPTION", cvdlParameterTypeString, Variant(description), Variant(), false},
      {"DATASERVER", cvdlParameterTypeString, Variant(data_server), Variant(), false},
  };
}

std::int32_t ProgressPercent(std::int32_t bytes_read, std::int32_t bytes_total) {
  if (bytes_total < 1) return 100;
  return platform::automation::RoundToLong(static_cast<double>(bytes_read) / bytes_total * 100.0);
}

CDataSourceBase::CDataSourceBase(DataSourceTraits traits)
    : traits_(std::move(traits)), m_Parameters(MakeRef<CParameters>()) {
  common::TracedProcedure frame(ErrHandler(), TraceName("Class_Initialize"));
  for (const ParameterDef& def : traits_.Settings) {
    if (!frame.Step([&] { m_Parameters->Add(MakeParameter(def).get(), Variant(def.Name)); })) return;
  }
  if (!frame.Step([&] { m_Parameters->LoadValues(Settings(), traits_.Section); })) return;
  if (traits_.UsesHttp) {
    frame.Step([&] {
      m_Qzr = MakeRef<WinInet>();
      m_Qzr->SetOnStateChanged([this](std::int32_t state) { OnStateChanged(state); });
      m_Qzr->SetOnProgress([this](std::int32_t read, std::int32_t total, float elapsed) {
        OnProgress(read, total, elapsed);
      });
    });
  }
  frame.Exit();
}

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

std::int32_t CDataSourceBase::PriceDataType() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_PriceDataType"));
  return frame.Result(traits_.PriceDataType);
}

Ref<CDataFields> CDataSourceBase::DataFields() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_DataFields"));
  Ref<CDataFields> result;
  frame.Step([&] {
    auto fields = MakeRef<CDataFields>();
    for (const ColumnDef& column : traits_.Columns) {
      auto field = MakeRef<CDataField>();
      field->Name(column.Name);
      field->DataType(column.DataType);
      fields->Add(field.get(), Variant(column.Name));
    }
    result = fields;
  });
  return frame.Result(result);
}

std::string CDataSourceBase::Description() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Description"));
  return frame.Result(traits_.Description);
}

std::string CDataSourceBase::Name() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Name"));
  return frame.Result(traits_.Name);
}

Ref<CParameters> CDataSourceBase::Parameters() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Parameters"));
  return frame.Result(m_Parameters);
}

void CDataSourceBase::Download(CSession* Session) {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Download"));
  const Ref<CDataSource> keep = RefCount() > 0 ? Ref<CDataSource>(this) : Ref<CDataSource>();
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
    frame.Step([&] {
      if (call_back_) call_back_->DataReady(this);
    });
  }
  call_back_ = nullptr;
  frame.Exit();
}

void CDataSourceBase::Abort() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Abort"));
  frame.Step([&] {
    if (m_Qzr) m_Qzr->Cancel();
  });
  frame.Exit();
}

std::string CDataSourceBase::Search(CParameters*) {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Search"));
  std::string result;
  frame.Step([&] { platform::automation::RaiseError(errnum::NotImplemented); });
  return frame.Result(result);
}

Ref<CSession> CDataSourceBase::CreateSession() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_CreateSession"));
  Ref<CSession> result;
  frame.Step([&] {
    auto session = MakeRef<CSession>();
    session->DataSource(this);
    const Ref<CParameters> parameters = session->Parameters();
    for (const ParameterDef& def : RequestParameters())
      parameters->Add(MakeParameter(def).get(), Variant(def.Name));
    result = session;
  });
  return frame.Result(result);
}

Ref<CDataSource> CDataSourceBase::Clone() {
  common::TracedProcedure frame(ErrHandler(), TraceName("CDataSource_Clone"));
  Ref<CDataSource> result;
  frame.Step([&] { result = NewInstance(); });
  return frame.Result(result);
}

WinInet& CDataSourceBase::Request() {
  if (!m_Qzr) platform::automation::RaiseError(errnum::ObjectNotSet);
  return *m_Qzr;
}

std::string CDataSourceBase::DownloadURL(const std::string& host, const std::string& resource) {
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  std::string result;
  bool success = false;
  frame.Step([&] {
    WinInet& request = Request();
    request.HostName(host);
    request.Resource(resource);
    request.Execute();
    success = request.SuccessDone();
    if (success) result = request.Response();
  });
  frame.Step([&] {
    if (call_back_) call_back_->Done(this, success ? 0 : kDownloadFailure);
  });
  return frame.Result(result);
}

void CDataSourceBase::OnStateChanged(std::int32_t state) {
  common::TracedProcedure frame(ErrHandler(), TraceName("m_Qzr_OnStateChanged"));
  frame.Step([&] {
    if (call_back_ && state == wisConnected) call_back_->Start(this);
  });
  frame.Exit();
}

void CDataSourceBase::OnProgress(std::int32_t bytes_read, std::int32_t bytes_total, float) {
  common::TracedProcedure frame(ErrHandler(), TraceName("m_Qzr_OnProgress"));
  frame.Step([&] {
    if (call_back_) call_back_->Progress(this, ProgressPercent(bytes_read, bytes_total), ProgressText());
  });
  frame.Exit();
}

const platform::automation::ClassInfo* DataSourceClassInfo(const std::string& class_name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<platform::automation::ClassInfo>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& info = tables[class_name];
  if (!info) info = std::make_unique<platform::automation::ClassInfo>(MakeDataSourceInfo(class_name));
  return info.get();
}

}  // namespace cvdl
