#include "web_text.h"

#include "cvdl/source_helpers.h"

namespace cvdl::web {

namespace {

void SplitAt(std::string_view text, std::string_view separator, std::vector<std::string_view>& out) {
  std::size_t p = 0;
  for (std::size_t q = text.find(separator); q != std::string_view::npos; q = text.find(separator, p)) {
    out.push_back(text.substr(p, q - p));
    p = q + separator.size();
  }
  out.push_back(text.substr(p));
}

}  // namespace

std::vector<std::string_view> CboeLines(std::string_view reply) {
  const std::size_t last = reply.rfind("\r\n");
  if (last != std::string_view::npos) reply = reply.substr(0, last);
  std::vector<std::string_view> lines;
  SplitAt(reply, "\r\n", lines);
  return lines;
}

std::vector<std::string_view> GoogleLines(std::string_view reply) {
  if (reply.substr(0, 3) == "\xEF\xBB\xBF") reply.remove_prefix(3);
  if (!reply.empty() && reply.back() == '\n') {
    reply.remove_suffix(1);
    if (!reply.empty() && reply.back() == '\r') reply.remove_suffix(1);
  }
  std::vector<std::string_view> lines;
  SplitAt(reply, "\n", lines);
  return lines;
}

bool HasGoogleHeader(std::string_view reply) {
  return FindNoCase(reply.substr(0, 30), "Date,Open,") != std::string_view::npos;
}

std::vector<std::string_view> PifinLines(std::string_view reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
  std::vector<std::string_view> lines;
  SplitAt(reply, "\n", lines);
  return lines;
}

bool HasPifinHeader(std::string_view first_line) { return first_line.substr(0, 9) == "Date\tOpen"; }

void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.empty()) return;
  std::size_t p = 0;
  for (std::size_t q = line.find(separator); q != std::string_view::npos; q = line.find(separator, p)) {
    fields.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  fields.push_back(line.substr(p));
}

void SplitCommasAndTabs(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (line.empty()) return;
  std::size_t p = 0;
  for (std::size_t q = line.find_first_of(",\t"); q != std::string_view::npos; q = line.find_first_of(",\t", p)) {
    fields.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  fields.push_back(line.substr(p));
}

}  // namespace cvdl::web
