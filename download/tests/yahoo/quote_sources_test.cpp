// What the four Yahoo quote sources share: their constants and settings, their sessions, the
// host they ask and how the ticker goes into the request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cvdl/cmanager.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_yahoo.h"
#include "platform/automation/error.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/ui/msgbox.h"
#include "quote_test_support.h"

namespace cvdl::yahoo_test {
namespace {

using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::FixtureServer;
namespace ps = platform::system;

// What is expected of one source. `key` is its name and also finds it in a manager's collection,
// `section` is where its settings are saved, and `class_name` is the name its error reports carry.
struct SourceCase {
  Ref<CDataSource> (*make)();
  const char* key;
  const char* caption;
  std::int32_t price_data_type;
  const char* section;
  const char* class_name;
};

// A plain function for each class, so that its address fits the table and each call gives a fresh
// source.
template <class T>
Ref<CDataSource> Make() {
  return Ref<CDataSource>(MakeRef<T>());
}

// The order counts: the list of request paths in the test of the encoded tickers runs in step with
// it.
const SourceCase kSources[] = {
    {&Make<CDataSourceYahooRealTime>, "YAHOOREALTIME", "Yahoo! Finance (realtime)", 657, "YAHOORT/PARAMETERS",
     "CDataSourceYahooRealTime"},
    {&Make<CDataSourceYahooSnapShot>, "YAHOOSNAPSHOT", "Yahoo! Finance (snapshot)", 657,
     "YAHOOSNAPSHOT/PARAMETERS", "CDataSourceYahooSnapShot"},
    {&Make<CDataSourceYahooECNRealTime>, "YAHOOECN", "Yahoo! Finance (ecn - real time)", 657,
     "YAHOOECN/PARAMETERS", "CDataSourceYahooECNRealTime"},
    {&Make<CDataSourceYahooOptions>, "YAHOOOPTIONS", "Yahoo! Finance (Options)", 66052,
     "YAHOOOPTIONS/PARAMETERS", "CDataSourceYahooOptions"},
};

using QuoteSourcesTest = QuoteSourceTest;

// The name, the description and the data server are fixed in each source: neither a saved setting
// nor an assignment may change them.
TEST_F(QuoteSourcesTest, ConstantsLockedSettingsAndTheTickerParameter) {
  // Saved before any source is made, so that a source which took its values from the settings
  // would show these instead.
  for (const SourceCase& c : kSources) {
    Settings()->SaveSetting(c.section, "DATASERVER", "ELSEWHERE");
    Settings()->SaveSetting(c.section, "NAME", "Saved name");
  }
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.key);
    const Ref<CDataSource> source = c.make();
    EXPECT_EQ(source->Name(), c.key);
    EXPECT_EQ(source->Description(), c.caption);
    EXPECT_EQ(source->PriceDataType(), c.price_data_type);
    const Ref<CParameters> settings = source->Parameters();
    ASSERT_EQ(settings->Count(), 3);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("NAME"))->Value()), c.caption);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DESCRIPTION"))->Value()), c.caption);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), "YAHOO");
    // The assignment is dropped without a report, which the check of Reports at the end confirms.
    settings->Item(Variant("DATASERVER"))->Value(Variant("OTHER"));
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), "YAHOO");
    // The source itself lists no fields; they come with the data of a download.
    EXPECT_EQ(source->DataFields()->Count(), 0);

    const Ref<CSession> session = source->CreateSession();
    Strings names;
    for (const Variant& v : session->Parameters()->NewEnum()->Items())
      names.push_back(dynamic_cast<CParameter*>(v.AsObject())->Name());
    EXPECT_EQ(names, Strings{"TICKER"});
    const Ref<CParameter> ticker = session->Parameters()->Item(Variant("TICKER"));
    EXPECT_EQ(ticker->ParameterType(), cvdlParameterTypeString);
    EXPECT_TRUE(ticker->Editable());
    // The ticker starts out empty, so a caller has to fill it in before Start, as Run does.
    EXPECT_EQ(pa::CStr(ticker->Value()), "");
    EXPECT_EQ(pa::CStr(ticker->DefaultValue()), "");
    EXPECT_EQ(session->DataSource().get(), source.get());

    // The clone must have a parameter collection of its own; a shared one would tie the settings
    // of the two sources together.
    const Ref<CDataSource> clone = source->Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), source.get());
    EXPECT_EQ(clone->Name(), c.key);
    EXPECT_EQ(clone->Parameters()->Count(), 3);
    EXPECT_NE(clone->Parameters().get(), settings.get());
  }
  // Released sources write their built-in values back.
  for (const SourceCase& c : kSources) {
    // The references to the sources, sessions and clones ended with each pass of the loop above,
    // so the values saved at the start must be overwritten by now.
    EXPECT_EQ(Settings()->GetSetting(c.section, "DATASERVER", ""), "YAHOO") << c.key;
    EXPECT_EQ(Settings()->GetSetting(c.section, "NAME", ""), c.caption) << c.key;
  }
  EXPECT_TRUE(Reports().empty());
}

