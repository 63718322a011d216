// The PCQuote source: its request with the account, the reply's values and their conversions,
// the short reply, and an account password that no file, log or trace ever holds in clear.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "common/error_handler.h"
#include "cvdl/cdata.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/sources_web.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/base64.h"
#include "platform/system/data_protection.h"
#include "platform/system/event_log.h"
#include "platform/system/message_loop.h"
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
using Strings = std::vector<std::string>;

// Replies are registered under the path alone, so one registration answers requests for any
// ticker.
constexpr const char* kPath = "/cgi-bin/chartivo.exe";
// 26 names, as many as a full quote has values. The request calls the first one TICK, while the
// resulting field is named TICKER.
constexpr const char* kFieldList =
    "TICK,LAST,NET,TIME,SIZE,VOLUME,OPEN,HIGH,LOW,CLOSE,BID,ASK,BIDASKSIZE,EXCHANGE,NAME,YRHIGH,YRLOW,"
    "DIVFREQ,"
    "DIVIDEND,EARNINGS,SHARES,PERATIO,DIVDATE,VOLATILITY,YIELD,STATUS";
constexpr const char* kUser = "alice";
// The log and file checks search for the first four characters and not the whole word, so they
// also catch a copy in which the ampersand was escaped, as XML would do.
constexpr const char* kPassword = "Pa55&word";
constexpr const char* kSettingsKey = "SOFTWARE\\Wemmo\\Wmvo";

// 26 values of a quote, in the order the request names them.
const char* const kQuote =
    "IBM,101.25,-0.75,10:30:15,100,1234567,102,103.5,100.75,102,101.2,101.3,5x7,NYSE,INTL BUSINESS MACH,"
    "130.5,88.25,4,1.6,7.32,1.37B,13.8,N/A,0.25,1.58%,OK";

// Expects the ticker already encoded, so a test states the exact text it wants to see in the
// request.
std::string Resource(const std::string& encoded_ticker) {
  return std::string(kPath) + "?HIDEPACKAGE=1&FORMAT=DECIMAL&PACKAGE=CUSTOM&FIELDS=" + kFieldList +
         "&TICKER=" + encoded_ticker;
}

// The header of HTTP Basic authentication: user and password joined by a colon, in Base64.
const std::string kAuthorization =
    "Basic " + platform::system::Base64Encode(std::string(kUser) + ":" + kPassword);

// `basic_auth` is the account the server demands. The default matches the one NewSource sets;
// another value makes the server refuse that account.
FixtureReply Reply(std::string body, std::string basic_auth = std::string(kUser) + ":" + kPassword) {
  FixtureReply reply;
  reply.body = std::move(body);
  // Tests `reply.body` and not the parameter, whose text was moved away on the line before.
  reply.content_type = reply.body.empty() ? "" : "text/plain";
  reply.basic_auth = std::move(basic_auth);
  return reply;
}

// Null when the session has no data or no such item. The pointer is borrowed from the session's
// data, so the session has to outlive its use.
CDataFields* TickerItem(CSession* session) {
  CData* data = session->Data().get();
  if (!data || !data->Values()->Exists(Variant("TICKER"))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(Variant("TICKER"))->Value().AsObject());
}

// A null list gives no names, so a missing item shows as a failed comparison.
Strings Names(CDataFields* fields) {
  Strings names;
  for (std::int32_t i = 1; fields && i <= fields->Count(); ++i)
    names.push_back(fields->Item(Variant(i))->Name());
  return names;
}

// A failed ASSERT leaves this helper, not the calling test, which then goes on without the value.
void SetRegistryValue(const char* name, const std::string& value) {
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, kSettingsKey, ps::KEY_ALL_ACCESS, &key),
            ps::ERROR_SUCCESS);
  ASSERT_EQ(ps::RegWriteString(key, name, value, ps::REG_SZ), ps::ERROR_SUCCESS);
  ps::RegCloseKey(key);
}

