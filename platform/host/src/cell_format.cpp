#include "platform/host/cell_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/detail/internal.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"

namespace platform::host {

using platform::automation::Variant;
using platform::automation::VarType;

namespace {

struct FormatTable {
  std::vector<CellFormat> formats{CellFormat{}};
  std::map<CellFormat, StyleId> index{{CellFormat{}, 0}};
};

FormatTable& Table() {
  static FormatTable table;
  return table;
}

// RGB triples of the default palette.
constexpr std::uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The host's colour number (red in the low byte) of an RGB triple.
std::int32_t ToColor(std::uint32_t rgb) {
  const std::int32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r + g * 256 + b * 65536;
}

}  // namespace

StyleId InternFormat(const CellFormat& format) {
  FormatTable& t = Table();
  auto it = t.index.find(format);
  if (it != t.index.end()) return it->second;
  const StyleId id = static_cast<StyleId>(t.formats.size());
  t.formats.push_back(format);
  t.index.emplace(format, id);
  return id;
}

const CellFormat& FormatOf(StyleId id) {
  const FormatTable& t = Table();
  return id < t.formats.size() ? t.formats[id] : t.formats[0];
}

std::int32_t PaletteColor(std::int32_t index) {
  if (index < 1 || index > 56)
    platform::automation::RaiseError(platform::automation::errnum::SubscriptOutOfRange);
  return ToColor(kPalette[index - 1]);
}

std::int32_t PaletteIndexOf(std::int32_t color) {
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  std::int32_t best = 1;
  long best_dist = -1;
  for (int i = 0; i < 56; ++i) {
    const std::int32_t c = ToColor(kPalette[i]);
    const int dr = (c & 0xFF) - r, dg = ((c >> 8) & 0xFF) - g, db = ((c >> 16) & 0xFF) - b;
    const long d = long{dr} * dr + long{dg} * dg + long{db} * db;
    if (d == 0) return i + 1;
    if (best_dist < 0 || d < best_dist) {
      best_dist = d;
      best = i + 1;
    }
  }
  return best;
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, std::size_t i, std::string_view what) {
  if (i + what.size() > s.size()) return false;
  for (std::size_t k = 0; k < what.size(); ++k)
    if (Lower(s[i + k]) != Lower(what[k])) return false;
  return true;
}

// Splits a format into its sections at ";" outside quotes and brackets.
std::vector<std::string> Sections(std::string_view f) {
  std::vector<std::string> out(1);
  bool quoted = false, bracket = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\\' && !quoted && i + 1 < f.size()) {
      out.back() += c;
      out.back() += f[++i];
      continue;
    }
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == '[')
      bracket = true;
    else if (!quoted && c == ']')
      bracket = false;
    if (c == ';' && !quoted && !bracket) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Token kinds of a section.
