// The export file formats: one table row per format (file name, header line, separator, quoting,
// date form and the pieces of a data line) and one writer that follows it.
#include "writers.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace pr = platform::runtime;

namespace {

// The characters a file name may not hold.
constexpr const char* kBadFileSymbols = "/\\:*?\"<>|";

enum class Piece {
  Ticker,
  Period,
  Date,
  Time6,
  Time4,
  Open,
  High,
  Low,
  Close,
  Volume,
  OpenInterest,
  CloseComma
};
enum class DateForm { YYYYMMDD, MM_DD_YYYY, MM_DD_YY, MMDDYY, DD_MM_YY };
enum class Header { None, Fixed, Present };
// How a field is kept from adding fields: every field in double quotes; in double quotes when
// it holds the separator or a double quote (as comma- and tab-separated readers expect); or
// never quoted, a value holding the separator being refused.
enum class Quoting { Every, AsNeeded, None };

struct Format {
  std::string_view extension;
  char separator;
  Header header;
  std::string_view headerText;
  DateForm date;
  Quoting quoting;
  bool pointNumbers;  // numbers with "." whatever the regional settings
  bool periodInName;
  // Opened by spreadsheets: a text field beginning with "=", "+", "-" or "@" is written with
  // an apostrophe in front, so that it reads as text and not as a formula.
  bool textGuard;
  // The key in the file name, before the extension, for a format whose name an earlier format
  // writes already; empty for the first.
  std::string_view nameTag;
  std::span<const Piece> pieces;
};

using P = Piece;
constexpr Piece kMetastock[] = {P::Ticker, P::Period, P::Date,  P::Time6,  P::Open,
                                P::High,   P::Low,    P::Close, P::Volume, P::OpenInterest};
constexpr Piece kMetastockM[] = {P::Date, P::Time4, P::Open, P::High, P::Low, P::Close, P::Volume};
constexpr Piece kMetastockD[] = {P::Ticker, P::Date, P::Open, P::High, P::Low, P::Close, P::Volume};
constexpr Piece kMetastockR[] = {P::Date, P::Close};
constexpr Piece kTsv[] = {P::Date, P::Open, P::High, P::Low, P::Close, P::Volume};
constexpr Piece kCsv[] = {P::Date, P::Open, P::High, P::Low, P::Close, P::Volume, P::OpenInterest};
constexpr Piece kAscii[] = {P::Date, P::Ticker, P::Open,   P::High,
                            P::Low,  P::Close,  P::Volume, P::OpenInterest};
constexpr Piece kQuicken[] = {P::Ticker, P::CloseComma, P::Date};
constexpr Piece kExcel[] = {P::Ticker, P::Date,  P::Open,   P::High,
                            P::Low,    P::Close, P::Volume, P::OpenInterest};

// In the order of kExportKeys.
const Format kFormats[12] = {
    {".prn", ',', Header::Fixed,
     "<TICKER>,<PER>,<DTYYYYMMDD>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>", DateForm::YYYYMMDD,
     Quoting::None, true, true, false, "", kMetastock},
    {".txt", ' ', Header::None, "", DateForm::MM_DD_YYYY, Quoting::None, false, true, false, "", kMetastockM},
    {".txt", ' ', Header::None, "", DateForm::MM_DD_YYYY, Quoting::None, false, true, false, "metastock_d",
     kMetastockD},
    {".prn", ' ', Header::None, "", DateForm::MM_DD_YY, Quoting::None, false, false, false, "", kMetastockR},
    {".txt", '\t', Header::Fixed, "Date\tOpen\tHigh\tLow\tClose\tVolume", DateForm::MMDDYY, Quoting::AsNeeded,
     false, true, true, "tsv", kTsv},
    {".csv", ',', Header::None, "", DateForm::YYYYMMDD, Quoting::AsNeeded, true, true, true, "", kCsv},
    {".asc", '\t', Header::None, "", DateForm::MM_DD_YYYY, Quoting::None, false, true, false, "", kAscii},
    {".sc4", ',', Header::Present, "", DateForm::MM_DD_YYYY, Quoting::AsNeeded, true, true, false, "", kCsv},
    {".csv", ',', Header::None, "", DateForm::DD_MM_YY, Quoting::Every, false, true, true, "quicken",
     kQuicken},
    {".xls", ' ', Header::None, "", DateForm::DD_MM_YY, Quoting::Every, false, true, true, "", kExcel},
    {".txt", ';', Header::None, "", DateForm::DD_MM_YY, Quoting::None, false, true, false, "walmaster",
     kExcel},
    {".prn", ',', Header::Fixed, "TICKER,PER,DATE,TIME,OPEN,HIGH,LOW,CLOSE,VOL,OPENINT", DateForm::YYYYMMDD,
     Quoting::None, true, true, false, "metastockdb", kMetastock},
};

int FieldOf(Piece piece) {
  switch (piece) {
    case P::Date:
      return kDateField;
    case P::Open:
      return kOpenField;
    case P::High:
      return kHighField;
    case P::Low:
      return kLowField;
    case P::Close:
    case P::CloseComma:
      return kCloseField;
    case P::Volume:
      return kVolumeField;
    case P::OpenInterest:
      return kOpenInterestField;
    default:
      return -1;
  }
}

bool IsNumberType(const Variant& value) {
  switch (value.Type()) {
    case pa::VarType::Integer:
    case pa::VarType::Long:
    case pa::VarType::Single:
    case pa::VarType::Double:
    case pa::VarType::Currency:
    case pa::VarType::Byte:
      return true;
    default:
      return false;
  }
}

// A cell's value as text, or nothing when it cannot be converted.
std::optional<std::string> ValueText(const Variant& value, bool pointNumbers, char decimal) {
  if (value.IsError()) return std::nullopt;
  try {
    std::string text = pa::CStr(value);
    if (pointNumbers && decimal != '.' && IsNumberType(value))
      for (char& c : text)
        if (c == decimal) c = '.';
    return text;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return std::nullopt;
  }
}

std::string TwoDigits(int n) { return n < 10 && n >= 0 ? "0" + std::to_string(n) : std::to_string(n); }

std::optional<std::string> DateText(const Variant& value, DateForm form) {
  if (value.IsError()) return std::nullopt;
  pr::DateParts parts;
  try {
    parts = pr::SplitDate(pa::CDate(value));
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return std::nullopt;
  }
  const std::string year = std::to_string(parts.year);
  const std::string yy = year.size() > 2 ? year.substr(year.size() - 2) : year;
  const std::string mm = TwoDigits(parts.month);
  const std::string dd = TwoDigits(parts.day);
  switch (form) {
    case DateForm::YYYYMMDD:
      return year + mm + dd;
    case DateForm::MM_DD_YYYY:
      return mm + "/" + dd + "/" + year;
    case DateForm::MM_DD_YY:
      return mm + "/" + dd + "/" + yy;
    case DateForm::MMDDYY:
      return mm + dd + yy;
    case DateForm::DD_MM_YY:
      return dd + "/" + mm + "/" + yy;
  }
  return std::nullopt;
}

// The values of one field's column over the data rows, read as one block.
class ColumnValues {
 public:
  ColumnValues(platform::host::Worksheet& sheet, std::int32_t column, std::int32_t first, std::int32_t last) {
    if (column <= 0 || last < first) return;
    present_ = true;
    try {
      block_ = sheet.Cells(first, column)->Resize(Variant(last - first + 1), Variant(1))->Value();
    } catch (const pa::Error&) {
      pa::Err().Clear();
      block_ = Variant::ErrorValue(pa::CellError::Value);
    }
  }
  bool Present() const { return present_; }
  const Variant& At(std::int32_t index) const {  // 0 for the first data row
    if (!block_.IsArray()) return block_;
    const pa::SafeArray& array = block_.Array();
    return array.Get(array.LBound(1) + index, array.LBound(2));
  }

