// The snapshot and ECN quote pages: labels, values and their types, the headline price, the
// refusal pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cvdl/sources_yahoo.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "quote_test_support.h"

namespace cvdl::yahoo_test {
namespace {

using pa::MakeRef;
using pa::Ref;
using pa::Variant;
namespace rt = platform::runtime;

// One field a test expects. DataType and the Variant's type are separate columns because they can
// differ: a snapshot "Volume" has type cvdlDataTypeLong but holds a Double. The text is compared
// after CStr, so a Double loses its trailing zeros (1,115.50 on the page is "1115.5" here), while
// a String keeps them.
struct Expected {
  const char* name;
  std::int32_t type;
  pa::VarType var_type;
  const char* text;  // the value's text (numbers in US notation)
};

// Checks the listed fields by name. Fields left out of the list are not looked at and their order
// is not checked, so tests that care about either also compare Names. A failed ASSERT leaves this
// helper but not the calling test.
void ExpectFields(CDataFields* fields, std::initializer_list<Expected> expected) {
  ASSERT_TRUE(fields);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    // Exists is asserted first, so Item is asked only for a name the collection holds.
    ASSERT_TRUE(fields->Exists(Variant(e.name)));
    const Ref<CDataField> field = fields->Item(Variant(e.name));
    EXPECT_EQ(field->DataType(), e.type);
    EXPECT_EQ(field->Data().Type(), e.var_type);
    EXPECT_EQ(pa::CStr(field->Data()), e.text);
  }
}

// The summary table of a quote page, closed 39 characters before a second one.
const char kSnapshotPage[] =
    "<html><head><title>IBM: Summary</title></head><body>\n"
    "<div class=\"yfi_rt_quote_summary\"><span class=\"time_rtq_ticker\"><span>1,115.50</span></span></div>\n"
    "<table id=\"table1\"><tr><th scope=\"row\" width=\"48%\">Prev Close:</th><td class=\"yfnc_tabledata1\">"
    "114.93</td></tr>\n"
    "<tr><th scope=\"row\">Open:</th><td class=\"yfnc_tabledata1\">114.90</td></tr>\n"
    "<tr><th scope=\"row\">Change:</th><td><img width=\"10\" src=\"down_r.gif\" alt=\"Down\"> <b "
    "style=\"color:#cc0000;\">0.52 (1.23%)</b></td></tr>\n"
    "<tr><th scope=\"row\">Volume:</th><td>1,234,567</td></tr>\n"
    "<tr><th scope=\"row\">Div &amp; Yield:</th><td>1.60 (1.40%)</td></tr>\n"
    "<tr><th scope=\"row\">P/E <span class=\"small\">(ttm)</span>:</th><td>N/A</td></tr>\n"
    "<tr><th>Day's Range:</th><td><span>51.20</span> - <span>52.10</span></td></tr>\n"
    "<tr><td>no label</td></tr>\n"
    "</table><div class=\"yfi_spacer\"></div>\n"
    "<table id=\"table2\"><tr><th>Market Cap:</th><td>123.4B</td></tr>\n"
    "<tr><th>Ask:</th><td>N/A</td></tr></table>\n"
    "</body></html>";

using SnapshotTest = PageSourceTest<CDataSourceYahooSnapShot>;

// Takes the whole route: the request, the parsing and the result held by the session. The fields
// pointer is borrowed from the session's data, so the session must stay alive while it is used.
TEST_F(SnapshotTest, SummaryRowsBecomeFieldsInPageOrder) {
  server_.Serve("/q?s=IBM", Reply(kSnapshotPage));
  const Ref<CSession> session = Run(*source_, "IBM");
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  // The Change cell gives two fields, Change and Change%. The row without a th gives none. The
  // second table is near enough to be read on, and the headline price comes last although it
  // stands first on the page. Labels lose their tags and the closing colon, and "&amp;" becomes
  // "&".
  EXPECT_EQ(Names(fields), (Strings{"Prev Close", "Open", "Change", "Change%", "Volume", "Div & Yield",
                                    "P/E (ttm)", "Day's Range", "Market Cap", "Ask", "Last Trade"}));
  // The cell reads "0.52 (1.23%)" without a sign; the image with alt "Down" makes it -0.52 and
  // -1.23. "N/A" becomes 0 in the decimal Ask and the text "0" in the P/E field.
  ExpectFields(fields, {
                           {"Prev Close", cvdlDataTypeDecimal, pa::VarType::Double, "114.93"},
                           {"Change", cvdlDataTypeDecimal, pa::VarType::Double, "-0.52"},
                           {"Change%", cvdlDataTypeDecimal, pa::VarType::Double, "-1.23"},
                           {"Volume", cvdlDataTypeLong, pa::VarType::Double, "1234567"},
                           {"Div & Yield", cvdlDataTypeString, pa::VarType::String, "1.60 (1.40%)"},
                           {"P/E (ttm)", cvdlDataTypeString, pa::VarType::String, "0"},
                           {"Day's Range", cvdlDataTypeString, pa::VarType::String, "51.20 - 52.10"},
                           {"Market Cap", cvdlDataTypeString, pa::VarType::String, "123.4B"},
                           {"Ask", cvdlDataTypeDecimal, pa::VarType::Double, "0"},
                           {"Last Trade", cvdlDataTypeDecimal, pa::VarType::Double, "1115.5"},
                       });
  EXPECT_TRUE(Reports().empty());
}

// Each Read replaces data_, which owns the parsed fields, so a pointer from one Read must be used
// up before the next.
TEST_F(SnapshotTest, ChangeCellsVolumesAndTheHeadlinePrice) {
  // Wraps rows in the table the source looks for; `after` lands behind the closing tag, outside
  // the rows, where the headline belongs.
  auto page = [](const std::string& rows, const std::string& after = "") {
    return "<html><table id=\"table1\">" + rows + "</table>" + after + "</html>";
  };
  // The value goes in as it is, so a caller may pass markup as well as text.
  auto row = [](const char* label, const std::string& value) {
    return std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>";
  };
  // With no image in the cell the change counts as a rise: 0.52 and 1.23 stay positive.
  ExpectFields(Read(page(row("Change:", " 0.52 (1.23%)"))),
               {{"Change", cvdlDataTypeDecimal, pa::VarType::Double, "0.52"},
                {"Change%", cvdlDataTypeDecimal, pa::VarType::Double, "1.23"}});
  // Without a percentage in parentheses the cell is not split: both fields still appear, and both
  // are 0, so the 0.52 is not kept.
  ExpectFields(Read(page(row("Change:", "0.52"))),
               {{"Change", cvdlDataTypeDecimal, pa::VarType::Double, "0"},
                {"Change%", cvdlDataTypeDecimal, pa::VarType::Double, "0"}});
  // Volumes beyond the 32-bit range stay whole numbers; a suffix leaves the text.
  ExpectFields(Read(page(row("Volume:", "9,876,543,210.5"))),
               {{"Volume", cvdlDataTypeLong, pa::VarType::Double, "9876543210"}});
  // "N/A" keeps the Long type and reads as 0, whereas the suffix in "1.2M" below turns the whole
  // field into a String.
  ExpectFields(Read(page(row("Volume:", "N/A"))), {{"Volume", cvdlDataTypeLong, pa::VarType::Double, "0"}});
  ExpectFields(Read(page(row("Volume:", "1.2M"))),
               {{"Volume", cvdlDataTypeString, pa::VarType::String, "1.2M"}});
  // A "Last Trade" row of the table wins over the headline.
  const std::string headline = "<span class=\"time_rtq_ticker\"><span>99.00</span></span>";
  // The table says 12.50 and the headline 99.00. Exactly one "Last Trade" must come out, so the
  // headline is not added as a second field under the same name.
  CDataFields* fields = Read(page(row("Last Trade:", "12.50"), headline));
  EXPECT_EQ(Names(fields), Strings{"Last Trade"});
  ExpectFields(fields, {{"Last Trade", cvdlDataTypeDecimal, pa::VarType::Double, "12.5"}});
  // The headline is also found in this other markup, where a b element inside the paragraph holds
  // the price. The grouping comma is dropped: 2,001.25 reads as 2001.25.
  ExpectFields(
      Read(page(row("Open:", "1.00"), "<p class=\"yfi_rt_quote_summary_rt_top\"><b>2,001.25</span>")),
      {{"Last Trade", cvdlDataTypeDecimal, pa::VarType::Double, "2001.25"}});
  // No table: no headline either.
  EXPECT_EQ(Read("<html>" + headline + "</html>")->Count(), 0);
  EXPECT_TRUE(Reports().empty());
}

// Both pages hold the same two tables and differ by one space between them, which pins the limit
// from both sides.
TEST_F(SnapshotTest, ASecondTableCountsOnlyWhenItFollowsClosely) {
  const std::string first = "<html><table id=\"table1\"><tr><th>Open:</th><td>1.5</td></tr></table>";
  const std::string second = "<table><tr><th>Bid:</th><td>2.5</td></tr></table></html>";
  // The gap runs from the start of "</table>" to the start of "<table".
  const std::string at39 = first + std::string(39 - 8, ' ') + second;
  // "</table>" itself takes 8 characters of the gap, so 32 spaces make 40 here and 31 spaces make
  // 39 above.
  const std::string at40 = first + std::string(40 - 8, ' ') + second;
  // At 39 the rows of both tables run on into one collection; at 40 reading stops after the first
  // table, and Bid is lost without an error.
  EXPECT_EQ(Names(Read(at39)), (Strings{"Open", "Bid"}));
  EXPECT_EQ(Names(Read(at40)), (Strings{"Open"}));
}

// The empty row stops reading inside the table, so Bid is dropped although it stands in the same
// table as Open. A row that has a cell but no label, as in kSnapshotPage, does not keep the next
// table from being read.
TEST_F(SnapshotTest, AnEmptyRowEndsTheTable) {
  CDataFields* fields = Read(
      "<table "
      "id=\"table1\"><tr><th>Open:</th><td>1</td></tr><tr></tr><tr><th>Bid:</th><td>2</td></tr></table>");
  EXPECT_EQ(Names(fields), Strings{"Open"});
}

// SetDecimalSeparator takes no argument, so it is called once the German settings are in place and
// before the page is read.
TEST_F(SnapshotTest, TextsTakeTheUsersDecimalSeparator) {
  rt::ScopedRegional german(rt::RegionalSettings::German());
  SetDecimalSeparator();
  CDataFields* fields = Read(kSnapshotPage);
  ASSERT_TRUE(fields);
  // Values kept as text have their point exchanged for a comma. Prev Close is a number and must
  // still be read in the page's US notation, giving 114.93; CDbl keeps that check independent of
  // how a number is written out.
  EXPECT_EQ(pa::CStr(fields->Item(Variant("Day's Range"))->Data()), "51,20 - 52,10");
  EXPECT_EQ(pa::CStr(fields->Item(Variant("Market Cap"))->Data()), "123,4B");
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("Prev Close"))->Data()), 114.93);
}

