// Shows the automation layer at work: Variant conversions and arithmetic under two regional
// settings, side by side.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/operations.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"

namespace pa = platform::automation;
namespace rt = platform::runtime;

namespace {

// Runs the computation inside the try, so that an error it raises becomes the text of a table cell
// instead of ending the program. The conversion to text happens here as well, so the caller must
// have the regional settings in force during the call.
std::string Show(const std::function<pa::Variant()>& compute) {
  try {
    const pa::Variant v = compute();
    // Null is answered before CStr, since it has no text form to convert to.
    if (v.IsNull()) return "Null";
    return pa::CStr(v) + " (" + pa::TypeName(v) + ")";
  } catch (const pa::Error& e) {
    return "error " + std::to_string(e.Number()) + ": " + e.Description();
  }
}

}  // namespace

int main() {
  struct Row {
    const char* expression;
    // Kept as a function, not a value, so that it runs afresh under each regional setting and
    // inside the try in Show.
    std::function<pa::Variant()> compute;
  };
  // The date is whole days and the time a fraction of a day, here 54309 / 86400 or about 0.63, so
  // a plain sum joins them.
  const double when = rt::DateSerial(2007, 12, 14) + rt::TimeSerial(15, 5, 9);
  const std::vector<Row> rows = {
      {"CStr(1234.5)", [] { return pa::Variant(1234.5); }},
      {"CStr(1/3)", [] { return pa::Div(pa::Variant(1), pa::Variant(3)); }},
      {"CStr(1E+15)", [] { return pa::Variant(1e15); }},
      {"CStr(0.00001)", [] { return pa::Variant(0.00001); }},
      {"CStr(#12/14/2007 15:05:09#)", [when] { return pa::Variant::Date(when); }},
      {"CDbl(\"1,5\")", [] { return pa::Variant(pa::CDbl(pa::Variant("1,5"))); }},
      {"CDbl(\"1.5\")", [] { return pa::Variant(pa::CDbl(pa::Variant("1.5"))); }},
      {"\"1.5\" + 1", [] { return pa::Add(pa::Variant("1.5"), pa::Variant(1)); }},
      {"\"2\" + \"3\"", [] { return pa::Add(pa::Variant("2"), pa::Variant("3")); }},
      {"Empty + True", [] { return pa::Add(pa::Variant(), pa::Variant(true)); }},
      {"32767 + 1 (Integer)", [] { return pa::Add(pa::Variant(std::int16_t{32767}), pa::Variant(std::int16_t{1})); }},
      {"Null * 2", [] { return pa::Mul(pa::Variant::Null(), pa::Variant(2)); }},
      {"1 / 0", [] { return pa::Div(pa::Variant(1), pa::Variant(0)); }},
      {"CInt(2.5), CInt(3.5)", [] {
         // A row yields one value, so both results are joined into a string. The pair is needed to
         // see the rounding of halves: to even gives 2 and 4, always upwards would give 3 and 4.
         return pa::Variant(pa::CStr(pa::Variant(pa::CInt(pa::Variant(2.5)))) + ", " +
                            pa::CStr(pa::Variant(pa::CInt(pa::Variant(3.5)))));
       }},
      {"IsNumeric(\"1.234,5\")", [] { return pa::Variant(pa::IsNumeric(pa::Variant("1.234,5"))); }},
      {"5 < \"4\"", [] { return pa::Lt(pa::Variant(5), pa::Variant("4")); }},
  };

  // The position in this array is also the column of the table, in the heading and in cells.
  const rt::RegionalSettings locales[] = {rt::RegionalSettings::EnglishUS(), rt::RegionalSettings::German()};
  std::printf("%-28s | %-36s | %s\n", "expression", locales[0].name.c_str(), locales[1].name.c_str());
  std::printf("%s\n", std::string(28 + 3 + 36 + 3 + 36, '-').c_str());
  for (const Row& row : rows) {
    std::string cells[2];
    for (int i = 0; i < 2; ++i) {
      // Lives for one pass of the loop, so each setting ends before the next begins and before the
      // row is printed.
      rt::ScopedRegional scoped(locales[i]);
      cells[i] = Show(row.compute);
    }
    std::printf("%-28s | %-36s | %s\n", row.expression, cells[0].c_str(), cells[1].c_str());
  }
  return 0;
}
