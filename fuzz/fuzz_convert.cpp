// Text to number and date conversions under English (United States) and German settings, and
// under short dates of two-digit years: a conversion gives a value or raises overflow (6) or
// type mismatch (13); a number or date that converts to text converts back to the same text and
// value (a two-digit year to the same year within 1930 to 2029).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/regional.h"

namespace {

namespace pa = platform::automation;
namespace rt = platform::runtime;

// Runs a conversion; 0 when it gave a value, else the error it raised, which must be one of
// the documented two.
template <class F>
std::int32_t Converts(F&& f, const std::string& text, const char* what) {
  try {
    f();
  } catch (const pa::Error& e) {
    FUZZ_CHECK(e.Number() == 6 || e.Number() == 13, "a conversion raised an undocumented error", "conversion",
               what, "text", text, "error", std::to_string(e.Number()));
    return e.Number();
  }
  return 0;
}

std::string Show(double d) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  return buffer;
}

bool SameParts(const rt::DateParts& a, const rt::DateParts& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// A number written as text reads back as a number within the 15 digits shown, and that
// number is written as the same text.
void NumberRoundTrip(double d) {
  // Beyond the largest Double rounded to 15 digits the text itself overflows, as it does for
  // the runtime this follows.
  if (!std::isfinite(d) || std::fabs(d) > 1.79769313486231e308) return;
  const std::string text = rt::FormatDouble(d);
  const auto back = rt::ParseNumber(text);
  FUZZ_CHECK(back.has_value(), "a number's text does not read back", "number", Show(d), "text", text);
  FUZZ_CHECK(rt::FormatDouble(*back) == text, "a number's text changes on a second round", "number", Show(d),
             "text", text, "again", rt::FormatDouble(*back));
  FUZZ_CHECK(std::fabs(*back - d) <= std::fabs(d) * 1e-14, "a number reads back as another", "number",
             Show(d), "text", text, "back", Show(*back));
  FUZZ_CHECK(pa::CStr(pa::Variant(d)) == text, "CStr differs from the number text", "text", text);
}

void SingleRoundTrip(float f) {
  if (!std::isfinite(f) || std::fabs(f) > 3.402823e38f) return;
  const std::string text = rt::FormatSingle(f);
  float back = 0;
  const std::int32_t error = Converts([&] { back = pa::CSng(pa::Variant(text)); }, text, "CSng");
  FUZZ_CHECK(error == 0, "a Single's text does not read back", "text", text);
  FUZZ_CHECK(rt::FormatSingle(back) == text, "a Single's text changes on a second round", "text", text,
             "again", rt::FormatSingle(back));
}

void CurrencyRoundTrip(std::int64_t scaled) {
  const std::string text = rt::FormatCurrency(scaled);
  std::int64_t back = 0;
  const std::int32_t error = Converts([&] { back = pa::CCur(pa::Variant(text)); }, text, "CCur");
  FUZZ_CHECK(error == 0 && back == scaled, "a Currency's text reads back as another amount", "text", text,
             "back", rt::FormatCurrency(back));
}

void DateRoundTrip(double d) {
  if (!(d >= rt::MinDate && d <= rt::MaxDate)) return;
  const std::string text = rt::FormatDate(d);
  const auto back = rt::ParseDate(text);
  FUZZ_CHECK(back.has_value(), "a date's text does not read back", "date", Show(d), "text", text);
  rt::DateParts want = rt::SplitDate(d);
  const bool timeAlone = want.year == 1899 && want.month == 12 && want.day == 30;  // shown without its date
  if (!rt::Regional().fourDigitYear && !timeAlone) want.year = 1930 + ((want.year - 1930) % 100 + 100) % 100;
  FUZZ_CHECK(SameParts(rt::SplitDate(*back), want), "a date reads back as another", "date", Show(d), "text",
             text, "back", Show(*back));
  FUZZ_CHECK(rt::FormatDate(*back) == text, "a date's text changes on a second round", "text", text, "again",
             rt::FormatDate(*back));
  FUZZ_CHECK(pa::CStr(pa::Variant::Date(d)) == text, "CStr differs from the date text", "text", text);
}

void TextConversions(const std::string& text) {
  const pa::Variant v(text);
  const auto number = rt::ParseNumber(text);
  FUZZ_CHECK(rt::IsNumericText(text) == number.has_value(), "IsNumericText disagrees", "text", text);
  // A leading blank takes the general reader: plain forms read the same with or without it.
  const auto general = rt::ParseNumber(" " + text);
  FUZZ_CHECK(general.has_value() == number.has_value() &&
                 (!number || (*general == *number && std::signbit(*general) == std::signbit(*number))),
             "a plain number reads otherwise than the general reader", "text", text);
  FUZZ_CHECK(pa::IsNumeric(v) == number.has_value(), "IsNumeric disagrees", "text", text);
  if (number) {
    FUZZ_CHECK(std::isfinite(*number), "a text reads as a number out of range", "text", text);
    NumberRoundTrip(*number);
  }

  double d = 0;
  const std::int32_t dbl = Converts([&] { d = pa::CDbl(v); }, text, "CDbl");
  if (number) FUZZ_CHECK(dbl == 0 && d == *number, "CDbl differs from the number read", "text", text);
  if (number && std::fabs(*number) < 2147483647.0) {
    std::int32_t l = 0;
    Converts([&] { l = pa::CLng(v); }, text, "CLng");
    FUZZ_CHECK(l == static_cast<std::int32_t>(std::nearbyint(*number)), "CLng does not round half to even",
               "text", text, "got", std::to_string(l));
  }
  Converts([&] { pa::CInt(v); }, text, "CInt");
  Converts([&] { pa::CByte(v); }, text, "CByte");
  Converts([&] { pa::CSng(v); }, text, "CSng");
  Converts([&] { pa::CBool(v); }, text, "CBool");
  std::int64_t c = 0;
  if (Converts([&] { c = pa::CCur(v); }, text, "CCur") == 0) CurrencyRoundTrip(c);
  Converts([&] { rt::Val(text); }, text, "Val");

  const auto date = rt::ParseDate(text);
  FUZZ_CHECK(rt::IsDateText(text) == date.has_value(), "IsDateText disagrees", "text", text);
  if (date) {
    // A time on the first day lies below MinDate: a serial before 1899 counts its time away from 0.
    FUZZ_CHECK(*date > rt::MinDate - 1 && *date <= rt::MaxDate, "a text reads as a date out of range", "text",
               text, "date", Show(*date));
    DateRoundTrip(*date);
  }
  double cdate = 0;
  if (Converts([&] { cdate = pa::CDate(v); }, text, "CDate") == 0 && !number)
    FUZZ_CHECK(date && cdate == *date, "CDate of a date text differs from the date read", "text", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  rt::RegionalSettings settings =
      (choice & 1) ? rt::RegionalSettings::German() : rt::RegionalSettings::EnglishUS();
  if (choice & 2) settings.SetShortDatePattern((choice & 1) ? "dd/mm/yy" : "mm/dd/yy");
  rt::ScopedRegional regional(settings);
  // The first eight bytes as a number, a date, a Single and a Currency amount as well.
  if (size >= 9) {
    double d;
    std::int64_t i;
    float f;
    std::memcpy(&d, data + 1, sizeof d);
    std::memcpy(&i, data + 1, sizeof i);
    std::memcpy(&f, data + 1, sizeof f);
    NumberRoundTrip(d);
    DateRoundTrip(d);
    SingleRoundTrip(f);
    CurrencyRoundTrip(i);
  }
  TextConversions(std::string(in.Rest()));
  return 0;
}
