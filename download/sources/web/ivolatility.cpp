// The IVolatility tables source.
#include "cvdl/sources_web.h"
#include "source_stub.h"

namespace cvdl {

// Volatility.
DataSourceTraits CDataSourceIVolatility::Describe() {
  return SourceConstants("CDataSourceIVolatility", "IVOLATILITY", "IVolatility", "IVOLATILITY/PARAMETERS", 8,
                         "IVolatility", "IVolatility", "IVOLATILITY");
}
CDataSourceIVolatility::CDataSourceIVolatility() : DataSourceClass(Describe()) {}
void CDataSourceIVolatility::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
