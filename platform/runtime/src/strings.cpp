/*
 * Provides string functions whose positions count from 1, with 0 meaning not found, on top of
 * string_views whose offsets count from 0. Forward searching goes through FindFrom, which hands
 * binary searches to string_view::find and tests the others position by position with MatchesAt.
 * Lengths and positions are signed, so that negative arguments can be seen and reported with
 * RaiseError before a cast to size_t. Lengths are in bytes, and case folding touches ASCII letters
 * only.
 */
#include "platform/runtime/strings.h"

#include <algorithm>

#include "platform/automation/error.h"

namespace platform::runtime {

namespace {

using platform::automation::RaiseError;
constexpr auto kInvalidCall = platform::automation::errnum::InvalidProcedureCall;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesAt(std::string_view text, std::size_t at, std::string_view find, CompareMethod compare) {
  if (at + find.size() > text.size()) return false;
  if (compare == CompareMethod::Binary) return text.compare(at, find.size(), find) == 0;
  for (std::size_t i = 0; i < find.size(); ++i)
    if (Lower(text[at + i]) != Lower(find[i])) return false;
  return true;
}

// The 0-based offset of the first match at or after `from`; npos when none.
std::size_t FindFrom(std::string_view text, std::string_view find, std::size_t from, CompareMethod compare) {
  if (compare == CompareMethod::Binary) return text.find(find, from);
  for (std::size_t at = from; at + find.size() <= text.size(); ++at)
    if (MatchesAt(text, at, find, compare)) return at;
  return std::string_view::npos;
}

// Digits come out lowest first and are reversed at the end; the do loop runs once for 0, so the
// text is "0" and not empty. 26 in base 16 yields 'A', then '1', reversed to "1A".
std::string InBase(std::uint32_t value, unsigned base) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text += kDigits[value % base];
    value /= base;
  } while (value != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace

std::int64_t InStr(std::int64_t start, std::string_view text, std::string_view find, CompareMethod compare) {
  if (start < 1) RaiseError(kInvalidCall);
  const auto length = Len(text);
  // An empty find matches where the search starts, even one past the end: in "abc" start 4 gives 4
  // and start 5 gives 0.
  if (find.empty()) return start <= length + 1 ? start : 0;
  if (start > length) return 0;
  const auto at = FindFrom(text, find, static_cast<std::size_t>(start - 1), compare);
  return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::int64_t InStr(std::string_view text, std::string_view find, CompareMethod compare) {
  return InStr(1, text, find, compare);
}

// Searches backwards for a match that lies wholly within the first start characters; -1 means from
// the end. In "abcabc" with find "bc", start -1 gives 5, while start 4 gives 2, because the later
// match ends at 6.
std::int64_t InStrRev(std::string_view text, std::string_view find, std::int64_t start,
                      CompareMethod compare) {
  if (start == 0 || start < -1) RaiseError(kInvalidCall);
  const auto length = Len(text);
  if (start == -1) start = length;
  if (start > length) return 0;
  if (find.empty()) return start;
  const auto findLength = Len(find);
  // Candidates end at or before `start`.
  for (std::int64_t at = start - findLength; at >= 0; --at)
    if (MatchesAt(text, static_cast<std::size_t>(at), find, compare)) return at + 1;
  return 0;
}

// A length of -1 takes everything from start on; a start past the end gives an empty string rather
// than an error.
std::string Mid(std::string_view text, std::int64_t start, std::int64_t length) {
  if (start < 1 || length < -1) RaiseError(kInvalidCall);
  if (start > Len(text)) return {};
  const auto rest = text.substr(static_cast<std::size_t>(start - 1));
  if (length == -1 || length >= Len(rest)) return std::string(rest);
  return std::string(rest.substr(0, static_cast<std::size_t>(length)));
}

std::string Left(std::string_view text, std::int64_t length) {
  if (length < 0) RaiseError(kInvalidCall);
  if (length >= Len(text)) return std::string(text);
  return std::string(text.substr(0, static_cast<std::size_t>(length)));
}

std::string Right(std::string_view text, std::int64_t length) {
  if (length < 0) RaiseError(kInvalidCall);
  if (length >= Len(text)) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<std::size_t>(length)));
}

std::int64_t Len(std::string_view text) { return static_cast<std::int64_t>(text.size()); }

// limit caps the number of parts, and the last part keeps the uncut rest: "a,b,c" with limit 2
// gives "a" and "b,c". -1 means no cap, and empty text gives no parts at all.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter, std::int64_t limit,
                               CompareMethod compare) {
  if (limit < -1) RaiseError(kInvalidCall);
  std::vector<std::string> parts;
  if (limit == 0 || text.empty()) return parts;
  // An empty delimiter would match at from again and again without moving it, so the text is
  // returned whole.
  if (delimiter.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  std::size_t from = 0;
  while (limit == -1 || static_cast<std::int64_t>(parts.size()) < limit - 1) {
    const auto at = FindFrom(text, delimiter, from, compare);
    if (at == std::string_view::npos) break;
    parts.emplace_back(text.substr(from, at - from));
    from = at + delimiter.size();
  }
  // Runs even when the text ended in a delimiter, so "a," gives "a" and an empty part.
  parts.emplace_back(text.substr(from));
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) text += delimiter;
    text += parts[i];
  }
  return text;
}

