// INOOPTIONS: the option chain of one futures market. The page's 38th table holds the chain;
// its header row names the columns of the calls and the puts; the 32nd to 37th tables are small
// summary tables of the underlying market. The result has the items "SYMBOL" (title values),
// "CALLS" and "PUTS" (typed column arrays, one element per row of the chain).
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
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"

namespace cvdl {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

// Names this class in the traces of the shared text procedures.
const std::string kOwner = "CDataSourceINOOptions";

bool EqualNoCase(std::string_view a, std::string_view b) {
  // With equal lengths, a match at index 0 covers the whole text.
  return a.size() == b.size() && ino::FindNoCase(a, b) == 0;
}

// Taking the attributes out of a cell tag can leave a blank behind: `<TD CLASS="optioncell"
// ALIGN=RIGHT>` first becomes "<TD >" and then "<TD>".
std::string Cleaned(std::string_view text, std::initializer_list<std::string_view> attributes) {
  return ino::ReplaceAll(ino::RemoveAll(text, attributes), "<TD >", "<TD>");
}

}  // namespace

// Options + Realtime + OptionsByUnderlying.
DataSourceTraits CDataSourceINOOptions::Describe() {
  return ino::InoTraits("CDataSourceINOOptions", "INOOPTIONS", "Options", 66052);
}

CDataSourceINOOptions::CDataSourceINOOptions() : DataSourceClass(Describe()) {}

// Estimates the arrays one side needs: half of the columns left after expiration and strike, plus
// those two, which each side repeats. A chain of 16 columns gives 14 / 2 + 2 = 9. TBL10 uses it to
// reserve space, so it sets no limit on the columns.
std::int32_t CDataSourceINOOptions::SlotsPerSide(std::int32_t columns) {
  return pa::RoundToLong((columns - 2) / 2.0) + 2;
}

std::vector<ParameterDef> CDataSourceINOOptions::RequestParameters() {
  return {ino::ExchangeParameter({"CBOT", "CLRP", "CME", "KCBT", "MGEX", "NYBOT", "NYLF", "NYMEX"}),
          ino::TickerParameter()};
}

void CDataSourceINOOptions::Fetch(CSession* Session) {
  const std::string exchange = ino::RequestValue(Session, "EXCHANGE");
  const std::string ticker = ino::RequestValue(Session, "TICKER");
  const std::string page =
      DownloadURL(HostOf(SourceHost::InoQuote), ino::ContractResource("/options/?s=", exchange, ticker));
  const Ref<CData> data = ParsePage(page, exchange, ticker);
  Session->Data(data.get());
}

// Resets the title values and the column map before parsing, so that nothing from an earlier page
// reaches this result. The parsers below add to both, and TBL10 reads them at the end.
Ref<CData> CDataSourceINOOptions::ParsePage(const std::string& page, const std::string& exchange,
                                            const std::string& ticker) {
  m_TitleCount = 0;
  // Starts with one blank entry while the count is 0; the first AddTitleValue overwrites it. If
  // none is added, TBL10 still walks this blank entry.
  m_TitleValues.assign(1, TitleValue{});
  m_Response = page;
  if (ino::FindNoCase(m_Response, "Internal Server Error") != ino::npos) {
    if (CallBack()) CallBack()->Done(this, 500);
    // A server error gives a null result after the callback was told 500, whereas an empty page
    // gives a CData without items.
    return {};
  }
  auto data = MakeRef<CData>();
  if (m_Response.empty()) return data;
  m_Response = DelCommentHtml(m_Response);
  const std::string key = exchange + ":" + ticker;
  // TBL10 takes these two by index, so they must stay first and in this order. Their side "a"
  // makes its column loop skip them; they are added along with a symbol column instead.
  m_ColumnMap = {{"EXPIRATION", 0, "a"}, {"STRIKE", 1, "a"}};
  OptionTable table;
  // The title values are written by TBL10 too, so a page whose chain cannot be read yields no
  // "SYMBOL" item either, even if its title values were found.
  if (GiveTabl(key, table)) TBL10(data.get(), table, static_cast<std::int32_t>(table.size()));
  return data;
}

