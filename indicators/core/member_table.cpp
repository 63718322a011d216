// The member table of Class1: every built member under its name and the DISPID of its place in
// the interface, with its by-reference parameters written back to the caller's Variants.
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "core/interface_order.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "tavex/class1.h"

namespace tavex {

namespace pa = platform::automation;

namespace {

// One argument as the method takes it. Numbers are converted from the caller's Variant and
// written back when the method changed them (or the caller passed an empty Variant).
template <class T>
struct ArgSlot;

// A Variant taken by reference needs no conversion and no copy: the slot refers to the caller's
// own Variant. What the method stores there is visible at once and stays even when the method
// throws later, unlike the numeric slots below, whose changes are lost in that case.
template <>
struct ArgSlot<Variant&> {
  explicit ArgSlot(Variant& v) : var(v) {}
  Variant& Get() { return var; }
  // Nothing is left to copy, but CallWith calls WriteBack on each slot whatever its type, so the
  // member has to exist.
  void WriteBack() {}
  Variant& var;
};

// A Long taken by reference. The conversion runs in the constructor, before the method is entered,
// so an argument that pa::CLng refuses raises its error outside the method. A frame such as
// WindowFrame or SeriesFrame inside the method does not see that error and cannot turn it into a
// return code.
template <>
struct ArgSlot<std::int32_t&> {
  explicit ArgSlot(Variant& v) : var(v), value(pa::CLng(v)), original(value) {}
  // The method works on the slot's private copy. Its assignments reach the caller through
  // WriteBack and are dropped when the method throws.
  std::int32_t& Get() { return value; }
  void WriteBack() {
    // An unchanged number leaves the caller's Variant alone, type included: a Double 14 read as
    // the Long 14 stays a Double. If the method sets the parameter to 20, the Variant becomes the
    // Long 20. An Empty Variant is filled even without a change, so it ends up as a Long 0 and not
    // as Empty.
    if (value != original || var.IsEmpty()) var = Variant(value);
  }
  Variant& var;
  std::int32_t value;
  // The number after conversion, not the caller's raw value. Comparing with it keeps a rounding
  // made by the conversion from being taken for a change made by the method.
  std::int32_t original;
};

// A Double taken by reference, with the same life cycle as the Long slot: converted on
// construction, handed out as a private copy, and stored back after a normal return. An Out result
// passed as an Empty Variant therefore comes back as a Double.
template <>
struct ArgSlot<double&> {
  explicit ArgSlot(Variant& v) : var(v), value(pa::CDbl(v)), original(value) {}
  double& Get() { return value; }
  void WriteBack() {
    // The bits are compared, not the values. With != an untouched NaN would count as changed,
    // because NaN differs from itself, and a change from 0.0 to -0.0 would be missed because the
    // two compare equal.
    if (std::memcmp(&value, &original, sizeof value) != 0 || var.IsEmpty()) var = Variant(value);
  }
  Variant& var;
  double value;
  double original;
};

// A Variant taken by value. Assignments the method makes to its parameter stay in copies, so there
// is nothing to write back, and the slot keeps no reference to the caller's Variant.
template <>
struct ArgSlot<Variant> {
  explicit ArgSlot(Variant& v) : value(v) {}
  // Returns a further copy, so the parameter the method receives is separate from the slot's own
  // member.
  Variant Get() { return value; }
  void WriteBack() {}
  Variant value;
};

// A Boolean taken by reference, with the same rules as the numeric slots: converted before the
// method runs, stored back when it returns.
template <>
struct ArgSlot<bool&> {
  explicit ArgSlot(Variant& v) : var(v), value(pa::CBool(v)), original(value) {}
  bool& Get() { return value; }
  void WriteBack() {
    // An Integer 1 read as True stays an Integer 1 while the method leaves the flag alone. Once
    // the method sets it to False, the caller's Variant becomes a Boolean.
    if (value != original || var.IsEmpty()) var = Variant(value);
  }
  Variant& var;
  bool value;
  bool original;
};

// Runs one member on a list of Variants: build the slots, call the method, write the changed
// values back, wrap the result. Arguments are matched by position alone, so args must hold at
// least as many entries as the method has parameters, in the method's order. The parameter types
// in Ps choose the slot specialisations, and a parameter type without one does not compile.
template <class R, class... Ps, std::size_t... I>
Variant CallWith(Class1& self, R (Class1::*method)(Ps...), pa::Args& args, std::index_sequence<I...>) {
  // Braces fix the order of evaluation from left to right, so with several unsuitable arguments
  // the error raised is that of the first. Parentheses would leave that order open.
  std::tuple<ArgSlot<Ps>...> slots{ArgSlot<Ps>(args[I])...};
  // An exception here skips the write-back on the next line, and numeric arguments keep the
  // caller's values. A method that handles its error in WindowFrame returns normally, so the Out =
  // 0 set there still reaches the caller. Write-back runs from left to right: if two slots refer
  // to the same Variant and both changed, the later one wins.
  R result = (self.*method)(std::get<I>(slots).Get()...);
  (std::get<I>(slots).WriteBack(), ...);
  // The return value is wrapped after the write-back, which cannot disturb it because it is held
  // in a local of its own.
  return Variant(std::move(result));
}

// Turns a member pointer known at compile time into a function with one uniform signature, which
// is what the table stores. Since Method is a template argument, each member gets its own
// instantiation and no pointer has to be carried at run time.
template <auto Method>
Variant Call(Class1& self, pa::Args& args) {
  // The immediately called generic lambda exists to deduce the return type R and the parameter
  // list Ps from the pointer's type. The pattern has no const qualifier, so a const member
  // function does not match it and fails to compile.
  return [&]<class R, class... Ps>(R (Class1::*m)(Ps...)) {
    return CallWith(self, m, args, std::index_sequence_for<Ps...>{});
  }(Method);
}

// Collects the rows of the member table and then yields the finished class description. The DISPID
// of a row comes from looking its name up in kInterfaceOrder, not from the position of the row, so
// rows can be regrouped or reordered here without changing the numbers callers use.
class TableBuilder {
 public:
  TableBuilder() : builder_("Class1") { builder_.ProgId(kClass1ProgId).Clsid(kClass1Clsid).Iid(kClass1Iid); }

