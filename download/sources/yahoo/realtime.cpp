// YAHOOREALTIME: the current quote of one ticker as a comma-separated record; one field per
// value, named and typed by its place in the record.
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "quote_source.h"
#include "quote_text.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// The values the request asks for: symbol, last trade, its date and time, change, change in
// percent, open, high, low, volume, bid, ask, P/E, target, 52-week range, market cap, day's
// range, EPS, previous close, name, exchange.
constexpr const char* kQuoteResource = "/d/quotes.csv?f=sl1d1t1c1p2ohgvb3b2rt8wj1mepnx&e=.csv&s=";

enum class Rule { Text, Number, Percent, Date, Time, None };

// The fields by place in the record. Stored workbooks look the exchange up under PREVIOUS
// CLOSE, the name the 21st value has always had; a 22nd value is named but not read.
constexpr struct {
  const char* name;
  Rule rule;
} kFields[] = {
    {"TICKER", Rule::Text},         {"LAST TRADE", Rule::Number},
    {"TRADE DATE", Rule::Date},     {"TRADE TIME", Rule::Time},
    {"CHANGE", Rule::Number},       {"CHANGE%", Rule::Percent},
    {"OPEN", Rule::Number},         {"HIGH", Rule::Number},
    {"LOW", Rule::Number},          {"VOLUME", Rule::Number},
    {"BID", Rule::Number},          {"ASK", Rule::Number},
    {"P/E", Rule::Number},          {"1YR TARGET PRICE", Rule::Number},
    {"52WK RANGE", Rule::Text},     {"MARKET CAP", Rule::Text},
    {"DAY'S RANGE", Rule::Text},    {"EPS", Rule::Number},
    {"PREV CLOSE", Rule::Number},   {"NAME", Rule::Text},
    {"PREVIOUS CLOSE", Rule::Text}, {"STOCK EXCHANGE", Rule::None},
};

std::vector<std::string_view> SplitAt(std::string_view text, char delimiter) {
  std::vector<std::string_view> parts;
  std::size_t p = 0;
  for (std::size_t q = text.find(delimiter); q != std::string_view::npos; q = text.find(delimiter, p)) {
    parts.push_back(text.substr(p, q - p));
    p = q + 1;
  }
  parts.push_back(text.substr(p));
  return parts;
}

std::int16_t IntegerOf(std::string_view text) { return pa::CInt(Variant(std::string(text))); }

}  // namespace

void CDataSourceYahooRealTime::Fetch(CSession* Session) {
  const std::string reply =
      DownloadURL(HostOf(SourceHost::YahooQuote), kQuoteResource + yahoo::RequestTicker(Session));
  bool no_quote = false;
  const Ref<CData> data = ParseReply(reply, no_quote);
  Session->Data(data.get());
  if (no_quote && CallBack()) CallBack()->Done(this, 5);
}

Ref<CData> CDataSourceYahooRealTime::ParseReply(const std::string& reply, bool& no_quote) {
  no_quote = false;
  const std::vector<std::string> values = yahoo::SplitQuoteRecord(reply);
  if (values.size() > std::size(kFields)) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  const double no_quote_date = platform::runtime::DateSerial(1970, 1, 1);
  auto fields = MakeRef<CDataFields>();
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto field = MakeRef<CDataField>();
    field->Name(kFields[i].name);
    const std::string value(yahoo::TrimBlanks(values[i]));
    if (yahoo::EqualNoCase(value, "n/a")) {
      field->DataType(cvdlDataTypeString);
      field->Data(Variant());
    } else {
      switch (kFields[i].rule) {
        case Rule::Text:
          field->DataType(cvdlDataTypeString);
          field->Data(Variant(value));
          break;
        case Rule::Number: {
          const double number = yahoo::ToNumber(value);
          if (i == 1 && number == 0) {  // no trade yet
            field->DataType(cvdlDataTypeString);
            field->Data(Variant());
          } else {
            field->DataType(cvdlDataTypeDecimal);
            field->Data(Variant(number));
          }
          break;
        }
        case Rule::Percent:
          field->DataType(cvdlDataTypeDecimal);
          field->Data(
              Variant(yahoo::ToNumber(yahoo::ReplaceAll(yahoo::ReplaceAll(value, "%", ""), "\"", ""))));
          break;
        case Rule::Date: {
          const double date = ToDate(value);
          field->DataType(cvdlDataTypeDate);
          field->Data(Variant::Date(date));
          if (date == no_quote_date) no_quote = true;
          break;
        }
        case Rule::Time:
          field->DataType(cvdlDataTypeDate);
          field->Data(Variant::Date(ToTime(value)));
          break;
        case Rule::None:
          break;
      }
    }
    fields->Add(field.get(), Variant(kFields[i].name));
  }
  auto data = MakeRef<CData>();
  const Ref<CParameter> item = data->Values()->Item(Variant("TICKER"));
  item->SetValue(no_quote ? Variant::Nothing() : Variant(fields));
  return data;
}

// Dates come as month/day/year ("3/14/2008"); months and days out of range roll over.
double CDataSourceYahooRealTime::ToDate(const std::string& text) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ToDate"));
  double result = 0;
  frame.Step([&] {
    const std::vector<std::string_view> parts = SplitAt(text, '/');
    if (parts.size() < 3) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    result = platform::runtime::DateSerial(IntegerOf(parts[2]), IntegerOf(parts[0]), IntegerOf(parts[1]));
  });
  return frame.Result(result);
}

// Times come on the 12-hour clock ("4:00pm"); the result has no day part.
double CDataSourceYahooRealTime::ToTime(const std::string& text) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ToTime"));
  double result = 0;
  frame.Step([&] {
    const std::vector<std::string_view> parts = SplitAt(text, ':');
    if (parts.size() < 2) return;
    int hour = IntegerOf(parts[0]);
    const std::string_view minutes = parts[1];
    const bool pm = minutes.size() >= 2 && minutes.substr(minutes.size() - 2) == "pm";
    if (pm) {
      if (hour >= 1 && hour <= 11) hour += 12;
    } else if (hour == 12) {
      hour = 0;
    }
    if (minutes.size() < 3) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    result = platform::runtime::TimeSerial(hour, IntegerOf(minutes.substr(0, minutes.size() - 2)), 0);
  });
  return frame.Result(result);
}

}  // namespace cvdl