// Sizes the list to the count plus one, so the first call reuses the blank entry from ParsePage
// and later calls append.
void CDataSourceINOOptions::AddTitleValue(TitleValue value) {
  m_TitleValues.resize(static_cast<std::size_t>(m_TitleCount) + 1);
  m_TitleValues[static_cast<std::size_t>(m_TitleCount)] = std::move(value);
  ++m_TitleCount;
}

// Collects the title values on its way to the chain and fills `table` from the chain itself. It
// returns false when the page has no "<HTML>", too few tables or no readable chain.
bool CDataSourceINOOptions::GiveTabl(const std::string& key, OptionTable& table) {
  common::TracedProcedure frame(ErrHandler(), TraceName("GiveTabl"));
  bool result = false;
  frame.Step([&] {
    if (m_Response.empty()) return;
    const std::size_t a = ino::FindNoCase(m_Response, "Last Update:");
    if (a != ino::npos) {
      // The 12 is the length of "Last Update:"; the stamp runs from there to the next tag. The
      // symbol key is added together with the stamp, so a page without one has neither title
      // value.
      const std::size_t b = m_Response.find('<', a + 12);
      if (b != std::string::npos) {
        AddTitleValue({"SYMBOL", key, cvdlDataTypeString});
        AddTitleValue({"LASTUPDATE", m_Response.substr(a + 12, b - (a + 12)), cvdlDataTypeString});
      }
    }
    if (m_Response.find("<HTML>") == std::string::npos) return;
    // One pass over the tables: the 32nd to the 37th are summary tables, the 38th the chain.
    std::size_t p = m_Response.find("<TABLE");
    // `p` starts at the first table, so after step n it stands at table n + 1: steps 31 to 36
    // visit the 32nd to 37th, and the loop leaves `p` at the 38th.
    for (int n = 1; n <= 37; ++n) {
      p = m_Response.find("<TABLE", p == std::string::npos ? 6 : p + 7);
      if (p == std::string::npos) return;  // fewer than 38 tables: no chain on this page
      if (n >= 31 && n <= 36) {
        const std::size_t e = m_Response.find("</TABLE>", p + 7);
        // The summary parser writes title values and leaves m_Response alone, so the positions in
        // this loop stay valid.
        if (e != std::string::npos) ParserChangeHighLow(p, e);
      }
    }
    const std::size_t e = m_Response.find("</TABLE>", p + 7);
    if (e == std::string::npos) return;
    // Works on a copy, so m_Response keeps its tags. Removing "&nbsp;" turns cells that held
    // nothing else into empty ones, which TBL10 then skips.
    const std::string t = Cleaned(
        std::string_view(m_Response).substr(p, e - p + 8),
        {"ALIGN=RIGHT CLASS=\"optioncell\"", "CLASS=\"optioncell\" ALIGN=RIGHT",
         "CLASS=\"optioncell\" ALIGN=CENTER", "ALIGN=CENTER CLASS=\"optioncell\"", "BGCOLOR=\"#EFEFEF\"",
         "HREF=\"/chart/?", "BGCOLOR=\"#F0F0F0\" CLASS=\"optiontrow\"",
         "BGCOLOR=\"#DCDCAF\" CLASS=\"optiontrow\"", "BGCOLOR=\"#F0F0F0\" CLASS=\"optiontsrow\"", "&nbsp;"});
    result = ParserTable(t, true, table);
  });
  return frame.Result(result);
}

