// YAHOOOPTIONS: the option chain of one underlying, one page per expiry month. The first page
// lists the months ("View By Expiration:"); every page's twelfth table holds its options, a call
// and a put per strike in each row of 15 cells. The result has the items "EXPIRATION",
// "STRIKEPRICE", "CALLS" and "PUTS", one element per option row, the pages in the order fetched.
#include <cmath>
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/source_helpers.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "quote_source.h"
#include "quote_text.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

constexpr std::size_t kOptionCells = 15;
constexpr std::size_t kExpiryColumn = 15;

// The text between the next `start` and the `end` after it (both any case), moving `position`
// behind that end; "" with the position kept when either is missing.
std::string GiveMyStr(std::string_view text, std::string_view start, std::string_view end,
                      std::size_t& position) {
  const std::size_t p1 = yahoo::FindNoCase(text, start, position);
  if (p1 == yahoo::npos) return {};
  const std::size_t p2 = yahoo::FindNoCase(text, end, p1);
  if (p2 == yahoo::npos || p1 + start.size() > p2) return {};
  position = p2 + end.size();
  return std::string(text.substr(p1 + start.size(), p2 - p1 - start.size()));
}

// The expiry text after "Options Expiring" (from `from` on), up to the next "</b>", less the
// blank that follows the words; nothing when either is missing.
bool ExpiryText(std::string_view page, std::size_t from, std::string& expiration) {
  constexpr std::string_view kMark = "Options Expiring";
  const std::size_t o = yahoo::FindNoCase(page, kMark, from);
  if (o == yahoo::npos) return false;
  const std::size_t c = yahoo::FindNoCase(page, "</b>", o + kMark.size());
  if (c == yahoo::npos) return false;
  std::string_view text = page.substr(o + kMark.size(), c - o - kMark.size());
  if (!text.empty()) text.remove_prefix(1);
  expiration = std::string(yahoo::TrimBlanks(text));
  return true;
}

// A column of the collected rows as numbers; volumes and open interest as whole numbers.
SafeArray NumberColumn(const std::vector<std::vector<std::string>>& rows, std::size_t column, bool whole) {
  SafeArray values = SafeArray::Vector(0, static_cast<std::int32_t>(rows.size()) - 1, pa::VarType::Double);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double number = yahoo::ToNumber(rows[i][column]);
    values.Set(static_cast<std::int32_t>(i), Variant(whole ? std::nearbyint(number) : number));
  }
  return values;
}

SafeArray TextColumn(const std::vector<std::vector<std::string>>& rows, std::size_t column) {
  SafeArray values = SafeArray::Vector(0, static_cast<std::int32_t>(rows.size()) - 1, pa::VarType::String);
  for (std::size_t i = 0; i < rows.size(); ++i)
    values.Set(static_cast<std::int32_t>(i), Variant(rows[i][column]));
  return values;
}

void AddField(CDataFields* fields, const char* name, std::int32_t type, SafeArray values) {
  auto field = MakeRef<CDataField>();
  field->Name(name);
  field->DataType(type);
  field->Data(Variant(std::move(values)));
  fields->Add(field.get(), Variant(name));
}

}  // namespace

void CDataSourceYahooOptions::Fetch(CSession* Session) {
  const std::string ticker = yahoo::RequestTicker(Session);
  const std::string first = PageURL("/q/os?s=" + ticker);
  const Ref<CData> data =
      ParseChain(first, ticker, [this](const std::string& resource) { return PageURL(resource); });
  Session->Data(data.get());
}

std::string CDataSourceYahooOptions::PageURL(const std::string& resource) {
  common::TracedProcedure frame(ErrHandler(), TraceName("DownloadURL"));
  yahoo::PageReply reply;
  frame.Step([&] { reply = yahoo::GetPage(Request(), resource, 0); });
  frame.Step([&] {
    const std::int32_t number = yahoo::RefusePage(reply, "Internal Server Error", 502);
    if (CallBack()) CallBack()->Done(this, number);
  });
  return frame.Result(reply.Page);
}

Ref<CData> CDataSourceYahooOptions::ParseChain(const std::string& first_page, const std::string& ticker,
                                               const std::function<std::string(const std::string&)>& fetch) {
  m_HTML = first_page;
  auto data = MakeRef<CData>();
  if (m_HTML.empty() || !GiveMonths()) return data;
  OptionRows rows;
  ParseTABLE(11, rows);
  // The first entry is the month of the first page; the others are asked by their codes. The
  // codes come from the page, so they are encoded like the ticker.
  const std::vector<MonthEntry> months = m_Months;
  for (std::size_t i = 1; i < months.size(); ++i) {
    m_HTML = fetch("/q/os?s=" + ticker + "&m=" + EncodeRequestValue(months[i].Code));
    if (m_HTML.empty()) break;
    GiveExpiration();
    ParseTABLE(11, rows);
  }
  if (!rows.empty()) TBL15(data.get(), rows);
  return data;
}

