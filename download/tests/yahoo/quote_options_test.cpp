// The option chain: its months, the rows of every month's page in order, and the pages that
// give no rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cvdl/sources_yahoo.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "quote_test_support.h"

namespace cvdl::yahoo_test {
namespace {

using pa::MakeRef;
using pa::Ref;
using pa::Variant;
namespace rt = platform::runtime;
using Numbers = std::vector<double>;

// One option row: call and put cells around the strike, 15 in all.
std::string OptionRow(const std::string& strike, const std::string& call_last = "12.50",
                      const std::string& call_change = "<img src=\"down.gif\" alt=\"Down\"><span>0.25</span>",
                      const std::string& volume = "1234.6") {
  // The strike sits at index 7, with seven call cells before it and seven put cells after, both
  // sides in the order symbol, last, change, bid, ask, volume, open interest. Only the call side's
  // last, change and volume vary; the put cells stay fixed, so tests can expect the same put
  // values from each row.
  const std::string cells[] = {"<a href=\"/q?s=IBM" + strike + "C\">IBM" + strike + "C</a>",
                               "<b>" + call_last + "</b>",
                               call_change,
                               "12.40",
                               "12.60",
                               volume,
                               "500",
                               "<a href=\"/q/op?s=IBM&k=" + strike + "\"><b>" + strike + "</b></a>",
                               "<a href=\"/q?s=IBM" + strike + "P\">IBM" + strike + "P</a>",
                               "0.75",
                               "<img src=\"up.gif\" alt=\"Up\"> 0.05",
                               "N/A",
                               "0.80",
                               "1,200",
                               "N/A"};
  // Each cell gets the same class and no line break between cells, so a test can cut out or swap
  // one cell by plain string search.
  std::string row = "<tr>";
  for (const std::string& cell : cells) row += "<td class=\"yfnc_tabledata1\">" + cell + "</td>";
  return row + "</tr>\n";
}

// A page of the chain: the month list (when given), ten tables before the options table (the
// first naming the expiry, when given), then the table with two heading rows and `rows`.
std::string OptionPage(const std::string& months, const std::string& expiry, const std::string& rows,
                       int tables_before = 11) {
  std::string page = "<html><body>\n";
  // An empty month list drops the whole paragraph, label included, which gives the page with no
  // month list at all.
  if (!months.empty()) page += "<p>View By Expiration: " + months + "</p>\n";
  for (int i = 0; i < tables_before; ++i) {
    page += "<table><tr><td>";
    // The expiry stands in the first table, far from the option rows, so it has to be found apart
    // from them. An empty expiry leaves that table in place but blank, so the table count does not
    // change.
    if (i == 0 && !expiry.empty()) page += "<b>Options Expiring " + expiry + "</b>";
    page += "</td></tr></table>\n";
  }
  // With the default of 11 tables before it, this is the twelfth table on the page. Tests that
  // pass 9 or 10 move it to tenth or eleventh place, where its rows are expected to be ignored.
  page +=
      "<table class=\"yfnc_datamodoutline1\"><tr><td colspan=\"15\">Calls / Puts</td></tr>\n"
      "<tr><th>Symbol</th><th>Last</th><th>Chg</th><th>Bid</th><th>Ask</th><th>Vol</th><th>Open Int</th>"
      "<th>Strike</th><th>Symbol</th><th>Last</th><th>Chg</th><th>Bid</th><th>Ask</th><th>Vol</th>"
      "<th>Open Int</th></tr>\n" +
      rows + "</table>\n</body></html>";
  return page;
}

// The link writes its ampersand as the HTML entity, while the tests expect a plain one in the
// requested resource.
std::string MonthLink(const char* code, const char* caption) {
  return std::string(" | <a href=\"/q/os?s=IBM&amp;m=") + code + "\">" + caption + "</a>";
}

// The bold month has no link because it is the page being shown; the three links are the further
// pages to fetch. The bold part is exactly 13 characters long, which is why substr(0, 13)
// elsewhere yields a chain of one month with nothing more to request.
const std::string kMonths = "<b>Jan 08</b>" + MonthLink("2008-02", "Feb 08") +
                            MonthLink("2008-04", "Apr 08") + MonthLink("2008-07", "Jul 08");

// The page without the closing tag of its last table.
std::string Unclosed(std::string page) { return page.erase(page.rfind("</table>"), 8); }

// The field's data is kept in a named local because a temporary inside the loop's range expression
// could be destroyed before the first pass.
Strings Texts(CDataFields* fields, const char* name) {
  Strings out;
  const Variant data = fields->Item(Variant(name))->Data();
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CStr(v));
  return out;
}

// Converting each element to double lets decimal and whole number columns be compared with the
// same literals.
Numbers Values(CDataFields* fields, const char* name) {
  Numbers out;
  const Variant data = fields->Item(Variant(name))->Data();
  for (const Variant& v : data.Array().Elements()) out.push_back(pa::CDbl(v));
  return out;
}

// Adds to the shared fixture a way to drive the parser directly, with a lambda in place of the
// fetches. Tests about requests, events and session errors use the served pages and Run instead.
class OptionsTest : public SourceTest<CDataSourceYahooOptions> {
 protected:
  // A chain read without requests: `pages` by resource; a resource not there gives "".
  CData* Chain(const std::string& first, const std::map<std::string, std::string>& pages = {}) {
    // A test may call Chain more than once; the list then holds only what the latest call asked
    // for.
    asked_.clear();
    // The result is stored in the fixture and handed out as a raw pointer, so a pointer from an
    // earlier call should not be used after the next one.
    data_ = source_->ParseChain(first, "IBM", [&](const std::string& resource) {
      asked_.push_back(resource);
      const auto it = pages.find(resource);
      return it == pages.end() ? std::string() : it->second;
    });
    return data_.get();
  }

