// The real-time quote record: fields by place, their types, and the record's special values.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "cvdl/sources_yahoo.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "quote_test_support.h"

namespace cvdl::yahoo_test {
namespace {

using pa::MakeRef;
using pa::Ref;
using pa::Variant;
namespace rt = platform::runtime;

// The request target as the server must see it. The test of the encoded tickers in
// quote_sources_test.cpp spells out the same target up to "s=", so the two change together.
const char kResource[] = "/d/quotes.csv?f=sl1d1t1c1p2ohgvb3b2rt8wj1mepnx&e=.csv&s=IBM";

// The 21 values the service sends for IBM, text values quoted; `changes` replaces values by place.
std::string Record(const std::map<int, std::string>& changes = {}) {
  // Places count from 0: the last trade is 1, the trade date 2, the trade time 3, the bid 10, the
  // ask 11 and the last value 20.
  std::string values[] = {"\"IBM\"",
                          "115.50",
                          "\"3/14/2008\"",
                          "\"4:01pm\"",
                          "+0.57",
                          "\"+0.50%\"",
                          "114.90",
                          "116.00",
                          "114.50",
                          "812",
                          "115.40",
                          "115.60",
                          "17.5",
                          "130.00",
                          "\"98.55 - 121.46\"",
                          "\"158.2B\"",
                          "\"114.50 - 116.00\"",
                          "6.60",
                          "114.93",
                          "\"INTL BUSINESS MAC\"",
                          "\"NYSE\""};
  // `place` indexes the array directly and must lie in 0 to 20. The replacement goes in unchanged,
  // so it brings its own quotes, and one that contains a bare comma adds a value to the record.
  for (const auto& [place, text] : changes) values[place] = text;
  std::string record;
  // The comma is left out while the record is still empty, which relies on place 0 holding some
  // text.
  for (const std::string& value : values) record += (record.empty() ? "" : ",") + value;
  return record + "\r\n";
}

// The record source is parsed through ParseReply instead of ParsePage, hence a Read of its own.
// data_ keeps the parsed result alive until the next Read or the tear-down.
class RealTimeTest : public SourceTest<CDataSourceYahooRealTime> {
 protected:
  // The fields of one record read without a request; nullptr when the item holds none.
  CDataFields* Read(const std::string& reply) {
    // The flag is not passed on to the tests, so the case of a record that is no quote is run as a
    // whole download instead.
    bool no_quote = false;
    data_ = source_->ParseReply(reply, no_quote);
    return Item(data_.get(), "TICKER");
  }
  // A single value of one record. A missing item gives an empty Variant, which a check of the type
  // then catches.
  Variant Data(const std::string& reply, const char* name) {
    CDataFields* fields = Read(reply);
    return fields ? fields->Item(Variant(name))->Data() : Variant();
  }
};

// The type follows from the place in the record and not from the text.
TEST_F(RealTimeTest, ARecordGivesItsTwentyOneFieldsTypedByPlace) {
  server_.Serve(kResource, Reply(Record(), "text/csv"));
  const Ref<CSession> session = Run(*source_, "IBM");
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Names(fields), (Strings{"TICKER",        "LAST TRADE",
                                    "TRADE DATE",    "TRADE TIME",
                                    "CHANGE",        "CHANGE%",
                                    "OPEN",          "HIGH",
                                    "LOW",           "VOLUME",
                                    "BID",           "ASK",
                                    "P/E",           "1YR TARGET PRICE",
                                    "52WK RANGE",    "MARKET CAP",
                                    "DAY'S RANGE",   "EPS",
                                    "PREV CLOSE",    "NAME",
                                    "PREVIOUS CLOSE"}));
  // Volume is a Decimal here, not a Long as on the snapshot page. "+0.50%" loses its sign and
  // percent mark and becomes 0.5, the date is read month first, and "4:01pm" becomes a Date of
  // 16:01 with no day.
  const struct {
    const char* name;
    std::int32_t type;
    Variant data;
  } expected[] = {
      {"TICKER", cvdlDataTypeString, Variant("IBM")},
      {"LAST TRADE", cvdlDataTypeDecimal, Variant(115.5)},
      {"TRADE DATE", cvdlDataTypeDate, Variant::Date(rt::DateSerial(2008, 3, 14))},
      {"TRADE TIME", cvdlDataTypeDate, Variant::Date(rt::TimeSerial(16, 1, 0))},
      {"CHANGE", cvdlDataTypeDecimal, Variant(0.57)},
      {"CHANGE%", cvdlDataTypeDecimal, Variant(0.5)},
      {"VOLUME", cvdlDataTypeDecimal, Variant(812.0)},
      {"1YR TARGET PRICE", cvdlDataTypeDecimal, Variant(130.0)},
      {"52WK RANGE", cvdlDataTypeString, Variant("98.55 - 121.46")},
      {"MARKET CAP", cvdlDataTypeString, Variant("158.2B")},
      {"PREV CLOSE", cvdlDataTypeDecimal, Variant(114.93)},
      {"NAME", cvdlDataTypeString, Variant("INTL BUSINESS MAC")},
      {"PREVIOUS CLOSE", cvdlDataTypeString, Variant("NYSE")},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    const Ref<CDataField> field = fields->Item(Variant(e.name));
    EXPECT_EQ(field->DataType(), e.type);
    EXPECT_EQ(field->Data().Type(), e.data.Type());
    // Both sides go through the same conversion, so the check does not hang on the regional
    // settings. The type comparison above it tells a number from a text that looks alike.
    EXPECT_EQ(pa::CStr(field->Data()), pa::CStr(e.data));
  }
  EXPECT_TRUE(Reports().empty());
}

// A quoted comma stays in its value; a 22nd value is named but carries nothing.
TEST_F(RealTimeTest, QuotedCommasStayInTheirValue) {
  // Splitting at each comma would turn "Apple, Inc." into two values and push the count to 22.
  CDataFields* fields = Read(Record({{19, "\"Apple, Inc.\""}, {20, "\"NasdaqNM\""}}));
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->Count(), 21);
  EXPECT_EQ(pa::CStr(fields->Item(Variant("NAME"))->Data()), "Apple, Inc.");
  EXPECT_EQ(pa::CStr(fields->Item(Variant("PREVIOUS CLOSE"))->Data()), "NasdaqNM");

