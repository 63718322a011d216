// The Pifin price history source.
#include "cvdl/sources_web.h"
#include "source_stub.h"

namespace cvdl {

// Commodities + Historical. Registered as "Pifin"; keys compare without regard to case.
DataSourceTraits CDataSourcePifin::Describe() {
  return SourceConstants("CDataSourcePifin", "Pifin", "PIFIN", "PIFIN/PARAMETERS", 320, "Pifin",
                         "Pifin (historical data)", "PIFIN");
}
CDataSourcePifin::CDataSourcePifin() : DataSourceClass(Describe()) {}
void CDataSourcePifin::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
