// The Yahoo history sources: price histories and dividends.
#include "cvdl/sources_yahoo.h"
#include "source_stub.h"
#include "yahoo_common.h"

namespace cvdl {

using yahoo::YahooConstants;

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceYahooHitorical::Describe() {
  return YahooConstants("CDataSourceYahooHitorical", "YAHOOHIST", "Yahoo! Finance. Historical data",
                        "YAHOOHIST/PARAMETERS", 257, "Yahoo! Finance (historical data)");
}
CDataSourceYahooHitorical::CDataSourceYahooHitorical() : DataSourceClass(Describe()) {}
void CDataSourceYahooHitorical::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Historical + Dividends.
DataSourceTraits CDataSourceYahooDividends::Describe() {
  return YahooConstants("CDataSourceYahooDividends", "YAHOODIVIDENDS", "Yahoo! Finance. Historical dividends data",
                        "YAHOODIVIDENDS/PARAMETERS", 288, "Yahoo! Finance (historical dividends data)");
}
CDataSourceYahooDividends::CDataSourceYahooDividends() : DataSourceClass(Describe()) {}
void CDataSourceYahooDividends::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