// Keeps the message texts and drops the other two arguments. The fixture holds a reference too, so
// a test can read what was written.
class EventRecorder : public ps::EventLogSink {
 public:
  void Write(ps::EventType, std::string_view, std::string_view text) override { texts.emplace_back(text); }
  Strings texts;
};

class PCQuoteTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    // A data folder of the test's own: the data-protection key lives there.
    const char* base = std::getenv("MARKETBOOK_HOME");
    // Copied into a string before the variable is changed, because the pointer from getenv may not
    // survive setenv.
    if (base) saved_home_ = base;
    // An empty variable is treated like one that is not set.
    const std::string parent = base && *base ? std::string(base) : std::string("/tmp");
    // mkdtemp creates the last folder alone, so its parent has to exist.
    fs::create_directories(parent);
    std::string pattern = parent + "/pcquote-XXXXXX";
    // mkdtemp writes the unique name over the X characters in place, which is why the pattern is a
    // modifiable string.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    home_ = pattern;
    ::setenv("MARKETBOOK_HOME", home_.c_str(), 1);
    // Runs after the environment variable is set, so the base fixture already sees the test's own
    // folder.
    LibraryTest::SetUp();
    // Removes values left by an earlier run before the two this test needs are written.
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    // Points the library at the test's folder, where SettingsFile() later expects the saved
    // settings.
    SetRegistryValue("CVDL21", home_.string());
    SetRegistryValue(kPCQuoteHostValue, server_.HostWithPort());
    events_ = std::make_shared<EventRecorder>();
    ps::SetEventLogSink(events_);
  }
  void TearDown() override {
    // The sink is detached first, so the teardown that follows is not recorded.
    ps::SetEventLogSink(nullptr);
    LibraryTest::TearDown();
    ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
    ps::ResetMessageLoop();
    fs::remove_all(home_);
    // An optional keeps "not set" apart from "set but empty", so the environment is restored
    // exactly.
    if (saved_home_)
      ::setenv("MARKETBOOK_HOME", saved_home_->c_str(), 1);
    else
      ::unsetenv("MARKETBOOK_HOME");
  }

  fs::path SettingsFile() const { return home_ / "CVDL.Settings.xml"; }

  // A manager should exist before this is called; without one each setting the source loads is
  // reported. The source saves its account when it is released, so even a call whose result is
  // dropped writes the user and password to the settings.
  static Ref<CDataSourcePCQuote> NewSource(const std::string& user = kUser,
                                           const std::string& password = kPassword) {
    auto source = MakeRef<CDataSourcePCQuote>();
    source->Parameters()->Item(Variant("USER"))->Value(Variant(user));
    source->Parameters()->Item(Variant("PASSWORD"))->Value(Variant(password));
    return source;
  }

  Ref<CSession> Run(CDataSource& source, const std::string& ticker, const char* period = nullptr) {
    Ref<CSession> session = source.CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant(ticker));
    // Without a period the session keeps its initial value of 0 and downloads once, within Start.
    // With one it runs on a timer, and the test has to pump messages.
    if (period) session->Parameters()->Item(Variant("PERIOD"))->Value(Variant(period));
    recorder_ = MakeRef<test_support::RecordingProgress>();
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    session->Start();
    return session;
  }

  int AuthorizedRequests() const {
    int count = 0;
    // Adds 1 for a request with the exact header. The first, unauthenticated request of each
    // exchange has no such header and is not counted.
    for (const auto& request : server_.Requests()) count += request.Header("Authorization") == kAuthorization;
    return count;
  }

  std::optional<std::string> saved_home_;
  fs::path home_;
  FixtureServer server_;
  Ref<test_support::RecordingProgress> recorder_;
  std::shared_ptr<EventRecorder> events_;
};