  // Resources requested by the latest Chain call, in order. The first page is passed in directly
  // and so does not appear here.
  Strings asked_;
};

TEST_F(OptionsTest, EveryListedMonthInOrderWithItsExpiry) {
  // January has two rows and the other months one each, so a mix-up between rows and pages would
  // show in the results.
  server_.Serve("/q/os?s=IBM", Reply(OptionPage(kMonths, "Friday, January 18, 2008",
                                                OptionRow("110.00") + OptionRow("115.00"))));
  server_.Serve("/q/os?s=IBM&m=2008-02",
                Reply(OptionPage(kMonths, "Friday, February 15, 2008", OptionRow("120.00"))));
  server_.Serve("/q/os?s=IBM&m=2008-04",
                Reply(OptionPage(kMonths, "Thursday, April 17, 2008", OptionRow("125.00"))));
  server_.Serve("/q/os?s=IBM&m=2008-07",
                Reply(OptionPage(kMonths, "Friday, July 18, 2008", OptionRow("130.00"))));
  const Ref<CSession> session = Run(*source_, "IBM");
  EXPECT_EQ(Targets(), (Strings{"/q/os?s=IBM", "/q/os?s=IBM&m=2008-02", "/q/os?s=IBM&m=2008-04",
                                "/q/os?s=IBM&m=2008-07"}));
  // Each page starts once its Internet session is open.
  int starts = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const std::string& event : recorder_->events) starts += event == "Start";
  EXPECT_EQ(starts, 4);
  EXPECT_EQ(session->Error().ErrorNumber, 0);

