// The IVolatility source against generated options pages on a loopback server: which tables of
// the page give which items, how its cells are read and converted, and what a page that lacks
// tables or cells gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../support/library_test.h"
#include "../support/recording_progress.h"
#include "cvdl/cdata.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "ivolatility_text.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/ui/msgbox.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using Strings = std::vector<std::string>;
using Numbers = std::vector<double>;

// Serves both as the expected item name and as the lookup key. The spelling matters: "Index" is in
// mixed case here, and one test checks that a lookup in another case still returns a parameter
// named exactly like this.
constexpr const char kCorrelation[] = "HISTORICAL 30-DAYS CORRELATION AGAINST S&P 500 Index (SPX)";

// --- pages ---------------------------------------------------------------------------------

std::string Row(const Strings& cells, const char* tag = "td") {
  // Cells go in as raw HTML with no escaping, so a caller's text must not contain markup it does
  // not want parsed. The tag changes the cells alone; the row element stays the same, and an empty
  // list gives a row without cells.
  std::string row = "<tr>";
  for (const std::string& cell : cells) row += std::string("<") + tag + ">" + cell + "</" + tag + ">";
  return row + "</tr>";
}

// A page of `count` tables; the table at each position of `rows` holds those rows (HTML of
// <tr> elements), the others one filler cell.
std::string Page(int count, const std::map<int, std::string>& rows) {
  std::string page = "<html><head><title>Options</title></head><body>\n";
  // Positions count from zero, so an entry at 33 appears once `count` is 34 or more. Entries at or
  // past `count` are dropped silently, and FullPage relies on that to cut tables off the end of
  // the page. An entry holding an empty string gives a table with no rows, not a filler.
  for (int i = 0; i < count; ++i) {
    const auto found = rows.find(i);
    page += "<table>" + (found == rows.end() ? Row({"filler " + std::to_string(i)}) : found->second) +
            "</table>\n";
  }
  return page + "</body></html>";
}

// The stock table: captions, then values (the values start at half the cell count).
std::string StockRows(std::size_t cells) {
  // In order: price, change with percent, 52-week high, 52-week low, volume, and the two option
  // averages. The commas inside the last three check that digit grouping is removed before
  // conversion.
  const Strings values = {"45.50",     "+0.25 (1.50%)", "61.30 20-Nov", "40.10 15-Jan",
                          "1,234,567", "2,345",         "12,345"};
  Strings all;
  for (std::size_t i = 0; i < cells; ++i) all.push_back("caption " + std::to_string(i));
  // Half the cell count, with ties going to the even number. 14 cells start at 7 and 10 at 5; 11
  // cells give 5.5, where the integer quotient 5 is odd, so it becomes 6; 12 cells start at 6.
  // This has to agree with the start the source computes, otherwise the expected values sit in the
  // wrong cells.
  const std::size_t n = cells / 2 + ((cells % 2 == 1 && (cells / 2) % 2 == 1) ? 1 : 0);
  // Stops at the end of the table or of the values, whichever comes first. With 10 or 11 cells
  // five values fit, up to the volume; with 12 cells six fit, so the last average has no cell; 14
  // cells hold seven.
  for (std::size_t i = n; i < cells && i - n < values.size(); ++i) all[i] = values[i - n];
  return Row(all);
}

// One option row: strike `strike`, all other values derived from it.
Strings OptionRow(int strike) {
  // The strike's digits are spliced into the other numbers behind a different prefix, so a value
  // read from the wrong column shows up as a wrong number. Strike 100 gives a call volatility of
  // 2100.5, a call delta of 0.5100, a put mean of 4100.5 and a put volatility of 3100. The first
  // five cells belong to the call, the next three (expiry, strike, days) are shared, and the last
  // five belong to the put. The percent signs, plus signs and parentheses are there for the
  // converters to strip.
  const std::string s = std::to_string(strike);
  return {"2" + s + ".5%", "0.5" + s,  "1" + s + ".25", "+0.1" + s + " (2.5%)", "3" + s + ".5",
          "Mar 08",        s,          "1" + s,         "4" + s + ".5",         "-0.2" + s + " (-1.5%)",
          "5" + s + ".25", "-0.4" + s, "3" + s + "%"};
}

// The options table: a header row of `header` cells (td or th), then `rows` option rows, then
// `extra` cells of an unfinished row.
std::string OptionRows(const char* header_tag, int rows, int extra = 0) {
  std::string html;
  // A null tag leaves the header row out altogether.
  if (header_tag) {
    Strings header;
    // Thirteen cells, the same as one option row, so a TD header takes up exactly one row's worth
    // of the TD count.
    for (int i = 0; i < 13; ++i) header.push_back("head " + std::to_string(i));
    html += Row(header, header_tag);
  }
  // Strikes run 100, 105, 110 and so on, which lets the tests recognise a row by its strike.
  for (int i = 0; i < rows; ++i) html += Row(OptionRow(100 + 5 * i));
  Strings tail;
  // The tail cells are plain numbers such as 90 and 91, so an unfinished row read by mistake would
  // give believable values. With seven of them the strike column is filled too, with 96, and would
  // appear as an extra strike.
  for (int i = 0; i < extra; ++i) tail.push_back("9" + std::to_string(i));
  if (extra) html += Row(tail);
  return html;
}

