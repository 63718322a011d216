// INOFUTURESLIST: the futures contracts of one market, read from the 29th table of the page
// into the item "FUTURES" of nine fields, one element per kept row.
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

// Handed to the shared text procedures, which build their trace names from it.
const std::string kOwner = "CDataSourceINOFuturesList";
// Must agree with the column numbers 0 to 8 in InitFieldTable: KeepTableRow makes each kept line
// exactly this wide, and FieldsFrom indexes the cells without a check of its own.
constexpr std::size_t kColumns = 9;

}  // namespace

// Commodities + Realtime.
DataSourceTraits CDataSourceINOFuturesList::Describe() {
  DataSourceTraits traits =
      ino::InoTraits("CDataSourceINOFuturesList", "INOFUTURESLIST", "Futures list", 576);
  // ToNumber reports its errors with RaiseComponentFailure, unlike the traced ToNumber in
  // ino_text.
  traits.RaisesComponentFailure = true;
  return traits;
}

CDataSourceINOFuturesList::CDataSourceINOFuturesList() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourceINOFuturesList::RequestParameters() {
  return {ino::ExchangeParameter({"CBOT", "CME", "KCBT", "MGEX", "NYBOT", "NYMEX"}), ino::TickerParameter()};
}

void CDataSourceINOFuturesList::Fetch(CSession* Session) {
  const std::string exchange = ino::RequestValue(Session, "EXCHANGE");
  const std::string ticker = ino::RequestValue(Session, "TICKER");
  const std::string page =
      DownloadURL(HostOf(SourceHost::InoQuote), ino::ContractResource("/exchanges/?r=", exchange, ticker));
  const Ref<CData> data = ParsePage(page);
  Session->Data(data.get());
}

// The result is a CData in each case. It lacks the item "FUTURES" when the page is empty or the
// table could not be read, so Fetch hands the session a data object either way.
Ref<CData> CDataSourceINOFuturesList::ParsePage(const std::string& page) {
  m_Response = page;
  auto data = MakeRef<CData>();
  if (m_Response.empty()) return data;
  ReadTable table;
  // The ordinal counts from 0, so 28 is the 29th table. The parser must run before FieldsFrom,
  // because it also fills m_FieldTable, which FieldsFrom walks.
  if (ParserHTMLFuturesList(28, table))
    data->Values()->Item(Variant("FUTURES"))->SetValue(Variant(FieldsFrom(table)));
  return data;
}

// Text that is no number does not raise here: NumberOf turns it into 0. The catch is for
// exceptions thrown during the conversion.
double CDataSourceINOFuturesList::ToNumber(const std::string& text) {
  try {
    return ino::NumberOf(text);
  } catch (const std::exception&) {
    RaiseComponentFailure("ToNumber");
  }
}

void CDataSourceINOFuturesList::InitFieldTable() {
  m_FieldTable = {
      {"Market", 0, cvdlDataTypeString},  {"Expiration", 1, cvdlDataTypeString},
      {"Open", 2, cvdlDataTypeDecimal},   {"High", 3, cvdlDataTypeDecimal},
      {"Low", 4, cvdlDataTypeDecimal},    {"Last", 5, cvdlDataTypeDecimal},
      {"Change", 6, cvdlDataTypeDecimal}, {"Pct%", 7, cvdlDataTypeDecimal},
      {"Time", 8, cvdlDataTypeString},
  };
}

// Turns the rows into one array per field. The table needs at least one row, since the upper bound
// is rows - 1; the parser keeps that rule by supplying a blank row when it found none.
Ref<CDataFields> CDataSourceINOFuturesList::FieldsFrom(const ReadTable& table) {
  auto fields = MakeRef<CDataFields>();
  const auto rows = static_cast<std::int32_t>(table.size());
  for (const FieldEntry& entry : m_FieldTable) {
    auto field = MakeRef<CDataField>();
    field->DataType(entry.DataType);
    field->Name(entry.Name);
    const std::string lower = platform::runtime::LCase(entry.Name);
    // Decides the element type of the array and the branch taken for each cell below, so the two
    // must stay in step: a Double array gets numbers, a String array gets text.
    const bool number = lower == "pct%" || (lower != "expiration" && entry.DataType == cvdlDataTypeDecimal);
    SafeArray values = SafeArray::Vector(0, rows - 1, number ? pa::VarType::Double : pa::VarType::String);
    for (std::int32_t j = 0; j < rows; ++j) {
      const std::string& cell = table[static_cast<std::size_t>(j)][static_cast<std::size_t>(entry.Column)];
      if (lower == "pct%") {
        // The percent sign has to go before the conversion: "1.25%" becomes "1.25" and then 1.25,
        // whereas with the sign it would not be plain number text.
        values.Set(j, Variant(ToNumber(ino::ReplaceAll(cell, "%", ""))));
      } else if (lower == "expiration") {
        // The apostrophe becomes part of the stored text: "Dec 06" is delivered as "'Dec 06", and
        // an empty cell as a lone apostrophe.
        values.Set(j, Variant("'" + cell));
      } else if (number) {
        values.Set(j, Variant(ToNumber(cell)));
      } else {
        values.Set(j, Variant(cell));
      }
    }
    field->Data(Variant(std::move(values)));
    fields->Add(field.get(), Variant(entry.Name));
  }
  return fields;
}

bool CDataSourceINOFuturesList::ParserHTMLFuturesList(int ordinal, ReadTable& table) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserHTMLFuturesList"));
  bool result = false;
  frame.Step([&] {
    if (m_Response.empty() || m_Response.find("<HTML>") == std::string::npos) return;
    m_Response = DelCommentHtml(m_Response);
    const std::size_t start = ino::NthTable(m_Response, ordinal);
    if (start == ino::npos) return;
    // A table ends at the first closing tag behind its start; the 7 steps past "<TABLE" and one
    // more character.
    const std::size_t end = m_Response.find("</TABLE>", start + 7);
    if (end == std::string::npos) return;
    InitFieldTable();
    // A view into m_Response, so that string must not change while the loop below reads rows. The
    // 8 is the length of "</TABLE>".
    const std::string_view t = std::string_view(m_Response).substr(start, end + 8 - start);

    ReadTable kept;
    std::int64_t position = 1;
    while (position < static_cast<std::int64_t>(t.size())) {
      std::string row = ino::Parser(kOwner, t, position, "TR");
      // Needed to end the loop: for a row without its closing tag Parser returns "" and leaves the
      // position where it was, so going on would read the same place forever.
      if (row.empty()) break;
      if (ino::FindNoCase(row, ">Open<") != ino::npos) continue;  // the heading row
      ino::KeepTableRow(kOwner, std::move(row), kColumns, kept);
    }
    // Keeps FieldsFrom's array bounds valid. The blank row comes out as empty texts, zeros for the
    // numbers and an apostrophe for the expiration.
    if (kept.empty()) kept.emplace_back(kColumns);
    table = std::move(kept);
    result = true;
  });
  return frame.Result(result);
}

}  // namespace cvdl
