// The Google price history source.
#include "cvdl/sources_web.h"
#include "source_stub.h"

namespace cvdl {

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceGoogleHitorical::Describe() {
  return SourceConstants("CDataSourceGoogleHitorical", "GOOGLEHIST", "Google.Finance. Historical data",
                         "GOOGLEHIST/PARAMETERS", 257, "Google.Finance (historical data)",
                         "Google.Finance (historical data)", "GOOGLE");
}
CDataSourceGoogleHitorical::CDataSourceGoogleHitorical() : DataSourceClass(Describe()) {}
void CDataSourceGoogleHitorical::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
