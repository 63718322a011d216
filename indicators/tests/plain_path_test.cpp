// Every series method that has a plain-number path gives, with it, exactly what its
// element-by-element path gives: the same code (or the same failure of the call), the same
// elements bit for bit, the same instance fields. Inputs of one and two dimensions, typed and
// Variant arrays, plain and unusual elements; outputs likewise.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "plain_compare.h"

namespace tavex::testing {
namespace {

using namespace plain_compare;

// NOLINTNEXTLINE(readability-function-size): the table of methods, one row each
std::vector<Method> Methods() {
  // Turns a member function taking input, output and a period into a Call. Both the pointer and
  // the period are captured by value, so the returned lambda stays valid in the table after
  // Methods() has returned.
  auto series = [](double (Class1::*m)(Variant&, Variant&, std::int32_t&), std::int32_t lag) {
    return [=](Class1& c, std::vector<Variant>& in, Variant& out) {
      // The period is passed by non-const reference, so each call gets a fresh local. A method
      // that changes its period can't affect the next run, and the plain and the element run start
      // from the same number.
      std::int32_t l = lag;
      return (c.*m)(in[0], out, l);
    };
  };
  // The number in each row is how many series RunBoth builds, so it must cover the highest index
  // the lambda reads from in. The name appears only in failure messages, which is why the periods
  // are spelled out in it.
  std::vector<Method> m = {
      {"MvAvgSingle_ 14", 1, series(&Class1::MvAvgSingle_, 14)},
      {"ExpMvAvgSingle_ 14", 1, series(&Class1::ExpMvAvgSingle_, 14)},
      {"StdDevSingle_ 14", 1, series(&Class1::StdDevSingle_, 14)},
      {"LinWgtMvAvgSingle_ 14", 1, series(&Class1::LinWgtMvAvgSingle_, 14)},
      {"LagValueSingle_ 3", 1, series(&Class1::LagValueSingle_, 3)},
      {"ChangeSingle_ 5", 1, series(&Class1::ChangeSingle_, 5)},
      {"PercentChangeSingle_ 5", 1, series(&Class1::PercentChangeSingle_, 5)},
      {"VelocitySingle_ 5", 1, series(&Class1::VelocitySingle_, 5)},
      {"AccelerationSingle_ 5", 1, series(&Class1::AccelerationSingle_, 5)},
      {"PosChangesSingle_ 6", 1, series(&Class1::PosChangesSingle_, 6)},
      {"NegChangesSingle_ 6", 1, series(&Class1::NegChangesSingle_, 6)},
      {"PosChangesSumSingle_ 6", 1, series(&Class1::PosChangesSumSingle_, 6)},
      {"NegChangesSumSingle_ 6", 1, series(&Class1::NegChangesSumSingle_, 6)},
      {"PosChangesMinusNegChangesSingle_ 6", 1, series(&Class1::PosChangesMinusNegChangesSingle_, 6)},
      {"AvgChangeSingle_ 6", 1, series(&Class1::AvgChangeSingle_, 6)},
      {"AvgNegChangeSingle_ 6", 1, series(&Class1::AvgNegChangeSingle_, 6)},
      {"AvgPosChangeSingle_ 6", 1, series(&Class1::AvgPosChangeSingle_, 6)},
      {"AvgChangeSingle_ 1", 1, series(&Class1::AvgChangeSingle_, 1)},
      {"HighValSingle_ 7", 1, series(&Class1::HighValSingle_, 7)},
      {"LowValSingle_ 7", 1, series(&Class1::LowValSingle_, 7)},
      {"RangeDiffSingle_ 7", 1, series(&Class1::RangeDiffSingle_, 7)},
      {"SumSingle_ 4", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) {
         // This method has one array for both input and output. The assignment replaces the output
         // that RunBoth prepared, so for this row the five output shapes all lead to the same
         // call, and what varies is the input shape.
         std::int32_t lag = 4;
         out = in[0];
         return c.SumSingle_(out, lag);
       }},
      {"StandardDeviationSingle_", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) {
         return c.StandardDeviationSingle_(in[0], out);
       }},
      {"PerformanceSingle_", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) { return c.PerformanceSingle_(in[0], out); }},
      {"CrossSingle_", 2,
       [](Class1& c, std::vector<Variant>& in, Variant& out) { return c.CrossSingle_(in[0], in[1], out); }},
      {"TRIXSingle_ 9", 1, series(&Class1::TRIXSingle_, 9)},
      {"MvAvgDiffSingle_ 14 5", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) {
         // The longer period comes first here and second in the 5 14 row below, and the 9 9 row
         // makes them equal. Together the rows cover both orders and the tie.
         std::int32_t a = 14, b = 5;
         return c.MvAvgDiffSingle_(in[0], out, a, b);
       }},
      {"ExpMvAvgDiffSingle_ 5 14", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) {
         std::int32_t a = 5, b = 14;
         return c.ExpMvAvgDiffSingle_(in[0], out, a, b);
       }},
      {"ExpMvAvgDiffSingle_ 9 9", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) {
         std::int32_t a = 9, b = 9;
         return c.ExpMvAvgDiffSingle_(in[0], out, a, b);
       }},
      {"Tema_ 10", 1, series(&Class1::Tema_, 10)},
      {"Dema26_", 1, [](Class1& c, std::vector<Variant>& in, Variant& out) { return c.Dema26_(in[0], out); }},
      {"Dema26_MACD_", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) { return c.Dema26_MACD_(in[0], out); }},
      {"Tema26_MACD_", 1,
       [](Class1& c, std::vector<Variant>& in, Variant& out) { return c.Tema26_MACD_(in[0], out); }},
  };
  m.push_back({"ExpMvAvgPrSingle_ 14", 1, series(&Class1::ExpMvAvgPrSingle_, 14)});
  // One row for each type the fraction can arrive in: a Double, a 16-bit integer and a text. The
  // value is part of what the two paths must treat alike, not just the series.
  for (const Variant& fraction : {Variant(0.15), Variant(std::int16_t{1}), Variant("0.5")}) {
    m.push_back({"ExpMvAvgDrob_", 1, [=](Class1& c, std::vector<Variant>& in, Variant& out) {
                   // The captured fraction is const inside the lambda, so the method gets a
                   // modifiable copy, renewed for each call.
                   Variant f = fraction;
                   return c.ExpMvAvgDrob_(in[0], out, f);
                 }});
  }
  // Methods of a series and two periods.
  using TwoPeriods = double (Class1::*)(Variant&, Variant&, std::int32_t&, std::int32_t&);
  // Naming the member pointer type lets methods of this signature share one loop. A method with
  // another parameter list does not fit here and needs its own push_back.
  const std::pair<const char*, TwoPeriods> twoPeriods[] = {
      {"LagExpMvAvgSingle_", &Class1::LagExpMvAvgSingle_},
      {"LagMvAvgSingle_", &Class1::LagMvAvgSingle_},
      {"LagLinWgtMvAvgSingle_", &Class1::LagLinWgtMvAvgSingle_},
      {"ExpMvAvgPrDiffSingle_", &Class1::ExpMvAvgPrDiffSingle_},
      {"LinWgtMvAvgDiffSingle_", &Class1::LinWgtMvAvgDiffSingle_},
      {"LagMvAvgDiffSingle_", &Class1::LagMvAvgDiffSingle_},
      {"LagLinWgtMvAvgDiffSingle_", &Class1::LagLinWgtMvAvgDiffSingle_},
      {"LagExpMvAvgDiffSingle_", &Class1::LagExpMvAvgDiffSingle_}};
  // Eight methods times four pairs give 32 rows. The pairs put the shorter period first (3, 14),
  // the longer first (14, 5), and a period of 1 in either place (1, 6 and 5, 1).
  for (const auto& [name, method] : twoPeriods)
    for (auto [first, second] : {std::pair{3, 14}, std::pair{14, 5}, std::pair{1, 6}, std::pair{5, 1}}) {
      // The captures are written as name = name because method, first and second are structured
      // bindings, which C++17 doesn't let a lambda capture directly. The copies also outlive the
      // loop variables.
      m.push_back({name, 1,
                   [method = method, first = first, second = second](Class1& c, std::vector<Variant>& in,
                                                                     Variant& out) {
                     std::int32_t a = first, b = second;
                     return (c.*method)(in[0], out, a, b);
                   }});
    }
  // Starting from 12 and 26, the next two pairs change one period each (13 with 26, 12 with 20),
  // so a path chosen for one exact pair is compared beside its near neighbours. The last pair has
  // equal periods.
  for (auto [fast, slow] : {std::pair{12, 26}, std::pair{13, 26}, std::pair{12, 20}, std::pair{9, 9}}) {
    m.push_back(
        {"MACDSingle_", 1, [fast = fast, slow = slow](Class1& c, std::vector<Variant>& in, Variant& out) {
           std::int32_t a = fast, b = slow;
           return c.MACDSingle_(in[0], out, a, b);
         }});
    m.push_back({"MACDDemaSmoothedSingle_", 1,
                 [fast = fast, slow = slow](Class1& c, std::vector<Variant>& in, Variant& out) {
                   // The argument order is l, then the two periods, so 9 goes before fast and
                   // slow.
                   std::int32_t l = 9, a = fast, b = slow;
                   return c.MACDDemaSmoothedSingle_(in[0], out, l, a, b);
                 }});
  }
  // Each selector value gets its own row, because one value may take a different branch from the
  // next. It is passed as a 16-bit integer Variant.
  for (int pr : {1, 2, 3, 4, 5, 6}) {
    m.push_back({"RainbowAll1Single_", 1, [=](Class1& c, std::vector<Variant>& in, Variant& out) {
                   Variant p(static_cast<std::int16_t>(pr));
                   return c.RainbowAll1Single_(in[0], out, p);
                 }});
  }
  for (int pr : {0, 1}) {
    m.push_back({"VHFAll1Single_", 1, [=](Class1& c, std::vector<Variant>& in, Variant& out) {
                   Variant p(static_cast<std::int16_t>(pr));
                   std::int32_t l = 12;
                   return c.VHFAll1Single_(in[0], out, l, p);
                 }});
  }
  using V = std::vector<Variant>;
  m.push_back({"MedianPriceSingle_", 2,
               [](Class1& c, V& in, Variant& out) { return c.MedianPriceSingle_(in[0], in[1], out); }});
  // The inputs are not ordered like real highs and lows. Over 120 points input 1 starts near 103
  // and loses 1.5 on each of 109 moving steps, 163.5 in all, so it ends below zero, while inputs 0
  // and 2 drift up by 0.2 a step.
  m.push_back({"WeightedCloseSingle_", 3, [](Class1& c, V& in, Variant& out) {
                 return c.WeightedCloseSingle_(in[0], in[1], in[2], out);
               }});
  for (int pr : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
    m.push_back({"HiLoClAll1Single_", 3, [=](Class1& c, V& in, Variant& out) {
                   // name starts as an empty Variant. Whatever a call leaves in p or name is
                   // dropped when the lambda returns: the comparison sees the code, out and the
                   // instance fields.
                   Variant p(static_cast<std::int16_t>(pr)), name;
                   return c.HiLoClAll1Single_(in[1], in[2], in[0], out, p, name);
                 }});
  }
  // The fourth series, which starts from 109, is passed first, and the other three follow in their
  // own order.
  m.push_back({"DeMarksPivotPointsSingle_", 4, [](Class1& c, V& in, Variant& out) {
                 return c.DeMarksPivotPointsSingle_(in[3], in[0], in[1], in[2], out);
               }});
  for (int pr : {1, 2}) {
    m.push_back({"ClHiLoAll2Single_", 3, [=](Class1& c, V& in, Variant& out) {
                   Variant p(static_cast<std::int16_t>(pr));
                   std::int32_t l = 14;
                   return c.ClHiLoAll2Single_(in[0], in[1], in[2], out, l, p);
                 }});
  }
  // The value 2 comes as a Double, a 16-bit integer and a text, and 2.5 adds one that isn't whole.
  // With three methods for each value, the loop makes 12 rows.
  for (const Variant& dev : {Variant(2.0), Variant(std::int16_t{2}), Variant(2.5), Variant("2")}) {
    m.push_back({"BollingerBandSingle_", 1, [=](Class1& c, V& in, Variant& out) {
                   Variant d = dev;
                   std::int32_t l = 20;
                   return c.BollingerBandSingle_(in[0], out, l, d);
                 }});
    m.push_back({"BollingerBandWidthSingle_", 1, [=](Class1& c, V& in, Variant& out) {
                   Variant d = dev;
                   std::int32_t l = 20;
                   return c.BollingerBandWidthSingle_(in[0], out, l, d);
                 }});
    m.push_back({"BollingerBandPercentSingle_", 1, [=](Class1& c, V& in, Variant& out) {
                   Variant d = dev;
                   std::int32_t l = 20;
                   return c.BollingerBandPercentSingle_(in[0], out, l, d);
                 }});
  }
  // Four letters times three percents give 12 rows, with mixed case, a negative percent and an
  // empty Variant among them. A combination that a method refuses is still a useful row: RunBoth
  // records the code or the error number, and both paths must give the same one.
  for (const char* letter : {"M", "e", "L", "x"})
    for (const Variant& percent : {Variant(std::int16_t{5}), Variant(-2.5), Variant()}) {
      m.push_back({"EnvelopeSingle_", 1, [=](Class1& c, V& in, Variant& out) {
                     Variant method(letter), p = percent;
                     std::int32_t l = 10;
                     return c.EnvelopeSingle_(method, in[0], out, l, p);
                   }});
    }
  using Levels = double (Class1::*)(Variant&, Variant&, Variant&, Variant&);
  // The three methods share one signature, so one lambda serves them, and one row name as well.
  for (Levels levels : {&Class1::FibonacciRetracementSingle_, &Class1::FibonacciExtensionsSingle_,
                        &Class1::FiftyPercentPrincipleSingle_}) {
    m.push_back({"Fibonacci levels", 2, [=](Class1& c, V& in, Variant& out) {
                   // The methods take a third array besides the two inputs. It is made here as
                   // long as the first input and is not compared afterwards; only out is.
                   Variant close = Blank(static_cast<std::int32_t>(in[0].Array().Count()));
                   return (c.*levels)(in[0], in[1], close, out);
                 }});
  }
  m.push_back({"VolatilitySingle_ 3", 1, series(&Class1::VolatilitySingle_, 3)});
  m.push_back({"HistoricalVolatilitySingle_ 20", 1, series(&Class1::HistoricalVolatilitySingle_, 20)});
  // The period passed is 0, unlike the other rows made with series.
  m.push_back(
      {"HistoricalVolatilityIndicatorSingle_", 1, series(&Class1::HistoricalVolatilityIndicatorSingle_, 0)});
  m.push_back({"VolatilityChaikinSingle_", 2, [](Class1& c, V& in, Variant& out) {
                 std::int32_t l = 10, roc = 10;
                 return c.VolatilityChaikinSingle_(in[0], in[1], out, l, roc);
               }});
  for (int pr : {1, 2, 3, 4, 5, 6, 7}) {
    m.push_back({"ColesAll1Single_", 2, [=](Class1& c, V& in, Variant& out) {
                   Variant p(static_cast<std::int16_t>(pr));
                   return c.ColesAll1Single_(in[0], in[1], out, p);
                 }});
  }
  m.push_back({"UlcerIndexSingle_", 1,
               [](Class1& c, V& in, Variant& out) { return c.UlcerIndexSingle_(in[0], out); }});
  // The flag is passed through a local, renewed for each call, and both of its values get a row.
  for (bool expert : {false, true}) {
    m.push_back({"ParabolicSARIndicatorSingle_", 2, [=](Class1& c, std::vector<Variant>& in, Variant& out) {
                   bool e = expert;
                   return c.ParabolicSARIndicatorSingle_(in[0], in[1], out, Variant(0.02), Variant(0.2), e);
                 }});
  }
  return m;
}

