/*
 * Checks download sessions by running them against scripted data sources on a fake clock. A test
 * makes a session from the fixture's source, starts it and pumps messages; pumping moves the fake
 * time on, so ticks that fall due run inside the pump call and the counts are exact. The source
 * writes what it did into a log that it shares with its clones, while the recorder notes what the
 * session passes on to its owner. Tests compare the two, because a session forwards some calls of
 * its source and holds others back. The library, the message loop and the clock are global, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cdata_sources.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/ctimer.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
namespace sys = platform::system;
using pa::MakeRef;
using pa::Object;
using pa::Ref;
using pa::Variant;
using test_support::RecordingProgress;

// What the scripted sources of one test did.
struct SourceLog {
  int downloads = 0;
  // Downloads running at this moment. A tick that started a download inside another would raise it
  // to 2, and max_depth keeps that peak after both have returned.
  int depth = 0;
  int max_depth = 0;
  // Also numbers the tags: the first clone is "clone1", the second "clone2".
  int clones = 0;
  std::vector<std::string> aborts;        // tags of the sources aborted
  std::vector<std::int32_t> failures;     // Done numbers of the next downloads; 0 after them
  std::function<void(CSession*)> during;  // runs inside each download
};

// A source whose downloads report Start, Progress 100, then Done with the next scripted number,
// and hand over an empty result.
class ScriptSource : public CDataSource {
 public:
  ScriptSource(std::shared_ptr<SourceLog> log, std::string tag)
      : log_(std::move(log)), tag_(std::move(tag)) {}

  // Plays a whole transfer in one call. The hook runs after Progress and before Done, so a test
  // can pump messages, abort or end the session while the download counts as running.
  void Download(CSession* session) override {
    ++log_->downloads;
    log_->max_depth = std::max(log_->max_depth, ++log_->depth);
    // The session has a Start and a Done of its own without arguments, which control it. Going
    // through the interface reaches the call-backs with the same names instead.
    IProgressCallBack* call_back = session;
    call_back->Start(this);
    call_back->Progress(this, 100, "");
    if (log_->during) log_->during(session);
    std::int32_t number = 0;
    // Numbers are used up from the front, so {n} makes the first download fail and the later ones
    // succeed with 0.
    if (!log_->failures.empty()) {
      number = log_->failures.front();
      log_->failures.erase(log_->failures.begin());
    }
    call_back->Done(this, number);
    // The result is handed over before DataReady, so that an owner can read it from inside that
    // call-back. It is set even after a failure number.
    session->Data(MakeRef<CData>().get());
    call_back->DataReady(this);
    --log_->depth;
  }
  void Abort() override { log_->aborts.push_back(tag_); }
  // The clone shares the log, so downloads adds up the work of the registered source and its
  // clones, while the tag tells which of them was aborted.
  Ref<CDataSource> Clone() override {
    ++log_->clones;
    return MakeRef<ScriptSource>(log_, "clone" + std::to_string(log_->clones));
  }

 private:
  std::shared_ptr<SourceLog> log_;
  std::string tag_;
};

class SessionsTest : public test_support::LibraryTest {
 protected:
  // The fake clock goes in before the loop reset and the base set-up, so that whatever they time
  // is measured on it. TearDown goes the other way round and gives the clock up last.
  void SetUp() override {
    clock_ = std::make_shared<platform::runtime::FakeClock>();
    platform::runtime::SetClock(clock_);
    sys::ResetMessageLoop();
    LibraryTest::SetUp();
    log_ = std::make_shared<SourceLog>();
    source_ = MakeRef<ScriptSource>(log_, "registered");
    // Every call-back a session makes, as text with its status text; all must come from the
    // session.
    recorder_ = MakeRef<RecordingProgress>(true);
  }
  void TearDown() override {
    LibraryTest::TearDown();
    sys::ResetMessageLoop();
    platform::runtime::SetClock(nullptr);
  }

  // A session of the scripted source, reporting to the recorder, with PERIOD set when given.
  Ref<CSession> NewSession(const Variant& period = Variant()) {
    // The source makes the session, which ties the two together; a session made with MakeRef alone
    // has no source, and some tests below rely on that.
    auto session = source_->CreateSession();
    session->Progressor(recorder_.get());
    // Calls that name another object as their caller are counted in foreign_callers. A session
    // must put itself in place of its source when it passes a call on.
    recorder_->expected_caller = session.get();
    // Item is used without adding the parameter first: asking for a missing name creates it. An
    // Empty period leaves the parameter out altogether, which is not the same as setting 0.
    if (!period.IsEmpty()) session->Parameters()->Item(Variant("PERIOD"))->Value(period);
    return session;
  }

  // What the owner sees of one download. The source's Done is missing because the session keeps it
  // to itself; a "Done n" in the recorder comes from the session ending.
  static std::vector<std::string> OneDownload() { return {"Start", "Progress 100", "DataReady"}; }

  std::shared_ptr<platform::runtime::FakeClock> clock_;
  std::shared_ptr<SourceLog> log_;
  Ref<ScriptSource> source_;
  Ref<RecordingProgress> recorder_;
};

TEST_F(SessionsTest, NewSessionsStartClean) {
  auto a = MakeRef<CSession>();
  auto b = MakeRef<CSession>();
  EXPECT_EQ(a->Status(), cvdlSessionStatusNew);
  EXPECT_EQ(a->Error().ErrorNumber, 0);
  EXPECT_EQ(a->Error().ErrorType, cvdlSessionErrorNone);
  EXPECT_FALSE(a->Error().NewVersionAvailable);
  EXPECT_NE(a->ID(), b->ID());
  EXPECT_FALSE(a->Data());
  // Both calls must give the same object, or a value set through one call would be lost to the
  // next.
  EXPECT_EQ(a->Parameters().get(), a->Parameters().get());
}

// The plain source counts from 1 to 100 and hands over no data, so the owner gets 103 events:
// Start, 100 steps, DataReady and Done 0. DataReady therefore does not promise that Data is set.
TEST_F(SessionsTest, InterfaceSourceStartedOnceReportsAWholeDownload) {
  auto source = MakeRef<CDataSource>();
  Ref<CSession> session = source->CreateSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->DataSource().get(), source.get());
  EXPECT_EQ(session->Parameters()->Count(), 0);
  session->Progressor(recorder_.get());
  recorder_->expected_caller = session.get();

  session->Start();

  std::vector<std::string> expected{"Start"};
  for (int percent = 1; percent <= 100; ++percent) expected.push_back("Progress " + std::to_string(percent));
  expected.push_back("DataReady");
  expected.push_back("Done 0");
  EXPECT_EQ(recorder_->events, expected);
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  EXPECT_FALSE(session->Data());
  EXPECT_TRUE(session->Parameters()->Exists(Variant("PERIOD")));  // added empty by Start
  EXPECT_TRUE(session->Parameters()->Item(Variant("PERIOD"))->Value().IsEmpty());
  EXPECT_TRUE(Reports().empty());
}

// Text that is no number, zero and a negative number all mean no timer. "0.4" is above zero as
// written but must count as no period too.
TEST_F(SessionsTest, PeriodsThatAreNotPositiveDownloadOnce) {
  for (const Variant& period :
       {Variant("abc"), Variant(std::int32_t{0}), Variant(std::int32_t{-5}), Variant("0.4")}) {
    // The four sessions report to the same recorder, so it is emptied for each; the log is not,
    // which is why the downloads add up to 4 at the end.
    recorder_->events.clear();
    auto session = NewSession(period);
    session->Start();
    std::vector<std::string> expected = OneDownload();
    expected.push_back("Done 0");
    EXPECT_EQ(recorder_->events, expected) << pa::CStr(period);
    EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  }
  EXPECT_EQ(log_->clones, 0);  // the registered source did every download
  EXPECT_EQ(log_->downloads, 4);
}

// With a period, Start only makes the clone and the timer. The first download comes a full period
// later: nothing at 999 ms, one at 1000, then two more at 2000 and 3000, which makes 3.
TEST_F(SessionsTest, APeriodDownloadsThroughACloneOnEveryTick) {
  auto session = NewSession(Variant("1000"));
  session->Start();
  // Idle is the state between ticks; the session returns to it after each download and leaves it
  // only when it is done.
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_FALSE(session->Data());
  EXPECT_EQ(log_->clones, 1);

  sys::PumpMessagesFor(999);
  EXPECT_EQ(log_->downloads, 0);
  sys::PumpMessagesFor(1);
  EXPECT_EQ(recorder_->events, OneDownload());
  EXPECT_TRUE(session->Data());
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  sys::PumpMessagesFor(2000);
  EXPECT_EQ(log_->downloads, 3);

  // Done stops the ticks after waiting one period, aborts the clone and reports once.
  recorder_->events.clear();
  // The wait is measured on the fake clock, so Done must let time pass through the message loop
  // and not by a real sleep. No download may start in that last period, or events would hold more
  // than "Done 0".
  const std::int64_t before = clock_->TickMilliseconds();
  session->Done();
  EXPECT_EQ(clock_->TickMilliseconds() - before, 1000);
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"Done 0"});
  EXPECT_EQ(log_->aborts, std::vector<std::string>{"clone1"});
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  // Five periods long, so a timer that was still alive would show up in the count.
  sys::PumpMessagesFor(5000);
  EXPECT_EQ(log_->downloads, 3);

  // A second Done reports again, without waiting.
  const std::int64_t again = clock_->TickMilliseconds();
  session->Done();
  EXPECT_EQ(clock_->TickMilliseconds(), again);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"Done 0", "Done 0"}));
  EXPECT_EQ(recorder_->foreign_callers, 0);
}

// The tick at 1000 starts a download that pumps until 4500. The ticks due at 2000, 3000 and 4000
// fall inside it and must start nothing, neither nested nor queued for later.
TEST_F(SessionsTest, ATickThatOutlastsTheIntervalIsDropped) {
  auto session = NewSession(Variant(std::int32_t{1000}));
  log_->during = [](CSession*) { sys::PumpMessagesFor(3500); };  // lets messages run, as a transfer does
  session->Start();
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(log_->downloads, 1);  // the ticks during the download were dropped
  EXPECT_EQ(log_->max_depth, 1);
  // Without the hook the next download returns at once, so the following 1000 ms hold one tick and
  // bring the count to 2.
  log_->during = nullptr;
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(log_->downloads, 2);
  session->Done();
}

// A single download under the lock still ends with Done 0 but makes no Start and no DataReady, so
// an owner that waits for Done is not left hanging.
TEST_F(SessionsTest, TheUpdateLockSkipsDownloads) {
  RaiseUpdateLock();
  auto once = NewSession();
  once->Start();
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"Done 0"});
  EXPECT_FALSE(once->Data());
  EXPECT_EQ(log_->downloads, 0);

  recorder_->events.clear();
  auto timed = NewSession(Variant(std::int32_t{1000}));
  timed->Start();
  // Three ticks pass without a download. The timer stays alive, so the first tick after the lock
  // is lowered downloads; the skipped ones are not made up, and the count is 1, not 4.
  sys::PumpMessagesFor(3000);
  EXPECT_EQ(log_->downloads, 0);
  EXPECT_TRUE(recorder_->events.empty());
  LowerUpdateLock();
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(log_->downloads, 1);
  EXPECT_EQ(recorder_->events, OneDownload());
  timed->Done();
}

// One failure is scripted, so the first tick fails and the second succeeds. The record keeps the
// failure, and the closing Done carries its number.
TEST_F(SessionsTest, AFailureIsRecordedAndKeptThroughLaterSuccesses) {
  // As a signed 32-bit number this is -2146697208, the form in which Done reports it. Comparisons
  // with the hexadecimal value cast back to unsigned.
  log_->failures = {static_cast<std::int32_t>(0x800C0008u)};
  auto session = NewSession(Variant(std::int32_t{1000}));
  session->Start();
  sys::PumpMessagesFor(1000);
  // The source's Done is not passed on; DataReady still follows the failed download.
  EXPECT_EQ(recorder_->events, OneDownload());
  const cvdlSessionError error = session->Error();
  EXPECT_EQ(error.ErrorType, cvdlSessionErrorDownload);
  EXPECT_EQ(static_cast<std::uint32_t>(error.ErrorNumber), 0x800C0008u);
  EXPECT_EQ(error.ErrorDescription, "Download failure");
  EXPECT_FALSE(error.NewVersionAvailable);

  sys::PumpMessagesFor(1000);  // succeeds
  EXPECT_EQ(log_->downloads, 2);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  recorder_->events.clear();
  session->Done();
  EXPECT_EQ(recorder_->events,
            std::vector<std::string>{"Done " + std::to_string(static_cast<std::int32_t>(0x800C0008u))});
}

// The hook fills the record before the source reports Done 0. That success must not wipe it, so
// the session ends with 501.
TEST_F(SessionsTest, SourcesMaySetTheErrorRecordDirectly) {
  log_->during = [](CSession* session) {
    // ErrorRecord gives access to the session's own record, while Error returns a copy; only
    // writes through the first last.
    session->ErrorRecord().ErrorType = cvdlSessionErrorParsing;
    session->ErrorRecord().ErrorNumber = 501;
    session->ErrorRecord().ErrorDescription = "There are no All Markets results";
  };
  auto session = NewSession();
  session->Start();
  EXPECT_EQ(recorder_->events.back(), "Done 501");
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorParsing);
  cvdlSessionError copy = session->Error();
  copy.ErrorNumber = 7;  // a copy: the session's record stays
  EXPECT_EQ(session->Error().ErrorNumber, 501);
}

// Numbers outside the table, such as 12345 and 0, and the gaps within it, such as 505, give the
// same general text, never an empty one.
TEST(TranslateErrorMessage, KnownAndUnknownNumbers) {
  const struct {
    // Unsigned, because the values from 0x80000000 up do not fit a signed 32-bit number without a
    // cast; the call below casts them to the signed form that the function takes.
    std::uint32_t number;
    const char* text;
  } cases[] = {
      {0x800C0002u, "Invalid URL"},
      {0x800C0003u, "No session"},
      {0x800C0004u, "Cannot connect"},
      {0x800C0005u, "Unknown error"},
      {0x800C0006u, "Object not found"},
      {0x800C0007u, "Data not available"},
      {0x800C0008u, "Download failure"},
      {0x800C0009u, "Authentication required"},
      {0x800C000Au, "No valid media"},
      {0x800C000Bu, "Connection timeout"},
      {0x800C000Cu, "Invalid request"},
      {0x800C000Du, "Unknown error"},
      {0x800C000Eu, "Unknown error"},
      {0x800C000Fu, "Cannot load data"},
      {0x800C0010u, "Cannot instantiate object"},
      {0x800C0011u, "Unknown error"},
      {0x800C0012u, "Unknown error"},
      {0x800C0013u, "Unknown query option"},
      {0x800C0014u, "Redirect failed"},
      {0x800C0015u, "Redirect to dir"},
      {0x800C0016u, "Cannot lock request"},
      {0x800C0100u, "Code download declined"},
      {0x800C0300u, "Cannot replace SFP file"},
      {500, "An internal server error occurred. Please try again later."},
      {501, "There are no All Markets results"},
      {502, "Internal Server Error"},
      {503, "Bad Request.Your client has issued a malformed or illegal request."},
      {504, "Not Found"},
      {505, "Unknown error"},
      {12345, "Unknown error"},
      {0, "Unknown error"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TranslateErrorMessage(static_cast<std::int32_t>(c.number)), c.text) << std::hex << c.number;
}

// The first timer would tick at 1000 and the second ticks at 1500. Pumping 500 and then 999 ends
// at 1499, so a first timer left alive would already have downloaded.
TEST_F(SessionsTest, ASecondStartKeepsOneLiveTimer) {
  auto session = NewSession(Variant(std::int32_t{1000}));
  session->Start();
  sys::PumpMessagesFor(500);
  session->Start();  // a new clone and a new timer, counted from now
  EXPECT_EQ(log_->clones, 2);
  sys::PumpMessagesFor(999);
  EXPECT_EQ(log_->downloads, 0);
  sys::PumpMessagesFor(1);
  EXPECT_EQ(log_->downloads, 1);
  // Ticks at 2500, 3500 and 4500 bring the count to 4; two live timers would give more.
  sys::PumpMessagesFor(3000);
  EXPECT_EQ(log_->downloads, 4);  // one timer: one download a period
  session->Done();
  // The first clone is replaced without an Abort, since only the clone in use when Done is called
  // is aborted.
  EXPECT_EQ(log_->aborts, std::vector<std::string>{"clone2"});
}

TEST_F(SessionsTest, AShownErrorDialogDoesNotStopTimedSessions) {
  auto session = NewSession(Variant(std::int32_t{1000}));
  session->Start();
  sys::PumpMessagesFor(1000);
  ASSERT_EQ(log_->downloads, 1);

  // Any reported error closes the error dialog; the session timer does not live on it.
  ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
  // The button press is queued before the error is raised, because the dialog takes its answer
  // from the script while it is shown.
  script_.Press("btnIgnore");
  // Asking for a source that does not exist is just a way to get an error reported. One dialog in
  // the history and nothing pending show that it was shown and answered.
  CDataSources().Item(Variant("MISSING"));
  ASSERT_EQ(script_.History().size(), 1u);
  EXPECT_EQ(script_.Pending(), 0u);

  // Two more ticks after the dialog has closed make 3 downloads.
  sys::PumpMessagesFor(2000);
  EXPECT_EQ(log_->downloads, 3);
  session->Done();
}

TEST_F(SessionsTest, AbortCancelsOnlyTheSessionsOwnTransfer) {
  auto timed = NewSession(Variant(std::int32_t{1000}));
  timed->Start();
  // Called between ticks, so no download is running: the clone still gets the Abort, and neither
  // the timer nor the Idle status changes.
  timed->Abort();
  EXPECT_EQ(log_->aborts, std::vector<std::string>{"clone1"});  // not the registered source
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(log_->downloads, 1);  // ticks go on
  EXPECT_EQ(timed->Status(), cvdlSessionStatusIdle);
  timed->Done();

  // Without a period the registered source does the download, so a Cancel during it aborts it.
  log_->aborts.clear();
  auto once = NewSession();
  // The hook cancels from inside the download, when the session's own transfer is the registered
  // source and not a clone.
  log_->during = [](CSession* session) { session->Abort(); };
  once->Start();
  EXPECT_EQ(log_->aborts, (std::vector<std::string>{"registered", "registered"}));  // Cancel, then Done
  once->Abort();  // finished: nothing of its own runs
  EXPECT_EQ(log_->aborts.size(), 2u);
}

// After the hook has ended the session, the source still sends Done, Data and DataReady. These
// late calls must not put the status back to Idle, and the timer must not start another download.
TEST_F(SessionsTest, DoneDuringADownloadLeavesTheSessionDone) {
  auto session = NewSession(Variant(std::int32_t{1000}));
  log_->during = [](CSession* s) { s->Done(); };  // a Cancel button while the transfer runs
  session->Start();
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(log_->downloads, 1);
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  sys::PumpMessagesFor(3000);
  EXPECT_EQ(log_->downloads, 1);
}

// A progress window that lets go of its session when the data is ready.
class Releaser : public IProgressCallBack {
 public:
  void Start(Object*) override {}
  void Progress(Object*, std::int32_t, const std::string&) override {}
  // Drops the owner's reference while the session is still in the middle of its tick. The count is
  // raised first.
  void DataReady(Object*) override {
    ++ready;
    held = nullptr;
  }
  void Done(Object*, std::int32_t) override {}
  Ref<CSession> held;
  int ready = 0;
};

// The session has to stay alive until its call-back has returned, although its owner let go of it.
// The clone has to last as well, for it goes back to its log after DataReady.
TEST_F(SessionsTest, ACallerMayReleaseItsSessionInsideACallBack) {
  auto releaser = MakeRef<Releaser>();
  releaser->held = source_->CreateSession();
  releaser->held->Progressor(releaser.get());
  releaser->held->Parameters()->Item(Variant("PERIOD"))->Value(Variant(std::int32_t{1000}));
  releaser->held->Start();
  sys::PumpMessagesFor(3000);  // the first tick ends the session; its timer goes with it
  EXPECT_EQ(releaser->ready, 1);
  EXPECT_EQ(log_->downloads, 1);
}

TEST_F(SessionsTest, MembersWithoutADataSourceAreReported) {
  auto session = MakeRef<CSession>();
  session->Progressor(recorder_.get());
  // One answer for each of the three calls below, as each must report exactly once.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort);
  session->Start();
  session->NextTick();
  session->Abort();
  ASSERT_EQ(Reports().size(), 3u);
  // Each report must name the invalid-argument number, so that a different error raised on the way
  // does not pass for the expected one.
  for (const auto& report : Reports())
    EXPECT_NE(report.find(std::to_string(pa::errnum::InvalidArgument)), std::string::npos) << report;
  EXPECT_TRUE(recorder_->events.empty());  // no Done after an aborted Start
  EXPECT_EQ(session->Status(), cvdlSessionStatusNew);
}

// Ignoring the missing source goes on with the next statements, which fail in turn (the clone
// cannot be made) instead of bringing the host down.
TEST_F(SessionsTest, IgnoringAMissingSourceWithAPeriodReportsTheCloneFailure) {
  auto session = MakeRef<CSession>();
  session->Progressor(recorder_.get());
  session->Parameters()->Item(Variant("PERIOD"))->Value(Variant(std::int32_t{1000}));
  // The first answer is for the missing source, the second for the clone that cannot be made from
  // it.
  script_.Answer(platform::ui::vbIgnore).Answer(platform::ui::vbIgnore);
  session->Start();
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_NE(Reports()[0].find(std::to_string(pa::errnum::InvalidArgument)), std::string::npos)
      << Reports()[0];
  EXPECT_NE(Reports()[1].find("Error: 91,"), std::string::npos) << Reports()[1];
  EXPECT_TRUE(recorder_->events.empty());
  // Done still works on a session that never got a source or a timer, and reports 0.
  session->Done();
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"Done 0"});
}

// Keys are found without regard to case, yet the enumerator returns "Ticker1" as it was added. A
// number is a position counted from 1, and asking for an unknown key is answered with false and
// not reported as an error.
TEST_F(SessionsTest, SessionsCollection) {
  CSessions sessions;
  EXPECT_FALSE(sessions.Exists(Variant("A")));
  auto a = MakeRef<CSession>();
  sessions.Add(a.get(), Variant("Ticker1"));
  EXPECT_TRUE(sessions.Exists(Variant("TICKER1")));
  EXPECT_TRUE(sessions.Exists(Variant(std::int32_t{1})));
  EXPECT_FALSE(sessions.Exists(Variant("other")));
  EXPECT_EQ(sessions.Item(Variant("ticker1")).get(), a.get());
  EXPECT_EQ(*sessions.NewEnum()->KeyOf(1), "Ticker1");
  EXPECT_TRUE(Reports().empty());
  sessions.Clear();
  EXPECT_EQ(sessions.Count(), 0);
}

// An owner that notes its ticks.
struct TickLog : iTimer {
  // The value counts from the timer's Start and not from the previous tick: 250, 500, 750 and so
  // on.
  void Fire(std::int32_t elapsed) override { ticks.push_back(elapsed); }
  std::vector<std::int32_t> ticks;
};

TEST_F(SessionsTest, TimerPassesTheTimeSinceStart) {
  // Declared outside the inner blocks because the timers keep a plain pointer to it and have to be
  // gone first.
  TickLog owner;
  {
    cTimer timer;
    timer.Start(250, &owner, TimerWindow(), 77);
    ASSERT_TRUE(timer.Running());
    // 2500 / 250 gives ten ticks, the last one exactly at the end of the pump.
    sys::PumpMessagesFor(2500);
  }
  ASSERT_EQ(owner.ticks.size(), 10u);
  EXPECT_EQ(owner.ticks.front(), 250);
  EXPECT_EQ(owner.ticks.back(), 2500);
  sys::PumpMessagesFor(1000);  // destroyed: no more ticks
  EXPECT_EQ(owner.ticks.size(), 10u);

  // A thread timer whose identifier the loop chooses; destroying the object kills it.
  {
    cTimer thread_timer;
    thread_timer.Start(100, &owner, 0, 0);
    ASSERT_TRUE(thread_timer.Running());
    sys::PumpMessagesFor(100);
  }
  // Ten more ticks would fit in this time; the count stays at 11, the ten from before and the one
  // at 100 ms.
  sys::PumpMessagesFor(1000);
  EXPECT_EQ(owner.ticks.size(), 11u);
  { cTimer never_started; }  // nothing to kill
}

}  // namespace
}  // namespace cvdl
