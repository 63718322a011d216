/*
 * Describes six sources that share one data server and differ in key, settings section, data kinds
 * and captions. Describe calls YahooConstants, which fills in the shared parts and passes the rest
 * to SourceConstants; the constructor then gives the traits to the DataSourceClass base. Describe
 * is evaluated before that base exists and so may not depend on the object. Fetch leaves the
 * session to ReportNotImplemented.
 */
#include "cvdl/sources_yahoo.h"

#include "source_stub.h"

namespace cvdl {

namespace {

// Every Yahoo source shows one caption as both its NAME and DESCRIPTION settings and keeps
// "YAHOO" as its DATASERVER.
DataSourceTraits YahooConstants(const char* class_name, const char* name, const char* description,
                                const char* section, std::int32_t price_data_type, const char* caption) {
  // The caption is passed twice on purpose, once for each of the two settings, so a source whose
  // two captions differ cannot use this helper.
  return SourceConstants(class_name, name, description, section, price_data_type, caption, caption, "YAHOO");
}

}  // namespace

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceYahooHitorical::Describe() {
  return YahooConstants("CDataSourceYahooHitorical", "YAHOOHIST", "Yahoo! Finance. Historical data",
                        "YAHOOHIST/PARAMETERS", 257, "Yahoo! Finance (historical data)");
}
CDataSourceYahooHitorical::CDataSourceYahooHitorical() : DataSourceClass(Describe()) {}
void CDataSourceYahooHitorical::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceYahooOptions::Describe() {
  // 66052 is 65536 + 512 + 4: the options bits of 65540 plus the realtime bit.
  return YahooConstants("CDataSourceYahooOptions", "YAHOOOPTIONS", "Yahoo! Finance (Options)",
                        "YAHOOOPTIONS/PARAMETERS", 66052, "Yahoo! Finance (Options)");
}
CDataSourceYahooOptions::CDataSourceYahooOptions() : DataSourceClass(Describe()) {}
void CDataSourceYahooOptions::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Historical + Dividends.
DataSourceTraits CDataSourceYahooDividends::Describe() {
  // 288 is 256 + 32, the historical bit and the dividends bit.
  return YahooConstants("CDataSourceYahooDividends", "YAHOODIVIDENDS", "Yahoo! Finance. Historical dividends data",
                        "YAHOODIVIDENDS/PARAMETERS", 288, "Yahoo! Finance (historical dividends data)");
}
CDataSourceYahooDividends::CDataSourceYahooDividends() : DataSourceClass(Describe()) {}
void CDataSourceYahooDividends::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Stocks + Indicies + Currency + Realtime. Its section is not formed from its key.
DataSourceTraits CDataSourceYahooRealTime::Describe() {
  // 657 is 512 + 128 + 16 + 1. The section is YAHOORT while the key is YAHOOREALTIME, so code that
  // builds the section name from the key would look in the wrong place.
  return YahooConstants("CDataSourceYahooRealTime", "YAHOOREALTIME", "Yahoo! Finance (realtime)",
                        "YAHOORT/PARAMETERS", 657, "Yahoo! Finance (realtime)");
}
CDataSourceYahooRealTime::CDataSourceYahooRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooECNRealTime::Describe() {
  // Has the same data kinds as the realtime source, 657, so only the key, section and captions
  // tell the two apart.
  return YahooConstants("CDataSourceYahooECNRealTime", "YAHOOECN", "Yahoo! Finance (ecn - real time)",
                        "YAHOOECN/PARAMETERS", 657, "Yahoo! Finance (ecn - real time)");
}
CDataSourceYahooECNRealTime::CDataSourceYahooECNRealTime() : DataSourceClass(Describe()) {}
void CDataSourceYahooECNRealTime::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceYahooSnapShot::Describe() {
  // Also 657: the number does not separate a snapshot from the realtime sources.
  return YahooConstants("CDataSourceYahooSnapShot", "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)",
                        "YAHOOSNAPSHOT/PARAMETERS", 657, "Yahoo! Finance (snapshot)");
}
CDataSourceYahooSnapShot::CDataSourceYahooSnapShot() : DataSourceClass(Describe()) {}
void CDataSourceYahooSnapShot::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
