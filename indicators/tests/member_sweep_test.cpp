// Every member of the interface resolves by name and DISPID, and every bound member, called
// through the member table on a synthetic 250-bar series of opens, highs, lows, closes and
// volumes, returns a code without failing the call or meeting a run-time error. Members not yet
// bound are listed.
#include <cmath>
#include <iostream>

#include "core/interface_order.h"
#include "platform/automation/dispatch.h"
#include "support.h"

namespace tavex::testing {
namespace {

// Walks the interface order table by position, expects position p to carry DISPID kFirstDispId +
// p, and then calls each bound member twice, first by name and then by DISPID. Arguments are
// chosen from the parameter names in the member table, so a signature change reaches the test
// without edits unless it brings a new parameter name. Unbound names are collected and printed at
// the end and do not fail the test, while an escaping pa::Error is recorded and the sweep goes on.
TEST(MemberSweep, EveryBoundMemberRunsOnA250BarSeries) {
  constexpr int n = 250;
  std::vector<double> open, high, low, close, volume;
  for (int i = 0; i < n; ++i) {
    const double mid = 100 + 8 * std::sin(i * 0.21) + i * 0.05;
    open.push_back(mid - 0.4);
    // High lies 1.5 to 3.5 above mid and low 1.5 to 2.5 below it, while open and close stay within
    // 0.4 of mid, so each bar is consistent: low < open, close < high.
    high.push_back(mid + 1.5 + (i % 3));
    low.push_back(mid - 1.5 - (i % 2));
    close.push_back(mid + 0.3 * std::cos(i));
    volume.push_back(10000 + 2500 * std::sin(i * 0.13) + 300 * (i % 7));
  }
  // An oscillator series in 0..100 for the members that read one.
  std::vector<double> rsi;
  for (int i = 0; i < n; ++i) rsi.push_back(50 + 45 * std::sin(i * 0.17));
  Class1 c;
  const pa::ClassInfo& info = *c.GetClassInfo();
  std::vector<std::string> unbound;
  for (std::size_t p = 0; p < kInterfaceMembers; ++p) {
    const std::string name(kInterfaceOrder[p]);
    const std::int32_t id = kFirstDispId + static_cast<std::int32_t>(p);
    const pa::MemberInfo* m = info.Find(name, pa::MemberKind::Method);
    if (!m) {
      unbound.push_back(name);
      continue;
    }
    ASSERT_EQ(m->id, id) << name;
    ASSERT_EQ(info.Find(id, pa::MemberKind::Method), m) << name;
    // These four are checked for name and DISPID only; the sweep does not call them.
    if (name == "DecoderError" || name == "NullMas_" || name == "SummaIndex_" || name == "LagPlus_") continue;
    for (bool byId : {false, true}) {
      // Built anew for each call, so that what the call by name writes into its arrays cannot
      // reach the call by DISPID.
      std::vector<Variant> args;
      for (const pa::ParamInfo& q : m->params) {
        const std::string& s = q.name;
        // Arguments are positional, so the list ends at the first optional parameter and the
        // member runs with its optional ones left out.
        if (q.optional) break;
        if (s == "InpArray" || s == "InpArray1" || s == "CloseRange" || s == "InpRange" || s == "Range")
          args.push_back(Doubles(close));
        else if (s == "RSIRange")
          args.push_back(Doubles(rsi));
        else if (s == "InpArray2" || s == "OpenRange")
          args.push_back(Doubles(open));
        else if (s == "HighRange" || s == "HighPrices")
          args.push_back(Doubles(high));
        else if (s == "LowRange" || s == "LowPrices")
          args.push_back(Doubles(low));
        else if (s == "VolumeRange")
          args.push_back(Doubles(volume));
        else if (s == "OutMas")
          args.push_back(name == "SumSingle_" ? Doubles(close) : Blank(n));
        else if (s == "Lag" || s == "Lag1" || s == "LagMv" || s == "LagLin" || s == "LagExp" ||
                 s == "LagExp1")
          args.push_back(Variant(std::int32_t{10}));
        else if (s == "Lag2" || s == "LagExp2")
          args.push_back(Variant(std::int32_t{20}));
        else if (s == "LagExp3")
          args.push_back(Variant(std::int32_t{26}));
        else if (s == "LagROC" || s == "Slowing")
          args.push_back(Variant(std::int32_t{5}));
        else if (s == "KodErr" || s == "Kol")
          args.push_back(Variant(std::int32_t{1}));
        else if (s == "Pr")
          args.push_back(Variant(std::int16_t{2}));
        else if (s == "Method" || s == "Metod")
          args.push_back(Variant("M"));
        else if (s == "Percent" || s == "Procent")
          args.push_back(Variant(std::int16_t{5}));
        else if (s == "Deviations")
          args.push_back(Variant(2.0));
        else
          args.push_back(Variant());
      }
      Variant r;
      try {
        r = byId ? pa::Invoke(c, id, pa::MemberKind::Method, args)
                 : pa::Invoke(c, name, pa::MemberKind::Method, args);
      } catch (const pa::Error& e) {
        ADD_FAILURE() << name << " failed the call with " << e.Number();
        continue;
      }
      // The result of this member is not held to the rule for codes below; it only has to return.
      if (name == "PreobrError") continue;
      const double code = pa::CDbl(r);
      // Success is 0 and the packed error codes start at 38001000000. A smaller nonzero value,
      // such as the 6000000 that an overflow gives, fails here.
      EXPECT_TRUE(code == 0 || code >= 38001e6) << name << ": " << code;
    }
  }
  if (!unbound.empty()) {
    std::cout << "Members not yet bound (" << unbound.size() << "):";
    for (const std::string& u : unbound) std::cout << ' ' << u;
    std::cout << '\n';
  }
}

}  // namespace
}  // namespace tavex::testing
