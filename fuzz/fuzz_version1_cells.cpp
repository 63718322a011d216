// Cells of a version-1 project as the converter rewrites them. Input: the old workbook's name,
// a macro list and a field string, one a line. The field codes are one a character, joined by
// ";", each a known code; letters alone read back as the same letters. A macro list is changed
// only when it names the old workbook, and then names the new one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "massivo/version1.h"
#include "platform/runtime/strings.h"

namespace pr = platform::runtime;

namespace {

std::vector<std::string> Lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (lines.size() + 1 < count) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(start <= text.size() ? text.substr(start) : std::string());
  while (lines.size() < count) lines.emplace_back();
  return lines;
}

// UTF-8 characters; stray continuation bytes at the start make one character.
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

const char* LetterOf(std::string_view code) {
  static const std::pair<const char*, const char*> letters[] = {{"O", "o"}, {"D", "d"},  {"T", "t"},
                                                                {"H", "h"}, {"L", "l"},  {"C", "c"},
                                                                {"V", "v"}, {"OI", "p"}, {"A", "a"}};
  for (const auto& [c, l] : letters)
    if (code == c) return l;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> in = Lines(std::string(reinterpret_cast<const char*>(data), size), 3);
  const std::string& name = in[0];
  const std::string& list = in[1];
  const std::string& letters = in[2];

  const std::string codes = massivo::Version2DataFields(letters);
  const std::vector<std::string> pieces =
      letters.empty() ? std::vector<std::string>() : pr::Split(codes, ";");
  FUZZ_CHECK(pieces.size() == Characters(letters) || (codes.empty() && Characters(letters) == 1),
             "one code a character", "letters", letters, "codes", codes);
  std::string back;
  bool all_known = pieces.size() == Characters(letters);
  for (const std::string& piece : pieces) {
    const char* letter = LetterOf(piece);
    FUZZ_CHECK(piece.empty() || letter, "every code is a field code", "letters", letters, "piece", piece);
    if (!letter) all_known = false;
    back += letter ? letter : "";
  }
  if (all_known && !letters.empty())
    FUZZ_CHECK(back == pr::LCase(letters), "field letters read back", "letters", letters, "codes", codes);

  const std::string stem = massivo::StemOfFileName(name);
  const auto changed = massivo::Version2MacroList(list, name, stem, "New.xls");
  const bool names_old = (!name.empty() && pr::InStr(list, name + "!", pr::CompareMethod::Text) > 0) ||
                         (!stem.empty() && pr::InStr(list, stem + "!", pr::CompareMethod::Text) > 0);
  FUZZ_CHECK(changed.has_value() == names_old, "only a list naming the old workbook changes", "name", name,
             "list", list);
  if (changed)
    FUZZ_CHECK(pr::InStr(*changed, "New.xls!", pr::CompareMethod::Text) > 0,
               "the list names the new workbook", "name", name, "list", list, "changed", *changed);

  const auto source = massivo::Version2DataSource(list);
  FUZZ_CHECK(source.has_value() == (pr::LCase(list) == "yahoo" || pr::LCase(list) == "yahoohist"),
             "only the two version-1 names are renamed", "source", list);
  return 0;
}
