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
#include "platform/system/file_system_object.h"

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

struct Format {
  std::string_view extension;
  char separator;
  Header header;
  std::string_view headerText;
  DateForm date;
  bool quoted;        // every field in double quotes
  bool pointNumbers;  // numbers with "." whatever the regional settings
  bool periodInName;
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
     false, true, true, kMetastock},
    {".txt", ' ', Header::None, "", DateForm::MM_DD_YYYY, false, false, true, kMetastockM},
    {".txt", ' ', Header::None, "", DateForm::MM_DD_YYYY, false, false, true, kMetastockD},
    {".prn", ' ', Header::None, "", DateForm::MM_DD_YY, false, false, false, kMetastockR},
    {".txt", '\t', Header::Fixed, "Date\tOpen\tHigh\tLow\tClose\tVolume", DateForm::MMDDYY, false, false,
     true, kTsv},
    {".csv", ',', Header::None, "", DateForm::YYYYMMDD, false, true, true, kCsv},
    {".asc", '\t', Header::None, "", DateForm::MM_DD_YYYY, false, false, true, kAscii},
    {".sc4", ',', Header::Present, "", DateForm::MM_DD_YYYY, false, true, true, kCsv},
    {".csv", ',', Header::None, "", DateForm::DD_MM_YY, true, false, true, kQuicken},
    {".xls", ' ', Header::None, "", DateForm::DD_MM_YY, true, false, true, kExcel},
    {".txt", ';', Header::None, "", DateForm::DD_MM_YY, false, false, true, kExcel},
    {".prn", ',', Header::Fixed, "TICKER,PER,DATE,TIME,OPEN,HIGH,LOW,CLOSE,VOL,OPENINT", DateForm::YYYYMMDD,
     false, true, true, kMetastock},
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

void Quote(std::string& line, std::string_view text, bool quoted) {
  if (quoted) line.push_back('"');
  line.append(text);
  if (quoted) line.push_back('"');
}

}  // namespace

int ExportFormatIndex(std::string_view key) {
  const std::string lower = pr::LCase(key);
  for (std::size_t i = 0; i < kExportKeys.size(); ++i)
    if (lower == kExportKeys[i]) return static_cast<int>(i);
  return -1;
}

std::string ExportFileName(int format, const ExportContext& context) {
  const Format& f = kFormats[format];
  std::string name = context.folder + pr::UCase(context.ticker);
  if (f.periodInName) {
    const std::string first = pr::UCase(context.periodicity.substr(0, 1));
    name += "_" + pa::CStr(RemoveBadSymbols(Variant(first), kBadFileSymbols));
  }
  return name + std::string(f.extension);
}

void WriteExportFile(int format, const ExportContext& context, platform::system::FileSystemObject& files) {
  const Format& f = kFormats[format];
  const char decimal = pr::Regional().decimalSeparator;
  platform::automation::Ref<platform::system::TextStream> stream =
      files.CreateTextFile(ExportFileName(format, context), true, false);

  std::vector<ColumnValues> columns;
  columns.reserve(7);
  for (int field = 0; field < 7; ++field)
    columns.emplace_back(*context.sheet, context.columns[static_cast<std::size_t>(field)], context.firstRow,
                         context.lastRow);

  if (f.header == Header::Fixed) {
    stream->WriteLine(f.headerText);
  } else if (f.header == Header::Present) {
    std::string header;
    for (int field = 0; field < 7; ++field) {
      if (!columns[static_cast<std::size_t>(field)].Present()) continue;
      if (!header.empty()) header.push_back(',');
      Quote(header, kExportHeadings[static_cast<std::size_t>(field)], true);
    }
    stream->WriteLine(header);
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
        text = field == kDateField ? DateText(value, f.date) : ValueText(value, f.pointNumbers, decimal);
        if (text && piece == P::CloseComma) text = pa::CStr(DotToComma(*text));
      }
      if (!first) line.push_back(f.separator);
      first = false;
      // A cell that cannot be converted keeps its place as an empty field.
      Quote(line, text ? *text : std::string(), f.quoted);
    }
    stream->WriteLine(line);
  }
}

}  // namespace massivo
