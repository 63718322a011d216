// The Yahoo quote sources' constants and what they share: real-time quotes, ECN quotes,
// snapshots and option chains. Their downloads are in realtime.cpp, quote_pages.cpp and
// options.cpp.
#include <utility>

#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "quote_source.h"
#include "quote_text.h"
#include "yahoo_common.h"

namespace cvdl {

using platform::automation::Variant;
using yahoo::YahooConstants;

namespace yahoo {

ParameterDef TickerParameter() { return {"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true}; }

// The name looked up here must match the one TickerParameter declares. The text is encoded because
// the real-time source appends it directly to its query string.
std::string RequestTicker(CSession* session) {
  return EncodeRequestValue(
      platform::automation::CStr(session->Parameters()->Item(Variant("TICKER"))->Value()));
}

// The host, resource and timeout must be set before Execute, and the outcome is read only after
// it. Page stays empty when the request failed, while Status is filled in either way.
PageReply GetPage(WinInet& request, const std::string& resource, std::int32_t timeout_seconds) {
  request.HostName(HostOf(SourceHost::YahooQuote));
  request.Resource(resource);
  if (timeout_seconds > 0) request.TimeoutSek(timeout_seconds);
  request.Execute();
  PageReply reply;
  reply.Success = request.SuccessDone();
  reply.Status = request.StatusCode();
  if (reply.Success) reply.Page = request.Response();
  return reply;
}

// The checks run from the outside in: a failed request first, then the server's status, then the
// text of the page. A reply that passes all three keeps its page and gives 0.
std::int32_t RefusePage(PageReply& reply, std::string_view refusal, std::int32_t number) {
  if (!reply.Success) return kDownloadFailure;
  if (const std::int32_t refused = HttpStatusError(reply.Status)) {
    reply.Page.clear();
    return refused;
  }
  if (FindNoCase(reply.Page, refusal) == npos) return 0;
  // The page is emptied so that a refusal text cannot be parsed as quotes later.
  reply.Page.clear();
  return number;
}

}  // namespace yahoo

// Options + Realtime + OptionsByUnderlying. Its pages count from the opened Internet session.
DataSourceTraits CDataSourceYahooOptions::Describe() {
  // YahooConstants fills the traits first, and StartState is then overwritten, so the order of
  // these two steps matters.
  DataSourceTraits traits =
      YahooConstants("CDataSourceYahooOptions", "YAHOOOPTIONS", "Yahoo! Finance (Options)",
                     "YAHOOOPTIONS/PARAMETERS", 66052, "Yahoo! Finance (Options)");
  traits.StartState = wisSessionOpened;
  return traits;
}
// Describe runs before the base class is constructed, so it must not depend on any state of the
// object.
CDataSourceYahooOptions::CDataSourceYahooOptions() : DataSourceClass(Describe()) {}
std::vector<ParameterDef> CDataSourceYahooOptions::RequestParameters() { return {yahoo::TickerParameter()}; }

// Stocks + Indicies + Currency + Realtime. Its section is not formed from its key.
DataSourceTraits CDataSourceYahooRealTime::Describe() {
  return YahooConstants("CDataSourceYahooRealTime", "YAHOOREALTIME", "Yahoo! Finance (realtime)",
                        "YAHOORT/PARAMETERS", 657, "Yahoo! Finance (realtime)");
}
CDataSourceYahooRealTime::CDataSourceYahooRealTime() : DataSourceClass(Describe()) {}
std::vector<ParameterDef> CDataSourceYahooRealTime::RequestParameters() { return {yahoo::TickerParameter()}; }

// The number 657 is the same as for the real-time and snapshot sources; only the option source
// passes another.
DataSourceTraits CDataSourceYahooECNRealTime::Describe() {
  return YahooConstants("CDataSourceYahooECNRealTime", "YAHOOECN", "Yahoo! Finance (ecn - real time)",
                        "YAHOOECN/PARAMETERS", 657, "Yahoo! Finance (ecn - real time)");
}
CDataSourceYahooECNRealTime::CDataSourceYahooECNRealTime() : DataSourceClass(Describe()) {}
std::vector<ParameterDef> CDataSourceYahooECNRealTime::RequestParameters() {
  return {yahoo::TickerParameter()};
}

// Here the section is the key followed by "/PARAMETERS", unlike that of the real-time source.
DataSourceTraits CDataSourceYahooSnapShot::Describe() {
  return YahooConstants("CDataSourceYahooSnapShot", "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)",
                        "YAHOOSNAPSHOT/PARAMETERS", 657, "Yahoo! Finance (snapshot)");
}
CDataSourceYahooSnapShot::CDataSourceYahooSnapShot() : DataSourceClass(Describe()) {}
std::vector<ParameterDef> CDataSourceYahooSnapShot::RequestParameters() { return {yahoo::TickerParameter()}; }

}  // namespace cvdl
