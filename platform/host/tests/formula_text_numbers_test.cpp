// Texts that are numbers in formulas: arithmetic, VALUE and the criteria of COUNTIF read dates,
// times, amounts, thousands separators and percentages as the regional settings write them.
#include "host_test_support.h"
#include "platform/runtime/regional.h"

namespace platform::host::testing {
namespace {

using platform::automation::CellError;

struct Case {
  const char* formula;
  Variant expected;  // worked out by hand
};

void Check(const Case* begin, const Case* end) {
  // A5:A7 the serials of 1 May, 6 June and 14 September 2011.
  Book b("[Sheet1]\nA5 = 40664\nA6 = 40700\nA7 = 40800\n");
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->formula);
    b.R("C1")->SetFormula(c->formula);
    EXPECT_EQ(Describe(b.R("C1")->Value()), Describe(c->expected));
  }
}

TEST(TextNumbers, AsTheEnglishSettingsWriteThem) {
  const Case cases[] = {
      {"=\"1/1/2016\"+1", 42371.0},  // 1 January 2016 is serial 42370
      {"=\"10%\"*2", 0.2},
      {"=\"$1,000\"/4", 250.0},
      {"=\"12:30\"*24", 12.5},  // half past noon: 12.5 hours
      {"=VALUE(\"-$3.50\")", -3.5},
      {"=VALUE(\"7/24/2016 18:00\")", 42575.75},
      {"=WEEKDAY(\"2016-07-24\")", 1.0},  // a Sunday
      {"=COUNTIF(A5:A7,\"<5/3/2011\")", 1.0},
      {"=COUNTIF(A5:A7,\">=6/6/2011\")", 2.0},
      {"=\"1.000,5\"+0", Variant::ErrorValue(CellError::Value)},  // the German form is no number here
      {"=\"abc\"+1", Variant::ErrorValue(CellError::Value)},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(TextNumbers, AsTheGermanSettingsWriteThem) {
  platform::runtime::ScopedRegional de(platform::runtime::RegionalSettings::German());
  const Case cases[] = {
      {"=\"1.000,5\"+0", 1000.5},
      {"=\"24.07.2016\"+0", 42575.0},       // 24 July 2016
      {"=VALUE(\"5 \xE2\x82\xAC\")", 5.0},  // an amount in euros
      {"=VALUE(\"-1.234,5\xE2\x82\xAC\")", -1234.5},
      {"=\"10%\"*2", 0.2},
      {"=\"12:30\"*24", 12.5},
      {"=COUNTIF(A5:A7,\"<03.05.2011\")", 1.0},
      {"=VALUE(\"$5\")", Variant::ErrorValue(CellError::Value)},  // not this locale's currency
  };
  Check(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace platform::host::testing
