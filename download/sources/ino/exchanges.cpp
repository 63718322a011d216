// INOEXCHANGES: the quote table of the markets of one exchange (30th table of the page) or one
// category (29th), with the exchange's or category's title.
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/library.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_ino.h"
#include "ino_source.h"
#include "ino_text.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

// Passed as the first argument to `ino::Parser`, `ino::KeepTableRow` and `ino::ToNumber`; spelled
// like the class name given in `Describe`.
const std::string kOwner = "CDataSourceINOExchanges";
// The width of every row handed to `TBL9`, which indexes cells 0 to 8 without checking the size.
constexpr std::size_t kColumns = 9;

// Compares exactly, so the caller must pass upper case. The answer picks both the request form in
// `Fetch` and the table read in `ParsePage`; a code missing here is asked for and parsed as a
// category.
bool IsExchangeCode(const std::string& upper) {
  static const char* const kCodes[] = {"FOREX", "CBOT",  "CLRP", "CME", "KCBT", "MGEX",     "NYBOT",
                                       "NYLF",  "NYMEX", "TECH", "ETF", "DOW",  "INTERNET", "WORLD"};
  for (const char* code : kCodes)
    if (upper == code) return true;
  return false;
}

// `second_field` names the second quote column, since some markets list an expiration there and
// others a name.
struct Title {
  const char* code;
  const char* title;
  const char* second_field;
};

// The title and the name of the second column for a code in upper case.
Title TitleOf(const std::string& upper) {
  static const Title kTitles[] = {
      {"CBOT", "Chicago Board of Trade (CBOT)", "EXPIRATION"},
      {"CLRP", "ClearPort (CLRP)", "EXPIRATION"},
      {"CME", "Chicago Mercantile Exchange (CME)", "EXPIRATION"},
      {"KCBT", "Kansas City Board of Trade (KCBT)", "EXPIRATION"},
      {"MGEX", "Minneapolis Grain Exchange (MGEX)", "EXPIRATION"},
      {"NYBOT", "IntercontinentalExchange/NY Board (NYBOT)", "EXPIRATION"},
      {"NYLF", "NY Liffe (NYLF)", "EXPIRATION"},
      {"NYMEX", "New York Mercantile Exchange (NYMEX)", "EXPIRATION"},
      {"FOREX", "Realtime Foreign Exchange (FOREX)", "NAME"},
      {"DOW", "Dow Industrial Average 30 (DOW)", "NAME"},
      {"ETF", "Excange Traded Funds (ETF)", "NAME"},
      {"TECH", "Tech Sector (TECH)", "NAME"},
      {"WEATHER", "Weather", "EXPIRATION"},
      {"OTHER", "Other Asian Currencies", "Name"},
      {"INTEREST", "Interest Rates", "EXPIRATION"},
      {"INDEXES", "Indexes", "EXPIRATION"},
      {"METALS", "Metals", "EXPIRATION"},
      {"LIVESTOCK", "Livestock and Meats", "EXPIRATION"},
      {"GRAINS", "Grains and Oilseeds", "EXPIRATION"},
      {"FOOD", "Food and Fiber", "EXPIRATION"},
      {"FERTILIZER", "Fertilizer", "EXPIRATION"},
      {"EURO", "Euro Rates", "EXPIRATION"},
      {"ENERGY", "Energy", "EXPIRATION"},
      {"DOLLAR", "Dollar Rates", "EXPIRATION"},
      {"CURRENCIES", "Currencies", "EXPIRATION"},
  };
  for (const Title& entry : kTitles)
    if (upper == entry.code) return entry;
  // Codes without an entry, such as "INTERNET", "WORLD" and "REAL", still deliver their quotes,
  // with an empty title and "NAME" as the second column.
  return {"", "", "NAME"};
}

}  // namespace

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceINOExchanges::Describe() {
  // 66052 = 4 + 512 + 65536.
  return ino::InoTraits("CDataSourceINOExchanges", "INOEXCHANGES", "Exchanges", 66052);
}

