/*
 * Checks the daily and weekly price history source from the request it sends to the typed columns
 * it delivers. Most tests put a reply on the fixture server, run a session through Download and
 * then look at the session's error, its HISTORICAL columns and the logged warnings. Others hand
 * text straight to the parser through Parsed, or call the date functions directly. An unreadable
 * row costs only that row and one warning, whereas a reply that is an error page or lacks its
 * header sets the session's error. The clock and the regional settings are shared by the whole
 * process, so the tests that replace them do so for a limited stretch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "web_test_support.h"

namespace cvdl::web_test {
namespace {

namespace rt = platform::runtime;

// The literal is split after the byte-order mark because a hex escape takes in every hex digit
// that follows: written in one piece, the "Da" of "Date" would become part of the last escape.
const std::string kHeader =
    "\xEF\xBB\xBF"
    "Date,Open,High,Low,Close,Volume";
const double kStart = rt::DateSerial(2008, 1, 2);
const double kEnd = rt::DateSerial(2008, 1, 31);
// The dates in this target are those of kStart and kEnd, with the space as + and the comma as %2C.
// The three constants have to be changed together.
const std::string kResource =
    "/finance/historical?q=IBM&histperiod=DAILY&startdate=Jan+2%2C+2008&enddate=Jan+31%2C+2008&output=csv";

class GoogleTest : public WebSourceTest {
 protected:
  void SetUp() override {
    WebSourceTest::SetUp();
    // The source is made after the base fixture is up and released before it goes down, because a
    // source loads its settings when built and saves them when released.
    source_ = MakeRef<CDataSourceGoogleHitorical>();
  }
  void TearDown() override {
    source_ = nullptr;
    WebSourceTest::TearDown();
  }
  Ref<CSession> Download(const char* ticker = "IBM", const char* periodicity = "DAILY") {
    // The start carries a time of 18:00 on purpose. The expected target still says Jan 2, so the
    // time of day must not reach the query.
    return Run(*source_, {{"TICKER", Variant(ticker)},
                          {"STARTDATE", Variant::Date(kStart + 0.75)},
                          {"ENDDATE", Variant::Date(kEnd)},
                          {"PERIODICITY", Variant(periodicity)}});
  }
  // The rows of `reply` as the source hands them over; nullptr without HISTORICAL.
  CDataFields* Parsed(const std::string& reply) {
    // parsed_ keeps the data alive for the raw pointer returned below. The next call replaces it,
    // so a pointer from an earlier call must not be used after that.
    parsed_ = source_->ParseReply(reply);
    if (!parsed_ || !parsed_->Values()->Exists(Variant("HISTORICAL"))) return nullptr;
    return dynamic_cast<CDataFields*>(parsed_->Values()->Item(Variant("HISTORICAL"))->Value().AsObject());
  }

  Ref<CDataSourceGoogleHitorical> source_;
  Ref<CData> parsed_;
};

TEST_F(GoogleTest, ADailyHistoryComesInTheReplysOrder) {
  // The rows run from newest to oldest and must stay so. The last date is written in the
  // year-first form, which is read as well. Two volumes end in a half: 1234.5 goes down to 1234
  // and 1235.5 up to 1236, which tells rounding to even from rounding up.
  server_.Serve(kResource, Reply(kHeader + "\n31-Jan-08,107.00,109.00,105.50,107.11,1234.5\n"
                                           "30-Jan-08,105.50,107.00,104.00,105.00,1235.5\n"
                                           "2008-01-29,104.00,106.00,103.00,104.50,900\n"));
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
  EXPECT_EQ(Names(fields), (Strings{"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"}));
  std::vector<std::int32_t> types;
  // Fields are counted from 1, so the loop includes Count itself.
  for (std::int32_t i = 1; i <= fields->Count(); ++i) types.push_back(fields->Item(Variant(i))->DataType());
  EXPECT_EQ(types, (std::vector<std::int32_t>{1, 2, 2, 2, 2, 4}));
  EXPECT_EQ(Doubles(fields, "DATE"),
            (Numbers{rt::DateSerial(2008, 1, 31), rt::DateSerial(2008, 1, 30), rt::DateSerial(2008, 1, 29)}));
  EXPECT_EQ(Column(fields, "DATE")[0].Type(), pa::VarType::Date);
  EXPECT_EQ(Doubles(fields, "OPEN"), (Numbers{107, 105.5, 104}));
  EXPECT_EQ(Doubles(fields, "CLOSE"), (Numbers{107.11, 105, 104.5}));
  // Volumes are whole numbers, halves to the even one.
  EXPECT_EQ(Doubles(fields, "VOLUME"), (Numbers{1234, 1236, 900}));
  EXPECT_EQ(Column(fields, "VOLUME")[0].Type(), pa::VarType::Long);
  // Described as Decimal, delivered as Long.
  EXPECT_EQ(source_->DataFields()->Item(Variant("VOLUME"))->DataType(), cvdlDataTypeDecimal);
}

TEST_F(GoogleTest, TickersAreEncodedForTheQuery) {
  const struct {
    const char* ticker;
    // The ticker is escaped more strictly than the dates: a point becomes %2E and a space %20, not
    // +. In the last case the escaped & and = keep "output=x" inside the ticker, so the query has
    // a single output field.
    const char* encoded;
  } cases[] = {{"BRK.A", "BRK%2EA"}, {"^DJI", "%5EDJI"}, {"A B", "A%20B"}, {"A&output=x", "A%26output%3Dx"}};
  for (const auto& c : cases) {
    // Only the recorded request matters here, so no reply is set up and the session's result is
    // not looked at.
    Download(c.ticker, "WEEKLY");
    const std::string target = server_.Requests().back().target;
    EXPECT_EQ(target, std::string("/finance/historical?q=") + c.encoded +
                          "&histperiod=WEEKLY&startdate=Jan+2%2C+2008&enddate=Jan+31%2C+2008&output=csv")
        << c.ticker;
  }
  // The periodicity cannot add a field either.
  Download("IBM", "DAILY&q=MSFT");
  // The & at the end of the searched text shows that the escaped value stops there and the next
  // field follows.
  EXPECT_NE(server_.Requests().back().target.find("histperiod=DAILY%26q%3DMSFT&"), std::string::npos);
}

TEST_F(GoogleTest, TheReplyIsClassifiedBeforeItIsRead) {
  const std::string table = kHeader + "\n31-Jan-08,1,2,3,4,5\n";
  const struct {
    const char* what;
    std::string body;
    // The word "error" gives 503 in any letter case and wins over everything else, even over
    // readable rows or "not found". Only a reply without it can give 504.
    std::int32_t number;
  } cases[] = {
      {"an error page", "<html>Error: the server is busy</html>", 503},
      {"error in any case, inside good data", kHeader + "\n31-Jan-08,1,2,3,4,5\nERROR\n", 503},
      {"not found", "Ticker Not Found", 504},
      {"both words", "not found error", 503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A good reply comes first so that the session holds data. Without it, the last check of the
    // loop could not show that a failed download leaves the earlier rows in place.
    server_.Serve(kResource, Reply(table));
    const Ref<CSession> session = Download();
    ASSERT_TRUE(Item(session.get(), "HISTORICAL"));
    server_.Serve(kResource, Reply(c.body));
    session->Start();  // the same session again: its data stay
    EXPECT_EQ(recorder_->events.back(), "Done " + std::to_string(c.number));
    EXPECT_EQ(session->Error().ErrorType, cvdlSessionErrorDownload);
    EXPECT_EQ(session->Error().ErrorNumber, c.number);
    EXPECT_EQ(session->Error().ErrorDescription, TranslateErrorMessage(c.number));
    EXPECT_TRUE(Item(session.get(), "HISTORICAL"));
  }
}

TEST_F(GoogleTest, AReplyWithoutItsHeaderIsRecordedAsInvalidData) {
  // Three ways to lack a header: rows alone, an empty reply, and a partial header behind 31
  // spaces. All are recorded on the session without a dialog, as the empty report list at the end
  // shows.
  for (const std::string& body :
       {std::string("31-Jan-08,1,2,3,4,5\n"), std::string(""), std::string(31, ' ') + "Date,Open,High\n"}) {
    SCOPED_TRACE(body);
    server_.Serve(kResource, Reply(body));
    const Ref<CSession> session = Download();
    ExpectInvalidDataFormat(session->Error());
    // Even after this error the session has a data object, only an empty one. The header-only
    // reply below leaves the same empty data, so the error number alone tells the two apart.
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

// The byte-order mark and the final line end are dropped only where present, so every ending
// gives the same rows; a CR before each LF stays with the last number, which still reads.
TEST_F(GoogleTest, EveryLineEndingGivesTheSameRows) {
  const std::string rows[] = {"31-Jan-08,1.5,2,1,1.75,1000", "30-Jan-08,1.25,2,1,1.5,2000"};
  for (const char* bom : {"\xEF\xBB\xBF", ""}) {
    for (const char* eol : {"\n", "\r\n"}) {
      for (const bool final_eol : {true, false}) {
        // The header is spelled out because kHeader already contains the byte-order mark, which is
        // one of the things varied here. Two marks, two line ends and two endings make eight
        // replies.
        const std::string reply = std::string(bom) + "Date,Open,High,Low,Close,Volume" + eol + rows[0] + eol +
                                  rows[1] + (final_eol ? eol : "");
        // PrintToString escapes the text, so the trace shows the CR and the mark that would
        // otherwise be invisible.
        SCOPED_TRACE(::testing::PrintToString(reply));
        CDataFields* fields = Parsed(reply);
        ASSERT_TRUE(fields);
        EXPECT_EQ(Doubles(fields, "OPEN"), (Numbers{1.5, 1.25}));
        EXPECT_EQ(Doubles(fields, "VOLUME"), (Numbers{1000, 2000}));
      }
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(GoogleTest, ReplyDatesAndRequestDates) {
  // Two-digit years turn over at 50: 49 is 2049 and 50 is 1950. A day past the end of its month
  // runs on into the next: February 2008 has 29 days, so the 31st becomes 2 March.
  const struct {
    const char* text;
    double date;
  } cases[] = {
      {"5-Jan-08", rt::DateSerial(2008, 1, 5)},   {"31-Dec-49", rt::DateSerial(2049, 12, 31)},
      {"1-Jan-50", rt::DateSerial(1950, 1, 1)},   {"31-Dec-99", rt::DateSerial(1999, 12, 31)},
      {"2008-01-05", rt::DateSerial(2008, 1, 5)}, {"2008.01.05", rt::DateSerial(2008, 1, 5)},
      {"2008/01/05", rt::DateSerial(2008, 1, 5)}, {"31-Feb-08", rt::DateSerial(2008, 3, 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(source_->FormatGoogleDate(c.text), c.date) << c.text;
  EXPECT_TRUE(Reports().empty());
  // Month names compare with their letter case.
  script_.Answer(platform::ui::vbAbort);
  EXPECT_EQ(source_->FormatGoogleDate("5-JAN-08"), 0);
  EXPECT_EQ(Reports().size(), 1u);

  EXPECT_EQ(source_->QueryGoogleDate(rt::DateSerial(2008, 1, 5)), "Jan+5%2C+2008");
  // The time is cut off, not rounded: 0.99 of a day past 25 December still asks for the 25th. The
  // line above shows that a one-digit day gets no leading zero.
  EXPECT_EQ(source_->QueryGoogleDate(rt::DateSerial(2009, 12, 25) + 0.99), "Dec+25%2C+2009");
}

TEST_F(GoogleTest, ANewSessionAsksForTheLastTwoWeeks) {
  const double now = rt::DateSerial(2008, 3, 14) + 0.5;
  // The default dates are taken while the session is created, so the fake clock has to be in place
  // before that. It is removed right after, ahead of the first ASSERT, which could otherwise leave
  // the test with the clock still set.
  rt::SetClock(std::make_shared<rt::FakeClock>(now));
  const Ref<CSession> session = source_->CreateSession();
  rt::SetClock(nullptr);
  const Ref<CParameters> p = session->Parameters();
  ASSERT_EQ(p->Count(), 4);
  EXPECT_EQ(pa::CStr(p->Item(Variant("TICKER"))->Value()), "");
  // The time of day is kept: noon on 14 March gives noon on 29 February. Half a day is exact in a
  // double, so comparing for equality is sound.
  EXPECT_EQ(p->Item(Variant("STARTDATE"))->Value().AsDouble(), now - 14);
  EXPECT_EQ(p->Item(Variant("STARTDATE"))->ParameterType(), cvdlParameterTypeDate);
  EXPECT_EQ(p->Item(Variant("ENDDATE"))->Value().AsDouble(), now);
  EXPECT_EQ(p->Item(Variant("ENDDATE"))->DefaultValue().AsDouble(), now);
  EXPECT_EQ(pa::CStr(p->Item(Variant("PERIODICITY"))->Value()), "DAILY");
  EXPECT_EQ(p->Item(Variant("PERIODICITY"))->ParameterType(), cvdlParameterTypeList);
  const Variant choices = p->Item(Variant("PERIODICITY"))->AvailableValues();
  ASSERT_TRUE(choices.IsArray());
  EXPECT_EQ(choices.Array().LBound(), 0);
  ASSERT_EQ(choices.Array().Count(), 2u);
  EXPECT_EQ(pa::CStr(choices.Array().Elements()[0]), "DAILY");
  EXPECT_EQ(pa::CStr(choices.Array().Elements()[1]), "WEEKLY");
}

TEST_F(GoogleTest, ACommaLocaleReadsThePointsAsDecimals) {
  rt::ScopedRegional german(rt::RegionalSettings::German());
  SetDecimalSeparator();
  // The points have to be read as decimals although the locale writes a comma, so 12.5 must not
  // turn into 125. The volume 1000.5 also shows that halves still go to the even number.
  CDataFields* fields = Parsed(kHeader + "\n5-Jan-08,12.5,13.25,12,12.75,1000.5\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "OPEN"), (Numbers{12.5}));
  EXPECT_EQ(Doubles(fields, "HIGH"), (Numbers{13.25}));
  EXPECT_EQ(Doubles(fields, "VOLUME"), (Numbers{1000}));
  EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2008, 1, 5)}));
  EXPECT_TRUE(Reports().empty());
  // Every "." of a line stands for the separator, a date's too: 2008.01.05 no longer reads,
  // and its row is left out.
  fields = Parsed(kHeader + "\n2008.01.05,12.5,13.25,12,12.75,1000\n5-Jan-08,1,2,1,2,3\n");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2008, 1, 5)}));
  // Only the row with the pointed date is lost. The one after it is still read, and the loss is
  // logged without a dialog.
  EXPECT_EQ(warnings_->texts.size(), 1u);
  EXPECT_TRUE(Reports().empty());
  SetDecimalSeparator();
}

// A row that cannot be read is left out without a dialog, and the log says so once; a blank
// line is passed over.
TEST_F(GoogleTest, RowsThatCannotBeReadAreLeftOut) {
  const struct {
    std::string row;
    bool logged;
  } cases[] = {
      {"31-Jan-08,1,2,3,4", true},             // five fields
      {"31-Jan-08,1,-,3,4,5", true},           // no number
      {"31-Jan-08,1,2,3,4,2147483648", true},  // beyond a Long
      {"31-JAN-08,1,2,3,4,5", true},           // no month name
      {"", false},                             // an empty line
      {" \r", false},                          // a blank one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Warnings pile up over the loop, and the comparison below takes the whole list, so each case
    // starts from an empty one.
    warnings_->texts.clear();
    // The odd row stands before a good one, which shows that reading goes on after it.
    server_.Serve(kResource, Reply(kHeader + "\n" + c.row + "\n30-Jan-08,1,2,3,4,5\n"));
    const Ref<CSession> session = Download();
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    CDataFields* fields = Item(session.get(), "HISTORICAL");
    ASSERT_TRUE(fields);
    EXPECT_EQ(Doubles(fields, "DATE"), (Numbers{rt::DateSerial(2008, 1, 30)}));
    // The message quotes the first row left out word for word and names the ticker. Blank lines
    // are neither counted nor logged.
    EXPECT_EQ(warnings_->texts,
              c.logged
                  ? Strings{"GOOGLEHIST, IBM: 1 row that could not be read was left out; the first: " + c.row}
                  : Strings{});
  }
  EXPECT_TRUE(Reports().empty());
}

// Cuts of Google histories as the service writes them: each gives the rows, in the reply's
// order, that reading it by hand gives (the header's names find the columns; a row counts when
// its date is day-month name-year and its values plain numbers).
TEST_F(GoogleTest, RealShapedRepliesGiveWhatAHandReadingGives) {
  const struct {
    const char* what;
    std::string reply;
    std::size_t rows;
  } cases[] = {
      {"a trailing blank line",
       kHeader + "\n31-Jan-08,105.39,108.05,105.09,107.11,9120400\n"
                 "30-Jan-08,105.85,107.64,104.86,105.65,8300000\n\n",
       2},
      {"blank lines inside",
       kHeader + "\n31-Jan-08,105.39,108.05,105.09,107.11,9120400\n\n\n"
                 "30-Jan-08,105.85,107.64,104.86,105.65,8300000\n\n"
                 "29-Jan-08,107.00,107.20,104.55,105.10,7100000\n",
       3},
      {"dashes at the start, in the middle and at the end",
       kHeader + "\n1-Feb-08,-,-,-,107.50,0\n31-Jan-08,105.39,108.05,105.09,107.11,9120400\n"
                 "30-Jan-08,-,-,-,105.65,8300000\n29-Jan-08,107.00,107.20,104.55,105.10,7100000\n"
                 "28-Jan-08,-,-,-,-,-\n",
       2},
      {"another column order",
       "Date,Open,Close,Volume,High,Low\n31-Jan-08,105.39,107.11,9120400,108.05,105.09\n", 1},
      {"a header without the volume", "Date,Open,High,Low,Close\n31-Jan-08,105.39,108.05,105.09,107.11\n", 0},
  };
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    warnings_->texts.clear();
    // The hand reading.
    std::vector<Strings> lines;
    // Searching backwards from position 3 finds the header at 3 behind the three-byte mark, or at
    // 0 where there is no mark.
    std::string text = c.reply.substr(c.reply.rfind("Date,", 3));
    for (std::size_t from = 0; from < text.size();) {
      // When no line end is left, find returns the largest possible value, and min turns that into
      // the end of the text. The last line is therefore read with or without a line end.
      const std::size_t at = std::min(text.find('\n', from), text.size());
      Strings values;
      const std::string line = text.substr(from, at - from);
      // The <= makes an empty line yield one empty value, which is how blank lines are recognised
      // below. It also keeps an empty last value after a trailing comma.
      for (std::size_t p = 0; p <= line.size();) {
        const std::size_t q = std::min(line.find(',', p), line.size());
        values.push_back(line.substr(p, q - p));
        p = q + 1;
      }
      lines.push_back(values);
      from = at + 1;
    }
    // The place of each wanted column in the header, in the fixed order of the names. For
    // "Date,Open,Close,Volume,High,Low" this gives 0, 1, 4, 5, 2, 3.
    std::vector<std::size_t> places;
    for (const char* name : {"Date", "Open", "High", "Low", "Close", "Volume"}) {
      const auto at = std::find(lines[0].begin(), lines[0].end(), name);
      if (at != lines[0].end()) places.push_back(static_cast<std::size_t>(at - lines[0].begin()));
    }
    std::vector<Numbers> expected(6);
    std::size_t left_out = 0;
    // With a column missing from the header there are fewer than six places, so no row is read and
    // none counts as left out. That matches the expected empty result without a warning.
    for (std::size_t i = 1; places.size() == 6 && i < lines.size(); ++i) {
      if (lines[i].size() == 1 && lines[i][0].empty()) continue;
      int day = 0, used = 0, month = 0, year = 0;
      char name[4] = {};
      const std::string& date = lines[i][places[0]];
      // %n does not count towards the result, so 3 means that day, month and year were read, and
      // used must then equal the length so that nothing trails the date. %3c writes no terminator,
      // which is why name starts out zeroed.
      bool read = std::sscanf(date.c_str(), "%d-%3c-%2d%n", &day, name, &year, &used) == 3 &&
                  used == static_cast<int>(date.size());
      for (int m = 0; m < 12; ++m)
        if (std::string(name) == kMonths[m]) month = m + 1;
      read = read && month > 0;
      // Enough for the years in this table. A case from 1950 to 1999 would need the turn at 50
      // that the source applies.
      Numbers row = {read ? rt::DateSerial(2000 + year, month, day) : 0};
      for (std::size_t k = 1; read && k < 6; ++k) {
        const std::string& value = lines[i][places[k]];
        // A dash in any column rejects the whole row, even one with a good close such as 1-Feb-08.
        // The empty check comes first because std::stod throws when there is no number to read.
        read = !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos;
        if (read) row.push_back(std::stod(value));
      }
      if (!read) {
        ++left_out;
        continue;
      }
      for (std::size_t k = 0; k < 6; ++k) expected[k].push_back(row[k]);
    }
    // Checks the hand reading itself against the count written in the table, so that a mistake in
    // it cannot pass as agreement with the source.
    EXPECT_EQ(expected[0].size(), c.rows);

    server_.Serve(kResource, Reply(c.reply));
    const Ref<CSession> session = Download();
    EXPECT_EQ(session->Error().ErrorNumber, 0);
    CDataFields* fields = Item(session.get(), "HISTORICAL");
    if (c.rows == 0) {
      EXPECT_FALSE(fields);
    } else {
      ASSERT_TRUE(fields);
      static const char* const kFields[] = {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"};
      for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(Doubles(fields, kFields[k]), expected[k]) << kFields[k];
    }
    // However many rows are lost, one warning is logged for the reply. The case with dashes loses
    // three of its five rows, so its text begins with "GOOGLEHIST, IBM: 3 row", a prefix that fits
    // singular and plural.
    EXPECT_EQ(warnings_->texts.size(), left_out ? 1u : 0u);
    if (left_out) {
      EXPECT_EQ(warnings_->texts[0].rfind("GOOGLEHIST, IBM: " + std::to_string(left_out) + " row", 0), 0u);
    }
  }
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl::web_test
