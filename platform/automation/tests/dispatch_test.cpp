/*
 * Drives late-bound calls on objects, by name or by DISPID, and creates objects through a class
 * registry. A small test class publishes one static member table; the fixture's tests send
 * argument vectors through it with Invoke or CallByName and check the results, what is written
 * back into the vector, error numbers and reference counts. Later tests check the table builder
 * alone, then registries that map ProgIDs and CLSIDs to factories. Live instances are counted in
 * one static counter, so a reference left behind by a test makes the fixture's teardown fail.
 */
#include "platform/automation/dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::ErrorOf;

constexpr DispId kScale = 0x60030000;
constexpr DispId kReading = 0x68030001;
constexpr const char* kGaugeClsid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

class Gauge : public Object {
 public:
  // Static, so an instance leaked by one test still counts in the teardown of a later one.
  static inline int live = 0;
  Gauge() { ++live; }
  ~Gauge() override { --live; }

  // Checks the index before touching the array: 0 to 3 pass, and 9 raises SubscriptOutOfRange. It
  // returns a reference so that the Get handler can read and the Let handler can assign through
  // the same check.
  double& At(const Variant& index) {
    const std::int32_t i = CLng(index);
    if (i < 0 || i > 3) RaiseError(errnum::SubscriptOutOfRange);
    return readings[i];
  }

  // Only declared here, because the body needs GaugeInfo, whose handlers need Gauge to be a
  // complete class.
  const ClassInfo* GetClassInfo() const override;

  std::string name = "gauge";
  double readings[4] = {};
  Variant source = Variant::Nothing();
  Variant* owner = nullptr;  // where the test keeps its only reference
};

// Built on the first call and returned by reference from then on, so its address identifies the
// class; the registry tests compare it with what GetClassInfo returns. Handlers find their
// arguments in Args by parameter position.
const ClassInfo& GaugeInfo() {
  static const ClassInfo info =
      ClassInfo::Builder<Gauge>("Gauge")
          .ProgId("TestLib.Gauge")
          .Clsid(kGaugeClsid)
          .PropertyGet("Name", DispIdValue, [](Gauge& g) { return g.name; })
          .PropertyLet("Name", DispIdValue, [](Gauge& g, Variant& v) { g.name = CStr(v); })
          // Value = Value * Factor + Offset; returns Tag, or "no tag" when it is missing.
          .Method("Scale", kScale,
                  {P("Value"), P("Factor").ByVal(), P("Offset").ByVal().Opt(10.0), P("Tag").Opt()},
                  [](Gauge&, Args& a) {
                    // With Value 2, Factor 3 and the default Offset this stores 2 * 3 + 10 = 16.
                    // Value is not marked ByVal, so the result reaches the caller's vector.
                    a[0] = CDbl(a[0]) * CDbl(a[1]) + CDbl(a[2]);
                    // Factor and Offset are ByVal, so these zeros must stay inside the call; a
                    // test checks that the caller still has its 3.0 and 1.0.
                    a[1] = 0.0;
                    a[2] = 0.0;
                    return a.IsMissing(3) ? Variant("no tag") : a[3];
                  })
          .PropertyGet("Reading", kReading, {P("Index").ByVal()},
                       [](Gauge& g, Args& a) { return g.At(a[0]); })
          .PropertyLet("Reading", kReading, {P("Index").ByVal()},
                       [](Gauge& g, Args& a) { g.At(a[0]) = CDbl(a.Value()); })
          .PropertyGet("Source", 0x68030002, [](Gauge& g) { return g.source; })
          .PropertySet("Source", 0x68030002, [](Gauge& g, Variant& v) { g.source = v; })
          .Method("Sum", 0x60030003, {P("First").ByVal(), P("Values").Rest()},
                  [](Gauge&, Args& a) {
                    double s = 0;
                    // Starts at First and runs on through the values taken by Rest. A Missing may
                    // sit among them and is skipped, not converted.
                    for (std::size_t i = 0; i < a.size(); ++i)
                      if (!a.IsMissing(i)) s += CDbl(a[i]);
                    return s;
                  })
          .Method("Release", 0x60030004,
                  [](Gauge& g) {
                    *g.owner = Variant();
                    g.name = "released";  // still alive for the rest of the call
                  })
          .Method("Fail", 0x60030005, {P("Value")},
                  [](Gauge&, Args& a) {
                    // Written before the error is raised, so a test can see that the change
                    // outlives the failed call.
                    a[0] = "touched";
                    RaiseError(errnum::InvalidProcedureCall);
                  })
          .Build();
  return info;
}