  CData* data = session->Data().get();
  ASSERT_TRUE(data);
  Strings items;
  for (const Variant& v : data->Values()->NewEnum()->Items())
    items.push_back(dynamic_cast<CParameter*>(v.AsObject())->Name());
  EXPECT_EQ(items, (Strings{"EXPIRATION", "STRIKEPRICE", "CALLS", "PUTS"}));
  // The expiry is repeated for each row, so January's appears twice and the column lines up with
  // the strikes by index.
  EXPECT_EQ(Texts(Item(data, "EXPIRATION"), "EXPIRATION"),
            (Strings{"Friday, January 18, 2008", "Friday, January 18, 2008", "Friday, February 15, 2008",
                     "Thursday, April 17, 2008", "Friday, July 18, 2008"}));
  // The strike field is declared as a string although its elements are doubles; the checks pin
  // down both.
  CDataFields* strike = Item(data, "STRIKEPRICE");
  EXPECT_EQ(strike->Item(Variant("STRIKEPRICE"))->DataType(), cvdlDataTypeString);
  const Variant strikes = strike->Item(Variant("STRIKEPRICE"))->Data();
  EXPECT_EQ(strikes.Array().Get(0).Type(), pa::VarType::Double);
  EXPECT_EQ(Values(strike, "STRIKEPRICE"), (Numbers{110, 115, 120, 125, 130}));

  for (const char* side : {"CALLS", "PUTS"}) {
    CDataFields* fields = Item(data, side);
    ASSERT_TRUE(fields) << side;
    EXPECT_EQ(Names(fields), (Strings{"SYMBOL", "LAST", "CHANGE", "BID", "ASK", "VOLUME", "OPENINT"}));
    const struct {
      const char* name;
      std::int32_t type;
    } types[] = {{"SYMBOL", cvdlDataTypeString},  {"LAST", cvdlDataTypeDecimal},
                 {"CHANGE", cvdlDataTypeDecimal}, {"BID", cvdlDataTypeDecimal},
                 {"ASK", cvdlDataTypeDecimal},    {"VOLUME", cvdlDataTypeLong},
                 {"OPENINT", cvdlDataTypeLong}};
    for (const auto& t : types)
      EXPECT_EQ(fields->Item(Variant(t.name))->DataType(), t.type) << side << t.name;
  }
  CDataFields* calls = Item(data, "CALLS");
  // Index 2 counts across pages: January fills 0 and 1, so this is February's first row.
  EXPECT_EQ(Texts(calls, "SYMBOL")[2], "IBM120.00C");
  EXPECT_EQ(Values(calls, "LAST")[0], 12.5);
  // The cell reads 0.25 and the sign comes from the image whose alt text is "Down".
  EXPECT_EQ(Values(calls, "CHANGE")[0], -0.25);
  // The cell reads 1234.6, so volumes are rounded, not cut off.
  EXPECT_EQ(Values(calls, "VOLUME")[0], 1235);
  CDataFields* puts = Item(data, "PUTS");
  EXPECT_EQ(Texts(puts, "SYMBOL")[0], "IBM110.00P");
  // The "Up" image leaves the number positive.
  EXPECT_EQ(Values(puts, "CHANGE")[0], 0.05);
  EXPECT_EQ(Values(puts, "BID")[0], 0);  // N/A
  // The cell reads "1,200"; the comma groups digits.
  EXPECT_EQ(Values(puts, "VOLUME")[0], 1200);
  EXPECT_EQ(Values(puts, "OPENINT")[0], 0);  // N/A
  EXPECT_TRUE(Reports().empty());
}

