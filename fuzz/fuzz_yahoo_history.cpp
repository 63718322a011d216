// The Yahoo history replies: any reply splits into lines that join back into it (less a final
// line feed), every row splits into values that hold all its bytes but the separators, a date
// text gives a date or a run-time error, and the validity score of a reply is -1 exactly when
// it does not begin as a price table and never more than its number of lines.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "history_service.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto lines = cvdl::yahoo::ReplyLines(reply);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += std::string(lines[i]) + (i + 1 < lines.size() ? "\n" : "");
  const std::string expected = !reply.empty() && reply.back() == '\n' ? reply.substr(0, reply.size() - 1) : reply;
  FUZZ_CHECK(joined == expected, "lines do not join back into the reply", "reply", reply, "joined", joined);
  for (const auto line : lines) {
    const auto values = cvdl::yahoo::RowValues(line, ".");
    std::string rejoined;
    for (std::size_t i = 0; i < values.size(); ++i) rejoined += values[i] + (i + 1 < values.size() ? "," : "");
    std::string commas(line);
    for (char& c : commas)
      if (c == '\t') c = ',';
    FUZZ_CHECK(rejoined == commas, "row values lose bytes", "line", line, "rejoined", rejoined);
    try {
      cvdl::yahoo::ParseYahooDate(values[0]);
    } catch (const platform::automation::Error&) {
    }
  }
  try {
    const std::int32_t score = cvdl::yahoo::ReplyValidityIndex(reply);
    std::string head = reply.substr(0, 9);
    for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    FUZZ_CHECK((score == -1) == (head != "date,open"), "the header test and the score disagree", "reply", reply);
    FUZZ_CHECK(score <= static_cast<std::int32_t>(lines.size()), "more price lines than lines", "reply", reply);
  } catch (const platform::automation::Error&) {
  }
  return 0;
}