  // Adds a member whose parameters all have the plain form that pa::P gives from a name alone. The
  // names in params must match the method's parameters in number and order, because CallWith later
  // reads the arguments by position and not by name.
  template <auto Method>
  TableBuilder& Add(const char* name, std::initializer_list<const char*> params) {
    // The lookup is an exact, case-sensitive comparison that includes the trailing underscore. The
    // DISPID is kFirstDispId plus the zero-based place, so the third name of the interface gets
    // 0x60030002.
    const auto id = InterfaceDispId(name);
    // A name the interface lacks stops the building of the whole table. This surfaces at run time,
    // on the first call of GetClassInfo, and not when the code is compiled.
    if (!id) throw std::logic_error(std::string("not a member of _Class1: ") + name);
    std::vector<pa::ParamInfo> infos;
    for (const char* p : params) infos.push_back(pa::P(p));
    // The lambda captures nothing, since the method is part of the type Call<Method>. The stored
    // callable therefore depends on no local of this function and can outlive the builder.
    builder_.Method(name, *id, std::move(infos),
                    [](Class1& self, pa::Args& args) { return Call<Method>(self, args); });
    return *this;
  }

  // A member with parameters of other forms (optional, by value).
  template <auto Method>
  TableBuilder& AddWith(const char* name, std::vector<pa::ParamInfo> params) {
    // The same name check as in Add. The two functions differ in who makes the ParamInfo entries:
    // here the caller passes them ready-made, with their default values and passing mode.
    const auto id = InterfaceDispId(name);
    if (!id) throw std::logic_error(std::string("not a member of _Class1: ") + name);
    // The ByVal and Opt settings live in the ParamInfo entries alone. CallWith still picks its
    // slot from the C++ parameter type, so the description and the method's signature have to be
    // kept in agreement by hand.
    builder_.Method(name, *id, std::move(params),
                    [](Class1& self, pa::Args& args) { return Call<Method>(self, args); });
    return *this;
  }

  // Meant to be called after the last row, as the ClassInfo it returns is what GetClassInfo keeps.
  pa::ClassInfo Build() { return builder_.Build(); }