 private:
  bool present_ = false;
  Variant block_;
};

void Quote(std::string& line, std::string_view text) {
  line.push_back('"');
  for (char c : text) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

// Adds one field to a line as the format writes it; false when the value cannot be written
// without adding a field or a line.
bool AddField(std::string& line, std::string_view text, bool isText, const Format& f) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  std::string guarded;
  if (isText && f.textGuard && !text.empty() &&
      std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
    guarded = "'" + std::string(text);
    text = guarded;
  }
  const bool special =
      text.find(f.separator) != std::string_view::npos || text.find('"') != std::string_view::npos;
  switch (f.quoting) {
    case Quoting::Every:
      Quote(line, text);
      return true;
    case Quoting::AsNeeded:
      if (special) {
        Quote(line, text);
      } else {
        line.append(text);
      }
      return true;
    case Quoting::None:
      if (text.find(f.separator) != std::string_view::npos) return false;
      line.append(text);
      return true;
  }
  return false;
}

// A file name holds no control character: each becomes "_".
std::string WithoutControls(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  return name;
}

}  // namespace

int ExportFormatIndex(std::string_view key) {
  const std::string lower = pr::LCase(key);
  for (std::size_t i = 0; i < kExportKeys.size(); ++i)
    if (lower == kExportKeys[i]) return static_cast<int>(i);
  return -1;
}

