// Arrays of constants in formulas ({1,2;3,4}): read, written back as typed, and computed by
// the functions that take a list of numbers; elsewhere the host says it does not compute them.
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "platform/runtime/regional.h"

namespace platform::host {
namespace {

using namespace platform::host::testing;
using platform::automation::CStr;

// Each value worked out by hand: SUM skips the array's text and logical value, as it skips
// cells holding them (1 + 4 + 5 - 6 = 4).
TEST(ArrayConstants, ReadWrittenBackAndComputed) {
  Book b("[Sheet1]\nA1 = 10\n");
  struct Case {
    const char* formula;
    const char* shown;
  } cases[] = {
      {"=SUM({1,2,3})", "Double:6"},
      {"=SUM({1,\"2\",TRUE;4,5,-6})", "Double:4"},
      {"=AVERAGE({1,25})+A1", "Double:23"},
      {"=MAX({-1;-7},A1)", "Double:10"},
      {"=COUNT({1,\"x\",#N/A,2})", "Double:2"},
      {"=SUM({1,#DIV/0!})", "Error:Error 2007"},
      // MATCH does not read an array here: no result is made up.
      {"=MATCH(\"a\",{\"a\",\"b\"},0)", "Error:Error 2015"},
  };
  for (const Case& c : cases) {
    b.R("B1")->SetFormula(Variant(c.formula));
    EXPECT_EQ(CStr(b.R("B1")->Formula()), c.formula);
    EXPECT_EQ(Describe(b.R("B1")->Value()), c.shown) << c.formula;
  }
  // Rows of unequal length, or anything but constants, are no array.
  for (const char* bad : {"=SUM({1,2;3})", "=SUM({A1,2})", "=SUM({1,2)", "=SUM({})", "=SUM({1+1})"})
    EXPECT_EQ(ErrorOf([&] { b.R("C1")->SetFormula(Variant(bad)); }), 1004) << bad;
}

TEST(ArrayConstants, LocalFormulasUseTheRegionalSeparators) {
  Book b;
  platform::runtime::ScopedRegional de(platform::runtime::RegionalSettings::German());
  b.R("B1")->SetFormulaLocal("=SUM({1,5.2;3.4})");
  EXPECT_EQ(CStr(b.R("B1")->Formula()), "=SUM({1.5,2;3,4})");
  EXPECT_EQ(CStr(b.R("B1")->FormulaLocal()), "=SUM({1,5.2;3.4})");
  EXPECT_EQ(Describe(b.R("B1")->Value()), "Double:10,5");
}

}  // namespace
}  // namespace platform::host