// The volatility table: `cells` cells, rows of six; the value rows at 6, 12, 18 (historical),
// 25, 31 (implied) and 38 (correlation).
std::string VolatilityRows(std::size_t cells = 44) {
  // Cells that no value row overwrites keep their label text. Those are cells 0 to 5, 24 and 37,
  // the captions in front of the three groups.
  Strings all;
  for (std::size_t i = 0; i < cells; ++i) all.push_back("label " + std::to_string(i));
  // Clips a row at the end of the table instead of growing it. With 40 cells the correlation row,
  // which starts at 38, keeps its first two values and loses the other four.
  auto put = [&](std::size_t at, const Strings& row) {
    for (std::size_t k = 0; k < row.size() && at + k < cells; ++k) all[at + k] = row[k];
  };
  put(6, {"10 days", "12.5%", "13.1", "14.2", "20.5 15-Jan", "10.1 28-Mar"});
  put(12, {"20 days", "22.5%", "23.1", "24.2", "30.5 5-Dec", "20.1 1-Mar"});
  put(18, {"30 days", "32.5%", "33.1", "34.2", "40.5 10-Feb", "30.1 9-Mar"});
  // From here the groups no longer line up with the HTML rows of six: cell 25 is the second cell
  // of its row. The expected results therefore hold only if cells are numbered through the whole
  // table and not row by row.
  put(25, {"Call", "1.5", "1.6", "1.7", "2.5 20-Nov", "1.1 28-Mar"});
  put(31, {"Put", "2.5", "2.6", "2.7", "3.5 21-Nov", "2.1 27-Mar"});
  put(38, {"30", "0.75", "0.70", "0.65", "0.90 15-Jan", "0.10 20-Nov"});
  std::string html;
  // The last row takes what remains: 44 cells make seven full rows and one of two cells, 40 make
  // six full rows and one of four.
  for (std::size_t i = 0; i < all.size(); i += 6)
    html += Row(Strings(all.begin() + static_cast<std::ptrdiff_t>(i),
                        all.begin() + static_cast<std::ptrdiff_t>(std::min(i + 6, all.size()))));
  return html;
}

// 45 is the smallest count that includes the options table at position 44. Smaller counts remove
// the options table first, then the volatility table, then the stock table. The options table has
// a TD header and the strikes 100 and 105.
std::string FullPage(int tables = 45) {
  return Page(tables, {{33, StockRows(14)}, {36, VolatilityRows()}, {44, OptionRows("td", 2)}});
}

// --- results -------------------------------------------------------------------------------

CDataFields* Item(CSession* session, const std::string& key) {
  // The pointer returned is borrowed from the session's data, so the session must stay alive while
  // it is used. A missing item, a session without data and a value that is not a field list all
  // come back as null, which the callers assert on before reading fields.
  const Ref<CData> data = session->Data();
  if (!data || !data->Values()->Exists(Variant(key))) return nullptr;
  return dynamic_cast<CDataFields*>(data->Values()->Item(Variant(key))->Value().AsObject());
}

// Names come in the collection's own order, which the tests compare as well. A session without
// data gives the same empty list as one with no items, so tests that care about the difference
// check Data() separately.
Strings ItemNames(CSession* session) {
  Strings names;
  const Ref<CData> data = session->Data();
  if (!data) return names;
  for (const Variant& item : *data->Values()->NewEnum())
    names.push_back(dynamic_cast<CParameter*>(item.AsObject())->Name());
  return names;
}

// The collection counts from 1. A null list gives no names, so a comparison fails instead of
// crashing.
Strings FieldNames(CDataFields* fields) {
  Strings names;
  for (std::int32_t i = 1; fields && i <= fields->Count(); ++i)
    names.push_back(fields->Item(Variant(i))->Name());
  return names;
}

// Does not check for null; callers assert the item first.
Variant Data(CDataFields* fields, const char* name) { return fields->Item(Variant(name))->Data(); }

// The type is checked separately because a date converts to its day number, and a plain number
// with the same value would pass the second check alone.
void ExpectDate(const Variant& value, double date) {
  EXPECT_EQ(value.Type(), pa::VarType::Date);
  EXPECT_EQ(pa::CDbl(value), date);
}

double Number(CDataFields* fields, const char* name) { return pa::CDbl(Data(fields, name)); }

// Reads a field that holds one value per row. The checks are EXPECT and not ASSERT because a fatal
// assertion cannot be used in a function that returns a value; a field that is no array is
// recorded as a failure and comes back as an empty column. Dates come out as day numbers, so date
// columns are compared with DateSerial values.
Numbers Column(CDataFields* fields, const char* name) {
  Numbers out;
  const Variant data = Data(fields, name);
  EXPECT_TRUE(data.IsArray()) << name;
  if (!data.IsArray()) return out;
  EXPECT_EQ(data.Array().LBound(), 0);
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CDbl(v));
  return out;
}