  // The replacement for place 20 holds two quoted values, which makes 22 in all.
  fields = Read(Record({{20, "\"NYSE\",\"extra\""}}));
  ASSERT_TRUE(fields);
  // Asserted, because the lines below fetch the 22nd field by its name.
  ASSERT_EQ(fields->Count(), 22);
  const Ref<CDataField> exchange = fields->Item(Variant("STOCK EXCHANGE"));
  EXPECT_EQ(exchange->DataType(), 0);
  EXPECT_TRUE(exchange->Data().IsEmpty());
  EXPECT_EQ(pa::CStr(fields->Item(Variant("PREVIOUS CLOSE"))->Data()), "NYSE");
}

// What counts as no value depends on the place: 0.00 empties the last trade but stays a true 0 in
// the bid. An emptied field also turns from Decimal or Date to String.
TEST_F(RealTimeTest, NoValueNumbersAndNotAvailable) {
  // `place` and `name` must point to the same field. "N/A" is recognised in either case and with
  // blanks around it. "1.2B" in the P/E place gives a Decimal 0, while "abc" as the last trade
  // leaves the field empty.
  const struct {
    int place;
    const char* text;
    const char* name;
    std::int32_t type;
    bool empty;
    double number;
  } cases[] = {
      {1, "0.00", "LAST TRADE", cvdlDataTypeString, true, 0},
      {10, "0.00", "BID", cvdlDataTypeDecimal, false, 0},
      {11, "N/A", "ASK", cvdlDataTypeString, true, 0},
      {11, "n/a", "ASK", cvdlDataTypeString, true, 0},
      {11, " N/A ", "ASK", cvdlDataTypeString, true, 0},
      {4, "-0.53", "CHANGE", cvdlDataTypeDecimal, false, -0.53},
      {12, "1.2B", "P/E", cvdlDataTypeDecimal, false, 0},
      {1, "abc", "LAST TRADE", cvdlDataTypeString, true, 0},
      {2, "\"N/A\"", "TRADE DATE", cvdlDataTypeString, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    CDataFields* fields = Read(Record({{c.place, c.text}}));
    ASSERT_TRUE(fields);
    const Ref<CDataField> field = fields->Item(Variant(c.name));
    EXPECT_EQ(field->DataType(), c.type);
    EXPECT_EQ(field->Data().IsEmpty(), c.empty);
    // For the empty rows the number in the table is only a filler and is not compared.
    if (!c.empty) {
      EXPECT_EQ(pa::CDbl(field->Data()), c.number);
    }
  }
  // A number that cannot be read passes silently, unlike a broken date or time, which is reported.
  EXPECT_TRUE(Reports().empty());
}

// Twelve is the special hour: 12:30pm stays 12:30 and 12:05am becomes 0:05, while 1:00pm gains
// twelve hours and becomes 13:00. "1600" has no colon and reads as midnight.
TEST_F(RealTimeTest, TradeTimesOnTheTwelveHourClock) {
  const struct {
    const char* text;
    int hour;
    int minute;
  } cases[] = {{"4:00pm", 16, 0},   {"12:30pm", 12, 30}, {"12:05am", 0, 5}, {"1:00pm", 13, 0},
               {"11:59am", 11, 59}, {"9:31am", 9, 31},   {"1600", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The table holds bare texts; the quotes that the service puts around a time are added here.
    const Variant time = Data(Record({{3, std::string("\"") + c.text + "\""}}), "TRADE TIME");
    // For "1600" the expected number is 0, which an empty value could give as well, so the Date
    // type is checked too.
    EXPECT_EQ(time.Type(), pa::VarType::Date);
    EXPECT_EQ(pa::CDbl(time), rt::TimeSerial(c.hour, c.minute, 0));
  }
  // Out-of-range months and days roll over.
  EXPECT_EQ(pa::CDbl(Data(Record({{2, "\"13/1/2008\""}}), "TRADE DATE")), rt::DateSerial(2009, 1, 1));
  EXPECT_TRUE(Reports().empty());
}

// A date or time that does not read is reported; the field keeps the zero date and the
// download goes on.
TEST_F(RealTimeTest, AnUnreadableDateOrTimeIsReportedAndReadsAsZero) {
  // The answers are used in the order of the reports: Abort for the date, then Ignore for the
  // time. Neither answer stops the rest of the record from being read.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore);
  // "3/14" has no year, and "4pm:x" has the colon but no number for the minutes. Without a colon
  // the time would read as zero with no report, as "1600" does.
  CDataFields* fields = Read(Record({{2, "\"3/14\""}, {3, "\"4pm:x\""}}));
  ASSERT_TRUE(fields);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("TRADE DATE"))->Data()), 0.0);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("TRADE TIME"))->Data()), 0.0);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("LAST TRADE"))->Data()), 115.5);
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_NE(Reports()[0].find("cvdl.CDataSourceYahooRealTime.ToDate"), std::string::npos);
  EXPECT_NE(Reports()[1].find("cvdl.CDataSourceYahooRealTime.ToTime"), std::string::npos);
}

