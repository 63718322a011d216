/*
 * Drives the four INO data sources against a local server that hands out recorded or made-up HTML
 * pages. Run takes the path of a real download: create a session, fill its parameters, attach a
 * recorder and start; the tests then look at the requested target, the order of the events and the
 * resulting fields. Other tests give a page straight to ParsePage and need no server. The readers
 * find their data by the position of a table, so the tables before it matter as much as its rows.
 * Reports lists the errors shown to the user; an empty list means that none was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_ino.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/dates.h"
#include "platform/system/message_loop.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace fs = std::filesystem;
namespace pa = platform::automation;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::FixtureReply;
using platform::net::testing::FixtureServer;
using test_support::RecordingProgress;
using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// A recorded page of the quote service.
std::string Page(const char* name) { return test_support::ReadFile(fs::path(INO_FIXTURES) / name); }

// `count` tables that no reader looks into.
std::string Filler(int count) {
  // Position is all that counts here: Filler(28) makes the next table the 29th. Each filler still
  // has one cell with text, so a reader that picks the wrong table gives a visible result.
  std::string text;
  for (int i = 0; i < count; ++i) text += "<TABLE><TR><TD>filler</TD></TR></TABLE>\n";
  return text;
}

FixtureReply Html(std::string body) {
  FixtureReply reply;
  reply.body = std::move(body);
  reply.content_type = "text/html";
  return reply;
}

// Gives null for missing data, for an unknown key and for an item that is not a field collection,
// so tests can assert on the result. The pointer holds no reference of its own: the data or its
// session must stay alive while it is used.
CDataFields* Item(CData* data, const char* key) {
  if (!data || !data->Values()->Exists(Variant(key))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(Variant(key))->Value().AsObject());
}

// Fields are numbered from 1, and the order is the one in which they were added. Null fields give
// an empty list.
Strings Names(CDataFields* fields) {
  Strings names;
  for (std::int32_t i = 1; fields && i <= fields->Count(); ++i)
    names.push_back(fields->Item(Variant(i))->Name());
  return names;
}

// The elements of a column field as texts (texts, numbers and dates by their regional text).
Strings Texts(CDataFields* fields, const char* name) {
  Strings out;
  // The value is kept in a local because the loop walks the array inside it; chained onto the call
  // in the loop header, the temporary would be gone before the first element is read.
  const Variant data = fields->Item(Variant(name))->Data();
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CStr(v));
  return out;
}

// Reads a column like Texts, but as numbers, so a date column can be compared with date serials
// and an empty date shows as 0.
Numbers Values(CDataFields* fields, const char* name) {
  Numbers out;
  const Variant data = fields->Item(Variant(name))->Data();
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CDbl(v));
  return out;
}

class InoSourceTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    // The base class goes first, since the settings used below belong to the library it sets up.
    // The settings file lies in a new folder, so a test neither reads nor changes values that
    // another one has saved.
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("ino-");
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
    saved_host_ = HostOf(SourceHost::InoQuote);
    SetHost(SourceHost::InoQuote, server_.HostWithPort());
  }
  void TearDown() override {
    // The host is put back first and the folder is removed last, after the library that keeps its
    // settings file there has been torn down.
    SetHost(SourceHost::InoQuote, saved_host_);
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    fs::remove_all(dir_);
  }

  // One download of `source` with the request values given; the events reach `recorder_`.
  Ref<CSession> Run(CDataSource& source, std::initializer_list<std::pair<const char*, const char*>> values) {
    Ref<CSession> session = source.CreateSession();
    for (const auto& [name, value] : values)
      session->Parameters()->Item(Variant(name))->Value(Variant(value));
    // A new recorder for each run means that events holds just the latest download. The fixture
    // keeps a reference, so the recorder is still there when the test reads it.
    recorder_ = MakeRef<RecordingProgress>();
    // Set before Start, so that events arriving with any other session as their caller are counted
    // in foreign_callers.
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    // Start returns when the download is over; the tests read events and data straight after it
    // without waiting.
    session->Start();
    return session;
  }
  std::string LastTarget() const {
    const auto requests = server_.Requests();
    // A placeholder instead of an error: a test that expected a request then fails with a readable
    // difference.
    return requests.empty() ? "<none>" : requests.back().target;
  }

  FixtureServer server_;
  Ref<RecordingProgress> recorder_;
  fs::path dir_;
  std::string saved_host_;
};

// --- the common frame -------------------------------------------------------------------

TEST_F(InoSourceTest, ADownloadReportsStartProgressDataReadyAndDone) {
  server_.Serve("/chart/?s=NYMEX_CL", Html(Page("chart_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOSnapShot>();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  // Start, at least one progress event, DataReady and Done make four. The checks on the last three
  // count from the end, because the number of progress events depends on the length of the page.
  ASSERT_GE(recorder_->events.size(), 4u);
  EXPECT_EQ(recorder_->events.front(), "Start");
  EXPECT_EQ(recorder_->events[recorder_->events.size() - 3], "Progress 100");
  EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  EXPECT_TRUE(Item(session->Data().get(), "TICKER"));
  EXPECT_TRUE(Reports().empty());
}

// Without a length every report says 100; with one, the first block of a long page less.
TEST_F(InoSourceTest, ProgressIsAShareOfTheAnnouncedLengthOrFull) {
  FixtureReply chunked = Html(Page("options_NYMEX_CL.html"));
  chunked.chunked = true;
  chunked.chunk_size = 512;
  // The same page is served under two tickers, once in chunks without a length and once with one,
  // so any difference in the progress values comes from the length alone.
  server_.Serve("/options/?s=NYMEX_CL", chunked);
  server_.Serve("/options/?s=NYMEX_LONG", Html(Page("options_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOOptions>();
  Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  int progress = 0;
  for (const std::string& event : recorder_->events)
    if (event.rfind("Progress", 0) == 0) {
      ++progress;
      EXPECT_EQ(event, "Progress 100");
    }
  EXPECT_GE(progress, 1);
  Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "LONG"}});
  ASSERT_GE(recorder_->events.size(), 2u);
  // Event 0 is Start, so event 1 is the first progress report. The page must be longer than one
  // read for that report to stay below 100.
  EXPECT_EQ(recorder_->events[1].rfind("Progress ", 0), 0u);
  EXPECT_NE(recorder_->events[1], "Progress 100");
}

TEST_F(InoSourceTest, ARefusedConnectionStartsThenFailsWithAnEmptyResult) {
  SetHost(SourceHost::InoQuote, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  // Only EXCHANGE is filled in below, because it is the one request parameter that all four
  // sources have.
  const Ref<CDataSource> sources[] = {MakeRef<CDataSourceINOSnapShot>(), MakeRef<CDataSourceINOOptions>(),
                                      MakeRef<CDataSourceINOFuturesList>(),
                                      MakeRef<CDataSourceINOExchanges>()};
  for (const Ref<CDataSource>& source : sources) {
    SCOPED_TRACE(source->Name());
    const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}});
    // No progress is reported, but DataReady still comes before Done. The error code 0x800C0008 is
    // written as a signed number, which gives "Done -2146697208".
    EXPECT_EQ(recorder_->events, (Strings{"Start", "DataReady",
                                          "Done " + std::to_string(static_cast<std::int32_t>(0x800C0008u))}));
    EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
    // After a failed connection the session holds a result without items, whereas a server error
    // page leaves no result at all. Callers must be ready for both.
    ASSERT_TRUE(session->Data());
    EXPECT_EQ(session->Data()->Values()->Count(), 0);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InoSourceTest, AnInternalServerErrorPageGivesDone500AndNoData) {
  // Neither reply sets a status, so the 500 comes from the words in the page. The two pages differ
  // in letter case and markup, and both have to be recognised.
  server_.Serve("/chart/?s=NYMEX_CL", Html("<HTML><BODY><H1>internal server error</H1></BODY></HTML>"));
  server_.Serve("/options/?s=NYMEX_CL", Html("<HTML><BODY>Internal Server Error</BODY></HTML>"));
  const Ref<CDataSource> sources[] = {MakeRef<CDataSourceINOSnapShot>(), MakeRef<CDataSourceINOOptions>()};
  for (const Ref<CDataSource>& source : sources) {
    SCOPED_TRACE(source->Name());
    const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
    ASSERT_GE(recorder_->events.size(), 2u);
    EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
    EXPECT_EQ(recorder_->events.back(), "Done 500");
    EXPECT_EQ(session->Error().ErrorDescription,
              "An internal server error occurred. Please try again later.");
    EXPECT_FALSE(session->Data());
  }
}

TEST_F(InoSourceTest, AbortOutsideADownloadDoesNotHoldBackTheNext) {
  server_.Serve("/chart/?s=NYMEX_CL", Html(Page("chart_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOSnapShot>();
  // No download is running, so the call must not leave a mark that would end the next one early.
  source->Abort();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_TRUE(Item(session->Data().get(), "TICKER"));
}

TEST_F(InoSourceTest, SearchIsNotImplemented) {
  // The error is reported in a message box, and the scripted answer stands in for the user's
  // click. Search then returns an empty text instead of raising.
  script_.Answer(platform::ui::vbAbort);
  auto snapshot = MakeRef<CDataSourceINOSnapShot>();
  EXPECT_EQ(snapshot->Search(snapshot->Parameters().get()), "");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Error: " + std::to_string(pa::errnum::NotImplemented)), std::string::npos);
  EXPECT_NE(Reports()[0].find("cvdl.CDataSourceINOSnapShot.CDataSource_Search"), std::string::npos);

  // The futures list raises its component failure to the caller, untraced.
  auto futures = MakeRef<CDataSourceINOFuturesList>();
  try {
    futures->Search(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const pa::Error& error) {
    EXPECT_EQ(error.Number(), static_cast<std::int32_t>(0x80040064u));
    EXPECT_EQ(error.Description(), "CDataSourceINOFuturesList component failure");
    EXPECT_EQ(error.Source(), "cvdl.CDataSourceINOFuturesList.CDataSource_Search");
  }
  try {
    futures->Download(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const pa::Error& error) {
    EXPECT_EQ(error.Number(), static_cast<std::int32_t>(0x80040064u));
    EXPECT_EQ(error.Source(), "cvdl.CDataSourceINOFuturesList.CDataSource_Download");
  }
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(InoSourceTest, FixedSettingsAndRequestParameters) {
  for (const char* section : {"INOEXCHANGES/PARAMETERS", "INOOPTIONS/PARAMETERS", "INOSNAPSHOT/PARAMETERS",
                              "INOFUTURESLIST/PARAMETERS"}) {
    // Values saved earlier must not win over the fixed ones, so they are stored for every source
    // before any of them is created.
    Settings()->SaveSetting(section, "NAME", "Saved name");
    Settings()->SaveSetting(section, "DATASERVER", "ELSEWHERE");
  }
  const struct {
    Ref<CDataSource> source;
    const char* caption;
    std::int32_t price_data_type;
    Strings request;
    std::int32_t exchanges;
    const char* first_exchange;
  } cases[] = {
      {MakeRef<CDataSourceINOExchanges>(), "INO Exchanges", 66052, {"EXCHANGE"}, 28, "CURRENCIES"},
      {MakeRef<CDataSourceINOOptions>(), "INO Options", 66052, {"EXCHANGE", "TICKER"}, 8, "CBOT"},
      {MakeRef<CDataSourceINOSnapShot>(), "INO Snapshot price", 659, {"EXCHANGE", "TICKER"}, 12, "CBOT"},
      {MakeRef<CDataSourceINOFuturesList>(), "INO Futures list", 576, {"EXCHANGE", "TICKER"}, 6, "CBOT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.source->Description(), c.caption);
    EXPECT_EQ(c.source->PriceDataType(), c.price_data_type);
    const Ref<CParameters> settings = c.source->Parameters();
    EXPECT_EQ(pa::CStr(settings->Item(Variant("NAME"))->Value()), c.caption);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DESCRIPTION"))->Value()), c.caption);
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), "INO");
    // The assignment raises nothing but has no effect: the next read gives "INO" again.
    settings->Item(Variant("DATASERVER"))->Value(Variant("OTHER"));
    EXPECT_EQ(pa::CStr(settings->Item(Variant("DATASERVER"))->Value()), "INO");
    const Ref<CDataFields> fields = c.source->DataFields();
    EXPECT_EQ(fields->Count(), 0);
    // Each call returns a new, empty collection, so adding to one does not change the source. The
    // first is still held in fields, so the addresses cannot be equal by chance.
    EXPECT_NE(c.source->DataFields().get(), fields.get());

    const Ref<CSession> session = c.source->CreateSession();
    Strings names;
    for (const Variant& v : session->Parameters()->NewEnum()->Items())
      names.push_back(dynamic_cast<CParameter*>(v.AsObject())->Name());
    EXPECT_EQ(names, c.request);
    const Ref<CParameter> exchange = session->Parameters()->Item(Variant("EXCHANGE"));
    EXPECT_EQ(exchange->ParameterType(), cvdlParameterTypeList);
    EXPECT_TRUE(exchange->Editable());
    EXPECT_EQ(pa::CStr(exchange->Value()), "");
    const Variant available = exchange->AvailableValues();
    // The number of elements is worked out from both bounds, so bounds of 0 and 27 give 28.
    EXPECT_EQ(pa::UBound(available) - pa::LBound(available) + 1, c.exchanges);
    EXPECT_EQ(pa::CStr(available.Array().Get(0)), c.first_exchange);
  }
}

// --- the snapshot --------------------------------------------------------------------------

TEST_F(InoSourceTest, SnapshotFieldsComeFromTheFirstTwoTablesInPageOrder) {
  server_.Serve("/chart/?s=NYMEX_CL", Html(Page("chart_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOSnapShot>();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  EXPECT_EQ(LastTarget(), "/chart/?s=NYMEX_CL");
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  // "bid" stands in the third table; the commented-out table is not read.
  EXPECT_EQ(Names(fields), (Strings{"last trade", "open", "change", "Change%", "volume", "expiration",
                                    "settle time", "high", "low"}));
  // The label decides the type of a field: the volume is a whole number, an expiration a date, the
  // settle time stays text and the prices are decimals. Both the declared type and that of the
  // stored value are checked, since they are set separately.
  const struct {
    const char* name;
    std::int32_t type;
    pa::VarType var_type;
    const char* text;
  } expected[] = {
      {"last trade", cvdlDataTypeDecimal, pa::VarType::Double, "61.05"},
      {"open", cvdlDataTypeDecimal, pa::VarType::Double, "60.5"},
      {"change", cvdlDataTypeDecimal, pa::VarType::Double, "0.52"},
      {"Change%", cvdlDataTypeDecimal, pa::VarType::Double, "1.23"},
      {"volume", cvdlDataTypeLong, pa::VarType::Long, "1234"},
      {"expiration", cvdlDataTypeDate, pa::VarType::Date, "12:00:00 AM"},
      {"settle time", cvdlDataTypeString, pa::VarType::String, "14:30"},
      {"high", cvdlDataTypeDecimal, pa::VarType::Double, "61.2"},
      {"low", cvdlDataTypeDecimal, pa::VarType::Double, "60.1"},
  };
  for (const auto& e : expected) {
    // The expiration's text is a time alone, which is how the zero date is written; here the field
    // has its type but no actual day.
    const Ref<CDataField> field = fields->Item(Variant(e.name));
    ASSERT_TRUE(field) << e.name;
    EXPECT_EQ(field->DataType(), e.type) << e.name;
    EXPECT_EQ(field->Data().Type(), e.var_type) << e.name;
    EXPECT_EQ(pa::CStr(field->Data()), e.text) << e.name;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InoSourceTest, ARepeatedSnapshotLabelIsReportedAndTheFirstKept) {
  auto source = MakeRef<CDataSourceINOSnapShot>();
  // Adding the second field under the same key raises error 457, which is shown to the user; the
  // scripted answer closes the box.
  script_.Answer(platform::ui::vbAbort);
  const Ref<CData> data = source->ParsePage(
      "<HTML>\n<TABLE><TR><TD>Open</TD><TD>1.5</TD><TD>open</TD><TD>2.5</TD></TR></TABLE></HTML>");
  CDataFields* fields = Item(data.get(), "TICKER");
  ASSERT_TRUE(fields);
  // "Open" and "open" both become the key "open". The first value, 1.5, stays, and 2.5 is lost
  // with the error.
  EXPECT_EQ(Names(fields), Strings{"open"});
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("open"))->Data()), 1.5);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Error: 457"), std::string::npos);
}

TEST_F(InoSourceTest, SnapshotPagesWithoutLabelsGiveAnEmptyResult) {
  auto source = MakeRef<CDataSourceINOSnapShot>();
  // The only known label stands in the third table, and the snapshot stops after the second.
  const std::string third_only =
      "<HTML><BODY><TABLE><TR><TD>x</TD></TR></TABLE><TABLE><TR><TD>y</TD><TD>1</TD></TR>"
      "</TABLE><TABLE><TR><TD>Last Trade</TD><TD>1</TD></TR></TABLE></HTML>";
  // An empty reply, a page without tables and a label out of reach all give a result object
  // without items, not null, so callers may ask for its count without a check.
  for (const std::string& page : {std::string(), std::string("<BODY>Last Trade</BODY>"), third_only}) {
    const Ref<CData> data = source->ParsePage(page);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Values()->Count(), 0) << page;
  }
}

// --- the futures list --------------------------------------------------------------------

TEST_F(InoSourceTest, FuturesListReadsThe29thTable) {
  server_.Serve("/exchanges/?r=NYMEX_CL", Html(Page("exchanges_r_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOFuturesList>();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  EXPECT_EQ(LastTarget(), "/exchanges/?r=NYMEX_CL");
  EXPECT_EQ(recorder_->events.front(), "Start");
  CDataFields* futures = Item(session->Data().get(), "FUTURES");
  ASSERT_TRUE(futures);
  EXPECT_EQ(Names(futures),
            (Strings{"Market", "Expiration", "Open", "High", "Low", "Last", "Change", "Pct%", "Time"}));
  // The heading (open in lower case), the notice and the blank row fall away; the group row stays.
  EXPECT_EQ(Texts(futures, "Market"), (Strings{"Crude Oil", "CLZ6", "CLF7"}));
  // An apostrophe is put in front of each expiration, even a missing one, so the group row gives
  // "'" and not an empty text.
  EXPECT_EQ(Texts(futures, "Expiration"), (Strings{"'", "'Dec 06", "'Jan 07"}));
  // All columns have one element per row that is kept. A cell without a number gives 0, so the
  // group row "Crude Oil" cannot be told from a quote of zero by its prices.
  EXPECT_EQ(Values(futures, "Open"), (Numbers{0, 1.25, 0}));
  EXPECT_EQ(Values(futures, "Change"), (Numbers{0, 0.52, -0.10}));
  EXPECT_EQ(Values(futures, "Pct%"), (Numbers{0, -0.45, -0.16}));
  EXPECT_EQ(Texts(futures, "Time"), (Strings{"", "14:30", "14:31"}));
  EXPECT_EQ(futures->Item(Variant("Open"))->DataType(), cvdlDataTypeDecimal);
  EXPECT_EQ(futures->Item(Variant("Expiration"))->DataType(), cvdlDataTypeString);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InoSourceTest, FuturesListEmptyValuesAndTableCounts) {
  auto source = MakeRef<CDataSourceINOFuturesList>();
  // With no parameters set, only the underscore that joins exchange and ticker is left in the
  // address. Nothing is served there, so the reader gets the server's 404 page.
  const Ref<CSession> session = Run(*source, {});
  EXPECT_EQ(LastTarget(), "/exchanges/?r=_");
  EXPECT_EQ(session->Data()->Values()->Count(), 0);  // the not-found page has no "<HTML>"

  const std::string page = Page("exchanges_r_NYMEX_CL.html");
  std::string fewer = page;
  // The length to erase runs from the start of the tag through its line break. With the tag at 100
  // and the break at 160 that is 160 + 1 - 100 = 61 characters, one whole line and with it one
  // table.
  fewer.erase(fewer.find("<TABLE WIDTH"),
              fewer.find('\n', fewer.find("<TABLE WIDTH")) + 1 - fewer.find("<TABLE WIDTH"));
  EXPECT_EQ(source->ParsePage(fewer)->Values()->Count(), 0);  // 28 tables
  // The untouched page is read again, to show that the missing table alone caused the empty result
  // above.
  EXPECT_TRUE(Item(source->ParsePage(page).get(), "FUTURES"));

  // Every row dropped: one element per field all the same.
  const std::string dropped =
      "<HTML>" + Filler(28) +
      "<TABLE><TR><TD>Market</TD><TD>Open</TD></TR><TR><TD>All quotes are delayed</TD></TR>"
      "<TR><TD> </TD></TR></TABLE></HTML>";
  // The heading, the notice and the blank row all fall away, leaving nothing to store. The arrays
  // still have one element, so a reader of the result must not take one element as proof of a
  // quote.
  const Ref<CData> data = source->ParsePage(dropped);
  CDataFields* fields = Item(data.get(), "FUTURES");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Texts(fields, "Market"), Strings{""});
  EXPECT_EQ(Texts(fields, "Expiration"), Strings{"'"});
  for (const char* name : {"Open", "High", "Low", "Last", "Change", "Pct%"})
    EXPECT_EQ(Values(fields, name), Numbers{0});
  EXPECT_EQ(Texts(fields, "Time"), Strings{""});
}

// --- the options chain ------------------------------------------------------------------------

TEST_F(InoSourceTest, OptionChainTitleValuesCallsAndPuts) {
  server_.Serve("/options/?s=NYMEX_CL", Html(Page("options_NYMEX_CL.html")));
  auto source = MakeRef<CDataSourceINOOptions>();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "NYMEX"}, {"TICKER", "CL"}});
  EXPECT_EQ(LastTarget(), "/options/?s=NYMEX_CL");
  CData* data = session->Data().get();
  CDataFields* symbol = Item(data, "SYMBOL");
  ASSERT_TRUE(symbol);
  EXPECT_EQ(Names(symbol),
            (Strings{"SYMBOL", "LASTUPDATE", "HIGH", "LOW", "CHANGE", "OPENINT", "LAST", "VOLUME"}));
  EXPECT_EQ(pa::CStr(symbol->Item(Variant("SYMBOL"))->Data()), "NYMEX:CL");
  // The blank in front of the date comes from the page and is kept, so a caller that converts or
  // compares this text has to allow for it.
  EXPECT_EQ(pa::CStr(symbol->Item(Variant("LASTUPDATE"))->Data()), " 12/15/2006 14:30");
  EXPECT_EQ(pa::CDbl(symbol->Item(Variant("CHANGE"))->Data()), 0.52);
  EXPECT_EQ(pa::CDbl(symbol->Item(Variant("OPENINT"))->Data()), 250100);
  EXPECT_EQ(symbol->Item(Variant("VOLUME"))->Data().Type(), pa::VarType::Long);
  EXPECT_EQ(pa::CLng(symbol->Item(Variant("VOLUME"))->Data()), 98765);

  // The header's cell k feeds column k + 2; the expiry and strike follow each side's symbol.
  CDataFields* calls = Item(data, "CALLS");
  CDataFields* puts = Item(data, "PUTS");
  ASSERT_TRUE(calls && puts);
  // The two sides list their columns in different orders, since each follows its own part of the
  // header. Fields should be looked up by name and not by position.
  EXPECT_EQ(Names(calls), (Strings{"LAST", "CHANGE", "SYMBOL", "EXPIRATION", "STRIKE", "VOLUME", "OPENINT"}));
  EXPECT_EQ(Names(puts), (Strings{"OPENINT", "VOLUME", "CHANGE", "SYMBOL", "EXPIRATION", "STRIKE", "LAST"}));
  // All three rows, the last one before a CR LF and "</TABLE>"; the blank row gives 0, "" and
  // the zero date.
  EXPECT_EQ(Texts(calls, "SYMBOL"), (Strings{"CLZ6C6000", "", " CLF7C6250 "}));
  EXPECT_EQ(Texts(puts, "SYMBOL"), (Strings{"CLZ6P6000", "", "CLF7P6250"}));
  // The contracts' months: December 2006 (CLZ6) and January 2007 (CLF7), each from its 1st,
  // not the current year's days.
  const Numbers expiry = {rt::DateSerial(2006, 12, 1), 0, rt::DateSerial(2007, 1, 1)};
  EXPECT_EQ(Values(calls, "EXPIRATION"), expiry);
  EXPECT_EQ(Values(puts, "EXPIRATION"), expiry);
  // The element type is checked on its own, because reading the column as numbers would also pass
  // for plain doubles.
  EXPECT_EQ(calls->Item(Variant("EXPIRATION"))->Data().Array().ElementType(), pa::VarType::Date);
  EXPECT_EQ(Values(calls, "STRIKE"), (Numbers{60, 0, 62.5}));
  EXPECT_EQ(Values(puts, "STRIKE"), (Numbers{60, 0, 62.5}));
  // The third call has no last price and gives 0, the same as the blank row; a zero here can mean
  // "no trade" as well as a missing cell.
  EXPECT_EQ(Values(calls, "LAST"), (Numbers{1.25, 0, 0}));
  EXPECT_EQ(Values(puts, "LAST"), (Numbers{0.20, 0, 1.10}));
  EXPECT_EQ(Values(calls, "CHANGE"), (Numbers{0.10, 0, -0.20}));
  EXPECT_EQ(Values(calls, "VOLUME"), (Numbers{12, 0, 7}));  // 12.5 to the even 12
  EXPECT_EQ(Values(puts, "VOLUME"), (Numbers{14, 0, 3}));   // 13.5 to the even 14
  EXPECT_EQ(calls->Item(Variant("VOLUME"))->Data().Array().ElementType(), pa::VarType::Long);
  EXPECT_EQ(Values(calls, "OPENINT"), (Numbers{100, 0, 40}));
  EXPECT_EQ(Values(puts, "OPENINT"), (Numbers{200, 0, 50}));
  EXPECT_TRUE(Reports().empty());
}

TEST(InoOptions, SlotsPerSide) {
  // The expected values fit n / 2 + 1 with halves rounded to the even number: 11 gives 6.5 and so
  // 6, while 13 gives 7.5 and so 8. Rounding halves up would give 7 for 11.
  const std::int32_t expected[][2] = {{10, 6}, {11, 6}, {12, 7}, {13, 8}};
  for (const auto& c : expected) EXPECT_EQ(CDataSourceINOOptions::SlotsPerSide(c[0]), c[1]) << c[0];
}

// A chain page of `tables` tables (the last one the chain, `header` and `rows` its rows).
std::string ChainPage(int tables, const std::string& header, const std::string& rows) {
  // The fillers take all places but the last, so tables = 38 puts the chain at place 38. The
  // "Options" row comes first because the header is expected below a title row.
  return "<HTML>" + Filler(tables - 1) + "<TABLE><TR><TD>Options</TD></TR>" + header + rows +
         "</TABLE></HTML>";
}

TEST_F(InoSourceTest, OptionPagesWithoutAChain) {
  auto source = MakeRef<CDataSourceINOOptions>();
  // Both are valid for a chain, so each case fails for just the one thing its label names.
  const std::string header = "<TR><TD>Symbol</TD><TD>Last</TD></TR>";
  const std::string row = "<TR><TD>Dec 06</TD><TD>60</TD><TD>S</TD><TD>1</TD></TR>";
  const struct {
    std::string page;
    const char* what;
  } cases[] = {
      {"Last Update: now<br>" + ChainPage(37, header, row), "37 tables"},
      {ChainPage(38, header, ""), "no data rows"},
      {ChainPage(38, "<TR><TH>Symbol</TH></TR>", row), "a header without cells"},
      {"", "an empty reply"},
  };
  for (const auto& c : cases) {
    // The first case also carries an update text, yet it gives no title item either: without the
    // chain the whole result stays empty.
    const Ref<CData> data = source->ParsePage(c.page, "NYMEX", "CL");
    ASSERT_TRUE(data) << c.what;
    EXPECT_EQ(data->Values()->Count(), 0) << c.what;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InoSourceTest, OptionSidesFollowTheHeader) {
  auto source = MakeRef<CDataSourceINOOptions>();
  // Calls only: the puts get no item. No title values: the one blank title record.
  const std::string page =
      ChainPage(38, "<TR><TD>Symbol</TD><TD>Bid</TD><TD> Ask </TD></TR>",
                "<TR><TD>Dec 06</TD><TD>60</TD><TD>S1</TD><TD>1.5</TD><TD>2</TD></TR>"
                "<TR><TD>Dec 06</TD><TD>65</TD><TD>S2</TD><TD>bad</TD><TD>3</TD></TR>\r\n  ");
  // The line break and blanks after the last row must not cost that row, so both strikes have to
  // come out.
  const Ref<CData> data = source->ParsePage(page, "NYMEX", "CL");
  CDataFields* calls = Item(data.get(), "CALLS");
  ASSERT_TRUE(calls);
  EXPECT_FALSE(Item(data.get(), "PUTS"));
  // A heading cell is matched without trimming, so the column under " Ask " is dropped, although
  // its cells hold numbers.
  EXPECT_EQ(Names(calls), (Strings{"SYMBOL", "EXPIRATION", "STRIKE", "BID"}));  // " Ask " matches nothing
  // The header's second cell feeds the fourth cell of a row, after expiry and strike. "1.5" is
  // read as a number, and "bad" becomes 0 without a report.
  EXPECT_EQ(Values(calls, "BID"), (Numbers{1.5, 0}));
  // With no title values on the page the item still exists, holding one field with an empty name;
  // its presence does not mean that a quote was found.
  EXPECT_EQ(Names(Item(data.get(), "SYMBOL")), Strings{""});
  EXPECT_TRUE(Reports().empty());
}

// --- the exchanges ----------------------------------------------------------------------------

TEST_F(InoSourceTest, AnExchangeReadsThe30thTableAfterItsFirstTwoRows) {
  server_.Serve("/exchanges/?e=CBOT", Html(Page("exchanges_e_CBOT.html")));
  auto source = MakeRef<CDataSourceINOExchanges>();
  // The value names an exchange, so the address uses "e="; a category such as GRAINS uses "c=" and
  // another table.
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "CBOT"}});
  EXPECT_EQ(LastTarget(), "/exchanges/?e=CBOT");
  CData* data = session->Data().get();
  CDataFields* ticker = Item(data, "TICKER");
  ASSERT_TRUE(ticker);
  // The title belongs to the chosen value, not to the page: a later test reads this same page
  // under other values and gets other titles.
  EXPECT_EQ(pa::CStr(ticker->Item(Variant("NAMEEXCHANGE"))->Data()), "Chicago Board of Trade (CBOT)");
  EXPECT_EQ(ticker->Item(Variant("NAMEEXCHANGE"))->DataType(), 0);
  CDataFields* quotes = Item(data, "EXPIRATION");
  ASSERT_TRUE(quotes);
  EXPECT_EQ(Names(quotes),
            (Strings{"MARKET", "EXPIRATION", "OPEN", "HIGH", "LOW", "LAST", "CHANGE", "PCT", "TIME"}));
  // The exchange row, a one-cell heading, a quote, nine cells with a blank second one, eight cells.
  EXPECT_EQ(Texts(quotes, "MARKET"),
            (Strings{"Chicago Board of Trade CBOT:", "Grains", "Corn", "Oats", "Eight"}));
  // The apostrophe is added to real quotes only. The futures list differs: there a missing
  // expiration gives "'" and not an empty text.
  EXPECT_EQ(Texts(quotes, "EXPIRATION"), (Strings{"", "", "'Dec 08", "", ""}));
  EXPECT_EQ(Values(quotes, "OPEN"), (Numbers{0, 0, 3.70, 0, 0}));
  EXPECT_EQ(Values(quotes, "CHANGE"), (Numbers{0, 0, 0.02, 0, 0}));
  EXPECT_EQ(Values(quotes, "PCT"), (Numbers{0, 0, -0.45, 0, 0}));
  EXPECT_EQ(Texts(quotes, "TIME"), (Strings{"", "", "14:15", "", ""}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InoSourceTest, ACategoryReadsThe29thTable) {
  server_.Serve("/exchanges/?c=GRAINS", Html(Page("exchanges_c_GRAINS.html")));
  auto source = MakeRef<CDataSourceINOExchanges>();
  const Ref<CSession> session = Run(*source, {{"EXCHANGE", "GRAINS"}});
  EXPECT_EQ(LastTarget(), "/exchanges/?c=GRAINS");
  EXPECT_EQ(pa::CStr(Item(session->Data().get(), "TICKER")->Item(Variant("NAMEEXCHANGE"))->Data()),
            "Grains and Oilseeds");
  CDataFields* quotes = Item(session->Data().get(), "EXPIRATION");
  ASSERT_TRUE(quotes);
  // A category has its quotes in the 29th table, one before that of an exchange, and a wrong
  // choice of address would also mean reading the wrong table.
  EXPECT_EQ(Texts(quotes, "MARKET"), Strings{"Wheat"});
  EXPECT_EQ(Values(quotes, "PCT"), Numbers{1.04});
}

TEST_F(InoSourceTest, TheValueChoosesPathTitleAndSecondField) {
  // Registered without a query, this one page answers every request below, so the differences
  // between the cases come from the value alone.
  server_.Serve("/exchanges/", Html(Page("exchanges_e_CBOT.html")));
  auto source = MakeRef<CDataSourceINOExchanges>();
  // Values sent with "e=" read the 30th table after its first two rows; those with "c=" read the
  // 29th, which on this page holds "filler 29". "cbot" finds its title in any letter case and goes
  // out as typed, but its first market keeps the markup that the value CBOT, on the same page,
  // loses.
  const struct {
    const char* value;
    const char* target;
    const char* title;
    const char* second;
    const char* first_market;
  } cases[] = {
      {"cbot", "/exchanges/?e=cbot", "Chicago Board of Trade (CBOT)", "EXPIRATION",
       "<B>Chicago Board of Trade CBOT:</B> all markets"},
      {"FOREX", "/exchanges/?e=FOREX", "Realtime Foreign Exchange (FOREX)", "NAME",
       "<B>Chicago Board of Trade CBOT:</B> all markets"},
      {"OTHER", "/exchanges/?c=OTHER", "Other Asian Currencies", "Name", "filler 29"},
      {"REAL", "/exchanges/?c=REAL", "", "NAME", "filler 29"},
      {"XYZ", "/exchanges/?c=XYZ", "", "NAME", "filler 29"},
      {"", "/exchanges/?c=", "", "NAME", "filler 29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Ref<CSession> session = Run(*source, {{"EXCHANGE", c.value}});
    EXPECT_EQ(LastTarget(), c.target);
    CData* data = session->Data().get();
    ASSERT_TRUE(Item(data, "TICKER"));
    EXPECT_EQ(pa::CStr(Item(data, "TICKER")->Item(Variant("NAMEEXCHANGE"))->Data()), c.title);
    CDataFields* quotes = Item(data, "EXPIRATION");
    ASSERT_TRUE(quotes);
    // The second field has index 1 here, because Names returns a vector counted from 0. Its name
    // depends on the value and even its letter case varies, from "Name" to "NAME".
    EXPECT_EQ(Names(quotes)[1], c.second);
    EXPECT_EQ(Texts(quotes, "MARKET")[0], c.first_market);
  }
  EXPECT_TRUE(Reports().empty());
}

// --- unsafe values and endless rows --------------------------------------------------------

TEST_F(InoSourceTest, RequestValuesAreEncoded) {
  // An empty page is enough, as only the address matters here; it also shows that an empty reply
  // ends with Done 0.
  server_.Serve("/chart/", Html(""));
  server_.Serve("/exchanges/", Html(""));
  auto snapshot = MakeRef<CDataSourceINOSnapShot>();
  Run(*snapshot, {{"EXCHANGE", "NYMEX"}, {"TICKER", "A&x=1 B\r\n"}});
  // The ampersand, the equals sign, the blank and the line break all arrive as percent codes, so a
  // ticker can neither add a second query value nor a header line.
  EXPECT_EQ(LastTarget(), "/chart/?s=NYMEX_A%26x%3D1%20B%0D%0A");
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  Run(*snapshot, {{"EXCHANGE", "INDEX"}, {"TICKER", "^DJI"}});
  // The caret is sent as it is, since index tickers such as this one contain it.
  EXPECT_EQ(LastTarget(), "/chart/?s=INDEX_^DJI");
  auto exchanges = MakeRef<CDataSourceINOExchanges>();
  Run(*exchanges, {{"EXCHANGE", "FOOD#1?"}});
  // A bare number sign would cut the address off at that point; encoded as %23 it reaches the
  // server as part of the value.
  EXPECT_EQ(LastTarget(), "/exchanges/?c=FOOD%231%3F");
  EXPECT_TRUE(Reports().empty());
}

// A row element without its ">" or its closing tag ends the table with the rows before it.
TEST_F(InoSourceTest, AnUnfinishedRowEndsTheTable) {
  auto exchanges = MakeRef<CDataSourceINOExchanges>();
  // Nine cells with a filled second one, so the row counts as a full quote and appears under its
  // market name.
  const std::string quote =
      "<TR><TD>Corn</TD><TD>Dec 08</TD><TD>1</TD><TD>1</TD><TD>1</TD><TD>1</TD><TD>1</TD>"
      "<TD>1%</TD><TD>1:00</TD></TR>";
  const std::string page = "<HTML>" + Filler(28) + "<TABLE>" + quote + "<TR></TR>" + quote +
                           "<TR><TD>open ended" + "</TABLE></HTML>";
  // GRAINS is a category, so the 29th table is read, which here is the one after 28 fillers. Its
  // first row is already a quote, as no rows are skipped for a category.
  const Ref<CData> read = exchanges->ParsePage(page, "GRAINS");
  CDataFields* quotes = Item(read.get(), "EXPIRATION");
  ASSERT_TRUE(quotes);
  // Two entries prove that the reader went past the empty row and stopped at the open one. It must
  // always move on or stop, or such a page would keep it busy for ever.
  EXPECT_EQ(Texts(quotes, "MARKET"), (Strings{"Corn", "Corn"}));  // the empty row is passed over

  auto options = MakeRef<CDataSourceINOOptions>();
  const std::string chain =
      ChainPage(38, "<TR><TD>Symbol</TD></TR>",
                "<TR><TD>Dec 06</TD><TD>60</TD><TD>S1</TD></TR><TR></TR><TR");  // no ">"
  const Ref<CData> chain_data = options->ParsePage(chain, "NYMEX", "CL");
  CDataFields* calls = Item(chain_data.get(), "CALLS");
  ASSERT_TRUE(calls);
  // The options reader has to end in the same way when the tag itself is cut off, and it keeps the
  // one row it had completed.
  EXPECT_EQ(Texts(calls, "SYMBOL"), Strings{"S1"});
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl
