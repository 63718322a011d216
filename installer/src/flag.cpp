// The installer's flag argument.
#include <cctype>

#include "addinsetup/addinsetup.h"

namespace addinsetup {

std::optional<bool> ReadFlag(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Nothing but blanks: the conversion ends before any number and the default stays.
  if (i == text.size()) return true;
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  bool non_zero = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    non_zero = non_zero || text[i] != '0';
  return non_zero;
}

}  // namespace addinsetup
