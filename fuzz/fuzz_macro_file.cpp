// The macro export file: any text reads without a fault; pairs read from it, written again,
// read back as the same pairs; and pairs made from the input (split at byte 0x01), written,
// read back exactly, quotes, commas and line breaks included.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "qvor/macro_file.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Write(const Pairs& pairs) {
  std::string text;
  for (const auto& [name, definition] : pairs) text += qvor::MacroFileLine(name, definition);
  return text;
}

bool Read(std::string_view text, Pairs& pairs) {
  return qvor::ReadMacroFile(
      text, [&](std::string n, std::string d) { pairs.emplace_back(std::move(n), std::move(d)); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  Pairs read;
  Read(input, read);
  Pairs again;
  const std::string rewritten = Write(read);
  FUZZ_CHECK(Read(rewritten, again), "a written file reads whole", "file", rewritten);
  FUZZ_CHECK(again == read, "pairs read back as written", "file", rewritten);

  Pairs made;
  std::size_t start = 0;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\x01') {
      parts.emplace_back(input.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) made.emplace_back(parts[i], parts[i + 1]);
  Pairs back;
  const std::string exported = Write(made);
  FUZZ_CHECK(Read(exported, back), "an export reads whole", "file", exported);
  FUZZ_CHECK(back == made, "export then import gives the same pairs", "file", exported);
  return 0;
}
