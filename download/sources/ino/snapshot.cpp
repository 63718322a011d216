// INOSNAPSHOT: the quote page of one contract; every labelled value of the page's first two
// tables becomes one field of the item "TICKER", named by its label in lower case.
#include <string>
#include <string_view>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_ino.h"
#include "ino_source.h"
#include "ino_text.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

namespace {

// Downloads the quote page of one contract and turns its labelled cells into typed fields. Fetch
// gets the page and ParsePage keeps it in m_Response, where ParseTables finds two tables and
// passes their bounds to ParseOneTable. That method splits rows into cells, and AddItem appends
// each known label with its raw text to m_Items. Only then does ParsePage convert the texts by
// data type. The two members carry the state between these steps, so ParsePage must set the
// response and clear the items before it calls ParseTables.
const std::string kOwner = "CDataSourceINOSnapShot";

// The data type of a label, 0 for a text that is none.
std::int32_t LabelType(std::string_view text) {
  static const struct {
    const char* label;
    std::int32_t type;
  } kLabels[] = {
      {"52wk high date", cvdlDataTypeDate},
      {"52wk low date", cvdlDataTypeDate},
      {"contract high date", cvdlDataTypeDate},
      {"contract low date", cvdlDataTypeDate},
      {"first delivery", cvdlDataTypeDate},
      {"expiration", cvdlDataTypeDate},
      {"year high date", cvdlDataTypeDate},
      {"year low date", cvdlDataTypeDate},
      {"last trade", cvdlDataTypeDecimal},
      {"open", cvdlDataTypeDecimal},
      {"previous close", cvdlDataTypeDecimal},
      {"bid", cvdlDataTypeDecimal},
      {"ask", cvdlDataTypeDecimal},
      {"high", cvdlDataTypeDecimal},
      {"low", cvdlDataTypeDecimal},
      {"52wk high", cvdlDataTypeDecimal},
      {"52wk low", cvdlDataTypeDecimal},
      {"contract high", cvdlDataTypeDecimal},
      {"contract low", cvdlDataTypeDecimal},
      {"year high", cvdlDataTypeDecimal},
      {"year low", cvdlDataTypeDecimal},
      {"year end close", cvdlDataTypeDecimal},
      {"% institutional", cvdlDataTypeDecimal},
      {"p/e ratio", cvdlDataTypeDecimal},
      {"beta", cvdlDataTypeDecimal},
      {"gama", cvdlDataTypeDecimal},
      {"volatility", cvdlDataTypeDecimal},
      {"last price", cvdlDataTypeDecimal},
      {"change", cvdlDataTypeDecimal},
      {"settle time", cvdlDataTypeString},
      {"open time", cvdlDataTypeString},
      {"close time", cvdlDataTypeString},
      {"market cap", cvdlDataTypeString},
      {"assets", cvdlDataTypeString},
      {"liabilities", cvdlDataTypeString},
      {"estimated volume", cvdlDataTypeLong},
      {"volume", cvdlDataTypeLong},
      {"average volume", cvdlDataTypeLong},
      {"shares outstanding", cvdlDataTypeLong},
      {"short interest", cvdlDataTypeLong},
      {"long interest", cvdlDataTypeLong},
      {"yield", cvdlDataTypeLong},
  };
  // The whole text must match, so "52wk high" is not taken for "52wk high date", and a label with
  // anything added to it gives 0.
  const std::string lower = platform::runtime::LCase(text);
  for (const auto& entry : kLabels)
    if (lower == entry.label) return entry.type;
  return 0;
}

}  // namespace

// Stocks + Futures + Indicies + Currency + Realtime.
DataSourceTraits CDataSourceINOSnapShot::Describe() {
  return ino::InoTraits("CDataSourceINOSnapShot", "INOSNAPSHOT", "Snapshot price", 659);
}

CDataSourceINOSnapShot::CDataSourceINOSnapShot() : DataSourceClass(Describe()) {}