const ClassInfo* Gauge::GetClassInfo() const { return &GaugeInfo(); }

// Has no member table: GetClassInfo is not overridden and gives nullptr, so member lookups on it
// end in NotSupported.
class Plain : public Object {};

class DispatchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The fixture's own reference must go first, or its Gauge would still be counted. Locals of
    // the test body are already destroyed here, so a count above zero means a leaked reference.
    gauge = nullptr;
    EXPECT_EQ(Gauge::live, 0);
  }
  Ref<Gauge> gauge = MakeRef<Gauge>();
};

TEST_F(DispatchTest, InvokesByNameInAnyCaseAndByDispId) {
  for (const char* name : {"Scale", "scale", "SCALE", "sCaLe"}) {
    // Rebuilt for each spelling because Scale overwrites args[0]; a reused vector would give 16 *
    // 3 + 10 = 58 on the second pass.
    std::vector<Variant> args = {Variant(2.0), Variant(3.0)};
    EXPECT_EQ(Invoke(*gauge, name, MemberKind::Method, args).AsString(), "no tag") << name;
    EXPECT_EQ(args[0].AsDouble(), 16.0) << name;
  }
  std::vector<Variant> args = {Variant(1.0), Variant(1.0), Variant(0.0), Variant("t")};
  EXPECT_EQ(Invoke(*gauge, kScale, MemberKind::Method, args).AsString(), "t");
  EXPECT_EQ(GetIdOfName(GaugeInfo(), "reading"), kReading);
  EXPECT_EQ(GetIdOfName(GaugeInfo(), "NAME"), DispIdValue);
  // GetIdOfName raises for an unknown name, while ClassInfo::IdOfName answers the same question
  // with nullopt.
  EXPECT_EQ(ErrorOf([] { GetIdOfName(GaugeInfo(), "Nope"); }), errnum::NotSupported);
}

TEST_F(DispatchTest, ByRefIsWrittenBackAndByValIsNot) {
  // Scale stores 2 * 3 + 1 = 7 in the first element and zeroes its own copies of the other two.
  std::vector<Variant> args = {Variant(2.0), Variant(3.0), Variant(1.0)};
  Invoke(*gauge, "Scale", MemberKind::Method, args);
  EXPECT_EQ(args[0].AsDouble(), 7.0);  // by reference
  EXPECT_EQ(args[1].AsDouble(), 3.0);  // by value
  EXPECT_EQ(args[2].AsDouble(), 1.0);  // by value
  // A by-reference change made before an error stays.
  std::vector<Variant> failing = {Variant(1)};
  EXPECT_EQ(ErrorOf([&] { Invoke(*gauge, "Fail", MemberKind::Method, failing); }),
            errnum::InvalidProcedureCall);
  EXPECT_EQ(failing[0].AsString(), "touched");
}

TEST_F(DispatchTest, MissingAndSurplusArguments) {
  const Variant M = Variant::Missing();
  struct Case {
    std::vector<Variant> args;
    double value;  // the by-reference result
    const char* result;
    // 0 marks a call that must succeed. For other rows the loop moves on before it reads value or
    // result, so those hold placeholders there.
    std::int32_t error;
  };
  const std::vector<Case> cases = {
      {{2.0, 3.0}, 16, "no tag", 0},  // absent trailing: default and Missing
      {{2.0, 3.0, 1.0}, 7, "no tag", 0},
      {{2.0, 3.0, M, "t"}, 16, "t", 0},      // explicit Missing takes the default
      {{2.0, 3.0, 1.0, M}, 7, "no tag", 0},  // optional without default stays Missing
      {{}, 0, nullptr, errnum::ArgumentNotOptional},
      {{2.0}, 0, nullptr, errnum::ArgumentNotOptional},
      {{M, 3.0}, 0, nullptr, errnum::ArgumentNotOptional},
      {{2.0, M}, 0, nullptr, errnum::ArgumentNotOptional},
      {{2.0, 3.0, 1.0, "t", 5}, 0, nullptr, errnum::WrongArguments},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A copy, since the call writes into its vector and the original size is compared afterwards.
    std::vector<Variant> args = cases[i].args;
    if (cases[i].error) {
      EXPECT_EQ(ErrorOf([&] { Invoke(*gauge, "Scale", MemberKind::Method, args); }), cases[i].error)
          << "case " << i;
      continue;
    }
    EXPECT_EQ(Invoke(*gauge, "Scale", MemberKind::Method, args).AsString(), cases[i].result) << "case " << i;
    EXPECT_EQ(args[0].AsDouble(), cases[i].value) << "case " << i;
    // Filling in optional parameters for the handler must not lengthen the caller's vector: two
    // arguments passed stay two.
    EXPECT_EQ(args.size(), cases[i].args.size()) << "case " << i;
  }
  // The caller's Missing is not replaced by the default.
  std::vector<Variant> args = {2.0, 3.0, M};
  Invoke(*gauge, "Scale", MemberKind::Method, args);
  EXPECT_TRUE(args[2].IsMissing());
}