// The marker's odd capitals show that it is matched without regard to case. A full quote page
// follows it, so the marker must win over rows that could be read.
TEST_F(SnapshotTest, APageWithoutResultsIsRefused) {
  server_.Serve("/q?s=XYZ",
                Reply(std::string("<html>There are NO all markets RESULTS for XYZ") + kSnapshotPage));
  const Ref<CSession> session = Run(*source_, "XYZ");
  // The size is unsigned, so this guard keeps size() - 2 from wrapping round when fewer than two
  // events came.
  ASSERT_GE(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events[recorder_->events.size() - 2], "DataReady");
  EXPECT_EQ(recorder_->events.back(), "Done 501");
  EXPECT_EQ(session->Error().ErrorDescription, "There are no All Markets results");
  // A refused page still hands over a TICKER item with an empty collection, not a missing item,
  // and DataReady still comes before Done.
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->Count(), 0);
}

// A label repeated is reported; the first stays and the rest are read.
TEST_F(SnapshotTest, ARepeatedLabelIsReported) {
  // The report waits for an answer, so the answer has to be scripted before Read. Ignore lets the
  // parser go on to the Bid row.
  script_.Answer(platform::ui::vbIgnore);
  CDataFields* fields = Read(
      "<table id=\"table1\"><tr><th>Open:</th><td>1</td></tr><tr><th>open</th><td>2</td>"
      "</tr><tr><th>Bid</th><td>3</td></tr></table>");
  // "open" collides with "Open", so names are compared without regard to case. The value 1 stays
  // and the 2 is dropped. "Bid" shows that a label needs no colon.
  EXPECT_EQ(Names(fields), (Strings{"Open", "Bid"}));
  EXPECT_EQ(pa::CDbl(fields->Item(Variant("Open"))->Data()), 1.0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("Error: 457"), std::string::npos);
}