std::vector<ParameterDef> CDataSourceINOSnapShot::RequestParameters() {
  return {ino::ExchangeParameter({"CBOT", "CLRP", "CME", "KCBT", "MGEX", "NYBOT", "NYMEX", "FOREX", "AMEX",
                                  "NYCE", "NASDAQ", "INDEX"}),
          ino::TickerParameter()};
}

void CDataSourceINOSnapShot::Fetch(CSession* Session) {
  const std::string exchange = ino::RequestValue(Session, "EXCHANGE");
  const std::string ticker = ino::RequestValue(Session, "TICKER");
  const std::string page =
      DownloadURL(HostOf(SourceHost::InoQuote), ino::ContractResource("/chart/?s=", exchange, ticker));
  const Ref<CData> data = ParsePage(page);
  Session->Data(data.get());
}

// Returns a null reference for a server error page, and a CData without a "TICKER" item when the
// page is empty or yields no known label.
Ref<CData> CDataSourceINOSnapShot::ParsePage(const std::string& page) {
  m_Response = page;
  // The error is recognised by the page's own text, and 500 is reported before any table is read.
  if (ino::FindNoCase(m_Response, "Internal Server Error") != ino::npos) {
    if (CallBack()) CallBack()->Done(this, 500);
    return {};
  }
  auto data = MakeRef<CData>();
  if (m_Response.empty()) return data;
  m_Response = DelCommentHtml(m_Response);
  // Without this, the items of an earlier page parsed by the same object would be delivered again.
  m_Items.clear();
  ParseTables();
  if (m_Items.empty()) return data;
  auto fields = MakeRef<CDataFields>();
  for (const SnapShotItem& item : m_Items) {
    auto field = MakeRef<CDataField>();
    field->DataType(item.DataType);
    field->Name(item.Name);
    // This item is typed Decimal, but its value is the whole cell, such as "1.25(0.5%)", so it
    // must be caught before the switch would send it to ToNumber.
    if (item.Name == "Change%") {
      field->Data(Variant(GetChangePercent(item.Value)));
    } else {
      // Every type used in kLabels has a case here; a new one there needs its own, or its field is
      // added without data.
      switch (item.DataType) {
        case cvdlDataTypeDate:
          field->Data(Variant::Date(ino::GetExpiration(kOwner, item.Value)));
          break;
        case cvdlDataTypeDecimal:
          field->Data(Variant(ino::ToNumber(kOwner, item.Value)));
          break;
        case cvdlDataTypeString:
          field->Data(Variant(item.Value));
          break;
        case cvdlDataTypeLong:
          field->Data(Variant(pa::RoundToLong(ino::ToNumber(kOwner, item.Value))));
          break;
        default:
          break;
      }
    }
    fields->Add(field.get(), Variant(item.Name));
  }
  data->Values()->Item(Variant("TICKER"))->SetValue(Variant(fields));
  return data;
}

void CDataSourceINOSnapShot::ParseTables() {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParseTables"));
  // A return inside the lambda ends only this step, so frame.Exit() below is still reached.
  frame.Step([&] {
    const std::size_t html = ino::FindNoCase(m_Response, "<HTML");
    if (m_Response.empty() || html == ino::npos) return;
    // The first two tables after "<HTML", each up to the first "</TABLE>" after its start.
    std::size_t p = html;
    for (int count = 1; count <= 2; ++count) {
      // The search resumes just behind the start of the previous table, not behind its end, so a
      // table nested in the first one counts as the second.
      p = ino::FindNoCase(m_Response, "<TABLE", p + 7);
      if (p == ino::npos) return;
      const std::size_t end = ino::FindNoCase(m_Response, "</TABLE>", p + 7);
      if (end != ino::npos) ParseOneTable(p, end);
    }
  });
  frame.Exit();
}

