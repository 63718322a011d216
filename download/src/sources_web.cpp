/*
 * Describes five unrelated quote sources, each by one direct call to SourceConstants, because they
 * share no caption or server name that a helper could fill in. The traits go from Describe through
 * the constructor into the DataSourceClass base, so Describe must work without an object. Fetch
 * passes its session on to ReportNotImplemented.
 */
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

// Options + OptionsByUnderlying.
DataSourceTraits CDataSourceCBOE::Describe() {
  // 65540 is 65536 + 4, so it lacks the 512 that marks realtime sources. The short and the long
  // caption differ here.
  return SourceConstants("CDataSourceCBOE", "CBOE", "CBOE", "CBOE/PARAMETERS", 65540, "CBOE",
                         "Chicago Board Of Exchange", "CBOE");
}
CDataSourceCBOE::CDataSourceCBOE() : DataSourceClass(Describe()) {}
void CDataSourceCBOE::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Commodities + Historical. Registered as "Pifin"; keys compare without regard to case.
DataSourceTraits CDataSourcePifin::Describe() {
  // 320 is 256 + 64, where 256 is the historical bit also found in 257.
  return SourceConstants("CDataSourcePifin", "Pifin", "PIFIN", "PIFIN/PARAMETERS", 320, "Pifin",
                         "Pifin (historical data)", "PIFIN");
}
CDataSourcePifin::CDataSourcePifin() : DataSourceClass(Describe()) {}
void CDataSourcePifin::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Volatility.
DataSourceTraits CDataSourceIVolatility::Describe() {
  return SourceConstants("CDataSourceIVolatility", "IVOLATILITY", "IVolatility", "IVOLATILITY/PARAMETERS", 8,
                         "IVolatility", "IVolatility", "IVOLATILITY");
}
CDataSourceIVolatility::CDataSourceIVolatility() : DataSourceClass(Describe()) {}
void CDataSourceIVolatility::Fetch(CSession* Session) { ReportNotImplemented(Session); }

// Any + Realtime + OptionsByTicker. Not registered by the manager.
DataSourceTraits CDataSourcePCQuote::Describe() {
  // 131839 is 131072 + 512 + 255; the 255 sets all eight low bits, which is how one number covers
  // any kind of instrument.
  return SourceConstants("CDataSourcePCQuote", "PCQUOTE", "PCQuote", "PCQUOTE/PARAMETERS", 131839, "PCQuote",
                         "PCQuote (realtime)", "PCQUOTE");
}
CDataSourcePCQuote::CDataSourcePCQuote() : DataSourceClass(Describe()) {}
void CDataSourcePCQuote::Fetch(CSession* Session) { ReportNotImplemented(Session); }

}  // namespace cvdl