enum class Tok {
  Literal,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  AmPm,
  Digit0,
  DigitHash,
  DigitQ,
  Point,
  Comma,
  Percent,
  Exponent,
  Text,
  General,
  Condition  // [<=9999999]: the comparison in `text`, the number in `limit`
};
struct Token {
  Tok kind;
  std::string text;  // literal text; AM/PM form; exponent sign
  int count = 1;     // letters in a date code
  double limit = 0;  // a condition's number
};

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> t;
  auto lit = [&](std::string text) {
    if (!t.empty() && t.back().kind == Tok::Literal)
      t.back().text += text;
    else
      t.push_back({Tok::Literal, std::move(text)});
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char lc = Lower(c);
    if (c == '"') {
      const std::size_t end = s.find('"', i + 1);
      lit(std::string(s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1)));
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (c == '\\') {
      if (i + 1 < s.size()) lit(std::string(1, s[i + 1]));
      i += 2;
    } else if (c == '_') {
      lit(" ");
      i += 2;
    } else if (c == '*') {
      i += 2;
    } else if (c == '[') {
      const std::size_t end = s.find(']', i);
      const std::string_view inner =
          s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
      if (!inner.empty() && (inner.front() == '<' || inner.front() == '>' || inner.front() == '=')) {
        const std::size_t digits = inner.find_first_not_of("<>=");
        Token k{Tok::Condition, std::string(inner.substr(0, digits))};
        k.limit = digits == std::string_view::npos
                      ? 0
                      : std::strtod(std::string(inner.substr(digits)).c_str(), nullptr);
        t.push_back(std::move(k));
      } else if (!inner.empty() && inner.front() == '$') {
        const std::size_t dash = inner.find('-');
        lit(std::string(inner.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1)));
      }
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (StartsWithNoCase(s, i, "general")) {
      t.push_back({Tok::General, ""});
      i += 7;
    } else if (StartsWithNoCase(s, i, "am/pm")) {
      t.push_back({Tok::AmPm, "AM/PM"});
      i += 5;
    } else if (StartsWithNoCase(s, i, "a/p")) {
      t.push_back({Tok::AmPm, "A/P"});
      i += 3;
    } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
      std::size_t j = i;
      while (j < s.size() && Lower(s[j]) == lc) ++j;
      const Tok k = lc == 'y'   ? Tok::Year
                    : lc == 'm' ? Tok::Month
                    : lc == 'd' ? Tok::Day
                    : lc == 'h' ? Tok::Hour
                                : Tok::Second;
      t.push_back({k, "", static_cast<int>(j - i)});
      i = j;
    } else if (c == '0') {
      t.push_back({Tok::Digit0, ""});
      ++i;
    } else if (c == '#') {
      t.push_back({Tok::DigitHash, ""});
      ++i;
    } else if (c == '?') {
      t.push_back({Tok::DigitQ, ""});
      ++i;
    } else if (c == '.') {
      t.push_back({Tok::Point, ""});
      ++i;
    } else if (c == ',') {
      t.push_back({Tok::Comma, ""});
      ++i;
    } else if (c == '%') {
      t.push_back({Tok::Percent, ""});
      ++i;
    } else if (c == '@') {
      t.push_back({Tok::Text, ""});
      ++i;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      t.push_back({Tok::Exponent, std::string(1, s[i + 1])});
      i += 2;
    } else {
      lit(std::string(1, c));
      ++i;
    }
  }
  // "m" right after an hour or right before seconds means minutes.
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].kind != Tok::Month || t[k].count > 2) continue;
    bool minute = false;
    for (std::size_t p = k; p-- > 0;) {
      if (t[p].kind == Tok::Literal) continue;
      minute = t[p].kind == Tok::Hour;
      break;
    }
    for (std::size_t n = k + 1; !minute && n < t.size(); ++n) {
      if (t[n].kind == Tok::Literal) continue;
      minute = t[n].kind == Tok::Second;
      break;
    }
    if (minute) t[k].kind = Tok::Minute;
  }
  return t;
}

// A format's sections read into their tokens, once for the formats in use: a sheet's cells share
// a few formats, and the text of every cell is made with one of them.
using ParsedFormat = std::vector<std::vector<Token>>;  // the tokens of each section

struct FormatHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

const ParsedFormat& Parsed(std::string_view format) {
  thread_local std::unordered_map<std::string, ParsedFormat, FormatHash, std::equal_to<>> cache;
  // The format asked for last, as a column of cells asks for one format again and again.
  thread_local const std::pair<const std::string, ParsedFormat>* last = nullptr;
  if (last && last->first == format) return last->second;
  auto it = cache.find(format);
  if (it == cache.end()) {
    if (cache.size() >= 512) cache.clear();  // no caller keeps an entry past its own call
    ParsedFormat p;
    for (const std::string& section : Sections(format)) p.push_back(Tokenize(section));
    it = cache.emplace(std::string(format), std::move(p)).first;
  }
  last = &*it;
  return it->second;
}

bool IsDateSection(const std::vector<Token>& t) {
  for (const Token& k : t) switch (k.kind) {
      case Tok::Year:
      case Tok::Month:
      case Tok::Day:
      case Tok::Hour:
      case Tok::Minute:
      case Tok::Second:
      case Tok::AmPm:
        return true;
      default:
        break;
    }
  return false;
}