// Reads one summary table as a label and a value: a first row with "High" and "612.25" adds the
// title value HIGH with that text. A label outside the list below adds nothing.
void CDataSourceINOOptions::ParserChangeHighLow(std::size_t start, std::size_t end) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserChangeHighLow"));
  frame.Step([&] {
    const std::string s =
        Cleaned(std::string_view(m_Response).substr(start, end - start + 8),
                {" NOWRAP ALIGN=LEFT CLASS=\"optioncell\"", " CLASS=\"tickheader\"",
                 " NOWRAP ALIGN=RIGHT CLASS=\"optioncell\"", " COLOR=\"#339933\"", " COLOR=\"#CC3333\"",
                 " COLOR=\"#000000\"", "<FONT>", "</FONT>", "&nbsp;"});
    // Only the first row counts, so rows of other widths below it do no harm.
    OptionTable cells;
    if (!ParserTable(s, false, cells, true)) return;
    static const struct {
      const char* label;
      const char* name;
      std::int32_t type;
    } kSummaries[] = {
        {"high", "HIGH", cvdlDataTypeDecimal},     {"low", "LOW", cvdlDataTypeDecimal},
        {"change", "CHANGE", cvdlDataTypeDecimal}, {"Open Int.", "OPENINT", cvdlDataTypeDecimal},
        {"Last", "LAST", cvdlDataTypeDecimal},     {"Volume", "VOLUME", cvdlDataTypeLong}};
    // Safe to index: ParserTable returns true with at least one row, and it skips rows without
    // cells.
    const std::vector<std::string>& first = cells.front();
    for (const auto& summary : kSummaries) {
      if (!EqualNoCase(first[0], summary.label)) continue;
      // A row with a label alone gives an empty value, which TBL10 converts to 0.
      AddTitleValue({summary.name, first.size() > 1 ? first[1] : std::string(), summary.type});
      break;
    }
  });
  frame.Exit();
}

// Reads the rows of one table element into lines of cell text. With `header` it skips the first
// row and passes the second to ParserTitleTable, so data starts at the third. `table` is assigned
// just when at least one row was read; otherwise it stays as it was and the result is false.
bool CDataSourceINOOptions::ParserTable(const std::string& text, bool header, OptionTable& table,
                                        bool first_row_only) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserTable"));
  bool result = false;
  frame.Step([&] {
    std::int64_t position = 1;
    const std::string t = ino::DeleteSTR(kOwner, ino::Parser(kOwner, text, position, "TABLE"), "<A", ">");
    // `t` is the inner text of the table, a new string, so the position starts over.
    position = 1;
    if (header) {
      ino::Parser(kOwner, t, position, "TR");
      if (!ParserTitleTable(ino::Parser(kOwner, t, position, "TR"))) return;
    }
    OptionTable rows;
    const auto length = static_cast<std::int64_t>(t.size());
    while (position < length) {
      bool complete = false;
      // `complete` tells an empty row from the end of the table; both give an empty text, but
      // reading must go on behind an empty row.
      const std::string r = ino::Parser(kOwner, t, position, "TR", &complete);
      if (!complete) break;  // no further row element
      std::vector<std::string_view> pieces = ino::SplitAt(r, "</TD>");
      pieces.pop_back();             // the text behind the last "</TD>" is no cell
      if (pieces.empty()) continue;  // a row without cells holds nothing to read
      // Every row has the cells of the first one.
      if (!rows.empty() && pieces.size() != rows.front().size())
        pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      std::vector<std::string>& line = rows.emplace_back();
      line.reserve(pieces.size());
      for (const std::string_view piece : pieces) line.emplace_back(ino::BehindTag(piece));
      if (first_row_only) break;
    }
    if (rows.empty()) return;
    table = std::move(rows);
    result = true;
  });
  return frame.Result(result);
}