TEST_F(PCQuoteTest, TheSourceDescribesItselfAndItsAccount) {
  // Created before the source, so the source's settings load without reports.
  auto manager = MakeRef<CManager>();
  auto source = MakeRef<CDataSourcePCQuote>();
  EXPECT_EQ(source->Name(), "PCQUOTE");
  EXPECT_EQ(source->Description(), "PCQuote");
  EXPECT_EQ(source->PriceDataType(), 131839);
  EXPECT_EQ(source->DataFields()->Count(), 0);
  Strings settings;
  for (const Variant& item : *source->Parameters()->NewEnum())
    settings.push_back(dynamic_cast<CParameter*>(item.AsObject())->Name());
  EXPECT_EQ(settings, (Strings{"NAME", "DESCRIPTION", "USER", "PASSWORD", "DATASERVER"}));
  // This parameter's text differs from what Description() returns.
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("DESCRIPTION"))->Value()), "PCQuote (realtime)");
  EXPECT_TRUE(source->Parameters()->Item(Variant("USER"))->Editable());
  EXPECT_TRUE(source->Parameters()->Item(Variant("PASSWORD"))->Protected());
  EXPECT_FALSE(source->Parameters()->Item(Variant("USER"))->Protected());

  const Ref<CSession> session = source->CreateSession();
  const Ref<CParameter> period = session->Parameters()->Item(Variant("PERIOD"));
  EXPECT_EQ(session->Parameters()->Count(), 2);
  EXPECT_EQ(period->ParameterType(), cvdlParameterTypeNumber);
  // The value in force and the default differ: a new session starts at 0, while 1000 is what the
  // parameter names as its default.
  EXPECT_EQ(pa::CStr(period->Value()), "0");
  EXPECT_EQ(pa::CStr(period->DefaultValue()), "1000");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(PCQuoteTest, TheRequestNamesTheFieldsEncodesTheTickerAndAnswersTheChallenge) {
  auto manager = MakeRef<CManager>();
  server_.Serve(kPath, Reply(kQuote));
  auto source = NewSource();
  // Characters that would break the query are encoded (ampersand, equals sign, blank, hash), while
  // the caret goes out as it is.
  const struct {
    const char* ticker;
    const char* encoded;
  } cases[] = {{"IBM", "IBM"}, {"X&FIELDS=Y", "X%26FIELDS%3DY"}, {"^DJI", "^DJI"}, {"A B#", "A%20B%23"}};
  for (const auto& c : cases) {
    // The server's list grows over the loop, so each case looks at the requests after this mark.
    const std::size_t before = server_.Requests().size();
    const Ref<CSession> session = Run(*source, c.ticker);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), before + 2) << c.ticker;  // the challenge, then the answer with the account
    // The account is not sent until the server asks for it, and every session is asked anew.
    EXPECT_EQ(requests[before].Header("Authorization"), "");
    EXPECT_EQ(requests[before + 1].Header("Authorization"), kAuthorization);
    EXPECT_EQ(requests[before + 1].method, "GET");
    EXPECT_EQ(requests[before + 1].target, Resource(c.encoded));
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    EXPECT_EQ(Names(TickerItem(session.get())).size(), 26u);
  }
  EXPECT_TRUE(script_.History().empty());
}