const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
const char* kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A number's decimal digits appended; with two places at least (a zero before a single digit).
void AppendInt(std::string& out, int v) {
  char buf[16];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
void AppendPad2(std::string& out, int v) {
  if (v < 10) out += '0';
  AppendInt(out, v);
}

// `serial`: the sheet's serial, whose day 60 is the 29 February 1900 that never was. The
// weekday counts on from the serial, as the sheet does (serial 1 a Sunday).
std::string FormatDateSection(double serial, const std::vector<Token>& t) {
  using namespace platform::runtime;
  if (serial < MinDate || serial > MaxDate) return std::string(11, '#');
  DateParts p = SplitDate(detail::SerialToDate(serial));
  if (serial >= 60 && serial < 61 && p.month == 2 && p.day == 28) p.day = 29;  // given as 28 February
  bool ampm = false;
  for (const Token& k : t) ampm = ampm || k.kind == Tok::AmPm;
  std::string out;
  for (const Token& k : t) {
    switch (k.kind) {
      case Tok::Literal:
        out += k.text;
        break;
      case Tok::Year:
        if (k.count <= 2)
          AppendPad2(out, p.year % 100);
        else
          AppendInt(out, p.year);
        break;
      case Tok::Month:
        if (k.count == 1)
          AppendInt(out, p.month);
        else if (k.count == 2)
          AppendPad2(out, p.month);
        else if (k.count == 3)
          out.append(kMonths[p.month - 1], 3);
        else if (k.count == 5)
          out.append(kMonths[p.month - 1], 1);
        else
          out += kMonths[p.month - 1];
        break;
      case Tok::Day:
        if (k.count == 1)
          AppendInt(out, p.day);
        else if (k.count == 2)
          AppendPad2(out, p.day);
        else if (k.count == 3)
          out.append(kDays[Weekday(serial) - 1], 3);
        else
          out += kDays[Weekday(serial) - 1];
        break;
      case Tok::Hour: {
        int h = p.hour;
        if (ampm) h = h % 12 == 0 ? 12 : h % 12;
        if (k.count == 1)
          AppendInt(out, h);
        else
          AppendPad2(out, h);
        break;
      }
      case Tok::Minute:
        if (k.count == 1)
          AppendInt(out, p.minute);
        else
          AppendPad2(out, p.minute);
        break;
      case Tok::Second:
        if (k.count == 1)
          AppendInt(out, p.second);
        else
          AppendPad2(out, p.second);
        break;
      case Tok::AmPm:
        out += k.text == "A/P" ? (p.hour < 12 ? "A" : "P") : (p.hour < 12 ? "AM" : "PM");
        break;
      case Tok::Point:
        out += '.';
        break;
      case Tok::Comma:
        out += ',';
        break;
      case Tok::Digit0:
        out += '0';
        break;
      default:
        break;
    }
  }
  return out;
}

std::size_t Characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool IsDigitToken(const Token& k) {
  return k.kind == Tok::Digit0 || k.kind == Tok::DigitHash || k.kind == Tok::DigitQ;
}

// A digit placeholder with no digit left for it: 0 shows a zero, ? a space, # nothing.
std::string Unfilled(const Token& k) {
  return k.kind == Tok::Digit0 ? "0" : k.kind == Tok::DigitQ ? " " : "";
}

// A number's digits written into placeholders: `digits` aligned at `align` of the run of digit
// tokens (false: from the right, as an integer part fills; true: from the left, as decimals).
// Literals among the placeholders stay where they stand; digits beyond the placeholders go
// into the first (an integer part) one.
std::string Fill(const std::string& digits, const std::vector<const Token*>& run, bool fromLeft) {
  std::vector<std::string> parts(run.size());
  std::size_t used = 0;
  const std::size_t n = run.size();
  for (std::size_t step = 0; step < n; ++step) {
    const std::size_t i = fromLeft ? step : n - 1 - step;
    const Token& k = *run[i];
    if (!IsDigitToken(k)) {
      parts[i] = k.text;
      continue;
    }
    if (used < digits.size()) {
      parts[i] = fromLeft ? std::string(1, digits[used]) : std::string(1, digits[digits.size() - 1 - used]);
      ++used;
    } else {
      parts[i] = Unfilled(k);
    }
  }
  if (!fromLeft && used < digits.size())
    for (std::size_t i = 0; i < n; ++i)
      if (IsDigitToken(*run[i])) {
        parts[i] = digits.substr(0, digits.size() - used) + parts[i];
        break;
      }
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// A fraction ("# ?/?", "# ??/??", "?/8"): the whole part in the placeholders before the
// numerator's, the rest as the nearest fraction whose denominator has as many digits as its
// placeholders (or the denominator written).
std::string FormatFraction(double x, const std::vector<Token>& t, std::size_t slash, bool signAllowed) {
  const bool negative = x < 0;
  x = std::fabs(x);
  std::size_t numStart = slash;
  while (numStart > 0 && IsDigitToken(t[numStart - 1])) --numStart;
  bool hasWhole = false;
  for (std::size_t i = 0; i < numStart; ++i) hasWhole = hasWhole || IsDigitToken(t[i]);
  const std::string& slashText = t[slash].text;
  const std::string fixed = slashText.substr(slashText.find('/') + 1);
  std::size_t denEnd = slash + 1;
  while (denEnd < t.size() && IsDigitToken(t[denEnd])) ++denEnd;
  double whole = hasWhole ? std::floor(x) : 0, part = x - whole, num = 0, den = 1;
  if (!fixed.empty() && fixed.find_first_not_of("0123456789") == std::string::npos) {
    den = std::max(1.0, std::strtod(fixed.c_str(), nullptr));
    num = std::round(part * den);
  } else {
    // Up to five digits of denominator are sought; more placeholders only pad.
    const std::size_t places = std::clamp<std::size_t>(denEnd - slash - 1, 1, 5);
    const double most = std::pow(10.0, static_cast<double>(places)) - 1;
    double best = 2;
    for (double d = 1; d <= most; ++d) {
      const double n = std::round(part * d), err = std::fabs(part - n / d);
      if (err < best - 1e-12) best = err, num = n, den = d;
    }
  }
  if (hasWhole && num == den && fixed.empty()) whole += 1, num = 0;
  std::string out = negative && signAllowed && (whole > 0 || num > 0) ? "-" : "";
  const bool blankFraction = hasWhole && num == 0;
  std::vector<const Token*> run;
  auto flush = [&](const std::string& digits, bool fromLeft) {
    if (!run.empty()) out += Fill(digits, run, fromLeft);
    run.clear();
  };
  char buf[400];  // the 309 digits of the largest whole part
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  const std::string wholeDigits = whole > 0 || blankFraction ? buf : "";
  std::snprintf(buf, sizeof buf, "%.0f", num);
  const std::string numDigits = buf;
  std::snprintf(buf, sizeof buf, "%.0f", den);
  const std::string denDigits = buf;
  std::size_t firstWhole = t.size(), lastWhole = 0;
  for (std::size_t i = 0; i < numStart; ++i)
    if (IsDigitToken(t[i])) firstWhole = std::min(firstWhole, i), lastWhole = i;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    if (i >= firstWhole && i <= lastWhole) {
      run.push_back(&k);
      if (i == lastWhole) flush(wholeDigits, false);
      continue;
    }
    const bool inFraction = i >= numStart && i < std::max(denEnd, slash + 1);
    if (inFraction && blankFraction) {
      const std::string shown = IsDigitToken(k) ? std::string(" ") : k.kind == Tok::Literal ? k.text : "";
      out += std::string(Characters(shown), ' ');
      continue;
    }
    if (i >= numStart && i < slash) {
      run.push_back(&k);
      if (i + 1 == slash) flush(numDigits, false);
      continue;
    }
    if (i == slash && !fixed.empty()) {
      out += slashText.substr(0, slashText.find('/') + 1) + denDigits;
      continue;
    }
    if (i > slash && i < denEnd) {
      run.push_back(&k);
      if (i + 1 == denEnd) flush(denDigits, true);
      continue;
    }
    if (k.kind == Tok::Literal) out += k.text;
  }
  return out;
}

std::string FormatNumberSection(double x, const std::vector<Token>& t, bool signAllowed) {
  // A literal "/" after digit placeholders makes a fraction.
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i].kind == Tok::Literal && t[i].text.find('/') != std::string::npos && IsDigitToken(t[i - 1]))
      return FormatFraction(x, t, i, signAllowed);
  const char point = platform::runtime::Regional().decimalSeparator;
  int int_zeros = 0, dec_zeros = 0, dec_all = 0, exp_digits = 0, percents = 0;
  bool seen_point = false, grouping = false, seen_digit = false, exponent = false, general = false;
  std::string exp_sign;
  std::size_t first_ph = t.size(), last_ph = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    const bool digit = k.kind == Tok::Digit0 || k.kind == Tok::DigitHash || k.kind == Tok::DigitQ;
    if (k.kind == Tok::General) general = true;
    if (k.kind == Tok::Percent) ++percents;
    if (digit || k.kind == Tok::Point || (k.kind == Tok::Comma && seen_digit) || k.kind == Tok::Exponent) {
      first_ph = std::min(first_ph, i);
      last_ph = i;
    }
    if (exponent) {
      if (digit) ++exp_digits;
      continue;
    }
    if (k.kind == Tok::Exponent) {
      exponent = true;
      exp_sign = k.text;
      continue;
    }
    if (k.kind == Tok::Point)
      seen_point = true;
    else if (k.kind == Tok::Comma && seen_digit && !seen_point)
      grouping = true;
    else if (digit) {
      seen_digit = true;
      if (seen_point) {
        ++dec_all;
        if (k.kind != Tok::DigitHash) dec_zeros = dec_all;
      } else if (k.kind != Tok::DigitHash) {
        ++int_zeros;
      }
    }
  }
  // Literals between the first and the last digit placeholder spread the digits around them.
  bool spread = false;
  for (std::size_t i = first_ph; !exponent && !grouping && i < last_ph; ++i)
    spread = spread || t[i].kind == Tok::Literal;
  for (int i = 0; i < percents; ++i) x *= 100;
  const bool negative = x < 0;
  x = std::fabs(x);
  std::string body;
  if (general) {
    body = GeneralNumber(x);
  } else if (!seen_digit && !seen_point) {
    body.clear();
  } else if (exponent) {
    int e = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(x)));
    double m = x == 0 ? 0 : x / std::pow(10.0, e);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", dec_all, m);
    if (std::atof(buf) >= 10) {
      ++e;
      std::snprintf(buf, sizeof buf, "%.*f", dec_all, m / 10);
    }
    std::string mant = buf;
    for (char& ch : mant)
      if (ch == '.') ch = point;
    std::string ed = std::to_string(std::abs(e));
    while (static_cast<int>(ed.size()) < exp_digits) ed.insert(ed.begin(), '0');
    body = mant + "E" + (e < 0 ? "-" : (exp_sign == "+" ? "+" : "")) + ed;
  } else {
    char buf[400];
    // As printf's "%.*f" writes it; printf itself where the digits do not fit.
    std::string s;
    if (x == std::floor(x) && x < 9007199254740992.0) {
      // A whole number below 2^53 as its integer's digits, and zeros for the decimals.
      s.assign(buf, std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(x)).ptr);
      if (dec_all > 0) {
        s += '.';
        s.append(static_cast<std::size_t>(dec_all), '0');
      }
    } else if (const auto written =
                   std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, dec_all);
               written.ec == std::errc()) {
      s.assign(buf, written.ptr);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f", dec_all, x);
      s = buf;
    }
    std::string_view ip = s, dp;
    if (const auto dot = s.find('.'); dot != std::string::npos) {
      ip = std::string_view(s).substr(0, dot);
      dp = std::string_view(s).substr(dot + 1);
    }
    while (static_cast<int>(dp.size()) > dec_zeros && !dp.empty() && dp.back() == '0') dp.remove_suffix(1);
    if (ip == "0" && int_zeros == 0) ip = {};
    if (spread) {
      // Literals among the placeholders ("###-####"): the digits fill the placeholders around them.
      std::vector<const Token*> whole, decimals;
      bool after = false;
      for (std::size_t i = first_ph; i <= last_ph && i < t.size(); ++i) {
        if (t[i].kind == Tok::Point) {
          after = true;
          continue;
        }
        if (t[i].kind == Tok::Literal || IsDigitToken(t[i])) (after ? decimals : whole).push_back(&t[i]);
      }
      body = Fill(std::string(ip), whole, false);
      if (seen_point) body += point + Fill(std::string(dp), decimals, true);
    } else {
      // Zeros in front up to the placeholders that show them, then the digits, in groups of
      // three with the regional separator where the format groups them.
      const std::size_t shown = std::max(ip.size(), static_cast<std::size_t>(std::max(int_zeros, 0)));
      const char sep = grouping ? platform::runtime::Regional().thousandsSeparator : '\0';
      body.reserve(shown + shown / 3 + dp.size() + 1);
      for (std::size_t i = 0; i < shown; ++i) {
        body += i < shown - ip.size() ? '0' : ip[i - (shown - ip.size())];
        const std::size_t left = shown - 1 - i;
        if (grouping && left > 0 && left % 3 == 0) body += sep;
      }
      if (seen_point) {
        body += point;
        body += dp;
      }
    }
  }
  std::string prefix, suffix;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    std::string_view piece;
    if (k.kind == Tok::Literal)
      piece = k.text;
    else if (k.kind == Tok::Percent)
      piece = "%";
    else if (k.kind == Tok::Comma && (i < first_ph || i > last_ph))
      piece = "";
    else
      continue;
    if (spread && i > first_ph && i < last_ph) continue;  // written among the digits
    (i < first_ph ? prefix : suffix) += piece;
  }
  bool all_zero = true;
  for (char ch : body)
    if (ch >= '1' && ch <= '9') all_zero = false;
  std::string out;
  out.reserve(1 + prefix.size() + body.size() + suffix.size());
  if (negative && signAllowed && !all_zero) out += '-';
  out += prefix;
  out += body;
  out += suffix;
  return out;
}

}  // namespace