TEST_F(DispatchTest, ParamArrayTakesTheRest) {
  // The rest list may be empty, so First alone is enough; with no argument at all, First itself is
  // missing and the call raises.
  EXPECT_EQ(CallByName(*gauge, "Sum", MemberKind::Method, 1).AsDouble(), 1.0);
  EXPECT_EQ(CallByName(*gauge, "Sum", MemberKind::Method, 1, 2, 3.5, Variant::Missing(), 4).AsDouble(), 10.5);
  EXPECT_EQ(ErrorOf([&] { CallByName(*gauge, "Sum", MemberKind::Method); }), errnum::ArgumentNotOptional);
}

TEST_F(DispatchTest, IndexedPropertyGetAndLet) {
  // The index comes first and the new value last, so this sets readings[2] to 5.5. The handler
  // reads them as a[0] and a.Value().
  std::vector<Variant> let = {Variant(2), Variant(5.5)};
  EXPECT_TRUE(Invoke(*gauge, "Reading", MemberKind::PropertyLet, let).IsEmpty());
  EXPECT_EQ(gauge->readings[2], 5.5);
  EXPECT_EQ(CallByName(*gauge, "reading", MemberKind::PropertyGet, 2).AsDouble(), 5.5);
  std::vector<Variant> get = {Variant(2)};
  EXPECT_EQ(Invoke(*gauge, kReading, MemberKind::PropertyGet, get).AsDouble(), 5.5);
  EXPECT_EQ(ErrorOf([&] { CallByName(*gauge, "Reading", MemberKind::PropertyGet, 9); }),
            errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { CallByName(*gauge, "Reading", MemberKind::PropertyGet); }),
            errnum::ArgumentNotOptional);
}

TEST_F(DispatchTest, PropertyLetAndSetTakeTheValueLast) {
  CallByName(*gauge, "Name", MemberKind::PropertyLet, "g1");
  EXPECT_EQ(gauge->name, "g1");
  struct Case {
    const char* member;
    MemberKind kind;
    std::vector<Variant> args;
    std::int32_t error;
  };
  // No value at all is a wrong argument count, but a Missing in the value's place is an argument
  // that is not optional. The single 1.0 for Reading is taken as the value, which leaves the index
  // absent. Source accepts a Set but only with an object, and the last two rows ask for a kind the
  // member does not have.
  const std::vector<Case> cases = {
      {"Name", MemberKind::PropertyLet, {}, errnum::WrongArguments},
      {"Name", MemberKind::PropertyLet, {Variant::Missing()}, errnum::ArgumentNotOptional},
      {"Name", MemberKind::PropertyLet, {1, 2}, errnum::WrongArguments},
      {"Reading", MemberKind::PropertyLet, {1.0}, errnum::ArgumentNotOptional},
      {"Source", MemberKind::PropertySet, {5}, errnum::ObjectRequired},
      {"Source", MemberKind::PropertyLet, {MakeRef<Plain>()}, errnum::NotSupported},
      {"Name", MemberKind::PropertySet, {MakeRef<Plain>()}, errnum::NotSupported},
  };
  for (const Case& k : cases) {
    std::vector<Variant> args = k.args;
    EXPECT_EQ(ErrorOf([&] { Invoke(*gauge, k.member, k.kind, args); }), k.error) << k.member;
  }
  // None of the rejected calls may have reached the handler that assigns the name.
  EXPECT_EQ(gauge->name, "g1");
}

