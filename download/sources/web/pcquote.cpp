// The PCQuote real-time quote source.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/library.h"
#include "cvdl/lomvar.h"
#include "cvdl/source_helpers.h"
#include "cvdl/sources_web.h"
#include "cvdl/wininet.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "source_stub.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// Ends at "FIELDS=" on purpose: Fetch appends the comma-separated field list directly and then
// "&TICKER=", so anything added here must come before "FIELDS=".
constexpr const char* kResource = "/cgi-bin/chartivo.exe?HIDEPACKAGE=1&FORMAT=DECIMAL&PACKAGE=CUSTOM&FIELDS=";
constexpr const char* kSettingsKey = "SOFTWARE\\Wemmo\\Wmvo";

// The record a reply that is no quote leaves in the session.
constexpr std::int32_t kInvalidDataNumber = -1;
constexpr const char* kInvalidDataText = "Invalid data format";

// How AddConverted treats a value: AsReceived stores it untouched, blanks included; the other
// three trim it first. Number and DateTime then try a conversion and fall back to text, while Text
// stores the trimmed string.
enum class Rule { AsReceived, Number, DateTime, Text };

// The requested fields in reply order: the name asked for, the field it yields, its rule.
constexpr struct {
  // Sent in the request. It can differ from the name stored: the first row asks for "TICK" but
  // yields "TICKER".
  const char* requested;
  const char* field;
  Rule rule;
} kFields[] = {
    {"TICK", "TICKER", Rule::AsReceived},
    {"LAST", "LAST", Rule::Number},
    {"NET", "NET", Rule::Number},
    {"TIME", "TIME", Rule::DateTime},
    {"SIZE", "SIZE", Rule::Text},
    {"VOLUME", "VOLUME", Rule::Number},
    {"OPEN", "OPEN", Rule::Number},
    {"HIGH", "HIGH", Rule::Number},
    {"LOW", "LOW", Rule::Number},
    {"CLOSE", "CLOSE", Rule::Number},
    {"BID", "BID", Rule::Number},
    {"ASK", "ASK", Rule::Number},
    {"BIDASKSIZE", "BIDASKSIZE", Rule::Text},
    {"EXCHANGE", "EXCHANGE", Rule::Text},
    {"NAME", "NAME", Rule::Text},
    {"YRHIGH", "YRHIGH", Rule::Number},
    {"YRLOW", "YRLOW", Rule::Number},
    {"DIVFREQ", "DIVFREQ", Rule::Number},
    {"DIVIDEND", "DIVIDEND", Rule::Number},
    {"EARNINGS", "EARNINGS", Rule::Number},
    {"SHARES", "SHARES", Rule::Text},
    {"PERATIO", "PERATIO", Rule::Number},
    {"DIVDATE", "DIVDATE", Rule::Number},
    {"VOLATILITY", "VOLATILITY", Rule::Number},
    {"YIELD", "YIELD", Rule::Text},
    {"STATUS", "STATUS", Rule::Text},
};
// The 26 rows drive the request, the length check in Fetch and the conversion by position, so a
// new row changes all three together. Rows must stay in the order in which the reply lists its
// values.
constexpr std::size_t kFieldCount = std::size(kFields);

// Builds "TICK,LAST,NET,..." in table order. That order is what lets a reply value be matched to
// its row by index alone.
std::string FieldList() {
  std::string list;
  for (const auto& field : kFields) {
    if (!list.empty()) list += ',';
    list += field.requested;
  }
  return list;
}

// Every comma separates; line breaks stay inside the values. The empty reply has no values.
std::vector<std::string_view> SplitValues(std::string_view reply) {
  // The views point into the caller's reply, which must outlive them. Empty values are kept so
  // that positions don't shift: "A,,B" gives "A", "" and "B".
  std::vector<std::string_view> values;
  if (reply.empty()) return values;
  std::size_t from = 0;
  for (std::size_t at = reply.find(','); at != std::string_view::npos; at = reply.find(',', from)) {
    values.push_back(reply.substr(from, at - from));
    from = at + 1;
  }
  // The rest after the last comma is always a value, even when empty: "A," gives two values, and a
  // reply without a comma gives one.
  values.push_back(reply.substr(from));
  return values;
}

// The host can be overridden per user in the registry. A failed read is swallowed and its error
// cleared, so a missing setting ends, like an empty one, in the default host.
std::string HostName() {
  std::string host;
  try {
    host = Lomvar::RegGetValue(platform::system::HKEY_CURRENT_USER, kSettingsKey, kPCQuoteHostValue);
  } catch (...) {
    pa::Err().Clear();
  }
  return host.empty() ? std::string(kPCQuoteDefaultHost) : host;
}

void AddField(CDataFields* fields, const std::string& name, std::int32_t type, const Variant& data) {
  auto field = MakeRef<CDataField>();
  field->Name(name);
  field->DataType(type);
  // An empty variant leaves the field with its name and type but no data assigned; Fetch uses this
  // for the placeholders of a short reply.
  if (!data.IsEmpty()) field->Data(data);
  fields->Add(field.get(), Variant(name));
}

