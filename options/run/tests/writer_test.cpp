// The sheet writer and its arrays on host sheets: a CBOE chain as arrays and as a laid-out sheet
// (layout, colours, formats, the conditional format, zebra rows, message 24), one option found or
// not, the value conversion in two locales, the cut at the sheet's edge, the destination names,
// and the old block cleared without touching another row's block.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/application.h"
#include "platform/host/workbook_files.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/settings.h"
#include "run_test_support.h"

namespace options::testing {
namespace {

namespace rt = platform::runtime;

class WriterTest : public RunTest {
 protected:
  // The items of a result by name.
  Ref<pa::Object> Item(const Variant& data, const char* name) {
    pa::Object& values = common::ObjectIn(common::Get(*data.AsObject(), "Values"));
    const Variant item = pa::CallByName(values, "Item", pa::MemberKind::Method, Variant(name));
    return Ref<pa::Object>(common::Get(*item.AsObject(), "Value").AsObject());
  }
  static std::vector<std::string> Row(const Variant& array, int row) {
    std::vector<std::string> texts;
    const pa::SafeArray& a = array.Array();
    for (int c = a.LBound(2); c <= a.UBound(2); ++c) texts.push_back(pa::CStr(a.Get(row, c)));
    return texts;
  }
  // Writes the chain onto the sheet as the run does after a download.
  void Write(const Variant& data, std::string sheet, std::string beginning,
             std::int16_t kind = kSourceKindTicker, const std::string& ticker = "") {
    if (!book_->FindSheet(sheet)) book_->Worksheets()->Add()->SetName(sheet);
    Writer().Data(Ref<pa::Object>(data.AsObject()));
    Writer().UpdateSheet(sheet, beginning, kind, "IBM", ticker);
  }
  // The chain of a CBOE reply of this body, downloaded as the run does.
  Variant CboeDataOf(const std::string& body) {
    FixtureReply reply;
    reply.body = body;
    reply.content_type = "application/x-unknown";
    server_.Serve(kCboeTarget, reply);
    return DownloadCboe();
  }
  static std::int32_t Fill(ph::Worksheet& sheet, const char* address) {
    return pa::CLng(sheet.Range(Variant(address))->Interior()->Color());
  }
  static std::int32_t FontColour(ph::Worksheet& sheet, const char* address) {
    return pa::CLng(sheet.Range(Variant(address))->Font()->Color());
  }
};

TEST_F(WriterTest, TheCboeItemsBecomeTheirArrays) {
  const Variant data = CboeData();
  ASSERT_TRUE(data.IsObject() && !data.IsNothing());
  ProgressBarWindow& w = Writer();
  const Variant quote = w.masDFS(1, *Item(data, "TICKER"), kSourceKindTicker, "");
  ASSERT_TRUE(quote.IsArray());
  EXPECT_EQ(quote.Array().UBound(1), 2);
  EXPECT_EQ(quote.Array().UBound(2), 8);
  EXPECT_EQ(Row(quote, 1),
            (std::vector<std::string>{"TICKER", "PRICE", "NET", "DATE", "BID", "ASK", "SIZE", "VOLUME"}));
  const Variant calls = w.masDFS(2, *Item(data, "CALLS"), kSourceKindTicker, "");
  ASSERT_TRUE(calls.IsArray());
  EXPECT_EQ(calls.Array().UBound(1), 5);  // four options and the titles
  EXPECT_EQ(calls.Array().UBound(2), 9);
  EXPECT_EQ(Row(calls, 1), (std::vector<std::string>{"Calls", "EXPIRATION", "STRIKE", "LAST", "NET", "BID",
                                                     "ASK", "VOLUME", "OPENINT"}));
  // The empty call side: every cell blank, its zero date and zeros too.
  EXPECT_EQ(Row(calls, 4), std::vector<std::string>(9, ""));
  // A zero in a row that names an option stays.
  EXPECT_EQ(pa::CStr(calls.Array().Get(5, 8)), "0");
  EXPECT_EQ(w.masDFS(4, *Item(data, "CALLS"), kSourceKindTicker, "").IsEmpty(), true);

  // One option, by its symbol in any letter case, under the kinds that name one.
  struct Case {
    std::int16_t kind;
    const char* ticker;
    bool found;
  } cases[] = {{kSourceKindTicker, "IBM NA-E", true},
               {kSourceKindExchange, "ibm na-e", true},
               {kSourceKindTicker, "IBM ZZ-E", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticker);
    const Variant puts = w.masDFS(3, *Item(data, "PUTS"), c.kind, c.ticker);
    ASSERT_TRUE(puts.IsArray());
    EXPECT_EQ(puts.Array().UBound(1), 2);
    EXPECT_EQ(ProgressBarWindow::masEmpty(puts), !c.found);
    if (c.found) {
      EXPECT_EQ(Row(puts, 2)[0], "IBM NA-E");
      EXPECT_EQ(Row(puts, 2)[3], "1.25");
    }
  }
  // Kind 2 (a period) takes the whole chain even with a symbol.
  EXPECT_EQ(w.masDFS(3, *Item(data, "PUTS"), kSourceKindPeriod, "IBM NA-E").Array().UBound(1), 5);
}

TEST_F(WriterTest, ASymbolColumnAndEmptyChains) {
  ProgressBarWindow& w = Writer();
  // INO options name their symbols SYMBOL.
  Ref<pa::Object> ino = MakeFields({{"SYMBOL", Column({Variant("CLH8 C90"), Variant("CLH8 C95")})},
                                    {"LAST", Column({Variant(2.5), Variant(0.0)})}});
  const Variant chain = w.masDFS(2, *ino, kSourceKindExchange, "");
  EXPECT_EQ(Row(chain, 1), (std::vector<std::string>{"Calls", "LAST"}));
  EXPECT_EQ(Row(chain, 3), (std::vector<std::string>{"CLH8 C95", "0"}));
  EXPECT_EQ(Row(w.masDFS(2, *ino, kSourceKindExchange, "clh8 c95"), 2),
            (std::vector<std::string>{"CLH8 C95", "0"}));
  // No options: a title row alone, which is empty; a quote of nothing but its status, too.
  auto none = pa::SafeArray::Vector(0, -1);
  Ref<pa::Object> empty = MakeFields({{"TICKER", Variant(none)}, {"LAST", Variant(none)}});
  const Variant titles = w.masDFS(2, *empty, kSourceKindTicker, "");
  EXPECT_EQ(titles.Array().UBound(1), 1);
  EXPECT_TRUE(ProgressBarWindow::masEmpty(titles));
  EXPECT_TRUE(ProgressBarWindow::masEmpty(w.masDFS(1, *MakeFields({{"STATUS", Variant("x")}}), 1, "")));
  EXPECT_TRUE(ProgressBarWindow::masEmpty(Variant("no array")));
}

// A reply's texts are data: a symbol that reads as a formula, or that begins with an apostrophe,
// stands on the sheet as the text the reply gave, and is saved and read back as that text.
TEST_F(WriterTest, ASymbolIsWrittenAsTextWhatEverItReadsLike) {
  MakeProject();
  const std::string lines =
      "IBM (INTL BUSINESS MACHINES),107.11,+0.86\r\n"
      "Jan 31 2008 @ 16:00 ET,Bid,107.05,Ask,107.15,Size,3x5,Vol,9120400\r\n"
      "Calls,Last Sale,Net,Bid,Ask,Vol,Open Int,Puts,Last Sale,Net,Bid,Ask,Vol,Open Int\r\n"
      "08 Feb 100.00 (=1+1),7.40,0.90,7.30,7.50,220,8431,"
      "08 Feb 100.00 ('Strikivo Settings'!A1&A2),0.35,-0.20,0.30,0.40,1805,21044\r\n";
  const Variant cboe = CboeDataOf(lines);
  ASSERT_TRUE(cboe.IsObject() && !cboe.IsNothing());
  Write(cboe, "Cboe", "A1");
  // An INO chain names its calls by SYMBOL.
  Ref<pa::Object> ino = MakeFields({{"SYMBOL", Column({Variant("=2*3"), Variant("TRUE")})},
                                    {"LAST", Column({Variant(2.5), Variant(1.0)})}});
  Write(Variant(MakeData({{"CALLS", ino}})), "Ino", "A1", kSourceKindExchange);
  // The cells as the reply wrote them (by hand: the calls block starts in A3 under the two
  // quote rows, its symbols in A4; the puts block follows the nine call columns, from J3).
  const struct {
    const char* sheet;
    const char* cell;
    const char* text;
  } cells[] = {{"Cboe", "A4", "=1+1"},
               {"Cboe", "J4", "'Strikivo Settings'!A1&A2"},
               {"Ino", "A2", "=2*3"},
               {"Ino", "A3", "TRUE"}};
  auto check = [&](ph::Workbook& book, const char* round) {
    SCOPED_TRACE(round);
    for (const auto& c : cells) {
      SCOPED_TRACE(std::string(c.sheet) + "!" + c.cell);
      Ref<ph::Range> cell = book.FindSheet(c.sheet)->Range(Variant(c.cell));
      EXPECT_FALSE(pa::CBool(cell->HasFormula()));
      ASSERT_TRUE(cell->Value().IsString());
      EXPECT_EQ(cell->Value().AsString(), c.text);
    }
  };
  check(*book_, "laid out");
  EXPECT_EQ(State().StatusMessage.rfind("Error", 0), std::string::npos) << State().StatusMessage;
  const std::string path = std::string(std::getenv("MARKETBOOK_HOME")) + "/chain.xlsx";
  ph::WriteWorkbookFile(*book_, path);
  Ref<ph::Workbook> back = ph::ReadWorkbookFile(*app_, path);
  check(*back, "saved and read back");
}

TEST_F(WriterTest, NumberTextsBecomeNumbersInEveryLocale) {
  book_->Worksheets()->Item(Variant(1))->Activate();
  for (const rt::RegionalSettings& locale :
       {rt::RegionalSettings::EnglishUS(), rt::RegionalSettings::German()}) {
    SCOPED_TRACE(locale.name);
    rt::ScopedRegional use(locale);
    auto block = pa::SafeArray::Matrix(1, 6);
    const double date = rt::DateSerial(2008, 1, 18);
    const Variant in[] = {Variant("1,5"), Variant("1500"),     Variant("3000000000"),
                          Variant("N/A"), Variant::Date(date), Variant("18.01.2008")};
    for (int c = 0; c < 6; ++c) block.Set(1, c + 1, in[c]);
    Variant array(std::move(block));
    std::string target;
    const Variant out = Writer().OutMasRange("B2", array, target);
    EXPECT_EQ(target, "B2:$G$2");
    const pa::SafeArray& a = out.Array();
    EXPECT_EQ(a.Get(1, 1).Type(), pa::VarType::Double);
    EXPECT_EQ(a.Get(1, 1).AsDouble(), 1.5);
    EXPECT_EQ(a.Get(1, 2).Type(), pa::VarType::Long);
    EXPECT_EQ(a.Get(1, 2).AsLong(), 1500);
    EXPECT_EQ(a.Get(1, 3).Type(), pa::VarType::Double);
    EXPECT_EQ(a.Get(1, 3).AsDouble(), 3000000000.0);
    EXPECT_EQ(a.Get(1, 4).AsString(), "N/A");
    EXPECT_EQ(a.Get(1, 5).Type(), pa::VarType::Date);
    EXPECT_EQ(a.Get(1, 5).AsDate(), date);
    EXPECT_EQ(a.Get(1, 6).AsString(), "18.01.2008");
  }
}

TEST_F(WriterTest, ABlockIsCutBeforeTheSheetsLastColumn) {
  book_->Worksheets()->Item(Variant(1))->Activate();
  std::int32_t last_row = 0;
  std::int32_t last_column = 0;
  Writer().fnLastRowColumn(last_row, last_column);
  ASSERT_GT(last_column, 9);
  const std::string start = ph::ColumnLetters(last_column - 3) + "1";
  Variant array(pa::SafeArray::Matrix(2, 9));
  std::string target;
  const Variant out = Writer().OutMasRange(start, array, target);
  EXPECT_EQ(out.Array().UBound(2), 3);
  EXPECT_EQ(target, start + ":$" + ph::ColumnLetters(last_column - 1) + "$2");
}

TEST_F(WriterTest, AChainIsLaidOutInTheUsersColours) {
  MakeProject();
  const Variant data = CboeData();
  Write(data, "IBM", "B2");
  ph::Worksheet& sheet = *book_->FindSheet("IBM");
  // The quote, then calls and puts side by side below it.
  EXPECT_EQ(At("IBM", "B2"), "TICKER");
  EXPECT_EQ(At("IBM", "C3"), "107.11");
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("E3"))->NumberFormat()), "mm/dd/yyyy");
  EXPECT_EQ(At("IBM", "B4"), "Calls");
  EXPECT_EQ(At("IBM", "K4"), "Puts");
  EXPECT_EQ(At("IBM", "B5"), "IBM BT-E");
  EXPECT_EQ(At("IBM", "K8"), "IBM OA-E");
  EXPECT_EQ(At("IBM", "B9"), "");
  EXPECT_EQ(At("IBM", "T4"), "");
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("C6"))->NumberFormat()), "mm/dd/yyyy");
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("B4"))->Font()->FontStyle()), "Bold");
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("K4"))->Font()->FontStyle()), "Bold");
  EXPECT_EQ(FontColour(sheet, "B2"), controller_->m_LonTickerForeColor);
  EXPECT_EQ(Fill(sheet, "I2"), controller_->m_LonTickerBackColor);
  EXPECT_EQ(FontColour(sheet, "E4"), controller_->m_LonTitleForeColor);
  EXPECT_EQ(FontColour(sheet, "B6"), controller_->m_LonCallsForeColor);
  EXPECT_EQ(FontColour(sheet, "K6"), controller_->m_LonPutsForeColor);
  // Zebra rows 1, 3, 5 of the table across all eighteen columns.
  for (const char* cell : {"B4", "S4", "B6", "S6", "B8", "S8"})
    EXPECT_EQ(Fill(sheet, cell), controller_->m_LonZibraBackColor) << cell;
  for (const char* cell : {"B5", "S5", "B7"})
    EXPECT_NE(Fill(sheet, cell), controller_->m_LonZibraBackColor) << cell;
  // Negative values in the user's colour: one condition over the table.
  Ref<ph::FormatConditions> conditions = sheet.Range(Variant("B4:S8"))->FormatConditions();
  ASSERT_EQ(conditions->Count(), 1);
  EXPECT_EQ(pa::CLng(conditions->Item(1)->Font()->Color()), controller_->m_LonValueForeColorM);
  EXPECT_EQ(sheet.Range(Variant("A1"))->FormatConditions()->Count(), 0);
  EXPECT_EQ(State().StatusMessage, "");
  // Auto-fit on by default: the symbol column is wider than standard.
  EXPECT_GT(pa::CDbl(sheet.Range(Variant("B1"))->ColumnWidth()),
            pa::CDbl(sheet.Range(Variant("A1"))->ColumnWidth()));
}

