// The Yahoo history sources: price histories and dividends.
#include <algorithm>
#include <array>
#include <utility>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/history_rows.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "cvdl/wininet.h"
#include "history_service.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/random.h"
#include "platform/runtime/strings.h"
#include "yahoo_common.h"

namespace cvdl {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;
using yahoo::YahooConstants;

namespace {

// The dividends sources' chosen host, one for the library.
std::string& DividendsHost() {
  // Created on the first call and kept until the program ends, so all dividends sources read and
  // write the same string. Empty means that no server has been chosen yet, and the next `Fetch`
  // then runs the choice.
  static std::string host;
  return host;
}

// Rows a page of the service holds at most; a full page may have older rows behind it.
constexpr std::size_t kFullPage = 200;

// Gives the value as the session holds it. The callers convert it with `CDate`, `CStr` or `CBool`,
// so a value that does not convert fails there and not here.
Variant RequestValue(CSession* session, const char* name) {
  return session->Parameters()->Item(Variant(name))->Value();
}

// `substr` stops at the end of the text, so a text shorter than `head` compares unequal instead of
// raising.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The lines of a reply without the host's closing comment line.
std::vector<std::string_view> TableLines(const std::string& reply) {
  // The lines are views into `reply`, so the caller must keep that string alive and unchanged
  // while it uses them.
  std::vector<std::string_view> lines = yahoo::ReplyLines(reply);
  // Looks at the last line alone; a line beginning "<!" further up stays in the result.
  if (!lines.empty() && StartsWith(lines.back(), "<!")) lines.pop_back();
  return lines;
}

ParameterDef DateParameter(const char* name, double value) {
  return {name, cvdlParameterTypeDate, Variant::Date(value), Variant(), true};
}

// Runs the server choice and stores its result in `host`; every failure keeps the public host.
template <class ProbeFn, class ScoreFn>
void RunServerChoice(std::string& host, bool& selecting, ProbeFn&& probe, ScoreFn&& score) {
  // While this is set, `ProgressText` of the source gives the host instead of an empty text.
  selecting = true;
  try {
    // Set before the first probe, so that the progress text has a host to show. The chosen server
    // replaces it once `ChooseHistoryHost` has returned.
    host = HostOf(SourceHost::YahooHistory);
    const double now = rt::Now();
    // Built once, so that every server is asked for the same days and their scores can be
    // compared.
    const std::string resource = yahoo::ProbeResource(now);
    // Seeds the generator behind `Rnd`, which decides between servers with equal scores.
    rt::Randomize();
    host = yahoo::ChooseHistoryHost(
        HostOf(SourceHost::YahooHistory), [&](const std::string& server) { return probe(server, resource); },
        score, [] { return rt::Rnd(); });
  } catch (...) {
    // The error ends here: without the clearing, the global error object would still hold it when
    // the download goes on.
    pa::Err().Clear();
    host = HostOf(SourceHost::YahooHistory);
  }
  // Reached after a failure too, since the handler above catches everything and does not raise
  // again.
  selecting = false;
}

using FieldDef = std::pair<const char*, std::int32_t>;

// Builds the result for a request without rows: each column is present with its name and type, but
// its data is Null instead of an array. `N` is deduced from the table passed in, so a column added
// there needs no change here.
template <std::size_t N>
Ref<CDataFields> NullFields(const FieldDef (&columns)[N]) {
  auto fields = MakeRef<CDataFields>();
  for (const auto& [name, type] : columns) {
    auto field = MakeRef<CDataField>();
    field->Name(name);
    field->DataType(type);
    field->Data(Variant::Null());
    fields->Add(field.get(), Variant(name));
  }
  return fields;
}

// Both sources end here, with rows or without. The fields become the one value of the item
// "HISTORICAL", which is marked as not editable, and the session then receives the whole `CData`.
void HandOver(CSession* session, const Ref<CDataFields>& fields) {
  auto data = MakeRef<CData>();
  const Ref<CParameter> item = data->Values()->Item(Variant("HISTORICAL"));
  item->ParameterType(cvdlParameterTypeDataFields);
  item->SetValue(Variant(fields));
  item->Editable(false);
  session->Data(data.get());
}

// The shared routine of the two sources under their own trace names.
std::int32_t TrappedScore(const std::string& trace_name, const std::string& reply) {
  common::TracedProcedure frame(ErrHandler(), trace_name);
  // Lies below -1, the rating of a reply that is no price table, so a scoring that failed ranks
  // behind such a reply.
  std::int32_t result = -2;
  frame.Step([&] {
    // A scoring that fails rates the reply -2 and is nobody's error.
    try {
      result = yahoo::ReplyValidityIndex(reply);
    } catch (...) {
      pa::Err().Clear();
      result = -2;
    }
  });
  return frame.Result(result);
}

// One probe: the reply, or "" when the request failed. Its `Done` says 0 either way: a server
// that does not answer is only ruled out, it is no failure of the download.
std::string Probe(WinInet& request, IProgressCallBack* call_back, pa::Object* caller,
                  const std::string& trace_name, const std::string& host, const std::string& resource) {
  // Works on the request object of the calling source, so host and resource must both be set anew
  // before each `Execute`. A request without success leaves `result` empty, which the server
  // choice takes as a failed probe.
  common::TracedProcedure frame(ErrHandler(), trace_name);
  std::string result;
  frame.Step([&] {
    request.HostName(host);
    request.Resource(resource);
    request.Execute();
    if (request.SuccessDone()) result = request.Response();
  });
  frame.Step([&] {
    if (call_back) call_back->Done(caller, 0);
  });
  return frame.Result(result);
}

}  // namespace

// Makes the next dividends download choose its server again. The host of the price histories is
// kept separately and does not change.
void yahoo::ForgetDividendsHost() { DividendsHost().clear(); }

// ---- price histories ----------------------------------------------------------------------

// Stocks + Historical. `Description` and the NAME setting differ on purpose.
DataSourceTraits CDataSourceYahooHitorical::Describe() {
  DataSourceTraits traits =
      YahooConstants("CDataSourceYahooHitorical", "YAHOOHIST", "Yahoo! Finance. Historical data",
                     "YAHOOHIST/PARAMETERS", 257, "Yahoo! Finance (historical data)");
  traits.Columns = {{"DATE", cvdlDataTypeDate},        {"OPEN", cvdlDataTypeDecimal},
                    {"HIGH", cvdlDataTypeDecimal},     {"LOW", cvdlDataTypeDecimal},
                    {"CLOSE", cvdlDataTypeDecimal},    {"VOLUME", cvdlDataTypeDecimal},
                    {"ADJ.CLOSE", cvdlDataTypeDecimal}};
  return traits;
}

CDataSourceYahooHitorical::CDataSourceYahooHitorical() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourceYahooHitorical::RequestParameters() {
  // Read once, so that the two default dates lie exactly 14 days apart.
  const double now = rt::Now();
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true},
          DateParameter("STARTDATE", now - 14),
          DateParameter("ENDDATE", now),
          {"PERIODICITY", cvdlParameterTypeList, Variant("DAILY"),
           Variant(SafeArray::FromValues({Variant("DAILY"), Variant("WEEKLY"), Variant("MONTHLY")})), true},
          {"ADJUST VALUES", cvdlParameterTypeBool, Variant(pa::CStr(Variant(true))), Variant(), true}};
}

