/*
 * Runs small procedures through TracedProcedure and scripts the answer to each error. A frame puts
 * its name on the handler's call stack, runs the steps in turn and takes the name off when it is
 * left. When a step throws, the handler asks through a message box, and the answer decides whether
 * the step runs again, the next one follows or the remaining steps are skipped. Frame and test
 * share the handler, so its stack and last error show what happened. Answers must be queued before
 * the failing step runs.
 */
#include "common/traced_procedure.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common_test_support.h"
#include "platform/ui/msgbox.h"

namespace common {
namespace {

using platform::automation::Err;
using platform::automation::Error;
using platform::automation::RaiseError;

// The handler answers through a message box, so each answer is one scripted box result.
class TracedProcedureTest : public testing::CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    handler_.Init(ehaMessageBox, "Error Log.txt", true, false, 2, "Tracing Log.txt");
  }

  // A traced procedure of three steps; the second fails `failures` times.
  int Sample(int failures) {
    TracedProcedure frame(handler_, "cvdl.CSample.Run");
    int result = 0;
    frame.Step([&] {
      result += 1;
      log_.push_back("one");
    });
    // The 20 is the line number reported for this step; the handler gives it back as ErrorLine and
    // prints it in the report.
    frame.Step(20, [&] {
      // Logged before the error is raised, so each attempt is counted, while the 10 is added only
      // by an attempt that succeeds. With two failures the log shows "two" three times.
      log_.push_back("two");
      if (failures-- > 0) RaiseError(11, "Division by zero");
      result += 10;
    });
    frame.Step([&] {
      result += 100;
      log_.push_back("three");
    });
    // Read before Result takes the name off the stack. This line also runs after an abort, since
    // an abort skips steps but not the code between them.
    stack_at_end_ = handler_.CallStackText(0, false);
    return frame.Result(result);
  }

  CErrorHandler handler_{profiles::Download()};
  std::vector<std::string> log_;
  std::string stack_at_end_;
};

