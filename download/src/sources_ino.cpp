/*
 * Builds four data source classes for one quote service that differ only in their constants. A
 * constructor passes the result of Describe to its DataSourceClass base, and Describe gets the
 * full set of traits from InoConstants. Because Describe runs before the base is built, it must
 * not use object state. Fetch only hands its session to ReportNotImplemented.
 */
#include "cvdl/sources_ino.h"

#include <string>

#include "source_stub.h"

namespace cvdl {

namespace {

// The captions begin with the quote service's name.
const std::string kService = "INO";

DataSourceTraits InoConstants(const char* class_name, const char* name, const std::string& words,
                              std::int32_t price_data_type) {
  // "Exchanges" becomes "INO Exchanges", which serves as description and as both captions.
  // kService is built at start-up, so no static initializer of another source file may call
  // Describe.
  const std::string caption = kService + " " + words;
  return SourceConstants(class_name, name, caption, std::string(name) + "/PARAMETERS", price_data_type,
                         caption, caption, "INO");
}

}  // namespace

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceINOExchanges::Describe() {
  return InoConstants("CDataSourceINOExchanges", "INOEXCHANGES", "Exchanges", 66052);
}
CDataSourceINOExchanges::CDataSourceINOExchanges() : DataSourceClass(Describe()) {}
void CDataSourceINOExchanges::Fetch(CSession* Session) { ReportNotImplemented(Session); }

DataSourceTraits CDataSourceINOOptions::Describe() {
  return InoConstants("CDataSourceINOOptions", "INOOPTIONS", "Options", 66052);
}
CDataSourceINOOptions::CDataSourceINOOptions() : DataSourceClass(Describe()) {}
void CDataSourceINOOptions::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Stocks + Futures + Indicies + Currency + Realtime.
DataSourceTraits CDataSourceINOSnapShot::Describe() {
  // 659 is 512 + 128 + 16 + 2 + 1, one bit for each kind listed above.
  return InoConstants("CDataSourceINOSnapShot", "INOSNAPSHOT", "Snapshot price", 659);
}
CDataSourceINOSnapShot::CDataSourceINOSnapShot() : DataSourceClass(Describe()) {}
void CDataSourceINOSnapShot::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Commodities + Realtime.
DataSourceTraits CDataSourceINOFuturesList::Describe() {
  return InoConstants("CDataSourceINOFuturesList", "INOFUTURESLIST", "Futures list", 576);
}
CDataSourceINOFuturesList::CDataSourceINOFuturesList() : DataSourceClass(Describe()) {}
void CDataSourceINOFuturesList::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