// A login or error page is no quote: the short reply's item, and a parsing error once the
// transfer completed. Replies of 26 values are quotes; a 27th value has no name and goes to
// the error handler.
TEST_F(PCQuoteTest, TheNumberOfValuesDecidesTheResult) {
  auto manager = MakeRef<CManager>();
  auto source = NewSource();
  std::string twenty_seven = std::string(kQuote) + ",extra";
  // A short reply still gets one field for each comma-separated value. The empty body and the
  // login page have no comma and count as one value; "a,b,c,d,e" gives the first five names.
  const struct {
    std::string body;
    Strings names;
    bool parsing_error;
  } cases[] = {
      {"", {"TICKER"}, true},
      {"<html>Please log in</html>\n", {"TICKER"}, true},
      {"a,b,c,d,e", {"TICKER", "LAST", "NET", "TIME", "SIZE"}, true},
      {kQuote,
       {"TICKER",  "LAST",    "NET",        "TIME",    "SIZE",     "VOLUME",     "OPEN",
        "HIGH",    "LOW",     "CLOSE",      "BID",     "ASK",      "BIDASKSIZE", "EXCHANGE",
        "NAME",    "YRHIGH",  "YRLOW",      "DIVFREQ", "DIVIDEND", "EARNINGS",   "SHARES",
        "PERATIO", "DIVDATE", "VOLATILITY", "YIELD",   "STATUS"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server_.Serve(kPath, Reply(c.body));
    // The requested symbol differs from the one in the quote, so the tests below can tell where
    // the TICKER value came from.
    const Ref<CSession> session = Run(*source, "MSFT");
    CDataFields* fields = TickerItem(session.get());
    ASSERT_TRUE(fields);
    EXPECT_EQ(Names(fields), c.names);
    const cvdlSessionError error = session->Error();
    if (c.parsing_error) {
      EXPECT_EQ(error.ErrorType, cvdlSessionErrorParsing);
      EXPECT_EQ(error.ErrorNumber, -1);
      EXPECT_EQ(error.ErrorDescription, "Invalid data format");
      EXPECT_EQ(recorder_->events.back(), "Done -1");
      // The requested symbol, typed as text; the other fields hold nothing.
      EXPECT_EQ(pa::CStr(fields->Item(Variant("TICKER"))->Data()), "MSFT");
      for (std::int32_t i = 1; i <= fields->Count(); ++i) {
        EXPECT_EQ(fields->Item(Variant(i))->DataType(), cvdlDataTypeString);
        // Field 1 is the ticker, which holds the symbol; the rest exist by name and are empty.
        if (i > 1) {
          EXPECT_TRUE(fields->Item(Variant(i))->Data().IsEmpty());
        }
      }
    } else {
      EXPECT_EQ(error.ErrorType, cvdlSessionErrorNone);
      // In a full quote the ticker is the reply's own text, IBM, and not the requested MSFT.
      EXPECT_EQ(pa::CStr(fields->Item(Variant("TICKER"))->Data()), "IBM");
    }
  }
  EXPECT_TRUE(script_.History().empty());

  server_.Serve(kPath, Reply(twenty_seven));
  // The 27th value causes one report. Abort drops the whole result, so there is no data, and the
  // session records no error type either.
  script_.Answer(platform::ui::vbAbort);
  const Ref<CSession> session = Run(*source, "MSFT");
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_FALSE(session->Data());
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);
}

TEST_F(PCQuoteTest, AFailedTransferIsADownloadFailureWithTheShortReply) {
  auto manager = MakeRef<CManager>();
  // Changed after the manager exists and before the source does, so the host must be read later
  // than the manager's creation.
  SetRegistryValue(kPCQuoteHostValue, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  auto source = NewSource();
  const Ref<CSession> session = Run(*source, "IBM");
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
  EXPECT_EQ(session->Error().ErrorNumber, kDownloadFailure);
  // The same single-field item as for an empty body, but the error type says download and not
  // parsing.
  EXPECT_EQ(Names(TickerItem(session.get())), Strings{"TICKER"});
  EXPECT_EQ(pa::CStr(TickerItem(session.get())->Item(Variant("TICKER"))->Data()), "IBM");
}

TEST_F(PCQuoteTest, ValuesAreTrimmedAndConvertedByTheirField) {
  auto manager = MakeRef<CManager>();
  rt::ScopedRegional german(rt::RegionalSettings::German());
  // Brings the library's separator in line with the German settings, under which "12.5" would
  // otherwise not read as twelve and a half.
  SetDecimalSeparator();
  // TICK keeps its blanks; numbers written with a point read in a comma locale; a time is a
  // Date; texts that are no number or date stay text; the line break stays in STATUS.
  server_.Serve(kPath,
                Reply(" IBM ,  12.5 ,N/A, 10:30:15 , 100 ,1234567,1,2,3,4,5,6, 5x7 ,NYSE,NAME,7,8,9,1.5,2,"
                      "1.37B,13.8,3/14,0.25,1.58%,OK\r\n"));
  auto source = NewSource();
  const Ref<CSession> session = Run(*source, "IBM");
  CDataFields* fields = TickerItem(session.get());
  ASSERT_TRUE(fields);
  // SIZE stays text although "100" is numeric, so the field decides the conversion and not just
  // the look of the value. N/A in a numeric field falls back to text.
  const struct {
    const char* name;
    std::int32_t type;
    Variant data;
  } cases[] = {
      {"TICKER", cvdlDataTypeString, Variant(" IBM ")},
      {"LAST", cvdlDataTypeDecimal, Variant(12.5)},
      {"NET", cvdlDataTypeString, Variant("N/A")},
      {"TIME", cvdlDataTypeDate, Variant::Date(rt::TimeSerial(10, 30, 15))},
      {"SIZE", cvdlDataTypeString, Variant("100")},
      {"VOLUME", cvdlDataTypeDecimal, Variant(1234567.0)},
      {"BIDASKSIZE", cvdlDataTypeString, Variant("5x7")},
      {"DIVIDEND", cvdlDataTypeDecimal, Variant(1.5)},
      {"SHARES", cvdlDataTypeString, Variant("1.37B")},
      {"DIVDATE", cvdlDataTypeString, Variant("3/14")},
      {"YIELD", cvdlDataTypeString, Variant("1.58%")},
      {"STATUS", cvdlDataTypeString, Variant("OK\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<CDataField> field = fields->Item(Variant(c.name));
    EXPECT_EQ(field->DataType(), c.type);
    const Variant data = field->Data();
    // The type is compared as well, because a number and a text can print the same. The text
    // comparison then runs under the same locale on both sides.
    EXPECT_EQ(data.Type(), c.data.Type());
    EXPECT_EQ(pa::CStr(data), pa::CStr(c.data));
  }
}

// Without a manager the settings object refuses each of the five loads; the account starts
// empty and the request goes out without one.
TEST_F(PCQuoteTest, WithoutAManagerEachSettingReportsOnce) {
  // One answer for each of the settings that the first test lists: NAME, DESCRIPTION, USER,
  // PASSWORD and DATASERVER.
  for (int i = 0; i < 5; ++i) script_.Answer(platform::ui::vbAbort);
  auto source = MakeRef<CDataSourcePCQuote>();
  const Strings reports = Reports();
  ASSERT_EQ(reports.size(), 5u);
  for (const std::string& report : reports)
    EXPECT_NE(report.find("Object not properly initialized"), std::string::npos);
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("USER"))->Value()), "");
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("PASSWORD"))->Value()), "");
}