// Search does not throw to its caller: it shows a report and returns an empty text.
TEST_F(QuoteSourcesTest, SearchIsNotImplemented) {
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.key);
    // One answer for each pass, since every source shows a report of its own.
    script_.Answer(platform::ui::vbAbort);
    const Ref<CDataSource> source = c.make();
    EXPECT_EQ(source->Search(source->Parameters().get()), "");
    // Asserted, since back() needs a non-empty list. Reports pile up over the loop, so the newest
    // one belongs to the current source.
    ASSERT_FALSE(Reports().empty());
    EXPECT_NE(Reports().back().find("Error: " + std::to_string(pa::errnum::NotImplemented)),
              std::string::npos);
    EXPECT_NE(Reports().back().find(std::string("cvdl.") + c.class_name + ".CDataSource_Search"),
              std::string::npos);
  }
}

// Whatever the ticker holds, it stays one value of the query.
TEST_F(QuoteSourcesTest, TheTickerIsEncodedIntoEachRequest) {
  // "^" and "-" pass unchanged. Left as it is, "A&m=1" would end the ticker at "A" and add a
  // second parameter m, so "&" and "=" become %26 and %3D, and a blank becomes %20.
  const struct {
    const char* ticker;
    const char* query;
  } tickers[] = {{"^DJI", "^DJI"}, {"BRK-B", "BRK-B"}, {"A&m=1", "A%26m%3D1"}, {"IBM MSFT", "IBM%20MSFT"}};
  // In the order of kSources. No pages are served for these requests, because the test looks only
  // at what was asked for.
  const char* paths[] = {
      "/d/quotes.csv?f=sl1d1t1c1p2ohgvb3b2rt8wj1mepnx&e=.csv&s=", "/q?s=", "/q/ecn?s=", "/q/os?s="};
  for (std::size_t k = 0; k < std::size(kSources); ++k) {
    const Ref<CDataSource> source = kSources[k].make();
    for (const auto& t : tickers) Run(*source, t.ticker);
  }
  Strings expected;
  for (const char* path : paths)
    for (const auto& t : tickers) expected.push_back(std::string(path) + t.query);
  // Four sources times four tickers make 16 targets. Comparing the whole list also catches a
  // repeated, missing or additional request.
  EXPECT_EQ(Targets(), expected);
}

TEST_F(QuoteSourcesTest, ARefusedConnectionReportsDownloadFailureAndAnEmptyResult) {
  // Replaces the host that SetUp pointed at the fixture server; TearDown puts the saved one back.
  SetHost(SourceHost::YahooQuote, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  // The code has its top bit set, so as a signed 32-bit number it is negative and the last event
  // reads "Done -2146697208".
  const std::string failure = "Done " + std::to_string(static_cast<std::int32_t>(0x800C0008u));
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(c.key);
    const Ref<CDataSource> source = c.make();
    const Ref<CSession> session = Run(*source, "IBM");
    ASSERT_GE(recorder_->events.size(), 2u);
    EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
    EXPECT_EQ(recorder_->events.back(), failure);
    EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
    ASSERT_TRUE(session->Data());
    // The options source leaves its result without any items, while the other three still hold a
    // TICKER item with no fields in it.
    if (std::string(c.key) == "YAHOOOPTIONS") {
      EXPECT_EQ(session->Data()->Values()->Count(), 0);
    } else {
      CDataFields* fields = Item(session->Data().get(), "TICKER");
      ASSERT_TRUE(fields);
      EXPECT_EQ(fields->Count(), 0);
    }
  }
  // The failure reaches the caller through Done and the session's error, with no message box on
  // the way.
  EXPECT_TRUE(Reports().empty());
}

