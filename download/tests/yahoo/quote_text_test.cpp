// The text procedures of the quote pages, and pages that are not well formed.
#include "quote_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cvdl/sources_yahoo.h"
#include "quote_test_support.h"

namespace cvdl::yahoo_test {
namespace {

using pa::MakeRef;
using pa::Variant;

// Exact outputs are pinned, blanks included, so a change in trimming or in a fallback value fails
// here.
TEST(QuoteText, TagsChangeCellsAndRecords) {
  const struct {
    const char* in;
    const char* out;
  } td[] = {{"<b>1.5</b>", "1.5"},
            {"<span class=\"x\">a</span> <i>b</i>", "a b"},
            {"1 < 2", "1 < 2"},
            {"<b>x</b> <unclosed", "x <unclosed"},
            {"", ""}};
  // A "<" with no ">" after it is kept as text: "1 < 2" comes back whole, and "<b>x</b> <unclosed"
  // loses only its closed tags.
  for (const auto& c : td) EXPECT_EQ(yahoo::ParserTD(c.in), c.out) << c.in;
  EXPECT_EQ(yahoo::DeleteInputStr("<span class=\"a\">1</span>", "span"), "1</span>");
  EXPECT_EQ(yahoo::DeleteInputStr("<span>1</span>", "span"), "<span>1</span>");  // no attributes
  // The leading blank stays and the one before "(" goes; without a parenthesis the result is "0",
  // not the text.
  EXPECT_EQ(yahoo::AbsChange(" 0.52 (1.23%)"), " 0.52");
  EXPECT_EQ(yahoo::AbsChange("x (1%)"), "x");
  EXPECT_EQ(yahoo::AbsChange("0.52"), "0");
  EXPECT_EQ(yahoo::PercentChange(" 0.52 (1.23%)"), "1.23");
  EXPECT_EQ(yahoo::PercentChange("()"), "0");
  EXPECT_EQ(yahoo::PercentChange(") ("), "0");
  EXPECT_EQ(yahoo::SplitQuoteRecord("\"a, b\",1,\"say \"\"hi\"\"\"\r\n"),
            (Strings{"a, b", "1", "say \"hi\""}));
  // An empty field between commas counts, but a blank line adds none, so this gives four strings.
  EXPECT_EQ(yahoo::SplitQuoteRecord("a,,b\n\nc"), (Strings{"a", "", "b", "c"}));
  EXPECT_TRUE(yahoo::SplitQuoteRecord("\r\n").empty());
}

// Unclosed tags and long noise end every reader; each gives a result, never a hang.
class MalformedPageTest : public QuoteSourceTest {};

TEST_F(MalformedPageTest, EveryReaderEndsOnUnclosedTagsAndNoise) {
  std::string noise;
  // The noise holds no ">", so a search for a tag's end started at any of its roughly 350,000 "<"
  // runs through all the rest.
  for (int i = 0; noise.size() < (1u << 20); ++i)
    noise += (i % 3 == 0) ? "<tr" : (i % 3 == 1) ? "<td x" : "<";
  const std::string pages[] = {
      noise,
      "<table id=\"table1\"><tr><th>Open" + noise + "</table>",
      "<table id=\"table1\"><tr><th>Open</th><td>1" + noise + "</td></tr></table>",
      "<TABLE ID=x>Last Trade<tr><td>Bid</td><td>" + noise + "</TABLE>",
      "View By Expiration: <b>Jan 08</b><a href=\"&amp;m=" + noise + "<table>",
      "View By Expiration: <b>x</b>" + std::string(12, ' ') +
          [] {
            std::string tables;
            for (int i = 0; i < 12; ++i) tables += "<table>";
            return tables;
          }() +
          "<tr>x</tr><tr>y</tr>" + noise + "</table>",
  };
  // One object per reader takes all six pages in turn, so state left by one page meets the next.
  auto snapshot = MakeRef<CDataSourceYahooSnapShot>();
  auto ecn = MakeRef<CDataSourceYahooECNRealTime>();
  auto options = MakeRef<CDataSourceYahooOptions>();
  auto realtime = MakeRef<CDataSourceYahooRealTime>();
  for (const std::string& page : pages) {
    EXPECT_TRUE(snapshot->ParsePage(page));
    EXPECT_TRUE(ecn->ParsePage(page));
    // The callback returns this same page whatever it is asked for, so following links must still
    // come to an end.
    EXPECT_TRUE(options->ParseChain(page, "IBM", [&](const std::string&) { return page; }));
    bool no_quote = false;
    EXPECT_TRUE(realtime->ParseReply("\"" + page, no_quote));
  }
  // Checked once after the loop: a report raised on any page fails here, without naming the page.
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace cvdl::yahoo_test