std::string ExportFileBase(int format, const ExportContext& context) {
  const Format& f = kFormats[format];
  std::string name = pr::UCase(context.ticker);
  if (f.periodInName) {
    const std::string first = pr::UCase(context.periodicity.substr(0, 1));
    name += "_" + pa::CStr(RemoveBadSymbols(Variant(first), kBadFileSymbols));
  }
  if (!f.nameTag.empty()) name += "-" + std::string(f.nameTag);
  return WithoutControls(name + std::string(f.extension));
}

bool TickerReadsAsFormula(int format, std::string_view ticker) {
  const Format& f = kFormats[format];
  if (f.textGuard || ticker.empty() ||
      std::string_view("=+-@").find(ticker.front()) == std::string_view::npos)
    return false;
  for (Piece piece : f.pieces)
    if (piece == P::Ticker) return true;
  return false;
}

std::string ExportFileName(int format, const ExportContext& context) {
  return context.folder + ExportFileBase(format, context);
}

std::optional<std::string> ExportText(int format, const ExportContext& context, std::string& refused) {
  const Format& f = kFormats[format];
  const char decimal = pr::Regional().decimalSeparator;
  std::string out;

  std::vector<ColumnValues> columns;
  columns.reserve(7);
  for (int field = 0; field < 7; ++field)
    columns.emplace_back(*context.sheet, context.columns[static_cast<std::size_t>(field)], context.firstRow,
                         context.lastRow);

  if (f.header == Header::Fixed) {
    out.append(f.headerText).append("\r\n");
  } else if (f.header == Header::Present) {
    std::string header;
    for (int field = 0; field < 7; ++field) {
      if (!columns[static_cast<std::size_t>(field)].Present()) continue;
      if (!header.empty()) header.push_back(',');
      Quote(header, kExportHeadings[static_cast<std::size_t>(field)]);
    }
    out.append(header).append("\r\n");
  }

  const std::string period = pr::UCase(context.periodicity.substr(0, 1));
  std::string line;
  for (std::int32_t row = context.firstRow; row <= context.lastRow; ++row) {
    const std::int32_t index = row - context.firstRow;
    line.clear();
    bool first = true;
    for (Piece piece : f.pieces) {
      const int field = FieldOf(piece);
      std::optional<std::string> text;
      bool is_text = piece == P::Ticker || piece == P::Period;
      if (field < 0) {
        text = piece == P::Ticker   ? context.ticker
               : piece == P::Period ? period
               : piece == P::Time6  ? "000000"
                                    : "0000";
      } else if (!columns[static_cast<std::size_t>(field)].Present()) {
        // A column the sheet lacks leaves its piece out, but for Volume and Open Interest.
        if (field != kVolumeField && field != kOpenInterestField) {
          first = false;
          continue;
        }
        text = "0";
      } else {
        const Variant& value = columns[static_cast<std::size_t>(field)].At(index);
        is_text = value.IsString();
        text = field == kDateField ? DateText(value, f.date) : ValueText(value, f.pointNumbers, decimal);
        if (text && piece == P::CloseComma) text = pa::CStr(DotToComma(*text));
      }
      if (!first) line.push_back(f.separator);
      first = false;
      // A cell that cannot be converted keeps its place as an empty field.
      if (!AddField(line, text ? *text : std::string(), is_text && text, f)) {
        refused = text ? *text : std::string();
        return std::nullopt;
      }
    }
    out.append(line).append("\r\n");
  }
  return out;
}

}  // namespace massivo
