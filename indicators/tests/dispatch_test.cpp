// Class1 through its member table and the class registry, as the host calls it.
#include "platform/automation/dispatch.h"

#include <cmath>

#include "core/interface_order.h"
#include "platform/automation/class_registry.h"
#include "support.h"

namespace tavex::testing {
namespace {

// Walks the whole table and checks that name, DISPID and entry agree in both directions, then pins
// a few ids by value. Callers that stored a DISPID depend on these numbers, so reordering members
// would break them.
TEST(MemberTable, EveryMemberResolvesByNameAndDispId) {
  Class1 c;
  const pa::ClassInfo& info = *c.GetClassInfo();
  EXPECT_EQ(info.ProgId(), "Tavex6.Class1");
  EXPECT_EQ(info.Clsid(), "{592BD100-FB53-4DB3-8339-C1109A7E4A13}");
  EXPECT_EQ(info.Members().size(), 196u);  // the whole interface
  for (const pa::MemberInfo& m : info.Members()) {
    const auto id = InterfaceDispId(m.name);
    // Stops the test before an id that was not found is dereferenced below.
    ASSERT_TRUE(id) << m.name;
    EXPECT_EQ(m.id, *id) << m.name;
    // Comparing addresses, not contents, means a duplicate name or id that resolves to another
    // entry is caught.
    EXPECT_EQ(info.Find(m.id, pa::MemberKind::Method), &m) << m.name;
    EXPECT_EQ(info.Find(m.name, pa::MemberKind::Method), &m) << m.name;
  }
  EXPECT_EQ(*info.IdOfName("PreobrError"), 0x60030000);
  EXPECT_EQ(*info.IdOfName("MvAvgSingle_"), 0x60030000 + 82);
  EXPECT_EQ(*info.IdOfName("StandardDeviationSingle_"), 0x60030000 + 192);
  // 0xC3 is 195, so this offset and the 0 of PreobrError span 196 ids, the member count checked
  // above.
  EXPECT_EQ(*InterfaceDispId("ParabolicSARIndicatorSingle_"), 0x600300C3);
}

TEST(MemberTable, ByReferenceArgumentsComeBack) {
  // Creation by ProgID works only once the class is registered, which the static object at the end
  // of the file sees to.
  pa::Ref<pa::Object> obj = pa::CreateObject("Tavex6.Class1");  // registered below if needed
  // The reference borrows from obj, which must stay in scope for as long as c is used.
  Class1& c = static_cast<Class1&>(*obj);
  // The period is passed as an Integer although the method takes a 32-bit reference, so the call
  // has to convert it. The Empty third argument receives the result.
  std::vector<pa::Variant> args{Ramp(5), Variant(std::int16_t{3}), Variant()};
  const Variant r = pa::Invoke(c, "MvAvg_", pa::MemberKind::Method, args);
  // The return value is the error code, 0 for success; the average of 1, 2 and 3 arrives through
  // the argument list.
  EXPECT_EQ(Show(r), "Double:0");
  EXPECT_EQ(Show(args[2]), "Double:2");
  EXPECT_EQ(Show(args[1]), "Integer:3");  // periods are only read

  std::vector<pa::Variant> series{Ramp(5), Blank(5), Variant(3)};
  // Offset 82 is MvAvgSingle_, as pinned in the test above; its last window averages 3, 4 and 5.
  pa::Invoke(c, 0x60030000 + 82, pa::MemberKind::Method, series);
  EXPECT_EQ(Elements(series[1])[4], "Double:4");

  // An error code packs three numbers: the code times 1e6, plus the first detail, plus the second
  // divided by 1e5. So 38002000010.00014 splits into 38002, 10 and 14.
  std::vector<pa::Variant> decode{Variant(38002000010.00014), Variant(), Variant(), Variant()};
  // The method has no return value, so the call yields Empty and the parts come back as Longs in
  // the arguments.
  EXPECT_TRUE(pa::Invoke(c, "DecoderError", pa::MemberKind::Method, decode).IsEmpty());
  EXPECT_EQ(Show(decode[1]), "Long:38002");
  EXPECT_EQ(Show(decode[2]), "Long:10");
  EXPECT_EQ(Show(decode[3]), "Long:14");

  std::vector<pa::Variant> tooFew{Ramp(5)};
  try {
    pa::Invoke(c, "MvAvg_", pa::MemberKind::Method, tooFew);
    // Reached only if the call did not throw, which would otherwise pass unnoticed.
    ADD_FAILURE();
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), 449);
  }
}

