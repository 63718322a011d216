// The frame of Class1: packed codes, the three checks, the handler and the array utilities.
#include <cmath>

#include "core/error_codes.h"
#include "support.h"

namespace tavex::testing {
namespace {

// Runs f and turns a thrown pa::Error into its number, so a test can compare it with an expected
// code. 0 stands for a call that returned normally. Any other exception type passes through to the
// test framework.
std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(PackedCode, PreobrErrorPacksInOrder) {
  Class1 c;
  std::int32_t k = 38002, kol = 10, lag = 14;
  // The code is scaled by a million, the count fills the six digits below it and the lag the five
  // decimals: 38002 * 1000000 + 10 + 14 / 100000 = 38002000010.00014.
  EXPECT_EQ(c.PreobrError(k, kol, lag), 38002000010.00014);
  k = 13, kol = 0, lag = 0;
  EXPECT_EQ(c.PreobrError(k, kol, lag), 13000000.0);
}

TEST(PackedCode, DecoderErrorRoundTripsEveryCode) {
  Class1 c;
  std::vector<std::int32_t> all(std::begin(codes::kAll), std::end(codes::kAll));
  all.insert(all.end(), std::begin(codes::kRunTime), std::end(codes::kRunTime));
  // 999999 and 99999 are the largest values their fields hold; one more would carry into the
  // neighbouring field. Near 3.8e10 adjacent doubles lie about 0.0000076 apart, so the five
  // decimals survive only as the nearest double, and reading the lag back takes rounding, not
  // truncation.
  for (std::int32_t code : all)
    for (std::int32_t kol : {0, 1, 999999})
      for (std::int32_t lag : {0, 1, 99999}) {
        std::int32_t k = code, ko = kol, la = lag;
        double packed = c.PreobrError(k, ko, la);
        // No code, count or lag in the loops is -1, so an output that the decoder fails to set
        // shows up as a mismatch.
        std::int32_t outK = -1, outKol = -1, outLag = -1;
        EXPECT_TRUE(c.DecoderError(packed, outK, outKol, outLag).IsEmpty());
        EXPECT_EQ(outK, code) << code << " " << kol << " " << lag;
        EXPECT_EQ(outKol, kol) << code << " " << kol << " " << lag;
        EXPECT_EQ(outLag, lag) << code << " " << kol << " " << lag;
      }
}

TEST(PackedCode, DecoderErrorOfPlainRunTimeCodeAndOverflow) {
  Class1 c;
  std::int32_t k, kol, lag;
  double in = 13000000;
  c.DecoderError(in, k, kol, lag);
  EXPECT_EQ(std::tuple(k, kol, lag), std::tuple(13, 0, 0));
  in = 1e300;
  // This failure leaves the decoder as an exception, not as a returned code, hence ErrorOf. Even
  // divided by a million, 1e300 is far beyond a 32-bit integer.
  EXPECT_EQ(ErrorOf([&] { c.DecoderError(in, k, kol, lag); }), 6);
}

// One row of the table: an input of the given number of points and a period, then the codes
// expected from MyProvErrorF_, MyProvErrorF1_ and MyProvError_ in that order.
struct CheckCase {
  const char* name;
  int points;
  std::int32_t lag;
  double f, f1, series;
};

TEST(Checks, PeriodThenPoints) {
  // MyProvErrorF_ and MyProvError_ accept periods from 2, MyProvErrorF1_ from 1, and a 38003 code
  // carries that minimum as its count. The period is tested first: one point with period 1 gives
  // 38003 from the stricter checks, yet passes MyProvErrorF1_. As many points as the period is
  // enough.
  const CheckCase cases[] = {
      {"period 1", 10, 1, Code(38003, 2, 1), 0, Code(38003, 2, 1)},
      {"period 0", 10, 0, Code(38003, 2, 0), Code(38001, 1, 0), Code(38003, 2, 0)},
      {"negative period", 10, -3, Code(38003, 2, -3), Code(38001, 1, -3), Code(38003, 2, -3)},
      {"too few points", 5, 6, Code(38002, 5, 6), Code(38002, 5, 6), Code(38002, 5, 6)},
      {"period before points", 1, 1, Code(38003, 2, 1), 0, Code(38003, 2, 1)},
      {"exactly enough", 6, 6, 0, 0, 0},
  };
  for (const auto& tc : cases) {
    Class1 c;
    Variant in = Ramp(tc.points), out = Blank(3);
    std::int32_t lag = tc.lag;
    EXPECT_EQ(c.MyProvErrorF_(in, lag), tc.f) << tc.name;
    EXPECT_EQ(c.MyProvErrorF1_(in, lag), tc.f1) << tc.name;
    EXPECT_EQ(c.MyProvError_(in, out, lag), tc.series) << tc.name;
    // Whether the check passes or reports a packed code, the output elements stay Empty.
    EXPECT_EQ(Elements(out), std::vector<std::string>(3, "Empty")) << tc.name;
  }
}

TEST(Checks, RecordBoundsOfAnyLowerBound) {
  Class1 c;
  // Ten elements from -3 end at -3 + 10 - 1 = 6, and three from 0 end at 2. The bounds must be
  // recorded as they are, not shifted to start at 1.
  Variant in = Ramp(10, -3), out = Blank(3, 0);
  std::int32_t lag = 2;
  EXPECT_EQ(c.MyProvError_(in, out, lag), 0);  // lengths are not compared
  // A reference to the live state, so the assertions after the next check see its new values
  // without fetching it again.
  const auto& s = c.InstanceState();
  EXPECT_EQ(std::tuple(s.InpLBound, s.InpUBound, s.InpKol), std::tuple(-3, 6, 10));
  EXPECT_EQ(std::tuple(s.OutLBound, s.OutUBound, s.OutKol), std::tuple(0, 2, 3.0));
  // The window checks leave the output fields alone.
  Variant small = Ramp(4, 1);
  EXPECT_EQ(c.MyProvErrorF_(small, lag), 0);
  EXPECT_EQ(std::tuple(s.InpLBound, s.InpUBound, s.InpKol), std::tuple(1, 4, 4));
  EXPECT_EQ(std::tuple(s.OutLBound, s.OutUBound, s.OutKol), std::tuple(0, 2, 3.0));
}

TEST(Checks, NonArraysAndUndimensionedArrays) {
  Class1 c;
  std::int32_t lag = 2;
  Variant number(5.0);
  Variant undimensioned{SafeArray()};
  Variant out = Ramp(3);
  EXPECT_EQ(c.MyProvErrorF_(number, lag), RunTime(13));
  EXPECT_EQ(c.MyProvErrorF1_(undimensioned, lag), RunTime(9));
  EXPECT_EQ(c.MyProvError_(number, out, lag), RunTime(13));
  EXPECT_TRUE(AllNull(out));  // the series check clears its output
  Variant in = Ramp(3);
  EXPECT_EQ(c.MyProvError_(in, number, lag), RunTime(13));
  // There are no elements to clear in a scalar output, so it keeps its Double when the call fails.
  EXPECT_EQ(number.Type(), pa::VarType::Double);
}

TEST(Handler, WindowAndSeriesMethods) {
  Class1 c;
  std::int32_t lag = 3;
  // 99 is a marker: finding 0 afterwards proves that the handler reset the result and did not
  // merely skip writing it.
  double out = 99;
  Variant number(5.0);
  EXPECT_EQ(c.MvAvg_(number, lag, out), RunTime(13));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(c.InstanceState().ResultCode, RunTime(13));

  Variant withNull = Values({1.0, 2.0, Variant::Null(), 4.0});
  out = 99;
  EXPECT_EQ(c.MvAvg_(withNull, lag, out), RunTime(94));
  EXPECT_EQ(out, 0);

  // A failed check leaves the output untouched; a run-time error makes all of it Null.
  Variant series = Values({1.0, 2.0, Variant::Null(), 4.0, 5.0});
  Variant target = Doubles({7, 7, 7, 7, 7});
  lag = 1;
  EXPECT_EQ(c.MvAvgSingle_(series, target, lag), Code(38003, 2, 1));
  EXPECT_EQ(c.InstanceState().CheckCode, Code(38003, 2, 1));
  EXPECT_EQ(Elements(target), std::vector<std::string>(5, "Double:7"));
  lag = 2;
  EXPECT_EQ(c.MvAvgSingle_(series, target, lag), RunTime(94));
  EXPECT_TRUE(AllNull(target));
}

TEST(Handler, OutputThatCannotHoldNullMakesTheCallFail) {
  Class1 c;
  Variant in = Values({1.0, "x", 3.0});
  Variant typed(SafeArray::Vector(1, 3, pa::VarType::Double));
  std::int32_t lag = 2;
  // The text raises the first error, and the handler then tries to fill the output with Null,
  // which an array of Double cannot store. That second failure escapes as an exception; the test
  // asks only that its number is not 0.
  EXPECT_NE(ErrorOf([&] { c.MvAvgSingle_(in, typed, lag); }), 0);
}

TEST(NullMas, LeavesZeroToZeroAndNonArrays) {
  Class1 c;
  // The first array has both bounds 0. NullMas_ passes over it as it does over a scalar, so its
  // single element survives.
  Variant zero = Values({5.0}, 0), number(3.0), three = Ramp(3);
  EXPECT_TRUE(c.NullMas_(zero).IsEmpty());
  EXPECT_EQ(Elements(zero), std::vector<std::string>{"Double:5"});
  c.NullMas_(number);
  EXPECT_EQ(Show(number), "Double:3");
  c.NullMas_(three);
  EXPECT_TRUE(AllNull(three));
  Variant undimensioned{SafeArray()};
  EXPECT_EQ(ErrorOf([&] { c.NullMas_(undimensioned); }), 9);
}

TEST(InverstMas, ReversesAnyLowerBound) {
  Class1 c;
  // Odd and even lengths differ in whether a middle element stays in place. The mixed array shows
  // that elements move with their types, with no conversion that would fail on text or Null.
  Variant a = Doubles({1, 2, 3}, 0), b = Doubles({5, 6, 7, 8}, 1),
          d = Values({"x", Variant::Null(), 2.0}, -3);
  EXPECT_EQ(c.InverstMas_(a), 0);
  EXPECT_EQ(c.InverstMas_(b), 0);
  EXPECT_EQ(c.InverstMas_(d), 0);
  EXPECT_EQ(Elements(a), (std::vector<std::string>{"Double:3", "Double:2", "Double:1"}));
  EXPECT_EQ(Elements(b), (std::vector<std::string>{"Double:8", "Double:7", "Double:6", "Double:5"}));
  EXPECT_EQ(Elements(d), (std::vector<std::string>{"Double:2", "Null", "String:x"}));
  Variant number(1.0);
  EXPECT_EQ(c.InverstMas_(number), RunTime(13));
}

TEST(LagPlus, MovesTheSeriesTowardsItsStart) {
  Class1 c;
  Variant in = Doubles({10, 20, 30, 40}, 0);
  struct {
    std::int32_t lag;
    std::vector<std::string> expected;
  } cases[] = {
      {1, {"Double:20", "Double:30", "Double:40", "Double:0"}},
      {4, std::vector<std::string>(4, "Double:0")},
      {9, std::vector<std::string>(4, "Double:0")},
      {0, {"Double:10", "Double:20", "Double:30", "Double:40"}},
  };
  for (auto& tc : cases) {
    Variant r = c.LagPlus_(in, tc.lag);
    // The result is numbered from 1 although the input starts at 0. Element i takes the input
    // value lag places further on, and places with no such value get 0, so lags 4 and 9 both give
    // four zeros.
    EXPECT_EQ(pa::LBound(r), 1);
    EXPECT_EQ(Elements(r), tc.expected) << tc.lag;
  }
  std::int32_t negative = -1, one = 1;
  EXPECT_EQ(ErrorOf([&] { c.LagPlus_(in, negative); }), 9);
  Variant late = Values({1.0, 2.0, "x"});
  EXPECT_EQ(ErrorOf([&] { c.LagPlus_(late, one); }), 13);
}

TEST(SummaIndex, RunningSumsRestartAfterNull) {
  Class1 c;
  Variant a = Values({1.0, 2.0, Variant::Null(), 4.0, 5.0});
  const Variant r = c.SummaIndex_(a);
  EXPECT_EQ(Show(r), "Double:0");
  // The sums replace the elements in place: 1, 1 + 2 = 3, then Null stays and the sum starts again
  // at 4, 4 + 5 = 9.
  EXPECT_EQ(Elements(a), (std::vector<std::string>{"Double:1", "Double:3", "Null", "Double:4", "Double:9"}));
}

TEST(SummaIndex, ReportsAnErrorAndLeavesTheArrayAsItWas) {
  Class1 c;
  Variant a = Values({1.0, 2.0, "x", 4.0});
  EXPECT_EQ(pa::CDbl(c.SummaIndex_(a)), RunTime(13));
  // The second element is still 2, not the running sum 3, so nothing of a sum that fails midway
  // may reach the caller's array.
  EXPECT_EQ(Elements(a), (std::vector<std::string>{"Double:1", "Double:2", "String:x", "Double:4"}));
  EXPECT_EQ(c.InstanceState().ResultCode, RunTime(13));
  Variant number(2.0);
  EXPECT_EQ(pa::CDbl(c.SummaIndex_(number)), RunTime(13));
}

// One rule for every method: a NaN among the values it reads is an overflow, wherever it lies,
// as an infinity is.
TEST(ElementRules, NanIsAnOverflowEverywhere) {
  using Window = double (Class1::*)(Variant&, std::int32_t&, double&);
  using Series = double (Class1::*)(Variant&, Variant&, std::int32_t&);
  // Pointers to members let one loop drive methods of the same signature; the name beside each
  // identifies the failing one in the output.
  const std::pair<const char*, Window> windows[] = {{"MvAvg_", &Class1::MvAvg_},
                                                    {"LinWgtMvAvg_", &Class1::LinWgtMvAvg_},
                                                    {"HighVal_", &Class1::HighVal_},
                                                    {"LowVal_", &Class1::LowVal_},
                                                    {"StdDev_", &Class1::StdDev_},
                                                    {"Change_", &Class1::Change_},
                                                    {"mPosChanges_", &Class1::mPosChanges_}};
  const std::pair<const char*, Series> series[] = {
      {"MvAvgSingle_", &Class1::MvAvgSingle_},       {"LinWgtMvAvgSingle_", &Class1::LinWgtMvAvgSingle_},
      {"ExpMvAvgSingle_", &Class1::ExpMvAvgSingle_}, {"HighValSingle_", &Class1::HighValSingle_},
      {"StdDevSingle_", &Class1::StdDevSingle_},     {"LagValueSingle_", &Class1::LagValueSingle_},
      {"ChangeSingle_", &Class1::ChangeSingle_},     {"PosChangesSingle_", &Class1::PosChangesSingle_}};
  // The sign of a NaN must make no difference. Elements 1 and 3 both have to be seen with a period
  // of 3, which means that the window methods read from the start of the array.
  for (double bad : {std::nan(""), -std::nan(""), HUGE_VAL})
    for (std::int32_t at : {1, 3}) {
      Variant in = Doubles({5, 6, 7, 8, 9});
      in.Array().At(at) = Variant(bad);
      for (const auto& [name, method] : windows) {
        Class1 c;
        std::int32_t lag = 3;
        double out = -1;
        EXPECT_EQ((c.*method)(in, lag, out), RunTime(6)) << name << " at " << at;
        EXPECT_EQ(out, 0) << name;
      }
      for (const auto& [name, method] : series) {
        Class1 c;
        // The output starts Empty, so finding Null in every element proves that the handler wrote
        // it.
        Variant out = Blank(5);
        std::int32_t lag = 2;
        EXPECT_EQ((c.*method)(in, out, lag), RunTime(6)) << name << " at " << at;
        EXPECT_TRUE(AllNull(out)) << name;
      }
    }
}

}  // namespace
}  // namespace tavex::testing
