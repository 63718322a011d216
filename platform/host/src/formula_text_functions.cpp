// The text functions of the second table: RIGHT, SUBSTITUTE, FIND, SEARCH, LOWER, PROPER,
// REPT, EXACT and FIXED. Positions and lengths count characters (UTF-8 sequences).
#include <cmath>
#include <cstdio>
#include <string>

#include "formula_evaluator.h"
#include "platform/automation/convert.h"
#include "platform/runtime/regional.h"

namespace platform::host::detail {

using namespace platform::automation;

namespace {

// These functions share one shape: read the arguments in order, return the first error, check
// ranges, then build the result. Character counts and positions are turned into byte offsets
// through ByteOf before a string is cut or scanned. FIND and SEARCH run one scan, and LOWER and
// PROPER share one case conversion. SUBSTITUTE and REPT refuse results longer than this limit.
constexpr double kMaxText = 32767;  // the longest text a cell holds

// Upper or lower case of ASCII and of the Latin-1 letters (À-Þ and à-þ, but × and ÷).
std::string Cased(const std::string& s, bool upper) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
      if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      // Under the lead byte C3 the two cases lie 0x20 apart: é, C3 A9, becomes É, C3 89. The range
      // stops short of BF, ÿ, whose capital is outside Latin-1. One byte replaces another, so the
      // length stays the same.
      if (upper && d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      if (!upper && d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

// A byte from C0 up leads a multi-byte character, and all of those count as letters, so an
// accented letter does not end a word.
bool IsLetterStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0; }

}  // namespace

Variant Evaluator::Right(const Node& n) {
  std::string t;
  double k;
  Variant error;
  if (!TextArg(n, 0, t, error) || !NumberArg(n, 1, k, error, 1)) return error;
  if (k < 0) return Err(CellError::Value);
  // The cap keeps a huge k convertible to an integer. Comparing keep with count below comes first,
  // or count - keep could wrap round.
  const std::size_t count = Characters(t), keep = static_cast<std::size_t>(std::min(k, 1e9));
  return keep >= count ? t : t.substr(ByteOf(t, count - keep));
}

Variant Evaluator::Substitute(const Node& n) {
  std::string t, from, to;
  double instance = 0;
  Variant error;
  if (!TextArg(n, 0, t, error) || !TextArg(n, 1, from, error) || !TextArg(n, 2, to, error) ||
      !NumberArg(n, 3, instance, error, 0))
    return error;
  const bool every = n.args.size() < 4;
  instance = std::trunc(instance);
  if (!every && instance < 1) return Err(CellError::Value);
  // An empty text would be found again and again without moving on, and the loop would not end.
  if (from.empty()) return t;
  std::string out;
  std::size_t at = 0;
  for (double seen = 1;; ++seen) {
    const std::size_t next = t.find(from, at);
    if (next == std::string::npos) break;
    out.append(t, at, next - at);
    // Matches before the wanted one are copied unchanged: with instance 2, replacing - by + in
    // a-b-c gives a-b+c. The search goes on in `t` after the match, so replaced text is not
    // searched again.
    out += every || seen == instance ? to : from;
    at = next + from.size();
    if (!every && seen == instance) break;
  }
  out.append(t, at, std::string::npos);
  if (static_cast<double>(Characters(out)) > kMaxText) return Err(CellError::Value);
  return out;
}

Variant Evaluator::Position(const Node& n, bool search) {
  std::string what, within;
  double start;
  Variant error;
  if (!TextArg(n, 0, what, error) || !TextArg(n, 1, within, error) || !NumberArg(n, 2, start, error, 1))
    return error;
  start = std::trunc(start);
  const double count = static_cast<double>(Characters(within));
  if (start < 1 || start > count + (what.empty() ? 0 : 1) || (count == 0 && start > 1))
    return Err(CellError::Value);
  if (what.empty()) return start;
  // The added star takes up whatever follows the match, as the pattern is compared with all the
  // rest of the text.
  const std::string pattern = search ? Lower(what) + "*" : what;
  const std::string text = search ? Lower(within) : within;
  // Steps by characters, so the result is a character position: looking for a in éa matches at
  // byte offset 2 with k = 1 and gives 2.
  for (std::size_t k = static_cast<std::size_t>(start) - 1, at = ByteOf(text, k); at < text.size();
       ++k, at = ByteOf(text, k)) {
    const std::string_view rest = std::string_view(text).substr(at);
    if (search ? Wildcard(pattern, rest) : rest.substr(0, what.size()) == what)
      return static_cast<double>(k + 1);
  }
  return Err(CellError::Value);
}

Variant Evaluator::FindText(const Node& n) { return Position(n, false); }

Variant Evaluator::SearchText(const Node& n) { return Position(n, true); }

Variant Evaluator::LowerOf(const Node& n) {
  std::string t;
  Variant error;
  if (!TextArg(n, 0, t, error)) return error;
  return Cased(t, false);
}

Variant Evaluator::Proper(const Node& n) {
  std::string t;
  Variant error;
  if (!TextArg(n, 0, t, error)) return error;
  // The first letter of every run of letters in capitals, the others small.
  std::string out;
  bool inWord = false;
  for (std::size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    std::size_t len = 1;
    while (i + len < t.size() && (static_cast<unsigned char>(t[i + len]) & 0xC0) == 0x80) ++len;
    const std::string ch = t.substr(i, len);
    // Any character that is not a letter ends the word, an apostrophe or a digit too: don't
    // becomes Don'T.
    const bool letter = IsLetterStart(c);
    out += letter ? Cased(ch, !inWord) : ch;
    inWord = letter;
    i += len;
  }
  return out;
}

Variant Evaluator::Rept(const Node& n) {
  std::string t;
  double k;
  Variant error;
  if (!TextArg(n, 0, t, error) || !NumberArg(n, 1, k, error)) return error;
  k = std::trunc(k);
  if (k < 0 || static_cast<double>(Characters(t)) * k > kMaxText) return Err(CellError::Value);
  std::string out;
  // Without the test for empty text a huge k would pass the length check, as 0 * k is 0, and loop
  // for nothing.
  for (double i = 0; i < k && !t.empty(); ++i) out += t;
  return out;
}

Variant Evaluator::Exact(const Node& n) {
  std::string a, b;
  Variant error;
  if (!TextArg(n, 0, a, error) || !TextArg(n, 1, b, error)) return error;
  return a == b;
}

Variant Evaluator::Fixed(const Node& n) {
  double d, decimals;
  Variant error;
  if (!NumberArg(n, 0, d, error) || !NumberArg(n, 1, decimals, error, 2)) return error;
  Variant noCommas = Arg(n, 2);
  if (noCommas.IsError()) return noCommas;
  double plain = 0;
  if (!noCommas.IsEmpty() && !Operand(noCommas, plain, error)) return error;
  decimals = std::trunc(decimals);
  if (decimals > 127) return Err(CellError::Value);
  Variant rounded = RoundAt(d, decimals, Rounding::Nearest);
  if (rounded.IsError()) return rounded;
  // Negative decimals round to the left of the point and print no decimals: 1256 with -2 gives
  // 1300 before grouping.
  const int places = decimals > 0 ? static_cast<int>(decimals) : 0;
  char buf[512];  // 309 digits of the largest number, the point and 127 decimals
  std::snprintf(buf, sizeof buf, "%.*f", places, std::fabs(CDbl(rounded)));
  const std::string digits = buf;
  const auto& r = platform::runtime::Regional();
  const std::size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  // The sign comes from the rounded number, so -0.001 at 2 decimals shows no minus.
  std::string out = CDbl(rounded) < 0 ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A separator goes where a multiple of three digits remains: in 1234567, before i = 1 and i =
    // 4. The test of i keeps 123 from starting with one.
    if (plain == 0 && i > 0 && (whole.size() - i) % 3 == 0) out += r.thousandsSeparator;
    out += whole[i];
  }
  if (point != std::string::npos) out += r.decimalSeparator + digits.substr(point + 1);
  return out;
}

}  // namespace platform::host::detail
