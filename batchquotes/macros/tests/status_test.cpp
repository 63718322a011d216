// CMassivo's row status and the run of a row's macro list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "macro_test_support.h"
#include "platform/runtime/dates.h"

namespace massivo::testing {
namespace {

namespace pr = platform::runtime;

// A clock whose wall time moves on by half a second at every reading.
class SteppingClock : public pr::Clock {
 public:
  explicit SteppingClock(double now) : now_(now) {}
  // The reading is returned first and the clock moved on afterwards, so the first call gives
  // exactly the start time. Times are counted in days, so half a second is 0.5 / 86400. Now() is
  // const, which is why now_ is mutable.
  double Now() const override {
    const double now = now_;
    now_ += 0.5 / 86400.0;
    return now;
  }
  // The tick count stands still and Sleep returns at once; wall time alone moves, and only when it
  // is read.
  std::int64_t TickMilliseconds() const override { return 0; }
  void Sleep(std::int64_t) override {}

 private:
  mutable double now_;
};

// Puts the stepping clock under the shared fixture and reads the results back from the settings
// sheet, so that the tests can compare whole status texts including their time.
class StatusTest : public MacroRunnerTest {
 protected:
  void SetUp() override {
    MacroRunnerTest::SetUp();
    // 10:59:59.4: read once it is 10:59:59; read three times, the minute would be that of 11:00.
    clock_ = std::make_shared<SteppingClock>(pr::DateSerial(2026, 12, 16) +
                                             (10 * 3600 + 59 * 60 + 59.4) / 86400.0);
    pr::SetClock(clock_);
  }
  // The clock is taken out before the base fixture is torn down, so that it does not carry over
  // into later tests.
  void TearDown() override {
    pr::SetClock(nullptr);
    MacroRunnerTest::TearDown();
  }
  // A fresh clock is installed for each write-down. Pieces added earlier may already have read the
  // old one, and every expected text starts with 10:59:59. The marker text passed at the end is
  // what makes the call write the pending status to the row instead of adding to it.
  void WriteDown(int row = 3) {
    clock_ = std::make_shared<SteppingClock>(pr::DateSerial(2026, 12, 16) +
                                             (10 * 3600 + 59 * 60 + 59.4) / 86400.0);
    pr::SetClock(clock_);
    controller_->WriteLastStatusMsg(18, row, settings_.get(), Variant("WriteDownTheStatus"));
  }
  // Column 11 is K, where the write-down puts the text and its colour.
  std::string Status(int row = 3) { return pa::CStr(settings_->Cells(row, 11)->Value()); }
  // The colour index set: 0 reads back as the automatic colour.
  int StatusColour(int row = 3) {
    const int index = pa::CInt(settings_->Cells(row, 11)->Font()->ColorIndex());
    return index == -4105 ? 0 : index;
  }

