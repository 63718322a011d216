// Regular expressions: the first byte sets Global, Multiline and IgnoreCase, the text up to the
// first line feed is the pattern, the rest the subject. A pattern compiles or raises its syntax
// error; every match lies inside the subject and holds the subject's bytes there; matches do
// not overlap and come left to right; replacing every match by "$&" gives the subject back.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/regex/regexp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::string pattern(input.Until('\n'));
  const std::string subject(input.Rest());
  platform::regex::RegExp re;
  re.Pattern(pattern);
  re.Global(flags & 1);
  re.Multiline(flags & 2);
  re.IgnoreCase(flags & 4);
  try {
    const platform::regex::MatchCollection matches = re.Execute(subject);
    std::int64_t last_end = -1;
    for (const platform::regex::Match& m : matches) {
      const std::int64_t at = m.FirstIndex();
      FUZZ_CHECK(at >= 0 && at + m.Length() <= static_cast<std::int64_t>(subject.size()),
                 "match outside the subject", "pattern", pattern, "subject", subject);
      FUZZ_CHECK(subject.compare(static_cast<std::size_t>(at), m.Value().size(), m.Value()) == 0,
                 "match differs from the subject", "pattern", pattern, "value", m.Value());
      FUZZ_CHECK(at >= last_end, "matches overlap or go backwards", "pattern", pattern, "subject", subject);
      last_end = at + m.Length();
    }
    FUZZ_CHECK(re.Test(subject) == (matches.Count() > 0), "Test and Execute disagree", "pattern", pattern);
    FUZZ_CHECK(re.Replace(subject, "$&") == subject, "replacing by the match changes the text", "pattern",
               pattern, "subject", subject);
  } catch (const platform::automation::Error& e) {
    FUZZ_CHECK(e.Number() >= platform::regex::kSyntaxError && e.Number() <= platform::regex::kInvalidRange,
               "an error other than a pattern error", "pattern", pattern, "error", e.Description());
  }
  return 0;
}