// --- the ECN quote page --------------------------------------------------------------------

const char kEcnPage[] =
    "<html><body><table id=\"yfncsumtab\" width=\"100%\"><tr><td>\n"
    "<table id=\"quote\"><tr><td class=\"l\">Last Trade:</td><td><span class=\"q\">115.50</span></td></tr>\n"
    "<tr><td>Trade Time:</td><td><span class=\"t\">4:01PM ET</span></td></tr>\n"
    "<tr><td>Change:</td><td><img src=\"down_r.gif\" alt=\"Down\"><span class=\"a\"><span class=\"b\">"
    "<span class=\"c\"> -0.52 (-1.23%)</span></span></span></td></tr>\n"
    "<tr><td>Bid:</td><td><span class=\"s\"><price class=\"p\">\n\t\t115.40\t</price></span>"
    "<span class=\"u\"><span class=\"v\"></span></span></td></tr>\n"
    "<tr><td>Volume:</td><td><span class=\"v\">1,234</span></td></tr>\n"
    "<tr><td><a href=\"http//quote.example\">Chart</a></td><td>1</td></tr>\n"
    "<tr><td><a href=\"https://quote.example\">News</a></td><td>2</td></tr>\n"
    "<tr><td><b>Open</b>:</td><td>114.90</td></tr>\n"
    "<tr><td></td><td>no label</td></tr>\n"
    "</table></td></tr></table></body></html>";

