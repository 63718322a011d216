/*
 * Drives the DDE source and its sessions against a test server in the same process and, in the
 * last test, against one in a forked child. On Start a session reads its SERVICE, TOPIC, ITEM,
 * TYPE and PERIOD parameters, connects, and then takes values by one request, on timer ticks or
 * from server pushes. Each accepted value is stored as TIME and DATA fields in the session's
 * result and announced through DataReady to a recorder. Ticks and pushes arrive while the test
 * pumps messages, so checks follow a pump. Clock, message loop and DDE state outlive a session, so
 * the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cdata_sources.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_dde.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/net/dde.h"
#include "platform/net/testing/dde_server.h"
#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
namespace sys = platform::system;
namespace dde = platform::net::dde;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::DdeTestServer;
using test_support::RecordingProgress;

// A progress call-back that also keeps the DATA text of each value it is told of, and may run
// something inside its DataReady.
class ValueRecorder : public RecordingProgress {
 public:
  // The value is stored before the hook runs, so a delivery nested in the hook would appear after
  // the outer one. A caller that is no session is recorded as "?".
  void DataReady(pa::Object* caller) override {
    RecordingProgress::DataReady(caller);
    auto* session = dynamic_cast<CSession*>(caller);
    values.push_back(session ? DataText(*session) : std::string("?"));
    if (during) during();
  }
  static std::string DataText(CSession& session) {
    const Ref<CData> data = session.Data();
    if (!data) return "<none>";
    auto fields = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("DATA"))->Value().AsObject());
    return fields ? pa::CStr(fields->Item(Variant("DATA"))->Data()) : "<none>";
  }
  // One entry for each DataReady, in order of arrival; an empty text is an entry too.
  std::vector<std::string> values;
  // Left empty when nothing has to run inside the call-back.
  std::function<void()> during;
};

// Gives each test a fixed clock, a clean message loop, a new settings folder and one recorder. The
// source is made on demand, so tests that count sources can do without it.
class DdeSessionsTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    // A fixed time makes the TIME field of a result predictable. Clock and loop are replaced
    // before the base set-up, so whatever that does already meets them.
    clock_ = std::make_shared<platform::runtime::FakeClock>(46000.5);
    platform::runtime::SetClock(clock_);
    sys::ResetMessageLoop();
    LibraryTest::SetUp();
    recorder_ = MakeRef<ValueRecorder>();
    const auto dir = test_support::FreshTestFolder("dde_");
    // The name has to be set first, since LoadFile takes no path.
    Settings()->FileName((dir / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
  }
  void TearDown() override {
    // DDE state is reset while the source still exists, and both go before the base class tears
    // down. Passing null to SetClock at the end drops the fake clock.
    ResetDDEState();
    source_ = nullptr;
    LibraryTest::TearDown();
    sys::ResetMessageLoop();
    platform::runtime::SetClock(nullptr);
  }

  // A session of the DDE source (made on first use) on FEED|QUOTES|item with the given TYPE.
  Ref<CSessionDDE> NewSession(const std::string& item, const std::string& type,
                              const std::string& period = "0", const std::string& service = "FEED") {
    // Kept in the fixture so that the source outlives the sessions made from it, and with it the
    // DDE instance that sources keep open.
    if (!source_) source_ = MakeRef<CDataSourceDDE>();
    Ref<CSession> session = source_->CreateSession();
    auto dde_session = Ref<CSessionDDE>(dynamic_cast<CSessionDDE*>(session.get()));
    Set(*session, "SERVICE", service);
    Set(*session, "TOPIC", "QUOTES");
    Set(*session, "ITEM", item);
    Set(*session, "TYPE", type);
    Set(*session, "PERIOD", period);
    session->Progressor(recorder_.get());
    // Holds one session at a time: the latest call replaces the one before, so counts of foreign
    // callers are meaningful for the newest session.
    recorder_->expected_caller = session.get();
    return dde_session;
  }
  // Asking for an unknown name adds a parameter instead of failing, so a misspelt name here would
  // go unnoticed.
  static void Set(CSession& session, const char* name, const std::string& value) {
    session.Parameters()->Item(Variant(name))->Value(Variant(value));
  }

  std::shared_ptr<platform::runtime::FakeClock> clock_;
  Ref<CDataSourceDDE> source_;
  Ref<ValueRecorder> recorder_;
};

TEST_F(DdeSessionsTest, SourceDescribesItselfAndPreparesSessions) {
  auto source = MakeRef<CDataSourceDDE>();
  EXPECT_EQ(source->Name(), "DDE");
  EXPECT_EQ(source->Description(), "DDE");
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("DESCRIPTION"))->Value()), "Dynamic Data Exchange");
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("DATASERVER"))->Value()), "DDE");
  EXPECT_EQ(source->PriceDataType(), 1023);
  // Null here, unlike the base source, which gives an empty list.
  EXPECT_FALSE(source->DataFields());

  Ref<CSession> session = source->CreateSession();
  ASSERT_TRUE(dynamic_cast<CSessionDDE*>(session.get()));
  EXPECT_EQ(session->DataSource().get(), source.get());
  const Ref<CParameters> p = session->Parameters();
  ASSERT_EQ(p->Count(), 5);
  const Ref<pa::Collection> order = p->NewEnum();
  const char* names[] = {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"};
  // The enumeration keeps the order of creation and counts from 1, hence i + 1.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(dynamic_cast<CParameter*>(order->Item(Variant(i + 1)).AsObject())->Name(), names[i]);
  // The value in force differs from the default on offer. A session switched to TIMER with PERIOD
  // left at 0 makes a single request.
  EXPECT_EQ(pa::CStr(p->Item(Variant("PERIOD"))->Value()), "0");
  EXPECT_EQ(pa::CStr(p->Item(Variant("PERIOD"))->DefaultValue()), "1000");
  EXPECT_EQ(p->Item(Variant("PERIOD"))->ParameterType(), cvdlParameterTypeNumber);
  EXPECT_EQ(pa::CStr(p->Item(Variant("TYPE"))->Value()), "HOTADVISE");
  EXPECT_EQ(p->Item(Variant("TYPE"))->ParameterType(), cvdlParameterTypeList);
  Variant values = p->Item(Variant("TYPE"))->AvailableValues();
  ASSERT_TRUE(values.IsArray());
  EXPECT_EQ(pa::CStr(values.Array().At(0)), "REQUEST");
  EXPECT_EQ(pa::CStr(values.Array().At(2)), "HOTADVISE");

  // Download and Abort change nothing; a new session reports status 0.
  source->Download(session.get());
  source->Abort();
  EXPECT_FALSE(session->Data());
  EXPECT_EQ(session->Status(), 0);

  // Started as it comes, the session tries a link on empty names and fails to connect.
  session->Start();
  // TYPE starts as HOTADVISE, and a link that cannot connect ends as Done; a failed request would
  // stay Idle.
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  EXPECT_EQ(session->Error().ErrorNumber, static_cast<std::int32_t>(dde::DMLERR_NO_CONV_ESTABLISHED));
  // The failure is kept in the session's Error and raises no message box.
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(DdeSessionsTest, TypeAndPeriodChooseTheMode) {
  DdeTestServer server("FEED", "QUOTES");
  // The length is given because a string built from the literal alone would stop at the NUL.
  server.Set("BID", std::string("1\0", 2));
  // Mode 1 is a single request, 2 a timer and 3 an advise link. TIMER needs a period above zero:
  // "1" gives 2, while "0", "-5" and "x" fall back to 1. Any other text, such as "" or "POLL",
  // gives 3 whatever the period. Case does not matter.
  struct Case {
    const char* type;
    const char* period;
    std::int32_t mode;
  } cases[] = {
      {"REQUEST", "0", 1},   {"request", "500", 1}, {"timer", "0", 1},   {"TIMER", "-5", 1},
      {"Timer", "x", 1},     {"TIMER", "1", 2},     {"TIMER", "250", 2}, {"HOTADVISE", "0", 3},
      {"hotadvise", "0", 3}, {"", "0", 3},          {"POLL", "100", 3},
  };
  for (const Case& c : cases) {
    auto session = NewSession("BID", c.type, c.period);
    session->Start();
    EXPECT_EQ(session->SessionType(), c.mode) << c.type << " " << c.period;
    // Ends the timer or link of this case before the next one uses the same item.
    session->Done();
  }
  // The setter stores a mode; the next Start decides again from TYPE.
  auto session = NewSession("BID", "REQUEST");
  session->SessionType(3);
  EXPECT_EQ(session->SessionType(), 3);
  session->Start();
  EXPECT_EQ(session->SessionType(), 1);
  session->Done();
}

TEST_F(DdeSessionsTest, OneRequestGivesOneValueAndStaysConnectedUntilDone) {
  DdeTestServer server("FEED", "QUOTES");
  // Seven bytes: four characters of text, then CR, LF and NUL.
  server.Set("BID", std::string("12.5\r\n\0", 7));
  auto session = NewSession("BID", "REQUEST");

  session->Start();

  // Idle means that the value has been taken while the conversation stays open, as the non-zero
  // ConvID below confirms.
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"DataReady"});
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_EQ(recorder_->values, std::vector<std::string>{"12.5"});
  auto fields =
      dynamic_cast<CDataFields*>(session->Data()->Values()->Item(Variant("DATA"))->Value().AsObject());
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->Count(), 2);
  EXPECT_EQ(fields->Item(Variant(1))->Name(), "TIME");
  EXPECT_EQ(fields->Item(Variant("TIME"))->DataType(), cvdlDataTypeDate);
  // The time stamp comes from the fake clock set in SetUp.
  EXPECT_DOUBLE_EQ(fields->Item(Variant("TIME"))->Data().AsDouble(), 46000.5);
  EXPECT_EQ(fields->Item(Variant("DATA"))->DataType(), cvdlDataTypeString);
  EXPECT_NE(session->ConvID(), 0);
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);

  session->Done();
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  EXPECT_EQ(session->ConvID(), 0);
  // Done tells the call-back nothing and keeps the result.
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"DataReady"});
  EXPECT_TRUE(session->Data());
  // One connection and one request; a plain request starts no advise link.
  EXPECT_EQ(server.log, (std::vector<std::string>{"CONNECT QUOTES", "REQUEST BID"}));
}

TEST_F(DdeSessionsTest, ValueIsTheTextWithoutItsTerminators) {
  DdeTestServer server("FEED", "QUOTES");
  // The text ends at the first NUL, so "1.5\0junk" gives "1.5". A line end, CR LF or LF alone, is
  // then dropped from the end, while one inside the text stays: "a\r\nb\r\n" gives "a\r\nb". Zero
  // bytes still give one empty value.
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {std::string("12.5\r\n\0", 7), "12.5"},
      {std::string("12.5\0", 5), "12.5"},
      {"12.5", "12.5"},
      {"12.5\r\n", "12.5"},
      {"12.5\n", "12.5"},
      {std::string("\0", 1), ""},
      {"", ""},
      {"7", "7"},
      {std::string("1.5\0junk", 8), "1.5"},
      {"a\r\nb\r\n", "a\r\nb"},
  };
  for (const auto& c : cases) {
    server.Set("BID", c.bytes);
    auto session = NewSession("BID", "REQUEST");
    // The recorder is shared by all cases, so earlier values have to go first.
    recorder_->values.clear();
    session->Start();
    EXPECT_EQ(recorder_->values, std::vector<std::string>{c.text}) << c.text;
    session->Done();
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DdeSessionsTest, ItemTheServerDoesNotHaveGivesAnEmptyValueWithoutError) {
  DdeTestServer server("FEED", "QUOTES");
  auto session = NewSession("NOSUCH", "REQUEST");
  session->Start();
  // The call-back is told even so. Neither the value nor Error tells a missing item from one whose
  // text is empty.
  EXPECT_EQ(recorder_->values, std::vector<std::string>{""});
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);
  session->Done();
}

TEST_F(DdeSessionsTest, TimerRequestsOnEveryTickUntilDone) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", std::string("1\0", 2));
  auto session = NewSession("BID", "TIMER", "100");

  session->Start();
  // Start sets up the timer and leaves the status of a new session in place.
  EXPECT_EQ(session->Status(), 0);  // nothing fetched before the first tick
  EXPECT_TRUE(recorder_->values.empty());

  // Pumping for one period lets one tick through. It reads "1", and the value changed afterwards
  // is read by the second tick.
  sys::PumpMessagesFor(100);
  server.Set("BID", std::string("2\0", 2));
  sys::PumpMessagesFor(100);
  EXPECT_EQ(recorder_->values, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_NE(session->ConvID(), 0);

  session->Done();
  // Five periods pass without another value, so Done has stopped the timer.
  sys::PumpMessagesFor(500);
  EXPECT_EQ(recorder_->values.size(), 2u);
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
}

TEST_F(DdeSessionsTest, HotAdviseDeliversEachPushedValue) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", std::string("10\r\n\0", 5));
  auto session = NewSession("BID", "HOTADVISE");

  session->Start();
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_EQ(HotAdviseCount(), 1);
  // The server already holds 10, but starting the link does not deliver it; values come with the
  // pushes.
  EXPECT_TRUE(recorder_->values.empty());

  server.Push("BID", std::string("10.25\r\n\0", 8));
  server.Push("BID", std::string("10.5\r\n\0", 7));
  sys::DoEvents();
  // Both pushes were made before messages were pumped, and each still arrives as its own value, in
  // order.
  EXPECT_EQ(recorder_->values, (std::vector<std::string>{"10.25", "10.5"}));
  // The answer to the last push: the DDE acknowledge bit 0x8000 read as a signed 16-bit number.
  EXPECT_EQ(session->HAResult(), -32768);
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);

  session->Done();
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  EXPECT_EQ(HotAdviseCount(), 0);
  EXPECT_EQ(session->ConvID(), 0);
  EXPECT_EQ(server.log, (std::vector<std::string>{"CONNECT QUOTES", "ADVSTART BID", "ADVSTOP BID"}));
  // The link has been stopped, so this push must not reach the recorder.
  server.Push("BID", "11");
  sys::DoEvents();
  EXPECT_EQ(recorder_->values.size(), 2u);
}

TEST_F(DdeSessionsTest, CallBackAnswersByStateOfTheSession) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "1");
  auto session = NewSession("BID", "HOTADVISE");
  session->Start();
  // The session keeps the handle as a signed number, while the call-back takes it unsigned.
  const auto conversation = static_cast<std::uint32_t>(session->ConvID());
  const std::string bytes("9.75\0", 5);
  // One handle serves the direct calls below, and the test frees it at the end.
  const auto data = dde::DdeCreateDataHandle(
      server.Instance(), reinterpret_cast<const std::uint8_t*>(bytes.data()), 5, 0, 0, dde::CF_TEXT, 0);

  // Calling the function directly makes its return value visible, which a push through the server
  // would not.
  EXPECT_EQ(DDECallback(dde::XTYP_ADVDATA, dde::CF_TEXT, conversation, 0, 0, data, 0, 0), -32768);
  EXPECT_EQ(recorder_->values, std::vector<std::string>{"9.75"});
  // Not advise data, or a conversation that is not in the table: not processed.
  EXPECT_EQ(DDECallback(dde::XTYP_REQUEST, dde::CF_TEXT, conversation, 0, 0, data, 0, 0), 0);
  // The offset yields a handle that no session holds.
  EXPECT_EQ(DDECallback(dde::XTYP_ADVDATA, dde::CF_TEXT, conversation + 1000, 0, 0, data, 0, 0), 0);

  // Under the update lock the value is refused busy and the last result stays.
  const Ref<CData> before = session->Data();
  RaiseUpdateLock();
  // 16384 is the DDE busy bit 0x4000. The session also records this answer in HAResult.
  EXPECT_EQ(DDECallback(dde::XTYP_ADVDATA, dde::CF_TEXT, conversation, 0, 0, data, 0, 0), 16384);
  EXPECT_EQ(session->HAResult(), 16384);
  EXPECT_EQ(session->Data().get(), before.get());
  // The lock must be down again, or the outer call below would be refused as well.
  LowerUpdateLock();

  // A value that comes while the session takes one is refused busy too.
  std::int32_t nested = 1;
  bool once = true;
  // The exchange lets the inner call happen once; if it were accepted, its own DataReady would
  // come back here and recurse. The hook refers to locals of this test, so nothing may be
  // delivered after they are gone.
  recorder_->during = [&] {
    if (!std::exchange(once, false)) return;
    nested = DDECallback(dde::XTYP_ADVDATA, dde::CF_TEXT, conversation, 0, 0, data, 0, 0);
  };
  EXPECT_NE(DDECallback(dde::XTYP_ADVDATA, dde::CF_TEXT, conversation, 0, 0, data, 0, 0), 0);
  EXPECT_EQ(nested, 16384);
  // The first value and the outer one; the two refused calls recorded nothing.
  EXPECT_EQ(recorder_->values.size(), 2u);
  EXPECT_TRUE(Reports().empty());
  dde::DdeFreeDataHandle(data);
  session->Done();
}

TEST_F(DdeSessionsTest, ConnectFailureIsRecordedAndKept) {
  auto request = NewSession("BID", "REQUEST", "0", "NOBODY");
  request->Start();
  const cvdlSessionError error = request->Error();
  EXPECT_EQ(error.ErrorType, 2);
  EXPECT_EQ(error.ErrorNumber, 0x400A);
  EXPECT_EQ(error.ErrorDescription, "DMLERR_NO_CONV_ESTABLISHED");
  // A request still delivers, empty, and stays Idle.
  EXPECT_EQ(recorder_->values, std::vector<std::string>{""});
  EXPECT_EQ(request->Status(), cvdlSessionStatusIdle);

  // The next tick connects to a server that has come up; the failure stays on record.
  DdeTestServer server("NOBODY", "QUOTES");
  server.Set("BID", std::string("3\0", 2));
  // Called directly, so no timer or message pump is involved.
  request->NextTick();
  EXPECT_EQ(recorder_->values, (std::vector<std::string>{"", "3"}));
  // A later success does not clear Error, so it tells that a failure occurred and not that the
  // latest attempt failed.
  EXPECT_EQ(request->Error().ErrorDescription, "DMLERR_NO_CONV_ESTABLISHED");
  request->Done();

  // A link that cannot connect ends Done; one whose advise start is refused stays Idle.
  auto link = NewSession("BID", "HOTADVISE", "0", "ELSEWHERE");
  link->Start();
  EXPECT_EQ(link->Status(), cvdlSessionStatusDone);
  EXPECT_EQ(link->Error().ErrorNumber, 0x400A);
  // NOBODY is running by now but lacks this item, so the connection succeeds and the advise start
  // is what fails.
  auto refused = NewSession("UNKNOWN", "HOTADVISE", "0", "NOBODY");
  refused->Start();
  EXPECT_EQ(refused->Status(), cvdlSessionStatusIdle);
  EXPECT_EQ(refused->Error().ErrorType, cvdlSessionErrorNone);
  // Neither Idle nor an empty Error shows that a link is up; the count does.
  EXPECT_EQ(HotAdviseCount(), 0);
  refused->Done();
  EXPECT_TRUE(Reports().empty());
}

TEST_F(DdeSessionsTest, DoneAndAbortWithoutConnectionOnlyEndTheSession) {
  auto session = NewSession("BID", "HOTADVISE");
  // Never started, so there is no conversation to close, and the status still becomes Done without
  // a call-back.
  session->Done();
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
  auto other = NewSession("BID", "REQUEST");
  other->Abort();
  EXPECT_EQ(other->Status(), cvdlSessionStatusDone);
  EXPECT_TRUE(recorder_->events.empty());

  // Abort ends a link exactly as Done does.
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "1");
  auto link = NewSession("BID", "HOTADVISE");
  link->Start();
  link->Abort();
  EXPECT_EQ(link->Status(), cvdlSessionStatusDone);
  EXPECT_EQ(HotAdviseCount(), 0);
  // The last entry shows that Abort told the server to stop and did not just drop the link.
  EXPECT_EQ(server.log.back(), "ADVSTOP BID");
}

TEST_F(DdeSessionsTest, ReleasedHotAdviseSessionKeepsReceiving) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "1");
  {
    auto session = NewSession("BID", "HOTADVISE");
    session->Start();
  }
  // The test's reference is gone, yet the running link still counts and its session goes on
  // reporting values. Code that wants them to stop has to call Done before letting go.
  EXPECT_EQ(HotAdviseCount(), 1);
  server.Push("BID", std::string("2\0", 2));
  sys::DoEvents();
  EXPECT_EQ(recorder_->values, std::vector<std::string>{"2"});
}

TEST_F(DdeSessionsTest, DirectSessionWithoutAnySourceHasNoInstance) {
  script_.Answer(platform::ui::vbAbort);
  // Made without a source, so nothing has opened the DDE instance that connecting needs.
  auto session = MakeRef<CSessionDDE>();
  session->Parameters()->Item(Variant("TYPE"))->Value(Variant("REQUEST"));
  session->Start();
  EXPECT_EQ(session->Error().ErrorNumber, static_cast<std::int32_t>(dde::DMLERR_NOT_INITIALIZED));
  EXPECT_EQ(session->Error().ErrorDescription, "DMLERR_NOT_INITIALIZED");
  // Without a data source the failed connection also reports the session's invalid argument.
  ASSERT_EQ(Reports().size(), 1u);
  // This is 0x80070057, the invalid argument code, written as a signed 32-bit number.
  EXPECT_NE(Reports()[0].find("-2147024809"), std::string::npos) << Reports()[0];
}

TEST_F(DdeSessionsTest, InstanceLivesUntilTheLastSourceGoes) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "1");
  // Runs both release orders, so the instance cannot depend on the source that opened it.
  for (const bool first_goes_first : {true, false}) {
    auto first = MakeRef<CDataSourceDDE>();
    auto second = MakeRef<CDataSourceDDE>();
    // Counts sources, not sessions. The test makes its own and avoids NewSession, whose shared
    // source would add a user.
    EXPECT_EQ(DDEInstanceUsers(), 2);
    Ref<CSession> a = first->CreateSession();
    Ref<CSession> b = second->CreateSession();
    for (auto& session : {a, b}) {
      // TYPE is left alone, so these sessions start as advise links and receive the push below.
      Set(*session, "SERVICE", "FEED");
      Set(*session, "TOPIC", "QUOTES");
      Set(*session, "ITEM", "BID");
      session->Start();
    }
    // The session whose source stays when the other source is released.
    auto& survivor = first_goes_first ? b : a;
    (first_goes_first ? first : second) = nullptr;
    EXPECT_NE(DDEInstance(), 0u);
    server.Push("BID", "7");
    sys::DoEvents();
    // There is no recorder here, so the value is read from the session's result.
    EXPECT_EQ(ValueRecorder::DataText(*survivor), "7");
    a->Done();
    b->Done();
  }
  EXPECT_EQ(DDEInstanceUsers(), 0);
  // With the last source gone the instance is closed and its number returns to zero.
  EXPECT_EQ(DDEInstance(), 0u);

  // A clone joins the running instance; releasing it leaves the original's sessions working.
  auto original = MakeRef<CDataSourceDDE>();
  // Remembered to show that the clone shares this instance instead of opening a second.
  const auto instance = DDEInstance();
  {
    Ref<CDataSource> clone = original->Clone();
    EXPECT_EQ(DDEInstance(), instance);
  }
  Ref<CSession> session = original->CreateSession();
  Set(*session, "SERVICE", "FEED");
  Set(*session, "TOPIC", "QUOTES");
  Set(*session, "ITEM", "BID");
  Set(*session, "TYPE", "REQUEST");
  session->Start();
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);
  // The value pushed in the loop has replaced the server's first "1", so a plain request now reads
  // "7".
  EXPECT_EQ(ValueRecorder::DataText(*session), "7");
  session->Done();
}

TEST_F(DdeSessionsTest, TwoManagersKeepTheirConversations) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "1");
  // The managers keep their settings file on drive C.
  const auto root = test_support::FreshTestFolder("dde_c_");
  // Points drive C at a new folder for the managers' file; the mapping is cleared again at the end
  // of the test.
  platform::system::SetDriveRoot('C', root.string());
  for (const bool first_goes_first : {true, false}) {
    auto m1 = MakeRef<CManager>();
    auto m2 = MakeRef<CManager>();
    // The manager that stays: m2 when the first one goes, m1 otherwise.
    auto& keeper = first_goes_first ? m2 : m1;
    Ref<CSession> session = keeper->DataSources()->Item(Variant("DDE"))->CreateSession();
    Set(*session, "SERVICE", "FEED");
    Set(*session, "TOPIC", "QUOTES");
    Set(*session, "ITEM", "BID");
    session->Start();
    (first_goes_first ? m1 : m2) = nullptr;
    // A different value in each pass, so the 5 left on the server by the first pass cannot satisfy
    // the second.
    server.Push("BID", first_goes_first ? "5" : "6");
    sys::DoEvents();
    EXPECT_EQ(ValueRecorder::DataText(*session), first_goes_first ? "5" : "6");
    session->Done();
  }
  platform::system::SetDriveRoot('C', "");
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(DdeSessionsTest, SessionMembersByName) {
  DdeTestServer server("FEED", "QUOTES");
  server.Set("BID", "4");
  auto session = NewSession("BID", "REQUEST");
  // Calls a member by its name with no arguments, the way a late-bound client would.
  auto call = [&](const char* name, pa::MemberKind kind) {
    std::vector<Variant> none;
    return pa::Invoke(*session, name, kind, none);
  };
  call("Start", pa::MemberKind::Method);
  EXPECT_EQ(pa::CLng(call("SessionType", pa::MemberKind::PropertyGet)), 1);
  EXPECT_NE(pa::CLng(call("ConvID", pa::MemberKind::PropertyGet)), 0);
  EXPECT_EQ(pa::CLng(call("Status", pa::MemberKind::PropertyGet)), cvdlSessionStatusIdle);
  call("Done", pa::MemberKind::Method);
  EXPECT_EQ(session->Status(), cvdlSessionStatusDone);
}

// A quote program in another process: it serves FEED|QUOTES over the local socket and pushes a
// new BID every few milliseconds until its client ends the link.
TEST_F(DdeSessionsTest, FeedInAnotherProcessDeliversAdviseValues) {
  // Two processes have to wait in real time here, so the fake clock goes before the fork and
  // neither side keeps it.
  platform::runtime::SetClock(nullptr);
  const std::string socket_path = dde::LocalServicePath("FEED");
  // A socket file left behind would end the parent's wait below too early. Removing it before the
  // fork ensures that the child's new one is not deleted.
  std::filesystem::remove(socket_path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stays 1 unless the child sees the link end, so running out of time counts as a failure.
    int status = 1;
    {
      // The inner block destroys the server before _exit, which runs no destructors. _exit also
      // keeps the child out of the parent's test run.
      DdeTestServer feed("FEED", "QUOTES");
      feed.Set("BID", "100");
      // Ends the child even if no client ever connects.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int n = 0;
      while (feed.Registered() && std::chrono::steady_clock::now() < until) {
        dde::WaitForDdeActivity(5);
        sys::DoEvents();
        // The counter rises before use, so the first push is 101 and the initial 100 is never
        // pushed. The length of 3 keeps the NUL in the text.
        feed.Push("BID", std::to_string(100 + ++n) + std::string("\r\n\0", 3));
        // The log is empty until a client connects, and back() needs at least one entry.
        if (!feed.log.empty() && feed.log.back() == "ADVSTOP BID") {
          status = 0;
          break;
        }
      }
    }
    ::_exit(status);
  }
  // Waits up to 500 times 10 ms, about five seconds, for the child to open its socket. Running out
  // is not checked here but shows in the status after Start.
  for (int i = 0; i < 500 && !std::filesystem::exists(socket_path); ++i) ::usleep(10000);

  auto session = NewSession("BID", "HOTADVISE");
  session->Start();
  EXPECT_EQ(session->Status(), cvdlSessionStatusIdle);
  EXPECT_NE(session->ConvID(), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (recorder_->values.size() < 3 && std::chrono::steady_clock::now() < until) {
    // Waiting lets data arrive from the socket, and DoEvents then hands it to the session.
    dde::WaitForDdeActivity(20);
    sys::DoEvents();
  }
  // Has to come before waitpid: the child leaves when it sees ADVSTOP, and otherwise the parent
  // would block until the child's time runs out.
  session->Done();
  int status = -1;
  ::waitpid(child, &status, 0);
  // Checked after waitpid, so the child is collected even when this fails. It also guards front()
  // below.
  ASSERT_GE(recorder_->values.size(), 3u);
  // Pushes start at 101, so a 100 would mean that the initial value had been delivered.
  for (const std::string& value : recorder_->values) EXPECT_GT(std::stoi(value), 100) << value;
  EXPECT_EQ(recorder_->values.front().find('\r'), std::string::npos);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the feed did not see ADVSTOP";
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);
}

}  // namespace
}  // namespace cvdl