// Gives a text only during the server choice. The host it shows is then the public one, because
// the result is stored after the last probe.
std::string CDataSourceYahooHitorical::ProgressText() { return selecting_ ? history_host_ : std::string(); }

std::int32_t CDataSourceYahooHitorical::YahooReplyValidityIndex(const std::string& reply) {
  return TrappedScore(TraceName("YahooReplyValidityIndex"), reply);
}

// Traced as "DownloadURL", so probes and ordinary downloads carry the same procedure name in the
// trace.
std::string CDataSourceYahooHitorical::ProbeURL(const std::string& host, const std::string& resource) {
  return Probe(Request(), CallBack(), this, TraceName("DownloadURL"), host, resource);
}

void CDataSourceYahooHitorical::SelectYahooInternalServer() {
  RunServerChoice(
      history_host_, selecting_,
      [this](const std::string& host, const std::string& resource) { return ProbeURL(host, resource); },
      [this](const std::string& reply) { return YahooReplyValidityIndex(reply); });
}

void CDataSourceYahooHitorical::Fetch(CSession* Session) {
  // The choice costs several requests, so it runs only while no host is stored; later downloads
  // use the stored one.
  if (history_host_.empty()) SelectYahooInternalServer();
  const double start = pa::CDate(RequestValue(Session, "STARTDATE"));
  const double end = pa::CDate(RequestValue(Session, "ENDDATE"));
  const std::string ticker = pa::CStr(RequestValue(Session, "TICKER"));
  const std::string periodicity = pa::CStr(RequestValue(Session, "PERIODICITY"));
  const bool adjust = pa::CBool(RequestValue(Session, "ADJUST VALUES"));
  // The service takes the periodicity as one small letter: "DAILY" gives "d", "WEEKLY" gives "w"
  // and "MONTHLY" gives "m".
  const std::string letter = rt::LCase(rt::Left(periodicity, 1));
  const std::string decimal = DecimalSeparator();

  using Record = yahoo::PriceRow;
  // The rows of every page, newest first: each page is older than the one before it.
  std::vector<Record> store;
  // Has a meaning only once `store` holds rows; the comparison in the loop tests for that first.
  double store_oldest = 0;
  LeftOutRows left_out;
  double page_end = end;
  // The requests name the start's day, not its time: rows reach the start once they reach that day.
  const double start_day = rt::DateSerial(rt::Year(start), rt::Month(start), rt::Day(start));
  // Walks back from the end date, one page per pass. Each `break` keeps the rows collected so far
  // and goes on to the hand-over, while the `return` for an empty reply leaves the session without
  // a result.
  while (true) {
    const std::string resource = yahoo::HistoryResource(ticker, start, page_end, letter);
    // After the first page a refusal is the service's answer that it holds nothing older.
    bool refused = false;
    const std::string reply = store.empty() ? DownloadURL(history_host_, resource)
                                            : DownloadURLOrRefusal(history_host_, resource, refused);
    // Must come before the test for an empty reply: a refusal that brought no text would otherwise
    // count as a failed request and lose the pages already read.
    if (refused) break;
    if (reply.empty()) return;  // the request failed: no result, whatever came before
    yahoo::PricePage page = yahoo::ReadPricePage(TableLines(reply), decimal);
    if (!page.Table) break;
    // Added before the test for rows, so that a page on which no row could be read still shows up
    // in the report.
    left_out.Add(page.LeftOut);
    if (page.Rows.empty()) break;  // nothing read, so no date to page back from
    // The smallest date is searched for instead of trusting the first row, because the next page's
    // end depends on it.
    double oldest = page.Rows.front()[0];
    for (Record& r : page.Rows) {
      oldest = std::min(oldest, r[0]);
      // Scales the row to its adjusted close. With close 40 and adjusted close 20 the ratio is
      // 0.5: an open of 42 becomes 21, the close becomes 20 and a volume of 1000 becomes 2000. The
      // ratio is taken before the loop changes the close. A close of 0 gives ratio 0, which sets
      // prices and volume to 0 and avoids both divisions by zero.
      if (adjust) {
        const double ratio = r[4] == 0 ? 0 : r[6] / r[4];
        for (std::size_t k = 1; k <= 4; ++k) r[k] *= ratio;
        r[5] = ratio != 0 ? r[5] / ratio : 0;
      }
    }
    // A page that does not reach further back than the one before would be asked for forever.
    if (!store.empty() && !(oldest < store_oldest)) {
      // The callback hears of a failure, yet the rows of the earlier pages are still handed over.
      // This page's rows are dropped, as the loop ends before they are stored.
      if (CallBack()) CallBack()->Done(this, kDownloadFailure);
      break;
    }
    // A page is read oldest first, so it is added backwards to keep the whole store newest first.
    store.insert(store.end(), page.Rows.rbegin(), page.Rows.rend());
    store_oldest = oldest;
    // The day before the oldest row, so that this row is not sent again at the top of the next
    // page.
    page_end = oldest - 1;
    // Counts the rows sent, not those read: a full page of 200 with one unreadable row has 199 in
    // `Rows`, but older rows may still follow.
    if (page.Sent != kFullPage) break;
    // For a start of 14 March 15:00 and an oldest row of 15 March, `page_end` is 14 March 0:00.
    // Compared with the start itself the loop would end and miss the row of the 14th; compared
    // with `start_day` it goes on.
    if (page_end < start_day) break;  // a page ending before the start could hold no row
  }
  left_out.Report("YAHOOHIST", ticker);

  // The order must match `PriceRow`, because the same index `k` picks the name, the type and the
  // value below.
  static const FieldDef kFields[] = {{"DATE", cvdlDataTypeDate},        {"OPEN", cvdlDataTypeDecimal},
                                     {"HIGH", cvdlDataTypeDecimal},     {"LOW", cvdlDataTypeDecimal},
                                     {"CLOSE", cvdlDataTypeDecimal},    {"VOLUME", cvdlDataTypeLong},
                                     {"ADJ.CLOSE", cvdlDataTypeDecimal}};
  // Leaving here also guarantees at least one row below, where the upper bound of the arrays is
  // `count - 1`.
  if (store.empty()) {
    HandOver(Session, NullFields(kFields));
    return;
  }
  const auto count = static_cast<std::int32_t>(store.size());
  auto fields = MakeRef<CDataFields>();
  for (std::size_t k = 0; k < 7; ++k) {
    SafeArray values = SafeArray::Vector(0, count - 1, k == 0 ? pa::VarType::Date : pa::VarType::Double);
    for (std::int32_t j = 0; j < count; ++j) {
      // Turns the store round, so that the result runs oldest first: with three rows, element 0
      // comes from `store[2]`.
      const double x = store[static_cast<std::size_t>(count - 1 - j)][k];
      values.Set(j, k == 0 ? Variant::Date(x) : Variant(x));
    }
    auto field = MakeRef<CDataField>();
    field->Name(kFields[k].first);
    field->DataType(kFields[k].second);
    field->Data(Variant(std::move(values)));
    fields->Add(field.get(), Variant(kFields[k].first));
  }
  HandOver(Session, fields);
}

