// Every member of _Class2 by name and by DISPID, in interface order, and creation by ProgID.
#include "platform/automation/class_registry.h"
#include "qvor_test_support.h"

namespace qvor::testing {
namespace {

// A member's position fixes its DISPID: GetSection is 0x60030000 and WriteParIntrad3, the
// thirtieth, is 0x6003001D. Inserting or moving a member shifts the ids of those after it and
// breaks callers that were bound to the numbers.
TEST(Class2Members, ResolveByNameAndDispIdInInterfaceOrder) {
  // The spellings are part of the interface, odd ones such as MyDeleleReestrParam included,
  // because callers by name look up exactly these texts.
  const char* order[] = {"GetSection",
                         "GetValueString",
                         "SetValue",
                         "GetValueInteger",
                         "PerezapisMas",
                         "ZapolnMas",
                         "ReadParForm9",
                         "ReadParForm3",
                         "ReadReestrFuncLag",
                         "WriteReestrFuncLag",
                         "ReadReestrFuncMacro",
                         "SaveReestrFuncMacro",
                         "OpenReestrFuncMacro",
                         "DelReestrFuncMacro",
                         "WriteReestrFuncMacro",
                         "InitListBoxMacro",
                         "WriteParForm9",
                         "WriteParForm3",
                         "DeleteParForm3",
                         "MyReadReestrNameFunc",
                         "MyWriteReestrNameFunc",
                         "MyWriteReestrTypeFunc",
                         "MyReadReestrTypeFunc",
                         "MyWriteReestrParam",
                         "MyReadReestrParam",
                         "MyDeleleReestrParam",
                         "ReadParIntrad2",
                         "ReadParIntrad3",
                         "WriteParIntrad2",
                         "WriteParIntrad3"};
  Class2 c2;
  const pa::ClassInfo& info = *c2.GetClassInfo();
  EXPECT_EQ(info.ProgId(), "Qvor21.Class2");
  EXPECT_EQ(info.Clsid(), "{0BA74E56-0E16-42DB-B18E-FA3823B8B0C4}");
  EXPECT_EQ(info.Iid(), "{C5D237D7-B27A-4E70-B7E1-32829AC943E7}");
  // An ASSERT, because the loop below indexes Members() by the positions of this list.
  ASSERT_EQ(info.Members().size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(info.Members()[i].name, order[i]);
    const pa::DispId id = pa::GetIdOfName(info, order[i]);
    EXPECT_EQ(id, 0x60030000 + static_cast<pa::DispId>(i));
    // Looking the id up again checks the way back, from number to member, which a call through the
    // DISPID takes.
    const pa::MemberInfo* byId = info.Find(id, pa::MemberKind::Method);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->name, order[i]);
  }
  // The form reads take 17 and 18 arguments.
  EXPECT_EQ(info.Find("ReadParForm9", pa::MemberKind::Method)->params.size(), 17u);
  // The counts guard the parameter lists, which the checks of names and ids above would not notice
  // changing.
  EXPECT_EQ(info.Find("ReadParForm3", pa::MemberKind::Method)->params.size(), 18u);
  EXPECT_EQ(info.Find("ReadParIntrad3", pa::MemberKind::Method)->params.size(), 15u);
}

TEST(Class2Members, CreatedByProgIdAndClassIdentifier) {
  // The registry is the test's own, so both lookups depend on what RegisterClasses puts into it.
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  EXPECT_TRUE(registry.CreateObject("Qvor21.Class2"));
  EXPECT_TRUE(registry.CreateObject("{0BA74E56-0E16-42DB-B18E-FA3823B8B0C4}"));
}

}  // namespace
}  // namespace qvor::testing
