// A full calculation's reads (CalculationScope): each formula computed once, and every read
// giving what it gives on its own.
#include <memory>
#include <string>

#include "host_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/detail/formula.h"
#include "platform/runtime/clock.h"

namespace platform::host::testing {
namespace {

using platform::automation::CellError;

// A running balance B1 = A1, Bi = B(i-1) + Ai over Ai = i reads i(i+1)/2 in every row, and an
// error value from the row that holds a text on; a later read computes no formula again.
TEST(Calculation, RunningBalanceComputesEachRowOnce) {
  Book b("[Sheet1]\n");
  Ref<Worksheet> ws = b.Sheet();
  constexpr std::int32_t kRows = 2000;
  for (std::int32_t r = 1; r <= kRows; ++r) ws->Cells(r, 1)->SetValue(static_cast<double>(r));
  ws->Cells(1, 2)->SetFormula("=A1");
  ws->Range(Variant("B2:B2000"))->SetFormula("=B1+A2");
  // Each row of column C counts the times it was computed and reads the row above.
  int computed = 0;
  b.app->RegisterFunction("Counted", [&](std::vector<Variant>& args) -> Variant {
    ++computed;
    return automation::CDbl(args.at(0)) + 1;
  });
  ws->Cells(1, 3)->SetFormula("=Counted(0)");
  ws->Range(Variant("C2:C2000"))->SetFormula("=Counted(C1)");
  {
    detail::CalculationScope calculation;
    for (std::int32_t r = 1; r <= kRows; ++r) {
      ws->Cells(r, 2)->Value();
      ws->Cells(r, 3)->Value();
    }
    // By hand: 1+2+3 = 6, 100*101/2 = 5050, 2000*2001/2 = 2001000.
    EXPECT_EQ(Describe(ws->Cells(3, 2)->Value()), "Double:6");
    EXPECT_EQ(Describe(ws->Cells(100, 2)->Value()), "Double:5050");
    EXPECT_EQ(Describe(ws->Cells(kRows, 2)->Value()), "Double:2001000");
    EXPECT_EQ(Describe(ws->Cells(kRows, 3)->Value()), "Double:2000");
    EXPECT_EQ(computed, kRows);
  }
  // A change between reads is followed: row 5 holds a text, so rows 5 on read #VALUE!.
  {
    detail::CalculationScope calculation;
    EXPECT_EQ(Describe(ws->Cells(kRows, 2)->Value()), "Double:2001000");
    ws->Cells(5, 1)->SetValue("five");
    EXPECT_EQ(Describe(ws->Cells(4, 2)->Value()), "Double:10");
    EXPECT_EQ(Describe(ws->Cells(5, 2)->Value()), Describe(Variant::ErrorValue(CellError::Value)));
    EXPECT_EQ(Describe(ws->Cells(kRows, 2)->Value()), Describe(Variant::ErrorValue(CellError::Value)));
  }
}

// What depends on the way a cell was reached, or on the moment, is computed again by the next
// read, so reading cells one after another in one calculation gives what each read alone gives.
TEST(Calculation, EachReadGivesWhatItGivesAlone) {
  auto clock = std::make_shared<runtime::FakeClock>(46000.0);
  runtime::SetClock(clock);
  struct Case {
    const char* sheet;
    const char* first;
    const char* then;
    const char* wantFirst;
    const char* wantThen;
  } cases[] = {
      // A cycle read from A1 gives B1 #VALUE! (A1 is being computed) and A1 5; read from B1 it
      // gives A1 5 (B1 is being computed) and B1 6.
      {"[Sheet1]\nA1 = =IFERROR(B1,5)\nB1 = =A1+1\n", "A1", "B1", "Double:5", "Double:6"},
      // NOW read again after the clock moved half a day: 2 * 46000.5.
      {"[Sheet1]\nA1 = =NOW()\nB1 = =A1*2\n", "A1", "B1", "Double:46000", "Double:92001"},
      // A cell reading itself through an add-in's function skips its own value: 2 + 3, times 10.
      {"[Sheet1]\nA1 = 2\nA2 = 3\nA3 = =Total(A1:A3)\nA4 = =A3*10\n", "A3", "A4", "Double:5", "Double:50"},
  };
  for (const Case& c : cases)
    for (const bool together : {false, true}) {
      SCOPED_TRACE(std::string(c.sheet) + (together ? " in one calculation" : " read alone"));
      clock->SetNow(46000.0);
      Book b(c.sheet);
      b.app->RegisterFunction("Total", [](std::vector<Variant>& args) -> Variant {
        auto* r = dynamic_cast<Range*>(args.at(0).AsObject());
        double s = 0;
        for (std::int32_t i = 1; i <= r->Count(); ++i)
          if (const Variant v = r->Item(i)->Value(); v.IsNumber()) s += automation::CDbl(v);
        return s;
      });
      std::unique_ptr<detail::CalculationScope> calculation;
      if (together) calculation = std::make_unique<detail::CalculationScope>();
      EXPECT_EQ(Describe(b.R(c.first)->Value()), c.wantFirst);
      clock->SetNow(46000.5);
      EXPECT_EQ(Describe(b.R(c.then)->Value()), c.wantThen);
    }
  runtime::SetClock(nullptr);
}

}  // namespace
}  // namespace platform::host::testing