using EcnTest = PageSourceTest<CDataSourceYahooECNRealTime>;

// Here the labels are plain td cells in a table nested in another. Tags are taken out of the
// values but stay in the labels.
TEST_F(EcnTest, QuoteTableRowsWithTheirTagsTakenOut) {
  server_.Serve("/q/ecn?s=IBM", Reply(kEcnPage));
  const Ref<CSession> session = Run(*source_, "IBM");
  EXPECT_EQ(session->Error().ErrorNumber, 0);
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  EXPECT_EQ(Names(fields), (Strings{"Last Trade", "Trade Time", "Change", "Change%", "Bid", "Volume",
                                    "<a href=\"https//quote.example\">News</a>", "<b>Open</b>"}));
  // The Bid value is freed of its line break and tabs. Volume differs from the snapshot source: it
  // is a String, though its comma is dropped. The bold Open label is not the plain name, and its
  // value stays text with its trailing zero.
  ExpectFields(fields, {
                           {"Last Trade", cvdlDataTypeDecimal, pa::VarType::Double, "115.5"},
                           {"Trade Time", cvdlDataTypeString, pa::VarType::String, "4:01PM ET"},
                           // The arrow image gives no sign here: the text carries it.
                           {"Change", cvdlDataTypeDecimal, pa::VarType::Double, "-0.52"},
                           {"Change%", cvdlDataTypeDecimal, pa::VarType::Double, "-1.23"},
                           {"Bid", cvdlDataTypeDecimal, pa::VarType::Double, "115.4"},
                           {"Volume", cvdlDataTypeString, pa::VarType::String, "1234"},
                           {"<b>Open</b>", cvdlDataTypeString, pa::VarType::String, "114.90"},
                       });
  EXPECT_TRUE(Reports().empty());
}

// Unlike the snapshot source, which needs a table before it looks at the headline, this one reads
// the headline on its own. The second page has the words but neither table nor headline markup,
// and gives an empty collection.
TEST_F(EcnTest, TheHeadlinePriceStandsInForAMissingTable) {
  CDataFields* fields = Read("<html><span class=\"time_rtq_ticker\"><span>1,234.50</span></span></html>");
  EXPECT_EQ(Names(fields), Strings{"Last Trade"});
  ExpectFields(fields, {{"Last Trade", cvdlDataTypeDecimal, pa::VarType::Double, "1234.5"}});
  EXPECT_EQ(Read("<html><p>Last Trade</p></html>")->Count(), 0);
}

// The marker stands behind a complete quote page, inside an HTML comment and in capitals. The
// whole page is therefore searched regardless of case, and the quotes in front of the marker are
// thrown away.
TEST_F(EcnTest, APageSayingNotFoundIsRefused) {
  server_.Serve("/q/ecn?s=IBM", Reply(std::string(kEcnPage) + "<!-- image NOT FOUND -->"));
  const Ref<CSession> session = Run(*source_, "IBM");
  ASSERT_GE(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events.back(), "Done 504");
  EXPECT_EQ(session->Error().ErrorDescription, "Not Found");
  // As with the snapshot source, a refusal leaves the item in place with no fields in it.
  CDataFields* fields = Item(session->Data().get(), "TICKER");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->Count(), 0);
}

}  // namespace
}  // namespace cvdl::yahoo_test