// This needs a full run, because the outcome shows in the events and in the session's error. The
// record is otherwise complete, so the date alone decides.
TEST_F(RealTimeTest, ATradeDateOfNineteenSeventyIsNoQuote) {
  server_.Serve(kResource, Reply(Record({{2, "\"1/1/1970\""}}), "text/csv"));
  const Ref<CSession> session = Run(*source_, "IBM");
  ASSERT_GE(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder_->events.back(), "Done 5");
  EXPECT_EQ(session->Error().ErrorDescription, "Unknown error");
  ASSERT_TRUE(session->Data());
  // The key is there but its value is Nothing. The Item helper returns nullptr both for this and
  // for a missing key, so the two are told apart here by hand.
  ASSERT_TRUE(session->Data()->Values()->Exists(Variant("TICKER")));
  EXPECT_TRUE(session->Data()->Values()->Item(Variant("TICKER"))->Value().IsNothing());
}

// An empty reply is not the same as no quote: the item holds a real collection with no fields,
// whether the reply has no text at all or only line ends.
TEST_F(RealTimeTest, AnEmptyReplyGivesAnEmptyCollection) {
  for (const char* reply : {"", "\r\n", "\n\n"}) {
    CDataFields* fields = Read(reply);
    ASSERT_TRUE(fields) << reply;
    EXPECT_EQ(fields->Count(), 0);
  }
}

// Several records run together have more values than names: the download is reported and
// hands over nothing.
TEST_F(RealTimeTest, MoreValuesThanNamesAreReported) {
  // Record() ends with a line break, so the two records arrive as two lines of one reply, far
  // beyond the 22 names.
  server_.Serve(kResource, Reply(Record() + Record(), "text/csv"));
  script_.Answer(platform::ui::vbAbort);
  const Ref<CSession> session = Run(*source_, "IBM");
  // Unlike a bad date, which costs one field, this error costs the whole result: the session is
  // left with no data object at all.
  EXPECT_FALSE(session->Data());
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Error: 9"), std::string::npos);
  EXPECT_NE(Reports()[0].find("cvdl.CDataSourceYahooRealTime.CDataSource_Download"), std::string::npos);
}

// In German notation the point groups digits, so a conversion by the user's settings could read
// 115.50 as 11550. The record has to be read in US notation, and the date month first, whatever
// the user's settings are.
TEST_F(RealTimeTest, NumbersFollowTheUsersDecimalSeparator) {
  rt::ScopedRegional german(rt::RegionalSettings::German());
  SetDecimalSeparator();
  CDataFields* fields = Read(Record());
  ASSERT_TRUE(fields);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("LAST TRADE"))->Data()), 115.5);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("CHANGE%"))->Data()), 0.5);
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("TRADE DATE"))->Data()), rt::DateSerial(2008, 3, 14));
}

}  // namespace
}  // namespace cvdl::yahoo_test
