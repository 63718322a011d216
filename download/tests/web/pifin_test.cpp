/*
 * Checks the Pifin price history source on two paths: full downloads from a loopback server, and
 * direct parsing of a reply string. Download runs a new session with a fixed ticker and period, so
 * the request target is known in advance and a test must serve its reply for that target first.
 * Parsed skips the session and the server and hands text straight to the source. Both paths end in
 * the HISTORICAL item, whose columns the tests read back by name, while warnings and error reports
 * are checked separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cvdl/source_hosts.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "web_test_support.h"

namespace cvdl::web_test {
namespace {

namespace rt = platform::runtime;

const std::string kHeader = "Date\tOpen\tHigh\tLow\tClose\tVolume\tOpenInt";
// Tab-separated, with one value for each of the seven columns in kHeader. The numbers differ
// within the row, so a swapped column shows up as a wrong value.
const std::string kRow = "2007-03-05\t10.5\t11\t10\t10.75\t15300\t42";
const std::string kRow2 = "2007-03-06\t10.75\t11.5\t10.5\t11.25\t16000\t40";
// The target that Download's default arguments produce. The dates here must stay in step with the
// ones set there, or the served reply is never requested.
const std::string kResource = "/cgi-bin/pifin/q.php?t=ts&tid=CL&sd=2007-03-05&ed=2007-03-09";

class PifinTest : public WebSourceTest {
 protected:
  void SetUp() override {
    WebSourceTest::SetUp();
    source_ = MakeRef<CDataSourcePifin>();
  }
  void TearDown() override {
    // The source is released before the base fixture takes down the library it was created under.
    source_ = nullptr;
    WebSourceTest::TearDown();
  }
  Ref<CSession> Download(const char* ticker = "CL") {
    // Both dates carry a time of day, 10:30 for the start and shortly before midnight for the end.
    // The expected target holds plain dates, so the fraction must be dropped and not rounded:
    // 2007-03-09 plus 0.99 must stay 03-09 and not become 03-10.
    return Run(*source_, {{"Ticker", Variant(ticker)},
                          {"StartDate", Variant::Date(rt::DateSerial(2007, 3, 5) + 10.5 / 24)},
                          {"EndDate", Variant::Date(rt::DateSerial(2007, 3, 9) + 0.99)}});
  }
  // Returns nullptr when the parser gives no result or the result has no HISTORICAL item. The
  // pointer is not counted as a reference, so use it only until the next call, which replaces
  // parsed_.
  CDataFields* Parsed(const std::string& reply) {
    parsed_ = source_->ParseReply(reply);
    if (!parsed_ || !parsed_->Values()->Exists(Variant("HISTORICAL"))) return nullptr;
    return dynamic_cast<CDataFields*>(parsed_->Values()->Item(Variant("HISTORICAL"))->Value().AsObject());
  }

  Ref<CDataSourcePifin> source_;
  // Keeps the last parsed result alive while a test reads through the raw pointer from Parsed.
  Ref<CData> parsed_;
};

TEST_F(PifinTest, AHistoryWithOpenInterest) {
  server_.Serve(kResource, Reply(kHeader + "\n" + kRow + "\n" + kRow2 + "\n\n"));
  const Ref<CSession> session = Download();
  EXPECT_EQ(Targets(), (Strings{"GET " + kResource}));
  EXPECT_EQ(recorder_->events.front(), "Start");
  EXPECT_EQ(recorder_->events.back(), "Done 0");
  EXPECT_EQ(recorder_->foreign_callers, 0);
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  EXPECT_TRUE(Reports().empty());
  ASSERT_EQ(ItemNames(session->Data().get()), (Strings{"HISTORICAL"}));
  const Ref<CParameter> item = session->Data()->Values()->Item(Variant("HISTORICAL"));
  EXPECT_EQ(item->ParameterType(), cvdlParameterTypeDataFields);
  EXPECT_FALSE(item->Editable());
  CDataFields* fields = Item(session.get(), "HISTORICAL");
  ASSERT_TRUE(fields);
  const Strings names = {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "OPENINT"};
  EXPECT_EQ(Names(fields), names);
  const Ref<CDataFields> declared = source_->DataFields();
  EXPECT_EQ(Names(declared.get()), names);
  // Fields are numbered from 1. The delivered types must agree with those the source declares
  // before any download.
  for (std::int32_t i = 1; i <= 7; ++i)
    EXPECT_EQ(fields->Item(Variant(i))->DataType(), declared->Item(Variant(i))->DataType()) << i;
  EXPECT_EQ(declared->Item(Variant("VOLUME"))->DataType(), cvdlDataTypeLong);
  EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2007, 3, 5), rt::DateSerial(2007, 3, 6)}));
  // Doubles converts each value, so the stored type needs a check of its own.
  EXPECT_EQ(Column(fields, "DATE")[0].Type(), pa::VarType::Date);
  EXPECT_EQ(Doubles(fields, "OPEN"), (Numbers{10.5, 10.75}));
  EXPECT_EQ(Doubles(fields, "HIGH"), (Numbers{11, 11.5}));
  EXPECT_EQ(Doubles(fields, "LOW"), (Numbers{10, 10.5}));
  EXPECT_EQ(Doubles(fields, "CLOSE"), (Numbers{10.75, 11.25}));
  EXPECT_EQ(Doubles(fields, "VOLUME"), (Numbers{15300, 16000}));
  EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42, 40}));
  // VOLUME and OPENINT come as Doubles although described as Long.
  EXPECT_EQ(Column(fields, "VOLUME")[0].Type(), pa::VarType::Double);
  EXPECT_EQ(Column(fields, "OPENINT")[0].Type(), pa::VarType::Double);
}

// A new session proposes a period that ends now and starts 14 days earlier. With the clock at
// 2007-03-09 06:00, the start is 2007-02-23 06:00, time of day included.
TEST_F(PifinTest, ANewSessionHoldsTickerAndTwoWeeks) {
  const double now = rt::DateSerial(2007, 3, 9) + 0.25;
  rt::SetClock(std::make_shared<rt::FakeClock>(now));
  const Ref<CSession> session = source_->CreateSession();
  // The fake clock is removed before the first assertion, because a failing ASSERT leaves the test
  // at once and would leave the clock set for later tests.
  rt::SetClock(nullptr);
  const Ref<CParameters> p = session->Parameters();
  ASSERT_EQ(p->Count(), 3);
  EXPECT_FALSE(p->Exists(Variant("PERIOD")));
  EXPECT_EQ(p->Item(Variant("TICKER"))->ParameterType(), cvdlParameterTypeString);
  EXPECT_EQ(p->Item(Variant("STARTDATE"))->Value().AsDouble(), now - 14);
  EXPECT_EQ(p->Item(Variant("ENDDATE"))->DefaultValue().AsDouble(), now);
}

TEST_F(PifinTest, TheTickerIsEncodedInTheQuery) {
  // Unencoded, the ampersand would end the ticker and begin a parameter named Command. Only the
  // request is examined here, so no reply is served.
  Download("A&Command=x B");
  EXPECT_EQ(server_.Requests().back().target,
            "/cgi-bin/pifin/q.php?t=ts&tid=A%26Command%3Dx%20B&sd=2007-03-05&ed=2007-03-09");
}

// Only the line ends at the end are dropped, so every ending gives the same rows.
TEST_F(PifinTest, EveryEndingGivesTheSameRows) {
  const std::string rows = kHeader + "\n" + kRow + "\n" + kRow2;
  for (const char* ending : {"\n\n", "\n", "\r\n", "", "\r\n\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(ending)));
    CDataFields* fields = Parsed(rows + ending);
    ASSERT_TRUE(fields);
    EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42, 40}));
    EXPECT_EQ(Doubles(fields, "CLOSE"), (Numbers{10.75, 11.25}));
  }
  // CR LF lines inside the reply: each CR stays with its line's last number, which still reads.
  CDataFields* fields = Parsed(kHeader + "\r\n" + kRow + "\r\n" + kRow2 + "\r\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42, 40}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PifinTest, NineColumnsAreReadAndSevenDelivered) {
  CDataFields* fields = Parsed(kHeader + "\tA\tB\n" + kRow + "\t1.5\t2.5\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->Count(), 7);
  EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42}));
  // The extra columns are not delivered, so a value there that is no number costs no row.
  fields = Parsed(kHeader + "\tA\tB\n" + kRow + "\t1.5\tx\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42}));
  // No warning means the row was not counted as unreadable, although its ninth value is "x".
  EXPECT_TRUE(warnings_->texts.empty());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PifinTest, TheExampleRowReadsTheSameInACommaLocale) {
  rt::ScopedRegional german(rt::RegionalSettings::German());
  SetDecimalSeparator();
  CDataFields* fields = Parsed(kHeader + "\n" + kRow + "\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2007, 3, 5)}));
  EXPECT_EQ(Doubles(fields, "OPEN"), (Numbers{10.5}));
  EXPECT_EQ(Doubles(fields, "CLOSE"), (Numbers{10.75}));
  EXPECT_EQ(Doubles(fields, "VOLUME"), (Numbers{15300}));
  // The point stays the decimal sign even where the regional settings use a comma.
  EXPECT_EQ(source_->ToNumber("1.5"), 1.5);
  EXPECT_TRUE(Reports().empty());
  SetDecimalSeparator();
}

TEST_F(PifinTest, ARejectedReplyIsRecordedAndHandsOverAnEmptyResult) {
  // The first body differs from the valid header only in case, which is enough to reject it. The
  // other two are a plain message and an empty reply.
  for (const std::string& body : {"date\topen\thigh\tlow\tclose\tvolume\topenint\n" + kRow + "\n",
                                  std::string("No data for this ticker\n"), std::string("")}) {
    SCOPED_TRACE(body);
    server_.Serve(kResource, Reply(body));
    const Ref<CSession> session = Download();
    ExpectInvalidDataFormat(session->Error());
    EXPECT_EQ(recorder_->events.back(), "Done -1");
    // A rejected reply still yields a data object, one without items, so callers need not expect a
    // null.
    ASSERT_TRUE(session->Data());
    EXPECT_EQ(session->Data()->Values()->Count(), 0);
  }
  // The header alone is a period without rows: no error.
  server_.Serve(kResource, Reply(kHeader + "\n"));
  const Ref<CSession> session = Download();
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PifinTest, AFailedTransferIsRecordedOnceAndHandsOverAnEmptyResult) {
  // Replaces the host set by the fixture with a port where nothing listens, so the connection
  // itself fails. TearDown restores the default host.
  SetHost(SourceHost::Pifin, "127.0.0.1:" + std::to_string(FixtureServer::ClosedPort()));
  const Ref<CSession> session = Download();
  // The whole list is compared, so a second Done or a Start event would fail the test.
  EXPECT_EQ(recorder_->events, (Strings{"DataReady", kFailed}));
  EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
  EXPECT_EQ(session->Error().ErrorDescription, "Download failure");
  ASSERT_TRUE(session->Data());
  EXPECT_EQ(session->Data()->Values()->Count(), 0);
}

// A header of fewer than seven columns goes to the error handler; on abort the session keeps
// its earlier data.
TEST_F(PifinTest, AShortHeaderIsReportedAndKeepsTheEarlierData) {
  server_.Serve(kResource, Reply(kHeader + "\n" + kRow + "\n"));
  const Ref<CSession> session = Download();
  const Ref<CData> earlier = session->Data();
  ASSERT_TRUE(Item(session.get(), "HISTORICAL"));
  // The answer must be queued before Start, since the message box is raised during the download.
  script_.Answer(platform::ui::vbAbort);
  server_.Serve(kResource, Reply("Date\tOpen\tHigh\n2007-03-05\t10.5\t11\n"));
  // Starts the same session again; Download would create a new one, with no earlier data to keep.
  session->Start();
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(session->Data(), earlier);
}

// Rows that cannot be read are left out without a dialog, the log says so once, blank lines
// are passed over; the rest keeps the reply's order.
TEST_F(PifinTest, RowsThatCannotBeReadAreLeftOut) {
  // Six data rows, of which two are readable. The short row, the bad date, the dash and the "nan"
  // make up the four in the warning; the blank lines are not counted.
  const std::string reply = kHeader + "\n" + "2007-03-02\t10.5\t11\n" +    // fewer fields than the header
                            kRow + "\n\n" +                                // then a blank line
                            "2007-xx-07\t1\t2\t3\t4\t5\t6\n" +             // a date that is no date
                            kRow2 + "\r\n \r\n" +                          // a blank line of a CR
                            "2007-03-08\t-\t11\t10\t10.75\t15300\t42\n" +  // a dash for a price
                            "2007-03-09\tnan\t11\t10\t10.75\t15300\t42\n\n";
  server_.Serve(kResource, Reply(reply));
  const Ref<CSession> session = Download();
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Item(session.get(), "HISTORICAL");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2007, 3, 5), rt::DateSerial(2007, 3, 6)}));
  EXPECT_EQ(Doubles(fields, "OPENINT"), (Numbers{42, 40}));
  // One warning covers the whole download and quotes the first bad row with its tabs shown as
  // spaces.
  EXPECT_EQ(
      warnings_->texts,
      (Strings{"Pifin, CL: 4 rows that could not be read were left out; the first: 2007-03-02 10.5 11"}));
  // Nothing readable: a period without rows.
  server_.Serve(kResource, Reply(kHeader + "\n2007-03-08\t-\t11\t10\t10.75\t15300\t42\n"));
  const Ref<CSession> none = Download();
  ASSERT_TRUE(none->Data());
  EXPECT_EQ(none->Data()->Values()->Count(), 0);
  // The recorder collects over the whole test, so the second download added exactly one warning.
  EXPECT_EQ(warnings_->texts.size(), 2u);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl::web_test