// After the manager goes, the settings file holds the account with the password protected;
// the next manager's source reads it back.
TEST_F(PCQuoteTest, TheSettingsFileNeverHoldsThePasswordInClear) {
  {
    auto manager = MakeRef<CManager>();
    // The source is dropped at once, and its release passes the account to the settings while the
    // manager is still there. The file is read after the block, when the manager has gone too.
    NewSource();
  }
  const std::string file = test_support::ReadFile(SettingsFile());
  EXPECT_NE(file.find(kUser), std::string::npos);
  EXPECT_EQ(file.find("Pa55"), std::string::npos);
  // The marker shows that a protected password was stored; without this check, a file with no
  // password at all would pass.
  EXPECT_NE(file.find(std::string(ps::kProtectedTextMarker)), std::string::npos);
  {
    auto manager = MakeRef<CManager>();
    auto source = MakeRef<CDataSourcePCQuote>();
    EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("PASSWORD"))->Value()), kPassword);
    EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("USER"))->Value()), kUser);
  }
  // Reading the protected value back with the same key logs nothing.
  EXPECT_TRUE(events_->texts.empty());
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(PCQuoteTest, AClearPasswordOfAnEarlierReleaseLoadsAndIsSavedProtected) {
  { auto manager = MakeRef<CManager>(); }
  // Writes the clear text directly through the settings object, past the protection a source
  // applies when it saves. The manager created and released just before leaves the settings ready
  // for use.
  Settings()->SaveSetting("PCQUOTE/PARAMETERS", "PASSWORD", "oldClear9");
  Settings()->SaveFile();
  {
    auto manager = MakeRef<CManager>();
    auto source = MakeRef<CDataSourcePCQuote>();
    // Text without the marker is taken as it is. When the source is released it saves the password
    // again, this time protected, which is what the file checks below look for.
    EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("PASSWORD"))->Value()), "oldClear9");
  }
  const std::string file = test_support::ReadFile(SettingsFile());
  EXPECT_EQ(file.find("oldClear9"), std::string::npos);
  EXPECT_NE(file.find(std::string(ps::kProtectedTextMarker)), std::string::npos);
}