TEST_F(OptionsTest, CellValuesSignsAndWholeNumbers) {
  // No other pages are supplied, so the chain stops at February and the four rows below are the
  // whole result.
  const std::string rows = OptionRow("1", "N/A") + OptionRow("2", "1", "<img alt=\"down\"> 0.25", "1234.5") +
                           OptionRow("3", "1", "0", "1235.5") + OptionRow("4", "1", "0", "5,000,000,000");
  CDataFields* calls = Item(Chain(OptionPage(kMonths, "", rows)), "CALLS");
  ASSERT_TRUE(calls);
  EXPECT_EQ(Values(calls, "LAST"), (Numbers{0, 1, 1, 1}));
  // The second row's alt text is "down" in lower case and its value stays positive: the match is
  // case sensitive.
  EXPECT_EQ(Values(calls, "CHANGE"), (Numbers{-0.25, 0.25, 0, 0}));
  // Halves go to the even neighbour: 1234.5 gives 1234 and 1235.5 gives 1236. Five billion exceeds
  // 32 bits and must still come through whole, although the field's declared type is Long.
  EXPECT_EQ(Values(calls, "VOLUME"), (Numbers{1235, 1234, 1236, 5e9}));
  // A symbol cell that shows N/A is empty.
  std::string no_symbol = OptionRow("5");
  // This must match OptionRow's first cell character for character; otherwise find returns npos
  // and replace throws.
  const std::string symbol = "<a href=\"/q?s=IBM5C\">IBM5C</a>";
  no_symbol.replace(no_symbol.find(symbol), symbol.size(), "N/A");
  CDataFields* more = Item(Chain(OptionPage(kMonths, "", no_symbol)), "CALLS");
  ASSERT_TRUE(more);
  // One empty entry, not an empty list: the row itself is kept.
  EXPECT_EQ(Texts(more, "SYMBOL"), Strings{""});
}

TEST_F(OptionsTest, MonthsAndExpiriesFromThePages) {
  // No bold month: the list starts with the first link, which is taken for the first page.
  const std::string links = "<br>" + MonthLink("2008-02", "Feb 08") + MonthLink("2008-04", "Apr 08");
  const std::string second = OptionPage(links, "", OptionRow("2"));  // no expiry of its own
  CData* data = Chain(OptionPage(links, "Friday, January 18, 2008", OptionRow("1")),
                      {{"/q/os?s=IBM&m=2008-04", second}});
  // February is the first link and counts as the page already at hand, so only April is requested.
  EXPECT_EQ(asked_, Strings{"/q/os?s=IBM&m=2008-04"});
  ASSERT_TRUE(Item(data, "EXPIRATION"));
  // April's page names no expiry, so its row carries the one from the page before.
  EXPECT_EQ(Texts(Item(data, "EXPIRATION"), "EXPIRATION"),
            (Strings{"Friday, January 18, 2008", "Friday, January 18, 2008"}));

  // Codes come from the page; they go into the request as one value.
  Chain(OptionPage("<b>Jan 08</b>" + MonthLink("2008-02&s=MSFT", "Feb 08"), "", OptionRow("1")));
  // The ampersand and equals sign arrive encoded as %26 and %3D, so the code cannot add a second s
  // parameter to the request.
  EXPECT_EQ(asked_, Strings{"/q/os?s=IBM&m=2008-02%26s%3DMSFT"});
}