// Shared by the calls and the puts, so the puts item also has fields named after the call. The
// order is part of the check.
const Strings kOptionFields = {
    "CALL BID/ASK MEAN", "STRIKE",       "EXPIRY", "DAYS",      "IMPLIED VOLATILITY (%)",
    "CALL DELTA",        "OPTION VALUE", "CHANGE", "CHANGE (%)"};
// The last two names depend on the size of the stock table; tests of smaller tables compare
// against the first eight or nine.
const Strings kTickerFields = {
    "PRICE",           "CHANGE",         "CHANGE(%)", "52 WK HIGH VALUE",    "52 WK HIGH DATE",
    "52 WK LOW VALUE", "52 WK LOW DATE", "VOLUME",    "AVG. OPTIONS VOLUME", "AVG. OPTIONS OPENINT"};
// The order of delivery, not of the page: the options items come before the volatility items,
// although the options table is at position 44 and the volatility table at 36.
const Strings kSixItems = {"TICKER",    "CALLS", "PUTS", "HISTORICAL VOLATILITY", "IMPLIED VOLATILITY",
                           kCorrelation};

// --- fixture -------------------------------------------------------------------------------

class IVolatilityTest : public test_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    dir_ = test_support::FreshTestFolder("ivolatility-");
    // The settings are pointed at the test's own folder and loaded before the source is created.
    // The PCQuote tests show that a source built before the settings are ready reports errors, and
    // many tests here require that nothing was reported.
    Settings()->FileName((dir_ / "CVDL.Settings.xml").string());
    Settings()->LoadFile();
    source_ = MakeRef<CDataSourceIVolatility>();
    // Host names are shared by the whole process, so the current one is kept before the loopback
    // address replaces it, and TearDown puts it back for later tests.
    saved_host_ = HostOf(SourceHost::IVolatility);
    SetHost(SourceHost::IVolatility, server_.HostWithPort());
    // Noon on 10 March 2008. The page's 52-week dates carry no year, so their expected years
    // depend on this clock.
    rt::SetClock(std::make_shared<rt::FakeClock>(rt::DateSerial(2008, 3, 10) + 0.5));
  }
  void TearDown() override {
    // The source is released first, while the host, the base fixture and the test folder it was
    // created with are still in place. The folder is deleted last.
    source_ = nullptr;
    rt::SetClock(nullptr);
    SetHost(SourceHost::IVolatility, saved_host_);
    LibraryTest::TearDown();
    platform::system::ResetMessageLoop();
    std::filesystem::remove_all(dir_);
  }

  // The reply is registered under the path together with its query, so `ticker` must be given as
  // it appears in the request, already percent-encoded. Tests that loop over pages depend on a
  // later call for the same ticker replacing the earlier page.
  void ServePage(const std::string& page, const std::string& ticker = "IBM") {
    platform::net::testing::FixtureReply reply;
    reply.body = page;
    reply.content_type = "text/html";
    server_.Serve("/options.j?ticker=" + ticker, reply);
  }

  // One download for `ticker`; the session's events reach `recorder_`.
  Ref<CSession> Run(const std::string& ticker = "IBM") {
    // The ticker is passed in plain form, because encoding it is the source's job. The recorder
    // has to be attached before Start, and a new one is made for each run so that `events` holds
    // that run alone. The tests read the results as soon as Start returns, so the download has to
    // be finished by then.
    Ref<CSession> session = source_->CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant(ticker));
    recorder_ = MakeRef<test_support::RecordingProgress>();
    recorder_->expected_caller = session.get();
    session->Progressor(recorder_.get());
    session->Start();
    return session;
  }
  Ref<CSession> RunPage(const std::string& page) {
    ServePage(page);
    return Run();
  }

  // Declared first, so it is running before SetUp asks for its address and is destroyed after the
  // members that follow it.
  platform::net::testing::FixtureServer server_;
  Ref<CDataSourceIVolatility> source_;
  Ref<test_support::RecordingProgress> recorder_;
  std::filesystem::path dir_;
  std::string saved_host_;
};

// --- tests ---------------------------------------------------------------------------------

