/*
 * Checks the text side of a history download without a network: building request resources,
 * splitting replies into lines, values, dates and price rows, and choosing a server. The pieces
 * build on one another: ReplyLines feeds ReadPricePage, and ReplyValidityIndex gives the scores by
 * which ChooseHistoryHost compares servers. Replies are literal strings and random draws are
 * passed in as functions, so the results repeat; the one test that draws from the shared generator
 * seeds it first.
 */
#include "history_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/random.h"

namespace cvdl::yahoo {
namespace {

namespace rt = platform::runtime;

// Months go out counted from zero and the time of day is dropped: 2007-03-15 becomes a=2, b=15,
// c=2007, and 2008-01-01 plus 0.75 is still a=0, b=1. The date 1 in the later cases is 1899-12-31,
// since day 0 is 1899-12-30.
TEST(YahooHistoryService, ResourcesCarryTheDatesAndAnEncodedTicker) {
  struct Case {
    const char* ticker;
    double start, end;
    const char* letter;
    const char* expected;
  } cases[] = {
      {"IBM", rt::DateSerial(2007, 3, 15), rt::DateSerial(2008, 3, 14), "v",
       "/table.csv?&s=IBM&a=2&b=15&c=2007&d=2&e=14&f=2008&g=v&ignore=.csv"},
      {"DIA", rt::DateSerial(2007, 3, 15), rt::DateSerial(2008, 3, 14), "w",
       "/table.csv?&s=DIA&a=2&b=15&c=2007&d=2&e=14&f=2008&g=w&ignore=.csv"},
      {"MSFT", rt::DateSerial(2008, 1, 1) + 0.75, rt::DateSerial(2008, 12, 31) + 0.2, "m",
       "/table.csv?&s=MSFT&a=0&b=1&c=2008&d=11&e=31&f=2008&g=m&ignore=.csv"},
      // Plain tickers go as they are; anything that could change the request is encoded.
      {"^DJI", 1, 1, "d", "/table.csv?&s=^DJI&a=11&b=31&c=1899&d=11&e=31&f=1899&g=d&ignore=.csv"},
      {"BRK-B.X", 1, 1, "d", "/table.csv?&s=BRK-B.X&a=11&b=31&c=1899&d=11&e=31&f=1899&g=d&ignore=.csv"},
      {"A&g=m #1", 1, 1, "&",
       "/table.csv?&s=A%26g%3Dm%20%231&a=11&b=31&c=1899&d=11&e=31&f=1899&g=%26&ignore=.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    EXPECT_EQ(HistoryResource(c.ticker, c.start, c.end, c.letter), c.expected);
  }
  // The probe asks for DIA over the seven days up to the given one: noon of 2008-03-05 ends at
  // March 5 and, counting back over the leap day, starts at February 27.
  EXPECT_EQ(ProbeResource(rt::DateSerial(2008, 3, 5) + 0.5),
            "/table.csv?&s=DIA&a=1&b=27&c=2008&d=2&e=5&f=2008&g=d&ignore=.csv");
}

TEST(YahooHistoryService, OnlyAFinalLineFeedIsDropped) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(ReplyLines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(ReplyLines("a\nb"), (Lines{"a", "b"}));  // the last value keeps its last character
  EXPECT_EQ(ReplyLines("a\r\nb\n\n"), (Lines{"a\r", "b", ""}));
  // The second argument is the decimal separator that points are turned into. The split at commas
  // must come before that, or the new comma in 20,00 would cut the value in two.
  EXPECT_EQ(RowValues("2008-03-14,20.00,1\t2", ","),
            (std::vector<std::string>{"2008-03-14", "20,00", "1", "2"}));
}

// Two-digit years turn at 50: 49 is 2049 and 50 is 1950. A month or day past its end rolls on as
// DateSerial does, so month 13 of 2008 is January 2009 and February 31 of 2008, a month of 29
// days, is March 2. Text after a third part is ignored.
TEST(YahooHistoryService, FormatYahooDateReadsBothDateForms) {
  struct Case {
    const char* text;
    int year, month, day;
  } cases[] = {
      {"2008-03-14", 2008, 3, 14}, {"14-Mar-08", 2008, 3, 14}, {"14-Mar-49", 2049, 3, 14},
      {"14-Mar-50", 1950, 3, 14},  {"1-Dec-99", 1999, 12, 1},  {"2008-13-01", 2009, 1, 1},
      {"31-Feb-08", 2008, 3, 2},   {"2008-3-4-x", 2008, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseYahooDate(c.text), rt::DateSerial(c.year, c.month, c.day));
  }
  // Month names must be the English ones in their exact case. Rolling on has a limit too: day
  // 99999 is refused, not carried into later years.
  for (const char* bad : {"14-mar-08", "2008-03", "", "14-Mrz-08", "x-03-14", "2008-03-99999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseYahooDate(bad), platform::automation::Error);
  }
}

// A page's dates read as the date reader reads them, the plain digit form too: the same day,
// or the row left out where the reader refuses the text.
TEST(YahooHistoryService, PageDatesReadAsTheDateReaderReadsThem) {
  const std::string dates[] = {"2008-03-14", "8-3-14",     "0099-01-01", "2008-13-01",    "2008-02-30",
                               "9999-12-31", "0-0-0",      "10000-1-1",  "2008-03-99999", "2008-3-4-x",
                               "14-Mar-08",  "2008-03-1a", "2008--14",   "-2008-03-14"};
  std::string reply = "Date,Open,High,Low,Close,Volume,Adj Close\n";
  for (const std::string& d : dates) reply += d + ",20.00,22.00,19.00,21.00,1000,10.50\n";
  const PricePage page = ReadPricePage(ReplyLines(reply), ".");
  // The expected days come from ParseYahooDate itself, so this compares the two ways of reading
  // and does not fix the days. A date that throws there must be missing from the page.
  std::vector<double> expected;
  for (const std::string& d : dates) {
    try {
      expected.push_back(ParseYahooDate(d));
    } catch (const platform::automation::Error&) {
    }
  }
  // Both lists are sorted because the order of the rows does not matter here; equal days stay in
  // as duplicates and must match in number.
  std::sort(expected.begin(), expected.end());
  std::vector<double> read;
  for (const PriceRow& row : page.Rows) read.push_back(row[0]);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, expected);
  // Each line sent has to turn up as a row or as a left-out line, so none can vanish unnoticed.
  EXPECT_EQ(page.Rows.size() + page.LeftOut.Count(), std::size(dates));
}

// A page's values may be parted by commas or tabs, mixed in one line; an empty value between
// two separators leaves the line out. By hand: 2008-03-14 is day 39,521 of the sheet's dates.
TEST(YahooHistoryService, PriceRowsSplitAtCommasAndTabs) {
  const std::string reply =
      "Date,Open,High,Low,Close,Volume,Adj Close\n"
      "2008-03-14\t20.5,21\t19,20.25\t1000,10.5\n"
      "2008-03-13,20.5,,19,20,1000,10.5\n";
  const PricePage page = ReadPricePage(ReplyLines(reply), ".");
  ASSERT_EQ(page.Rows.size(), 1u);
  EXPECT_EQ(page.Rows[0], (PriceRow{39521, 20.5, 21, 19, 20.25, 1000, 10.5}));
  EXPECT_EQ(page.LeftOut.Count(), 1u);
}

TEST(YahooHistoryService, TheValidityIndexCountsWholePriceLines) {
  const std::string five_dashed =
      "Date,Open,High,Low,Close,Volume,Adj Close\n"
      "14-Mar-08,20.00,22.00,19.00,21.00,1000,10.50\n13-Mar-08,20.00,22.00,19.00,21.00,1000,10.50\n"
      "12-Mar-08,20.00,22.00,19.00,21.00,1000,10.50\n11-Mar-08,20.00,22.00,19.00,21.00,1000,10.50\n"
      "10-Mar-08,20.00,22.00,19.00,21.00,1000,10.50\n<!-- hist7.example.test uncompressed -->\n";
  std::string five_iso = five_dashed;
  // Rewrites the dates in place, "14-Mar-08" becoming "2008-03-14". Each day stands once in the
  // text, so the first match is the right one.
  for (const char* day : {"14", "13", "12", "11", "10"}) {
    const std::string from = std::string(day) + "-Mar-08";
    five_iso.replace(five_iso.find(from), from.size(), std::string("2008-03-") + day);
  }
  struct Case {
    std::string reply;
    std::int32_t score;
  } cases[] = {
      {five_dashed, 5},
      {five_iso, 5},
      {"date,open,high,low,close,volume,adj close\n2008-03-14,1,2,3,4,5,6\n", 1},
      {"Date,Open\r\n2008-03-14,1,2,3,4,5,6\r\n", 1},
      // An empty field, a negative number or a volume with a decimal point is no price line.
      {"Date,Open\n2008-03-14,1,,3,4,5,6\n2008-03-14,-1,2,3,4,5,6\n2008-03-14,1,2,3,4,5.5,6\n", 0},
      {"", -1},
      {"<html>Date,Open", -1},
      {"Date,Ope", -1},
  };
  // The score is the number of price lines below a header that must open the reply, in either case
  // of letters. A header with no price line scores 0, while a reply without the header scores -1
  // and so ranks below it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(ReplyValidityIndex(c.reply), c.score);
  }
}

// The domain must be the public host without its first label, or a name below that. Case and port
// do not count, but whole labels do: "badexample.test" ends in the right letters and is still
// refused. Numeric addresses and single-label hosts have no such domain, so "0.0.1" does not pass
// for 127.0.0.1.
TEST(YahooHistoryService, OnlyDomainsOfThePublicHostAreAccepted) {
  struct Case {
    const char* public_host;
    const char* domain;
    bool accepted;
  } cases[] = {
      {"ichart.example.test", "example.test", true},
      {"ichart.example.test:8080", "EXAMPLE.Test", true},
      {"ichart.example.test", "scd.example.test", true},
      {"ichart.example.test", "example.test.evil.net", false},
      {"ichart.example.test", "badexample.test", false},
      {"ichart.example.test", "evil.net", false},
      {"ichart.example.test", "", false},
      {"127.0.0.1:9000", "0.0.1", false},
      {"[::1]:9000", "1", false},
      {"localhost:9000", "localhost", false},
      {"ichart.", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.public_host) + " / " + c.domain);
    EXPECT_EQ(AcceptedServerDomain(c.public_host, c.domain), c.accepted);
  }
}

TEST(YahooHistoryService, TheBestServerWinsAndTiesAreDrawnEvenly) {
  const auto never = [] { return 0.99f; };
  // The index is the server number. Servers run from 3 to 13, so the first three places are there
  // just to keep number and index equal.
  std::array<std::int32_t, 14> scores{};
  scores.fill(-1);
  scores[9] = 4;
  scores[11] = 3;
  EXPECT_EQ(BestServer(scores, never), 9);
  scores.fill(-1);
  EXPECT_EQ(BestServer(scores, never), 3);  // a tie never drawn keeps the first

  // All eleven alike: each is chosen about one time in eleven.
  rt::SetRndSeed(12345);
  std::map<std::int32_t, int> chosen;
  // 22000 draws over eleven servers make 2000 each, and the tolerance of a tenth allows 1800 to
  // 2200. That is more than four standard deviations (about 43), and the fixed seed keeps the
  // outcome the same from run to run.
  const int draws = 22000;
  for (int n = 0; n < draws; ++n) ++chosen[BestServer(scores, [] { return rt::Rnd(); })];
  ASSERT_EQ(chosen.size(), 11u);
  for (const auto& [server, times] : chosen) {
    SCOPED_TRACE(server);
    EXPECT_GE(server, 3);
    EXPECT_NEAR(times, draws / 11.0, draws / 11.0 * 0.1);
  }
}

// The choice over probes answered by a table of replies.
TEST(YahooHistoryService, TheChoiceProbesElevenServersOnlyForAnAcceptedComment) {
  const std::string table = "Date,Open\n2008-03-14,1,2,3,4,5,6\n2008-03-13,1,2,3,4,5,6\n";
  const std::string comment = "<!-- hist5.example.test uncompressed Fri Mar 14 -->\n";
  // A host missing from the table answers with an empty reply, which scores -1, and `asked`
  // records the order of the probes. The caller clears `asked` between runs, since it only grows.
  auto run = [&](const std::string& public_reply, const std::map<std::string, std::string>& replies,
                 std::vector<std::string>& asked) {
    return ChooseHistoryHost(
        "ichart.example.test",
        [&](const std::string& host) {
          asked.push_back(host);
          if (host == "ichart.example.test") return public_reply;
          const auto it = replies.find(host);
          return it == replies.end() ? std::string() : it->second;
        },
        [](const std::string& reply) { return ReplyValidityIndex(reply); }, [] { return 0.99f; });
  };
  std::vector<std::string> asked;
  EXPECT_EQ(run(table, {}, asked), "ichart.example.test");
  EXPECT_EQ(asked.size(), 1u);

  asked.clear();
  // The public reply scores 2 and hist8 scores 3, so hist8 wins. The comment names hist5, yet it
  // supplies just the domain: all of hist3 to hist13 are probed in rising order after the public
  // host.
  EXPECT_EQ(run(table + comment, {{"hist8.example.test", table + "2008-03-12,1,2,3,4,5,6\n"}}, asked),
            "hist8.example.test");
  ASSERT_EQ(asked.size(), 12u);
  EXPECT_EQ(asked[1], "hist3.example.test");
  EXPECT_EQ(asked[11], "hist13.example.test");

  asked.clear();  // equal to the public host: the internal server is preferred
  EXPECT_EQ(run(table + comment, {{"hist12.example.test", table}}, asked), "hist12.example.test");
  asked.clear();  // every one worse: the public host stays
  EXPECT_EQ(run(table + comment, {{"hist12.example.test", "Date,Open\n"}}, asked), "ichart.example.test");

  asked.clear();  // a comment naming another domain sends nobody elsewhere
  // The foreign server would score 4 against 2, so it would win if it were asked at all; the
  // single probe shows that it was not.
  EXPECT_EQ(
      run(table + "<!-- hist5.evil.net uncompressed x -->\n", {{"hist5.evil.net", table + table}}, asked),
      "ichart.example.test");
  EXPECT_EQ(asked.size(), 1u);

  // A server number too large for a 32-bit integer is a run-time error of the choice.
  EXPECT_THROW(run(table + "<!-- hist99999999999.example.test up x -->\n", {}, asked),
               platform::automation::Error);
}

}  // namespace
}  // namespace cvdl::yahoo
