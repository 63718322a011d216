// The CBOE, Google and Pifin replies: every reply cuts into lines that join back into the text
// the source keeps of it, and every line splits into fields that join back into the line. The
// Google and Pifin row readers account for every line that is not blank (read or left out) and
// keep the reply's order: its rows in the other order give the rows in the other order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "history_lines.h"
#include "web_text.h"

namespace {

// The separator goes between parts only, so no parts and one empty part both give "". Callers that
// must tell these two apart check for it separately.
std::string Join(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// Fields of every line re-join into the line; `commas_and_tabs` splits Google's way.
void CheckFields(const std::vector<std::string_view>& lines, char separator, bool commas_and_tabs) {
  // One vector serves all lines, so a splitter that left old fields in it would fail the checks
  // below on the next line.
  std::vector<std::string_view> fields;
  for (const std::string_view line : lines) {
    if (commas_and_tabs) {
      cvdl::web::SplitCommasAndTabs(line, fields);
    } else {
      cvdl::web::SplitFields(line, separator, fields);
    }
    // The re-join below cannot see this case, since zero fields and one empty field both join to
    // "".
    FUZZ_CHECK(line.empty() == fields.empty(), "an empty line has fields or a line none", "line", line);
    std::string rejoined = Join(fields, std::string_view(&separator, 1));
    // Tabs and commas both part fields here but the join writes commas only, so the line "a\tb,c"
    // has to come back as "a,b,c".
    std::string expected(line);
    if (commas_and_tabs)
      for (char& c : expected)
        if (c == '\t') c = ',';
    FUZZ_CHECK(rejoined == expected, "fields do not re-join into the line", "line", line, "rejoined",
               rejoined);
  }
}

// Dates, prices and volume are compared exactly, with no tolerance, as both readings start from
// the same text.
bool SameGoogleRow(const cvdl::web::GoogleRow& a, const cvdl::web::GoogleRow& b) {
  return a.Date == b.Date && a.Prices == b.Prices && a.Volume == b.Volume;
}

void CheckRowReaders(const std::vector<std::string_view>& google, const std::vector<std::string_view>& pifin,
                     const std::string& reply) {
  const auto g = cvdl::web::ReadGoogleRows(google);
  if (g.Named) {
    FUZZ_CHECK(g.Rows.size() + g.LeftOut.Count() == fuzz::RowLines(google),
               "a Google row is neither read nor left out", "reply", reply);
  } else {
    FUZZ_CHECK(g.Rows.empty() && g.LeftOut.Count() == 0, "Google rows without the header's names", "reply",
               reply);
  }
  // Turning the second result round again lines it up with the first. The four-iterator std::equal
  // below also fails when the row counts differ.
  auto g_other = cvdl::web::ReadGoogleRows(fuzz::Reversed(google)).Rows;
  std::reverse(g_other.begin(), g_other.end());
  FUZZ_CHECK(std::equal(g.Rows.begin(), g.Rows.end(), g_other.begin(), g_other.end(), SameGoogleRow),
             "the Google rows do not keep the reply's order", "reply", reply);

  // The same lines are read at both widths, and the count and order rules must hold for each,
  // whatever width the reply really has.
  for (const std::size_t columns : {std::size_t{7}, std::size_t{9}}) {
    const auto p = cvdl::web::ReadPifinRows(pifin, columns);
    FUZZ_CHECK(p.Rows.size() + p.LeftOut.Count() == fuzz::RowLines(pifin),
               "a Pifin row is neither read nor left out", "reply", reply);
    auto p_other = cvdl::web::ReadPifinRows(fuzz::Reversed(pifin), columns).Rows;
    std::reverse(p_other.begin(), p_other.end());
    FUZZ_CHECK(p.Rows == p_other, "the Pifin rows do not keep the reply's order", "reply", reply);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);

  const auto cboe = cvdl::web::CboeLines(reply);
  // Whatever follows the last CRLF is not kept: "a\r\nb" keeps "a", and "a\r\nb\r\n" keeps
  // "a\r\nb". Without a CRLF the whole reply stays.
  const std::size_t cut = reply.rfind("\r\n");
  const std::string cboe_kept = cut == std::string::npos ? reply : reply.substr(0, cut);
  FUZZ_CHECK(Join(cboe, "\r\n") == cboe_kept, "CBOE lines do not join back", "reply", reply);
  CheckFields(cboe, ',', false);

  const auto google = cvdl::web::GoogleLines(reply);
  std::string_view google_kept = reply;
  if (google_kept.substr(0, 3) == "\xEF\xBB\xBF") google_kept.remove_prefix(3);
  // At most one line end goes, LF or CRLF: "a\r\n\r\n" keeps "a\r\n". A final CR without LF stays,
  // as do CRs inside the text, because the join uses LF alone.
  if (!google_kept.empty() && google_kept.back() == '\n') {
    google_kept.remove_suffix(1);
    if (!google_kept.empty() && google_kept.back() == '\r') google_kept.remove_suffix(1);
  }
  FUZZ_CHECK(Join(google, "\n") == google_kept, "Google lines do not join back", "reply", reply);
  // An empty reply must still give one empty line, which the join above cannot tell from no lines.
  FUZZ_CHECK(!google.empty(), "Google gives no line", "reply", reply);
  CheckFields(google, ',', true);

  const auto pifin = cvdl::web::PifinLines(reply);
  const std::string joined = Join(pifin, "\n");
  // compare stops at the reply's end, so a joined text longer than the reply counts as different.
  FUZZ_CHECK(reply.compare(0, joined.size(), joined) == 0, "Pifin lines are no prefix of the reply", "reply",
             reply);
  // With the prefix check above and the last-byte check below, this leaves one allowed result: the
  // reply without its whole run of final CRs and LFs, so "a\n\r\n" gives "a".
  for (std::size_t i = joined.size(); i < reply.size(); ++i)
    FUZZ_CHECK(reply[i] == '\r' || reply[i] == '\n', "Pifin dropped more than line ends", "reply", reply);
  FUZZ_CHECK(joined.empty() || (joined.back() != '\n' && joined.back() != '\r'),
             "Pifin kept a final line end", "reply", reply);
  CheckFields(pifin, '\t', false);
  CheckRowReaders(google, pifin, reply);
  return 0;
}