// ---- dividends ----------------------------------------------------------------------------

// Historical + Dividends.
DataSourceTraits CDataSourceYahooDividends::Describe() {
  DataSourceTraits traits = YahooConstants(
      "CDataSourceYahooDividends", "YAHOODIVIDENDS", "Yahoo! Finance. Historical dividends data",
      "YAHOODIVIDENDS/PARAMETERS", 288, "Yahoo! Finance (historical dividends data)");
  traits.Columns = {{"DATE", cvdlDataTypeDate}, {"DIVIDENDS", cvdlDataTypeDecimal}};
  return traits;
}

CDataSourceYahooDividends::CDataSourceYahooDividends() : DataSourceClass(Describe()) {}

// Refers to the shared string itself, so a caller that keeps the reference also sees a later
// choice or clearing.
const std::string& CDataSourceYahooDividends::HistoryHost() { return DividendsHost(); }

std::vector<ParameterDef> CDataSourceYahooDividends::RequestParameters() {
  const double now = rt::Now();
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true},
          DateParameter("STARTDATE", now - 14),
          DateParameter("ENDDATE", now)};
}

std::string CDataSourceYahooDividends::ProgressText() { return selecting_ ? DividendsHost() : std::string(); }

std::int32_t CDataSourceYahooDividends::YahooReplyValidityIndex(const std::string& reply) {
  return TrappedScore(TraceName("YahooReplyValidityIndex"), reply);
}

