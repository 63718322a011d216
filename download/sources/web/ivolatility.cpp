// IVOLATILITY: the options page of one stock. The page is parsed into an HTML document and three
// of its tables are read by position: the stock table (the 34th) gives the item "TICKER", the
// options table (the 45th) "CALLS" and "PUTS", the volatility table (the 37th) the historical and
// implied volatility and the correlation with the index. A table that is not on the page is
// recorded as the session's parsing error and the others are still read.
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/traced_procedure.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/library.h"
#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "ivolatility_text.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/html/document.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "source_stub.h"

namespace cvdl {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::SafeArray;
using pa::Variant;

namespace {

std::string Trace(const char* name) { return std::string("cvdl.CDataSourceIVolatility.") + name; }

// Runs the reads of one download under the download's own error trap: a read that fails is
// reported through the error handler; retry reads again, ignore skips that read, abort ends the
// download at once (nothing is handed to the session).
class ReadTrap {
 public:
  template <class F>
  bool Step(F&& read) {
    if (aborted_) return false;
    for (;;) {
      try {
        read();
        return true;
      } catch (const pa::Error& error) {
        pa::Err().Set(error);
      } catch (const std::exception& exception) {
        pa::Err().Set(common::ErrorFromException(exception));
      }
      const std::int32_t answer = ErrHandler().HandleError("");
      pa::Err().Clear();
      if (answer == common::kRetry) continue;
      if (answer == common::kIgnore) return true;
      ErrHandler().CallStackClear();
      aborted_ = true;
      return false;
    }
  }
  bool Aborted() const noexcept { return aborted_; }