TEST_F(IVolatilityTest, AFullPageGivesSixItemsFromTheirTables) {
  const Ref<CSession> session = RunPage(FullPage());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  // The last event carries the session's error number, so "Done 0" agrees with the check just
  // above it.
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_EQ(ItemNames(session.get()), kSixItems);

  CDataFields* ticker = Item(session.get(), "TICKER");
  ASSERT_TRUE(ticker);
  EXPECT_EQ(FieldNames(ticker), kTickerFields);
  EXPECT_EQ(Number(ticker, "PRICE"), 45.5);
  EXPECT_EQ(Number(ticker, "CHANGE"), 0.25);
  EXPECT_EQ(Number(ticker, "CHANGE(%)"), 1.5);
  EXPECT_EQ(Number(ticker, "52 WK HIGH VALUE"), 61.3);
  // November comes after March in the year, so 20-Nov falls in 2007, while 15-Jan falls in the
  // current year, 2008.
  ExpectDate(Data(ticker, "52 WK HIGH DATE"), rt::DateSerial(2007, 11, 20));
  EXPECT_EQ(Number(ticker, "52 WK LOW VALUE"), 40.1);
  ExpectDate(Data(ticker, "52 WK LOW DATE"), rt::DateSerial(2008, 1, 15));
  EXPECT_EQ(Number(ticker, "VOLUME"), 1234567);
  EXPECT_EQ(Number(ticker, "AVG. OPTIONS VOLUME"), 2345);
  EXPECT_EQ(Number(ticker, "AVG. OPTIONS OPENINT"), 12345);
  // The page source leaves the data type at 0, unlike the PCQuote source, which types its fields.
  for (std::int32_t i = 1; i <= ticker->Count(); ++i) EXPECT_EQ(ticker->Item(Variant(i))->DataType(), 0);

  // Both options items carry the same nine names; each reads its own side of the row.
  const double march = rt::DateSerial(2008, 3, 21);
  CDataFields* calls = Item(session.get(), "CALLS");
  CDataFields* puts = Item(session.get(), "PUTS");
  ASSERT_TRUE(calls && puts);
  EXPECT_EQ(FieldNames(calls), kOptionFields);
  EXPECT_EQ(FieldNames(puts), kOptionFields);
  EXPECT_EQ(Column(calls, "STRIKE"), (Numbers{100, 105}));
  // "Mar 08" names a month; the expected day is its third Friday. 1 March 2008 was a Saturday, so
  // the Fridays are the 7th, 14th and 21st.
  EXPECT_EQ(Column(calls, "EXPIRY"), (Numbers{march, march}));
  // Column compares numbers, so the element type needs its own check.
  EXPECT_EQ(Data(calls, "EXPIRY").Array().ElementType(), pa::VarType::Date);
  EXPECT_EQ(Column(calls, "DAYS"), (Numbers{1100, 1105}));
  EXPECT_EQ(Column(calls, "CALL BID/ASK MEAN"), (Numbers{3100.5, 3105.5}));
  EXPECT_EQ(Column(calls, "IMPLIED VOLATILITY (%)"), (Numbers{2100.5, 2105.5}));
  // Exact comparison works here because the cell text and the literal are the same decimal number
  // and convert to the same double.
  EXPECT_EQ(Column(calls, "CALL DELTA"), (Numbers{0.5100, 0.5105}));
  EXPECT_EQ(Column(calls, "OPTION VALUE"), (Numbers{1100.25, 1105.25}));
  EXPECT_EQ(Column(calls, "CHANGE"), (Numbers{0.1100, 0.1105}));
  EXPECT_EQ(Column(calls, "CHANGE (%)"), (Numbers{2.5, 2.5}));
  EXPECT_EQ(Column(puts, "STRIKE"), (Numbers{100, 105}));
  // The put side mirrors the call side: the mean is the first cell after the shared ones, here
  // 4100.5, and the volatility is the last cell of the row.
  EXPECT_EQ(Column(puts, "CALL BID/ASK MEAN"), (Numbers{4100.5, 4105.5}));
  EXPECT_EQ(Column(puts, "IMPLIED VOLATILITY (%)"), (Numbers{3100, 3105}));
  EXPECT_EQ(Column(puts, "CALL DELTA"), (Numbers{-0.4100, -0.4105}));
  EXPECT_EQ(Column(puts, "OPTION VALUE"), (Numbers{5100.25, 5105.25}));
  EXPECT_EQ(Column(puts, "CHANGE"), (Numbers{-0.2100, -0.2105}));
  EXPECT_EQ(Column(puts, "CHANGE (%)"), (Numbers{-1.5, -1.5}));

  const Strings volatility_fields = {"OPTIONS",         "CURRENT",          "1 WK AGO",
                                     "1 MO AGO",        "52 WK HIGH VALUE", "52 WK HIGH DATE",
                                     "52 WK LOW VALUE", "52 WK LOW DATE"};
  CDataFields* historical = Item(session.get(), "HISTORICAL VOLATILITY");
  ASSERT_TRUE(historical);
  EXPECT_EQ(FieldNames(historical), volatility_fields);
  // The first column holds text such as "10 days", so it is read as strings and not through
  // Column, which converts to numbers.
  const Variant options = Data(historical, "OPTIONS");
  ASSERT_TRUE(options.IsArray());
  EXPECT_EQ(pa::CStr(options.Array().Get(0)), "10 days");
  EXPECT_EQ(pa::CStr(options.Array().Get(2)), "30 days");
  EXPECT_EQ(Column(historical, "CURRENT"), (Numbers{12.5, 22.5, 32.5}));
  EXPECT_EQ(Column(historical, "52 WK HIGH VALUE"), (Numbers{20.5, 30.5, 40.5}));
  // The year is worked out for each row on its own: in one column 15-Jan and 10-Feb are in 2008
  // and 5-Dec is in 2007.
  EXPECT_EQ(Column(historical, "52 WK HIGH DATE"),
            (Numbers{rt::DateSerial(2008, 1, 15), rt::DateSerial(2007, 12, 5), rt::DateSerial(2008, 2, 10)}));
  // 28-Mar is later than the clock's 10 March and still gets 2008, so the current month counts as
  // this year whatever the day.
  EXPECT_EQ(Column(historical, "52 WK LOW DATE"),
            (Numbers{rt::DateSerial(2008, 3, 28), rt::DateSerial(2008, 3, 1), rt::DateSerial(2008, 3, 9)}));

  CDataFields* implied = Item(session.get(), "IMPLIED VOLATILITY");
  ASSERT_TRUE(implied);
  EXPECT_EQ(FieldNames(implied)[0], "DAYS");
  // Two rows, the call and the put, although the first column is named DAYS.
  EXPECT_EQ(Column(implied, "CURRENT"), (Numbers{1.5, 2.5}));
  EXPECT_EQ(Column(implied, "1 MO AGO"), (Numbers{1.7, 2.7}));

  // The correlation is one row: single values.
  CDataFields* correlation = Item(session.get(), kCorrelation);
  ASSERT_TRUE(correlation);
  EXPECT_EQ(FieldNames(correlation)[0], "DAYS");
  // "30" stays text although it looks like a number; the first column is not converted.
  EXPECT_EQ(Data(correlation, "DAYS").Type(), pa::VarType::String);
  EXPECT_EQ(pa::CStr(Data(correlation, "DAYS")), "30");
  EXPECT_EQ(Number(correlation, "CURRENT"), 0.75);
  ExpectDate(Data(correlation, "52 WK LOW DATE"), rt::DateSerial(2007, 11, 20));
}