std::string CDataSourceYahooDividends::ProbeURL(const std::string& host, const std::string& resource) {
  return Probe(Request(), CallBack(), this, TraceName("DownloadURL"), host, resource);
}

void CDataSourceYahooDividends::SelectYahooInternalServer() {
  RunServerChoice(
      DividendsHost(), selecting_,
      [this](const std::string& host, const std::string& resource) { return ProbeURL(host, resource); },
      [this](const std::string& reply) { return YahooReplyValidityIndex(reply); });
}

void CDataSourceYahooDividends::Fetch(CSession* Session) {
  // The host is shared, so a choice made by one dividends source serves the others until
  // `ForgetDividendsHost` clears it.
  if (DividendsHost().empty()) SelectYahooInternalServer();
  const double start = pa::CDate(RequestValue(Session, "STARTDATE"));
  const double end = pa::CDate(RequestValue(Session, "ENDDATE"));
  const std::string ticker = pa::CStr(RequestValue(Session, "TICKER"));
  // The fixed letter "v" stands where the price histories send their periodicity and asks for
  // dividends. One request covers the whole period; there is no paging.
  const std::string reply = DownloadURL(DividendsHost(), yahoo::HistoryResource(ticker, start, end, "v"));

  yahoo::DividendTable table;  // date and dividend, oldest first
  // An empty reply, a "404 not found" page and a table without readable rows all leave
  // `table.Rows` empty and end in Null columns. The price histories differ: there an empty reply
  // gives no result at all.
  if (!reply.empty()) {
    const std::vector<std::string_view> all = yahoo::ReplyLines(reply);
    // The service can report an unknown ticker as a page whose third line begins with these 13
    // characters. The size is tested first because `all[2]` needs three lines.
    const bool not_found = all.size() > 2 && rt::LCase(all[2].substr(0, 13)) == "404 not found";
    if (!not_found) table = yahoo::ReadDividendRows(TableLines(reply), DecimalSeparator());
  }
  table.LeftOut.Report("YAHOODIVIDENDS", ticker);
  const std::vector<std::pair<double, double>>& rows = table.Rows;
  if (rows.empty()) {
    static const FieldDef kNoDividends[] = {{"DATE", cvdlDataTypeDate}, {"DIVIDENDS", cvdlDataTypeDecimal}};
    HandOver(Session, NullFields(kNoDividends));
    return;
  }
  const auto count = static_cast<std::int32_t>(rows.size());
  SafeArray dates = SafeArray::Vector(0, count - 1, pa::VarType::Date);
  SafeArray amounts = SafeArray::Vector(0, count - 1, pa::VarType::Double);
  // No turning round here: `ReadDividendRows` already gives the rows oldest first.
  for (std::int32_t j = 0; j < count; ++j) {
    const auto& row = rows[static_cast<std::size_t>(j)];
    dates.Set(j, Variant::Date(row.first));
    amounts.Set(j, Variant(row.second));
  }
  auto fields = MakeRef<CDataFields>();
  // Holds pointers, so that the loop can move the arrays out instead of copying them. `dates` and
  // `amounts` must not be read after it.
  const std::pair<const char*, SafeArray*> columns[] = {{"DATE", &dates}, {"DIVIDENDS", &amounts}};
  for (const auto& [name, values] : columns) {
    auto field = MakeRef<CDataField>();
    field->Name(name);
    // Compares addresses, not contents, to tell the date column from the amounts.
    field->DataType(values == &dates ? cvdlDataTypeDate : cvdlDataTypeDecimal);
    field->Data(Variant(std::move(*values)));
    fields->Add(field.get(), Variant(name));
  }
  HandOver(Session, fields);
}

}  // namespace cvdl