 private:
  bool aborted_ = false;
};

// The text of the cell at `position`, less the blanks at both ends; a position at or past the
// end of the cells is a run-time error (there is no cell to read).
std::string CellText(const platform::html::Collection& cells, std::size_t position) {
  const platform::html::Element cell = cells.Item(position);
  if (!cell) pa::RaiseError(pa::errnum::ObjectNotSet);
  return std::string(TrimBlanks(cell.InnerText()));
}

void RecordMissing(CSession* session, std::int32_t number, const char* description) {
  cvdlSessionError& record = session->ErrorRecord();
  record.ErrorType = cvdlSessionErrorParsing;
  record.ErrorNumber = number;
  record.ErrorDescription = description;
}

using Conversion = double (*)(std::string_view);

// The stock table: n is half its number of cells (halves to even), the values start at n.
bool ReadStock(ReadTrap& trap, const platform::html::Element& table, CData* data) {
  const platform::html::Collection cells = table.Cells();
  const std::size_t count = cells.Length();
  const std::size_t n = count / 2 + ((count % 2 == 1 && (count / 2) % 2 == 1) ? 1 : 0);
  auto fields = MakeRef<CDataFields>();
  auto number = [&](const char* name, std::size_t position, Conversion convert) {
    return trap.Step([&] { AddDataField(fields.get(), name, Variant(convert(CellText(cells, position)))); });
  };
  auto date = [&](const char* name, std::size_t position, Conversion convert) {
    return trap.Step(
        [&] { AddDataField(fields.get(), name, Variant::Date(convert(CellText(cells, position)))); });
  };
  if (!number("PRICE", n, ivolatility::ToNumber) || !number("CHANGE", n + 1, ivolatility::AbsChange) ||
      !number("CHANGE(%)", n + 1, ivolatility::PercentChange) ||
      !number("52 WK HIGH VALUE", n + 2, ivolatility::WK52Value) ||
      !date("52 WK HIGH DATE", n + 2, ivolatility::WK52Date) ||
      !number("52 WK LOW VALUE", n + 3, ivolatility::WK52Value) ||
      !date("52 WK LOW DATE", n + 3, ivolatility::WK52Date) ||
      !number("VOLUME", n + 4, ivolatility::ToNumber))
    return false;
  if (n + 5 < cells.Length()) {
    if (!number("AVG. OPTIONS VOLUME", n + 5, ivolatility::ToNumber) ||
        !number("AVG. OPTIONS OPENINT", n + 6, ivolatility::ToNumber))
      return false;
  }
  return trap.Step([&] { data->Values()->Item(Variant("TICKER"))->SetValue(Variant(fields)); });
}

// One slot of the options items: its field name, whether it holds dates, the conversion and
// the positions in a row of 13 cells that "CALLS" and "PUTS" read it from.
struct OptionSlot {
  const char* name;
  bool date;
  Conversion convert;
  std::size_t calls;
  std::size_t puts;
};

constexpr std::size_t kOptionRowCells = 13;
const OptionSlot kOptionSlots[] = {
    {"CALL BID/ASK MEAN", false, ivolatility::ToNumber, 4, 8},
    {"STRIKE", false, ivolatility::ToNumber, 6, 6},
    {"EXPIRY", true, ivolatility::ExpireDate, 5, 5},
    {"DAYS", false, ivolatility::ToNumber, 7, 7},
    {"IMPLIED VOLATILITY (%)", false, ivolatility::ToNumber, 0, 12},
    {"CALL DELTA", false, ivolatility::ToNumber, 1, 11},
    {"OPTION VALUE", false, ivolatility::ToNumber, 2, 10},
    {"CHANGE", false, ivolatility::AbsChange, 3, 9},
    {"CHANGE (%)", false, ivolatility::PercentChange, 3, 9},
};
constexpr std::size_t kSlots = sizeof(kOptionSlots) / sizeof(kOptionSlots[0]);

// The options table, read in rows of 13 of its TD cells. A first row of TD cells is the
// table's header and is not read; a header of TH cells is not among the TD cells at all. Rows
// are counted in TD cells, so no read goes past them; without a data row the page has no
// "CALLS" or "PUTS".
bool ReadOptions(ReadTrap& trap, const platform::html::Element& table, CData* data) {
  const platform::html::Collection cells = table.Cells();
  const platform::html::Collection tds = cells.Tags("TD");
  const std::size_t header = cells.Length() > 0 && cells.Item(0).TagName() == "TD" ? 1 : 0;
  const std::size_t whole_rows = tds.Length() / kOptionRowCells;
  if (whole_rows <= header) return true;
  const std::size_t rows = whole_rows - header;
  const auto upper = static_cast<std::int32_t>(rows) - 1;
  std::vector<SafeArray> calls, puts;
  for (const OptionSlot& slot : kOptionSlots) {
    const pa::VarType type = slot.date ? pa::VarType::Date : pa::VarType::Double;
    calls.push_back(SafeArray::Vector(0, upper, type));
    puts.push_back(SafeArray::Vector(0, upper, type));
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t b = kOptionRowCells * (i + header);
    const auto element = static_cast<std::int32_t>(i);
    for (int side = 0; side < 2; ++side) {
      for (std::size_t s = 0; s < kSlots; ++s) {
        const OptionSlot& slot = kOptionSlots[s];
        SafeArray& column = side == 0 ? calls[s] : puts[s];
        const bool go_on = trap.Step([&] {
          const double value = slot.convert(CellText(tds, b + (side == 0 ? slot.calls : slot.puts)));
          column.Set(element, slot.date ? Variant::Date(value) : Variant(value));
        });
        if (!go_on) return false;
      }
    }
  }
  for (int side = 0; side < 2; ++side) {
    const bool go_on = trap.Step([&] {
      auto fields = MakeRef<CDataFields>();
      for (std::size_t s = 0; s < kSlots; ++s)
        AddDataField(fields.get(), kOptionSlots[s].name, Variant(side == 0 ? calls[s] : puts[s]));
      data->Values()->Item(Variant(side == 0 ? "CALLS" : "PUTS"))->SetValue(Variant(fields));
    });
    if (!go_on) return false;
  }
  return true;
}

// One item of the volatility table: `rows` rows of 6 cells from `first` on; with `single`
// (one row) every field holds one value instead of an array.
bool ReadVolatilityItem(ReadTrap& trap, const platform::html::Collection& cells, CData* data, const char* key,
                        const char* first_field, std::size_t first, std::int32_t rows, bool single) {
  struct Field {
    const char* name;
    std::size_t position;
    pa::VarType type;
    Conversion convert;  // nullptr: the cell text
  };
  const Field kFields[] = {
      {first_field, 0, pa::VarType::String, nullptr},
      {"CURRENT", 1, pa::VarType::Double, ivolatility::ToNumber},
      {"1 WK AGO", 2, pa::VarType::Double, ivolatility::ToNumber},
      {"1 MO AGO", 3, pa::VarType::Double, ivolatility::ToNumber},
      {"52 WK HIGH VALUE", 4, pa::VarType::Double, ivolatility::WK52Value},
      {"52 WK HIGH DATE", 4, pa::VarType::Date, ivolatility::WK52Date},
      {"52 WK LOW VALUE", 5, pa::VarType::Double, ivolatility::WK52Value},
      {"52 WK LOW DATE", 5, pa::VarType::Date, ivolatility::WK52Date},
  };
  auto value_of = [](const Field& field, const std::string& text) {
    if (!field.convert) return Variant(text);
    const double value = field.convert(text);
    return field.type == pa::VarType::Date ? Variant::Date(value) : Variant(value);
  };
  auto fields = MakeRef<CDataFields>();
  if (single) {
    for (const Field& field : kFields) {
      if (!trap.Step([&] {
            AddDataField(fields.get(), field.name, value_of(field, CellText(cells, first + field.position)));
          }))
        return false;
    }
  } else {
    std::vector<SafeArray> columns;
    for (const Field& field : kFields) columns.push_back(SafeArray::Vector(0, rows - 1, field.type));
    for (std::int32_t r = 0; r < rows; ++r) {
      for (std::size_t f = 0; f < columns.size(); ++f) {
        const Field& field = kFields[f];
        const std::size_t position = first + 6 * static_cast<std::size_t>(r) + field.position;
        if (!trap.Step([&] { columns[f].Set(r, value_of(field, CellText(cells, position))); })) return false;
      }
    }
    if (!trap.Step([&] {
          for (std::size_t f = 0; f < columns.size(); ++f)
            AddDataField(fields.get(), kFields[f].name, Variant(columns[f]));
        }))
      return false;
  }
  return trap.Step([&] { data->Values()->Item(Variant(key))->SetValue(Variant(fields)); });
}

bool ReadVolatility(ReadTrap& trap, const platform::html::Element& table, CData* data) {
  const platform::html::Collection cells = table.Cells();
  return ReadVolatilityItem(trap, cells, data, "HISTORICAL VOLATILITY", "OPTIONS", 6, 3, false) &&
         ReadVolatilityItem(trap, cells, data, "IMPLIED VOLATILITY", "DAYS", 25, 2, false) &&
         ReadVolatilityItem(trap, cells, data, "HISTORICAL 30-DAYS CORRELATION AGAINST S&P 500 Index (SPX)",
                            "DAYS", 38, 1, true);
}

// The tables of the page, by their place among all its tables (nested ones included).
constexpr std::size_t kStockTable = 33;
constexpr std::size_t kVolatilityTable = 36;
constexpr std::size_t kOptionsTable = 44;

}  // namespace

// Volatility.
DataSourceTraits CDataSourceIVolatility::Describe() {
  DataSourceTraits traits =
      SourceConstants("CDataSourceIVolatility", "IVOLATILITY", "IVolatility", "IVOLATILITY/PARAMETERS", 8,
                      "IVolatility", "IVolatility", "IVOLATILITY");
  traits.StartOnceSent = true;
  return traits;
}
CDataSourceIVolatility::CDataSourceIVolatility() : DataSourceClass(Describe()) {}

// The stock's symbol is the only request value.
std::vector<ParameterDef> CDataSourceIVolatility::RequestParameters() {
  return {{"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true}};
}

void CDataSourceIVolatility::Fetch(CSession* Session) {
  const std::string ticker = pa::CStr(Session->Parameters()->Item(Variant("Ticker"))->Value());
  // The ticker goes into the query encoded, so that it can only ever name a ticker.
  const std::string page =
      DownloadURL(HostOf(SourceHost::IVolatility), "/options.j?ticker=" + EncodeRequestValue(ticker));
  const Ref<CData> data = MakeRef<CData>();
  if (!page.empty()) {
    ReadTrap trap;
    const platform::html::Document document(page);
    const platform::html::Collection tables = document.All().Tags("TABLE");
    if (const platform::html::Element stock = tables.Item(kStockTable); !stock)
      RecordMissing(Session, 1, "Cannot find stock table");
    else if (!ReadStock(trap, stock, data.get()))
      return;
    if (const platform::html::Element options = tables.Item(kOptionsTable); !options)
      RecordMissing(Session, 2, "Cannot find options table");
    else if (!ReadOptions(trap, options, data.get()))
      return;
    if (const platform::html::Element volatility = tables.Item(kVolatilityTable); !volatility)
      RecordMissing(Session, 3, "Cannot find volatility table");
    else if (!ReadVolatility(trap, volatility, data.get()))
      return;
  }
  Session->Data(data.get());
}

// --- value conversions ---------------------------------------------------------------------

namespace ivolatility {

namespace {

// The 1-based position of `c` in `text`, 0 when absent.
std::size_t Position(std::string_view text, char c) {
  const std::size_t p = text.find(c);
  return p == std::string_view::npos ? 0 : p + 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number as the platform reads one (rounded half to even); nothing for a text that is
// no number or out of range.
std::optional<int> WholeNumber(std::string_view text) {
  const std::optional<double> value = rt::ParseNumber(text);
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 2147483647.0) return std::nullopt;
  return static_cast<int>(std::nearbyint(*value));
}

}  // namespace

double ToNumber(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("ToNumber"));
  double result = 0;
  frame.Step([&] {
    std::string local = ReplaceAll(text, ",", "");
    const std::string separator = DecimalSeparator();
    if (separator != ".") local = ReplaceAll(local, ".", separator);
    if (!local.empty() && local.back() == '%') local.pop_back();
    result = rt::ParseNumber(local).value_or(0.0);
  });
  return frame.Result(result);
}

double AbsChange(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("AbsChange"));
  double result = 0;
  frame.Step([&] {
    std::size_t p = Position(text, '(');
    if (p == 0) return;
    while (p > 1) {
      --p;
      if (IsDigit(text[p - 1])) break;
    }
    result = ToNumber(text.substr(0, p));
  });
  return frame.Result(result);
}

double PercentChange(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("PercentChange"));
  double result = 0;
  frame.Step([&] {
    const std::size_t a = Position(text, '(');
    const std::size_t b = Position(text, ')');
    if (a == 0 || b == 0) return;
    // A ")" before the "(" leaves no text between them to read.
    if (b < a + 1) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    result = ToNumber(text.substr(a, b - a - 1));
  });
  return frame.Result(result);
}

double WK52Value(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("WK52Value"));
  double result = 0;
  frame.Step([&] {
    const std::size_t p = Position(text, ' ');
    if (p == 0) return;
    result = ToNumber(text.substr(0, p - 1));
  });
  return frame.Result(result);
}

