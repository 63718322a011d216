// The PCQuote real-time quote source.
#include "cvdl/sources_web.h"
#include "source_stub.h"

namespace cvdl {

// Any + Realtime + OptionsByTicker. Not registered by the manager.
DataSourceTraits CDataSourcePCQuote::Describe() {
  return SourceConstants("CDataSourcePCQuote", "PCQUOTE", "PCQuote", "PCQUOTE/PARAMETERS", 131839, "PCQuote",
                         "PCQuote (realtime)", "PCQUOTE");
}
CDataSourcePCQuote::CDataSourcePCQuote() : DataSourceClass(Describe()) {}
void CDataSourcePCQuote::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
