#include "cvdl/source_dde.h"

#include "source_stub.h"

namespace cvdl {

// Any + Historical + Realtime. `Description` is "DDE", the DESCRIPTION setting the long text.
DataSourceTraits CDataSourceDDE::Describe() {
  return SourceConstants("CDataSourceDDE", "DDE", "DDE", "DDE/PARAMETERS", 1023, "DDE", "Dynamic Data Exchange",
                         "DDE", /*uses_http=*/false);
}
CDataSourceDDE::CDataSourceDDE() : DataSourceClass(Describe()) {}
void CDataSourceDDE::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
