// The Yahoo quote sources: real-time quotes, ECN quotes, snapshots and option chains.
#include "cvdl/sources_yahoo.h"
#include "source_stub.h"
#include "yahoo_common.h"

namespace cvdl {

using yahoo::YahooConstants;

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceYahooOptions::Describe() {
  return YahooConstants("CDataSourceYahooOptions", "YAHOOOPTIONS", "Yahoo! Finance (Options)",
                        "YAHOOOPTIONS/PARAMETERS", 66052, "Yahoo! Finance (Options)");
}
CDataSourceYahooOptions::CDataSourceYahooOptions() : DataSourceClass(Describe()) {}
void CDataSourceYahooOptions::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Stocks + Indicies + Currency + Realtime. Its section is not formed from its key.
DataSourceTraits CDataSourceYahooRealTime::Describe() {
  return YahooConstants("CDataSourceYahooRealTime", "YAHOOREALTIME", "Yahoo! Finance (realtime)",
                        "YAHOORT/PARAMETERS", 657, "Yahoo! Finance (realtime)");
}
CDataSourceYahooRealTime::CDataSourceYahooRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooECNRealTime::Describe() {
  return YahooConstants("CDataSourceYahooECNRealTime", "YAHOOECN", "Yahoo! Finance (ecn - real time)",
                        "YAHOOECN/PARAMETERS", 657, "Yahoo! Finance (ecn - real time)");
}
CDataSourceYahooECNRealTime::CDataSourceYahooECNRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooECNRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooSnapShot::Describe() {
  return YahooConstants("CDataSourceYahooSnapShot", "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)",
                        "YAHOOSNAPSHOT/PARAMETERS", 657, "Yahoo! Finance (snapshot)");
}
CDataSourceYahooSnapShot::CDataSourceYahooSnapShot() : DataSourceClass(Describe()) {}
void CDataSourceYahooSnapShot::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