FormatKind KindOfFormat(std::string_view numberFormat) {
  const std::vector<Token>& t = Parsed(numberFormat).front();
  if (IsDateSection(t)) return FormatKind::Date;
  for (const Token& k : t) {
    if (k.kind == Tok::Text) return FormatKind::Text;
    if (k.kind == Tok::General && t.size() == 1) return FormatKind::General;
  }
  // A currency symbol outside quotes, or a "[$sym-...]" block with a symbol.
  bool quoted = false;
  for (std::size_t i = 0; i < numberFormat.size(); ++i) {
    const char c = numberFormat[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '$' &&
        !(i > 0 && numberFormat[i - 1] == '[' && i + 1 < numberFormat.size() && numberFormat[i + 1] == '-'))
      return FormatKind::Currency;
  }
  return t.empty() ? FormatKind::General : FormatKind::Number;
}

std::string GeneralNumber(double x) {
  if (x == 0) return "0";
  const char point = platform::runtime::Regional().decimalSeparator;
  const double a = std::fabs(x);
  char buf[64];
  std::string s;
  if (a >= 1e11 || a < 1e-9) {
    // Scientific: mantissa with as many decimals as fit into 11 characters.
    for (int prec = 5; prec >= 0; --prec) {
      std::snprintf(buf, sizeof buf, "%.*E", prec, x);
      s = buf;
      // Trim trailing zeros of the mantissa.
      const auto e = s.find('E');
      std::string mant = s.substr(0, e), ex = s.substr(e + 1);
      if (mant.find('.') != std::string::npos) {
        while (mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
      }
      const char sign = ex.front();
      std::string digits = ex.substr(1);
      while (digits.size() > 2 && digits.front() == '0') digits.erase(digits.begin());
      s = std::move(mant);
      s += 'E';
      s += sign;
      s += digits;
      if (s.size() <= 11) break;
    }
  } else {
    // Eleven characters hold the sign, the integer digits, the point and the decimals; a
    // precision above what they leave could only fit once its extra decimals trim away as
    // zeros, which the fitting precision gives alike, so the search starts there.
    const int integer_digits = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    const int start = std::clamp(10 - (x < 0 ? 1 : 0) - integer_digits, 0, 10);
    for (int prec = start; prec >= 0; --prec) {
      // As printf's "%.*f" writes it.
      const auto written = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, prec);
      s.assign(buf, written.ptr);
      if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
      }
      if (s.size() <= 11) break;
    }
    if (s == "-0") s = "0";
  }
  for (char& ch : s)
    if (ch == '.') ch = point;
  return s;
}