void AddConverted(CDataFields* fields, std::size_t position, std::string_view value) {
  const auto& def = kFields[position];
  if (def.rule == Rule::AsReceived) {
    AddField(fields, def.field, cvdlDataTypeString, Variant(std::string(value)));
    return;
  }
  const std::string trimmed(TrimBlanks(value));
  switch (def.rule) {
    case Rule::Number: {
      // The reply writes decimals with a point, while the parser expects the local separator: with
      // a comma locale "12.5" becomes "12,5" before parsing.
      const std::string text = ReplaceAll(trimmed, ".", DecimalSeparator());
      // Text that doesn't parse, such as "N/A", is kept as a string field instead of failing the
      // quote. A reader must therefore check the field's type and not assume a decimal.
      if (const std::optional<double> number = platform::runtime::ParseNumber(text))
        AddField(fields, def.field, cvdlDataTypeDecimal, Variant(*number));
      else
        AddField(fields, def.field, cvdlDataTypeString, Variant(text));
      break;
    }
    case Rule::DateTime:
      if (const std::optional<double> date = platform::runtime::ParseDate(trimmed))
        AddField(fields, def.field, cvdlDataTypeDate, Variant::Date(*date));
      else
        AddField(fields, def.field, cvdlDataTypeString, Variant(trimmed));
      break;
    // Only Text gets here, since AsReceived has returned above.
    default:
      AddField(fields, def.field, cvdlDataTypeString, Variant(trimmed));
      break;
  }
}

}  // namespace

// Any + Realtime + OptionsByTicker. Not registered by the manager.
DataSourceTraits CDataSourcePCQuote::Describe() {
  DataSourceTraits traits = SourceConstants("CDataSourcePCQuote", "PCQUOTE", "PCQuote", "PCQUOTE/PARAMETERS",
                                            131839, "PCQuote", "PCQuote (realtime)", "PCQUOTE");
  // NewInstance and Fetch look up USER and PASSWORD by these exact names, so a rename has to be
  // made there too.
  ParameterDef user{"USER", cvdlParameterTypeString, Variant(""), Variant(), true};
  ParameterDef password{"PASSWORD", cvdlParameterTypeString, Variant(""), Variant(), true};
  password.Protected = true;
  traits.Settings = StandardSettings("PCQuote", "PCQuote (realtime)", "PCQUOTE", {user, password});
  traits.StartOnceSent = true;
  return traits;
}

CDataSourcePCQuote::CDataSourcePCQuote() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourcePCQuote::RequestParameters() {
  ParameterDef period{"PERIOD", cvdlParameterTypeNumber, Variant("1000"), Variant(), true};
  period.Initial = Variant("0");
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true}, period};
}

// A clone asks with the same account: a timed session downloads through one.
Ref<CDataSource> CDataSourcePCQuote::NewInstance() {
  // The base class makes the clone; only the two account values are then copied over it.
  Ref<CDataSource> clone = DataSourceClass::NewInstance();
  const Ref<CParameters> mine = Parameters();
  const Ref<CParameters> theirs = clone->Parameters();
  for (const char* key : {"USER", "PASSWORD"})
    theirs->Item(Variant(key))->Value(mine->Item(Variant(key))->Value());
  return clone;
}

void CDataSourcePCQuote::Fetch(CSession* Session) {
  const std::string ticker = pa::CStr(Session->Parameters()->Item(Variant("TICKER"))->Value());
  // The symbol is encoded, so that it can never add or replace a field of the request.
  const std::string resource = kResource + FieldList() + "&TICKER=" + EncodeRequestValue(ticker);
  const Ref<CParameters> settings = Parameters();
  const std::string user = pa::CStr(settings->Item(Variant("USER"))->Value());
  const std::string password = pa::CStr(settings->Item(Variant("PASSWORD"))->Value());
  const std::string reply = DownloadURL(HostName(), resource, user, password);
  // A refusal (a wrong account's 401) has told the session already, as a failed transfer has.
  const bool completed = Request().SuccessDone() && !HttpStatusError(Request().StatusCode());

  // The values are views into `reply`, which has to stay alive and unchanged until AddConverted
  // has copied them into strings.
  const std::vector<std::string_view> values = SplitValues(reply);
  auto fields = MakeRef<CDataFields>();
  // Fewer than 26 values is not a quote, and none of the received text is stored. TICKER comes
  // from the request, and each further position received gets an empty field: three values yield
  // TICKER, LAST and NET, an empty reply TICKER alone.
  if (values.size() < kFieldCount) {
    AddField(fields.get(), "TICKER", cvdlDataTypeString, Variant(ticker));
    for (std::size_t i = 1; i < values.size(); ++i)
      AddField(fields.get(), kFields[i].field, cvdlDataTypeString, Variant());
    // A login or error page is no quote; a failed transfer has told the session already.
    if (completed) {
      cvdlSessionError& record = Session->ErrorRecord();
      record.ErrorType = cvdlSessionErrorParsing;
      record.ErrorNumber = kInvalidDataNumber;
      record.ErrorDescription = kInvalidDataText;
    }
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // A value past the last requested field has no name.
      if (i >= kFieldCount) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      // With 27 values the first 26 are converted before the error is raised, but the exception
      // leaves Fetch before the session is given any data.
      AddConverted(fields.get(), i, values[i]);
    }
  }
  auto data = MakeRef<CData>();
  Session->Data(data.get());
  // The whole field set is stored as one value under the item "TICKER", and it contains a field of
  // that same name.
  data->Values()->Item(Variant("TICKER"))->SetValue(Variant(fields));
}

}  // namespace cvdl