 private:
  pa::ClassInfo::Builder<Class1> builder_;
};

// Takes the member pointer and the published name from one token, so the two cannot drift apart:
// TAVEX_MEMBER(NullMas_, "OutMas") becomes Add<&Class1::NullMas_>("NullMas_", {"OutMas"}). It
// expands to a call without an object, which is why each use follows a dot. An overloaded member
// would not work, since &Class1::Name would be ambiguous.
#define TAVEX_MEMBER(Name, ...) Add<&Class1::Name>(#Name, {__VA_ARGS__})

// NOLINTNEXTLINE(readability-function-size): the member table, one row a member
pa::ClassInfo MakeClassInfo() {
  // Each Add returns the builder, so a group is one chained statement; the split into groups has
  // no effect on the result. To add a member, its name must also stand in kInterfaceOrder.
  // ParabolicSARIndicatorSingle_ goes through AddWith because its last three parameters are
  // optional: AccFactor defaults to 0.02 and MaxFactor to 0.2, both by value, and Expert to False.
  TableBuilder t;
  // Frame and checks.
  t.TAVEX_MEMBER(PreobrError, "KodErr", "Kol", "Lag")
      .TAVEX_MEMBER(DecoderError, "MyInput", "KodErr", "Kol", "Lag")
      .TAVEX_MEMBER(MyProvErrorF_, "InpArray", "Lag")
      .TAVEX_MEMBER(MyProvErrorF1_, "InpArray", "Lag")
      .TAVEX_MEMBER(MyProvError_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(NullMas_, "OutMas")
      .TAVEX_MEMBER(InverstMas_, "OutMas")
      .TAVEX_MEMBER(LagPlus_, "InpArray", "Lag")
      .TAVEX_MEMBER(SummaIndex_, "InpArray");
  // Moving averages.
  t.TAVEX_MEMBER(MvAvg_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(LinWgtMvAvg_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(MvAvgSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(LinWgtMvAvgSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(SumSingle_, "OutMas", "Lag")
      .TAVEX_MEMBER(ExpMvAvgSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(ExpMvAvgPrSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(ExpMvAvgDrob_, "InpArray", "OutMas", "Lag");
  // Lagged values and averages.
  t.TAVEX_MEMBER(LagValue_, "InpArray", "Lag", "MyUpDown", "Out")
      .TAVEX_MEMBER(LagValueSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(LagExpMvAvgSingle_, "InpArray", "OutMas", "Lag", "LagExp")
      .TAVEX_MEMBER(LagMvAvgSingle_, "InpArray", "OutMas", "Lag", "LagMv")
      .TAVEX_MEMBER(LagLinWgtMvAvgSingle_, "InpArray", "OutMas", "Lag", "LagLin");
  // Differences.
  t.TAVEX_MEMBER(MvAvgDiff_, "InpArray", "Lag1", "Lag2", "Out")
      .TAVEX_MEMBER(LinWgtMvAvgDiff_, "InpArray", "Lag1", "Lag2", "Out")
      .TAVEX_MEMBER(LagMvAvgDiff_, "InpArray", "Lag", "LagMv", "Out")
      .TAVEX_MEMBER(LagLinWgtMvAvgDiff_, "InpArray", "Lag", "LagLin", "Out")
      .TAVEX_MEMBER(MvAvgDiffSingle_, "InpArray", "OutMas", "Lag1", "Lag2")
      .TAVEX_MEMBER(ExpMvAvgDiffSingle_, "InpArray", "OutMas", "Lag1", "Lag2")
      .TAVEX_MEMBER(ExpMvAvgPrDiffSingle_, "InpArray", "OutMas", "Lag1", "Lag2")
      .TAVEX_MEMBER(LinWgtMvAvgDiffSingle_, "InpArray", "OutMas", "Lag1", "Lag2")
      .TAVEX_MEMBER(LagMvAvgDiffSingle_, "InpArray", "OutMas", "Lag", "LagMv")
      .TAVEX_MEMBER(LagLinWgtMvAvgDiffSingle_, "InpArray", "OutMas", "Lag", "LagLin")
      .TAVEX_MEMBER(LagExpMvAvgDiffSingle_, "InpArray", "OutMas", "Lag", "LagExp");
  // Changes.
  t.TAVEX_MEMBER(Change_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(PercentChange_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(Velocity_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(Acceleration_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(ChangeSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(PercentChangeSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(VelocitySingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(AccelerationSingle_, "InpArray", "OutMas", "Lag");
  // Gains and losses.
  t.TAVEX_MEMBER(mPosChanges_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(mNegChanges_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(mPosChangesSum_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(mNegChangesSum_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(PosChangesMinusNegChanges_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(AvgChange_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(AvgNegChange_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(AvgPosChange_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(NegChangesSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(PosChangesSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(NegChangesSumSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(PosChangesSumSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(PosChangesMinusNegChangesSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(AvgChangeSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(AvgNegChangeSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(AvgPosChangeSingle_, "InpArray", "OutMas", "Lag");
  // Extremes and deviations.
  t.TAVEX_MEMBER(HighVal_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(LowVal_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(RangeDiff_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(StdDev_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(HighValSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(LowValSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(RangeDiffSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(StdDevSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(StandardDeviationSingle_, "CloseRange", "OutMas");
  // Performance, crossings, regression.
  t.TAVEX_MEMBER(PerformanceSingle_, "InpArray", "OutMas")
      .TAVEX_MEMBER(CrossSingle_, "InpArray1", "InpArray2", "OutMas")
      .TAVEX_MEMBER(LinearRegressionIndicator_, "InpRange", "Lag", "Out")
      .TAVEX_MEMBER(LinearRegressionSlope_, "InpRange", "Lag", "Out")
      .TAVEX_MEMBER(LinearRegressionSqd_, "InpRange", "Lag", "Out");
  // Trend composites, price levels, bands and volatility.
  t.TAVEX_MEMBER(MACDSingle_, "InpArray", "OutMas", "LagExp2", "LagExp3")
      .TAVEX_MEMBER(MACDDemaSmoothedSingle_, "InpArray", "OutMas", "Lag", "LagExp2", "LagExp3")
      .TAVEX_MEMBER(TRIXSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(Dema26_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(Tema_, "CloseRange", "OutMas", "Lag")
      .TAVEX_MEMBER(Dema26_MACD_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(Tema26_MACD_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(RainbowAll1_, "InpArray", "Pr", "Out")
      .TAVEX_MEMBER(RainbowAll1Single_, "InpArray", "OutMas", "Pr")
      .TAVEX_MEMBER(VHFAll1_, "CloseRange", "Lag", "Pr", "Out")
      .TAVEX_MEMBER(VHFAll1Single_, "CloseRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(MedianPrice_, "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(MedianPriceSingle_, "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(WeightedClose_, "CloseRange", "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(WeightedCloseSingle_, "CloseRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(PAIN_, "OpenRange", "HighRange", "LowRange", "CloseRange", "Out")
      .TAVEX_MEMBER(HiLoClAll1_, "HighRange", "LowRange", "CloseRange", "Pr", "Out")
      .TAVEX_MEMBER(HiLoClAll1Single_, "HighRange", "LowRange", "CloseRange", "OutMas", "Pr", "MyNameFunc")
      .TAVEX_MEMBER(DeMarksPivotPointsSingle_, "OpenRange", "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(ClHiLoAll2Single_, "CloseRange", "HighRange", "LowRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(FibonacciRetracementSingle_, "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(FibonacciExtensionsSingle_, "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(FiftyPercentPrincipleSingle_, "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(Envelope_, "Method", "InpArray", "Lag", "Percent", "Out")
      .TAVEX_MEMBER(EnvelopeSingle_, "Metod", "InpArray", "OutMas", "Lag", "Procent")
      .TAVEX_MEMBER(BollingerBand_, "InpArray", "Lag", "Deviations", "Out")
      .TAVEX_MEMBER(BollingerBandWidth_, "InpArray", "Lag", "Deviations", "Out")
      .TAVEX_MEMBER(BollingerBandPercent_, "InpArray", "Lag", "Deviations", "Out")
      .TAVEX_MEMBER(BollingerBandSingle_, "InpArray", "OutMas", "Lag", "Deviations")
      .TAVEX_MEMBER(BollingerBandWidthSingle_, "InpArray", "OutMas", "Lag", "Deviations")
      .TAVEX_MEMBER(BollingerBandPercentSingle_, "InpArray", "OutMas", "Lag", "Deviations")
      .TAVEX_MEMBER(Volatility_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(VolatilitySingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(VolatilityChaikinSingle_, "HighRange", "LowRange", "OutMas", "Lag", "LagROC")
      .TAVEX_MEMBER(HistoricalVolatility_, "CloseRange", "Lag", "Out")
      .TAVEX_MEMBER(HistoricalVolatilityIndicator_, "CloseRange", "Lag", "Out")
      .TAVEX_MEMBER(HistoricalVolatilitySingle_, "CloseRange", "OutMas", "Lag")
      .TAVEX_MEMBER(HistoricalVolatilityIndicatorSingle_, "CloseRange", "OutMas", "Lag")
      .TAVEX_MEMBER(ColesAll1_, "HighRange", "LowRange", "Pr", "Out")
      .TAVEX_MEMBER(ColesAll1Single_, "HighRange", "LowRange", "OutMas", "Pr")
      .TAVEX_MEMBER(UlcerIndexSingle_, "CloseRange", "OutMas")
      .AddWith<&Class1::ParabolicSARIndicatorSingle_>(
          "ParabolicSARIndicatorSingle_",
          {pa::P("HighPrices"), pa::P("LowPrices"), pa::P("OutMas"),
           pa::P("AccFactor").ByVal().Opt(Variant(0.02)), pa::P("MaxFactor").ByVal().Opt(Variant(0.2)),
           pa::P("Expert").Opt(Variant(false))});
  // Volume, money flow and breadth.
  t.TAVEX_MEMBER(ChaikinMoneyFlow_, "CloseRange", "VolumeRange", "HighRange", "LowRange", "Lag", "Out")
      .TAVEX_MEMBER(ChaikinMoneyFlowSingle_, "CloseRange", "VolumeRange", "HighRange", "LowRange", "OutMas",
                    "Lag")
      .TAVEX_MEMBER(AccumDistSingle_, "CloseRange", "VolumeRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(ChaikinADOscillatorSingle_, "CloseRange", "VolumeRange", "HighRange", "LowRange",
                    "OutMas", "LagExp1", "LagExp2")
      .TAVEX_MEMBER(VolumeAccumulatorChaikin_, "CloseRange", "HighRange", "LowRange", "VolumeRange", "Lag",
                    "Out")
      .TAVEX_MEMBER(MoneyFlowIndexSingle_, "CloseRange", "HighRange", "LowRange", "VolumeRange", "OutMas")
      .TAVEX_MEMBER(OnBalanceVolumeSingle_, "CloseRange", "VolumeRange", "OutMas")
      .TAVEX_MEMBER(OBVOscillatorSingle_, "CloseRange", "VolumeRange", "OutMas", "Lag")
      .TAVEX_MEMBER(OBVwithAverageVolumeSingle_, "CloseRange", "VolumeRange", "OutMas", "Lag")
      .TAVEX_MEMBER(PriceVolumeTrendSingle_, "CloseRange", "VolumeRange", "OutMas")
      .TAVEX_MEMBER(EaseOfMovement_, "Method", "HighRange", "LowRange", "VolumeRange", "Lag", "Out")
      .TAVEX_MEMBER(EaseOfMovementSingle_, "Metod", "HighRange", "LowRange", "VolumeRange", "OutMas", "Lag")
      .TAVEX_MEMBER(SquatBarVariables_, "VolumeRange", "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(SquatBarVariablesSingle_, "VolumeRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(BillWilliamsProfitunitySingle_, "HighRange", "LowRange", "VolumeRange", "OutMas")
      .TAVEX_MEMBER(DailyVolumeIndex_, "CloseRange", "HighRange", "LowRange", "VolumeRange", "Out")
      .TAVEX_MEMBER(WhippleVolumeAverageSingle_, "CloseRange", "VolumeRange", "OutMas", "LagExp1")
      .TAVEX_MEMBER(MorrisDailyPressureSingle_, "OpenRange", "HighRange", "LowRange", "CloseRange", "OutMas",
                    "Lag")
      .TAVEX_MEMBER(FosbackUnchangedIssues_, "OpenRange", "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(FosbackUnchangedIssuesSingle_, "OpenRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(HughesBreadthIndex_, "OpenRange", "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(HughesBreadthIndexSingle_, "OpenRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(McClellanOscilatorSingle_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(McClellanSummationIndexSingle_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(AdvanceDeclineLineSingle_, "CloseRange", "OutMas")
      .TAVEX_MEMBER(BreadthAdvanceDeclineSingle_, "OpenRange", "HighRange", "OutMas", "Lag")
      .TAVEX_MEMBER(NicoskiSingle_, "OpenRange", "HighRange", "OutMas", "Lag")
      .TAVEX_MEMBER(VolumeOscillatorPoints_, "Method", "InpArray", "Lag", "Lag2", "Out")
      .TAVEX_MEMBER(VolumeOscillatorPercent_, "Method", "InpArray", "Lag", "Lag2", "Out")
      .TAVEX_MEMBER(VolumeOscillatorSinglePoints_, "Metod", "InpArray", "OutMas", "Lag", "Lag2")
      .TAVEX_MEMBER(VolumeOscillatorPercentSingle_, "Metod", "InpArray", "OutMas", "Lag", "Lag2")
      .TAVEX_MEMBER(VolumeOscillator2_, "VolumeRange", "Lag1", "Lag2", "Out")
      .TAVEX_MEMBER(AverageOfVolumeROCSingle_, "VolumeRange", "OutMas", "Lag")
      .TAVEX_MEMBER(VolumeReversalAlerts_, "HighRange", "LowRange", "VolumeRange", "Out")
      .TAVEX_MEMBER(VolumeAll1_, "VolumeRange", "Lag", "Pr", "Out")
      .TAVEX_MEMBER(VolumeAll1Single_, "VolumeRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(VolumeAll4Single_, "VolumeRange", "OutMas", "Lag1", "Lag2", "Pr")
      .TAVEX_MEMBER(VolumeAll2_, "CloseRange", "VolumeRange", "Pr", "Out")
      .TAVEX_MEMBER(VolumeAll6Single_, "CloseRange", "VolumeRange", "OutMas", "Pr")
      .TAVEX_MEMBER(ClVolAll1Single_, "CloseRange", "VolumeRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(VolumeAll2Single_, "HighRange", "LowRange", "VolumeRange", "OutMas", "Pr")
      .TAVEX_MEMBER(CloseAll1_, "CloseRange", "Lag", "Pr", "Out")
      .TAVEX_MEMBER(VolumeAll7Single_, "CloseRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(OpHiAll2_, "OpenRange", "HighRange", "Lag", "Pr", "Out")
      .TAVEX_MEMBER(TotalVolatilityUpDownSingle_, "OpenRange", "HighRange", "LowRange", "OutMas", "Lag", "Pr")
      .TAVEX_MEMBER(VolumeAll3Single_, "CloseRange", "HighRange", "LowRange", "VolumeRange", "OutMas", "Lag",
                    "Pr")
      .TAVEX_MEMBER(VolumeAll5Single_, "CloseRange", "HighRange", "LowRange", "VolumeRange", "OutMas", "Pr");
  // Oscillators, directional movement, channel index and swing points.
  t.TAVEX_MEMBER(Momentum_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(MomentumSingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(WilliamsR_, "CloseRange", "HighRange", "LowRange", "Lag", "Out")
      .TAVEX_MEMBER(WilliamsRSingle_, "CloseRange", "HighRange", "LowRange", "OutMas", "Lag")
      .TAVEX_MEMBER(QstickIndicator_, "Method", "CloseRange", "OpenRange", "Lag", "Out")
      .TAVEX_MEMBER(QstickIndicatorSingle_, "Metod", "CloseRange", "OpenRange", "OutMas", "Lag")
      .TAVEX_MEMBER(StochasticOscillator_, "HighRange", "LowRange", "CloseRange", "Lag", "Slowing", "Out")
      .TAVEX_MEMBER(StochasticOscillatorSingle_, "HighRange", "LowRange", "CloseRange", "OutMas", "Lag",
                    "Slowing")
      .TAVEX_MEMBER(PriceOscillatorPointsDiff_, "Method", "InpArray", "Lag", "Lag2", "Out")
      .TAVEX_MEMBER(PriceOscillatorPercentDiff_, "Method", "InpArray", "Lag", "Lag2", "Out")
      .TAVEX_MEMBER(PriceOscillatorPointsDiffSingle_, "Metod", "Range", "OutMas", "Lag", "Lag2")
      .TAVEX_MEMBER(PriceOscillatorPercentDiffSingle_, "Metod", "InpArray", "OutMas", "Lag", "Lag2")
      .TAVEX_MEMBER(WilderRSISingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(CutlerRSI_, "InpArray", "Lag", "Out")
      .TAVEX_MEMBER(CutlerRSISingle_, "InpArray", "OutMas", "Lag")
      .TAVEX_MEMBER(RSI3070CrossoverSingle_, "InpArray", "OutMas", "Lag", "MyMin", "MyMax")
      .TAVEX_MEMBER(MartinPringStFilteringSystem_, "CloseRange", "OutMas", "Lag", "LagRsi", "MyMin", "MyMax")
      .TAVEX_MEMBER(ALERT_D8020_And_RSISingle_, "HighRange", "LowRange", "CloseRange", "RSIRange", "OutMas",
                    "Lag", "Slowing")
      .TAVEX_MEMBER(UltimateOscillatorSingle_, "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(UltimateOscillatorAlert6040Single_, "HighRange", "LowRange", "CloseRange", "OutMas",
                    "aboveMin", "aboveMax")
      .TAVEX_MEMBER(DMRKmax_, "OpenRange", "HighRange", "LowRange", "CloseRange", "Out")
      .TAVEX_MEMBER(DMRKmin_, "OpenRange", "HighRange", "LowRange", "CloseRange", "Out")
      .TAVEX_MEMBER(DMRKmaxSingle_, "OpenRange", "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(DMRKminSingle_, "OpenRange", "HighRange", "LowRange", "CloseRange", "OutMas")
      .TAVEX_MEMBER(AroonUp_, "HighRange", "Out")
      .TAVEX_MEMBER(AroonDown_, "LowRange", "Out")
      .TAVEX_MEMBER(AroonOscillator_, "HighRange", "LowRange", "Out")
      .TAVEX_MEMBER(AroonUpSingle_, "HighRange", "OutMas")
      .TAVEX_MEMBER(AroonDownSingle_, "LowRange", "OutMas")
      .TAVEX_MEMBER(DXSingle_, "CloseRange", "HighRange", "LowRange", "OutMas", "Lag")
      .TAVEX_MEMBER(DMIADX20Single_, "CloseRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(CCI_, "CloseRange", "HighRange", "LowRange", "Lag", "Out")
      .TAVEX_MEMBER(CCISingle_, "CloseRange", "HighRange", "LowRange", "OutMas", "Lag")
      .TAVEX_MEMBER(CCI20Single_, "CloseRange", "HighRange", "LowRange", "OutMas")
      .TAVEX_MEMBER(Swing_, "InpArray", "Lag", "Pr", "Out")
      .TAVEX_MEMBER(SwingSingle_, "InpArray", "OutMas", "Lag", "Pr");
  return t.Build();
}

#undef TAVEX_MEMBER

// The factory handed to the registry; each call makes a new Class1 and returns it as a reference
// to the base Object.
pa::Ref<pa::Object> NewClass1() { return pa::MakeRef<Class1>(); }

}  // namespace

// The table is built on the first call and shared by all instances afterwards. Initialisation of a
// local static is thread-safe, so concurrent first calls build it once. If MakeClassInfo throws,
// the static stays uninitialised and the next call tries again. The returned pointer is owned by
// the static and must not be deleted.
const pa::ClassInfo* Class1::GetClassInfo() const {
  static const pa::ClassInfo info = MakeClassInfo();
  return &info;
}

// The temporary Class1 serves only to reach GetClassInfo, a non-static member. The description it
// returns is the static one, so the reference given to Register does not dangle when the temporary
// is destroyed. Building the table here also brings out a misspelt member name at registration.
void RegisterClasses(pa::ClassRegistry& registry) { registry.Register(*Class1().GetClassInfo(), NewClass1); }

}  // namespace tavex
