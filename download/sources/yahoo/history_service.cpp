#include "history_service.h"

#include "cvdl/source_helpers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/regex/regexp.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"

namespace cvdl::yahoo {

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

// One price line: a date of three dash-separated parts, four prices, a whole volume and the
// adjusted close.
constexpr const char kPriceLine[] = "^\\d+-\\w+-\\d+,[\\d\\.]+,[\\d\\.]+,[\\d\\.]+,[\\d\\.]+,[\\d]+,[\\d\\.]+$";
// The comment the history host ends its replies with: server-name prefix, number, domain.
constexpr const char kServerComment[] = "^<\\!--\\s+([a-z]+)(\\d+)\\.([\\w\\d\\.]+)\\s+.+-->$";

void AppendDate(std::string& out, const char* month_key, const char* day_key, const char* year_key, double date) {
  out += month_key;
  out += std::to_string(rt::Month(date) - 1);
  out += day_key;
  out += std::to_string(rt::Day(date));
  out += year_key;
  out += std::to_string(rt::Year(date));
}

std::string Lower(std::string_view text) { return rt::LCase(text); }

}  // namespace

std::string HistoryResource(std::string_view ticker, double start, double end, std::string_view letter) {
  std::string out = "/table.csv?&s=" + EncodeRequestValue(ticker);
  AppendDate(out, "&a=", "&b=", "&c=", start);
  AppendDate(out, "&d=", "&e=", "&f=", end);
  out += "&g=" + EncodeRequestValue(letter) + "&ignore=.csv";
  return out;
}

std::string ProbeResource(double now) { return HistoryResource("DIA", now - 7, now, "d"); }

std::vector<std::string_view> ReplyLines(std::string_view reply) {
  if (!reply.empty() && reply.back() == '\n') reply.remove_suffix(1);
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = reply.find('\n', from);
    if (at == std::string_view::npos) {
      lines.push_back(reply.substr(from));
      return lines;
    }
    lines.push_back(reply.substr(from, at - from));
    from = at + 1;
  }
}

std::vector<std::string> RowValues(std::string_view line, const std::string& decimal) {
  std::vector<std::string> values(1);
  for (const char c : line) {
    if (c == ',' || c == '\t') {
      values.emplace_back();
    } else if (c == '.') {
      values.back() += decimal;
    } else {
      values.back() += c;
    }
  }
  return values;
}

double ParseYahooDate(const std::string& text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::vector<std::string> parts = rt::Split(text, "-");
  if (parts.size() < 3) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  std::int16_t year = 0, month = 0, day = 0;
  if (pa::IsNumeric(pa::Variant(parts[1]))) {
    year = pa::CInt(pa::Variant(parts[0]));
    month = pa::CInt(pa::Variant(parts[1]));
    day = pa::CInt(pa::Variant(parts[2]));
  } else {
    const std::int16_t short_year = pa::CInt(pa::Variant(parts[2]));
    year = pa::CInt(pa::Variant((short_year < 50 ? "20" : "19") + parts[2]));
    for (int m = 0; m < 12 && month == 0; ++m)
      if (parts[1] == kMonths[m]) month = static_cast<std::int16_t>(m + 1);
    if (month == 0) pa::RaiseError(pa::errnum::TypeMismatch);
    day = pa::CInt(pa::Variant(parts[0]));
  }
  return rt::DateSerial(year, month, day);
}

std::int32_t ReplyValidityIndex(std::string_view reply) {
  if (Lower(reply.substr(0, 9)) != "date,open") return -1;
  platform::regex::RegExp re;
  re.Global(true);
  re.Multiline(true);
  re.Pattern(kPriceLine);
  return re.Execute(reply).Count();
}

bool AcceptedServerDomain(std::string_view public_host, std::string_view domain) {
  std::string_view host = public_host;
  if (host.empty() || host.front() == '[') return false;  // an IPv6 address
  host = host.substr(0, host.find(':'));
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) return false;  // an IPv4 address
  const std::size_t dot = host.find('.');
  if (dot == std::string_view::npos || dot + 1 >= host.size()) return false;
  const std::string base = Lower(host.substr(dot + 1));
  const std::string name = Lower(domain);
  if (name == base) return true;
  return name.size() > base.size() && name.compare(name.size() - base.size(), base.size(), base) == 0 &&
         name[name.size() - base.size() - 1] == '.';
}

std::int32_t BestServer(const std::array<std::int32_t, 14>& scores, const std::function<float()>& random) {
  std::int32_t best = 3;
  for (std::int32_t i = 4; i <= 13; ++i) {
    if (scores[best] < scores[i]) {
      best = i;
    } else if (scores[best] == scores[i]) {
      if (static_cast<double>(random()) * (i - 2) < 1) best = i;
    }
  }
  return best;
}

std::string ChooseHistoryHost(const std::string& public_host,
                              const std::function<std::string(const std::string& host)>& probe,
                              const std::function<std::int32_t(const std::string& reply)>& score,
                              const std::function<float()>& random) {
  std::array<std::int32_t, 14> scores{};
  const std::string reply = probe(public_host);
  scores[0] = score(reply);
  platform::regex::RegExp re;
  re.Multiline(true);
  re.Pattern(kServerComment);
  const platform::regex::MatchCollection matches = re.Execute(reply);
  if (matches.Count() == 0) return public_host;
  const platform::regex::SubMatches& groups = matches.Item(0).SubMatches();
  const std::string prefix = groups.Item(0);
  pa::CLng(pa::Variant(groups.Item(1)));  // the answering server's number must read as one
  const std::string domain = groups.Item(2);
  // The reply must not send the requests to a host outside the public host's own domain.
  if (!AcceptedServerDomain(public_host, domain)) return public_host;
  auto candidate = [&](std::int32_t i) { return prefix + std::to_string(i) + "." + domain; };
  for (std::int32_t i = 3; i <= 13; ++i) scores[i] = score(probe(candidate(i)));
  const std::int32_t best = BestServer(scores, random);
  return scores[best] < scores[0] ? public_host : candidate(best);
}

}  // namespace cvdl::yahoo
