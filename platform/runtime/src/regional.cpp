/*
 * Holds the process-wide formatting settings and lets callers read, replace or temporarily
 * override them. The first call to Regional() fills an empty store with the US settings, or with
 * those the environment variable names if FromName knows the name; after that only SetRegional
 * changes it. ScopedRegional reads the settings in force, installs its own and puts the earlier
 * ones back on destruction, so nested scopes must end in reverse order.
 */
#include "platform/runtime/regional.h"

#include <cstdlib>
#include <optional>

namespace platform::runtime {

RegionalSettings RegionalSettings::EnglishUS() {
  RegionalSettings s;
  s.name = "en-US";
  return s;  // the member defaults are the US settings
}

RegionalSettings RegionalSettings::German() {
  RegionalSettings s;
  s.name = "de-DE";
  s.decimalSeparator = ',';
  s.thousandsSeparator = '.';
  s.listSeparator = ';';
  s.dateOrder = DateOrder::DMY;
  s.dateSeparator = '.';
  s.dayLeadingZero = true;
  s.monthLeadingZero = true;
  s.timeSeparator = ':';
  s.hour24 = true;
  s.hourLeadingZero = true;
  s.amDesignator.clear();
  s.pmDesignator.clear();
  return s;
}

std::string RegionalSettings::ShortDatePattern() const {
  const std::string d = dayLeadingZero ? "dd" : "d";
  const std::string m = monthLeadingZero ? "mm" : "m";
  const std::string y = fourDigitYear ? "yyyy" : "yy";
  const std::string sep(1, dateSeparator);
  switch (dateOrder) {
    case DateOrder::DMY:
      return d + sep + m + sep + y;
    case DateOrder::YMD:
      return y + sep + m + sep + d;
    case DateOrder::MDY:
      break;
  }
  return m + sep + d + sep + y;
}

// Parses the whole pattern into locals and assigns the members only after the last check, so a
// rejected pattern leaves the settings as they were. "dd/mm/yy" gives the letters "dmy" and the
// lengths 2, 2, 2.
bool RegionalSettings::SetShortDatePattern(std::string_view pattern) {
  // Three runs of one letter each (d, m, y), two single separators between them.
  std::string letters;
  std::size_t lengths[3] = {0, 0, 0};
  char separator = 0;
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= pattern.size()) return false;
      const char sep = pattern[i++];
      const bool letterOrDigit =
          (sep >= 'a' && sep <= 'z') || (sep >= 'A' && sep <= 'Z') || (sep >= '0' && sep <= '9');
      // The first separator passes the comparison because separator is still 0; the second must
      // repeat it, so "d/m-yy" fails.
      if (letterOrDigit || sep == ' ' || (separator != 0 && sep != separator)) return false;
      separator = sep;
    }
    if (i >= pattern.size()) return false;
    char c = pattern[i];
    if (c == 'M') c = 'm';
    if (c != 'd' && c != 'm' && c != 'y') return false;
    std::size_t n = 0;
    while (i < pattern.size() && (pattern[i] == c || (c == 'm' && pattern[i] == 'M'))) ++i, ++n;
    // A letter that comes back, as in "d/m/d", is refused here, so letters ends up with three
    // different ones.
    if (letters.find(c) != std::string::npos) return false;
    letters += c;
    lengths[part] = n;
  }
  if (i != pattern.size()) return false;
  DateOrder order;
  std::size_t day = 0, month = 0, year = 0;
  if (letters == "mdy") {
    order = DateOrder::MDY;
    month = lengths[0];
    day = lengths[1];
    year = lengths[2];
  } else if (letters == "dmy") {
    order = DateOrder::DMY;
    day = lengths[0];
    month = lengths[1];
    year = lengths[2];
  } else if (letters == "ymd") {
    order = DateOrder::YMD;
    year = lengths[0];
    month = lengths[1];
    day = lengths[2];
  } else {
    return false;
  }
  if (day > 2 || month > 2 || (year != 2 && year != 4)) return false;
  dateOrder = order;
  dateSeparator = separator;
  dayLeadingZero = day == 2;
  monthLeadingZero = month == 2;
  fourDigitYear = year == 4;
  return true;
}

// On an unknown name out keeps its value, which lets Regional() preload a default.
bool RegionalSettings::FromName(std::string_view locale, RegionalSettings& out) {
  // "en_US.UTF-8@euro" -> "en-us": drop the code set and modifier, unify the separator.
  std::string key;
  for (char c : locale) {
    if (c == '.' || c == '@') break;
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key += c;
  }
  if (key == "en" || key == "en-us") {
    out = EnglishUS();
    return true;
  }
  if (key == "de" || key == "de-de") {
    out = German();
    return true;
  }
  return false;
}

namespace {

// The function-local static is built on first use, so static initialisers elsewhere can already
// call this.
std::optional<RegionalSettings>& Current() {
  static std::optional<RegionalSettings> current;
  return current;
}

}  // namespace

const RegionalSettings& Regional() {
  auto& current = Current();
  if (!current) {
    RegionalSettings s = RegionalSettings::EnglishUS();
    if (const char* env = std::getenv("MARKETBOOK_LOCALE")) RegionalSettings::FromName(env, s);
    current = std::move(s);
  }
  return *current;
}

// If this runs before the first Regional(), the environment variable is never consulted.
void SetRegional(const RegionalSettings& settings) { Current() = settings; }

ScopedRegional::ScopedRegional(const RegionalSettings& settings) : saved_(Regional()) {
  SetRegional(settings);
}

ScopedRegional::~ScopedRegional() { SetRegional(saved_); }

}  // namespace platform::runtime
