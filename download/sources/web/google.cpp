// The Google price history source: a daily or weekly price table as comma-separated text.
#include <array>
#include <cmath>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "source_stub.h"
#include "web_common.h"
#include "web_text.h"

namespace cvdl {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;
using pa::VarType;

namespace {

// What the service writes into a page that is no price table.
constexpr std::int32_t kErrorReply = 503;
// Like kErrorReply, this is chosen from the wording of the reply, not from its HTTP status.
constexpr std::int32_t kNotFoundReply = 504;

// QueryGoogleDate indexes this with the month less 1, so the order must stay January to December.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceGoogleHitorical::Describe() {
  DataSourceTraits traits = SourceConstants(
      "CDataSourceGoogleHitorical", "GOOGLEHIST", "Google.Finance. Historical data", "GOOGLEHIST/PARAMETERS",
      257, "Google.Finance (historical data)", "Google.Finance (historical data)", "GOOGLE");
  // VOLUME is described as Decimal but delivered as Long.
  traits.StartOnceSent = true;
  // ParseReply adds fields with these same six names in this order; change both together.
  traits.Columns = {{"DATE", cvdlDataTypeDate},     {"OPEN", cvdlDataTypeDecimal},
                    {"HIGH", cvdlDataTypeDecimal},  {"LOW", cvdlDataTypeDecimal},
                    {"CLOSE", cvdlDataTypeDecimal}, {"VOLUME", cvdlDataTypeDecimal}};
  return traits;
}

CDataSourceGoogleHitorical::CDataSourceGoogleHitorical() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourceGoogleHitorical::RequestParameters() {
  // Read once, so that the two default dates are exactly 14 days apart.
  const double now = rt::Now();
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true},
          {"STARTDATE", cvdlParameterTypeDate, Variant::Date(now - 14), Variant(), true},
          {"ENDDATE", cvdlParameterTypeDate, Variant::Date(now), Variant(), true},
          {"PERIODICITY", cvdlParameterTypeList, Variant("DAILY"),
           Variant(SafeArray::FromValues({Variant("DAILY"), Variant("WEEKLY")})), true}};
}

// Builds text that is already encoded for the query, with "+" for a blank and "%2C" for a comma: 5
// March 2012 becomes "Mar+5%2C+2012". Fetch therefore inserts it as it is; encoding it again would
// spoil it.
std::string CDataSourceGoogleHitorical::QueryGoogleDate(double date) {
  return web::Trapped(TraceName("QueryGoogleDate"), std::string(), [&] {
    // The floor drops the time of day, which the default dates from RequestParameters carry.
    const rt::DateParts d = rt::SplitDate(std::floor(date));
    return std::string(kMonths[d.month - 1]) + "+" + std::to_string(d.day) + "%2C+" + std::to_string(d.year);
  });
}

double CDataSourceGoogleHitorical::FormatGoogleDate(const std::string& text) {
  return web::Trapped(TraceName("FormatGoogleDate"), 0.0, [&] { return web::ParseGoogleDate(text); });
}

std::string CDataSourceGoogleHitorical::GoogleDownloadURL(const std::string& host,
                                                          const std::string& resource, bool& accepted) {
  // Cleared first, so that each way out other than a good reply leaves it false.
  accepted = false;
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  std::string result;
  // Stands until the reply has been judged, so a request that does not succeed is reported with
  // this number.
  std::int32_t number = kDownloadFailure;
  frame.Step([&] {
    WinInet& inet = Request();
    inet.HostName(host);
    inet.Resource(resource);
    inet.Execute();
    if (!inet.SuccessDone()) return;
    // The status is tested before the text, so a refused request keeps its own number whatever its
    // page says.
    if (const std::int32_t refused = HttpStatusError(inet.StatusCode())) {
      number = refused;
      return;
    }
    const std::string& reply = inet.Response();
    // The word is looked for anywhere in the reply and in any case, and before "not found": a page
    // saying "Error: not found" is reported as 503, not 504.
    if (FindNoCase(reply, "error") != std::string::npos) {
      number = kErrorReply;
    } else if (FindNoCase(reply, "not found") != std::string::npos) {
      number = kNotFoundReply;
    } else {
      number = 0;
      result = reply;
      accepted = true;
    }
  });
  // A step of its own, so that Done is also called after the early returns above, which leave only
  // the first lambda. The number is 0 for an accepted reply.
  frame.Step([&] {
    if (CallBack()) CallBack()->Done(this, number);
  });
  return frame.Result(result);
}

