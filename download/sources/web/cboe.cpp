// The CBOE option-chain source: posts the quote-table download form of the exchange's delayed
// quotes page and reads the comma-separated table it answers with.
#include <array>

#include "cboe_form_state.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "cvdl/version_check.h"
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

constexpr const char kResource[] = "/DelayedQuote/QuoteTableDownload.aspx";
constexpr const char kAcceptedType[] = "application/x-unknown";
// Two-digit expiry years below this are 20xx, the others 19xx.
constexpr int kExpiryCenturyPivot = 32;
// A data line holds a call (fields 0 to 6) and a put (7 to 13).
constexpr std::size_t kLineFields = 14;

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1 to 12 for an exact month abbreviation, 0 for none.
int MonthOf(std::string_view text) {
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (text == kMonths[i]) return static_cast<int>(i) + 1;
  return 0;
}

// Mid(text, start, length) with `start` counted from 1.
std::string_view Mid(std::string_view text, std::size_t start, std::size_t length = std::string_view::npos) {
  if (start - 1 >= text.size()) return {};
  return text.substr(start - 1, length);
}

void AddPostParam(std::string& body, std::string_view name, std::string_view value) {
  if (!body.empty()) body += '&';
  body.append(name);
  body += '=';
  body.append(value);
}

// The columns of one side of the table.
// The four price columns hold Variants, so that a price the table writes as "NaN" or "Inf" can
// stay empty.
constexpr std::size_t kPriceColumns = 4;

struct Side {
  explicit Side(std::int32_t n)
      : ticker(SafeArray::Vector(0, n - 1, VarType::String)),
        expiration(SafeArray::Vector(0, n - 1, VarType::Date)),
        strike(SafeArray::Vector(0, n - 1, VarType::Double)) {
    for (std::size_t c = 0; c < numbers.size(); ++c)
      numbers[c] = SafeArray::Vector(0, n - 1, c < kPriceColumns ? VarType::Variant : VarType::Double);
  }
  SafeArray ticker, expiration, strike;
  std::array<SafeArray, 6> numbers;  // LAST, NET, BID, ASK, VOLUME, OPENINT
};

// The table's texts for a price it does not have: read as 0 they would show a price of 0.
bool NoPriceText(std::string_view text) {
  std::string t(TrimBlanks(text));
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t == "nan" || t == "inf" || t == "+inf" || t == "-inf";
}

}  // namespace

// Options + OptionsByUnderlying.
DataSourceTraits CDataSourceCBOE::Describe() {
  DataSourceTraits traits = SourceConstants("CDataSourceCBOE", "CBOE", "CBOE", "CBOE/PARAMETERS", 65540,
                                            "CBOE", "Chicago Board Of Exchange", "CBOE");
  traits.StartOnceSent = true;
  return traits;
}

CDataSourceCBOE::CDataSourceCBOE() : DataSourceClass(Describe()) {}

Ref<CDataFields> CDataSourceCBOE::DataFields() { return {}; }

std::vector<ParameterDef> CDataSourceCBOE::RequestParameters() {
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true}};
}

std::string CDataSourceCBOE::BuildPostQuery(const std::string& ticker) {
  std::string body;
  body.reserve(sizeof web::kCboeFormState + 1024 + ticker.size() * 3);
  AddPostParam(body, "__EVENTTARGET", "");
  AddPostParam(body, "__EVENTARGUMENT", "");
  AddPostParam(body, "__VIEWSTATE", web::kCboeFormState);
  AddPostParam(body, "ReturnURL", "");
  AddPostParam(body, "Command", "login");
  AddPostParam(body, "txtUserId", "");
  AddPostParam(body, "txtPassword", "");
  AddPostParam(body, "chkSaveMe", "on");
  for (const char* name : {"txtRegFirst", "txtRegLast", "txtRegEmailAddr", "txtRegEmailConfirm",
                           "txtRegUserId", "txtRegBirthYear", "txtRegPassword", "txtRegPasswordConfirm"})
    AddPostParam(body, name, "");
  AddPostParam(body, "cbOptIn1", "on");
  AddPostParam(body, "cboxSaveInfo", "on");
  for (const char* name : {"txtMessageSE", "txtYourNameAI", "txtYourEmailAI", "txtMessageAI"})
    AddPostParam(body, name, "");
  AddPostParam(body, "ctl00%24ctl00%24AllContent%24ucHeader%24CBOEHeaderQuoteBox%24txtHeaderQuote", "");
  AddPostParam(body, "ctl00%24ctl00%24AllContent%24ucHeader%24CBOEHeaderSearchBox%24txtHeaderSearch", "");
  // The ticker is the one value from outside: encoded, so that it can never add or override
  // a field of the form.
  AddPostParam(body, "ctl00%24ctl00%24AllContent%24ContentMain%24QuoteTableDownloadCtl1%24txtTicker",
               EncodeRequestValue(ticker));
  AddPostParam(body, "ctl00%24ctl00%24AllContent%24ContentMain%24QuoteTableDownloadCtl1%24cmdSubmit",
               "DownloadGET /DelayedQuote/QuoteData.dat HTTP/1.1");
  return body;
}