namespace {

const Token* ConditionOf(const std::vector<Token>& t) {
  for (const Token& k : t)
    if (k.kind == Tok::Condition) return &k;
  return nullptr;
}

bool Holds(const Token& c, double x) {
  const std::string& op = c.text;
  if (op == "<") return x < c.limit;
  if (op == "<=" || op == "=<") return x <= c.limit;
  if (op == ">") return x > c.limit;
  if (op == ">=" || op == "=>") return x >= c.limit;
  if (op == "<>") return x != c.limit;
  return x == c.limit;
}

}  // namespace

std::string FormatValue(const Variant& value, std::string_view numberFormat) {
  using platform::automation::CStr;
  if (value.IsEmpty()) return "";
  if (value.IsError()) {
    switch (value.AsErrorCode()) {
      case 2000:
        return "#NULL!";
      case 2007:
        return "#DIV/0!";
      case 2015:
        return "#VALUE!";
      case 2023:
        return "#REF!";
      case 2029:
        return "#NAME?";
      case 2036:
        return "#NUM!";
      case 2042:
      default:
        return "#N/A";
    }
  }
  if (value.Type() == VarType::Boolean) return value.AsBoolean() ? "TRUE" : "FALSE";
  // A runtime date is shown as the cell holding it would show it.
  if (value.Type() == VarType::Date) return FormatValue(detail::DateToSerial(value.AsDate()), numberFormat);
  // A number that is none (NaN, infinity) is the error #NUM!, as a saved file and a formula's
  // result hold it, under every format: no digits, sign or exponent can be made of it.
  if (value.IsNumber() && !std::isfinite(platform::automation::CDbl(value))) return "#NUM!";
  // The General format, as most cells have it, needs no parsing.
  if (numberFormat == "General" || numberFormat.empty()) {
    if (value.IsString()) return value.AsString();
    if (value.IsNumber()) return GeneralNumber(platform::automation::CDbl(value));
  }
  const ParsedFormat& sections = Parsed(numberFormat);
  if (value.IsString()) {
    if (sections.size() >= 4) {
      std::string out;
      for (const Token& k : sections[3])
        out += k.kind == Tok::Text ? value.AsString() : k.kind == Tok::Literal ? k.text : "";
      return out;
    }
    return value.AsString();
  }
  if (!value.IsNumber()) return CStr(value);
  const double x = platform::automation::CDbl(value);
  std::size_t pick = 0;
  bool sign_allowed = true;
  if (const Token* first = ConditionOf(sections[0])) {
    // [<=9999999]: the first section whose condition holds; a second section without one, or
    // the third, takes the rest.
    const Token* second = sections.size() >= 2 ? ConditionOf(sections[1]) : nullptr;
    if (Holds(*first, x))
      pick = 0;
    else if (sections.size() >= 2 && (!second || Holds(*second, x)))
      pick = 1;
    else if (sections.size() >= 3)
      pick = 2;
    else
      return std::string(GeneralNumber(x).size(), '#');
    sign_allowed = pick != 1 || second;
  } else if (x < 0 && sections.size() >= 2) {
    pick = 1;
    sign_allowed = false;
  } else if (x == 0 && sections.size() >= 3) {
    pick = 2;
  }
  const std::vector<Token>& t = sections[pick];
  if (IsDateSection(t)) return FormatDateSection(x, t);
  bool any_number = false;
  for (const Token& k : t)
    if (k.kind != Tok::Literal && k.kind != Tok::Text && k.kind != Tok::Condition) any_number = true;
  if (t.empty() || (t.size() == 1 && t[0].kind == Tok::General)) return GeneralNumber(x);
  if (!any_number) {
    // "@" or literals alone: the value as General text inside them.
    std::string out;
    for (const Token& k : t)
      out += k.kind == Tok::Text ? GeneralNumber(x) : k.kind == Tok::Literal ? k.text : std::string();
    return out;
  }
  return FormatNumberSection(x, t, sign_allowed);
}

std::string DefaultDateFormat() { return platform::runtime::Regional().ShortDatePattern(); }

}  // namespace platform::host