bool CDataSourceYahooOptions::GiveMonths() {
  common::TracedProcedure frame(ErrHandler(), TraceName("GiveMonths"));
  bool result = false;
  frame.Step([&] {
    m_Expiration.clear();
    m_Months.clear();
    const std::size_t view = yahoo::FindNoCase(m_HTML, "View By Expiration:");
    if (view == yahoo::npos) return;
    const std::size_t bold = yahoo::FindNoCase(m_HTML, "<b", view);
    const std::size_t table = yahoo::FindNoCase(m_HTML, "<table", view);
    if (bold != yahoo::npos && table != yahoo::npos && table > bold) {
      const std::string_view section = std::string_view(m_HTML).substr(bold, table - bold);
      std::size_t position = 0;
      std::string current = GiveMyStr(section, "<b>", "</b>", position);
      if (!current.empty()) {
        m_Months.push_back({std::move(current), {}});
        result = true;
      }
      for (;;) {
        std::string code = GiveMyStr(section, "&amp;m=", "\"", position);
        std::string label = GiveMyStr(section, ">", "</a>", position);
        if (code.empty() || label.empty()) break;
        m_Months.push_back({std::move(label), std::move(code)});
        result = true;
      }
    }
    // Without a table after the list the page has no options to read, nor their expiry.
    if (table != yahoo::npos) ExpiryText(m_HTML, table, m_Expiration);
  });
  return frame.Result(result);
}

void CDataSourceYahooOptions::GiveExpiration() { ExpiryText(m_HTML, 0, m_Expiration); }

void CDataSourceYahooOptions::ParseTABLE(int table_number, OptionRows& rows) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParseTABLE"));
  frame.Step([&] {
    // A page with fewer tables, or whose table is never closed, has no rows for its month.
    std::size_t p = yahoo::FindNoCase(m_HTML, "<TABLE");
    for (int count = 0; count < table_number && p != yahoo::npos; ++count)
      p = yahoo::FindNoCase(m_HTML, "<TABLE", p + 7);
    if (p == yahoo::npos) return;
    const std::size_t e = yahoo::FindNoCase(m_HTML, "</TABLE>", p + 7);
    if (e == yahoo::npos) return;
    ParserTableNN(std::string_view(m_HTML).substr(p, e - p + 8), rows);
  });
  frame.Exit();
}

void CDataSourceYahooOptions::ParserTableNN(std::string_view table, OptionRows& rows) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserTableNN"));
  std::size_t position = 0;
  // The two heading rows.
  yahoo::Parser(table, position, "TR");
  yahoo::Parser(table, position, "TR");
  while (position + 1 < table.size()) {
    bool complete = false;
    std::string row = yahoo::Parser(table, position, "TR", &complete);
    // No further row, or one that is never closed: the table ends there.
    if (!complete) break;
    for (const char* tag : {"</a>", "</b>", "</span>"}) row = yahoo::ReplaceAll(row, tag, "");
    if (yahoo::TrimBlanks(row).empty()) continue;
    const bool go_on = frame.Step([&] {
      std::vector<std::string> cells;
      std::size_t p = 0;
      for (std::size_t q = row.find("</td>"); q != std::string::npos; q = row.find("</td>", p)) {
        const std::string_view piece = std::string_view(row).substr(p, q - p);
        const std::size_t k = piece.rfind('>');
        std::string value(k == std::string_view::npos ? piece : piece.substr(k + 1));
        if (piece.find("alt=\"Down\"") != std::string_view::npos) value.insert(0, "-");
        cells.push_back(value == "N/A" ? std::string() : std::move(value));
        p = q + 5;
      }
      if (cells.size() != kOptionCells) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      cells.push_back(m_Expiration);
      rows.push_back(std::move(cells));
    });
    if (!go_on) break;
  }
  frame.Exit();
}

void CDataSourceYahooOptions::TBL15(CData* data, const OptionRows& rows) {
  common::TracedProcedure frame(ErrHandler(), TraceName("TBL15"));
  frame.Step([&] {
    const Ref<CParameters> values = data->Values();
    auto expiration = MakeRef<CDataFields>();
    AddField(expiration.get(), "EXPIRATION", cvdlDataTypeString, TextColumn(rows, kExpiryColumn));
    values->Item(Variant("EXPIRATION"))->SetValue(Variant(expiration));
    // Announced as text although its elements are numbers, as callers have always read it.
    auto strike = MakeRef<CDataFields>();
    AddField(strike.get(), "STRIKEPRICE", cvdlDataTypeString, NumberColumn(rows, 7, false));
    values->Item(Variant("STRIKEPRICE"))->SetValue(Variant(strike));
    for (const auto& [item, first] : {std::pair<const char*, std::size_t>{"CALLS", 0}, {"PUTS", 8}}) {
      auto side = MakeRef<CDataFields>();
      AddField(side.get(), "SYMBOL", cvdlDataTypeString, TextColumn(rows, first));
      AddField(side.get(), "LAST", cvdlDataTypeDecimal, NumberColumn(rows, first + 1, false));
      AddField(side.get(), "CHANGE", cvdlDataTypeDecimal, NumberColumn(rows, first + 2, false));
      AddField(side.get(), "BID", cvdlDataTypeDecimal, NumberColumn(rows, first + 3, false));
      AddField(side.get(), "ASK", cvdlDataTypeDecimal, NumberColumn(rows, first + 4, false));
      // Whole numbers kept as doubles, so that no count is too large for them.
      AddField(side.get(), "VOLUME", cvdlDataTypeLong, NumberColumn(rows, first + 5, true));
      AddField(side.get(), "OPENINT", cvdlDataTypeLong, NumberColumn(rows, first + 6, true));
      values->Item(Variant(item))->SetValue(Variant(side));
    }
  });
  frame.Exit();
}

}  // namespace cvdl