double WK52Date(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("WK52Date"));
  double result = 0;
  try {
    if (text.size() >= 6) {
      const double now = rt::Now();
      int year = rt::Year(now);
      const int month = GetMonthNumber(std::string(text.substr(text.size() - 3)));
      if (const std::optional<int> day = WholeNumber(text.substr(text.size() - 6, 2))) {
        if (month > rt::Month(now)) --year;
        result = rt::DateSerial(year, month, *day);
      }
    }
  } catch (...) {
    pa::Err().Clear();
    result = 0;
  }
  return frame.Result(result);
}

double ExpireDate(std::string_view text) {
  common::TracedProcedure frame(ErrHandler(), Trace("ExpireDate"));
  double result = 0;
  int month = 0;
  int year = 0;
  if (!frame.Step([&] { month = GetMonthNumber(std::string(text.substr(0, 3))); })) return result;
  if (!frame.Step([&] {
        const std::optional<int> number = text.size() > 3 ? WholeNumber(text.substr(3)) : std::nullopt;
        if (!number) pa::RaiseError(pa::errnum::TypeMismatch);
        year = *number;
      }))
    return result;
  if (year >= 0 && year < kTwoDigitYearPivot)
    year += 2000;
  else if (year >= kTwoDigitYearPivot && year <= 99)
    year += 1900;
  frame.Step([&] { result = ThirdFriday(rt::DateSerial(year, month, 1)); });
  return frame.Result(result);
}

}  // namespace ivolatility

}  // namespace cvdl
