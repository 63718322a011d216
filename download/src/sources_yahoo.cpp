#include "cvdl/sources_yahoo.h"

#include "source_stub.h"

namespace cvdl {

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceYahooHitorical::Describe() {
  return SourceConstants("CDataSourceYahooHitorical", "YAHOOHIST", "Yahoo! Finance. Historical data",
                         "YAHOOHIST/PARAMETERS", 257, "Yahoo! Finance (historical data)",
                         "Yahoo! Finance (historical data)", "YAHOO");
}
CDataSourceYahooHitorical::CDataSourceYahooHitorical() : DataSourceClass(Describe()) {}
void CDataSourceYahooHitorical::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceYahooOptions::Describe() {
  return SourceConstants("CDataSourceYahooOptions", "YAHOOOPTIONS", "Yahoo! Finance (Options)",
                         "YAHOOOPTIONS/PARAMETERS", 66052, "Yahoo! Finance (Options)", "Yahoo! Finance (Options)",
                         "YAHOO");
}
CDataSourceYahooOptions::CDataSourceYahooOptions() : DataSourceClass(Describe()) {}
void CDataSourceYahooOptions::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Historical + Dividends.
DataSourceTraits CDataSourceYahooDividends::Describe() {
  return SourceConstants("CDataSourceYahooDividends", "YAHOODIVIDENDS", "Yahoo! Finance. Historical dividends data",
                         "YAHOODIVIDENDS/PARAMETERS", 288, "Yahoo! Finance (historical dividends data)",
                         "Yahoo! Finance (historical dividends data)", "YAHOO");
}
CDataSourceYahooDividends::CDataSourceYahooDividends() : DataSourceClass(Describe()) {}
void CDataSourceYahooDividends::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Stocks + Indicies + Currency + Realtime. Its section is not formed from its key.
DataSourceTraits CDataSourceYahooRealTime::Describe() {
  return SourceConstants("CDataSourceYahooRealTime", "YAHOOREALTIME", "Yahoo! Finance (realtime)",
                         "YAHOORT/PARAMETERS", 657, "Yahoo! Finance (realtime)", "Yahoo! Finance (realtime)",
                         "YAHOO");
}
CDataSourceYahooRealTime::CDataSourceYahooRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooECNRealTime::Describe() {
  return SourceConstants("CDataSourceYahooECNRealTime", "YAHOOECN", "Yahoo! Finance (ecn - real time)",
                         "YAHOOECN/PARAMETERS", 657, "Yahoo! Finance (ecn - real time)",
                         "Yahoo! Finance (ecn - real time)", "YAHOO");
}
CDataSourceYahooECNRealTime::CDataSourceYahooECNRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooECNRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooSnapShot::Describe() {
  return SourceConstants("CDataSourceYahooSnapShot", "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)",
                         "YAHOOSNAPSHOT/PARAMETERS", 657, "Yahoo! Finance (snapshot)", "Yahoo! Finance (snapshot)",
                         "YAHOO");
}
CDataSourceYahooSnapShot::CDataSourceYahooSnapShot() : DataSourceClass(Describe()) {}
void CDataSourceYahooSnapShot::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