// Adds a column map entry for each recognised label in the title row, in page order, which later
// sets the order of the fields. It returns true even if no label was recognised; the result then
// has neither "CALLS" nor "PUTS".
bool CDataSourceINOOptions::ParserTitleTable(const std::string& row) {
  common::TracedProcedure frame(ErrHandler(), TraceName("ParserTitleTable"));
  bool result = false;
  frame.Step([&] {
    const std::size_t a = row.find("<TD");
    const std::size_t b = row.rfind("</TD>");
    if (a == std::string::npos || b == std::string::npos || b <= a) return;
    static const struct {
      const char* label;
      const char* name;
      std::size_t limit;
    } kLabels[] = {{"symbol", "SYMBOL", 3},   {"last", "LAST", 3}, {"change", "CHANGE", 4},
                   {"openint", "OPENINT", 5}, {"bid", "BID", 4},   {"ask", "ASK", 4},
                   {"vol", "VOLUME", 4}};
    const std::vector<std::string_view> pieces =
        ino::SplitAt(std::string_view(row).substr(a, b + 5 - a), "</TD>");
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const std::string_view label = ino::BehindTag(pieces[k]);
      for (const auto& entry : kLabels) {
        if (!EqualNoCase(label, entry.label)) continue;
        // The title row does not count expiration and strike, which are columns 0 and 1 of the
        // data rows, hence k + 2. The limit splits the sides: "change" at k = 3 is column 5 of the
        // calls, since 3 < 4, while at k = 4 it is column 6 of the puts.
        m_ColumnMap.push_back({entry.name, static_cast<std::int32_t>(k + 2), k < entry.limit ? "c" : "p"});
      }
    }
    result = true;
  });
  return frame.Result(result);
}