TEST_F(TracedProcedureTest, AbortLeavesWithTheResultItHad) {
  script_.Answer(platform::ui::vbAbort);
  // The first step added 1, the second failed before adding its 10, and the third was skipped.
  EXPECT_EQ(Sample(1), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(handler_.CallStackText(0, false), "");  // cleared
  EXPECT_EQ(handler_.ErrorNumber(), 11);
  EXPECT_EQ(handler_.ErrorLine(), 20);
  EXPECT_EQ(Err().Number(), 0);  // cleared once answered
  // The report named the procedure from the stack.
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_NE(script_.History()[0].prompt.find("\tin cvdl.CSample.Run at line 20\r\n"), std::string::npos);
}

TEST_F(TracedProcedureTest, RetryRunsTheFailingStepAgain) {
  // Each failing attempt asks again, so two failures need two answers. The third attempt succeeds:
  // 1 + 10 + 100 = 111.
  script_.Answer(platform::ui::vbRetry).Answer(platform::ui::vbRetry);
  EXPECT_EQ(Sample(2), 111);
  EXPECT_EQ(log_, (std::vector<std::string>{"one", "two", "two", "two", "three"}));
  EXPECT_EQ(stack_at_end_, "cvdl.CSample.Run");
  EXPECT_EQ(handler_.CallStackText(0, false), "");  // popped on the way out
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(TracedProcedureTest, IgnoreGoesOnWithTheNextStep) {
  script_.Answer(platform::ui::vbIgnore);
  // The failed step is passed over without its 10, which gives 1 + 100 = 101.
  EXPECT_EQ(Sample(1), 101);
  EXPECT_EQ(log_, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(handler_.CallStackText(0, false), "");
}

TEST_F(TracedProcedureTest, CurrentErrorHoldsTheCaughtErrorWhileTheHandlerRuns) {
  std::int32_t seen_number = 0;
  std::string seen_source;
  // Looks at the current error from inside the message box, because it is cleared once the answer
  // is in and a check after the step would come too late.
  struct Peek : platform::ui::ModalDriver {
    std::int32_t* number;
    std::string* source;
    void RunModal(platform::ui::Form&) override {}
    int MessageBox(const platform::ui::MessageBoxRequest&) override {
      *number = Err().Number();
      *source = Err().Source();
      return platform::ui::vbIgnore;
    }
  } peek;
  peek.number = &seen_number;
  peek.source = &seen_source;
  // Declared after peek so that it is destroyed first and the driver is given up while peek still
  // exists.
  platform::ui::ScopedModalDriver use_peek(peek);
  TracedProcedure frame(handler_, "cvdl.CSample.Peek");
  frame.Step([] { RaiseError(424, "Object required", "cvdl.CSample"); });
  frame.Exit();
  EXPECT_EQ(seen_number, 424);
  EXPECT_EQ(seen_source, "cvdl.CSample");
}

// The three specific types get the fixed text of their number and lose their own "x". The
// runtime_error becomes number 5 but keeps its message.
TEST_F(TracedProcedureTest, StandardExceptionsMapToErrorNumbers) {
  const struct {
    std::function<void()> fail;
    std::int32_t number;
    std::string description;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, 7, "Out of memory"},
      {[] { throw std::out_of_range("x"); }, 9, "Subscript out of range"},
      {[] { throw std::overflow_error("x"); }, 6, "Overflow"},
      {[] { throw std::runtime_error("disk went away"); }, 5, "disk went away"},
  };
  for (const auto& c : cases) {
    // Ignore lets the following step run, which shows that the exception did not escape from Step.
    script_.Answer(platform::ui::vbIgnore);
    TracedProcedure frame(handler_, "cvdl.CSample.Map");
    bool next = false;
    frame.Step([&] { c.fail(); });
    frame.Step([&] { next = true; });
    frame.Exit();
    EXPECT_TRUE(next);
    EXPECT_EQ(handler_.ErrorNumber(), c.number);
    EXPECT_EQ(handler_.ErrorDescription(), c.description);
  }
}

// Outer calls Middle calls Inner; Inner fails and is aborted. Middle and Outer run on and pop
// (on an empty stack, which does nothing).
TEST_F(TracedProcedureTest, AbortDeepInAChainLeavesTheCallersRunning) {
  handler_.TracingEnabled(true);
  handler_.TracingFlags(2);
  // One answer is enough: after the abort Inner returns normally, so the callers' steps see no
  // error.
  script_.Answer(platform::ui::vbAbort);
  std::vector<std::string> log;
  const auto inner = [&] {
    TracedProcedure frame(handler_, "cvdl.C.Inner");
    frame.Step([&] { RaiseError(5); });
    frame.Step([&] { log.push_back("inner after"); });
    // Result hands back its value even after an abort, so Middle receives "inner result".
    return frame.Result(std::string("inner result"));
  };
  const auto middle = [&] {
    TracedProcedure frame(handler_, "cvdl.C.Middle");
    std::string got;
    frame.Step([&] { got = inner(); });
    frame.Step([&] { log.push_back("middle after: " + got); });
    // Early return: the frame pops on the way out.
  };
  {
    TracedProcedure frame(handler_, "cvdl.C.Outer");
    frame.Step([&] { middle(); });
    frame.Step([&] { log.push_back("outer after"); });
  }
  EXPECT_EQ(log, (std::vector<std::string>{"middle after: inner result", "outer after"}));
  EXPECT_EQ(handler_.CallStackText(0, false), "");
  EXPECT_EQ(script_.History().size(), 1u);
  // Three entries and no exit line: the abort cleared the stack, later pops find it empty.
  const std::string trace = testing::ReadAll(Home("Tracing Log.txt"));
  EXPECT_NE(trace.find("Entered routine: cvdl.C.Inner\r\n"), std::string::npos);
  EXPECT_EQ(trace.find("Exited"), std::string::npos);
}

TEST_F(TracedProcedureTest, HandlerFailureLeavesTheProcedureAsAnError) {
  handler_.ErrorHandlerActions(ehaErrorLog);
  // The folder does not exist, so writing the log fails and the handler itself breaks down while
  // dealing with the error.
  handler_.ErrorLogFile(Home("no folder/log.txt"));
  bool after = false;
  const auto procedure = [&] {
    TracedProcedure frame(handler_, "cvdl.C.Broken");
    frame.Step([] { RaiseError(5); });
    frame.Step([&] { after = true; });
  };
  // With no answer to act on, Step lets the handler's failure out as an exception, which is why
  // the second step is not reached.
  EXPECT_EQ(testing::ErrorOf(procedure), errnum::ErrorHandlerFailure);
  EXPECT_FALSE(after);
  EXPECT_EQ(handler_.CallStackText(0, false), "cvdl.C.Broken");  // no pop on this path
}

// In a library that raises trace failures, a failing push is trapped like any step.
TEST_F(TracedProcedureTest, FailingPushIsTrapped) {
  CErrorHandler h(profiles::Portfolio());
  h.Init(ehaMessageBox, "Error Log.txt", true, true, 2, Home("no folder/trace.txt"));
  script_.Answer(platform::ui::vbAbort);
  bool body = false;
  {
    // The constructor itself fails here, since pushing the name writes to a trace file in a
    // missing folder. The Abort answer has to be queued by then, and the frame starts out aborted,
    // so Step does not run its body.
    TracedProcedure frame(h, "Hdvo4.CPortfolio.AddLine");
    frame.Step([&] { body = true; });
    EXPECT_TRUE(frame.Aborted());
  }
  EXPECT_FALSE(body);
  EXPECT_NE(script_.History().at(0).prompt.find("(CErrorHandler component failure)"), std::string::npos);
  EXPECT_EQ(h.CallStackText(0, false), "");
}

}  // namespace
}  // namespace common
