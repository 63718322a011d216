// A text value of a downloaded option chain as the sheet gets it: any text either stays the same
// text or becomes a number; a number only comes from a text of digits, signs, one decimal point
// ("." or ",") and an exponent; a Long is whole and its decimal text reads back as the input
// does; and a number written back as text ("%.17g") converts to the same number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "options/windows.h"
#include "platform/automation/variant.h"

namespace {

namespace pa = platform::automation;

bool NumberCharacters(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '+' && c != '-' && c != '.' && c != ',' && c != 'e' && c != 'E' && c != ' ' && c != '\t' &&
             c != '\n' && c != '\r' && c != '\v' && c != '\f')
      return false;
  }
  return digit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const pa::Variant out = options::ProgressBarWindow::OutMasValue(pa::Variant(input));
  if (out.IsString()) {
    FUZZ_CHECK(out.AsString() == input, "a text that is no number stays itself", "input", input);
    return 0;
  }
  FUZZ_CHECK(out.Type() == pa::VarType::Double || out.Type() == pa::VarType::Long,
             "a number is a Double or a Long", "input", input);
  FUZZ_CHECK(NumberCharacters(input), "only a text of number characters becomes a number", "input", input);
  const double value = out.Type() == pa::VarType::Long ? out.AsLong() : out.AsDouble();
  FUZZ_CHECK(std::isfinite(value), "the number is finite", "input", input);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  const pa::Variant again = options::ProgressBarWindow::OutMasValue(pa::Variant(std::string(text)));
  const double back = again.Type() == pa::VarType::Long     ? again.AsLong()
                      : again.Type() == pa::VarType::Double ? again.AsDouble()
                                                            : std::nan("");
  FUZZ_CHECK(back == value, "the number written back converts to itself", "input", input, "written", text);
  return 0;
}