// Writes the result in separate steps: the title values, the typed arrays, then one item per side.
// A step that fails ends the procedure, and items set before it stay in `data`.
void CDataSourceINOOptions::TBL10(CData* data, const OptionTable& table, std::int32_t row_count) {
  common::TracedProcedure frame(ErrHandler(), TraceName("TBL10"));
  if (row_count == 0 || table.empty()) return;
  const auto slots = static_cast<std::size_t>(SlotsPerSide(static_cast<std::int32_t>(table.front().size())));
  // Declared outside the steps because the second step fills them and the later ones empty them.
  std::vector<SafeArray> call_arrays;
  std::vector<SafeArray> put_arrays;
  call_arrays.reserve(slots);
  put_arrays.reserve(slots);

  if (!frame.Step([&] {
        auto fields = MakeRef<CDataFields>();
        for (const TitleValue& title : m_TitleValues) {
          auto field = MakeRef<CDataField>();
          field->DataType(title.DataType);
          field->Name(title.Name);
          if (title.DataType == cvdlDataTypeDecimal) {
            field->Data(Variant(ino::ToNumber(kOwner, title.Value)));
          } else if (title.DataType == cvdlDataTypeString) {
            field->Data(Variant(title.Value));
          } else if (title.DataType == cvdlDataTypeLong) {
            // Read as a number first and then rounded, since the title text has no whole-number
            // reading of its own.
            field->Data(Variant(pa::RoundToLong(ino::ToNumber(kOwner, title.Value))));
          }
          fields->Add(field.get(), Variant(title.Name));
        }
        data->Values()->Item(Variant("SYMBOL"))->SetValue(Variant(fields));
      }))
    return;

  if (!frame.Step([&] {
        m_CallColumns.clear();
        m_PutColumns.clear();
        // Adds a column to the list and its array to the parallel array list in one go, so the
        // slot, taken from the list's size before the push, points at the matching array. Adding
        // to one list alone would break that pairing.
        auto append = [&](bool calls, const std::string& name, std::int32_t column, std::int32_t type) {
          std::vector<OptionColumn>& list = calls ? m_CallColumns : m_PutColumns;
          std::vector<SafeArray>& arrays = calls ? call_arrays : put_arrays;
          const pa::VarType element = type == cvdlDataTypeDate      ? pa::VarType::Date
                                      : type == cvdlDataTypeDecimal ? pa::VarType::Double
                                      : type == cvdlDataTypeLong    ? pa::VarType::Long
                                                                    : pa::VarType::String;
          arrays.push_back(SafeArray::Vector(0, row_count - 1, element));
          list.push_back({name, type, static_cast<std::int32_t>(list.size()), column});
        };
        for (const ColumnMapEntry& entry : m_ColumnMap) {
          if (entry.Side != "c" && entry.Side != "p") continue;
          const bool calls = entry.Side == "c";
          const std::string name = platform::runtime::LCase(entry.Name);
          // A symbol column brings expiration and strike with it: at column 2 it yields SYMBOL
          // from 2, EXPIRATION from 0 and STRIKE from 1. Each side so gets its own copy of both,
          // and a side without a symbol column has neither.
          if (name == "symbol") {
            append(calls, entry.Name, entry.Column, cvdlDataTypeString);
            append(calls, m_ColumnMap[0].Name, m_ColumnMap[0].Column, cvdlDataTypeDate);
            append(calls, m_ColumnMap[1].Name, m_ColumnMap[1].Column, cvdlDataTypeDecimal);
          } else if (name == "last" || name == "change" || name == "bid" || name == "ask") {
            append(calls, entry.Name, entry.Column, cvdlDataTypeDecimal);
          } else if (name == "volume" || name == "openint") {
            append(calls, entry.Name, entry.Column, cvdlDataTypeLong);
          }
        }
        for (std::int32_t r = 0; r < row_count; ++r) {
          const std::vector<std::string>& line = table.at(static_cast<std::size_t>(r));
          for (int side = 0; side < 2; ++side) {
            const std::vector<OptionColumn>& list = side == 0 ? m_CallColumns : m_PutColumns;
            std::vector<SafeArray>& arrays = side == 0 ? call_arrays : put_arrays;
            for (const OptionColumn& column : list) {
              // The column comes from the title row and the width from the data rows, so at()
              // raises here when the title row names a column the data does not have.
              const std::string& cell = line.at(static_cast<std::size_t>(column.Column));
              if (ino::TrimBlanks(cell).empty()) continue;  // the element keeps its empty value
              SafeArray& values = arrays[static_cast<std::size_t>(column.Slot)];
              switch (column.DataType) {
                case cvdlDataTypeDate:
                  values.Set(r, Variant::Date(ino::OptionExpiration(kOwner, cell)));
                  break;
                case cvdlDataTypeDecimal:
                  values.Set(r, Variant(ino::ToNumber(kOwner, cell)));
                  break;
                case cvdlDataTypeLong:
                  // The cell is read by the number rules and then rounded to fit the Long array
                  // made for this column.
                  values.Set(r, Variant(pa::RoundToLong(ino::ToNumber(kOwner, cell))));
                  break;
                default:
                  values.Set(r, Variant(cell));
                  break;
              }
            }
          }
        }
      }))
    return;

  for (int side = 0; side < 2; ++side) {
    const std::vector<OptionColumn>& list = side == 0 ? m_CallColumns : m_PutColumns;
    if (list.empty()) continue;  // a side without a recognised column gets no item
    // Each side is a step of its own, calls first, so a failure in the puts leaves a finished
    // "CALLS" item in place.
    if (!frame.Step([&] {
          std::vector<SafeArray>& arrays = side == 0 ? call_arrays : put_arrays;
          auto fields = MakeRef<CDataFields>();
          for (const OptionColumn& column : list) {
            auto field = MakeRef<CDataField>();
            field->DataType(column.DataType);
            field->Name(column.Name);
            // Moves the array out instead of copying it. Each slot belongs to one column of the
            // list, so no array is taken twice.
            field->Data(Variant(std::move(arrays[static_cast<std::size_t>(column.Slot)])));
            fields->Add(field.get(), Variant(column.Name));
          }
          data->Values()->Item(Variant(side == 0 ? "CALLS" : "PUTS"))->SetValue(Variant(fields));
        }))
      return;
  }
  frame.Exit();
}

}  // namespace cvdl
