// The volume, money-flow and breadth series methods give, on their plain-number path, exactly
// what their element-by-element path gives: code, elements bit for bit, instance fields.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "plain_compare.h"

namespace tavex::testing {
namespace {

using namespace plain_compare;

// Selectors go in as 16-bit integers, the form the other indicator tests pass too.
Variant P(int v) { return Variant(static_cast<std::int16_t>(v)); }

// Builds the table of calls to compare. An entry holds a name with its lag, letter and selector,
// the number of input arrays, and a call that picks them from in by position. That number has to
// cover the highest index used in the call: in[3] needs 4.
std::vector<Method> Methods() {
  using V = std::vector<Variant>;
  std::vector<Method> m;
  // This helper holds m by reference, which is fine because it is used only inside this function.
  // The calls it stores outlive the loops and must capture by value.
  const auto add = [&](std::string name, int inputs, Call call) {
    m.push_back({std::move(name), inputs, std::move(call)});
  };
  // Lag 1 is the smallest window, where the current element stands alone; 3 and 14 add a short and
  // a longer lead-in.
  for (std::int32_t lag : {1, 3, 14}) {
    const std::string l = " " + std::to_string(lag);
    add("ChaikinMoneyFlowSingle_" + l, 4, [=](Class1& c, V& in, Variant& out) {
      // g is a new variable on every call, so whatever a method does to its lag argument, the next
      // call of the same entry starts from the captured value.
      std::int32_t g = lag;
      return c.ChaikinMoneyFlowSingle_(in[0], in[1], in[2], in[3], out, g);
    });
    add("OBVOscillatorSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.OBVOscillatorSingle_(in[0], in[1], out, g);
    });
    add("OBVwithAverageVolumeSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.OBVwithAverageVolumeSingle_(in[0], in[1], out, g);
    });
    add("WhippleVolumeAverageSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.WhippleVolumeAverageSingle_(in[0], in[1], out, g);
    });
    add("MorrisDailyPressureSingle_" + l, 4, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.MorrisDailyPressureSingle_(in[0], in[1], in[2], in[3], out, g);
    });
    add("BreadthAdvanceDeclineSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.BreadthAdvanceDeclineSingle_(in[0], in[1], out, g);
    });
    add("NicoskiSingle_" + l, 2, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.NicoskiSingle_(in[0], in[1], out, g);
    });
    add("AverageOfVolumeROCSingle_" + l, 1, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = lag;
      return c.AverageOfVolumeROCSingle_(in[0], out, g);
    });
    // Upper and lower case letters are mixed on purpose, to run both spellings through the
    // methods. The captured pointer stays valid because it points to a string literal.
    for (const char* letter : {"M", "e", "L"}) {
      add(std::string("EaseOfMovementSingle_ ") + letter + l, 3, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant t(letter);
        return c.EaseOfMovementSingle_(t, in[0], in[1], in[2], out, g);
      });
      add(std::string("VolumeOscillatorPercentSingle_ ") + letter + l, 1,
          [=](Class1& c, V& in, Variant& out) {
            // The second lag is fixed at 10, so lags 1 and 3 are shorter than it and 14 is longer:
            // both orders of the two lags are compared.
            std::int32_t g = lag, g2 = 10;
            Variant t(letter);
            return c.VolumeOscillatorPercentSingle_(t, in[0], out, g, g2);
          });
    }
    // These four methods are run with selectors 1 and 2. The selector becomes part of the name, so
    // that entries with the same lag can be told apart.
    for (int pr : {1, 2}) {
      const std::string s = l + " Pr " + std::to_string(pr);
      add("VolumeAll1Single_" + s, 1, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant p = P(pr);
        return c.VolumeAll1Single_(in[0], out, g, p);
      });
      add("VolumeAll4Single_" + s, 1, [=](Class1& c, V& in, Variant& out) {
        // Again a fixed second lag, here 5, with first lags on both sides of it.
        std::int32_t g = lag, g2 = 5;
        Variant p = P(pr);
        return c.VolumeAll4Single_(in[0], out, g, g2, p);
      });
      add("ClVolAll1Single_" + s, 2, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant p = P(pr);
        return c.ClVolAll1Single_(in[0], in[1], out, g, p);
      });
      add("TotalVolatilityUpDownSingle_" + s, 3, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant p = P(pr);
        return c.TotalVolatilityUpDownSingle_(in[0], in[1], in[2], out, g, p);
      });
    }
    // VolumeAll7Single_ is run with five selectors and VolumeAll3Single_ below with four. A
    // selector added to one of them is compared only once its number is in the list here.
    for (int pr : {1, 2, 3, 4, 5})
      add("VolumeAll7Single_" + l + " Pr " + std::to_string(pr), 1, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant p = P(pr);
        return c.VolumeAll7Single_(in[0], out, g, p);
      });
    for (int pr : {1, 2, 3, 4})
      add("VolumeAll3Single_" + l + " Pr " + std::to_string(pr), 4, [=](Class1& c, V& in, Variant& out) {
        std::int32_t g = lag;
        Variant p = P(pr);
        return c.VolumeAll3Single_(in[0], in[1], in[2], in[3], out, g, p);
      });
  }
  // From here on the entries do not depend on the loop's lag and are added once. Putting them
  // inside the loop would only repeat identical comparisons.
  add("ChaikinADOscillatorSingle_", 4, [](Class1& c, V& in, Variant& out) {
    std::int32_t a = 3, b = 10;
    return c.ChaikinADOscillatorSingle_(in[0], in[1], in[2], in[3], out, a, b);
  });
  add("AccumDistSingle_", 4,
      [](Class1& c, V& in, Variant& out) { return c.AccumDistSingle_(in[0], in[1], in[2], in[3], out); });
  // Takes four input arrays and no lag argument, so there is nothing to vary.
  add("MoneyFlowIndexSingle_", 4, [](Class1& c, V& in, Variant& out) {
    return c.MoneyFlowIndexSingle_(in[0], in[1], in[2], in[3], out);
  });
  add("OnBalanceVolumeSingle_", 2,
      [](Class1& c, V& in, Variant& out) { return c.OnBalanceVolumeSingle_(in[0], in[1], out); });
  add("PriceVolumeTrendSingle_", 2,
      [](Class1& c, V& in, Variant& out) { return c.PriceVolumeTrendSingle_(in[0], in[1], out); });
  add("SquatBarVariablesSingle_", 3,
      [](Class1& c, V& in, Variant& out) { return c.SquatBarVariablesSingle_(in[0], in[1], in[2], out); });
  add("BillWilliamsProfitunitySingle_", 3, [](Class1& c, V& in, Variant& out) {
    return c.BillWilliamsProfitunitySingle_(in[0], in[1], in[2], out);
  });
  add("FosbackUnchangedIssuesSingle_", 3, [](Class1& c, V& in, Variant& out) {
    return c.FosbackUnchangedIssuesSingle_(in[0], in[1], in[2], out);
  });
  add("HughesBreadthIndexSingle_", 3,
      [](Class1& c, V& in, Variant& out) { return c.HughesBreadthIndexSingle_(in[0], in[1], in[2], out); });
  add("McClellanOscilatorSingle_", 1,
      [](Class1& c, V& in, Variant& out) { return c.McClellanOscilatorSingle_(in[0], out); });
  add("McClellanSummationIndexSingle_", 1,
      [](Class1& c, V& in, Variant& out) { return c.McClellanSummationIndexSingle_(in[0], out); });
  add("AdvanceDeclineLineSingle_", 1,
      [](Class1& c, V& in, Variant& out) { return c.AdvanceDeclineLineSingle_(in[0], out); });
  // The letter varies while the lags stay at 5 and 20, the shorter one first.
  for (const char* letter : {"M", "E", "l"})
    add(std::string("VolumeOscillatorSinglePoints_ ") + letter, 1, [=](Class1& c, V& in, Variant& out) {
      std::int32_t g = 5, g2 = 20;
      Variant t(letter);
      return c.VolumeOscillatorSinglePoints_(t, in[0], out, g, g2);
    });
  for (int pr : {1, 2, 3})
    add("VolumeAll6Single_ Pr " + std::to_string(pr), 2, [=](Class1& c, V& in, Variant& out) {
      Variant p = P(pr);
      return c.VolumeAll6Single_(in[0], in[1], out, p);
    });
  for (int pr : {1, 2})
    add("VolumeAll2Single_ Pr " + std::to_string(pr), 3, [=](Class1& c, V& in, Variant& out) {
      Variant p = P(pr);
      return c.VolumeAll2Single_(in[0], in[1], in[2], out, p);
    });
  // Seven selectors over four inputs. The arrays are handed over in the order of the method's
  // parameters, so changing an index would feed a column to the wrong role without any compile
  // error.
  for (int pr : {1, 2, 3, 4, 5, 6, 7})
    add("VolumeAll5Single_ Pr " + std::to_string(pr), 4, [=](Class1& c, V& in, Variant& out) {
      Variant p = P(pr);
      return c.VolumeAll5Single_(in[0], in[1], in[2], in[3], out, p);
    });
  return m;
}

// Compares exactly the entries of Methods(). A new series method with a plain-number path stays
// untested until it is added there, with each lag, letter or selector that takes its own branch.
TEST(VolumePlainPath, EverySeriesMethodMatchesItsElementPath) { ExpectBothPathsAgree(Methods(), false); }

}  // namespace
}  // namespace tavex::testing