CDataSourceINOExchanges::CDataSourceINOExchanges() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourceINOExchanges::RequestParameters() {
  // Exchanges and categories share this one parameter. A new exchange must also go into
  // `IsExchangeCode`, and either kind needs a `TitleOf` entry to get a title.
  return {ino::ExchangeParameter({"CURRENCIES", "DOLLAR",  "ENERGY",   "EURO",      "FERTILIZER", "FOOD",
                                  "GRAINS",     "INDEXES", "INTEREST", "LIVESTOCK", "METALS",     "OTHER",
                                  "REAL",       "WEATHER", "DOW",      "ETF",       "INTERNET",   "TECH",
                                  "FOREX",      "CBOT",    "CME",      "CLRP",      "NYBOT",      "KCBT",
                                  "MGEX",       "NYMEX",   "NYLF",     "WORLD"})};
}

void CDataSourceINOExchanges::Fetch(CSession* Session) {
  const std::string value = ino::RequestValue(Session, "EXCHANGE");
  // Upper case serves the classification alone; the request and `ParsePage` get the value as the
  // session holds it.
  const bool exchange = IsExchangeCode(platform::runtime::UCase(value));
  const std::string resource =
      std::string(exchange ? "/exchanges/?e=" : "/exchanges/?c=") + ino::EncodeRequestValue(value);
  const std::string page = DownloadURL(HostOf(SourceHost::InoQuote), resource);
  const Ref<CData> data = ParsePage(page, value);
  // Reached for an empty or unreadable page too: the session then gets a `CData` without the two
  // items.
  Session->Data(data.get());
}

Ref<CData> CDataSourceINOExchanges::ParsePage(const std::string& page, const std::string& exchange) {
  m_Response = page;
  auto data = MakeRef<CData>();
  if (m_Response.empty()) return data;
  ReadTable table;
  // Table numbers count from zero, so 29 is the 30th table and 28 the 29th.
  const int table_number = IsExchangeCode(platform::runtime::UCase(exchange)) ? 29 : 28;
  if (ParserHTMLExchanges(exchange, table_number, table)) TBL9(data.get(), table, exchange);
  return data;
}

// Cuts the numbered table out of `m_Response` and walks its rows, keeping market headings and
// quote rows in page order. Returns false, with `table` untouched, when the page has no "<HTML>"
// in upper case or the table is not found.
bool CDataSourceINOExchanges::ParserHTMLExchanges(const std::string& value, int table_number,
                                                  ReadTable& table) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserHTMLExchanges"));
  bool result = false;
  frame.Step([&] {
    if (m_Response.empty() || m_Response.find("<HTML>") == std::string::npos) return;
    // Must come before the search: `start`, `end` and the view `t` all refer to the rewritten
    // text, so `m_Response` may not change again until the loop is done.
    m_Response = DelCommentHtml(m_Response);
    const std::size_t start = ino::NthTable(m_Response, table_number);
    if (start == ino::npos) return;
    const std::size_t end = m_Response.find("</TABLE>", start + 7);
    if (end == std::string::npos) return;
    // The 8 is the length of "</TABLE>", which keeps the closing tag inside the view. The first
    // closing tag after `start` ends the table.
    const std::string_view t = std::string_view(m_Response).substr(start, end + 8 - start);
    const auto length = static_cast<std::int64_t>(t.size());
    std::int64_t position = 1;
    // On an exchange page the first two rows are read only to move `position` past them; a
    // category page is read from its first row.
    if (table_number == 29) {
      ino::Parser(kOwner, t, position, "TR");
      ino::Parser(kOwner, t, position, "TR");
    }
    // Matched with its case, unlike the column headings, so `value` must be written as the page
    // writes it.
    const std::string marker = value + ":";
    ReadTable kept;
    while (position < length) {
      bool complete = false;
      std::string row = ino::Parser(kOwner, t, position, "TR", &complete);
      if (!complete) break;                                       // no further row element
      if (ino::FindNoCase(row, ">Open<") != ino::npos) continue;  // the column headings
      const std::size_t at = row.find(marker);
      if (at != std::string::npos) {
        // An exchange row: the text around "<value>:" between its tags.
        const std::size_t before = at == 0 ? std::string::npos : row.rfind('>', at - 1);
        const std::size_t after = row.find('<', at);
        if (before == std::string::npos || after == std::string::npos) continue;
        // For "CBOT", a row holding "<B>CBOT:&nbsp;Corn</B>" gives "CBOT: Corn". The other eight
        // cells stay empty, and the empty second cell is how `TBL9` recognises a heading.
        kept.emplace_back(kColumns)[0] =
            ino::ReplaceAll(row.substr(before + 1, after - before - 1), "&nbsp;", " ");
        continue;
      }
      ino::KeepTableRow(kOwner, std::move(row), kColumns, kept);
    }
    // A table without usable rows becomes one blank row, so `TBL9`, which returns at once on zero
    // rows, still delivers both items.
    if (kept.empty()) kept.emplace_back(kColumns);
    // Assigned only after the whole walk, so an error on the way leaves the caller's table as it
    // was.
    table = std::move(kept);
    result = true;
  });
  return frame.Result(result);
}