// A value protected with another key (another user's, or a key since lost) loads empty; the
// event log says so without the text.
TEST_F(PCQuoteTest, AValueOfAnotherKeyLoadsEmpty) {
  {
    auto manager = MakeRef<CManager>();
    NewSource();
  }
  fs::remove(home_ / std::string(ps::kDataProtectionKeyFile));
  // Makes a new key straight away, so the stored value meets a different key and not a missing
  // one.
  ps::ProtectText("a new key");
  auto manager = MakeRef<CManager>();
  auto source = MakeRef<CDataSourcePCQuote>();
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("PASSWORD"))->Value()), "");
  // The user name is stored unprotected, so losing the key does not affect it.
  EXPECT_EQ(pa::CStr(source->Parameters()->Item(Variant("USER"))->Value()), kUser);
  ASSERT_EQ(events_->texts.size(), 1u);
  // The event names the setting, and the next check makes sure it does not quote the stored
  // protected text.
  EXPECT_NE(events_->texts[0].find("PASSWORD"), std::string::npos);
  EXPECT_EQ(events_->texts[0].find(std::string(ps::kProtectedTextMarker)), std::string::npos);
  EXPECT_TRUE(script_.History().empty());
}

// With tracing on and every report written to the error log and the event log, a run with a
// refused reply and one past the last field leaves the password in none of them.
TEST_F(PCQuoteTest, NoLogOrTraceHoldsThePassword) {
  const fs::path trace = home_ / "trace.txt";
  const fs::path errors = home_ / "errors.txt";
  ErrHandler().TracingEnabled(true);
  ErrHandler().TracingLogFile(trace.string());
  ErrHandler().ErrorLogFile(errors.string());
  // The message box stays switched on, so the report in the second run still needs a scripted
  // answer.
  ErrHandler().ErrorHandlerActions(common::ehaMessageBox | common::ehaErrorLog | common::ehaEventLog);
  {
    auto manager = MakeRef<CManager>();
    auto source = NewSource();
    // The server demands another account, so the one the source sends is refused.
    server_.Serve(kPath, Reply(kQuote, "alice:other"));
    Run(*source, "IBM");
    // One value too many leads into the error handler, which then writes to both logs.
    server_.Serve(kPath, Reply(std::string(kQuote) + ",extra"));
    script_.Answer(platform::ui::vbAbort);
    Run(*source, "IBM");
  }
  // The error handler is shared by the process, so tracing and the two file names are set back for
  // later tests.
  ErrHandler().TracingEnabled(false);
  ErrHandler().TracingLogFile("Tracing Log.txt");
  ErrHandler().ErrorLogFile("Error Log.txt");
  const std::string trace_text = test_support::ReadFile(trace);
  const std::string error_text = test_support::ReadFile(errors);
  // Proves that tracing ran through the download. Without this and the next two checks, a search
  // in empty logs would pass for nothing.
  EXPECT_NE(trace_text.find("cvdl.CDataSourcePCQuote.CDataSource_Download"), std::string::npos);
  EXPECT_FALSE(error_text.empty());
  ASSERT_FALSE(events_->texts.empty());
  std::vector<std::string> logs{trace_text, error_text, test_support::ReadFile(SettingsFile())};
  for (const std::string& text : events_->texts) logs.push_back(text);
  for (const std::string& prompt : Reports()) logs.push_back(prompt);
  for (const std::string& text : logs) EXPECT_EQ(text.find("Pa55"), std::string::npos) << text;
}

