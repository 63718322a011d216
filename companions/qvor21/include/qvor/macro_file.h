// The macro export file: one line per macro, the name and the definition each in double quotes,
// joined by a comma and ended by CR LF: "name","definition". A double quote inside a name or
// definition is written twice and read back as one; texts without quotes are written as they
// are.
//
// Reading follows the usual rules for comma-separated fields: blanks before a field are
// skipped; a quoted field runs to its closing quote (commas and line ends inside it are kept,
// "" is a quote), and anything after the closing quote up to the next comma or line end is
// ignored; an unquoted field runs to the next comma or line end, without trailing blanks.
// Blank lines between pairs are skipped.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qvor {

// One line of the file, line end included.
std::string MacroFileLine(std::string_view name, std::string_view definition);

// Calls `pair` for each name and definition of `text`, in order. Returns false, after the
// pairs before it, at a pair that cannot be read whole: a quoted field without its closing
// quote, or a name without a definition at the end of the text. Errors of `pair` pass through.
bool ReadMacroFile(std::string_view text,
                   const std::function<void(std::string name, std::string definition)>& pair);

}  // namespace qvor
