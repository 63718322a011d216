// What the converter rewrites of a version-1 ticker table, on texts alone.
#include "massivo/version1.h"

#include "platform/runtime/strings.h"

namespace massivo {

namespace pr = platform::runtime;

// No value means that the cell is kept. Case is ignored but the whole text must match, so an
// already converted source passes through unchanged and a second run does it no harm.
std::optional<std::string> Version2DataSource(std::string_view source) {
  if (pr::StrComp(source, "Yahoo", pr::CompareMethod::Text) == 0)
    return std::string("YAHOOHIST(ADJUST VALUES)");
  if (pr::StrComp(source, "YAHOOHIST", pr::CompareMethod::Text) == 0)
    return std::string("YAHOOHIST(NO ADJUST VALUES)");
  return std::nullopt;
}

namespace {

// Unknown letters give an empty text and not an error, which lets the caller keep their place in
// the list.
const char* FieldCode(char letter) {
  switch (letter) {
    case 'o':
    case 'O':
      return "O";
    case 'd':
    case 'D':
      return "D";
    case 't':
    case 'T':
      return "T";
    case 'h':
    case 'H':
      return "H";
    case 'l':
    case 'L':
      return "L";
    case 'c':
    case 'C':
      return "C";
    case 'v':
    case 'V':
      return "V";
    case 'p':
    case 'P':
      return "OI";
    case 'a':
    case 'A':
      return "A";
    default:
      return "";
  }
}

// A byte that continues a UTF-8 character.
bool Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string Version2DataFields(std::string_view letters) {
  std::string codes;
  for (std::size_t at = 0; at < letters.size();) {
    // Steps over a whole UTF-8 character, so a letter of several bytes makes one place and not
    // several.
    std::size_t next = at + 1;
    while (next < letters.size() && Continues(letters[next])) ++next;
    if (next - at == 1) codes += FieldCode(letters[at]);
    // The separator depends on what follows, not on the code just added: "dcx" gives "D;C;" with
    // an empty last place.
    if (next < letters.size()) codes += ';';
    at = next;
  }
  return codes;
}

std::optional<std::string> Version2MacroList(std::string_view list, std::string_view inputName,
                                             std::string_view inputStem, std::string_view outputName) {
  const std::string replacement = std::string(outputName) + "!";
  for (std::string_view qualifier : {inputName, inputStem}) {
    // An empty qualifier would make the search text a bare "!" and match a macro of any workbook.
    if (qualifier.empty()) continue;
    const std::string find = std::string(qualifier) + "!";
    // The first qualifier found ends the search, so a list that mixes both forms has one of them
    // replaced.
    if (pr::InStr(list, find, pr::CompareMethod::Text) > 0)
      return pr::Replace(list, find, replacement, 1, -1, pr::CompareMethod::Text);
  }
  return std::nullopt;
}

std::string FileNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

// The last dot counts. A name without one gives an empty stem, which Version2MacroList skips.
std::string StemOfFileName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

}  // namespace massivo