// A timed session downloads through a clone, which asks with the same account on every tick;
// the clone saves the account like any source, the password protected.
TEST_F(PCQuoteTest, EveryTickOfATimedSessionSendsTheAccount) {
  // The fake clock is in place before the session sets its timer, so the ticks depend on pumped
  // time and not on real time.
  auto clock = std::make_shared<rt::FakeClock>();
  rt::SetClock(clock);
  ps::ResetMessageLoop();
  {
    auto manager = MakeRef<CManager>();
    server_.Serve(kPath, Reply(kQuote));
    auto source = NewSource();
    const Ref<CSession> session = Run(*source, "IBM", "1000");
    ps::PumpMessagesFor(3000);
    // 3000 ms at one tick per 1000 ms makes three downloads, each with one request that carries
    // the account.
    EXPECT_EQ(AuthorizedRequests(), 3);
    EXPECT_EQ(Names(TickerItem(session.get())).size(), 26u);
    session->Done();
    // Emptying the original's password and the stored one leaves the clone as the sole holder, so
    // whatever is saved afterwards comes from its copy.
    source->Parameters()->Item(Variant("PASSWORD"))->Value(Variant(""));  // the clone's copy must survive
    Settings()->SaveSetting("PCQUOTE/PARAMETERS", "PASSWORD", "");
  }
  ps::ResetMessageLoop();
  rt::SetClock(nullptr);
  EXPECT_EQ(test_support::ReadFile(SettingsFile()).find("Pa55"), std::string::npos);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(PCQuoteTest, ACloneCarriesTheAccountAndSavesItProtected) {
  auto manager = MakeRef<CManager>();
  auto source = NewSource();
  Ref<CDataSource> clone = source->Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(pa::CStr(clone->Parameters()->Item(Variant("USER"))->Value()), kUser);
  EXPECT_EQ(pa::CStr(clone->Parameters()->Item(Variant("PASSWORD"))->Value()), kPassword);
  // The original saves when it is released, so it goes first and the stored value is then wiped.
  // What the settings hold after the clone is released can come only from the clone.
  source = nullptr;
  Settings()->SaveSetting("PCQUOTE/PARAMETERS", "PASSWORD", "");
  clone = nullptr;  // saves its own copy
  const std::string stored = Settings()->GetSetting("PCQUOTE/PARAMETERS", "PASSWORD", "");
  // Checks the protection before the content, then that the protected text gives the password
  // back.
  EXPECT_TRUE(ps::IsProtectedText(stored));
  EXPECT_EQ(ps::UnprotectText(stored), kPassword);
}

// Created by its ProgID, as callers outside the library do; the manager does not list it.
TEST_F(PCQuoteTest, CallersCreateItByItsProgId) {
  pa::ClassRegistry registry;
  RegisterManagerClasses(registry);
  auto manager = MakeRef<CManager>();
  // The collection counts from 1.
  for (std::int32_t i = 1; i <= manager->DataSources()->Count(); ++i)
    EXPECT_NE(manager->DataSources()->Item(Variant(i))->Name(), "PCQUOTE");
  // The manager already exists here, so the new source can load its settings without a report.
  const Ref<pa::Object> object = registry.CreateObject("cvdl.CDataSourcePCQuote");
  ASSERT_TRUE(dynamic_cast<CDataSource*>(object.get()));
  EXPECT_EQ(dynamic_cast<CDataSource*>(object.get())->Name(), "PCQUOTE");
}

}  // namespace
}  // namespace cvdl
