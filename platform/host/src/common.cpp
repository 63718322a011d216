/*
 * Helpers that the host's object code leans on: raising errors, reading optional arguments,
 * deciding what counts as a number, turning typed text into a cell entry, writing a constant back
 * as text, and matching wildcards. ParseEntry tries its readings in a fixed order and returns at
 * the first that fits, so moving a test changes what a cell receives. ConstantText goes the other
 * way, from a stored value to text. The functions change no shared state, but date entry depends
 * on the regional separators read at each call.
 */
#include <cctype>
#include <cmath>
#include <cstdio>

#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/host/address.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/regional.h"

namespace platform::host::detail {

using namespace platform::automation;

void Fail(std::string description) {
  RaiseError(errnum::ApplicationDefined, std::move(description), kSource);
}

// FailMember("Copy", "Range") raises "Copy method of Range class failed".
void FailMember(std::string_view member, std::string_view cls) {
  Fail(std::string(member) + " method of " + std::string(cls) + " class failed");
}

void Detached() { RaiseError(errnum::ObjectRequired, "Object required", kSource); }

// Compares byte by byte. The casts matter because tolower is undefined for the negative values a
// plain char can hold.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Tries the A1 form first, then an R1C1 form in which either letter and its digits may be absent:
// "R", "C5" and "r2c3" pass, while "R2D2" stops at the D and fails.
bool ReadsAsReference(std::string_view word) {
  if (ParseReference(word, xl::A1)) return true;
  std::size_t i = 0;
  bool axis = false;
  for (char letter : {'R', 'C'}) {
    if (i < word.size() && std::toupper(static_cast<unsigned char>(word[i])) == letter) {
      axis = true;
      ++i;
      while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    }
  }
  // The axis flag keeps an empty word, which also ends with i at its size, from passing.
  return axis && i == word.size();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Empty counts as left out, just as Missing does, so the readers below return their fallback for
// it instead of converting it.
bool IsGiven(const Variant& v) { return !v.IsMissing() && !v.IsEmpty(); }
std::int32_t LongOr(const Variant& v, std::int32_t fallback) { return IsGiven(v) ? CLng(v) : fallback; }
bool BoolOr(const Variant& v, bool fallback) { return IsGiven(v) ? CBool(v) : fallback; }
std::string StringOr(const Variant& v, const std::string& fallback) {
  return IsGiven(v) ? CStr(v) : fallback;
}

// Booleans are ruled out before IsNumber is asked; dates count as numbers.
bool IsNumberValue(const Variant& v) {
  if (v.Type() == platform::automation::VarType::Boolean) return false;
  return v.IsNumber() || v.Type() == platform::automation::VarType::Date;
}

// The direct flag decides how text and Booleans are treated: "12" gives 12 when direct and is
// skipped otherwise. out is written only when Number is returned, so callers must check the result
// first.
Counted CountAsNumber(const Variant& v, bool direct, double& out) {
  using platform::automation::VarType;
  if (v.IsError()) return Counted::Error;
  if (v.IsEmpty() || v.IsMissing()) return Counted::Skip;
  if (v.Type() == VarType::Boolean) {
    if (!direct) return Counted::Skip;
    out = v.AsBoolean() ? 1 : 0;
    return Counted::Number;
  }
  if (v.IsString()) {
    if (!direct) return Counted::Skip;
    const auto n = platform::runtime::ParseNumber(v.AsString());
    if (!n) return Counted::NotNumber;
    out = *n;
    return Counted::Number;
  }
  if (IsNumberValue(v)) {
    out = platform::automation::CDbl(v);
    return Counted::Number;
  }
  return direct ? Counted::NotNumber : Counted::Skip;
}

namespace {

bool HasDigit(std::string_view s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

std::string TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

// An empty text gives a default Entry. The text format is tested first, so "=A1" typed into a text
// cell stays text.
Entry ParseEntry(const std::string& text, bool textFormat) {
  Entry e;
  if (text.empty()) return e;
  if (textFormat) {
    e.value = text;
    return e;
  }
  // The apostrophe is dropped from the value and remembered in quotePrefix. What follows is kept
  // as text, so '12 does not become a number.
  if (text.front() == '\'') {
    if (text.size() > 1) {
      e.value = text.substr(1);
      e.quotePrefix = true;
    }
    return e;
  }
  // Tested on the untrimmed text, so a leading space prevents a formula; a lone "=" falls through
  // and ends as text.
  if (text.front() == '=' && text.size() > 1) {
    e.formula = text;
    return e;
  }
  const std::string t = TrimSpaces(text);
  if (EqualNoCase(t, "TRUE")) {
    e.value = true;
    return e;
  }
  if (EqualNoCase(t, "FALSE")) {
    e.value = false;
    return e;
  }
  static const struct {
    const char* text;
    CellError code;
  } k_errors[] = {{"#NULL!", CellError::Null}, {"#DIV/0!", CellError::Div0}, {"#VALUE!", CellError::Value},
                  {"#REF!", CellError::Ref},   {"#NAME?", CellError::Name},  {"#NUM!", CellError::Num},
                  {"#N/A", CellError::NA}};
  for (const auto& k : k_errors)
    if (EqualNoCase(t, k.text)) {
      e.value = Variant::ErrorValue(k.code);
      return e;
    }
  // Text holding '&' or a letter d skips both number and date parsing, so "&H10" and "1D5" stay
  // text.
  if (HasDigit(t) && t.find('&') == std::string::npos && t.find_first_of("dD") == std::string::npos) {
    std::string body = t;
    bool percent = false;
    if (!body.empty() && body.back() == '%') {
      percent = true;
      body.pop_back();
    }
    if (const auto n = platform::runtime::ParseNumber(body)) {
      e.value = percent ? *n / 100 : *n;
      // The format follows the number before division: "12%" stores 0.12 as "0%", "12.5%" stores
      // 0.125 as "0.00%".
      if (percent) e.numberFormat = (std::fabs(*n - std::round(*n)) < 1e-12) ? "0%" : "0.00%";
      return e;
    }
    const auto& r = platform::runtime::Regional();
    const bool date_like = t.find(r.dateSeparator) != std::string::npos || t.find('/') != std::string::npos ||
                           t.find('-') != std::string::npos || t.find(r.timeSeparator) != std::string::npos;
    if (date_like && !percent) {
      if (const auto d = platform::runtime::ParseDate(t)) {
        const bool has_time = t.find(r.timeSeparator) != std::string::npos;
        // A zero day part together with a time separator means a time alone: "6:30" is about 0.27,
        // so it gets "h:mm" and escapes the 1900 check below.
        const bool has_date = std::floor(*d) != 0 || !has_time;
        // The sheet's dates begin on 1 January 1900: an earlier one stays the text typed.
        if (has_date && *d < 2) {
          e.value = text;
          return e;
        }
        e.value = DateToSerial(*d);
        if (has_date && has_time)
          e.numberFormat = DefaultDateFormat() + " h:mm";
        else if (has_time)
          e.numberFormat = "h:mm";
        else
          e.numberFormat = DefaultDateFormat();
        return e;
      }
    }
  }
  // Plain text keeps its outer spaces; trimming served only the tests above.
  e.value = text;
  return e;
}

std::string ConstantText(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
      return "";
    case VarType::Boolean:
      return value.AsBoolean() ? "TRUE" : "FALSE";
    case VarType::String:
      return value.AsString();
    case VarType::Error:
      return FormatValue(value, "General");
    default:
      break;
  }
  if (value.IsNumber()) {
    char buf[64];
    const double x = CDbl(value);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3".
    std::snprintf(buf, sizeof buf, "%.15G", x == 0 ? 0.0 : x);  // a negative zero is "0"
    std::string s = buf;
    if (s.find('E') != std::string::npos) {
      // "1.5E+20" is the host's form; drop the padding zeros of the exponent.
      const auto e = s.find('E');
      // Skips the E and its sign. At least two digits remain, so "1E+020" becomes "1E+20" and
      // "1E-07" is unchanged.
      std::string exp = s.substr(e + 2);
      while (exp.size() > 2 && exp.front() == '0') exp.erase(exp.begin());
      s = s.substr(0, e + 2) + exp;
    }
    return s;
  }
  return CStr(value);
}

namespace {
char Fold(char c, bool matchCase) {
  return matchCase ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A star tries each later start in the text by recursion. For "a*c" on "abcc", the first c leaves
// text over and fails; the second ends both and matches.
bool MatchAt(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti, bool mc) {
  while (pi < p.size()) {
    const char c = p[pi];
    if (c == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      for (std::size_t k = ti; k <= t.size(); ++k)
        if (MatchAt(p, pi, t, k, mc)) return true;
      return false;
    }
    if (ti >= t.size()) return false;
    if (c == '?') {
      ++pi;
      ++ti;
      continue;
    }
    char lit = c;
    // A tilde escapes only a star, a question mark or another tilde; before anything else it is an
    // ordinary character.
    if (c == '~' && pi + 1 < p.size() && (p[pi + 1] == '*' || p[pi + 1] == '?' || p[pi + 1] == '~')) {
      lit = p[pi + 1];
      ++pi;
    }
    if (Fold(lit, mc) != Fold(t[ti], mc)) return false;
    ++pi;
    ++ti;
  }
  return ti == t.size();
}
}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text, bool whole, bool matchCase) {
  if (whole) return MatchAt(pattern, 0, text, 0, matchCase);
  // A star on each side lets the whole-text matcher find a part: "b" becomes "*b*" and matches
  // "abc". An empty pattern becomes "**", which accepts every text.
  const std::string p = "*" + std::string(pattern) + "*";
  return MatchAt(p, 0, text, 0, matchCase);
}

}  // namespace platform::host::detail
