// A ticker row's data-source string: any text is split without a fault into a key and a
// parameter text that hold no parenthesis and read, in order, as the start of the text without
// its ")"; and the string written again from the two parts splits into the same two.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "massivo/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"

namespace {

struct Parts {
  bool empty = true;
  std::string key, parameters;
};

Parts Split(const std::string& text) {
  const platform::automation::Variant split =
      massivo::ProgressBarWindow::SplitDataSources(platform::automation::Variant(text));
  Parts parts;
  if (!split.IsArray()) return parts;
  parts.empty = false;
  parts.key = platform::automation::CStr(split.Array().Get(1));
  parts.parameters = platform::automation::CStr(split.Array().Get(2));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const Parts parts = Split(input);
  FUZZ_CHECK(parts.empty == input.empty(), "only an empty text gives no parts", "input", input);
  if (parts.empty) return 0;
  FUZZ_CHECK(parts.key.find_first_of("()") == std::string::npos, "the key holds no parenthesis", "input",
             input);
  FUZZ_CHECK(parts.parameters.find_first_of("()") == std::string::npos, "the parameters hold no parenthesis",
             "input", input);
  std::string kept;
  for (char c : input)
    if (c != ')') kept += c;
  const std::string read = parts.key + (kept.size() > parts.key.size() ? "(" + parts.parameters : "");
  FUZZ_CHECK(kept.rfind(read, 0) == 0, "the parts are the start of the text", "input", input, "read", read);
  const Parts again = Split(parts.key + "(" + parts.parameters + ")");
  FUZZ_CHECK(again.key == parts.key && again.parameters == parts.parameters,
             "written again, it splits the same", "input", input);
  return 0;
}