TEST_F(WriterTest, NoOptionWrittenIsMessage24UnlessTheSourceHasAPeriod) {
  MakeProject();
  const Variant data = CboeData();
  Ref<pa::Object> quote_only = MakeData({{"TICKER", Item(data, "TICKER")}, {"DATA", Item(data, "TICKER")}});
  // A named option the reply lacks, and a result with no options item (a DDE row): message 24.
  for (auto [kind, ticker, result] : {std::tuple{kSourceKindTicker, "IBM ZZ-E", data},
                                      std::tuple{kSourceKindPlain, "", Variant(quote_only)},
                                      std::tuple{kSourceKindPeriod, "", Variant(quote_only)}}) {
    SCOPED_TRACE(kind);
    State().StatusMessage = "Ok";
    State().StatusIsError = false;
    Write(result, "T" + std::to_string(kind), "A1", kind, ticker);
    EXPECT_EQ(At("T" + std::to_string(kind), "A1"), "TICKER");  // the quote is there
    EXPECT_EQ(At("T" + std::to_string(kind), "A3"), "");
    if (kind == kSourceKindPeriod) {
      EXPECT_EQ(State().StatusMessage, "Ok");
      EXPECT_FALSE(State().StatusIsError);
    } else {
      EXPECT_EQ(State().StatusMessage, "Error: " + Message(24, "IBM"));
      EXPECT_TRUE(State().StatusIsError);
    }
    EXPECT_EQ(
        book_->FindSheet("T" + std::to_string(kind))->Range(Variant("A1:Z9"))->FormatConditions()->Count(),
        0);
  }
}

