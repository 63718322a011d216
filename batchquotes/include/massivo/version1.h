// Version-1 batch-quotes projects: what the converter rewrites of their ticker table. Pure
// functions of the cells' texts; the converter (`CMassivo::ShowConverterFromMassivo1IntoMassivo2`)
// reads and writes the cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace massivo {

// The current name of a version-1 data source: "Yahoo" is "YAHOOHIST(ADJUST VALUES)" and
// "YAHOOHIST" is "YAHOOHIST(NO ADJUST VALUES)" (the whole text, letter case ignored); nothing for
// any other name, which stays as it is.
std::optional<std::string> Version2DataSource(std::string_view source);

// A version-1 field string ("dohlcv": one letter a field, letter case ignored) as the current
// list of field codes joined by ";" ("D;O;H;L;C;V"). A character that is no field letter gives
// no code but keeps its separator: "dxc" is "D;;C", "dcx" is "D;C;". Characters are counted as
// the text's UTF-8 characters.
std::string Version2DataFields(std::string_view letters);

// A macro list whose macros are qualified with the version-1 workbook's name: every
// "<inputName>!" (letter case ignored) becomes "<outputName>!"; only when there is none, every
// "<inputStem>!" does. Nothing when the list holds neither (or the stem is empty and the full
// name is absent: a bare "!" is no workbook qualifier).
std::optional<std::string> Version2MacroList(std::string_view list, std::string_view inputName,
                                             std::string_view inputStem, std::string_view outputName);

// The file name at the end of a path: the part after its last "\" (empty when it has none).
std::string FileNameOfPath(std::string_view path);
// A file name without its extension: the part before its last "." (empty when it has none).
std::string StemOfFileName(std::string_view name);

}  // namespace massivo
