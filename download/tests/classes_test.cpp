/*
 * Drives the library's classes the way a script would, by registered name and member name instead
 * of C++ calls. One test creates a settings object and a parameter collection from a registry,
 * checks each, then saves the collection into the settings object, so the last check depends on
 * both.
 */
#include "cvdl/classes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
using pa::MemberKind;
using pa::Variant;

TEST(DownloadClasses, SettingsAndParametersWorkByName) {
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  for (const char* prog_id : {"cvdl.CXMLSettings", "cvdl.CParameter", "cvdl.CParameters"})
    EXPECT_TRUE(registry.IsRegistered(prog_id)) << prog_id;

  pa::Ref<pa::Object> settings = registry.CreateObject("cvdl.CXMLSettings");
  // An empty but valid root gives the object a document without any file; SaveSetting raises an
  // error on an object that has none.
  pa::CallByName(*settings, "XMLString", MemberKind::PropertyLet,
                 Variant("<sections name=\"XML settings file\"/>"));
  pa::CallByName(*settings, "SaveSetting", MemberKind::Method, Variant("S"), Variant("B"), Variant("2"));
  pa::CallByName(*settings, "SaveSetting", MemberKind::Method, Variant("S"), Variant("A"), Variant("1"));
  EXPECT_EQ(pa::CStr(pa::CallByName(*settings, "GetSetting", MemberKind::Method, Variant("s"), Variant("a"))),
            "1");
  // EnumerateAllKeys returns its list through the second argument, so the arguments stay in a
  // vector that can be read after the call.
  std::vector<Variant> args{Variant("s"), Variant()};
  EXPECT_EQ(pa::CLng(pa::Invoke(*settings, "EnumerateAllKeys", MemberKind::Method, args)), 2);
  ASSERT_TRUE(args[1].IsArray());
  EXPECT_EQ(args[1].Array().LBound(), 0);
  // Keys come in the order they were saved, B then A, and in lower case, so index 1 holds "a".
  EXPECT_EQ(pa::CStr(args[1].Array().Get(1)), "a");
  std::vector<Variant> none{Variant("missing"), Variant()};
  EXPECT_EQ(pa::CLng(pa::Invoke(*settings, "EnumerateAllKeys", MemberKind::Method, none)), 0);
  EXPECT_EQ(none[1].Array().Dimensions(), 0);  // erased
  // The list is erased before a look-up that fails (a name no query can hold).
  std::vector<Variant> failing{Variant("o'brien"), args[1]};
  EXPECT_THROW(pa::Invoke(*settings, "EnumerateAllKeys", MemberKind::Method, failing), pa::Error);
  EXPECT_EQ(failing[1].Array().Dimensions(), 0);

  pa::Ref<pa::Object> params = registry.CreateObject("cvdl.CParameters");
  // Looking up a name in the new collection yields a parameter object that can be filled at once.
  Variant ticker = pa::Invoke(*params, pa::DispIdValue, MemberKind::Method, {Variant("ticker")});
  pa::CallByName(*ticker.AsObject(), "Value", MemberKind::PropertyLet, Variant("IBM"));
  pa::CallByName(*ticker.AsObject(), "ParameterType", MemberKind::PropertyLet, Variant(std::int32_t{2}));
  EXPECT_EQ(pa::CLng(pa::DefaultValue(ticker)), 2);  // the default member is ParameterType
  EXPECT_TRUE(pa::CBool(pa::CallByName(*params, "Exists", MemberKind::Method, Variant("TICKER"))));
  // The section is saved as "Src" and read as "src", since names ignore case.
  pa::CallByName(*params, "SaveValues", MemberKind::Method, Variant(settings), Variant("Src"));
  EXPECT_EQ(pa::CStr(pa::CallByName(*settings, "GetSetting", MemberKind::Method, Variant("src"),
                                    Variant("ticker"))),
            "IBM");
}

}  // namespace
}  // namespace cvdl