// Returns null only when the header is missing, which Fetch records as invalid data; a valid
// header without rows gives an empty CData instead.
Ref<CData> CDataSourceGoogleHitorical::ParseReply(const std::string& reply, const std::string& ticker) {
  if (!web::HasGoogleHeader(reply)) return {};
  const web::GoogleRows read = web::ReadGoogleRows(web::GoogleLines(reply));
  // Comes before the test for no rows, so that lines left out are reported even when none remain.
  read.LeftOut.Report("GOOGLEHIST", ticker);
  // A period without trading days is no failure; nor is a header without the six columns,
  // which holds no rows.
  if (read.Rows.empty()) return MakeRef<CData>();
  // The upper bound is inclusive: 10 rows give 0 to 9. The return above keeps it from becoming -1.
  const auto upper = static_cast<std::int32_t>(read.Rows.size()) - 1;
  SafeArray dates = SafeArray::Vector(0, upper, VarType::Date);
  std::array<SafeArray, 4> prices;
  for (SafeArray& column : prices) column = SafeArray::Vector(0, upper, VarType::Double);
  SafeArray volumes = SafeArray::Vector(0, upper, VarType::Long);
  for (std::int32_t k = 0; k <= upper; ++k) {
    const web::GoogleRow& row = read.Rows[static_cast<std::size_t>(k)];
    dates.Set(k, Variant::Date(row.Date));
    // The index into Prices is also the index into kNames below, so the two must keep the same
    // order: open, high, low, close.
    for (std::size_t c = 0; c < 4; ++c) prices[c].Set(k, Variant(row.Prices[c]));
    volumes.Set(k, Variant(row.Volume));
  }
  auto columns = MakeRef<CDataFields>();
  // Takes over the array, so each column can be added only once and must be filled before this.
  auto add = [&](const char* name, std::int32_t type, SafeArray&& values) {
    auto field = MakeRef<CDataField>();
    field->Name(name);
    field->DataType(type);
    field->Data(Variant(std::move(values)));
    columns->Add(field.get(), Variant(name));
  };
  add("DATE", cvdlDataTypeDate, std::move(dates));
  static constexpr const char* kNames[] = {"OPEN", "HIGH", "LOW", "CLOSE"};
  for (std::size_t c = 0; c < 4; ++c) add(kNames[c], cvdlDataTypeDecimal, std::move(prices[c]));
  add("VOLUME", cvdlDataTypeLong, std::move(volumes));
  return web::HistoricalData(columns);
}

void CDataSourceGoogleHitorical::Fetch(CSession* Session) {
  const std::string ticker = pa::CStr(web::RequestValue(Session, "TICKER"));
  const std::string periodicity = pa::CStr(web::RequestValue(Session, "PERIODICITY"));
  const double start = pa::CDate(web::RequestValue(Session, "STARTDATE"));
  const double end = pa::CDate(web::RequestValue(Session, "ENDDATE"));
  // The periodicity is one of the list's words; encoded all the same, so that no other text
  // can add a field to the query.
  const std::string resource =
      "/finance/historical?q=" + URLEncode(ticker, false) + "&histperiod=" + EncodeRequestValue(periodicity) +
      "&startdate=" + QueryGoogleDate(start) + "&enddate=" + QueryGoogleDate(end) + "&output=csv";
  bool accepted = false;
  const std::string reply = GoogleDownloadURL(HostOf(SourceHost::GoogleHistory), resource, accepted);
  // A failed request or an error page is recorded by the session already; the data stay.
  if (!accepted) return;
  // The reply has passed the checks for error wording, but it may still be no price table; that
  // shows here as null.
  Ref<CData> data = ParseReply(reply, ticker);
  if (!data) {
    web::RecordInvalidData(Session);
    // Replaces the null, so the session receives an empty CData along with the recorded error.
    data = MakeRef<CData>();
  }
  Session->Data(data.get());
}

}  // namespace cvdl