// The result begins at start and the text before it is dropped: "abcabc" from 3 with "b" replaced
// by "x" gives "caxc". Inserted text is not searched again, since from moves through rest and not
// through result.
std::string Replace(std::string_view text, std::string_view find, std::string_view replacement,
                    std::int64_t start, std::int64_t count, CompareMethod compare) {
  if (start < 1 || count < -1) RaiseError(kInvalidCall);
  if (start > Len(text)) return {};
  const auto rest = text.substr(static_cast<std::size_t>(start - 1));
  if (find.empty()) return std::string(rest);

  std::string result;
  std::size_t from = 0;
  for (std::int64_t done = 0; count == -1 || done < count; ++done) {
    const auto at = FindFrom(rest, find, from, compare);
    if (at == std::string_view::npos) break;
    result.append(rest.substr(from, at - from));
    result.append(replacement);
    from = at + find.size();
  }
  result.append(rest.substr(from));
  return result;
}

std::string LTrim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string RTrim(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::string UCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

std::string LCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

int StrComp(std::string_view a, std::string_view b, CompareMethod compare) {
  int order = 0;
  if (compare == CompareMethod::Binary) {
    order = a.compare(b);  // char_traits<char> orders bytes as unsigned
  } else {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n && order == 0; ++i) {
      const auto x = static_cast<unsigned char>(Lower(a[i]));
      const auto y = static_cast<unsigned char>(Lower(b[i]));
      order = x < y ? -1 : (x > y ? 1 : 0);
    }
    // Equal over the common length: the shorter string sorts first, so "abc" comes before "ABCD".
    if (order == 0) order = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  }
  // compare() promises only a sign, so the result is reduced to -1, 0 or 1 here.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string Space(std::int64_t count) {
  if (count < 0) RaiseError(kInvalidCall);
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string String(std::int64_t count, int charCode) {
  if (count < 0 || charCode < 0 || charCode > 255) RaiseError(kInvalidCall);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(charCode));
}

std::string Chr(int charCode) {
  if (charCode < 0 || charCode > 255) RaiseError(kInvalidCall);
  return std::string(1, static_cast<char>(charCode));
}

int Asc(std::string_view text) {
  if (text.empty()) RaiseError(kInvalidCall);
  // Goes through unsigned char so that bytes above 127 give 128 to 255 and not negative numbers
  // where char is signed.
  return static_cast<unsigned char>(text.front());
}

std::string Hex(std::int32_t value) { return InBase(static_cast<std::uint32_t>(value), 16); }

// The cast to 16 bits stops sign extension: -1 gives "FFFF" here and "FFFFFFFF" from the 32-bit
// overload.
std::string Hex(std::int16_t value) { return InBase(static_cast<std::uint16_t>(value), 16); }

std::string Oct(std::int32_t value) { return InBase(static_cast<std::uint32_t>(value), 8); }

}  // namespace platform::runtime