// The count goes 1 for other, 2 with the reference stored in source, 3 with the returned Variant.
// Setting Nothing releases the stored one, leaving 2.
TEST_F(DispatchTest, PropertySetSharesTheObject) {
  auto other = MakeRef<Gauge>();
  CallByName(*gauge, "Source", MemberKind::PropertySet, other);
  EXPECT_EQ(other->RefCount(), 2);
  const Variant got = CallByName(*gauge, "Source", MemberKind::PropertyGet);
  EXPECT_EQ(got.AsObject(), other.get());
  EXPECT_EQ(other->RefCount(), 3);
  CallByName(*gauge, "Source", MemberKind::PropertySet, Variant::Nothing());
  EXPECT_EQ(other->RefCount(), 2);
}

// The table has Name only as a property and Sum only as a method, yet both calls work with the
// kinds swapped. Invoke allows this; ClassInfo::Find on its own does not.
TEST_F(DispatchTest, MethodAndPropertyGetStandInForEachOther) {
  EXPECT_EQ(CallByName(*gauge, "Name", MemberKind::Method).AsString(), "gauge");
  std::vector<Variant> args = {Variant(1.0)};
  EXPECT_EQ(Invoke(*gauge, 0x60030003, MemberKind::PropertyGet, args).AsDouble(), 1.0);
}

TEST_F(DispatchTest, UnknownMembersRaise438) {
  Plain plain;
  std::vector<Variant> none;
  // Covers an unknown name, an unknown DISPID, methods asked for as a Let or a Set, and an object
  // without a table, reached both by name and by DispIdValue.
  const std::vector<std::function<void()>> calls = {
      [&] { Invoke(*gauge, "Nope", MemberKind::Method, none); },
      [&] { Invoke(*gauge, 0x12345, MemberKind::PropertyGet, none); },
      [&] {
        Invoke(*gauge, "Scale", MemberKind::PropertyLet, std::vector<Variant>{1, 2});
      },
      [&] { Invoke(*gauge, "Sum", MemberKind::PropertySet, std::vector<Variant>{gauge}); },
      [&] { Invoke(plain, "Name", MemberKind::PropertyGet, none); },
      [&] { Invoke(plain, DispIdValue, MemberKind::PropertyGet, none); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ErrorOf(calls[i]), errnum::NotSupported) << i;
}

// An object is replaced by the result of its DispIdValue getter, which is Name for a Gauge. Values
// that are not objects, Null included, come back unchanged. Nothing and an object without a table
// raise different errors.
TEST_F(DispatchTest, DefaultValue) {
  EXPECT_EQ(DefaultValue(Variant(gauge)).AsString(), "gauge");
  EXPECT_EQ(DefaultValue(Variant(2.5)).AsDouble(), 2.5);
  EXPECT_TRUE(DefaultValue(Variant::Null()).IsNull());
  EXPECT_EQ(ErrorOf([] { DefaultValue(Variant::Nothing()); }), errnum::ObjectNotSet);
  EXPECT_EQ(ErrorOf([] { DefaultValue(Variant(MakeRef<Plain>())); }), errnum::NotSupported);
}

// A default member that answers another object is read again.
class Wrapper : public Object {
 public:
  explicit Wrapper(Variant inner) : inner_(std::move(inner)) {}
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info = ClassInfo::Builder<Wrapper>("Wrapper")
                                      .PropertyGet("Inner", DispIdValue, [](Wrapper& w) { return w.inner_; })
                                      .Build();
    return &info;
  }

 private:
  Variant inner_;
};

TEST_F(DispatchTest, DefaultValueFollowsObjects) {
  gauge->name = "deep";
  // Takes three reads: the outer Wrapper gives the inner one, that gives the Gauge, and its Name
  // is a string, which ends the chain.
  EXPECT_EQ(DefaultValue(Variant(MakeRef<Wrapper>(Variant(MakeRef<Wrapper>(Variant(gauge)))))).AsString(),
            "deep");
  EXPECT_EQ(ErrorOf([] { DefaultValue(Variant(MakeRef<Wrapper>(Variant::Nothing()))); }),
            errnum::ObjectNotSet);
}