double CDataSourceCBOE::ToNumber(std::string_view text) {
  return web::Trapped(TraceName("ToNumber"), 0.0, [&] {
    double value = 0;
    return web::ReadPointNumber(text, value) ? value : 0.0;
  });
}

Variant CDataSourceCBOE::PriceOf(std::string_view text) {
  return NoPriceText(text) ? Variant() : Variant(ToNumber(text));
}

double CDataSourceCBOE::ConvertCBOEDate(const std::string& text) {
  return web::Trapped(TraceName("ConvertCBOEDate"), 0.0, [&] {
    const int month = MonthOf(Mid(text, 1, 3));
    const int day = web::WholeNumber(Mid(text, 5, 2));
    const int year = web::WholeNumber(Mid(text, 8, 4));
    // Month 0 is December of the year before; days past the month's end run on.
    return rt::DateSerial(year, month, day);
  });
}

double CDataSourceCBOE::ExpireDateToDate(const std::string& text) {
  return web::Trapped(TraceName("ExpireDateToDate"), 0.0, [&] {
    int month = MonthOf(Mid(text, 4, 3));
    if (month == 0) month = 12;
    const int two_digits = web::WholeNumber(Mid(text, 1, 2));
    const int year = (two_digits < kExpiryCenturyPivot ? 2000 : 1900) + two_digits;
    return rt::DateSerial(year, month, 1);
  });
}

double CDataSourceCBOE::GetStrike(std::string_view text) {
  return web::Trapped(TraceName("GetStrike"), 0.0, [&] {
    double value = 0;
    return web::ReadPointNumber(text.substr(0, text.find(' ')), value) ? value : 0.0;
  });
}

std::string CDataSourceCBOE::GetTicker(std::string_view text) {
  return web::Trapped(TraceName("GetTicker"), std::string(), [&] {
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return std::string();
    // A ")" before the "(" leaves no text between them.
    if (close < open) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    return std::string(text.substr(open + 1, close - open - 1));
  });
}

