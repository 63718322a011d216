/*
 * Runs whole price and dividend downloads against local HTTP servers and checks what the session,
 * the progress recorder and the event log hold afterwards. The fixture points the history host at
 * a local server; a source first probes that host to choose its server, then sends its requests
 * there, and the tests read the fields from the session. Replies in the shapes met in practice are
 * compared with a second, simpler reader written here. The derived fixture adds eleven internal
 * servers behind mapped names to test the choice itself. Hosts, regional settings, clock, registry
 * and drive roots are shared by the process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/net/http.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/event_log.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
namespace pa = platform::automation;
namespace ps = platform::system;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;
using test_support::RecordingProgress;
using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// The text under which both the recorder and DoneRecordingSession note a failed end, so either
// list can be compared with it.
const std::string kFailed = "Done " + std::to_string(kDownloadFailure);
const std::string kHeader = "Date,Open,High,Low,Close,Volume,Adj Close";
// The trailing line a server adds to its table. It is no price row, and in a probe's reply it is
// what starts the search for an internal server.
const std::string kComment = "<!-- hist7.example.test uncompressed Fri Mar 14 18:40:00 PDT 2008 -->";

// The lines, each ended by a line feed.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Leaves the other fields of the reply at their defaults; a test that needs a broken connection
// changes them afterwards.
FixtureReply Reply(std::string body) {
  FixtureReply reply;
  reply.body = std::move(body);
  return reply;
}

// `count` daily rows, newest first, the newest dated `newest`, closes counting up from `first`.
std::string Rows(double newest, int count, double first = 1) {
  // The close doubles as a row number: Rows(newest, 200) gives the newest row 1.00 and the oldest
  // 200.00, so a test can tell by the close which row ended up where. The adjusted close equals
  // the close, and a count of 0 gives an empty string.
  std::string out;
  for (int i = 0; i < count; ++i) {
    // Plain subtraction of days, so weekends are included and `count` rows span exactly `count`
    // days.
    const rt::DateParts d = rt::SplitDate(newest - i);
    char line[96];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d,1.00,2.00,0.50,%.2f,100,%.2f\n", d.year, d.month, d.day,
                  first + i, first + i);
    out += line;
  }
  return out;
}

// The event log's entries.
class EventRecorder : public ps::EventLogSink {
 public:
  void Write(ps::EventType type, std::string_view, std::string_view text) override {
    // Keeps warnings alone, as the tests count entries and other kinds would upset the count. The
    // text is copied into a string because a view need not outlive the call.
    if (type == ps::EventType::Warning) texts.emplace_back(text);
  }
  Strings texts;
};

// A session that also keeps every `Done` its source reports to it.
class DoneRecordingSession : public CSession {
 public:
  using CSession::Done;
  // Notes the number before passing it on, so the list holds the calls in the order the source
  // made them. The using declaration above keeps the base's other overloads of Done visible, which
  // this override would otherwise hide.
  void Done(pa::Object* caller, std::int32_t number) override {
    reported.push_back("Done " + std::to_string(number));
    CSession::Done(caller, number);
  }
  Strings reported;
};

// Gives null when the download left no data, when there is no HISTORICAL entry or when the entry
// is of another type. The pointer is borrowed from the session's data: keep the session alive
// while using it, and fetch it again after assigning a new session.
CDataFields* Historical(CSession* session) {
  const Ref<CData> data = session->Data();
  if (!data || !data->Values()->Exists(Variant("HISTORICAL"))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(Variant("HISTORICAL"))->Value().AsObject());
}

// Turns each element into a double, so dates come out as day numbers. It expects an array that
// starts at 0; fields that may be Null are tested with IsNull first.
Numbers Column(CDataFields* fields, const char* name) {
  Numbers out;
  const Variant data = fields->Item(Variant(name))->Data();
  EXPECT_EQ(data.Array().LBound(), 0);
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CDbl(v));
  return out;
}

// Builds the expected request apart from HistoryResource, so an error there cannot hide itself.
// Months count from zero: 2007-03-15 gives "&a=2&b=15&c=2007". The ticker is not encoded, so pass
// plain ones.
std::string Target(double start, double end, const char* ticker = "DIA", const char* letter = "d") {
  auto part = [](const char* a, const char* b, const char* c, double date) {
    return std::string(a) + std::to_string(rt::Month(date) - 1) + b + std::to_string(rt::Day(date)) + c +
           std::to_string(rt::Year(date));
  };
  return std::string("/table.csv?&s=") + ticker + part("&a=", "&b=", "&c=", start) +
         part("&d=", "&e=", "&f=", end) + "&g=" + letter + "&ignore=.csv";
}

// Sets up one local server as the public history host and sends downloads through it. The first
// request of a test is normally the probe of the server choice, and the helpers below count on
// that.
class YahooSourceTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("yahoo-");
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
    // Must be read before the next line replaces it, as TearDown puts this value back.
    saved_host_ = HostOf(SourceHost::YahooHistory);
    // A changed history host also clears the dividends' library-wide choice, so a test does not
    // inherit the server chosen in the one before it.
    SetHost(SourceHost::YahooHistory, public_.HostWithPort());
    // The probe of the server choice: a table without a server comment keeps the public host.
    public_.Serve("/table.csv", Reply(Lines({kHeader, "2008-03-14,1,2,3,4,5,6"})));
    ps::SetEventLogSink(events_);
  }
  // Undoes the process-wide settings so that the next test starts from the defaults. The host map
  // is cleared here for the derived fixture, which maps names but has no TearDown of its own.
  void TearDown() override {
    ps::SetEventLogSink(nullptr);
    SetHost(SourceHost::YahooHistory, saved_host_);
    platform::net::ClearHostMap();
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    fs::remove_all(dir_);
  }

  // One download with the request values given; the events reach `recorder_`, the source's
  // own `Done` reports `Reported()`.
  Ref<CSession> Run(CDataSource& source, std::initializer_list<std::pair<const char*, Variant>> values,
                    bool with_status_text = false) {
    // The source makes an ordinary session, but the tests need one that records Done. So this one
    // serves just for its default values, which are copied into a DoneRecordingSession.
    Ref<CSession> defaults = source.CreateSession();
    auto session = MakeRef<DoneRecordingSession>();
    session->DataSource(&source);
    for (const char* name : {"TICKER", "STARTDATE", "ENDDATE", "PERIODICITY", "ADJUST VALUES"})
      if (defaults->Parameters()->Exists(Variant(name)))
        session->Parameters()
            ->Item(Variant(name))
            ->Value(defaults->Parameters()->Item(Variant(name))->Value());
    // Comes after the copying, so that the values a test passes win over the defaults.
    for (const auto& [name, value] : values) session->Parameters()->Item(Variant(name))->Value(value);
    recorder_ = MakeRef<RecordingProgress>(with_status_text);
    // Lets the recorder count events that arrive with another caller than this session, in
    // `foreign_callers`.
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    session->Start();
    // Keeps the recording type at hand for Reported(), since the caller receives a plain CSession.
    last_ = session;
    return Ref<CSession>(session.get());
  }
  // Adjusting is off unless asked for, although the source's own default is on, so that columns
  // can be compared with the numbers in the reply.
  Ref<CSession> History(CDataSource& source, double start, double end, const char* periodicity = "DAILY",
                        bool adjust = false, const char* ticker = "DIA") {
    return Run(source, {{"TICKER", Variant(ticker)},
                        {"STARTDATE", Variant::Date(start)},
                        {"ENDDATE", Variant::Date(end)},
                        {"PERIODICITY", Variant(periodicity)},
                        {"ADJUST VALUES", Variant(adjust)}});
  }
  // The targets asked of the public host after the probe.
  Strings MainTargets() const {
    // Leaves out request 0, the probe. The server keeps its requests for the whole test, so
    // several downloads add up here, and a probe made later in the test would show up as a target
    // too.
    Strings out;
    const auto requests = public_.Requests();
    for (std::size_t i = 1; i < requests.size(); ++i) out.push_back(requests[i].target);
    return out;
  }
  // What the source reported through `Done` in the last download.
  const Strings& Reported() const { return last_->reported; }

  // Answers a full target if one was served and otherwise falls back on the bare path, which is
  // how "/table.csv" catches the probe whatever dates it carries.
  FixtureServer public_;
  // Shared with the log sink, and gathers over all downloads of a test; loops over cases clear its
  // texts first.
  std::shared_ptr<EventRecorder> events_ = std::make_shared<EventRecorder>();
  // Replaced by each Run, so it shows the events of the last download alone.
  Ref<RecordingProgress> recorder_;
  Ref<DoneRecordingSession> last_;
  fs::path dir_;
  std::string saved_host_;
  // The range most tests ask for. Replies are served by target and may hold dates outside it.
  const double start_ = rt::DateSerial(2007, 3, 15);
  const double end_ = rt::DateSerial(2008, 3, 14);
};

// --- price histories --------------------------------------------------------------------

TEST_F(YahooSourceTest, APriceTableComesOldestFirstWithItsSevenColumns) {
  const std::string reply = Lines({kHeader, "2008-03-14,20.00,22.00,19.00,21.00,1000,10.50",
                                   "2008-03-13,19.00,20.00,18.00,19.50,800,9.75", kComment});
  // The letter w stands for WEEKLY in the request; any other letter would miss this reply and get
  // the probe's table.
  public_.Serve(Target(start_, end_, "DIA", "w"), Reply(reply));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_, "WEEKLY");
  EXPECT_EQ(MainTargets(), (Strings{"/table.csv?&s=DIA&a=2&b=15&c=2007&d=2&e=14&f=2008&g=w&ignore=.csv"}));
  EXPECT_EQ(Reported(), (Strings{"Done 0", "Done 0"}));  // the probe, the request
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  Strings names;
  std::vector<std::int32_t> types;
  // Fields are counted from 1, while the arrays inside them start at 0.
  for (std::int32_t i = 1; i <= fields->Count(); ++i) {
    names.push_back(fields->Item(Variant(i))->Name());
    types.push_back(fields->Item(Variant(i))->DataType());
  }
  EXPECT_EQ(names, (Strings{"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "ADJ.CLOSE"}));
  EXPECT_EQ(types, (std::vector<std::int32_t>{1, 2, 2, 2, 2, 4, 2}));
  EXPECT_EQ(source->DataFields()->Item(Variant("VOLUME"))->DataType(), cvdlDataTypeDecimal);
  // Checked on the element itself, since Column converts to double and would hide a wrong type.
  EXPECT_EQ(fields->Item(Variant("DATE"))->Data().Array().Get(0).Type(), pa::VarType::Date);
  // The reply is newest first and the columns must come oldest first, so the two rows change
  // places in all of them.
  EXPECT_EQ(Column(fields, "DATE"), (Numbers{rt::DateSerial(2008, 3, 13), rt::DateSerial(2008, 3, 14)}));
  EXPECT_EQ(Column(fields, "CLOSE"), (Numbers{19.5, 21}));
  EXPECT_EQ(Column(fields, "VOLUME"), (Numbers{800, 1000}));
  EXPECT_TRUE(Reports().empty());
}

// The ratio is adjusted close over close. For March 14 it is 10.5 / 21 = 0.5, so the open goes
// from 20 to 10 and the volume is divided, 1000 / 0.5 = 2000. March 13 has a close of 0 and thus
// no ratio: its prices and volume become 0 while the adjusted close stays 3.
TEST_F(YahooSourceTest, AdjustingScalesEachRowByItsOwnRatio) {
  public_.Serve(Target(start_, end_), Reply(Lines({kHeader, "2008-03-14,20.00,22.00,19.00,21.00,1000,10.50",
                                                   "2008-03-13,5,6,4,0,700,3", kComment})));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_, "DAILY", true);
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  const std::pair<const char*, Numbers> expected[] = {{"OPEN", {0, 10}},     {"HIGH", {0, 11}},
                                                      {"LOW", {0, 9.5}},     {"CLOSE", {0, 10.5}},
                                                      {"VOLUME", {0, 2000}}, {"ADJ.CLOSE", {3, 10.5}}};
  for (const auto& [name, values] : expected) EXPECT_EQ(Column(fields, name), values) << name;
}

// 200 rows make a full page, which means that older rows may follow. The next request keeps the
// start and ends one day before the oldest date: the page runs from 2007-01-02 to 2007-07-20, so
// the second one ends at 2007-01-01.
TEST_F(YahooSourceTest, AFullPageAsksForTheRowsBeforeItsOldest) {
  const double oldest_first = rt::DateSerial(2007, 1, 2);
  const double newest = oldest_first + 199;
  public_.Serve(Target(start_, end_), Reply(kHeader + "\n" + Rows(newest, 200) + kComment + "\n"));
  // Three rows are less than a page, so the paging stops here. Their closes 500 to 502 tell them
  // from the first page's 1 to 200.
  public_.Serve(Target(start_, oldest_first - 1), Reply(kHeader + "\n" + Rows(oldest_first - 1, 3, 500)));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_);
  EXPECT_EQ(MainTargets(), (Strings{Target(start_, end_),
                                    "/table.csv?&s=DIA&a=2&b=15&c=2007&d=0&e=1&f=2007&g=d&ignore=.csv"}));
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  const Numbers dates = Column(fields, "DATE");
  ASSERT_EQ(dates.size(), 203u);
  EXPECT_EQ(dates.front(), oldest_first - 3);
  EXPECT_EQ(dates.back(), newest);
  const Numbers closes = Column(fields, "CLOSE");
  // The oldest row of the second page comes first and the newest of the first page last, so the
  // pages were joined in date order.
  EXPECT_EQ(closes.front(), 502);
  EXPECT_EQ(closes.back(), 1);
  EXPECT_EQ(session->Error().ErrorNumber, 0);

  // One row short of a page: no second request.
  public_.Serve(Target(start_, end_ - 1), Reply(kHeader + "\n" + Rows(newest, 199)));
  // The source has already chosen its server, so this adds one request and no probe: two before,
  // three now.
  History(*source, start_, end_ - 1);
  EXPECT_EQ(MainTargets().size(), 3u);
}

// The bare path answers all requests with the same 200 rows, so the second page brings nothing
// older. Without a stop there, each full page would call for another without end.
TEST_F(YahooSourceTest, AServerThatRepeatsAFullPageEndsThePagingWithAFailure) {
  const double newest = rt::DateSerial(2008, 3, 14);
  public_.Serve("/table.csv", Reply(kHeader + "\n" + Rows(newest, 200)));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_);
  EXPECT_EQ(MainTargets().size(), 2u);
  // The probe and both pages arrive well, so three zeros precede the failure; it is the repetition
  // that fails, not a request.
  EXPECT_EQ(Reported(), (Strings{"Done 0", "Done 0", "Done 0", kFailed}));
  EXPECT_EQ(recorder_->events.back(), kFailed);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  // The first page's rows are kept and the repeated ones are not added to them, which would make
  // 400.
  EXPECT_EQ(Column(fields, "DATE").size(), 200u);
}

// The counterpart of the repeated page: there the rows read so far stay, but when a request itself
// fails the session ends up with no data.
TEST_F(YahooSourceTest, AFailedRequestEndsTheDownloadWithoutData) {
  const double oldest = rt::DateSerial(2007, 6, 1);
  public_.Serve(Target(start_, end_), Reply(kHeader + "\n" + Rows(oldest + 199, 200)));
  FixtureReply broken = Reply(kHeader + "\n" + Rows(oldest - 1, 50));
  // Cuts the connection early in a reply that would otherwise be a good second page, so the cut
  // alone causes the failure.
  broken.close_after = 40;
  public_.Serve(Target(start_, oldest - 1), broken);
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_);
  EXPECT_EQ(MainTargets().size(), 2u);
  EXPECT_FALSE(session->Data());  // the first page's records go with it
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  EXPECT_EQ(recorder_->events.back(), kFailed);
}

// Replies that are no price table give the seven fields with Null data, and no error.
TEST_F(YahooSourceTest, AFirstReplyThatIsNoTableGivesNullFields) {
  // The lower-case header is refused here, although ReplyValidityIndex accepts it when scoring a
  // probe. The third reply has the right header and no rows.
  const std::string replies[] = {
      "<html><body>No data for this ticker</body></html>\n",
      Lines({"date,open,high,low,close,volume,adj close", "2008-03-14,1,2,3,4,5,6"}),
      Lines({kHeader, kComment}),
      "x",
  };
  auto source = MakeRef<CDataSourceYahooHitorical>();
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    // Serving a target again replaces its reply, so one source can go through all the cases.
    public_.Serve(Target(start_, end_), Reply(reply));
    const Ref<CSession> session = History(*source, start_, end_);
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    CDataFields* fields = Historical(session.get());
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->Count(), 7);
    for (std::int32_t i = 1; i <= 7; ++i) EXPECT_TRUE(fields->Item(Variant(i))->Data().IsNull());
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(YahooSourceTest, ValuesKeepTheirDigitsWhateverTheReplyEndAndDecimalSeparator) {
  // No line feed after the last row: its last value keeps its last character.
  public_.Serve(Target(start_, end_), Reply(kHeader + "\n2008-03-14,12.5,13,12,12.75,100,10.15"));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  Ref<CSession> session = History(*source, start_, end_);
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  EXPECT_EQ(Column(fields, "ADJ.CLOSE"), (Numbers{10.15}));
  {
    // German settings use a decimal comma, while the service writes points. SetDecimalSeparator
    // takes over the new setting; without it the reader would keep working with the old separator.
    rt::ScopedRegional german(rt::RegionalSettings::German());
    SetDecimalSeparator();
    session = History(*source, start_, end_);
    fields = Historical(session.get());
    ASSERT_TRUE(fields);
    EXPECT_EQ(Column(fields, "OPEN"), (Numbers{12.5}));
    EXPECT_EQ(Column(fields, "CLOSE"), (Numbers{12.75}));
  }
  // Runs after the block has put the regional settings back, so the library returns to the usual
  // separator for later tests.
  SetDecimalSeparator();
}

// A row that cannot be read is left out without a dialog; the log says so once.
TEST_F(YahooSourceTest, RowsThatCannotBeReadAreLeftOutAndLoggedOnce) {
  // The first line fails on its lower-case month name and the third for want of values. They share
  // one log entry, which counts both and quotes the first.
  auto source = MakeRef<CDataSourceYahooHitorical>();
  public_.Serve(Target(start_, end_), Reply(Lines({kHeader, "14-mar-08,1,2,3,4,5,6", "2008-03-13,1,2,3,4,5,6",
                                                   "2008-03-12,1,2,3", kComment})));
  Ref<CSession> session = History(*source, start_, end_);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  EXPECT_EQ(Column(fields, "DATE"), (Numbers{rt::DateSerial(2008, 3, 13)}));
  EXPECT_EQ(
      events_->texts,
      (Strings{
          "YAHOOHIST, DIA: 2 rows that could not be read were left out; the first: 14-mar-08,1,2,3,4,5,6"}));
  // Nothing readable: the fields of a reply without rows.
  public_.Serve(Target(start_, end_), Reply(Lines({kHeader, "2008-03-12,1,2,3"})));
  session = History(*source, start_, end_);
  fields = Historical(session.get());
  ASSERT_TRUE(fields);
  EXPECT_TRUE(fields->Item(Variant("DATE"))->Data().IsNull());
  EXPECT_EQ(events_->texts.size(), 2u);
  EXPECT_EQ(events_->texts.back(),
            "YAHOOHIST, DIA: 1 row that could not be read was left out; the first: 2008-03-12,1,2,3");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(YahooSourceTest, ANewSessionHoldsTheRequestDefaults) {
  // Noon, so the check also shows that the default dates keep the time of day and are not cut to
  // the day.
  const double now = rt::DateSerial(2008, 3, 14) + 0.5;
  rt::SetClock(std::make_shared<rt::FakeClock>(now));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = source->CreateSession();
  // Put back before the first assertion, as a failing ASSERT returns at once and would leave the
  // fake clock to later tests.
  rt::SetClock(nullptr);
  const Ref<CParameters> p = session->Parameters();
  ASSERT_EQ(p->Count(), 5);
  struct Case {
    const char* name;
    std::int32_t type;
    Variant value;
  } cases[] = {
      {"TICKER", cvdlParameterTypeString, Variant("")},
      {"STARTDATE", cvdlParameterTypeDate, Variant::Date(now - 14)},
      {"ENDDATE", cvdlParameterTypeDate, Variant::Date(now)},
      {"PERIODICITY", cvdlParameterTypeList, Variant("DAILY")},
      {"ADJUST VALUES", cvdlParameterTypeBool, Variant("True")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(p->Exists(Variant(c.name)));
    const Ref<CParameter> parameter = p->Item(Variant(c.name));
    EXPECT_EQ(parameter->ParameterType(), c.type);
    // Compared as text, so the check does not depend on whether a value is held as a string or as
    // a Boolean.
    EXPECT_EQ(pa::CStr(parameter->Value()), pa::CStr(c.value));
    EXPECT_EQ(pa::CStr(parameter->DefaultValue()), pa::CStr(c.value));
    EXPECT_TRUE(parameter->Editable());
  }
  Strings available;
  const Variant list = p->Item(Variant("PERIODICITY"))->AvailableValues();
  for (const Variant& v : list.Array().Elements()) available.push_back(pa::CStr(v));
  EXPECT_EQ(available, (Strings{"DAILY", "WEEKLY", "MONTHLY"}));
  EXPECT_TRUE(pa::CBool(p->Item(Variant("ADJUST VALUES"))->Value()));
}

// --- dividends ---------------------------------------------------------------------------

TEST_F(YahooSourceTest, DividendsComeOldestFirstAndNullWhenThereAreNone) {
  const double start = rt::DateSerial(2008, 1, 1);
  const double end = rt::DateSerial(2008, 12, 31);
  // Written out in full, with g=v as the letter for dividends and no periodicity involved.
  const std::string target = "/table.csv?&s=MSFT&a=0&b=1&c=2008&d=11&e=31&f=2008&g=v&ignore=.csv";
  // The expected dates and amounts stand oldest first, and empty lists mean Null fields. The
  // header needs "Date," in that exact case, but its second name is free: "Date,Open,High" still
  // yields 0.25. A "404 Not Found" line voids the whole reply, even after a readable row.
  struct Case {
    std::string reply;
    Numbers dates, amounts;
  } cases[] = {
      {Lines({"Date,Dividends", "2008-02-14,0.11", "2007-11-13,0.10", kComment}),
       {rt::DateSerial(2007, 11, 13), rt::DateSerial(2008, 2, 14)},
       {0.10, 0.11}},
      {Lines({"Date,Dividends", "2008-02-14,0.11", "2007-11-13,0.10"}),
       {rt::DateSerial(2007, 11, 13), rt::DateSerial(2008, 2, 14)},
       {0.10, 0.11}},
      // One dividend is one row, with or without the comment line.
      {Lines({"Date,Dividends", "14-Feb-08,0.11"}), {rt::DateSerial(2008, 2, 14)}, {0.11}},
      {Lines({"Date,Dividends", "14-Feb-49,0.11", kComment}), {rt::DateSerial(2049, 2, 14)}, {0.11}},
      {"Date,Dividends\n2008-02-14,0.15", {rt::DateSerial(2008, 2, 14)}, {0.15}},
      // Dates with a time and a zone, as a public data export writes them: the day they name.
      {Lines({"Date,Dividend", "2008-08-19T00:00:00Z,0.12", "2008-05-15 00:00:00-04:00,0.11",
              "2008-02-14 00:00:00-05:00,0.1"}),
       {rt::DateSerial(2008, 2, 14), rt::DateSerial(2008, 5, 15), rt::DateSerial(2008, 8, 19)},
       {0.1, 0.11, 0.12}},
      {Lines({"Date,Open,High", "2008-02-14,0.25"}), {rt::DateSerial(2008, 2, 14)}, {0.25}},
      {Lines({"DATE,Dividends", "2008-02-14,0.11"}), {}, {}},
      {Lines({"Date,Dividends", kComment}), {}, {}},
      {Lines({"<html>", "<body>", "404 NOT FOUND", "</html>"}), {}, {}},
      {Lines({"Date,Dividends", "2008-02-14,0.11", "404 Not Found here"}), {}, {}},
  };
  auto source = MakeRef<CDataSourceYahooDividends>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    public_.Serve(target, Reply(c.reply));
    const Ref<CSession> session = Run(
        *source,
        {{"TICKER", Variant("MSFT")}, {"STARTDATE", Variant::Date(start)}, {"ENDDATE", Variant::Date(end)}});
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    CDataFields* fields = Historical(session.get());
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->Count(), 2);
    // An empty result is Null and not an array of no elements, so Column cannot be used for it.
    if (c.dates.empty()) {
      EXPECT_TRUE(fields->Item(Variant("DATE"))->Data().IsNull());
      EXPECT_TRUE(fields->Item(Variant("DIVIDENDS"))->Data().IsNull());
    } else {
      EXPECT_EQ(Column(fields, "DATE"), c.dates);
      EXPECT_EQ(Column(fields, "DIVIDENDS"), c.amounts);
    }
  }
  {
    // The same check as for prices: 0.25 has to keep its value when the decimal separator is a
    // comma.
    rt::ScopedRegional german(rt::RegionalSettings::German());
    SetDecimalSeparator();
    public_.Serve(target, Reply(Lines({"Date,Dividends", "2008-02-14,0.25"})));
    const Ref<CSession> session = Run(
        *source,
        {{"TICKER", Variant("MSFT")}, {"STARTDATE", Variant::Date(start)}, {"ENDDATE", Variant::Date(end)}});
    ASSERT_TRUE(Historical(session.get()));
    EXPECT_EQ(Column(Historical(session.get()), "DIVIDENDS"), (Numbers{0.25}));
  }
  SetDecimalSeparator();
  EXPECT_TRUE(Reports().empty());
}

// Differs from a failed price request, after which the session has no data: here the two fields
// are still handed over, holding Null.
TEST_F(YahooSourceTest, AFailedDividendRequestStillHandsOverNullFields) {
  auto source = MakeRef<CDataSourceYahooDividends>();
  Run(*source, {{"TICKER", Variant("IBM")}});  // chooses the public host
  // A port on which nobody listens, so the connection is refused and both the probe and the
  // request fail.
  SetHost(SourceHost::YahooHistory, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  const Ref<CSession> session = Run(*source, {{"TICKER", Variant("IBM")}});
  // The host changed, so the choice runs again: its failed probe says 0, the request fails.
  EXPECT_EQ(Reported(), (Strings{"Done 0", kFailed}));
  // DataReady comes before the failing Done, so a listener gets the Null fields first and learns
  // of the failure afterwards.
  EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder_->events.back(), kFailed);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  EXPECT_TRUE(fields->Item(Variant("DATE"))->Data().IsNull());
}

// The dividends source keeps its host in static state that its objects share, while a
// price-history source keeps one per object. Counting the server's requests shows which of them
// probes: two for the first dividend download, one for the second.
TEST_F(YahooSourceTest, TheDividendsHostIsChosenOnceForTheLibrary) {
  auto first = MakeRef<CDataSourceYahooDividends>();
  Run(*first, {{"TICKER", Variant("IBM")}});
  EXPECT_EQ(CDataSourceYahooDividends::HistoryHost(), public_.HostWithPort());
  EXPECT_EQ(public_.Requests().size(), 2u);  // the probe and the request
  auto second = MakeRef<CDataSourceYahooDividends>();
  Run(*second, {{"TICKER", Variant("IBM")}});
  EXPECT_EQ(public_.Requests().size(), 3u);  // no probe this time
  // A price-history object chooses for itself.
  auto history = MakeRef<CDataSourceYahooHitorical>();
  EXPECT_TRUE(history->HistoryHost().empty());
  // Makes the choice without a download, which costs one probe when the reply has no server
  // comment.
  history->SelectYahooInternalServer();
  EXPECT_EQ(public_.Requests().size(), 4u);
  EXPECT_EQ(history->HistoryHost(), public_.HostWithPort());
}

// The dividends' choice stands while the history host stays; a new host clears it.
TEST_F(YahooSourceTest, OnlyANewHistoryHostClearsTheDividendsChoice) {
  auto source = MakeRef<CDataSourceYahooDividends>();
  Run(*source, {{"TICKER", Variant("IBM")}});
  EXPECT_EQ(CDataSourceYahooDividends::HistoryHost(), public_.HostWithPort());
  // Setting the same host again must not clear the choice, or it would cost a new probe each time
  // a manager applies its settings.
  SetHost(SourceHost::YahooHistory, public_.HostWithPort());
  EXPECT_EQ(CDataSourceYahooDividends::HistoryHost(), public_.HostWithPort());
  SetHost(SourceHost::YahooHistory, "ichart.example.test");
  EXPECT_TRUE(CDataSourceYahooDividends::HistoryHost().empty());
}

// A user points the history sources elsewhere through the registry; each new manager applies
// the value, and without it the sources go back to the service's own host.
TEST_F(YahooSourceTest, TheYahooHistoryHostValueRedirectsTheHistorySources) {
  // The assertions return from the lambda alone, so after a failed write the test goes on to its
  // host checks.
  auto set_host = [](const std::string& host) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
              ps::ERROR_SUCCESS);
    ASSERT_EQ(ps::RegWriteString(key, "YahooHistoryHost", host, ps::REG_SZ), ps::ERROR_SUCCESS);
    ps::RegCloseKey(key);
  };
  // The manager's settings file goes to drive C, here a folder of the test's own.
  fs::create_directories(dir_ / "c");
  // Set before the first manager is made, because the manager writes its settings file to that
  // drive.
  ps::SetDriveRoot('C', (dir_ / "c").string());
  set_host("history.example.test:8080");
  // The manager is dropped at once: making it is enough to apply the value, and the host stays set
  // afterwards.
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::YahooHistory), "history.example.test:8080");
  // An empty value counts as no value, and the host falls back to the default one, not to an empty
  // name.
  set_host("");
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::YahooHistory), DefaultHost(SourceHost::YahooHistory));
  // Removes the value and the drive mapping, which later tests would otherwise pick up.
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
  ps::SetDriveRoot('C', "");
}

// --- replies as the services really send them --------------------------------------------

// An independent reading of a history file, as one would read it by hand: the header's names
// find the columns, blank lines and a last comment line are passed over, and a row counts when
// its date is year-month-day and each of its values a plain decimal number; the rows come
// oldest first. `left_out` and `first` are the rows that did not count.
struct HandReading {
  std::vector<Numbers> rows;  // one entry per column of `names`, the date first
  // Counts rows that are present but unreadable. Blank lines and a closing comment are not among
  // them, just as the source does not log them.
  std::size_t left_out = 0;
  std::string first;
};

// The check of characters comes first because strtod would also take "nan", "inf", exponents and
// leading blanks. The check of the end then refuses what is left over: in "-" nothing is read and
// in "1-2" reading stops after the 1.
bool PlainNumber(const std::string& text, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789.-") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// With `drop_zero_date` a row dated 1899-12-30, day 0, counts as unreadable; the dividends test
// needs this because that source leaves such rows out.
HandReading ReadByHand(const std::string& file, const Strings& names, bool drop_zero_date = false) {
  std::vector<Strings> lines;
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Strings values;
    std::istringstream row(line);
    for (std::string value; std::getline(row, value, ',');) values.push_back(value);
    // Reading up to each comma does not yield an empty value after the last one:
    // "1996-01-04,,,,,," gives six values, and this adds the seventh. Without it the text rebuilt
    // for `first` would lack a comma.
    if (!line.empty() && line.back() == ',') values.emplace_back();
    lines.push_back(values);
  }
  HandReading out;
  // Done before the early returns, so callers can read rows[0] even when the header is missing or
  // wrong.
  out.rows.resize(names.size());
  if (lines.empty()) return out;
  std::vector<std::size_t> places;
  for (const std::string& name : names) {
    const auto at = std::find(lines[0].begin(), lines[0].end(), name);
    // A header without one of the names ends the reading with no rows and none left out, so no log
    // entry is expected either.
    if (at == lines[0].end()) return out;
    places.push_back(static_cast<std::size_t>(at - lines[0].begin()));
  }
  std::vector<Numbers> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // Only a comment in the last line is passed over; anywhere else it would count as a left-out
    // row.
    if (i + 1 == lines.size() && lines[i][0].rfind("<!", 0) == 0) continue;
    Numbers row;
    int y = 0, m = 0, d = 0, used = 0;
    // The two branches have different types, so the result is a new string, and binding it to the
    // reference keeps it alive for the whole pass.
    const std::string& date = places[0] < lines[i].size() ? lines[i][places[0]] : "";
    // A day, or a day with a time of day and a zone ("1987-05-11 00:00:00-04:00"): the day.
    int hh, mm, ss, zh, zm, timed = 0;
    char sign;
    // %n stores how many characters were read without adding to the count of values, which shows
    // whether the whole text was used. "1987-05-11 00:00:00-04:00" gives 10 and then 15, together
    // its 25 characters. With " 00:00:00 EDT" the sign is read as a blank and the next number
    // fails, so the row does not count.
    bool read = std::sscanf(date.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) == 3 &&
                (used == static_cast<int>(date.size()) ||
                 (std::sscanf(date.c_str() + used, " %2d:%2d:%2d%c%2d:%2d%n", &hh, &mm, &ss, &sign, &zh, &zm,
                              &timed) == 6 &&
                  (sign == '-' || sign == '+') && used + timed == static_cast<int>(date.size())));
    if (read) row.push_back(rt::DateSerial(y, m, d));
    if (read && drop_zero_date && row[0] == 0) read = false;
    // Stops at the first value that is missing or no plain number. Rows may be shorter than the
    // header, so the place is compared with the size before use.
    for (std::size_t k = 1; read && k < places.size(); ++k) {
      double value = 0;
      read = places[k] < lines[i].size() && PlainNumber(lines[i][places[k]], value);
      row.push_back(value);
    }
    if (read) {
      rows.push_back(row);
    } else if (out.left_out++ == 0) {
      // Rebuilds the line from its values, without a carriage return, for comparison with the row
      // quoted in the log.
      std::string text;
      for (std::size_t k = 0; k < lines[i].size(); ++k) text += (k ? "," : "") + lines[i][k];
      out.first = text;
    }
  }
  // A stable sort, so rows of the same date keep the order they have in the file.
  std::stable_sort(rows.begin(), rows.end(), [](const Numbers& a, const Numbers& b) { return a[0] < b[0]; });
  // Turns rows into columns, the shape in which the fields are compared.
  for (const Numbers& row : rows)
    for (std::size_t k = 0; k < row.size(); ++k) out.rows[k].push_back(row[k]);
  return out;
}

const std::string kNewHeader = "Date,Open,High,Low,Close,Adj Close,Volume";
// In the order of the source's fields, volume before adjusted close, and not of the newer header.
// Column k of the hand reading thus matches field k whichever header a file has.
const Strings kPriceNames = {"Date", "Open", "High", "Low", "Close", "Volume", "Adj Close"};

// Cuts of price histories in the shapes the service and those who saved its files write.
TEST_F(YahooSourceTest, RealShapedPriceRepliesGiveWhatAHandReadingGives) {
  // Each reply is read twice, by the source and by ReadByHand, and the results must agree. The
  // fixed count in `rows` guards against both readers failing in the same way, for example by
  // finding nothing.
  const struct {
    const char* what;
    std::string reply;
    std::size_t rows;  // what the hand reading counts, as a check on it
  } cases[] = {
      {"a trailing blank line",
       Lines({kHeader, "2010-03-12,565.00,566.57,560.39,565.56,2000000,565.56",
              "2010-03-11,562.74,565.19,561.04,563.31,1800000,563.31",
              "2010-03-10,561.46,565.54,560.53,563.91,1900000,563.91", ""}),
       3},
      {"blank lines inside and CR LF line ends",
       kHeader + "\r\n2010-03-12,565.00,566.57,560.39,565.56,2000000,565.56\r\n\r\n"
                 "2010-03-11,562.74,565.19,561.04,563.31,1800000,563.31\r\n\r\n\r\n"
                 "2010-03-10,561.46,565.54,560.53,563.91,1900000,563.91\r\n",
       3},
      {"null rows at the start, in the middle and at the end, oldest first, new column order",
       Lines({kNewHeader, "2016-11-04,null,null,null,null,null,null",
              "2016-11-07,27.52,27.63,27.20,27.36,25.92,21304300", "2016-11-08,null,null,null,null,null,null",
              "2016-11-09,27.08,27.25,26.80,27.01,25.59,30497400",
              "2016-11-10,null,null,null,null,null,null"}),
       2},
      {"nan and empty values as a data-frame writes them",
       Lines({kNewHeader, "1996-01-02,nan,nan,nan,nan,nan,nan", "1996-01-03,1.25,1.31,1.22,1.30,0.98,4100",
              "1996-01-04,,,,,,", "1996-01-05,1.30,1.33,1.28,1.29,0.97,3900", ""}),
       2},
      {"dashes for missing prices, newest first, old column order",
       Lines({kHeader, "2001-06-29,-,-,-,-,-,-", "2001-06-28,14.10,14.50,13.90,14.40,870000,7.20",
              "2001-06-27,-,-,-,-,0,-", "2001-06-26,14.00,14.20,13.80,14.05,910000,7.03", kComment}),
       2},
      {"the new column order, newest first",
       Lines({kNewHeader, "2021-03-05,120.98,121.94,117.57,121.42,120.98,153766600",
              "2021-03-04,121.75,123.60,118.62,120.13,119.70,178155000"}),
       2},
      {"the old column order, oldest first",
       Lines({kHeader, "1965-01-04,4.38,4.40,4.35,4.37,120000,0.39",
              "1965-01-05,4.37,4.45,4.36,4.43,98000,0.40", "1965-01-06,4.43,4.50,4.41,4.48,101000,0.40"}),
       3},
      {"a monthly history whose unfinished month is null",
       Lines({kNewHeader, "2021-02-01,133.75,136.39,118.39,121.26,120.81,2169986700",
              "2021-03-01,123.75,128.72,116.21,122.15,121.70,2650644200",
              "2021-04-01,null,null,null,null,null,null", ""}),
       2},
      {"a header without the adjusted close holds no rows",
       Lines({"Date,Open,High,Low,Close,Volume", "2021-03-05,120.98,121.94,117.57,121.42,153766600"}), 0},
  };
  auto source = MakeRef<CDataSourceYahooHitorical>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the entries of earlier cases would still be there, and the check for exactly
    // one would fail.
    events_->texts.clear();
    public_.Serve(Target(start_, end_), Reply(c.reply));
    const Ref<CSession> session = History(*source, start_, end_);
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    const HandReading expected = ReadByHand(c.reply, kPriceNames);
    EXPECT_EQ(expected.rows[0].size(), c.rows);
    CDataFields* fields = Historical(session.get());
    ASSERT_TRUE(fields);
    static const char* const kFields[] = {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "ADJ.CLOSE"};
    for (std::size_t k = 0; k < 7; ++k) {
      // No readable row means Null fields, and the hand reading's empty columns stand for that.
      if (expected.rows[0].empty()) {
        EXPECT_TRUE(fields->Item(Variant(kFields[k]))->Data().IsNull()) << kFields[k];
      } else {
        EXPECT_EQ(Column(fields, kFields[k]), expected.rows[k]) << kFields[k];
      }
    }
    if (expected.left_out == 0) {
      EXPECT_TRUE(events_->texts.empty());
    } else {
      ASSERT_EQ(events_->texts.size(), 1u);
      // Searching for "N row" fits both the singular and the plural wording.
      EXPECT_NE(events_->texts[0].find(": " + std::to_string(expected.left_out) + " row"), std::string::npos);
      EXPECT_NE(events_->texts[0].find("the first: " + expected.first), std::string::npos)
          << events_->texts[0];
    }
  }
  EXPECT_TRUE(Reports().empty());
}

// A full page counts the rows the service sent, the unreadable ones among them, and the next
// page ends the day before the oldest date read, whatever the page's order.
TEST_F(YahooSourceTest, AFullPageOldestFirstPagesBackFromItsOldestDate) {
  // The page holds 198 readable rows and two of nulls, at places 0 and 120. Together they make
  // 200, so the page is full; counting just the readable ones would end the paging too early.
  const double oldest = rt::DateSerial(2007, 1, 2);
  std::string page = kNewHeader + "\n";
  for (int i = 0; i < 200; ++i) {
    const rt::DateParts d = rt::SplitDate(oldest + i);
    char line[96];
    if (i == 0 || i == 120) {
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,null,null,null,null,null,null\n", d.year, d.month,
                    d.day);
    } else {
      std::snprintf(line, sizeof line, "%04d-%02d-%02d,1.00,2.00,0.50,%d.00,%d.00,100\n", d.year, d.month,
                    d.day, i, i);
    }
    page += line;
  }
  // The extra line feed adds a blank last line, which must not be taken for a row.
  public_.Serve(Target(start_, end_), Reply(page + "\n"));
  public_.Serve(
      Target(start_, oldest),
      Reply(Lines({kNewHeader, "2007-01-01,1,2,0.5,900,900,100", "2006-12-29,1,2,0.5,901,901,100"})));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  const Ref<CSession> session = History(*source, start_, end_);
  // The first readable row is dated a day after the page's first line.
  EXPECT_EQ(MainTargets(), (Strings{Target(start_, end_), Target(start_, oldest)}));
  CDataFields* fields = Historical(session.get());
  ASSERT_TRUE(fields);
  const Numbers dates = Column(fields, "DATE");
  // 198 readable rows of the first page and two of the second.
  ASSERT_EQ(dates.size(), 200u);
  EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
  EXPECT_EQ(dates.front(), rt::DateSerial(2006, 12, 29));
  EXPECT_EQ(dates.back(), oldest + 199);
  EXPECT_EQ(Column(fields, "CLOSE").front(), 901);
  // One entry for the whole download, although it took two pages.
  ASSERT_EQ(events_->texts.size(), 1u);
  EXPECT_NE(events_->texts[0].find(": 2 rows"), std::string::npos);
}

// Cuts of dividend files: either order, blank lines, and dates the reader cannot read.
TEST_F(YahooSourceTest, RealShapedDividendRepliesGiveWhatAHandReadingGives) {
  // The zero date and the null dividend are both left out, so two of those four rows remain. In
  // the last case a zone name and a date with slashes leave nothing, which gives Null fields and
  // still a log entry.
  const struct {
    const char* what;
    std::string reply;
    std::size_t rows;  // what the hand reading counts, as a check on it
  } cases[] = {
      {"oldest first", Lines({"Date,Dividends", "2015-02-06,0.31", "2015-05-07,0.31", "2015-08-06,0.39", ""}),
       3},
      {"newest first with blank lines",
       Lines({"Date,Dividends", "2008-02-14,0.11", "", "2007-11-13,0.10", "2007-08-14,0.10", "", kComment}),
       3},
      {"dates with a time and a zone",
       Lines({"Date,Dividends", "1987-05-11 00:00:00-04:00,0.0625", "1987-08-10 00:00:00-04:00,0.0625",
              "1987-11-09,0.07", "1988-02-08 00:00:00-05:00,0.07"}),
       4},
      {"the zero date and a null dividend",
       Lines({"Date,Dividends", "2016-11-07,0.57", "1899-12-30,0.5", "2016-08-08,null", "2016-05-06,0.57"}),
       2},
      {"nothing readable", Lines({"Date,Dividends", "1987-05-11 00:00:00 EDT,0.0625", "1987/08/10,0.0625"}),
       0},
  };
  const double start = rt::DateSerial(2008, 1, 1);
  const double end = rt::DateSerial(2008, 12, 31);
  const std::string target = "/table.csv?&s=MSFT&a=0&b=1&c=2008&d=11&e=31&f=2008&g=v&ignore=.csv";
  auto source = MakeRef<CDataSourceYahooDividends>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    events_->texts.clear();
    public_.Serve(target, Reply(c.reply));
    const Ref<CSession> session = Run(
        *source,
        {{"TICKER", Variant("MSFT")}, {"STARTDATE", Variant::Date(start)}, {"ENDDATE", Variant::Date(end)}});
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    // The last argument makes the hand reading drop day 0, as the dividends source does.
    const HandReading expected = ReadByHand(c.reply, {"Date", "Dividends"}, true);
    EXPECT_EQ(expected.rows[0].size(), c.rows);
    CDataFields* fields = Historical(session.get());
    ASSERT_TRUE(fields);
    if (expected.rows[0].empty()) {
      EXPECT_TRUE(fields->Item(Variant("DATE"))->Data().IsNull());
      EXPECT_TRUE(fields->Item(Variant("DIVIDENDS"))->Data().IsNull());
    } else {
      EXPECT_EQ(Column(fields, "DATE"), expected.rows[0]);
      EXPECT_EQ(Column(fields, "DIVIDENDS"), expected.rows[1]);
    }
    if (expected.left_out == 0) {
      EXPECT_TRUE(events_->texts.empty());
    } else {
      ASSERT_EQ(events_->texts.size(), 1u);
      // A match at position 0 means that the entry starts with the source's name and the ticker.
      EXPECT_EQ(
          events_->texts[0].rfind("YAHOODIVIDENDS, MSFT: " + std::to_string(expected.left_out) + " row", 0),
          0u)
          << events_->texts[0];
      EXPECT_NE(events_->texts[0].find("the first: " + expected.first), std::string::npos)
          << events_->texts[0];
    }
  }
  EXPECT_TRUE(Reports().empty());
}

// --- the server choice against internal servers ------------------------------------------

class YahooServerChoiceTest : public YahooSourceTest {
 protected:
  // The host set last is a name, not the address the base fixture uses: an internal server is
  // accepted only within the public host's domain, and a numeric address has none. MapHost leads
  // the names to local servers, while the requests still carry the name in their Host header.
  void SetUp() override {
    YahooSourceTest::SetUp();
    ASSERT_TRUE(platform::net::MapHost("ichart.example.test", public_.HostWithPort()));
    for (int i = 3; i <= 13; ++i)
      ASSERT_TRUE(
          platform::net::MapHost(Internal(i), internal_[static_cast<std::size_t>(i - 3)].HostWithPort()));
    SetHost(SourceHost::YahooHistory, "ichart.example.test");
  }
  static std::string Internal(int i) { return "hist" + std::to_string(i) + ".example.test"; }
  // Takes the server number, 3 to 13, which sits at index 0 to 10. Nothing checks the range, so
  // other numbers must not be passed.
  FixtureServer& Server(int i) { return internal_[static_cast<std::size_t>(i - 3)]; }
  // Every server's probe reply: `rows` price lines (the public host's with its comment).
  void Scores(int public_rows, std::initializer_list<std::pair<int, int>> internal_rows, int others) {
    const double day = rt::DateSerial(2008, 3, 14);
    // A row is worth one point, so the counts are the scores. The comment names hist7, but it
    // gives just the domain to search and favours no server.
    public_.Serve("/table.csv", Reply(kHeader + "\n" + Rows(day, public_rows) + kComment + "\n"));
    for (int i = 3; i <= 13; ++i) {
      int rows = others;
      for (const auto& [server, count] : internal_rows)
        if (server == i) rows = count;
      Server(i).Serve("/table.csv", Reply(kHeader + "\n" + Rows(day, rows)));
    }
  }
  // One server for each of hist3 to hist13, with hist3 at index 0.
  std::array<FixtureServer, 11> internal_;
};

TEST_F(YahooServerChoiceTest, TheBestInternalServerTakesEveryLaterRequest) {
  // hist9 scores 5 against 3 for the public host and 2 for the rest, so there is one clear winner
  // and no draw.
  Scores(3, {{9, 5}}, 2);
  auto source = MakeRef<CDataSourceYahooHitorical>();
  // Served for the exact target of the download. The probe asks for other dates and still gets the
  // five rows that make hist9 win.
  Server(9).Serve(Target(start_, end_), Reply(Lines({kHeader, "2008-03-14,1,2,3,4,5,6"})));
  const Ref<CSession> session = Run(*source,
                                    {{"TICKER", Variant("DIA")},
                                     {"STARTDATE", Variant::Date(start_)},
                                     {"ENDDATE", Variant::Date(end_)},
                                     {"ADJUST VALUES", Variant(false)}},
                                    true);
  EXPECT_EQ(source->HistoryHost(), Internal(9));
  // Twelve probes, each reported with the public host as status text, then the request.
  int probe_progress = 0, other_progress = 0;
  for (const std::string& e : recorder_->events) {
    if (e == "Progress 100 ichart.example.test") ++probe_progress;
    if (e == "Progress 100") ++other_progress;
  }
  // At least twelve, because a probe may report its progress more than once.
  EXPECT_GE(probe_progress, 12);
  EXPECT_GE(other_progress, 1);
  EXPECT_EQ(Reported(), Strings(13, "Done 0"));  // 12 probes and the request
  ASSERT_EQ(Server(9).Requests().size(), 2u);
  EXPECT_EQ(Server(9).Requests()[1].target, Target(start_, end_));
  // The request goes to a local port, but the server must see the name that was chosen.
  EXPECT_EQ(Server(9).Requests()[1].Header("Host"), Internal(9));
  ASSERT_TRUE(Historical(session.get()));
  EXPECT_EQ(Column(Historical(session.get()), "CLOSE"), (Numbers{4}));
  // The next download asks nobody again.
  History(*source, start_, end_);
  // One request to the public host over two downloads, its probe; hist9 has had its probe and both
  // downloads.
  EXPECT_EQ(public_.Requests().size(), 1u);
  EXPECT_EQ(Server(9).Requests().size(), 3u);
}

TEST_F(YahooServerChoiceTest, ThePublicHostStaysUnlessAnInternalServerDoesAsWell) {
  // With 4 against 3 the public host stays, and with 4 against 4 the internal server is preferred.
  // In the last case the public table has a header and no rows, yet its comment still starts the
  // search, and hist6 wins with 2 against 1.
  struct Case {
    int public_rows;
    std::vector<std::pair<int, int>> internal;
    int others;
    std::string chosen;
  } cases[] = {
      {4, {}, 3, "ichart.example.test"},
      {4, {{12, 4}}, 3, Internal(12)},
      {0, {{5, 1}, {6, 2}}, 0, Internal(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const double day = rt::DateSerial(2008, 3, 14);
    // Repeats what Scores does, because that takes an initializer list and the cases hold vectors.
    public_.Serve("/table.csv",
                  Reply((kHeader + "\n").append(Rows(day, c.public_rows)).append(kComment).append("\n")));
    for (int i = 3; i <= 13; ++i) {
      int rows = c.others;
      for (const auto& [server, count] : c.internal)
        if (server == i) rows = count;
      Server(i).Serve("/table.csv", Reply(kHeader + "\n" + Rows(day, rows)));
    }
    // A new source for each case, as an object keeps the server it has once chosen.
    auto source = MakeRef<CDataSourceYahooHitorical>();
    source->SelectYahooInternalServer();
    EXPECT_EQ(source->HistoryHost(), c.chosen);
  }
}

// A probe that fails only rules its server out: the download's own result stands.
TEST_F(YahooServerChoiceTest, AFailedProbeIsNoFailureOfTheDownload) {
  // All servers have the same score as the public host, so one of the internal ones is drawn at
  // random. That is why the checks at the end say which hosts cannot have been chosen and do not
  // name the one that was.
  Scores(1, {}, 1);
  // Maps hist4 anew, to a port on which nobody listens, so its probe fails.
  ASSERT_TRUE(
      platform::net::MapHost(Internal(4), "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort())));
  auto source = MakeRef<CDataSourceYahooDividends>();
  const Ref<CSession> session = Run(*source, {{"TICKER", Variant("IBM")}});
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_NE(CDataSourceYahooDividends::HistoryHost(), Internal(4));
  EXPECT_NE(CDataSourceYahooDividends::HistoryHost(), "ichart.example.test");
}

// The reply's comment may only name servers of the public host's own domain.
TEST_F(YahooServerChoiceTest, ACommentNamingAnotherDomainKeepsThePublicHost) {
  const double day = rt::DateSerial(2008, 3, 14);
  public_.Serve("/table.csv",
                Reply(kHeader + "\n" + Rows(day, 1) + "<!-- hist7.elsewhere.test uncompressed now -->\n"));
  ASSERT_TRUE(platform::net::MapHost("hist7.elsewhere.test", Server(7).HostWithPort()));
  // Nine rows against one: this server would win if it were asked, so the outcome depends on the
  // domain check alone.
  Server(7).Serve("/table.csv", Reply(kHeader + "\n" + Rows(day, 9)));
  auto source = MakeRef<CDataSourceYahooHitorical>();
  source->SelectYahooInternalServer();
  EXPECT_EQ(source->HistoryHost(), "ichart.example.test");
  EXPECT_EQ(public_.Requests().size(), 1u);
  // The foreign server must not even be probed; keeping the public host in the end would not be
  // enough.
  EXPECT_TRUE(Server(7).Requests().empty());
}

}  // namespace
}  // namespace cvdl