TEST_F(DispatchTest, CallKeepsTheTargetAlive) {
  // Becomes the sole counted reference once gauge is cleared, as raw does not count. Take raw
  // before clearing gauge, and set owner before the call, because the Release handler writes
  // through it.
  Variant only = Variant(gauge);
  Gauge* raw = gauge.get();
  gauge = nullptr;
  raw->owner = &only;
  CallByName(*raw, "Release", MemberKind::Method);  // drops the last reference mid-call
  // The handler emptied this Variant and then still wrote to the object's name, so the call has to
  // hold a reference of its own. That one is gone when the call returns, and raw dangles from here
  // on.
  EXPECT_TRUE(only.IsEmpty());
  EXPECT_EQ(Gauge::live, 0);
}

TEST_F(DispatchTest, ArgumentsKeepCorrectRefCounts) {
  auto other = MakeRef<Gauge>();
  {
    std::vector<Variant> args = {Variant(other), Variant(other), Variant(other)};
    EXPECT_EQ(other->RefCount(), 4);
    Invoke(*gauge, "Sum", MemberKind::Method, std::vector<Variant>{1.0, 2.0});
    // The failed call must give back whatever references it took: the count is 4 before and after
    // it, one for other and three for the vector, and falls to 1 when args is destroyed.
    EXPECT_EQ(ErrorOf([&] { Invoke(*gauge, "Scale", MemberKind::Method, args); }), errnum::TypeMismatch);
    EXPECT_EQ(other->RefCount(), 4);
  }
  EXPECT_EQ(other->RefCount(), 1);
  EXPECT_EQ(gauge->RefCount(), 1);
}

TEST(ClassInfo, TableOrderAndLookup) {
  const ClassInfo& info = GaugeInfo();
  EXPECT_EQ(info.Name(), "Gauge");
  EXPECT_EQ(info.ProgId(), "TestLib.Gauge");
  EXPECT_EQ(info.Clsid(), kGaugeClsid);
  EXPECT_EQ(info.Iid(), "");
  // Accessors are separate entries: two each for Name, Reading and Source, plus four methods. This
  // is an ASSERT because the lines below index into the list.
  ASSERT_EQ(info.Members().size(), 10u);
  EXPECT_EQ(info.Members()[0].name, "Name");
  EXPECT_EQ(info.Members()[2].name, "Scale");
  EXPECT_EQ(info.Members().back().name, "Fail");
  EXPECT_EQ(info.Find("READING", MemberKind::PropertyLet)->kind, MemberKind::PropertyLet);
  EXPECT_EQ(info.Find(kReading, MemberKind::PropertyGet)->name, "Reading");
  EXPECT_EQ(info.Find("Scale", MemberKind::PropertyGet), nullptr);  // Find is exact
  EXPECT_EQ(info.Find(kScale, MemberKind::PropertyGet), nullptr);
  EXPECT_EQ(info.Find("Scal", MemberKind::Method), nullptr);
  EXPECT_EQ(info.IdOfName("Zzz"), std::nullopt);
}

// Serves only as the type argument for the builders below; no instance is created.
class Empty : public Object {};

TEST(ClassInfo, BuildRejectsMalformedTables) {
  auto handler = [](Empty&) {};
  // The bad tables are, in order: one method name twice in different case, two names on one
  // DISPID, a Get and a Let of one property on different DISPIDs, a required parameter after an
  // optional one, and a parameter after the rest list.
  const std::vector<std::function<void()>> builds = {
      [&] { ClassInfo::Builder<Empty>("E").Method("A", 1, handler).Method("a", 1, handler).Build(); },
      [&] { ClassInfo::Builder<Empty>("E").Method("A", 1, handler).Method("B", 1, handler).Build(); },
      [&] {
        ClassInfo::Builder<Empty>("E").PropertyGet("A", 1, handler).PropertyLet("A", 2, handler).Build();
      },
      [&] {
        ClassInfo::Builder<Empty>("E").Method("A", 1, {P("x").Opt(), P("y")}, handler).Build();
      },
      [&] {
        ClassInfo::Builder<Empty>("E").Method("A", 1, {P("x").Rest(), P("y").Opt()}, handler).Build();
      },
  };
  for (std::size_t i = 0; i < builds.size(); ++i) EXPECT_THROW(builds[i](), std::logic_error) << i;
  // Get and Let of one property share name and DISPID.
  EXPECT_NO_THROW(
      ClassInfo::Builder<Empty>("E").PropertyGet("A", 1, handler).PropertyLet("a", 1, handler).Build());
}

