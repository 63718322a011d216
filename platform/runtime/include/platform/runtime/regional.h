// The user's regional settings: how numbers, dates and times are written and read.
// English (United States) unless `MARKETBOOK_LOCALE` or a call to `SetRegional` says otherwise.
#pragma once

#include <string>
#include <string_view>

namespace platform::runtime {

enum class DateOrder { MDY, DMY, YMD };

struct RegionalSettings {
  std::string name;  // "en-US", "de-DE"
  char decimalSeparator = '.';
  char thousandsSeparator = ',';
  char listSeparator = ',';
  DateOrder dateOrder = DateOrder::MDY;
  char dateSeparator = '/';
  bool dayLeadingZero = false;  // "05" rather than "5" in the short date
  bool monthLeadingZero = false;
  bool fourDigitYear = true;  // "2007" rather than "07" in the short date
  char timeSeparator = ':';
  bool hour24 = false;  // 24-hour clock; otherwise 12-hour with AM/PM designators
  bool hourLeadingZero = false;
  std::string amDesignator = "AM";
  std::string pmDesignator = "PM";

  // The short date as a pattern of the host's number formats: "m/d/yyyy", "dd.mm.yyyy".
  std::string ShortDatePattern() const;
  // Sets the order, separator, leading zeros and year digits of the short date from a pattern:
  // "d" or "dd", "m" or "mm" ("M", "MM" as well) and "yy" or "yyyy" in any order, one separator
  // character between them ("dd/mm/yy", "MM/dd/yy", "yyyy-MM-dd"). False, changing nothing,
  // for any other text. A two-digit year shows the last two digits of every year; read back,
  // years 00 to 29 are 2000 to 2029 and 30 to 99 are 1930 to 1999.
  bool SetShortDatePattern(std::string_view pattern);

  static RegionalSettings EnglishUS();
  static RegionalSettings German();
  // The settings of a locale name ("en-US", "en_US.UTF-8", "de-DE", "de"); false when unknown.
  static bool FromName(std::string_view locale, RegionalSettings& out);

  friend bool operator==(const RegionalSettings&, const RegionalSettings&) = default;
};

// The settings in force. On first use they come from `MARKETBOOK_LOCALE` when it names a
// known locale, else English (United States).
const RegionalSettings& Regional();
void SetRegional(const RegionalSettings& settings);

// Switches the regional settings for the lifetime of the object (tests).
class ScopedRegional {
 public:
  explicit ScopedRegional(const RegionalSettings& settings);
  ~ScopedRegional();
  ScopedRegional(const ScopedRegional&) = delete;
  ScopedRegional& operator=(const ScopedRegional&) = delete;

 private:
  RegionalSettings saved_;
};

}  // namespace platform::runtime
