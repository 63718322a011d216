// Class1 through its member table and the class registry, as the host calls it.
#include "core/interface_order.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/dispatch.h"
#include "support.h"

namespace tavex::testing {
namespace {

TEST(MemberTable, EveryMemberResolvesByNameAndDispId) {
  Class1 c;
  const pa::ClassInfo& info = *c.GetClassInfo();
  EXPECT_EQ(info.ProgId(), "Tavex6.Class1");
  EXPECT_EQ(info.Clsid(), "{592BD100-FB53-4DB3-8339-C1109A7E4A13}");
  EXPECT_EQ(info.Members().size(), 113u);
  for (const pa::MemberInfo& m : info.Members()) {
    const auto id = InterfaceDispId(m.name);
    ASSERT_TRUE(id) << m.name;
    EXPECT_EQ(m.id, *id) << m.name;
    EXPECT_EQ(info.Find(m.id, pa::MemberKind::Method), &m) << m.name;
    EXPECT_EQ(info.Find(m.name, pa::MemberKind::Method), &m) << m.name;
  }
  EXPECT_EQ(*info.IdOfName("PreobrError"), 0x60030000);
  EXPECT_EQ(*info.IdOfName("MvAvgSingle_"), 0x60030000 + 82);
  EXPECT_EQ(*info.IdOfName("StandardDeviationSingle_"), 0x60030000 + 192);
  EXPECT_EQ(*InterfaceDispId("ParabolicSARIndicatorSingle_"), 0x600300C3);
}

TEST(MemberTable, ByReferenceArgumentsComeBack) {
  pa::Ref<pa::Object> obj = pa::CreateObject("Tavex6.Class1");  // registered below if needed
  Class1& c = static_cast<Class1&>(*obj);
  std::vector<pa::Variant> args{Ramp(5), Variant(std::int16_t{3}), Variant()};
  const Variant r = pa::Invoke(c, "MvAvg_", pa::MemberKind::Method, args);
  EXPECT_EQ(Show(r), "Double:0");
  EXPECT_EQ(Show(args[2]), "Double:2");
  EXPECT_EQ(Show(args[1]), "Integer:3");  // periods are only read

  std::vector<pa::Variant> series{Ramp(5), Blank(5), Variant(3)};
  pa::Invoke(c, 0x60030000 + 82, pa::MemberKind::Method, series);
  EXPECT_EQ(Elements(series[1])[4], "Double:4");

  std::vector<pa::Variant> decode{Variant(38002000010.00014), Variant(), Variant(), Variant()};
  EXPECT_TRUE(pa::Invoke(c, "DecoderError", pa::MemberKind::Method, decode).IsEmpty());
  EXPECT_EQ(Show(decode[1]), "Long:38002");
  EXPECT_EQ(Show(decode[2]), "Long:10");
  EXPECT_EQ(Show(decode[3]), "Long:14");

  std::vector<pa::Variant> tooFew{Ramp(5)};
  try {
    pa::Invoke(c, "MvAvg_", pa::MemberKind::Method, tooFew);
    ADD_FAILURE();
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), 449);
  }
}

struct Registered {
  Registered() { RegisterClasses(); }
} const registered;

}  // namespace
}  // namespace tavex::testing