TEST_F(OptionsTest, PagesWithoutOptionRowsGiveNoRows) {
  const std::string one_month = "<b>Jan 08</b>";
  // Apart from "headings only", the pages built by OptionPage hold a full option row, so it is the
  // page's structure that keeps it out.
  const struct {
    const char* what;
    std::string page;
  } empty_pages[] = {
      {"headings only", OptionPage(one_month, "x", "")},
      {"fewer than twelve tables", OptionPage(one_month, "x", OptionRow("1"), 10)},
      {"no table after the month list",
       "<html>View By Expiration: <b>Jan 08</b> Options Expiring x</b></html>"},
      {"no month list", OptionPage("", "x", OptionRow("1"))},
      {"options table never closed", Unclosed(OptionPage(one_month, "x", OptionRow("1")))},
  };
  for (const auto& c : empty_pages) {
    SCOPED_TRACE(c.what);
    CData* data = Chain(c.page);
    ASSERT_TRUE(data);
    // The result object exists but has no items at all, rather than items with empty columns.
    EXPECT_EQ(data->Values()->Count(), 0);
  }
  // Such a month adds nothing; the others keep their rows.
  CData* data = Chain(OptionPage(kMonths, "a", ""),
                      {{"/q/os?s=IBM&m=2008-02", OptionPage(kMonths, "b", OptionRow("2"))},
                       {"/q/os?s=IBM&m=2008-04", OptionPage(kMonths, "c", OptionRow("4"), 9)},
                       {"/q/os?s=IBM&m=2008-07", OptionPage(kMonths, "d", OptionRow("7"))}});
  // January has headings only and April's table comes tenth, so just February and July contribute.
  // April's failure does not stop July from being read.
  EXPECT_EQ(Values(Item(data, "STRIKEPRICE"), "STRIKEPRICE"), (Numbers{2, 7}));
  EXPECT_EQ(Texts(Item(data, "EXPIRATION"), "EXPIRATION"), (Strings{"b", "d"}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(OptionsTest, AnEmptyMonthPageEndsTheChain) {
  CData* data = Chain(OptionPage(kMonths, "a", OptionRow("1")),
                      {{"/q/os?s=IBM&m=2008-04", OptionPage(kMonths, "c", OptionRow("4"))}});
  // February is missing from the map and comes back as an empty string. The chain ends there, so
  // April is not asked for although a page for it is supplied.
  EXPECT_EQ(asked_, Strings{"/q/os?s=IBM&m=2008-02"});
  ASSERT_TRUE(Item(data, "STRIKEPRICE"));
  EXPECT_EQ(Values(Item(data, "STRIKEPRICE"), "STRIKEPRICE"), Numbers{1});
}

TEST_F(OptionsTest, AnInternalServerErrorStopsFurtherMonths) {
  server_.Serve("/q/os?s=IBM", Reply(OptionPage(kMonths, "a", OptionRow("1"))));
  // The mixed case checks that the error text is recognised whatever its capitals.
  server_.Serve("/q/os?s=IBM&m=2008-02", Reply("<html><h1>internal SERVER error</h1></html>"));
  const Ref<CSession> session = Run(*source_, "IBM");
  EXPECT_EQ(Targets(), (Strings{"/q/os?s=IBM", "/q/os?s=IBM&m=2008-02"}));
  EXPECT_EQ(recorder_->events.back(), "Done 502");
  EXPECT_EQ(session->Error().ErrorDescription, "Internal Server Error");
  // The January row read before the error is still delivered.
  EXPECT_EQ(Values(Item(session->Data().get(), "STRIKEPRICE"), "STRIKEPRICE"), Numbers{1});
}

// A row of another width is reported; ignored, it is left out and the table read on.
TEST_F(OptionsTest, ARowOfAnotherWidthIsReported) {
  std::string narrow = OptionRow("2");
  // Removes the first cell, from its opening tag through its closing one (5 characters), leaving
  // 14 cells instead of 15.
  narrow.erase(narrow.find("<td"), narrow.find("</td>") + 5 - narrow.find("<td"));
  // The answer has to be queued before parsing, since the report is raised while Chain runs.
  script_.Answer(platform::ui::vbIgnore);
  CData* data = Chain(OptionPage(kMonths.substr(0, 13), "a", OptionRow("1") + narrow + OptionRow("3")));
  EXPECT_EQ(Values(Item(data, "STRIKEPRICE"), "STRIKEPRICE"), (Numbers{1, 3}));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Error: 9"), std::string::npos);
  EXPECT_NE(Reports()[0].find("cvdl.CDataSourceYahooOptions.ParserTableNN"), std::string::npos);
}

TEST_F(OptionsTest, NumbersFollowTheUsersDecimalSeparator) {
  rt::ScopedRegional german(rt::RegionalSettings::German());
  // Called after the regional settings change, so that the separator in use is the German comma.
  SetDecimalSeparator();
  CDataFields* calls = Item(Chain(OptionPage(kMonths.substr(0, 13), "a", OptionRow("110.00"))), "CALLS");
  ASSERT_TRUE(calls);
  // The page still writes 12.50 with a point. Read by German rules the point would group digits,
  // so the value must be converted by the page's notation to give 12.5.
  EXPECT_EQ(Values(calls, "LAST"), Numbers{12.5});
  EXPECT_EQ(Values(calls, "BID"), Numbers{12.4});
}

}  // namespace
}  // namespace cvdl::yahoo_test