  std::shared_ptr<SteppingClock> clock_;
};

// Each case only collects a pending status; WriteDown then puts the time before it, writes it to
// the row and must leave both the text and the error flag reset. Colour 3 appears only where a
// piece was passed with the error flag.
TEST_F(StatusTest, PiecesMakeTheStatusText) {
  struct Case {
    const char* name;
    std::function<void(CMassivo&)> pieces;
    const char* status;
    int colour;
  };
  const Case cases[] = {
      {"numbered only", [](CMassivo& c) { c.WriteLastStatusMsg(16, 0, nullptr); }, "10:59:59  Ok", 0},
      {"set by a download", [](CMassivo&) { State().StatusMessage = "Error: 404"; }, "10:59:59 Error: 404",
       0},
      {"free text", [](CMassivo& c) { c.WriteLastStatusMsg(51, 0, nullptr, Variant("no data"), true); },
       "10:59:59 : no data.", 3},
      {"macro message",
       [](CMassivo& c) { c.WriteLastStatusMsg(0, 0, nullptr, Variant("Data truncated"), false, true); },
       "10:59:59  Data truncated.", 0},
      {"marker in other case",
       [](CMassivo& c) { c.WriteLastStatusMsg(18, 3, nullptr, Variant("writedownthestatus")); },
       "10:59:59 : writedownthestatus.", 0},
      {"the pending text itself",
       [](CMassivo& c) {
         // The new text is taken from the pending one, to which it is then added. "Error: x" stays
         // in front and ": Error: x." follows, so the source must not be emptied before it has
         // been read.
         State().StatusMessage = "Error: x";
         c.WriteLastStatusMsg(51, 0, nullptr, Variant(State().StatusMessage));
       },
       "10:59:59 Error: x: Error: x.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.pieces(*controller_);
    WriteDown();
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(StatusColour(), c.colour);
    EXPECT_EQ(State().StatusMessage, "");
    EXPECT_FALSE(State().StatusIsError);
  }
}

// The error flag decides the colour, not the text. It lasts until the next write-down, which uses
// it and resets it.
TEST_F(StatusTest, RedGoesOnAGoodRowAndAnErrorWriteDownMarksTheNext) {
  controller_->WriteLastStatusMsg(48, 0, nullptr, Variant::Missing(), true);
  WriteDown();
  EXPECT_EQ(StatusColour(), 3);
  // The second write-down goes to the same row with nothing flagged, which shows that the red is
  // taken back and not merely left unset.
  WriteDown();
  EXPECT_EQ(StatusColour(), 0);
  // Written and reset, then marked: the next row run for its macros only is red.
  controller_->WriteLastStatusMsg(18, 3, settings_.get(), Variant("WriteDownTheStatus"), true);
  // The flag passed with a write-down is set after the reset, so it survives and colours the
  // following one, on row 4, although that text is an ordinary Ok.
  EXPECT_TRUE(State().StatusIsError);
  controller_->WriteLastStatusMsg(16, 0, nullptr);
  WriteDown(4);
  EXPECT_EQ(Status(4), "10:59:59  Ok");
  EXPECT_EQ(StatusColour(4), 3);
}

// The result changes its type at 10: below that it is a padded string, from 10 on the integer
// itself. Joined into a text both give two digits, but a caller must not rely on always getting a
// string.
TEST_F(StatusTest, TwoDigits) {
  EXPECT_EQ(Describe(controller_->myTwoDigits(0)), "String:00");
  EXPECT_EQ(Describe(controller_->myTwoDigits(9)), "String:09");
  EXPECT_EQ(Describe(controller_->myTwoDigits(10)), "Integer:10");
  EXPECT_EQ(Describe(controller_->myTwoDigits(59)), "Integer:59");
}

// Column J holds the lists: J3 the row's own and J2 the defaults, which run when the row has none.
// A verdict other than "Ok" leads to question 14, where Yes carries on and No returns
// "StopProcess".
TEST_F(StatusTest, RunAllMacrosAndItsQuestion) {
  std::vector<std::string> ran;
  app_->RegisterMacro("Note", [&](std::vector<Variant>& args) {
    ran.push_back(args.empty() ? "" : pa::CStr(args[0]));
    return Variant();
  });
  app_->RegisterMacro("Boom", [](std::vector<Variant>&) -> Variant { pa::RaiseError(5, "boom"); });
  settings_->Activate();  // the run sets the state itself
  // Both lists empty: nothing activated, nothing added.
  EXPECT_EQ(controller_->RunAllMacros(*book_, *settings_, "IBM", 3), "");
  EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
  EXPECT_EQ(State().StatusMessage, "");

  struct Case {
    const char* row_list;
    const char* defaults_list;
    int answer;  // to question 14, 0 when none is asked
    const char* result;
    std::vector<std::string> ran;
    const char* failed;  // the macro the status names, "" for none
  };
  // In the third case 21 arguments give an empty verdict without a box. In the fourth Boom raises,
  // so Note(b) is never reached and two prompts follow each other.
  const Case cases[] = {
      {"Note(a)", "", 0, "", {"a"}, ""},
      {"", "Note(defaults)", 0, "", {"defaults"}, ""},
      {"Note(a);x(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)", "", pu::vbYes, "", {"a"}, "x"},
      {"Boom;Note(b)", "", pu::vbNo, "StopProcess", {}, "Boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row_list);
    ran.clear();
    // The run adds to the pending status, so text left by the previous case would end up in the
    // comparison.
    State().StatusMessage.clear();
    settings_->Range(Variant("J3"))->SetValue(Variant(std::string(c.row_list)));
    settings_->Range(Variant("J2"))->SetValue(Variant(std::string(c.defaults_list)));
    // Answers are queued in the order of the prompts: the runner's failure box comes first, the
    // controller's question second.
    if (std::string(c.result) == "StopProcess") script_.Answer(pu::vbOK);  // the failure box
    if (c.answer) script_.Answer(c.answer);
    const std::size_t boxes = Boxes().size();
    EXPECT_EQ(controller_->RunAllMacros(*book_, *settings_, "IBM", 3), c.result);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(app_->ActiveSheet()->Name(), "IBM");
    // The closing text from E18 is added in every case, after the failure if there was one: "
    // Macro Boom failed." is followed by a blank and that text.
    const std::string failed = *c.failed ? " Macro " + std::string(c.failed) + " failed." : "";
    EXPECT_EQ(State().StatusMessage, failed + " " + Param("E18"));
    EXPECT_EQ(State().StatusIsError, *c.failed != '\0');
    // No write-down happens in this test, so the flag must be reset by hand before the next case.
    State().StatusIsError = false;
    const auto shown = Boxes();
    if (c.answer) {
      ASSERT_GT(shown.size(), boxes);
      // The question quotes the verdict, which is empty for the macro with too many arguments even
      // though the status names it as x.
      const std::string verdict = std::string(c.result) == "StopProcess" ? "Boom" : "";
      EXPECT_EQ(shown.back().prompt, Message(14, verdict));
    } else {
      EXPECT_EQ(shown.size(), boxes);
    }
  }
  // No queued answer may be left over, which proves that each expected prompt really came up.
  EXPECT_EQ(script_.Pending(), 0u);
}

// A stand-in runner that notes what the controller does with it.
class NotingRunner : public pa::Object {
 public:
  // Only a reference is kept, so the vector must outlive every runner made from it.
  explicit NotingRunner(std::vector<std::string>& notes) : notes_(notes) {}
  // The class description is built once and shared by all instances; through it the controller can
  // reach the members by name.
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info = [] {
      pa::ClassInfo::Builder<NotingRunner> b("NotingRunner");
      for (const char* property : {"Owner", "ExcelApplication", "ThisWorkbookApplication"}) {
        const std::string name = property;
        // The length of the name serves as the id: 5, 16 and 23 for the three properties, all
        // different from each other and from the 100 of RunMyMacro. The name is captured by value
        // because the loop variable is gone when the setter runs.
        b.PropertySet(name, static_cast<pa::DispId>(name.size()), [name](NotingRunner& o, Variant& v) {
          o.notes_.push_back(name + (v.IsNothing() ? " nothing" : " set"));
        });
      }
      b.Method("RunMyMacro", 100, {pa::P("myMacroName")}, [](NotingRunner& o, pa::Args& a) {
        o.notes_.push_back("RunMyMacro " + pa::CStr(a[0]));
        // The argument is overwritten to show that a change made by the runner travels back to the
        // controller's caller.
        a[0] = Variant("cleaned");
        return Variant("verdict");
      });
      return b.Build();
    }();
    return &info;
  }

 private:
  std::vector<std::string>& notes_;
};

// The three references are set before the run and released in exactly the reverse order after it.
// The list reaches the runner with its line break, so cleaning it is left to the runner.
TEST_F(StatusTest, RunMyMacroSetsTheRunnerUpAndClearsItsReferencesInOrder) {
  std::vector<std::string> notes;
  State().NewMacroRunner = [&] { return Ref<pa::Object>(pa::MakeRef<NotingRunner>(notes)); };
  std::string list = "a\nb";
  EXPECT_EQ(controller_->RunMyMacro(list), "verdict");
  EXPECT_EQ(list, "cleaned");
  const std::vector<std::string> expected = {"ExcelApplication set",
                                             "ThisWorkbookApplication set",
                                             "Owner set",
                                             "RunMyMacro a\nb",
                                             "Owner nothing",
                                             "ThisWorkbookApplication nothing",
                                             "ExcelApplication nothing"};
  EXPECT_EQ(notes, expected);
}

}  // namespace
}  // namespace massivo::testing