// The lookup ignores case, while Name() returns the spelling the item was stored under.
TEST_F(IVolatilityTest, TheCorrelationKeyMatchesInAnyCaseAndKeepsItsName) {
  const Ref<CSession> session = RunPage(FullPage());
  ASSERT_TRUE(session->Data());
  for (const char* key : {kCorrelation, "historical 30-days correlation against s&p 500 index (spx)",
                          "HISTORICAL 30-DAYS CORRELATION AGAINST S&P 500 INDEX (SPX)"}) {
    ASSERT_TRUE(session->Data()->Values()->Exists(Variant(key))) << key;
    EXPECT_EQ(session->Data()->Values()->Item(Variant(key))->Name(), kCorrelation);
  }
}

// Tables that are not on the page are recorded, the last one missing wins, and what the page
// has is still delivered.
TEST_F(IVolatilityTest, MissingTablesAreRecordedAndTheRestDelivered) {
  const Strings ticker_and_volatility = {"TICKER", "HISTORICAL VOLATILITY", "IMPLIED VOLATILITY",
                                         kCorrelation};
  // 36 tables fill positions 0 to 35, so the volatility table at 36 is missing; with 37 it is
  // there. Pages of 36 tables or fewer lack the options table too, yet they report error 3 and not
  // 2, because the volatility error replaces the options error.
  struct Case {
    int tables;
    Strings items;
    std::int32_t number;
    const char* description;
  } cases[] = {
      {0, {}, 3, "Cannot find volatility table"},
      {33, {}, 3, "Cannot find volatility table"},
      {34, {"TICKER"}, 3, "Cannot find volatility table"},
      {36, {"TICKER"}, 3, "Cannot find volatility table"},
      {37, ticker_and_volatility, 2, "Cannot find options table"},
      {44, ticker_and_volatility, 2, "Cannot find options table"},
      {45, kSixItems, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    const Ref<CSession> session = RunPage(FullPage(c.tables));
    // A page with nothing usable still leaves a data object, which is merely empty. ItemNames
    // alone could not show that.
    ASSERT_TRUE(session->Data());
    EXPECT_EQ(ItemNames(session.get()), c.items);
    const cvdlSessionError error = session->Error();
    EXPECT_EQ(error.ErrorType, c.number ? cvdlSessionErrorParsing : cvdlSessionErrorNone);
    EXPECT_EQ(error.ErrorNumber, c.number);
    EXPECT_EQ(error.ErrorDescription, c.description);
    EXPECT_EQ(recorder_->events.back(), "Done " + std::to_string(c.number));
  }
  EXPECT_TRUE(Reports().empty());
}

// A full page wrapped deeper than any real page nests is not parsed: the source records its
// parse error as for a page without its tables.
TEST_F(IVolatilityTest, APageNestedTooDeepIsAParseError) {
  std::string deep;
  for (int i = 0; i < 2001; ++i) deep += "<div>";  // one level more than pages may nest
  // The extra elements go in front of a page that would otherwise give all six items, so the
  // nesting is the sole cause of the empty result.
  const Ref<CSession> session = RunPage(deep + FullPage());
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorParsing);
  EXPECT_EQ(session->Error().ErrorNumber, 3);
  EXPECT_EQ(session->Error().ErrorDescription, "Cannot find volatility table");
  EXPECT_TRUE(Reports().empty());
}