// Each row runs on both paths for 7 input shapes and 5 output shapes, 35 combinations. Passing
// true adds a demand on the table: a method that returns 0 for plain doubles must return the
// overflow code once element 60 is a NaN or element 70 an infinity. A method that doesn't read
// those points would fail here.
TEST(PlainPath, EverySeriesMethodMatchesItsElementPath) { ExpectBothPathsAgree(Methods(), true); }

// The plain-number path of the averages must not accept what the element path rejects.
TEST(PlainPath, WorksheetColumnsFailAsOnTheElementPath) {
  // No PathSwitch is made here, so the calls run with the setting in force; the destructor of an
  // earlier PathSwitch leaves the plain path on.
  for (auto method : {&Class1::MvAvgSingle_, &Class1::ExpMvAvgSingle_, &Class1::StdDevSingle_}) {
    Class1 c;
    // The output has as many elements as the column has rows, 10, and the lag of 3 fits well
    // within them, so the column's two dimensions are what sets this call apart.
    Variant column = Input(Shape::Column2D, 10, 0), out = Blank(10);
    std::int32_t lag = 3;
    EXPECT_EQ((c.*method)(column, out, lag), RunTime(9));
    EXPECT_TRUE(AllNull(out));
  }
}

// The one-pass methods at the edges of their runs: a period as long as the series (the total
// of the first lag changes reaches past its end), one point more, the shortest periods, and a
// series whose last element or first element is what hands the run to the element path.
// MACD reads its long series once and writes only when every element has proved a plain
// Double: an element far into the series that no average can take (a text that reads as no
// number, a NaN) ends the call with the element path's code
// and leaves every output element as it was, here texts that no path writes.
TEST(PlainPath, MacdLeavesItsOutputAloneWhenALateElementFails) {
  // 1000 is the last element of the series, so there the failure can come only after the other 999
  // have been read.
  for (const int at : {300, 1000}) {
    for (const Variant& odd : {Variant("abc"), Variant(std::numeric_limits<double>::quiet_NaN())}) {
      const auto run = [&](bool on) {
        PathSwitch path(on);
        Variant in = Doubles(Prices(1000, 0), 1), out = Blank(1000);
        in.Array().At(at) = odd;
        // A text marks each output element, so a Null or a number written before the failure would
        // show.
        for (std::int32_t i = 1; i <= 1000; ++i) out.Array().At(i) = Variant("kept");
        Class1 c;
        std::int32_t fast = 12, slow = 26;
        const double code = c.MACDSingle_(in, out, fast, slow);
        return std::pair{code, out};
      };
      const auto [codeFast, fast] = run(true);
      const auto [codeSlow, slow] = run(false);
      // Without this check the test would also pass if both paths accepted the odd element and
      // returned 0.
      EXPECT_NE(codeFast, 0) << at;
      EXPECT_EQ(codeFast, codeSlow) << at;
      for (std::int32_t i = 1; i <= 1000; ++i) {
        EXPECT_EQ(Show(fast.Array().Get(i)), "String:kept") << at << " at " << i;
        EXPECT_EQ(Show(slow.Array().Get(i)), "String:kept") << at << " at " << i;
      }
    }
  }
}