// Expects the label in lower case, as ParseOneTable delivers it. A null value means that no cell
// follows the label: "change" is then dropped, while other labels are stored with an empty text.
// For "1.25(0.5%)" it stores "change" with "1.25" and "Change%" with the full text.
void CDataSourceINOSnapShot::AddItem(const std::string& label, std::int32_t type, const std::string* value) {
  if (label == "change") {
    // The change before "(", and the whole cell for the percent change when it holds one.
    if (!value) return;
    const std::string cut = ino::ReplaceAll(*value, ")", "");
    const std::size_t open = cut.find('(');
    m_Items.push_back({label, open == std::string::npos ? cut : cut.substr(0, open), type});
    if (value->find('(') != std::string::npos) m_Items.push_back({"Change%", *value, cvdlDataTypeDecimal});
    return;
  }
  m_Items.push_back({label, value ? *value : std::string(), type});
}

void CDataSourceINOSnapShot::ParseOneTable(std::size_t start, std::size_t end) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParseOneTable"));
  frame.Step([&] {
    // The added 8 is the length of "</TABLE>", so the closing tag stays in the piece.
    const std::string t = ino::RemoveAll(
        std::string_view(m_Response).substr(start, end - start + 8),
        {"<B>", "</B>", "<FONT COLOR=\"#FF0000\">", "<FONT COLOR=\"#339933\">", "<FONT COLOR=\"#999999\">",
         "<FONT COLOR=\"#000000\">", "<FONT COLOR=\"#CC3333\">", "</FONT>", "<nobr>", "</nobr>"});
    // The position counts from 1 and is carried from call to call, so that each one continues
    // behind the row before; an empty row ends the loop.
    std::int64_t position = 1;
    for (std::string row = ino::Parser(kOwner, t, position, "TR"); !row.empty();
         row = ino::Parser(kOwner, t, position, "TR")) {
      // Lower case makes the split at "</td>" and the label test work for any spelling, but it
      // also changes text values: a market cap of "1.2B" is delivered as "1.2b".
      row = platform::runtime::LCase(row);
      std::vector<std::string> cells;
      for (const std::string_view piece : ino::SplitAt(row, "</td>"))
        cells.emplace_back(ino::BehindTag(piece));
      // A split at one "</td>" gives two pieces, the cell and what follows it, so a size of 2
      // means a single closed cell.
      if (cells.size() != 2) {
        // A row of several cells: every cell that is a label takes the next one as its value.
        for (std::size_t i = 0; i < cells.size(); ++i) {
          const std::int32_t type = LabelType(cells[i]);
          // The index moves on by one cell, not by a pair, so a value cell is itself tested as a
          // label. A label in the last piece has no neighbour and passes null.
          if (type != 0) AddItem(cells[i], type, i + 1 < cells.size() ? &cells[i + 1] : nullptr);
        }
      } else {
        // One cell closed by "</td>": a header cell and its value, split at "</th>".
        const std::string x = ino::RemoveAll(cells[0], {"<td>", "</td>", ","});
        // The parts are views into x, which must outlive them. With x as "volume</th>1234" they
        // are "volume" and "1234".
        const std::vector<std::string_view> parts = ino::SplitAt(x, "</th>");
        const std::string label(parts[0]);
        const std::int32_t type = LabelType(label);
        if (type == 0) continue;
        const std::string second = parts.size() > 1 ? std::string(parts[1]) : std::string();
        AddItem(label, type, parts.size() > 1 ? &second : nullptr);
      }
    }
  });
  frame.Exit();
}

// For "1.25(0.5%)" the parentheses are at 4 and 9, the length is 9 - 4 - 2 = 3, and "0.5" is read.
// A text lacking either parenthesis gives 0.
double CDataSourceINOSnapShot::GetChangePercent(const std::string& text) {
  common::TracedProcedure frame(ErrHandler(), TraceName("GetChangePercent"));
  double result = 0;
  frame.Step([&] {
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    if (open == std::string::npos || close == std::string::npos) return;
    // The text inside, less the character before ")" (the percent sign).
    const std::int64_t length = static_cast<std::int64_t>(close) - static_cast<std::int64_t>(open) - 2;
    // Signed arithmetic keeps this case visible: "()" gives -1, as does a ")" ahead of the "("
    // give a negative length, and substr would take either as a huge count.
    if (length < 0) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    result = ino::NumberOf(text.substr(open + 1, static_cast<std::size_t>(length)));
  });
  return frame.Result(result);
}

}  // namespace cvdl