// Every member of the trend, level, band and volatility families, called by name and by DISPID
// on a 120-bar series of opens, highs, lows and closes: each returns a code, none fails the call
// or comes back with a run-time error.
TEST(MemberTable, SweepOverPriceSeries) {
  const char* members[] = {"MACDSingle_",
                           "MACDDemaSmoothedSingle_",
                           "TRIXSingle_",
                           "Dema26_",
                           "Tema_",
                           "Dema26_MACD_",
                           "Tema26_MACD_",
                           "RainbowAll1_",
                           "RainbowAll1Single_",
                           "VHFAll1_",
                           "VHFAll1Single_",
                           "ParabolicSARIndicatorSingle_",
                           "MedianPrice_",
                           "MedianPriceSingle_",
                           "WeightedClose_",
                           "WeightedCloseSingle_",
                           "PAIN_",
                           "HiLoClAll1_",
                           "HiLoClAll1Single_",
                           "DeMarksPivotPointsSingle_",
                           "ClHiLoAll2Single_",
                           "FibonacciRetracementSingle_",
                           "FibonacciExtensionsSingle_",
                           "FiftyPercentPrincipleSingle_",
                           "Envelope_",
                           "EnvelopeSingle_",
                           "BollingerBand_",
                           "BollingerBandWidth_",
                           "BollingerBandPercent_",
                           "BollingerBandSingle_",
                           "BollingerBandWidthSingle_",
                           "BollingerBandPercentSingle_",
                           "Volatility_",
                           "VolatilitySingle_",
                           "VolatilityChaikinSingle_",
                           "HistoricalVolatility_",
                           "HistoricalVolatilityIndicator_",
                           "HistoricalVolatilitySingle_",
                           "HistoricalVolatilityIndicatorSingle_",
                           "ColesAll1_",
                           "ColesAll1Single_",
                           "UlcerIndexSingle_"};
  constexpr int n = 120;
  std::vector<double> open, high, low, close;
  for (int i = 0; i < n; ++i) {
    // A swing of 8 with a period of about 30 bars on a slow rise, so the series turns several
    // times in both directions within 120 bars.
    const double mid = 100 + 8 * std::sin(i * 0.21) + i * 0.05;
    open.push_back(mid - 0.4);
    // Open and close stay within 0.4 of mid, while high and low are at least 1.5 away, so each bar
    // keeps low below open and close, and high above them.
    high.push_back(mid + 1.5 + (i % 3));
    low.push_back(mid - 1.5 - (i % 2));
    close.push_back(mid + 0.3 * std::cos(i));
  }
  Class1 c;
  const pa::ClassInfo& info = *c.GetClassInfo();
  for (const char* name : members) {
    const pa::MemberInfo* m = info.Find(name, pa::MemberKind::Method);
    // A misspelled name in the list ends the test here, before m is dereferenced.
    ASSERT_NE(m, nullptr) << name;
    ASSERT_EQ(m->id, *InterfaceDispId(name)) << name;
    for (bool byId : {false, true}) {
      // The arguments are rebuilt for each call, because the members write results into them and
      // the second call must not start from the first one's output.
      std::vector<Variant> args;
      // Values are chosen by parameter name, with both spellings where members differ. A name that
      // no branch knows gets an Empty Variant, which suits a result argument; a new input
      // parameter needs its own branch.
      for (const pa::ParamInfo& p : m->params) {
        const std::string& q = p.name;
        // Stops at the first optional parameter, so the call leaves out that one and whatever
        // follows it.
        if (p.optional) break;
        if (q == "InpArray" || q == "CloseRange")
          args.push_back(Doubles(close));
        else if (q == "HighRange" || q == "HighPrices")
          args.push_back(Doubles(high));
        else if (q == "LowRange" || q == "LowPrices")
          args.push_back(Doubles(low));
        else if (q == "OpenRange")
          args.push_back(Doubles(open));
        else if (q == "OutMas")
          args.push_back(Blank(n));
        else if (q == "Lag")
          args.push_back(Variant(std::int32_t{10}));
        else if (q == "LagExp2")
          args.push_back(Variant(std::int32_t{12}));
        else if (q == "LagExp3")
          args.push_back(Variant(std::int32_t{26}));
        else if (q == "LagROC")
          args.push_back(Variant(std::int32_t{5}));
        else if (q == "Pr")
          args.push_back(Variant(std::int16_t{2}));
        else if (q == "Method" || q == "Metod")
          args.push_back(Variant("M"));
        else if (q == "Percent" || q == "Procent")
          args.push_back(Variant(std::int16_t{5}));
        else if (q == "Deviations")
          args.push_back(Variant(2.0));
        else
          args.push_back(Variant());
      }
      Variant r;
      try {
        r = byId ? pa::Invoke(c, m->id, pa::MemberKind::Method, args)
                 : pa::Invoke(c, name, pa::MemberKind::Method, args);
      } catch (const pa::Error& e) {
        ADD_FAILURE() << name << " failed the call with " << e.Number();
        // Goes on with the next call, so one run reports every member that throws.
        continue;
      }
      const double code = pa::CDbl(r);
      // Accepts success or one of the class's own codes, which start at 38001 times 1e6. A member
      // may therefore refuse these arguments and still pass; the computed values are not compared
      // here.
      EXPECT_TRUE(code == 0 || code >= 38001e6) << name << ": " << code;
    }
  }
}

// The constructor runs during static initialization, before the test bodies, so its place after
// the tests does not matter.
struct Registered {
  Registered() { RegisterClasses(); }
} const registered;

}  // namespace
}  // namespace tavex::testing