// Turns the rows into one array per column and stores them under "EXPIRATION", after the title
// under "TICKER". If the title step fails, the quotes are not attempted.
void CDataSourceINOExchanges::TBL9(CData* data, const ReadTable& table, const std::string& value) {
  common::TracedProcedure frame(ErrHandler(), TraceName("TBL9"));
  const auto rows = static_cast<std::int32_t>(table.size());
  if (rows == 0) return;
  const Title title = TitleOf(platform::runtime::UCase(value));
  if (!frame.Step([&] {
        auto ticker = MakeRef<CDataFields>();
        AddDataField(ticker.get(), "NAMEEXCHANGE", Variant(title.title));
        data->Values()->Item(Variant("TICKER"))->SetValue(Variant(ticker));
      }))
    return;
  frame.Step([&] {
    std::vector<SafeArray> columns;
    for (std::size_t c = 0; c < kColumns; ++c) {
      // The market, the second column and the time are texts, the other six numbers. The same test
      // sets `DataType` below; change both together, or a field's declared type no longer fits its
      // array.
      const bool text = c == 0 || c == 1 || c == 8;
      columns.push_back(SafeArray::Vector(0, rows - 1, text ? pa::VarType::String : pa::VarType::Double));
    }
    for (std::int32_t r = 0; r < rows; ++r) {
      const std::vector<std::string>& line = table[static_cast<std::size_t>(r)];
      columns[0].Set(r, Variant(line[0]));
      if (ino::TrimBlanks(line[1]).empty()) continue;  // a heading row: "" and 0 elsewhere
      // The delivered text begins with an apostrophe: a cell "DEC 2008" becomes "'DEC 2008", which
      // callers comparing it must allow for.
      columns[1].Set(r, Variant("'" + line[1]));
      for (std::size_t c = 2; c <= 6; ++c) columns[c].Set(r, Variant(ino::ToNumber(kOwner, line[c])));
      // The percent sign is dropped without scaling: "1.25%" is passed on as "1.25", not as a
      // fraction.
      columns[7].Set(r, Variant(ino::ToNumber(kOwner, ino::ReplaceAll(line[7], "%", ""))));
      columns[8].Set(r, Variant(line[8]));
    }
    const char* const names[kColumns] = {"MARKET", title.second_field, "OPEN", "HIGH", "LOW",
                                         "LAST",   "CHANGE",           "PCT",  "TIME"};
    auto quotes = MakeRef<CDataFields>();
    for (std::size_t c = 0; c < kColumns; ++c) {
      auto field = MakeRef<CDataField>();
      const bool text = c == 0 || c == 1 || c == 8;
      field->DataType(text ? cvdlDataTypeString : cvdlDataTypeDecimal);
      field->Name(names[c]);
      // Moves the array out, so `columns[c]` must not be used after this.
      field->Data(Variant(std::move(columns[c])));
      quotes->Add(field.get(), Variant(names[c]));
    }
    data->Values()->Item(Variant("EXPIRATION"))->SetValue(Variant(quotes));
  });
  frame.Exit();
}

}  // namespace cvdl
