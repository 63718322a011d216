// The host's limits on formulas: length and nesting, at every door formula text comes in by,
// and bounded recursion for whatever a formula holds.
#include <pthread.h>

#include "host_test_support.h"
#include "platform/runtime/regional.h"

namespace platform::host::testing {
namespace {

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// "=" then `levels` opened with `open`, "1", and as many ")".
std::string Nested(const char* open, int levels) {
  return "=" + Repeat(open, levels) + "1" + Repeat(")", levels);
}
// "=1+1+...": exactly `length` characters.
std::string Flat(int length) {
  std::string s = "=1";
  while (static_cast<int>(s.size()) + 2 <= length) s += "+1";
  if (static_cast<int>(s.size()) < length) s += " ";
  return s;
}

TEST(FormulaLimits, SixtyFourLevelsAndEightThousandCharacters) {
  Book b;
  // A level is a parenthesis or a function call open at once; the limits are inclusive.
  struct Case {
    const char* what;
    std::string formula;
    bool accepted;
  } cases[] = {
      {"64 parentheses", Nested("(", 64), true},
      {"65 parentheses", Nested("(", 65), false},
      {"64 calls", Nested("SUM(", 64), true},
      {"65 calls", Nested("ABS(", 65), false},
      {"32 calls holding 32 parentheses", "=" + Repeat("SUM(", 32) + Repeat("(", 32) + "1" + Repeat(")", 64),
       true},
      {"33 calls holding 32 parentheses", "=" + Repeat("SUM(", 33) + Repeat("(", 32) + "1" + Repeat(")", 65),
       false},
      {"deep but not at once", "=" + Repeat(Nested("(", 64).substr(1) + "+", 20) + "1", true},
      {"parentheses inside a text", "=\"" + Repeat("(", 100) + "\"", true},
      {"3,000 parentheses", Nested("(", 3000), false},
      {"8,192 characters", Flat(8192), true},
      {"8,193 characters", Flat(8193), false},
      {"8,000 signs", "=" + Repeat("-", 8000) + "1", true},
      {"20,000 signs", "=" + Repeat("-", 20000) + "1", false},
      {"8,000 percent signs", "=1" + Repeat("%", 8000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.R("A1")->SetFormula("=7");
    const std::int32_t error = ErrorOf([&] { b.R("A1")->SetFormula(c.formula); });
    EXPECT_EQ(error, c.accepted ? 0 : 1004);
    if (!c.accepted) {
      EXPECT_EQ(CStr(b.R("A1")->Formula()), "=7");  // a refusal leaves the cell as it was
      continue;
    }
    // Accepted formulas read back the same and survive the trip through R1C1.
    const std::string a1 = CStr(b.R("A1")->Formula());
    b.R("B2")->SetFormulaR1C1(b.R("A1")->FormulaR1C1());
    EXPECT_EQ(CStr(b.R("B2")->Formula()), a1);
    EXPECT_FALSE(b.R("A1")->Value().IsError());
  }
  b.R("A1")->SetFormula(Flat(8192));
  EXPECT_EQ(Describe(b.R("A1")->Value()), "Double:4096");
  b.R("A1")->SetFormula("=" + Repeat("-", 8000) + "1");
  EXPECT_EQ(Describe(b.R("A1")->Value()), "Double:1");
}

TEST(FormulaLimits, EveryDoorRefusesAndLeavesThingsAsTheyWere) {
  Book b("[Sheet1]\n");
  platform::runtime::ScopedRegional de(platform::runtime::RegionalSettings::German());
  Ref<Names> names = b.wb->Names();
  Ref<Name> rate = names->Add("Rate", "=0.5");
  for (const std::string& bad :
       {Nested("(", 65), Nested("SUM(", 3000), Flat(8193), "=" + Repeat("-", 20000) + "1"}) {
    SCOPED_TRACE(bad.substr(0, 12));
    b.R("A1")->SetFormula("=7");
    EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetFormula(bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetValue(bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetFormulaR1C1(bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetFormulaLocal(bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { b.R("A1:B2")->SetFormula(bad); }), 1004);
    EXPECT_EQ(CStr(b.R("A1")->Formula()), "=7");
    EXPECT_TRUE(b.R("B2")->Value().IsEmpty());
    EXPECT_EQ(ErrorOf([&] { b.app->ConvertFormula(bad, xl::A1, xl::R1C1); }), 1004);
    EXPECT_EQ(ErrorOf([&] { names->Add("Other", bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { names->Add("Rate", bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { rate->SetRefersTo(bad); }), 1004);
    EXPECT_EQ(ErrorOf([&] { rate->SetRefersToR1C1(bad); }), 1004);
    EXPECT_EQ(names->Count(), 1);
    EXPECT_EQ(rate->RefersTo(), "=0.5");
  }
  // A text constant is held as a formula too.
  EXPECT_EQ(ErrorOf([&] { rate->SetRefersTo(Repeat("x", 8200)); }), 1004);
  EXPECT_EQ(rate->RefersTo(), "=0.5");
  names->Add("Deep", Nested("(", 64));
  EXPECT_EQ(names->Count(), 2);
}

// Formulas that take each other in through cells are computed bottom-up however many there
// are; through names' formulas they are bounded, and what lies too deep gives #VALUE! instead
// of exhausting the stack.
TEST(FormulaLimits, NestingThroughCellsAndNames) {
  auto cells = [](int count) {
    Book b;
    Ref<Worksheet> ws = b.Sheet();
    for (int r = 1; r <= count; ++r) {
      const std::string next = "A" + std::to_string(r + 1);
      ws->Range(Variant("A" + std::to_string(r)))
          ->SetFormula("=" + Repeat("SUM(", 63) + next + Repeat(")", 63) + "+1");
    }
    return Describe(ws->Range(Variant("A1"))->Value());
  };
  EXPECT_EQ(cells(20), "Double:20");
  EXPECT_EQ(cells(600), "Double:600");

  auto names = [](int count) {
    Book b;
    Ref<Worksheet> ws = b.Sheet();
    Ref<Names> list = b.wb->Names();
    for (int i = 1; i <= count; ++i) {
      const std::string next = i == count ? "0" : "Deep" + std::to_string(i + 1);
      list->Add(Variant("Deep" + std::to_string(i)),
                Variant("=" + Repeat("SUM(", 63) + next + Repeat(")", 63) + "+1"));
    }
    ws->Range(Variant("A1"))->SetFormula("=Deep1");
    return Describe(ws->Range(Variant("A1"))->Value());
  };
  EXPECT_EQ(names(20), "Double:20");
  EXPECT_EQ(names(60), "Error:Error 2015");

  // On a thread with a small stack the chain ends in the same error value before the stack does.
  struct Run {
    decltype(names)* names;
    std::string result;
  } run{&names, {}};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 3u << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* r = static_cast<Run*>(p);
                  r->result = (*r->names)(60);
                  return nullptr;
                },
                &run),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.result, "Error:Error 2015");
}

}  // namespace
}  // namespace platform::host::testing
