// The macro-list dispatcher: how a list is taken apart, which names run where, and its verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro_test_support.h"
#include "massivo/indicator_members.h"
#include "massivo/macro_table.h"

namespace massivo::testing {
namespace {

// Adds recording host macros to the shared fixture. They are registered with the application and
// not with the add-in, so a test can tell from host_calls_ and calls_ which of the two a list
// entry reached.
class RunnerTest : public MacroRunnerTest {
 protected:
  void SetUp() override {
    MacroRunnerTest::SetUp();
    for (const char* name : {"Rec", "Other"})
      app_->RegisterMacro(name, [this, name](std::vector<Variant>& args) {
        // Rec(a,b) is noted as "Rec|a|b (2)". The count at the end is needed to tell no argument,
        // "Rec (0)", from one empty argument, "Rec| (1)".
        std::string text = name;
        for (const Variant& a : args) text += "|" + pa::CStr(a);
        host_calls_.push_back(text + " (" + std::to_string(args.size()) + ")");
        return Variant();
      });
    // The return type is spelled out because the body only raises and has no return statement from
    // which Variant could be deduced.
    app_->RegisterMacro("Boom", [](std::vector<Variant>&) -> Variant { pa::RaiseError(5, "boom"); });
  }
  std::vector<std::string> host_calls_;
};

// A list is cut at each semicolon before parentheses are looked at, so Rec(a;b) becomes "Rec(a"
// and "b)": the first runs without arguments, the second is an unknown macro. A failing host macro
// shows a box, ends the list and gives its name as the verdict.
TEST_F(RunnerTest, ListsAsTheyRun) {
  struct Case {
    const char* list;
    std::vector<std::string> host_calls;  // the host macros run, with their arguments
    int formula_calls;                    // runs of Chartivo.xla!MyFormula
    const char* box;                      // the failure box's text, "" for none
    const char* result;
  };
  // One argument more than the twenty of the next list. Other is then not run, no box appears and
  // the list continues with Rec(later), but the verdict is empty instead of "Ok".
  const std::string long_list = "Other(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21);Rec(later)";
  const std::string twenty = "Other(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)";
  const Case cases[] = {
      {"", {}, 0, "", "Ok"},
      {";; ; ", {}, 0, "", "Ok"},
      {"nomacro;NoMacro;NOMACRO", {}, 0, "", "Ok"},
      {"linechart(a);StockChart(HLC)", {}, 0, "", "Ok"},
      {"WilderRSI(H1,Close,14)", {}, 1, "", "Ok"},
      // Without arguments the series is empty: the macro ends before the host.
      {"mvavgsimple", {}, 0, "", "Ok"},
      {"Rec(a,b,c);Rec(d)", {"Rec|a|b|c (3)", "Rec|d (1)"}, 0, "", "Ok"},
      {"Rec(''x'', \"y\", 'z')", {"Rec|x|y|'z' (3)"}, 0, "", "Ok"},
      {"Rec(a;b)",
       {"Rec (0)"},
       0,
       "Error Function :b)\r\n1004 - Cannot run the macro 'b)'. The macro may not be available in this "
       "workbook.",
       "b)"},
      {"Rec(a, b) ", {"Rec|a|b (2)"}, 0, "", "Ok"},
      // The blank after ")" is not taken for the parenthesis: the series is close, not close).
      {"macd(H1, close) ", {}, 1, "", "Ok"},
      {"Rec()", {"Rec (0)"}, 0, "", "Ok"},
      {"Re\r\nc(x);Rec\n(y)", {"Rec|x (1)", "Rec|y (1)"}, 0, "", "Ok"},
      {"macd(", {}, 0, "Error Function :macd\r\n5 - Invalid procedure call or argument", "macd"},
      {"(abc);Rec(never)",
       {},
       0,
       "Error Function :(abc)\r\n1004 - Cannot run the macro '(abc)'. The macro may not be available in this "
       "workbook.",
       "(abc)"},
      {" (abc);Rec(after)", {"Rec|after (1)"}, 0, "", "Ok"},
      {twenty.c_str(), {"Other|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20 (20)"}, 0, "", "Ok"},
      {long_list.c_str(), {"Rec|later (1)"}, 0, "", ""},
      {"Rec(first);Boom(x);Rec(never)", {"Rec|first (1)"}, 0, "Error Function :Boom\r\n5 - boom", "Boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    host_calls_.clear();
    calls_.clear();
    // The answer has to be queued before the list runs, because the box comes up during the run.
    if (*c.box) script_.Answer(pu::vbOK);
    // The boxes add up over the cases, so each case compares with the number shown before it.
    const std::size_t boxes = Boxes().size();
    std::string list = c.list;
    EXPECT_EQ(Runner()->RunMyMacro(list), c.result);
    // The list is cleaned in place: line breaks must be gone from the caller's string too, not
    // just from the names that are looked up.
    EXPECT_EQ(list.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(host_calls_, c.host_calls);
    EXPECT_EQ(CallsOf("MyFormula").size(), static_cast<std::size_t>(c.formula_calls));
    const auto shown = Boxes();
    if (*c.box) {
      ASSERT_EQ(shown.size(), boxes + 1);
      EXPECT_EQ(shown.back().prompt, c.box);
      EXPECT_EQ(shown.back().buttons, pu::vbOKOnly);
    } else {
      EXPECT_EQ(shown.size(), boxes);
    }
  }
}

// Only Owner is set, so there is no application on which to run Rec. The built-in nomacro still
// passes, which shows that the host is needed only when a host macro is reached; the failure is
// then error 91.
TEST_F(RunnerTest, WithoutTheHostAHostMacroFails) {
  auto runner = pa::MakeRef<Ctavex>();
  runner->Owner(Variant(controller_));
  script_.Answer(pu::vbOK);
  std::string list = "nomacro;Rec(a)";
  EXPECT_EQ(runner->RunMyMacro(list), "Rec");
  EXPECT_EQ(Boxes().back().prompt, "Error Function :Rec\r\n91 - " + std::string(pa::StandardErrorText(91)));
  EXPECT_TRUE(host_calls_.empty());
}

TEST_F(RunnerTest, TheDispatchTable) {
  EXPECT_EQ(IndicatorMembers().size(), 77u);
  EXPECT_EQ(BuiltInMacros().size(), 85u);
  for (const MacroEntry& entry : BuiltInMacros()) {
    // Comparing addresses also rules out duplicate names: a second entry with the same name would
    // find the first one and fail here.
    EXPECT_EQ(FindBuiltInMacro(entry.name), &entry);
    // The lookup is exact, so an entry with a capital letter could never be reached by a caller
    // that lowers the name first.
    EXPECT_EQ(platform::runtime::LCase(entry.name), entry.name);
  }
  EXPECT_EQ(FindBuiltInMacro("WilderRSI"), nullptr);  // looked up in lower case
}

// ThisWorkbookApplication accepts a workbook or Nothing, but not the application object. The
// refusal is a component error with its own number, text and source.
TEST_F(RunnerTest, PropertiesAndTheirFailure) {
  auto runner = pa::MakeRef<Ctavex>();
  runner->ThisWorkbookApplication(Variant(addin_));
  EXPECT_EQ(runner->ThisWorkbookApplication().AsObject(), addin_.get());
  runner->ThisWorkbookApplication(Variant::Nothing());
  EXPECT_TRUE(runner->ThisWorkbookApplication().IsNothing());
  try {
    runner->ThisWorkbookApplication(Variant(app_));
    FAIL() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), kCtavexFailure);
    // The number is 100 above vbObjectError, which is -2147221504. The literal pins the value that
    // callers see, whatever the constant is called.
    EXPECT_EQ(e.Number(), -2147221404);
    EXPECT_EQ(e.Description(), "Ctavex component failure");
    EXPECT_EQ(e.Source(), "Massivo.Ctavex.ThisWorkbookApplication");
  }
  // By ProgID through the registry, as a host creates it.
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  Ref<pa::Object> made = registry.CreateObject("Massivo.Ctavex");
  ASSERT_TRUE(made);
  std::vector<Variant> args{Variant("nomacro")};
  EXPECT_EQ(pa::CStr(pa::Invoke(*made, "RunMyMacro", pa::MemberKind::Method, args)), "Ok");
}

}  // namespace
}  // namespace massivo::testing