// The options source counts its pages from the opened Internet session, the others from the
// connection; both come before any progress.
TEST_F(QuoteSourcesTest, EveryDownloadStartsReportsProgressAndEnds) {
  // Pages without any quote data: finding nothing is not an error, so both downloads still end
  // with "Done 0".
  server_.Serve("/q?s=IBM", Reply("<html><body>nothing</body></html>"));
  server_.Serve("/q/os?s=IBM", Reply("<html><body>nothing</body></html>"));
  for (const Ref<CDataSource>& source : {Make<CDataSourceYahooSnapShot>(), Make<CDataSourceYahooOptions>()}) {
    SCOPED_TRACE(source->Name());
    Run(*source, "IBM");
    // Start, at least one Progress, DataReady and Done make four events, and the guard also covers
    // the indexes used below.
    ASSERT_GE(recorder_->events.size(), 4u);
    EXPECT_EQ(recorder_->events.front(), "Start");
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the event open.
    EXPECT_EQ(recorder_->events[1].rfind("Progress ", 0), 0u);
    EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
    EXPECT_EQ(recorder_->events.back(), "Done 0");
    // Run names the session as the expected caller, so the events must come from it and not from
    // another object.
    EXPECT_EQ(recorder_->foreign_callers, 0);
  }
}

// A user points the quote sources elsewhere through the registry; each new manager applies the
// value, and without it (or with it empty) they go back to the finance host.
TEST_F(QuoteSourcesTest, TheYahooQuoteHostValueRedirectsTheQuoteSources) {
  server_.Serve("/q?s=IBM", Reply("<html></html>"));
  // An ASSERT in here leaves only the lambda. If the value cannot be written, the test is marked
  // as failed but runs on.
  auto set_host = [](const std::string& host) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
              ps::ERROR_SUCCESS);
    ASSERT_EQ(ps::RegWriteString(key, "YahooQuoteHost", host, ps::REG_SZ), ps::ERROR_SUCCESS);
    ps::RegCloseKey(key);
  };
  // The managers keep their settings file on drive C, here a folder of the test's own.
  std::filesystem::create_directories(dir_ / "c");
  // The drive has to be redirected before the first manager is made, so that its settings file
  // lands in the test's folder.
  ps::SetDriveRoot('C', (dir_ / "c").string());
  // SetUp has already pointed the quote host at the server. Moving it away first means that the
  // check below can pass only if the manager applied the registry value.
  SetHost(SourceHost::YahooQuote, "elsewhere.invalid");
  set_host(server_.HostWithPort());
  {
    auto manager = MakeRef<CManager>();
    EXPECT_EQ(HostOf(SourceHost::YahooQuote), server_.HostWithPort());
    // The source is taken from the manager itself, which proves that the redirect reaches the
    // sources it hands out.
    const Ref<CSession> session = manager->DataSources()->Item(Variant("YAHOOSNAPSHOT"))->CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant("IBM"));
    session->Start();
    EXPECT_EQ(Targets(), Strings{"/q?s=IBM"});
  }
  set_host("");
  // Making the manager is enough to apply the value; this one is released again at the end of the
  // statement.
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::YahooQuote), DefaultHost(SourceHost::YahooQuote));
  // Redirects once more before the value is deleted. Otherwise the default host would still be set
  // from the step before, and the last check would prove nothing.
  set_host(server_.HostWithPort());
  MakeRef<CManager>();
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
  MakeRef<CManager>();
  EXPECT_EQ(HostOf(SourceHost::YahooQuote), DefaultHost(SourceHost::YahooQuote));
  // TearDown deletes the test's folder, so drive C must no longer lead there.
  ps::SetDriveRoot('C', "");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl::yahoo_test
