/*
 * Splits lines of separated text into fields, finds columns by their header names, and gathers
 * rows that could not be read into one warning for the event log. Fields are views into the
 * caller's line, so that text must outlive them. LeftOutRows counts rows but copies only the
 * first, and writes nothing until Report is called.
 */
#include "cvdl/history_rows.h"

#include "common/error_handler.h"
#include "cvdl/library.h"
#include "platform/system/event_log.h"

namespace cvdl {

namespace {

constexpr std::size_t kLoggedRow = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97). Other bytes must match
// exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool IsBlankLine(std::string_view line) { return Trimmed(line).empty(); }

// Gives one field more than there are separators: "a,,b" split at commas gives "a", "" and "b",
// and an empty line gives one empty field.
void SplitRow(std::string_view line, std::string_view separators, std::vector<std::string_view>& fields) {
  fields.clear();
  // One look in a table a character, not a search through the separators.
  bool separator[256] = {};
  for (const char c : separators) separator[static_cast<unsigned char>(c)] = true;
  std::size_t from = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (!separator[static_cast<unsigned char>(line[at])]) continue;
    fields.push_back(line.substr(from, at - from));
    from = at + 1;
  }
  fields.push_back(line.substr(from));
}

// Places come back in the order of names: for the header Date, Open, Close, asking for close and
// date gives 2 and 0. The first match wins, and one missing name makes the whole result empty.
std::optional<std::vector<std::size_t>> ColumnsByName(const std::vector<std::string_view>& header,
                                                      std::initializer_list<std::string_view> names) {
  std::vector<std::size_t> places;
  places.reserve(names.size());
  for (const std::string_view name : names) {
    std::size_t found = header.size();
    for (std::size_t i = 0; i < header.size() && found == header.size(); ++i) {
      std::string_view field = header[i];
      // A UTF-8 byte order mark would otherwise cling to the first column's name and hide it.
      if (i == 0 && field.substr(0, 3) == "\xEF\xBB\xBF") field.remove_prefix(3);
      if (EqualNoCase(Trimmed(field), name)) found = i;
    }
    if (found == header.size()) return std::nullopt;
    places.push_back(found);
  }
  return places;
}

void LeftOutRows::Add(std::string_view line) {
  if (count_++ == 0) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    first_.assign(line);
  }
}

// This object's own first row is kept; the other's is taken only when there is none here.
void LeftOutRows::Add(const LeftOutRows& other) {
  if (other.count_ == 0) return;
  if (count_ == 0) first_ = other.first_;
  count_ += other.count_;
}

std::string LeftOutRows::Text(std::string_view source, std::string_view ticker) const {
  std::string text(source);
  text += ", ";
  text += ticker;
  text += ": ";
  text += std::to_string(count_);
  text += count_ == 1 ? " row that could not be read was" : " rows that could not be read were";
  text += " left out; the first: ";
  text += first_.substr(0, kLoggedRow);
  if (first_.size() > kLoggedRow) text += "...";
  // Runs over the finished text, so control characters in the source or ticker become spaces too.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

void LeftOutRows::Report(std::string_view source, std::string_view ticker) const {
  if (count_ == 0) return;
  platform::system::ReportEvent(platform::system::EventType::Warning, ErrHandler().Profile().ApplicationTitle,
                                Text(source, ticker));
}

}  // namespace cvdl