TEST(ClassRegistry, CreatesByProgIdAndClsidInAnyCase) {
  ClassRegistry registry;
  registry.Register(GaugeInfo(), [] { return MakeRef<Gauge>(); });
  for (const char* name : {"TestLib.Gauge", "testlib.gauge", "TESTLIB.GAUGE", kGaugeClsid,
                           "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"}) {
    EXPECT_TRUE(registry.IsRegistered(name)) << name;
    const Ref<Object> o = registry.CreateObject(name);
    ASSERT_TRUE(o) << name;
    EXPECT_EQ(o->RefCount(), 1);
    EXPECT_EQ(o->GetClassInfo(), &GaugeInfo());
    EXPECT_EQ(CallByName(*o, "Name", MemberKind::PropertyGet).AsString(), "gauge");
  }
  // The registry keeps a factory and not the objects it makes, so each one died with its loop
  // pass.
  EXPECT_EQ(Gauge::live, 0);
  EXPECT_EQ(registry.ClsidOf("testlib.gauge"), kGaugeClsid);
  EXPECT_EQ(registry.ProgIdOf(kGaugeClsid), "TestLib.Gauge");
}

TEST(ClassRegistry, UnknownNamesRaise429) {
  ClassRegistry registry;
  // A registration may lack a CLSID. Its factory returns an empty Ref, which CreateObject must
  // report with the same error as an unknown name.
  registry.Register("TestLib.Null", "", [] { return Ref<Object>(); });
  for (const char* name : {"TestLib.Missing", "", "{00000000-0000-0000-0000-000000000000}", "TestLib.Null"}) {
    EXPECT_EQ(ErrorOf([&] { registry.CreateObject(name); }), errnum::CannotCreateObject) << name;
  }
  EXPECT_FALSE(registry.IsRegistered("TestLib.Missing"));
}

TEST(ClassRegistry, UnregisterAndReplace) {
  ClassRegistry registry;
  registry.Register(GaugeInfo(), [] { return MakeRef<Gauge>(); });
  EXPECT_TRUE(registry.Unregister(kGaugeClsid));  // both names go
  EXPECT_FALSE(registry.IsRegistered("TestLib.Gauge"));
  EXPECT_FALSE(registry.Unregister("TestLib.Gauge"));

  registry.Register("TestLib.Gauge", kGaugeClsid, [] { return MakeRef<Gauge>(); });
  // The same ProgID in other case replaces the entry instead of adding a second one. The null
  // GetClassInfo below shows that the new factory, which makes a Plain, is in use.
  registry.Register("testlib.GAUGE", "", [] { return Ref<Object>(MakeRef<Plain>()); });
  EXPECT_EQ(registry.CreateObject("TestLib.Gauge")->GetClassInfo(), nullptr);
  EXPECT_FALSE(registry.IsRegistered(kGaugeClsid));  // replaced with its old CLSID
}

TEST(ClassRegistry, RejectsMalformedRegistrations) {
  ClassRegistry registry;
  auto factory = [] { return MakeRef<Gauge>(); };
  // Rejected in order: a CLSID without braces, one with a character that is not a hex digit, a
  // CLSID in the ProgID's place, an empty ProgID and an empty factory.
  EXPECT_THROW(registry.Register("A.B", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", factory),
               std::invalid_argument);
  EXPECT_THROW(registry.Register("A.B", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FZ}", factory),
               std::invalid_argument);
  EXPECT_THROW(registry.Register(kGaugeClsid, "", factory), std::invalid_argument);
  EXPECT_THROW(registry.Register("", "", factory), std::invalid_argument);
  EXPECT_THROW(registry.Register("A.B", "", Factory()), std::invalid_argument);
}

// Registers through its constructor during static initialisation, so the class is in the
// process-wide registry before the test below looks for it.
const ClassRegistration registration("TestLib.Registered", "", [] { return MakeRef<Gauge>(); });

TEST(ClassRegistry, ProcessWideRegistry) {
  EXPECT_TRUE(ClassRegistry::Instance().IsRegistered("testlib.registered"));
  const Ref<Object> o = CreateObject("TestLib.Registered");
  EXPECT_EQ(o->GetClassInfo(), &GaugeInfo());
  EXPECT_EQ(ErrorOf([] { CreateObject("TestLib.Unknown"); }), errnum::CannotCreateObject);
}

}  // namespace
}  // namespace platform::automation