Ref<CData> CDataSourceCBOE::ParseReply(const std::string& reply) {
  const std::vector<std::string_view> lines = web::CboeLines(reply);
  if (lines.size() < 4) return {};
  const auto n = static_cast<std::int32_t>(lines.size() - 3);
  auto data = MakeRef<CData>();

  std::vector<std::string_view> fields;
  web::SplitFields(lines[0], ',', fields);
  if (fields.size() < 3) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  auto quote = MakeRef<CDataFields>();
  AddDataField(quote.get(), "TICKER", Variant(fields[0]));
  AddDataField(quote.get(), "PRICE", PriceOf(fields[1]));
  AddDataField(quote.get(), "NET", PriceOf(fields[2]));
  web::SplitFields(lines[1], ',', fields);
  if (fields.empty()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  AddDataField(quote.get(), "DATE", Variant::Date(ConvertCBOEDate(std::string(fields[0]))));
  if (fields.size() >= 3) AddDataField(quote.get(), "BID", PriceOf(fields[2]));
  if (fields.size() >= 5) AddDataField(quote.get(), "ASK", PriceOf(fields[4]));
  if (fields.size() >= 7) AddDataField(quote.get(), "SIZE", Variant(fields[6]));
  if (fields.size() >= 9) AddDataField(quote.get(), "VOLUME", Variant(ToNumber(fields[8])));
  data->Values()->Item(Variant("TICKER"))->SetValue(Variant(quote));

  Side calls(n), puts(n);
  auto fill = [&](Side& side, std::int32_t k, const std::string_view* f) {
    const std::string_view description = f[0];
    const std::string_view rest = Mid(description, 8);
    side.ticker.Set(k, Variant(GetTicker(rest)));
    side.expiration.Set(k,
                        Variant::Date(ThirdFriday(ExpireDateToDate(std::string(description.substr(0, 6))))));
    side.strike.Set(k, Variant(GetStrike(rest)));
    for (std::size_t c = 0; c < 6; ++c)
      side.numbers[c].Set(k, c < kPriceColumns ? PriceOf(f[c + 1]) : Variant(ToNumber(f[c + 1])));
  };
  for (std::size_t i = 3; i < lines.size(); ++i) {
    web::SplitFields(lines[i], ',', fields);
    if (fields.size() < kLineFields) break;  // a short line ends the table
    const auto k = static_cast<std::int32_t>(i - 3);
    // A side holds an option only when its description holds anything but spaces: a blank
    // one is no option, as an empty one, not an expiry that cannot be read.
    auto holds = [](std::string_view description) {
      return description.find_first_not_of(' ') != std::string_view::npos;
    };
    if (holds(fields[0])) fill(calls, k, &fields[0]);
    if (holds(fields[7])) fill(puts, k, &fields[7]);
  }
  auto item = [&](const char* key, Side& side) {
    auto columns = MakeRef<CDataFields>();
    AddDataField(columns.get(), "TICKER", Variant(std::move(side.ticker)));
    AddDataField(columns.get(), "EXPIRATION", Variant(std::move(side.expiration)));
    AddDataField(columns.get(), "STRIKE", Variant(std::move(side.strike)));
    static constexpr const char* kNames[] = {"LAST", "NET", "BID", "ASK", "VOLUME", "OPENINT"};
    for (std::size_t c = 0; c < 6; ++c)
      AddDataField(columns.get(), kNames[c], Variant(std::move(side.numbers[c])));
    data->Values()->Item(Variant(key))->SetValue(Variant(columns));
  };
  item("CALLS", calls);
  item("PUTS", puts);
  return data;
}

void CDataSourceCBOE::Fetch(CSession* Session) {
  WinInet& inet = Request();
  inet.HostName(HostOf(SourceHost::Cboe));
  inet.Port(80);
  inet.Resource(kResource);
  inet.Method("POST");
  inet.PostQuery(BuildPostQuery(pa::CStr(web::RequestValue(Session, "TICKER"))));
  inet.AgentName("Mozilla/4.0");
  inet.Referer(kResource);
  inet.TimeoutSek(300);
  inet.Execute();

  bool accepted = false;
  m_sReply.clear();
  const std::int32_t refused = inet.SuccessDone() ? HttpStatusError(inet.StatusCode()) : 0;
  if (refused) {
    // An error page is no quote table, whatever its type.
    if (CallBack()) CallBack()->Done(this, refused);
  } else if (inet.SuccessDone()) {
    std::string type = inet.ContentType().substr(0, 21);
    for (char& c : type)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (type == kAcceptedType) {
      m_sReply = inet.Response();
      accepted = true;
    } else {
      web::RecordInvalidData(Session);
      Session->ErrorRecord().NewVersionAvailable = CheckVersionOnServer();
    }
    if (CallBack()) CallBack()->Done(this, 0);
  } else if (CallBack()) {
    CallBack()->Done(this, inet.TimedOut() ? kConnectionTimeout : kDownloadFailure);
  }

  Ref<CData> data;
  if (accepted) {
    data = ParseReply(m_sReply);
    if (data) {
      cvdlSessionError& record = Session->ErrorRecord();
      record.ErrorType = cvdlSessionErrorNone;
      record.ErrorNumber = 0;
    } else {
      // Too short to be a quote table: no quote line, no data line.
      web::RecordInvalidData(Session);
    }
  }
  Session->Data(data ? data.get() : MakeRef<CData>().get());
}

}  // namespace cvdl
