// The About box: its texts and caption, the error box for an empty name, mSplit and the members.
#include "ambrel/about.h"

#include <gtest/gtest.h>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/scripted_driver.h"

namespace ambrel {
namespace {

namespace pa = platform::automation;
namespace pu = platform::ui;

// Runs each test against a scripted driver in place of a user, with a fresh About object. `script`
// is declared before `use`, which refers to it and must be destroyed first.
class AboutTest : public ::testing::Test {
 protected:
  // The default frmAbout outlives a single call, so it is released here to keep its state out of
  // the next test. The driver members still exist while this body runs.
  ~AboutTest() override { pu::ReleaseDefaultInstances(); }
  // Sets a text by name through the dispatch layer, so the registered property is exercised along
  // with the setter.
  void Let(const char* property, const char* text) {
    pa::CallByName(*about, property, pa::MemberKind::PropertyLet, text);
  }
  pu::ScriptedDriver script;
  pu::ScopedModalDriver use{script};
  pa::Ref<About> about = pa::MakeRef<About>();
};

TEST_F(AboutTest, TheWindowShowsTheTextsUnderTheNameUpToItsFirstDot) {
  Let("Title", "Technical indicators");
  Let("Comments", "Indicators for worksheets");
  Let("Author", "The authors");
  Let("Company", "Wemmo");
  Let("Name", "Chartivo.2.1");
  Let("CreationDate", "12/15/2026");
  // The press is queued beforehand, because ShowFrmAbout returns only after the modal window has
  // closed.
  script.Press("cmdOK");
  pa::CallByName(*about, "ShowFrmAbout", pa::MemberKind::Method);
  ASSERT_EQ(script.History().size(), 1u);
  const pu::Shown& shown = script.History()[0];
  EXPECT_EQ(shown.form, "frmAbout");
  EXPECT_EQ(shown.caption, "About Chartivo");
  EXPECT_EQ(shown.Text("tTitle"), "Technical indicators");
  EXPECT_EQ(shown.Text("tComments"), "Indicators for worksheets");
  EXPECT_EQ(shown.Text("tAuthor"), "The authors");
  EXPECT_EQ(shown.Text("tCompany"), "Wemmo");
  EXPECT_EQ(shown.Text("tName"), "Chartivo.2.1");
  EXPECT_EQ(shown.Text("tcDate"), "12/15/2026");
  EXPECT_EQ(shown.Text("lblcDate"), "Creation date:");
  EXPECT_EQ(shown.Text("cmdOK"), "OK");
  // The OK handler has unloaded the window, so the default instance is no longer shown.
  EXPECT_FALSE(pu::DefaultInstance<frmAbout>().IsShown());

  // A name without a dot is the caption whole.
  Let("Name", "Tickivo");
  script.Press("cmdOK");
  about->ShowFrmAbout();
  // The history goes on growing within a test, so the second window is entry 1.
  EXPECT_EQ(script.History().at(1).caption, "About Tickivo");
}

// Name is left unset while Title is given, so the split of the name finds no element. The single
// history entry being a message box proves that the window was never shown.
TEST_F(AboutTest, AnEmptyNameShowsTheErrorAndNotTheWindow) {
  Let("Title", "Anything");
  script.Answer(pu::vbOK);
  about->ShowFrmAbout();
  ASSERT_EQ(script.History().size(), 1u);
  EXPECT_EQ(script.History()[0].kind, pu::Shown::Kind::MessageBox);
  EXPECT_EQ(script.History()[0].prompt, "Subscript out of range");
  EXPECT_EQ(script.History()[0].buttons, pu::vbOKOnly);
  // Nothing pending means that the message box used up the scripted answer.
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(AboutTest, MSplitGivesEveryPartFromZero) {
  struct Case {
    const char* expression;
    const char* delimiter;
    std::vector<std::string> parts;
  };
  // Two adjacent delimiters give an empty part between them, and a text without the delimiter
  // stays whole as one part.
  const Case cases[] = {{"a;b;;c", ";", {"a", "b", "", "c"}},
                        {"name.2.1", ".", {"name", "2", "1"}},
                        {"no delimiter", ";", {"no delimiter"}},
                        {"", ";", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The third argument starts Empty and is replaced by the array, so the result is read back
    // from args[2].
    std::vector<pa::Variant> args = {pa::Variant(c.expression), pa::Variant(c.delimiter), pa::Variant()};
    pa::Invoke(*about, "mSplit", pa::MemberKind::Method, args);
    ASSERT_TRUE(args[2].IsArray());
    const pa::SafeArray& a = args[2].Array();
    EXPECT_EQ(a.LBound(1), 0);
    EXPECT_EQ(a.ElementType(), pa::VarType::String);
    std::vector<std::string> got;
    // For the empty expression the upper bound must be -1, so the loop adds nothing and matches
    // the empty list.
    for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i) got.push_back(pa::CStr(a.Get(i)));
    EXPECT_EQ(got, c.parts);
  }
}

TEST(AboutMembers, ResolveByNameAndDispIdInInterfaceOrder) {
  About o;
  const pa::ClassInfo& info = *o.GetClassInfo();
  EXPECT_EQ(info.ProgId(), "Ambrel.About");
  EXPECT_EQ(info.Clsid(), "{032D7C32-6CFD-4AF1-879E-7FBC4D1F205D}");
  EXPECT_EQ(info.Iid(), "{90F63640-2DF1-4CF7-9F11-67F2AD4894F8}");
  const char* order[] = {"CreationDate", "Name",  "Company",      "Author",
                         "Comments",     "Title", "ShowFrmAbout", "mSplit"};
  // The position in `order` is the offset from the first id: "Title" at 5 must be 0x60030005, the
  // last property, and "ShowFrmAbout" at 6 the first method.
  for (std::size_t i = 0; i < std::size(order); ++i) {
    SCOPED_TRACE(order[i]);
    const pa::DispId id = pa::GetIdOfName(info, order[i]);
    EXPECT_EQ(id, 0x60030000 + static_cast<pa::DispId>(i));
    const pa::MemberKind kind = i < 6 ? pa::MemberKind::PropertyLet : pa::MemberKind::Method;
    // The check has to stop the test here, since the next line dereferences the pointer.
    ASSERT_NE(info.Find(id, kind), nullptr);
    EXPECT_EQ(info.Find(id, kind)->name, order[i]);
  }
  // The texts are write-only.
  EXPECT_EQ(info.Find("Name", pa::MemberKind::PropertyGet), nullptr);
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  EXPECT_TRUE(registry.CreateObject("Ambrel.About"));
}

}  // namespace
}  // namespace ambrel
