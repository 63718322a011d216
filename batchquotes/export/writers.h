// The twelve file formats of the export macro: a writer per format key, each writing a ticker's
// data rows as lines of text through the scripting runtime's file object.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"

namespace platform::system {
class FileSystemObject;
}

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

// The file a format writes for the context: the folder, the ticker in upper case, "_", the
// periodicity's first character in upper case (cleaned as the ticker is) and the extension;
// `metastock_r` leaves out "_" and the periodicity.
std::string ExportFileName(int format, const ExportContext& context);

// Writes the file: created anew (replacing one of the same name), every line ending in CR LF.
// A cell that cannot be converted (an error value, a date text that is no date) gives an empty
// field; a field the sheet lacks is left out with its separator, except Volume and Open
// Interest, which are then written as 0. Numbers are written as the regional settings write
// them, except in the four formats separated by unquoted commas (`metastock`, `metastockdb`,
// `csv`, `sc-4`), where a comma as decimal separator would add fields: there with ".".
// Raises the file object's error when the file cannot be created.
void WriteExportFile(int format, const ExportContext& context, platform::system::FileSystemObject& files);

// The text with every "." replaced by ","; raises the class's component failure error.
platform::automation::Variant DotToComma(std::string& value);

}  // namespace massivo
