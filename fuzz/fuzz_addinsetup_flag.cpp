// The installer's flag argument: any argument reads as the C library's "%d" conversion reads it
// (nothing read from an empty or blank text keeps install; a text that does not begin with a
// number does nothing; otherwise zero removes and any other number installs), and numbers too
// long for an int still read as zero or non-zero by their digits.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "addinsetup/addinsetup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // A command-line argument ends at its first zero byte.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  const std::optional<bool> flag = addinsetup::ReadFlag(text);

  // The run of digits after the blanks and the sign.
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i != std::string::npos && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool non_zero = false;
  while (i != std::string::npos && i + digits < text.size() && text[i + digits] >= '0' &&
         text[i + digits] <= '9') {
    if (text[i + digits] != '0') non_zero = true;
    ++digits;
  }

  if (digits <= 9) {
    int number = 1;
    const int read = std::sscanf(text.c_str(), "%d", &number);
    const std::optional<bool> expected = read == EOF ? std::optional<bool>(true)
                                         : read == 0 ? std::nullopt
                                                     : std::optional<bool>(number != 0);
    FUZZ_CHECK(flag == expected, "the flag reads otherwise than %d", "text", text);
  } else {
    FUZZ_CHECK(flag == std::optional<bool>(non_zero), "a long number reads otherwise than its digits", "text",
               text);
  }
  return 0;
}
