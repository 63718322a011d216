/*
 * Tests the CBOE source from the posted form to the parsed option table. Most tests serve a canned
 * reply from the local server, run a download through the fixture and inspect the session's data,
 * its error record and the recorded progress events. Others call ParseReply or the small text
 * converters directly, where no transfer is needed. Replies are put together from shared line
 * constants, so the expected values in the tests depend on the text of those constants. Conversion
 * errors appear as scripted message boxes, and tests that expect none check that the report list
 * is empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "cvdl/source_helpers.h"
#include "cvdl/source_hosts.h"
#include "platform/net/testing/raw_server.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "web_test_support.h"

namespace cvdl::web_test {
namespace {

namespace rt = platform::runtime;

constexpr const char kPath[] = "/DelayedQuote/QuoteTableDownload.aspx";
// The content type that marks a reply as a quote table; a reply sent as text/html is refused.
constexpr const char kTable[] = "application/x-unknown";
const std::string kQuote = "ABC,60.25,-0.50\r\n";
// After the date come label and value pairs, so the values sit at positions 2, 4, 6 and 8, counted
// from 0. The pairs may be cut short from the right.
const std::string kQuoteDate = "Jan 18 2008 @ 15:59 ET,Bid,60.20,Ask,60.30,Size,5x10,Vol,123456\r\n";
const std::string kTitles =
    "Calls,Last Sale,Net,Bid,Ask,Vol,Open Int,Puts,Last Sale,Net,Bid,Ask,Vol,Open Int\r\n";
// One side of a line has seven fields: the description, then last, net, bid, ask, volume and open
// interest. The description starts with a two-digit year, not a day: "08 Jan" is January 2008.
const std::string kCall = "08 Jan 60.00 (ABC AL-E),1.25,0.05,1.20,1.30,100,2000";
const std::string kPut = "08 Feb 65.00 (ABC NM-E),0.95,-0.10,0.90,1.00,50,1500";

// The rows must bring their own CR LF, since a last line without one is not counted as data.
std::string Table(const std::string& rows) { return kQuote + kQuoteDate + kTitles + rows; }

class CboeTest : public WebSourceTest {
 protected:
  Ref<CSession> Download(const char* ticker = "ABC") { return Run(*source_, {{"TICKER", Variant(ticker)}}); }
  // Serving the same path again replaces the earlier reply, which lets one test run several
  // downloads in turn.
  void Serve(const std::string& body, const char* type = kTable) { server_.Serve(kPath, Reply(body, type)); }

  // The source is created after the base set-up and released before the base tear-down, so it
  // lives entirely within the state that the base class prepares.
  void SetUp() override {
    WebSourceTest::SetUp();
    source_ = MakeRef<CDataSourceCBOE>();
  }
  void TearDown() override {
    source_ = nullptr;
    WebSourceTest::TearDown();
  }

  Ref<CDataSourceCBOE> source_;
};

// The form fields as the server received them: name and value, in order.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t p = 0;
  // The comparison includes the end position so that an empty last field is kept. For "a=1&b", p
  // goes 0, 4, 6 and the loop ends after two fields.
  while (p <= body.size()) {
    std::size_t q = body.find('&', p);
    if (q == std::string::npos) q = body.size();
    const std::string field = body.substr(p, q - p);
    const std::size_t eq = field.find('=');
    // A field without "=" becomes a name with an empty value. Names and values stay
    // percent-encoded, so the tests compare what was really sent.
    out.emplace_back(field.substr(0, eq), eq == std::string::npos ? "" : field.substr(eq + 1));
    p = q + 1;
  }
  return out;
}

TEST_F(CboeTest, TheRequestPostsTheDownloadFormWithTheTickerEncoded) {
  Serve(Table(kCall + "," + kPut + "\r\n"));
  // Sent unencoded, this ticker would end its own field and add a second Command field to the
  // form.
  Download("A&Command=x B");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, kPath);
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0");
  EXPECT_EQ(request.Header("Referer"), kPath);
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  const auto fields = FormFields(request.body);
  const Strings expected_names = {
      "__EVENTTARGET",
      "__EVENTARGUMENT",
      "__VIEWSTATE",
      "__EVENTVALIDATION",
      "ReturnURL",
      "Command",
      "txtUserId",
      "txtPassword",
      "chkSaveMe",
      "txtRegFirst",
      "txtRegLast",
      "txtRegEmailAddr",
      "txtRegEmailConfirm",
      "txtRegUserId",
      "txtRegBirthYear",
      "txtRegPassword",
      "txtRegPasswordConfirm",
      "cbOptIn1",
      "cboxSaveInfo",
      "txtMessageSE",
      "txtYourNameAI",
      "txtYourEmailAI",
      "txtMessageAI",
      "ctl00%24ctl00%24AllContent%24ucHeader%24CBOEHeaderQuoteBox%24txtHeaderQuote",
      "ctl00%24ctl00%24AllContent%24ucHeader%24CBOEHeaderSearchBox%24txtHeaderSearch",
      "ctl00%24ctl00%24AllContent%24ContentMain%24QuoteTableDownloadCtl1%24txtTicker",
      "ctl00%24ctl00%24AllContent%24ContentMain%24QuoteTableDownloadCtl1%24cmdSubmit"};
  Strings names;
  for (const auto& [name, value] : fields) names.push_back(name);
  EXPECT_EQ(names, expected_names);
  // The checks below index up to 26, so the test has to stop here if the count differs.
  ASSERT_EQ(fields.size(), 27u);
  // The form state is one constant: the view state, the validation field's name, its value.
  EXPECT_EQ(fields[2].second.size(), 7854u);
  EXPECT_EQ(fields[3].second.size(), 670u);
  // 12 is the length of "__VIEWSTATE=", and 8543 is 7854 for the view state, 19 for
  // "&__EVENTVALIDATION=" and 670 for its value. The sum shows that nothing else lies between the
  // two.
  EXPECT_EQ(request.body.find("__VIEWSTATE=") + 12 + 8543, request.body.find("&ReturnURL="));
  EXPECT_EQ(fields[5].second, "login");  // the ticker could not override it
  EXPECT_EQ(fields[8].second, "on");
  EXPECT_EQ(fields[17].second, "on");
  EXPECT_EQ(fields[18].second, "on");
  // The space goes out as %20 rather than "+", although the body is form data.
  EXPECT_EQ(fields[25].second, "A%26Command%3Dx%20B");
  EXPECT_EQ(fields[26].second, "DownloadGET /DelayedQuote/QuoteData.dat HTTP/1.1");
  // These 19 positions and the eight checked above make up the 27 fields.
  for (const std::size_t empty : {0, 1, 4, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(fields[empty].second, "") << names[empty];
  // Letters, digits and the symbol characters go out as they are.
  EXPECT_NE(CDataSourceCBOE::BuildPostQuery("^SPX.X-1_B").find("txtTicker=^SPX.X-1_B&"), std::string::npos);
}

TEST_F(CboeTest, AQuoteTableGivesTheQuoteTheCallsAndThePuts) {
  // The second line starts with seven empty fields, which puts its put in fields 8 to 14. The
  // content type differs in case and carries a parameter, and neither may stop the table from
  // being recognised.
  Serve(Table(kCall + "," + kPut + "\r\n" + "," + ",,,,,," + kPut + "\r\n"),
        "Application/X-Unknown; charset=x");
  const Ref<CSession> session = Download();
  EXPECT_EQ(recorder_->events.front(), "Start");
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorNone);
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  const Ref<CData> data = session->Data();
  ASSERT_TRUE(data);
  EXPECT_EQ(ItemNames(data.get()), (Strings{"TICKER", "CALLS", "PUTS"}));

  CDataFields* quote = Item(session.get(), "TICKER");
  ASSERT_TRUE(quote);
  EXPECT_EQ(Names(quote), (Strings{"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"}));
  EXPECT_EQ(pa::CStr(quote->Item(Variant("TICKER"))->Data()), "ABC");
  EXPECT_EQ(pa::CDbl(quote->Item(Variant("PRICE"))->Data()), 60.25);
  EXPECT_EQ(pa::CDbl(quote->Item(Variant("NET"))->Data()), -0.5);
  const Variant date = quote->Item(Variant("DATE"))->Data();
  EXPECT_EQ(date.Type(), pa::VarType::Date);
  // The time in "@ 15:59 ET" is dropped; the value is the whole day.
  EXPECT_EQ(date.AsDouble(), rt::DateSerial(2008, 1, 18));
  EXPECT_EQ(pa::CDbl(quote->Item(Variant("BID"))->Data()), 60.2);
  EXPECT_EQ(pa::CDbl(quote->Item(Variant("ASK"))->Data()), 60.3);
  EXPECT_EQ(pa::CStr(quote->Item(Variant("SIZE"))->Data()), "5x10");
  EXPECT_EQ(pa::CDbl(quote->Item(Variant("VOLUME"))->Data()), 123456);
  // Items are counted from 1, and the fields are untyped, as AddDataField leaves them.
  for (std::int32_t i = 1; i <= quote->Count(); ++i) EXPECT_EQ(quote->Item(Variant(i))->DataType(), 0);

  CDataFields* calls = Item(session.get(), "CALLS");
  CDataFields* puts = Item(session.get(), "PUTS");
  ASSERT_TRUE(calls && puts);
  const Strings columns = {"TICKER", "EXPIRATION", "STRIKE", "LAST",   "NET",
                           "BID",    "ASK",        "VOLUME", "OPENINT"};
  EXPECT_EQ(Names(calls), columns);
  EXPECT_EQ(Names(puts), columns);
  // The second line has no call: its call entries keep the defaults.
  EXPECT_EQ(Texts(calls, "TICKER"), (Strings{"ABC AL-E", ""}));
  // "08 Jan" names only a month, so the expiry is that month's third Friday, 18 January 2008.
  EXPECT_EQ(Doubles(calls, "EXPIRATION"), (Numbers{rt::DateSerial(2008, 1, 18), 0}));
  // An unused expiry is still a date value, namely date 0, so the column keeps one type
  // throughout.
  EXPECT_EQ(Column(calls, "EXPIRATION")[1].Type(), pa::VarType::Date);
  EXPECT_EQ(Doubles(calls, "STRIKE"), (Numbers{60, 0}));
  EXPECT_EQ(Doubles(calls, "LAST"), (Numbers{1.25, 0}));
  EXPECT_EQ(Doubles(calls, "OPENINT"), (Numbers{2000, 0}));
  EXPECT_EQ(Texts(puts, "TICKER"), (Strings{"ABC NM-E", "ABC NM-E"}));
  // February 2008 begins on a Friday, which makes the 15th its third.
  EXPECT_EQ(Doubles(puts, "EXPIRATION"), (Numbers{rt::DateSerial(2008, 2, 15), rt::DateSerial(2008, 2, 15)}));
  EXPECT_EQ(Doubles(puts, "STRIKE"), (Numbers{65, 65}));
  EXPECT_EQ(Doubles(puts, "NET"), (Numbers{-0.1, -0.1}));
  EXPECT_EQ(Doubles(puts, "BID"), (Numbers{0.9, 0.9}));
  EXPECT_EQ(Doubles(puts, "ASK"), (Numbers{1, 1}));
  EXPECT_EQ(Doubles(puts, "VOLUME"), (Numbers{50, 50}));
  // The source does not describe its columns.
  EXPECT_FALSE(source_->DataFields());
}

// How the lines of a table are read, case by case.
TEST_F(CboeTest, TheLinesOfATable) {
  // No CR LF here, so that a case can leave the line unfinished.
  const std::string row = kCall + "," + kPut;
  const std::string short_row = kCall + ",08 Feb 65.00 (ABC NM-E),0.95,-0.10,0.90,1.00,50";  // 13 fields
  // The columns are sized from the number of finished data lines before these are read. A line
  // that stops the reading therefore leaves defaults behind it: with three lines and a short
  // second one, the tickers are "ABC AL-E" and two empty texts.
  const struct {
    const char* what;
    std::string reply;
    Strings quote_fields;
    Strings call_tickers;
  } cases[] = {
      {"line 1 with the date only",
       kQuote + "Jan 18 2008 @ 15:59 ET\r\n" + kTitles + row + "\r\n",
       {"TICKER", "PRICE", "NET", "DATE"},
       {"ABC AL-E"}},
      {"line 1 up to the ask",
       kQuote + "Jan 18 2008,Bid,60.20,Ask,60.30\r\n" + kTitles + row + "\r\n",
       {"TICKER", "PRICE", "NET", "DATE", "BID", "ASK"},
       {"ABC AL-E"}},
      {"a 13-field line ends the table",
       Table(row + "\r\n" + short_row + "\r\n" + row + "\r\n"),
       {"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"},
       {"ABC AL-E", "", ""}},
      {"an empty line ends it as well",
       Table(row + "\r\n\r\n" + row + "\r\n"),
       {"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"},
       {"ABC AL-E", "", ""}},
      {"the last line without CR LF is dropped",
       Table(row + "\r\n" + row),
       {"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"},
       {"ABC AL-E"}},
      {"fields after the 14th are ignored",
       Table(row + ",x,y\r\n"),
       {"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"},
       {"ABC AL-E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The parser takes only the reply text, so the content type plays no part in these cases.
    const Ref<CData> data = source_->ParseReply(c.reply);
    ASSERT_TRUE(data);
    auto* quote = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("TICKER"))->Value().AsObject());
    auto* calls = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("CALLS"))->Value().AsObject());
    auto* puts = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("PUTS"))->Value().AsObject());
    ASSERT_TRUE(quote && calls && puts);
    EXPECT_EQ(Names(quote), c.quote_fields);
    EXPECT_EQ(Texts(calls, "TICKER"), c.call_tickers);
    // Calls and puts share the line index, so both sides must have the same length even where one
    // has no option.
    EXPECT_EQ(Column(puts, "OPENINT").size(), c.call_tickers.size());
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CboeTest, AReplyThatIsNoQuoteTableIsRecordedAsInvalidData) {
  // A version far ahead, so that a check which is made reports a newer one.
  server_.Serve("/files/CVDL.version", Reply("99.0.0"));
  const struct {
    const char* what;
    std::string body;
    const char* type;
    bool new_version;
  } cases[] = {
      {"an HTML page", "<html><body>Please log in</body></html>", "text/html", true},
      {"a table of three lines", kQuote + kQuoteDate + kTitles, kTable, false},
      {"a table without data lines and no final CR LF", kQuote + kQuoteDate + kTitles + kCall, kTable, false},
      {"one line", "ABC,60.25,-0.50", kTable, false},
  };
  // Only the HTML page leads to a version check. The other three have the right content type but
  // no finished data line, and are invalid without asking for the version.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.body, c.type);
    const Ref<CSession> session = Download();
    const cvdlSessionError error = session->Error();
    ExpectInvalidDataFormat(error);
    EXPECT_EQ(error.NewVersionAvailable, c.new_version);
    EXPECT_EQ(recorder_->events.back(), "Done -1");
    // The result object exists but is empty, so callers can count its values without testing for
    // null.
    ASSERT_TRUE(session->Data());
    EXPECT_EQ(session->Data()->Values()->Count(), 0);
  }
  // The version check asked the maker's host only for the page.
  Strings version_requests;
  // Targets covers the four downloads together, so a single match shows that the other three made
  // no check.
  for (const std::string& target : Targets())
    if (target.find("version") != std::string::npos) version_requests.push_back(target);
  EXPECT_EQ(version_requests, (Strings{"GET /files/CVDL.version"}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CboeTest, AGoodTableAfterAnInvalidOneClearsTheRecord) {
  Serve("<html></html>", "text/html");
  // One session is used for both downloads, because the test is about what the second does to the
  // record left by the first.
  Ref<CSession> session = source_->CreateSession();
  session->Parameters()->Item(Variant("TICKER"))->Value(Variant("ABC"));
  source_->Download(session.get());
  EXPECT_EQ(session->ErrorRecord().ErrorNumber, -1);
  Serve(Table(kCall + "," + kPut + "\r\n"));
  source_->Download(session.get());
  EXPECT_EQ(session->ErrorRecord().ErrorType, cvdlSessionErrorNone);
  EXPECT_EQ(session->ErrorRecord().ErrorNumber, 0);
  ASSERT_TRUE(Item(session.get(), "CALLS"));
}

TEST_F(CboeTest, AFailedTransferHandsOverAnEmptyResult) {
  // Nothing listens on this port, so the connection itself fails and no reply arrives.
  SetHost(SourceHost::Cboe, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  const Ref<CSession> session = Download();
  // DataReady is still reported before the failure, but Start is not.
  EXPECT_EQ(recorder_->events, (Strings{"DataReady", kFailed}));
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
}

TEST_F(CboeTest, ADescriptionGivesExpiryStrikeAndSymbol) {
  // ExpireDateToDate gives the first of the month; ThirdFriday then moves it to the expiry day.
  const double expiry = ThirdFriday(source_->ExpireDateToDate("08 Jan"));
  EXPECT_EQ(expiry, rt::DateSerial(2008, 1, 18));
  EXPECT_EQ(source_->GetStrike("60.00 (ABC XY)"), 60);
  EXPECT_EQ(source_->GetTicker("60.00 (ABC XY)"), "ABC XY");
  {
    // German settings write decimals with a comma, while the table always has a point. The strike
    // must stay 60 and not be read with the point as a thousands mark.
    rt::ScopedRegional german(rt::RegionalSettings::German());
    SetDecimalSeparator();
    EXPECT_EQ(source_->GetStrike("60.00 (ABC XY)"), 60);
    EXPECT_EQ(source_->GetStrike("62.50 (ABC XY)"), 62.5);
    EXPECT_EQ(source_->ToNumber("1.25"), 1.25);
  }
  // The regional settings are back once the scope ends, but the library's separator has to be read
  // again by this call.
  SetDecimalSeparator();
  // Two-digit years up to 31 fall in the 2000s and 32 onwards in the 1900s. Unlike GetMonthNumber,
  // the month match here depends on case.
  const struct {
    const char* text;
    double date;
  } expiries[] = {
      {"31 Mar", rt::DateSerial(2031, 3, 1)},  {"32 Mar", rt::DateSerial(1932, 3, 1)},
      {"00 Dec", rt::DateSerial(2000, 12, 1)}, {"99 Jun", rt::DateSerial(1999, 6, 1)},
      {"08 jan", rt::DateSerial(2008, 12, 1)},  // no month matches: December
  };
  for (const auto& c : expiries) EXPECT_EQ(source_->ExpireDateToDate(c.text), c.date) << c.text;
  // An unmatched month counts as 0 here, so DateSerial(2008, 0, 18) goes back to 18 December 2007.
  // ExpireDateToDate stays within the year and gives December 2008 instead.
  const struct {
    const char* text;
    double date;
  } quote_dates[] = {
      {"Jan 18 2008 @ 15:59 ET", rt::DateSerial(2008, 1, 18)},
      {"Feb 30 2008", rt::DateSerial(2008, 3, 1)},    // runs into the next month
      {"JAN 18 2008", rt::DateSerial(2007, 12, 18)},  // no month matches: December before
      {"Xyz 05 2010", rt::DateSerial(2009, 12, 5)},
  };
  for (const auto& c : quote_dates) EXPECT_EQ(source_->ConvertCBOEDate(c.text), c.date) << c.text;
  // Text that is not a number gives 0 without a report, so placeholders in the table do not raise
  // prompts.
  for (const char* text : {"-", "n/a", "", "1x5"}) EXPECT_EQ(source_->ToNumber(text), 0) << text;
  EXPECT_EQ(source_->GetStrike("- (ABC XY)"), 0);
  // Both brackets are needed; if either is missing, the symbol is empty and no error is raised.
  EXPECT_EQ(source_->GetTicker("60.00 ABC XY"), "");
  EXPECT_EQ(source_->GetTicker("60.00 (ABC XY"), "");
  EXPECT_TRUE(Reports().empty());
}

// A side whose description is blank holds no option, as an empty one: its entries keep the
// defaults, and no expiry is read from the spaces (which would report a conversion error).
TEST_F(CboeTest, ABlankSideIsNoOption) {
  // The blank sides carry figures on purpose, to show that the description alone decides whether a
  // side is read.
  const Ref<CData> data =
      source_->ParseReply(Table("   ,1,2,3,4,5,6," + kPut + "\r\n" + kCall + ", ,1,2,3,4,5,6\r\n"));
  ASSERT_TRUE(data);
  auto* calls = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("CALLS"))->Value().AsObject());
  auto* puts = dynamic_cast<CDataFields*>(data->Values()->Item(Variant("PUTS"))->Value().AsObject());
  ASSERT_TRUE(calls && puts);
  EXPECT_EQ(Texts(calls, "TICKER"), (Strings{"", "ABC AL-E"}));
  EXPECT_EQ(Doubles(calls, "EXPIRATION"), (Numbers{0, rt::DateSerial(2008, 1, 18)}));
  // The 1 after the blank description is not taken over as the last sale.
  EXPECT_EQ(Doubles(calls, "LAST"), (Numbers{0, 1.25}));
  EXPECT_EQ(Texts(puts, "TICKER"), (Strings{"ABC NM-E", ""}));
  EXPECT_EQ(Doubles(puts, "OPENINT"), (Numbers{1500, 0}));
  EXPECT_TRUE(Reports().empty());
}

// Conversions that fail go to the error handler; on abort the parse goes on with the
// conversion's empty value.
TEST_F(CboeTest, FailingConversionsAreReportedAndTheParseGoesOn) {
  // Each expected error needs its own queued answer, and the report count grows over the whole
  // test.
  script_.Answer(platform::ui::vbAbort);
  // Both brackets are present but in reverse order, which fails with an error, unlike a missing
  // bracket.
  EXPECT_EQ(source_->GetTicker("60.00 )ABC XY("), "");
  EXPECT_EQ(Reports().size(), 1u);
  script_.Answer(platform::ui::vbAbort);
  EXPECT_EQ(source_->ExpireDateToDate("xx Jan"), 0);
  EXPECT_EQ(Reports().size(), 2u);
  script_.Answer(platform::ui::vbAbort);
  EXPECT_EQ(source_->ConvertCBOEDate("Jan xx 2008"), 0);
  EXPECT_EQ(Reports().size(), 3u);

  // One answer is for the call's symbol and one for the put's expiry, which takes the count from
  // three to five.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort);
  Serve(
      Table("08 Jan 60.00 )ABC AL-E(,1.25,0.05,1.20,1.30,100,2000,xx Feb 65.00 (ABC NM-E),1,2,3,4,5,6\r\n"));
  const Ref<CSession> session = Download();
  EXPECT_EQ(Reports().size(), 5u);
  CDataFields* calls = Item(session.get(), "CALLS");
  CDataFields* puts = Item(session.get(), "PUTS");
  ASSERT_TRUE(calls && puts);
  // Only the failed item is lost; the figures on the same side are still stored.
  EXPECT_EQ(Texts(calls, "TICKER"), (Strings{""}));
  EXPECT_EQ(Doubles(calls, "LAST"), (Numbers{1.25}));
  // The aborted conversion gives date 0, which is 30 December 1899, and the third Friday of that
  // month is the 15th.
  EXPECT_EQ(Doubles(puts, "EXPIRATION"), (Numbers{rt::DateSerial(1899, 12, 15)}));
  EXPECT_EQ(Doubles(puts, "OPENINT"), (Numbers{6}));
}

// The request object keeps the content type of the last reply that had one, so a table
// without one after a good table is still read.
TEST_F(CboeTest, AReplyWithoutAContentTypeAfterAGoodOneIsStillRead) {
  Serve(Table(kCall + "," + kPut + "\r\n"));
  // This download must succeed first, since it leaves behind the content type that the next one
  // relies on.
  ASSERT_TRUE(Item(Download().get(), "CALLS"));
  // The sides are swapped so that the call ticker shows which of the two replies was read.
  const std::string body = Table(kPut + "," + kCall + "\r\n");
  // The reply is written out byte by byte here because it must have no Content-Type header.
  platform::net::testing::RawServer bare(
      {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}});
  // Only the host changes; the same source object is used, and with it the remembered content
  // type.
  SetHost(SourceHost::Cboe, bare.HostWithPort());
  const Ref<CSession> session = Download();
  ASSERT_EQ(bare.Requests().size(), 1u);
  CDataFields* calls = Item(session.get(), "CALLS");
  ASSERT_TRUE(calls);
  EXPECT_EQ(Texts(calls, "TICKER"), (Strings{"ABC NM-E"}));
}

}  // namespace
}  // namespace cvdl::web_test
