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

void SetRegional(const RegionalSettings& settings) { Current() = settings; }

ScopedRegional::ScopedRegional(const RegionalSettings& settings) : saved_(Regional()) {
  SetRegional(settings);
}

ScopedRegional::~ScopedRegional() { SetRegional(saved_); }

}  // namespace platform::runtime
