// Texts the writer library puts into the package as they are, or refuses, set right in the
// parts it wrote: formula texts with characters XML cannot hold, and custom document
// properties longer than the library takes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform::host::files {

// Whether a formula's text needs the package's escapes: a character XML cannot hold (a
// control character, U+FFFE, U+FFFF, bytes that are no UTF-8 such as half a surrogate pair),
// or an underscore that would read as the start of such an escape.
bool NeedsXmlEscapes(std::string_view text);

// The text with each such character written _xHHHH_ (bytes that are no UTF-8 as _xFFFD_, a
// surrogate's code as itself) and such an underscore as _x005F_; a reader's decoding of the
// escapes gives the text back.
std::string XmlEscaped(std::string_view text);

// The part with the contents of its formula elements (<f>, and <definedName> of the workbook
// part) escaped as XmlEscaped does.
std::string FormulaTextsEscaped(std::string_view part);

// The custom properties part with the text values of the named properties replaced by the
// given texts (written in place of a stand-in value the library took). Throws PackageError
// when the part does not read or lacks one of them.
std::string PropertiesWhole(std::string_view part, const std::map<std::string, std::string>& texts);

class PackageReader;

// The post-pass over a written package: the formula texts of the `escaped` parts escaped and the
// `longProperties` written whole, into `replace` (over a part's text already there).
void SetTextsRight(PackageReader& written, const std::set<std::string>& escaped,
                   const std::map<std::string, std::string>& longProperties,
                   std::map<std::string, std::string>& replace);

// The longest text the library takes for a property; longer ones go through PropertiesWhole.
inline constexpr std::size_t kLibraryPropertyText = 255;

}  // namespace platform::host::files