TEST(PlainPath, OnePassMethodsAtTheEndsOfTheirRuns) {
  using V = std::vector<Variant>;
  for (const int n : {2, 3, 14, 15, 26, 27}) {
    std::vector<Method> m;
    // For n = 15 the lags are 2, 14 and 15. For the smallest series some coincide: n = 2 gives 2,
    // 1 and 2, which also brings in a period of 1.
    for (const std::int32_t lag : {2, n - 1, n}) {
      const std::string l = " n " + std::to_string(n) + " lag " + std::to_string(lag);
      m.push_back({"ExpMvAvgSingle_" + l, 1, [=](Class1& c, V& in, Variant& out) {
                     std::int32_t g = lag;
                     return c.ExpMvAvgSingle_(in[0], out, g);
                   }});
      m.push_back({"WilderRSISingle_" + l, 1, [=](Class1& c, V& in, Variant& out) {
                     std::int32_t g = lag;
                     return c.WilderRSISingle_(in[0], out, g);
                   }});
      m.push_back({"ClHiLoAll2Single_" + l, 3, [=](Class1& c, V& in, Variant& out) {
                     Variant p(std::int16_t{2});
                     std::int32_t g = lag;
                     return c.ClHiLoAll2Single_(in[0], in[1], in[2], out, g, p);
                   }});
      m.push_back({"MACDSingle_ 12" + l, 1, [=](Class1& c, V& in, Variant& out) {
                     // The first period stays at 12 while the second follows lag, so short series
                     // also run with the first period longer than the second, or longer than the
                     // series itself.
                     std::int32_t fast = 12, slow = lag;
                     return c.MACDSingle_(in[0], out, fast, slow);
                   }});
    }
    // Only these two shapes are used, as Input puts its unusual elements at 40, 50, 60 and 70,
    // beyond the end of a series of at most 27. ExpectBothPathsAgree can't serve here either,
    // since its length is fixed at 120.
    for (const Method& method : m)
      for (const Shape shape : {Shape::Variant1D, Shape::Zeros}) {
        const Outcome fast = RunBoth(method, shape, OutShape::Variant1D, n, true);
        const Outcome slow = RunBoth(method, shape, OutShape::Variant1D, n, false);
        EXPECT_EQ(fast.result, slow.result) << method.name;
        const auto a = fast.out.Array().Elements(), b = slow.out.Array().Elements();
        for (std::size_t i = 0; i < a.size(); ++i)
          EXPECT_EQ(Bits(a[i]), Bits(b[i])) << method.name << " at " << i;
        // Comparing bytes lets two identical NaN fields match, which == would not, and tells 0.0
        // from -0.0.
        EXPECT_EQ(std::memcmp(&fast.state, &slow.state, sizeof fast.state), 0) << method.name;
      }
  }
  // Prices so large that a sum, an average or a difference overflows: whatever the element
  // path then leaves in the output (Nulls, or nothing written), the one pass leaves too.
  for (const double big : {0.9e308, 1.6e308}) {
    // The largest double is about 1.798e308. With 0.9e308 neighbours differ by 1.35e308, which
    // fits, but h minus l is 1.8e308, which doesn't. With 1.6e308 the step between neighbours,
    // 2.4e308, overflows as well.
    std::vector<double> h(30), l(30);
    for (std::size_t i = 0; i < h.size(); ++i) {
      h[i] = i % 2 == 0 ? big : -big / 2;
      l[i] = -h[i];
    }
    // Builds new arrays and a new instance for each call, so nothing carries over between paths.
    // Unlike RunBoth it doesn't catch pa::Error, so a call that throws fails the test instead of
    // being compared.
    const auto run = [&](bool on, auto call) {
      PathSwitch path(on);
      Variant hi = Doubles(h, 1), lo = Doubles(l, 1), out = Blank(30);
      Class1 c;
      const double code = call(c, hi, lo, out);
      return std::pair{code, out};
    };
    // std::function gives the lambdas a common type. All take both series, and those that need one
    // leave lo unnamed.
    const std::vector<std::pair<std::string, std::function<double(Class1&, Variant&, Variant&, Variant&)>>>
        calls = {
            {"ExpMvAvgSingle_",
             [](Class1& c, Variant& hi, Variant&, Variant& out) {
               std::int32_t lag = 3;
               return c.ExpMvAvgSingle_(hi, out, lag);
             }},
            {"WilderRSISingle_",
             [](Class1& c, Variant& hi, Variant&, Variant& out) {
               std::int32_t lag = 3;
               return c.WilderRSISingle_(hi, out, lag);
             }},
            {"ClHiLoAll2Single_",
             [](Class1& c, Variant& hi, Variant& lo, Variant& out) {
               Variant p(std::int16_t{2});
               std::int32_t lag = 3;
               return c.ClHiLoAll2Single_(hi, hi, lo, out, lag, p);
             }},
            {"MACDSingle_",
             [](Class1& c, Variant& hi, Variant&, Variant& out) {
               std::int32_t fast = 2, slow = 3;
               return c.MACDSingle_(hi, out, fast, slow);
             }},
        };
    for (const auto& [name, call] : calls) {
      const auto [codeFast, fast] = run(true, call);
      const auto [codeSlow, slow] = run(false, call);
      EXPECT_EQ(codeFast, codeSlow) << name << " " << big;
      for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(Bits(fast.Array().Get(i)), Bits(slow.Array().Get(i))) << name << " " << big << " at " << i;
    }
  }
  // A text in the last place, or in the first, once the run has written its values.
  for (const int at : {1, 30}) {
    Variant in = Doubles(Prices(30, 0), 1), fast = Blank(30), slow = Blank(30);
    // This text reads as a number, unlike "abc" in the MACD test, but it is not a plain Double. At
    // 1 it meets the run at its start, at 30 only at its last element.
    in.Array().At(at) = Variant("101");
    Class1 c;
    std::int32_t lag = 5;
    double codeFast = 0, codeSlow = 0;
    {
      // The inner block limits the switch to this one call. Its destructor turns the plain path on
      // whatever the setting was before, so the element run below needs a switch of its own.
      PathSwitch on(true);
      codeFast = c.WilderRSISingle_(in, fast, lag);
    }
    {
      PathSwitch off(false);
      codeSlow = c.WilderRSISingle_(in, slow, lag);
    }
    EXPECT_EQ(codeFast, codeSlow) << at;
    for (int i = 1; i <= 30; ++i)
      EXPECT_EQ(Bits(fast.Array().At(i)), Bits(slow.Array().At(i))) << at << ", " << i;
  }
}

}  // namespace
}  // namespace tavex::testing
