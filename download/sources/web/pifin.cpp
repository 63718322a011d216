// The Pifin price history source: daily prices with open interest as tab-separated text.
#include <array>
#include <cmath>
#include <cstdio>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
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

// DATE and the six value columns the source delivers; further columns are read, not kept.
constexpr std::size_t kDelivered = 7;

// "yyyy-mm-dd" of the date's calendar day.
std::string QueryDate(double date) {
  // The time of day is dropped first, so 45356.75 and 45356 query the same day.
  const rt::DateParts d = rt::SplitDate(std::floor(date));
  // Ten characters and the terminator fit for a four-digit year; snprintf cuts a longer text off
  // instead of overrunning the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

}  // namespace

// Commodities + Historical. Registered as "Pifin"; keys compare without regard to case.
DataSourceTraits CDataSourcePifin::Describe() {
  // These names, types and their order repeat what ParseReply puts into its result, so a column
  // changed here has to be changed there too, and in the positions of PifinRow.
  DataSourceTraits traits = SourceConstants("CDataSourcePifin", "Pifin", "PIFIN", "PIFIN/PARAMETERS", 320,
                                            "Pifin", "Pifin (historical data)", "PIFIN");
  traits.StartOnceSent = true;
  traits.Columns = {{"DATE", cvdlDataTypeDate},     {"OPEN", cvdlDataTypeDecimal},
                    {"HIGH", cvdlDataTypeDecimal},  {"LOW", cvdlDataTypeDecimal},
                    {"CLOSE", cvdlDataTypeDecimal}, {"VOLUME", cvdlDataTypeLong},
                    {"OPENINT", cvdlDataTypeLong}};
  return traits;
}

CDataSourcePifin::CDataSourcePifin() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourcePifin::RequestParameters() {
  // One clock reading serves both defaults, so the default period spans exactly 14 days.
  const double now = rt::Now();
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true},
          {"STARTDATE", cvdlParameterTypeDate, Variant::Date(now - 14), Variant(), true},
          {"ENDDATE", cvdlParameterTypeDate, Variant::Date(now), Variant(), true}};
}

// A text that is no number makes PointNumber raise, and the trap turns that into 0. ParseReply
// does not go through here: its row reader leaves such a row out rather than storing a 0.
double CDataSourcePifin::ToNumber(std::string_view text) {
  return web::Trapped(TraceName("ToNumber"), 0.0, [&] { return web::PointNumber(text); });
}

// Has three outcomes that Fetch relies on: null for a reply without the expected header, an empty
// CData when no row is delivered, and otherwise a CData with seven parallel columns of equal
// length.
Ref<CData> CDataSourcePifin::ParseReply(const std::string& reply, const std::string& ticker) {
  const std::vector<std::string_view> lines = web::PifinLines(reply);
  // Reading the first line needs no size check, because PifinLines yields one empty line even for
  // an empty reply.
  if (!web::HasPifinHeader(lines[0])) return {};
  std::vector<std::string_view> fields;
  web::SplitFields(lines[0], '\t', fields);
  // The header's width is the least number of fields a row must have: under an eight-column
  // header, a row of seven fields is left out although only seven are kept.
  const std::size_t columns = fields.size();
  const web::PifinRows read = web::ReadPifinRows(lines, columns);
  const std::size_t n = read.Rows.size();
  // A period without trading days is no failure.
  if (n == 0 && read.LeftOut.Count() == 0) return MakeRef<CData>();
  // Under a header narrower than seven columns the row reader refuses every line that is not
  // blank. Such a reply raises here, while the same header with no rows below it has already
  // returned as an empty period.
  if (columns < kDelivered) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  // Reported before the test for no rows, so a reply whose rows were all left out still leaves a
  // report behind its empty result.
  read.LeftOut.Report("Pifin", ticker);
  if (n == 0) return MakeRef<CData>();

  // At least one row exists from here on, so the inclusive upper bound is never -1.
  const auto upper = static_cast<std::int32_t>(n) - 1;
  SafeArray dates = SafeArray::Vector(0, upper, VarType::Date);
  std::array<SafeArray, kDelivered - 1> values;
  for (SafeArray& column : values) column = SafeArray::Vector(0, upper, VarType::Double);
  for (std::int32_t k = 0; k <= upper; ++k) {
    const web::PifinRow& row = read.Rows[static_cast<std::size_t>(k)];
    dates.Set(k, Variant::Date(row[0]));
    // The date has its own array, so the value columns sit one place lower: row[1], the open, goes
    // to values[0] and row[6], the open interest, to values[5].
    for (std::size_t c = 1; c < kDelivered; ++c) values[c - 1].Set(k, Variant(row[c]));
  }
  auto result = MakeRef<CDataFields>();
  // Takes over the array it is given and files the field under its own name as the key.
  auto add = [&](const char* name, std::int32_t type, SafeArray&& column) {
    auto field = MakeRef<CDataField>();
    field->Name(name);
    field->DataType(type);
    field->Data(Variant(std::move(column)));
    result->Add(field.get(), Variant(name));
  };
  add("DATE", cvdlDataTypeDate, std::move(dates));
  // The entries stand in the order of `values`, which the loop below pairs with them by index.
  static constexpr std::pair<const char*, std::int32_t> kColumns[] = {
      {"OPEN", cvdlDataTypeDecimal},  {"HIGH", cvdlDataTypeDecimal}, {"LOW", cvdlDataTypeDecimal},
      {"CLOSE", cvdlDataTypeDecimal}, {"VOLUME", cvdlDataTypeLong},  {"OPENINT", cvdlDataTypeLong}};
  for (std::size_t c = 0; c < values.size(); ++c)
    add(kColumns[c].first, kColumns[c].second, std::move(values[c]));
  return web::HistoricalData(result);
}

// Builds the query from the session's parameters, downloads the reply and hands the session a data
// object even when nothing could be read. An error raised on the way leaves before that last step.
void CDataSourcePifin::Fetch(CSession* Session) {
  const double start = pa::CDate(web::RequestValue(Session, "StartDate"));
  const double end = pa::CDate(web::RequestValue(Session, "EndDate"));
  const std::string ticker = pa::CStr(web::RequestValue(Session, "Ticker"));
  // The HTTP client encodes nothing after "?", so the ticker is encoded here.
  const std::string resource = "/cgi-bin/pifin/q.php?t=ts&tid=" + EncodeRequestValue(ticker) +
                               "&sd=" + QueryDate(start) + "&ed=" + QueryDate(end);
  const std::string reply = DownloadURL(HostOf(SourceHost::Pifin), resource);
  // Tells a delivered but unreadable reply from a failed one: the transfer must have completed and
  // the status must be no HTTP error.
  const bool transferred = Request().SuccessDone() && !HttpStatusError(Request().StatusCode());
  Ref<CData> data = ParseReply(reply, ticker);
  if (!data) {
    // A failed transfer or a refusal is recorded by the session already.
    if (transferred) web::RecordInvalidData(Session);
    data = MakeRef<CData>();
  }
  Session->Data(data.get());
}

}  // namespace cvdl
