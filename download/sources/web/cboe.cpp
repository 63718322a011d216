// The CBOE option-chain source.
#include "cvdl/sources_web.h"
#include "source_stub.h"

namespace cvdl {

// Options + OptionsByUnderlying.
DataSourceTraits CDataSourceCBOE::Describe() {
  return SourceConstants("CDataSourceCBOE", "CBOE", "CBOE", "CBOE/PARAMETERS", 65540, "CBOE",
                         "Chicago Board Of Exchange", "CBOE");
}
CDataSourceCBOE::CDataSourceCBOE() : DataSourceClass(Describe()) {}
void CDataSourceCBOE::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
