/*
 * Gives the base data source: neutral answers for its descriptive members and a simulated transfer
 * that needs no network. A session made by CreateSession points back to the source, and its
 * NextTick calls Download, which answers through the session's call-back interface in the order
 * Start, Progress, Done. A failing step there ends the transfer early.
 */
#include "cvdl/cdata_source.h"

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/library.h"
#include "platform/automation/error.h"

namespace cvdl {

using platform::automation::MakeRef;
using platform::automation::Ref;
namespace errnum = platform::automation::errnum;

std::int32_t CDataSource::PriceDataType() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.PriceDataType");
  return frame.Result(std::int32_t{cvdlPriceDataTypeNone});
}

Ref<CDataFields> CDataSource::DataFields() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.DataFields");
  Ref<CDataFields> result;
  frame.Step([&] { result = MakeRef<CDataFields>(); });
  return frame.Result(result);
}

std::string CDataSource::Description() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Description");
  return frame.Result(std::string());
}

std::string CDataSource::Name() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Name");
  return frame.Result(std::string());
}

Ref<CParameters> CDataSource::Parameters() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Parameters");
  // A null reference, not an empty list: callers have to test it before use.
  return frame.Result(Ref<CParameters>());
}

// The test source: a complete, successful transfer without data.
void CDataSource::Download(CSession* Session) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Download");
  // Converting a null session keeps it null, so the test below still works; through the interface,
  // Start(this) reaches the overload that takes the sender.
  IProgressCallBack* call_back = Session;
  if (!frame.Step([&] {
        if (!call_back) platform::automation::RaiseError(errnum::ObjectNotSet);
        call_back->Start(this);
      }))
    return;
  for (std::int32_t percent = 1; percent <= 100; ++percent) {
    if (!frame.Step([&] { call_back->Progress(this, percent, ""); })) return;
  }
  // Zero means success: CSession::Done records an error for other numbers only.
  frame.Step([&] { call_back->Done(this, 0); });
  frame.Exit();
}

void CDataSource::Abort() {}

std::string CDataSource::Search(CParameters*) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Search");
  std::string result;
  frame.Step([&] { platform::automation::RaiseError(errnum::NotImplemented); });
  return frame.Result(result);
}

Ref<CSession> CDataSource::CreateSession() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.CreateSession");
  Ref<CSession> result;
  frame.Step([&] {
    auto session = MakeRef<CSession>();
    session->DataSource(this);
    // Assigned last, so an error in the lines before leaves the result null.
    result = session;
  });
  return frame.Result(result);
}

Ref<CDataSource> CDataSource::Clone() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSource.Clone");
  Ref<CDataSource> result;
  // A plain CDataSource that takes over no state from this one.
  frame.Step([&] { result = MakeRef<CDataSource>(); });
  return frame.Result(result);
}

}  // namespace cvdl