TEST_F(WriterTest, OnlyTheDateFieldsAreShownAsDates) {
  MakeProject();
  const double expiry = rt::DateSerial(2026, 12, 6);
  auto ino_side = [&](bool calls) {
    // INO sends each side's fields in the page's order; its puts begin with their volume.
    Fields f;
    if (calls) f.push_back({"LAST", Column({Variant(1.25)})});
    if (calls) f.push_back({"CHANGE", Column({Variant(0.0)})});
    if (!calls) f.push_back({"VOLUME", Column({Variant(static_cast<std::int32_t>(12))})});
    f.push_back({"SYMBOL", Column({Variant(calls ? "CLZ6C6000" : "CLZ6P6000")})});
    f.push_back({"EXPIRATION", Column({Variant::Date(expiry)})});
    f.push_back({"STRIKE", Column({Variant(60.0)})});
    return MakeFields(f);
  };
  Ref<pa::Object> yahoo = MakeFields({{"SYMBOL", Column({Variant("IBM080216C00105000")})},
                                      {"LAST", Column({Variant(2.0)})},
                                      {"CHANGE", Column({Variant(-0.1)})}});
  struct Case {
    const char* sheet;
    Variant data;
    std::vector<const char*> dates;
    std::vector<const char*> numbers;
  } cases[] = {
      // CBOE: the quote's DATE and the options' EXPIRATION, each in the source's own column.
      {"CBOE", CboeData(), {"D2", "B4", "K4"}, {"B2", "C2", "C4", "D4", "L4"}},
      // INO (no quote item: the calls begin at A1): calls LAST, CHANGE, Calls, EXPIRATION,
      // STRIKE; puts VOLUME, Puts, EXPIRATION, STRIKE.
      {"INO",
       Variant(MakeData({{"CALLS", ino_side(true)}, {"PUTS", ino_side(false)}})),
       {"D2", "H2"},
       {"A2", "B2", "E2", "F2", "G2", "I2"}},
      // Yahoo: no date among the fields written.
      {"YAHOO", Variant(MakeData({{"CALLS", yahoo}})), {}, {"B2", "C2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    Write(c.data, c.sheet, "A1");
    ph::Worksheet& sheet = *book_->FindSheet(c.sheet);
    for (const char* cell : c.dates)
      EXPECT_EQ(pa::CStr(sheet.Range(Variant(cell))->NumberFormat()), "mm/dd/yyyy") << cell;
    for (const char* cell : c.numbers)
      EXPECT_EQ(pa::CStr(sheet.Range(Variant(cell))->NumberFormat()), "General") << cell;
  }
  // INO's CHANGE of 0 shows as a number, its expiry as a date.
  ph::Worksheet& ino = *book_->FindSheet("INO");
  EXPECT_EQ(pa::CStr(ino.Range(Variant("B2"))->Text()), "0");
  EXPECT_EQ(pa::CStr(ino.Range(Variant("D2"))->Text()), "12/06/2026");
  EXPECT_EQ(pa::CStr(ino.Range(Variant("F2"))->Text()), "12");
}

TEST_F(WriterTest, OptionRowsThatNameNoOptionAreNoChain) {
  MakeProject();
  // A CBOE reply whose option lines have too few fields: the source gives rows of blanks.
  const Variant short_lines = CboeDataOf(
      "IBM (INTL BUSINESS MACHINES),107.11,+0.86\r\n"
      "Jan 31 2008 @ 16:00 ET,Bid,107.05,Ask,107.15,Size,3x5,Vol,9120400\r\n"
      "Calls,Last Sale,Net,Bid,Ask,Vol,Open Int,Puts,Last Sale,Net,Bid,Ask,Vol,Open Int\r\n"
      "08 Feb 100.00 (IBM BT-E),7.40,0.90\r\n08 Feb 105.00 (IBM BA-E),3.30\r\n\r\n");
  ASSERT_TRUE(short_lines.IsObject() && !short_lines.IsNothing());
  // What a source gives for option lines it cannot read (numbers beyond range, NaN, huge
  // fields): symbols left empty or blank, zero dates, zeros.
  auto unread = [&](const char* symbol) {
    return MakeFields({{"TICKER", Column({Variant(symbol), Variant(symbol)})},
                       {"EXPIRATION", Column({Variant::Date(0), Variant::Date(0)})},
                       {"LAST", Column({Variant(0.0), Variant(1e308)})}});
  };
  const Variant quote = CboeData();
  struct Case {
    const char* what;
    Variant data;
  } cases[] = {
      {"too few fields", short_lines},
      {"empty symbols",
       Variant(MakeData({{"TICKER", Item(quote, "TICKER")}, {"CALLS", unread("")}, {"PUTS", unread("")}}))},
      {"blank symbols", Variant(MakeData({{"TICKER", Item(quote, "TICKER")}, {"CALLS", unread("   ")}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    State().StatusMessage = "Ok";
    State().StatusIsError = false;
    const std::string sheet = std::string("C") + std::to_string(&c - cases);
    Write(c.data, sheet, "A1");
    // The quote stays; rows that name no option are no Calls table, and the status says so.
    EXPECT_EQ(At(sheet, "A1"), "TICKER");
    EXPECT_EQ(State().StatusMessage, "Error: " + Message(24, "IBM"));
    EXPECT_TRUE(State().StatusIsError);
    EXPECT_EQ(At(sheet, "A3"), "");
    EXPECT_EQ(book_->FindSheet(sheet)->Range(Variant("A1:Z9"))->FormatConditions()->Count(), 0);
  }
}

TEST_F(WriterTest, APriceWrittenNaNOrInfIsLeftEmpty) {
  MakeProject();
  // The quote's price, a call's last sale and bid, a put's ask are "NaN" or "Inf": their cells
  // stay empty (a 0 would read as a price); the other numbers are written.
  const Variant data = CboeDataOf(
      "IBM (INTL BUSINESS MACHINES),NaN,+0.86\r\n"
      "Jan 31 2008 @ 16:00 ET,Bid,107.05,Ask,Inf,Size,3x5,Vol,9120400\r\n"
      "Calls,Last Sale,Net,Bid,Ask,Vol,Open Int,Puts,Last Sale,Net,Bid,Ask,Vol,Open Int\r\n"
      "08 Feb 100.00 (IBM BT-E),NaN,0.90,inf,7.50,10,20,"
      "08 Feb 100.00 (IBM NT-E),0.25,-0.05,0.20,-Inf,30,40\r\n\r\n");
  ASSERT_TRUE(data.IsObject() && !data.IsNothing());
  State().StatusMessage = "Ok";
  State().StatusIsError = false;
  Write(data, "NaN", "A1");
  EXPECT_FALSE(State().StatusIsError);
  ph::Worksheet& sheet = *book_->FindSheet("NaN");
  // Row 2 the quote: TICKER, PRICE, NET, DATE, BID, ASK, SIZE, VOLUME.
  EXPECT_TRUE(sheet.Range(Variant("B2"))->Value().IsEmpty());
  EXPECT_EQ(At("NaN", "C2"), "0.86");
  EXPECT_EQ(At("NaN", "E2"), "107.05");
  EXPECT_TRUE(sheet.Range(Variant("F2"))->Value().IsEmpty());
  // Row 4 the option: Calls, EXPIRATION, STRIKE, LAST, NET, BID, ASK, VOLUME, OPENINT.
  EXPECT_EQ(At("NaN", "A4"), "IBM BT-E");
  EXPECT_TRUE(sheet.Range(Variant("D4"))->Value().IsEmpty());
  EXPECT_EQ(At("NaN", "E4"), "0.9");
  EXPECT_TRUE(sheet.Range(Variant("F4"))->Value().IsEmpty());
  EXPECT_EQ(At("NaN", "G4") + " " + At("NaN", "H4") + " " + At("NaN", "I4"), "7.5 10 20");
  // The puts, beside the calls.
  EXPECT_EQ(At("NaN", "J4") + " " + At("NaN", "M4") + " " + At("NaN", "N4"), "IBM NT-E 0.25 -0.05");
  EXPECT_TRUE(sheet.Range(Variant("P4"))->Value().IsEmpty());
}

TEST_F(WriterTest, AChainCutAtTheSheetsEdgeIsAnError) {
  MakeProject();
  const Variant data = CboeData();
  struct Case {
    const char* beginning;
    std::vector<std::pair<const char*, const char*>> cells;  // what stands where afterwards
  } cases[] = {
      // The quote and the calls lose columns, the puts have no room at all.
      {"IP1",
       {{"IP1", "TICKER"}, {"IU1", "ASK"}, {"IV1", ""}, {"IP3", "Calls"}, {"IU3", "BID"}, {"IV3", ""}}},
      {"IV1", {{"IV1", ""}, {"IV3", ""}}},
      {"IV65536", {{"IV65536", ""}}},
      {"A65535", {{"A65535", ""}}},
      // The calls lose rows: the title and two options fit above the last row.
      {"A65530",
       {{"A65530", "TICKER"},
        {"A65532", "Calls"},
        {"A65534", "IBM BA-E"},
        {"A65535", ""},
        {"J65534", "IBM NA-E"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beginning);
    State().StatusMessage = "Ok";
    State().StatusIsError = false;
    const std::string sheet = std::string("Cut") + c.beginning;
    Write(data, sheet, c.beginning);
    EXPECT_TRUE(Boxes().empty());  // no error report
    EXPECT_EQ(State().StatusMessage, "Error: " + Message(27, "IBM", c.beginning));
    EXPECT_TRUE(State().StatusIsError);
    for (const auto& [cell, text] : c.cells) EXPECT_EQ(At(sheet, cell), text) << cell;
    // The part that fits is not formatted as a chain: no zebra rows, no format of negatives.
    ph::Worksheet& ws = *book_->FindSheet(sheet);
    for (const auto& [cell, text] : c.cells)
      if (std::string(text) == "Calls" || std::string(text).rfind("IBM ", 0) == 0)
        EXPECT_NE(Fill(ws, cell), controller_->m_LonZibraBackColor) << cell;
    EXPECT_EQ(ws.UsedRange()->FormatConditions()->Count(), 0);
  }
}

TEST_F(WriterTest, AnAbortedWriteFormatsNothingMoreAndIsAnError) {
  MakeProject();
  const Variant data = CboeData();
  // Puts whose first field is no column: the arrays fail, and the user answers Abort.
  Ref<pa::Object> bad_puts = MakeFields({{"TICKER", Variant("IBM NT-E")}, {"LAST", Column({Variant(1.0)})}});
  Ref<pa::Object> result =
      MakeData({{"TICKER", Item(data, "TICKER")}, {"CALLS", Item(data, "CALLS")}, {"PUTS", bad_puts}});
  State().StatusMessage = "Ok";
  script_.Answer(pu::vbAbort);
  Write(Variant(result), "IBM", "A1");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(State().StatusMessage, "Error: " + Message(28, "IBM", "A1"));
  EXPECT_TRUE(State().StatusIsError);
  ph::Worksheet& sheet = *book_->FindSheet("IBM");
  EXPECT_EQ(At("IBM", "A3"), "Calls");  // written before the failure
  EXPECT_EQ(sheet.Range(Variant("A3:R8"))->FormatConditions()->Count(), 0);
  EXPECT_NE(Fill(sheet, "A3"), controller_->m_LonZibraBackColor);
}

TEST_F(WriterTest, AutoFitOffKeepsTheWidths) {
  MakeProject();
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "0");
  const Variant data = CboeData();
  Write(data, "IBM", "A1");
  ph::Worksheet& sheet = *book_->FindSheet("IBM");
  EXPECT_EQ(pa::CDbl(sheet.Range(Variant("A1"))->ColumnWidth()),
            pa::CDbl(sheet.Range(Variant("Z1"))->ColumnWidth()));
  platform::system::SaveSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "1");
}

TEST_F(WriterTest, ANewChainLeavesNoneOfTheOldRows) {
  MakeProject();
  book_->Worksheets()->Add()->SetName("IBM");
  ph::Worksheet& sheet = *book_->FindSheet("IBM");
  // An old chain of 40 rows with an all-empty row in it, bold, filled and bordered.
  Ref<ph::Range> old = sheet.Range(Variant("A3:R42"));
  old->SetValue(Variant("old"));
  sheet.Range(Variant("A20:R20"))->ClearContents();
  old->Font()->SetBold(Variant(true));
  old->Interior()->SetColor(Variant(static_cast<std::int32_t>(255)));
  old->Borders()->Item(ph::xl::EdgeBottom)->SetLineStyle(Variant(ph::xl::Continuous));
  Write(CboeData(), "IBM", "A1");
  EXPECT_EQ(At("IBM", "A7"), "IBM CA-E");
  for (const char* cell : {"A6", "A8", "A21", "R42", "S7"}) EXPECT_EQ(At("IBM", cell), "") << cell;
  EXPECT_EQ(pa::CStr(sheet.Range(Variant("A30"))->Font()->FontStyle()), "Regular");
  EXPECT_EQ(pa::CLng(sheet.Range(Variant("A42"))->Borders()->Item(ph::xl::EdgeBottom)->LineStyle()),
            ph::xl::None);
  EXPECT_EQ(pa::CLng(sheet.Range(Variant("C30"))->Interior()->ColorIndex()), ph::xl::None);
}

TEST_F(WriterTest, TwoRowsBlocksOnOneSheetBothStay) {
  // Rows 3 and 4 both write onto "IBM", at A1 and at A30, in either order.
  for (bool upper_first : {true, false}) {
    SCOPED_TRACE(upper_first);
    book_ = app_->Workbooks()->Add();
    MakeProject("A3 = IBM\nC3 = IBM\nD3 = A1\nA4 = IBM\nC4 = IBM\nD4 = A30\n");
    const Variant data = CboeData();
    for (const char* beginning :
         upper_first ? std::vector<const char*>{"A1", "A30"} : std::vector<const char*>{"A30", "A1"})
      Write(data, "IBM", beginning);
    for (const char* cell : {"A1", "A30"}) EXPECT_EQ(At("IBM", cell), "TICKER") << cell;
    for (const char* cell : {"A7", "A36"}) EXPECT_EQ(At("IBM", cell), "IBM CA-E") << cell;
  }
}

TEST_F(WriterTest, DestinationNames) {
  const std::string long_name(30, 'L');
  std::string cells =
      "A3 = MSFT\nC3 = AUTO\nA4 = MSFT\nC4 = AUTO\nA5 = MSFT\nC5 = AUTO\nA6 = KO\nC6 = auto\n";
  for (int row = 7; row <= 17; ++row)
    cells += "A" + std::to_string(row) + " = IBM\nC" + std::to_string(row) + " = " + long_name + "\n";
  Ref<ph::Worksheet> settings = MakeProject(cells);
  const std::int32_t sheets = book_->Worksheets()->Count();
  std::vector<std::string> names;
  for (int row : {3, 4, 5, 6, 7, 8, 17}) {
    std::string location = Cell(*settings, ("C" + std::to_string(row)).c_str());
    names.push_back(pa::CStr(Writer().CreateSpreadsheetForTicker(*book_, *settings, location, row)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"MSFT", "MSFT(1)", "MSFT(2)", "KO", std::string(28, 'L'),
                                             std::string(28, 'L') + "(1)", std::string(27, 'L') + "(10)"}));
  EXPECT_EQ(book_->Worksheets()->Count(), sheets + 7);  // no stray sheet
  for (const std::string& name : names) EXPECT_NE(book_->FindSheet(name), nullptr) << name;
  EXPECT_EQ(app_->ActiveSheet()->Name(), kSettingsSheet);
}

}  // namespace
}  // namespace options::testing
