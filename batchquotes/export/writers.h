// The twelve file formats of the export macro: a writer per format key, each turning a ticker's
// data rows into the lines of its file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace massivo {

// The format keys, in the order a key is looked up.
inline constexpr std::array<std::string_view, 12> kExportKeys = {
    "metastock", "metastock_m", "metastock_d", "metastock_r", "tsv",       "csv",
    "ascii",     "sc-4",        "quicken",     "excel",       "walmaster", "metastockdb"};

// The fields a file can hold, in this order, and their headings on the data sheet.
enum ExportField {
  kDateField,
  kOpenField,
  kHighField,
  kLowField,
  kCloseField,
  kVolumeField,
  kOpenInterestField
};
inline constexpr std::array<std::string_view, 7> kExportHeadings = {"Date",  "Open",   "High",         "Low",
                                                                    "Close", "Volume", "Open Interest"};

// The position of a key in kExportKeys, letter case ignored; -1 for a text that is none.
int ExportFormatIndex(std::string_view key);

// What the export hands a writer.
struct ExportContext {
  std::string folder;       // ends with "\"; exists
  std::string ticker;       // without the characters a file name may not hold
  std::string periodicity;  // as the ticker table holds it
  platform::host::Worksheet* sheet = nullptr;
  std::int32_t firstRow = 0;  // the data rows, top to bottom
  std::int32_t lastRow = 0;
  std::array<std::int32_t, 7> columns{};  // the sheet column of each field; 0 when it has none
};

// The file a format writes for the context, without its folder: the ticker in upper case, "_",
// the periodicity's first character in upper case (cleaned as the ticker is) and the extension;
// `metastock_r` leaves out "_" and the periodicity. A format whose name an earlier format of
// kExportKeys writes already puts "-" and its key before the extension (`IBM_D-quicken.csv`),
// so that no two formats write one file; the key's lower case tells it from any upper-cased
// ticker. Control characters become "_".
std::string ExportFileBase(int format, const ExportContext& context);
// The same in the export folder.
std::string ExportFileName(int format, const ExportContext& context);

// The file's whole text, every line ending in CR LF. A cell that cannot be converted (an error
// value, a date text that is no date) gives an empty field; a field the sheet lacks is left out
// with its separator, except Volume and Open Interest, which are then written as 0. Numbers are
// written as the regional settings write them, except in the four formats separated by unquoted
// commas (`metastock`, `metastockdb`, `csv`, `sc-4`), where a comma as decimal separator would
// add fields: there with ".". A value never adds a field or a line: `quicken` and `excel` quote
// every field and double its double quotes; `csv`, `tsv` and `sc-4` quote a field that holds
// the separator or a double quote; the other formats have no quoting. A text field of `csv`,
// `tsv`, `quicken` or `excel` beginning with "=", "+", "-" or "@" gets an apostrophe in front,
// so that a spreadsheet reads it as text. Nothing when a value holds a line break, or the
// separator in a format without quoting: `refused` then holds that value.
std::optional<std::string> ExportText(int format, const ExportContext& context, std::string& refused);

// Whether the format would write the ticker as a spreadsheet reads a formula: a ticker beginning
// with "=", "+", "-" or "@" in a format that writes the ticker and puts no apostrophe before a
// text (`metastock`, `metastock_d`, `ascii`, `walmaster`, `metastockdb`). A prefix would change
// the ticker the reading program sees, so such a ticker is refused there.
bool TickerReadsAsFormula(int format, std::string_view ticker);

// The text with every "." replaced by ","; raises the class's component failure error.
platform::automation::Variant DotToComma(std::string& value);

}  // namespace massivo