// The item "TICKER" starts at half the stock table's cells (halves to even); the two average
// fields come only when the table has cells after the volume.
TEST_F(IVolatilityTest, TheStockTableIsReadFromItsMiddle) {
  // Everything up to the 52-week low date and the volume, without the two averages.
  const Strings eight(kTickerFields.begin(), kTickerFields.begin() + 8);
  struct Case {
    std::size_t cells;
    Strings fields;
  } cases[] = {{14, kTickerFields}, {10, eight}, {11, eight}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    const Ref<CSession> session =
        RunPage(Page(45, {{33, StockRows(c.cells)}, {36, VolatilityRows()}, {44, OptionRows("td", 1)}}));
    CDataFields* ticker = Item(session.get(), "TICKER");
    ASSERT_TRUE(ticker);
    EXPECT_EQ(FieldNames(ticker), c.fields);
    EXPECT_EQ(Number(ticker, "PRICE"), 45.5);
    EXPECT_EQ(Number(ticker, "VOLUME"), 1234567);
  }
  EXPECT_TRUE(Reports().empty());
}

// Rows of the options table are counted in its TD cells: a TD header row is not read, a TH
// header is no TD cell, and an unfinished last row is left alone.
TEST_F(IVolatilityTest, OptionRowsAreCountedInTdCells) {
  // A row is 13 cells. 65 TD cells are a header and four data rows. 72 cells come to about 5.54
  // rows, which must be cut down to 5; rounding up would add a strike of 96 from the tail. With a
  // TH header the first TD row is data, so 52 TD cells also give four strikes.
  struct Case {
    const char* what;
    std::string rows;
    Numbers strikes;
  } cases[] = {
      {"65 cells", OptionRows("td", 4), {100, 105, 110, 115}},
      {"70 cells", OptionRows("td", 4, 5), {100, 105, 110, 115}},
      {"72 cells", OptionRows("td", 4, 7), {100, 105, 110, 115}},
      {"13 th + 52 td", OptionRows("th", 4), {100, 105, 110, 115}},
      {"13 th + 57 td", OptionRows("th", 4, 5), {100, 105, 110, 115}},
      {"26 td", OptionRows("td", 1), {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ref<CSession> session =
        RunPage(Page(45, {{33, StockRows(14)}, {36, VolatilityRows()}, {44, c.rows}}));
    EXPECT_EQ(ItemNames(session.get()), kSixItems);
    CDataFields* calls = Item(session.get(), "CALLS");
    CDataFields* puts = Item(session.get(), "PUTS");
    ASSERT_TRUE(calls && puts);
    EXPECT_EQ(Column(calls, "STRIKE"), c.strikes);
    EXPECT_EQ(Column(puts, "STRIKE"), c.strikes);
    // The columns of one item must have equal length, so an unfinished row may not lengthen some
    // of them.
    EXPECT_EQ(Column(calls, "DAYS").size(), c.strikes.size());
    EXPECT_EQ(session->Error().ErrorNumber, 0);
  }
  EXPECT_TRUE(Reports().empty());
}

// A table without a data row gives neither options item and records nothing.
TEST_F(IVolatilityTest, AnOptionsTableWithoutDataRowsGivesNoOptionItems) {
  const Strings without = {"TICKER", "HISTORICAL VOLATILITY", "IMPLIED VOLATILITY", kCorrelation};
  // The second case has 25 TD cells, one short of a header and a full data row. The last is a
  // table with no rows at all.
  for (const std::string& rows :
       {OptionRows("td", 0), OptionRows("td", 0, 12), OptionRows("th", 0), std::string()}) {
    const Ref<CSession> session =
        RunPage(Page(45, {{33, StockRows(14)}, {36, VolatilityRows()}, {44, rows}}));
    EXPECT_EQ(ItemNames(session.get()), without) << rows;
    // Unlike a missing options table, which records error 2, a table that is present and has no
    // data is no error.
    EXPECT_EQ(session->Error().ErrorNumber, 0);
  }
  EXPECT_TRUE(Reports().empty());
}

// A cell the stock or volatility table does not have is reported, once for each read. Ignore
// skips that value; abort ends the download without data.
TEST_F(IVolatilityTest, AMissingCellIsReportedAndIgnoredOrAborted) {
  // 12 stock cells: n = 6, so the last average field reads cell 12, which is not there.
  const std::string short_stock =
      Page(45, {{33, StockRows(12)}, {36, VolatilityRows()}, {44, OptionRows("td", 1)}});
  // Answers are queued before the run, because the report appears and is answered while Start is
  // still working.
  script_.Answer(platform::ui::vbIgnore);
  Ref<CSession> session = RunPage(short_stock);
  EXPECT_EQ(Reports().size(), 1u);
  CDataFields* ticker = Item(session.get(), "TICKER");
  ASSERT_TRUE(ticker);
  // Nine names: the field whose cell was missing is left out, not added with an empty value.
  EXPECT_EQ(FieldNames(ticker), Strings(kTickerFields.begin(), kTickerFields.begin() + 9));
  EXPECT_EQ(ItemNames(session.get()), kSixItems);

  script_.Answer(platform::ui::vbAbort);
  session = RunPage(short_stock);
  // The count includes the report of the first run.
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_FALSE(session->Data());
  // The abort is not recorded as a session error, so Done carries 0 although there is no data.
  // Callers have to look at Data() to notice.
  EXPECT_EQ(recorder_->events.back(), "Done 0");

  // 40 volatility cells: the correlation row lacks cells 40 to 43, read six times.
  const std::string short_volatility =
      Page(45, {{33, StockRows(14)}, {36, VolatilityRows(40)}, {44, OptionRows("td", 1)}});
  // Cells 40 and 41 are read once each. Cells 42 and 43 are read twice, once for the value and
  // once for the date, which makes six reports.
  for (int i = 0; i < 6; ++i) script_.Answer(platform::ui::vbIgnore);
  session = RunPage(short_volatility);
  // Two from the stock runs and six from this one.
  EXPECT_EQ(Reports().size(), 8u);
  CDataFields* correlation = Item(session.get(), kCorrelation);
  ASSERT_TRUE(correlation);
  EXPECT_EQ(FieldNames(correlation), (Strings{"DAYS", "CURRENT"}));
  // Nothing left in the queue means that no fewer than six reports asked for an answer.
  EXPECT_EQ(script_.Pending(), 0u);
}

TEST_F(IVolatilityTest, TheTickerGoesIntoTheQueryEncoded) {
  ServePage(FullPage(), "IBM");
  ServePage(FullPage(), "X%26FIELDS%3DY");
  ServePage(FullPage(), "BRK.B");
  // Left unencoded, the second ticker would end at X and add a parameter of its own to the query.
  // The dot in the third needs no encoding and must arrive unchanged.
  for (const char* ticker : {"IBM", "X&FIELDS=Y", "BRK.B"}) {
    const Ref<CSession> session = Run(ticker);
    EXPECT_EQ(ItemNames(session.get()), kSixItems) << ticker;
  }
  const auto requests = server_.Requests();
  // One request for each download.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/options.j?ticker=IBM");
  EXPECT_EQ(requests[1].target, "/options.j?ticker=X%26FIELDS%3DY");
  EXPECT_EQ(requests[2].target, "/options.j?ticker=BRK.B");
}

TEST_F(IVolatilityTest, AnEmptyReplyGivesNoItems) {
  // A completed transfer with an empty body: no items, nothing recorded.
  Ref<CSession> session = RunPage("");
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
  // A page with text but no tables records error 3; an empty body does not.
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  // A failed transfer: no items, the transfer failure recorded.
  SetHost(SourceHost::IVolatility,
          "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort()));
  // Nothing listens on the closed port, so the connection itself fails.
  session = Run();
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
  EXPECT_EQ(session->Error().ErrorNumber, kDownloadFailure);
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
  EXPECT_TRUE(Reports().empty());
}

// The conversions of the page's texts, on 10 March 2008.
TEST_F(IVolatilityTest, CellTextsConvertToNumbersAndDates) {
  using ivolatility::AbsChange;
  using ivolatility::ExpireDate;
  using ivolatility::PercentChange;
  using ivolatility::ToNumber;
  using ivolatility::WK52Date;
  using ivolatility::WK52Value;
  // The 52-week cases fit a date taken from the last six characters: "15-Jan" has six and is read,
  // "5-Jan" has five and gives 0, and "45.12 5-Jan" ends in a blank plus five. An unknown month
  // counts as month 0, December of the year before. 31-Apr first falls back to 2007, since April
  // is after March, and then runs over to 1 May.
  struct Case {
    // The converters share one signature, so a single table covers them. Text that cannot be read
    // as a number gives 0 without a report, including the UTF-8 no-break space.
    double (*convert)(std::string_view);
    const char* name;
    const char* text;
    // Expiry dates are third Fridays held as day numbers. Two-digit years split at 30: 29 means
    // 2029 and 30 means 1930.
    double expected;
  } cases[] = {
      {ToNumber, "ToNumber", "1,234.50", 1234.5},
      {ToNumber, "ToNumber", "12.5%", 12.5},
      {ToNumber, "ToNumber", "", 0},
      {ToNumber, "ToNumber", "N/A", 0},
      {ToNumber, "ToNumber", "-3.5e2", -350},
      {ToNumber, "ToNumber", "\xC2\xA0", 0},
      {AbsChange, "AbsChange", "+0.25 (1.50%)", 0.25},
      {AbsChange, "AbsChange", "-1.10(-2.3%)", -1.1},
      {AbsChange, "AbsChange", "(2%)", 0},
      {AbsChange, "AbsChange", "0.50", 0},
      {PercentChange, "PercentChange", "+0.25 (1.50%)", 1.5},
      {PercentChange, "PercentChange", "+0.25 1.50%)", 0},
      {PercentChange, "PercentChange", "+0.25 (1.50%", 0},
      {WK52Value, "WK52Value", "45.12 15-Jan", 45.12},
      {WK52Value, "WK52Value", "45.12", 0},
      {WK52Date, "WK52Date", "45.12 15-Jan", rt::DateSerial(2008, 1, 15)},
      {WK52Date, "WK52Date", "61.30 20-Nov", rt::DateSerial(2007, 11, 20)},
      {WK52Date, "WK52Date", "50.00 28-Mar", rt::DateSerial(2008, 3, 28)},
      {WK52Date, "WK52Date", "45.12 5-Jan", rt::DateSerial(2008, 1, 5)},
      {WK52Date, "WK52Date", "15-Jan", rt::DateSerial(2008, 1, 15)},
      {WK52Date, "WK52Date", "5-Jan", 0},
      {WK52Date, "WK52Date", "x 15-Foo", rt::DateSerial(2007, 12, 15)},
      {WK52Date, "WK52Date", "45.12 xx-Jan", 0},
      {WK52Date, "WK52Date", "1.0 00-Mar", rt::DateSerial(2008, 2, 29)},  // day 0: the day before the 1st
      {WK52Date, "WK52Date", "1.0 31-Apr", rt::DateSerial(2007, 5, 1)},
      {ExpireDate, "ExpireDate", "Mar 08", rt::DateSerial(2008, 3, 21)},
      {ExpireDate, "ExpireDate", "JAN2009", rt::DateSerial(2009, 1, 16)},
      {ExpireDate, "ExpireDate", "xyz08", rt::DateSerial(2007, 12, 21)},
      {ExpireDate, "ExpireDate", "Jun 29", rt::DateSerial(2029, 6, 15)},
      {ExpireDate, "ExpireDate", "Jun 30", rt::DateSerial(1930, 6, 20)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.text), c.expected) << c.name << " '" << c.text << "'";
  EXPECT_TRUE(Reports().empty());
  // Numbers follow the regional settings: every comma goes before the point becomes a comma.
  rt::ScopedRegional german(rt::RegionalSettings::German());
  // Called after the regional switch so that the library's separator follows the new settings.
  // "1,234.50" first loses its comma and then becomes "1234,50", which reads as 1234.5 in this
  // locale.
  SetDecimalSeparator();
  EXPECT_EQ(ToNumber("1,234.50"), 1234.5);
  EXPECT_EQ(ToNumber("12.5%"), 12.5);
  EXPECT_EQ(AbsChange("+0.25 (1.50%)"), 0.25);
}

// Two texts a conversion cannot read are reported; abort and ignore both leave the value empty
// (ignore reads a year it could not read as 0).
TEST_F(IVolatilityTest, UnreadableChangeAndExpiryTextsAreReported) {
  // The answers are used in order: the first call is aborted, the second ignored.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore);
  // The closing parenthesis stands before the opening one, so there is no text between them to
  // convert.
  EXPECT_EQ(ivolatility::PercentChange("1.5) (2"), 0);
  EXPECT_EQ(ivolatility::PercentChange("1.5) (2"), 0);
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore);
  EXPECT_EQ(ivolatility::ExpireDate("Mar xx"), 0);
  // Ignoring leaves the year at 0, which the two-digit rule turns into 2000. The third Friday of
  // March 2000 is the 17th.
  EXPECT_EQ(ivolatility::ExpireDate("Mar xx"), rt::DateSerial(2000, 3, 17));
  EXPECT_EQ(Reports().size(), 4u);
}

// A user points the source elsewhere through the registry; each new manager applies the value,
// and without it the source goes back to the service's own host.
TEST_F(IVolatilityTest, TheIVolatilityHostValueRedirectsTheSource) {
  namespace ps = platform::system;
  // ASSERT works in this lambda because it returns nothing; a failure leaves the lambda, not the
  // test.
  auto set_host = [](const std::string& host) {
    ps::HKEY key = 0;
    ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
              ps::ERROR_SUCCESS);
    ASSERT_EQ(ps::RegWriteString(key, "IVolatilityHost", host, ps::REG_SZ), ps::ERROR_SUCCESS);
    ps::RegCloseKey(key);
  };
  // The managers keep their settings file on drive C, here a folder of the test's own.
  std::filesystem::create_directories(dir_ / "c");
  ps::SetDriveRoot('C', (dir_ / "c").string());
  // A host that cannot resolve is set first, so the check after the manager is created passes only
  // if the registry value was applied.
  SetHost(SourceHost::IVolatility, "elsewhere.invalid");
  set_host(server_.HostWithPort());
  ServePage(FullPage());
  {
    // Creating the manager is what applies the value. The block releases this manager before the
    // second one is made.
    auto manager = MakeRef<CManager>();
    EXPECT_EQ(HostOf(SourceHost::IVolatility), server_.HostWithPort());
    const Ref<CDataSource> source = manager->DataSources()->Item(Variant("IVOLATILITY"));
    ASSERT_TRUE(source);
    const Ref<CSession> session = source->CreateSession();
    session->Parameters()->Item(Variant("TICKER"))->Value(Variant("IBM"));
    session->Start();
    EXPECT_EQ(ItemNames(session.get()), kSixItems);
  }
  // The value is emptied, not deleted; an empty text counts as no redirection.
  set_host("");
  { auto manager = MakeRef<CManager>(); }
  EXPECT_EQ(HostOf(SourceHost::IVolatility), DefaultHost(SourceHost::IVolatility));
  // The registry and the drive mapping outlive this test, so both are undone here; TearDown
  // restores just the host.
  ps::RegDeleteTree(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
  ps::SetDriveRoot('C', "");
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl
