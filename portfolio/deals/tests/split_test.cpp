// A stock split: the tranche table the dialog shows, the tranche rows rewritten after Run (sign,
// price, cost with the commission), the journal rows, the kept rest into its cash cell; Cancel,
// the frame and a sheet that is no portfolio change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hdvo/frm_split.h"
#include "platform/host/constants.h"
#include "platform/ui/msgbox.h"
#include "undo_support.h"

namespace hdvo::testing {
namespace {

// Holdings are booked through the fixture's deal commands, the dialog is driven by queued script
// steps, and results are read back from the sheet P1 and the journal.
class SplitTest : public UndoFixture {
 protected:
  // Each holding gets the next day, 45001 for the first and 45002 for the second, so RowOf can
  // tell tranches of one symbol apart by date.
  DealSpec Holding(const std::string& group, const std::string& symbol, const char* kind, double number,
                   double price, double commission, const char* side = "T2") {
    DealSpec d;
    d.group = group;
    d.symbol = symbol;
    d.kind = kind;
    d.side = side;
    d.number = Variant(number);
    d.price = Variant(price);
    d.commission = Variant(commission);
    d.day = 45000 + static_cast<double>(++deals_);
    return d;
  }
  // "T3" is the short side and books with "L4"; the other side used here books with "L2".
  void Place(const DealSpec& d) {
    pf_->PrimaryPut(kDealOpen);
    Book(d, d.side == "T3" ? "L4" : "L2");
  }
  // The fields of tranche t of a tranche table, "|"-joined.
  static std::string Fields(const Variant& table, std::int32_t t) {
    // Fields are counted from 1: group, quantity, price, cost, new quantity, new price, new cost,
    // row address. The field is the array's first index and the tranche its second.
    std::string out;
    for (std::int32_t f = 1; f <= 8; ++f) out += (f > 1 ? "|" : "") + pa::CStr(table.Array().Get(f, t));
    return out;
  }
  // Runs the split dialog: the kind, the symbol and the ratio chosen, then Run.
  void RunSplit(const char* kind, const std::string& symbol, const std::string& s1, const std::string& s2) {
    // These steps only queue up; PortfolioSplit below plays them, so the whole script has to stand
    // before that call, with the closing button last.
    script_.Choose("cmbActive", Param(kind))
        .Choose("cmbTikker", symbol)
        .SetText("txtSplit1", s1)
        .SetText("txtSplit2", s2);
    script_.Press("cmdBuy");
    pf_->PortfolioSplit();
    // A step left over would mean that the dialog closed early or never opened.
    EXPECT_EQ(script_.Pending(), 0u);
  }
  // The symbol's own row holds its sums and the first tranche lies right under it, hence the + 1.
  // Columns 8 to 11 are H to K: quantity, price, commission, cost.
  std::string Row(const std::string& symbol, std::int32_t first = 8, std::int32_t last = 11) {
    const std::int32_t row = RowOfSymbol(symbol) + 1;
    std::string out;
    for (std::int32_t c = first; c <= last; ++c)
      out += (c > first ? "|" : "") + pa::CStr(Sheet("P1").Cells(row, c)->Value2());
    return out;
  }
  // Googletest builds a new object for each test, so the days start over at 45001 there; a SetUp
  // called by hand inside a test does not reset the count.
  int deals_ = 0;
};

TEST_F(SplitTest, TheTrancheTableListsTheSymbolsTranchesOfTheKindInEveryGroup) {
  Place(Holding("Tech", "ABC", "J2", 100, 50, 10));
  Place(Holding("Fin", "ABC", "J2", 101, 30, 10));
  Place(Holding("Tech", "OPT", "J3", 2, 1.5, 5));
  Place(Holding("Tech", "FUT", "J5", 2, 1.5, 5));
  const std::string book = book_->Name();
  // At 1:2 the quantity is multiplied by 2/1 and the price by 1/2: 100 at 50 becomes 200 at 25.
  // The cost stays 5000, without the commission of 10.
  const Variant halves = pf_->tblForSplit(book, "P1", Param("J2"), "ABC", 1, 2);
  ASSERT_TRUE(halves.IsArray());
  ASSERT_EQ(halves.Array().UBound(2), 2);
  // Fin was booked second but is listed first.
  const std::int32_t fin = RowOf("ABC", 45002), tech = RowOf("ABC", 45001);
  EXPECT_EQ(Fields(halves, 1),
            "Fin|101|30|3030|202|15|3030|$" + std::to_string(fin) + ":$" + std::to_string(fin));
  EXPECT_EQ(Fields(halves, 2),
            "Tech|100|50|5000|200|25|5000|$" + std::to_string(tech) + ":$" + std::to_string(tech));
  // 101 x 3/2 = 151.5 and 30 x 2/3 = 20. The text is cut after the new price's first digit, so the
  // later fields are not compared here.
  const Variant thirds = pf_->tblForSplit(book, "P1", Param("J2"), "ABC", 2, 3);
  EXPECT_EQ(Fields(thirds, 1).substr(0, 23), "Fin|101|30|3030|151.5|2");
  // J3 counts 100 units a contract: 2 x 1.5 x 100 = 300. The cut turns the new price 0.75 into
  // 0.7.
  EXPECT_EQ(Fields(pf_->tblForSplit(book, "P1", Param("J3"), "OPT", 1, 2), 1).substr(0, 20),
            "Tech|2|1.5|300|4|0.7");
  // J5 has no such factor: 2 x 1.5 = 3.
  EXPECT_EQ(Fields(pf_->tblForSplit(book, "P1", Param("J5"), "FUT", 1, 2), 1).substr(0, 18),
            "Tech|2|1.5|3|4|0.7");
  // A ratio with 0 on either side: new quantity, price and cost 0.
  for (auto [s1, s2] : {std::pair{0, 2}, std::pair{2, 0}})
    EXPECT_EQ(Fields(pf_->tblForSplit(book, "P1", Param("J2"), "ABC", s1, s2), 2).substr(0, 23),
              "Tech|100|50|5000|0|0|0|");
  // Exact texts: a lower-case symbol or another kind finds nothing; no names, nothing.
  EXPECT_TRUE(pf_->tblForSplit(book, "P1", Param("J2"), "abc", 1, 2).IsEmpty());
  // Nothing found gives an Empty variant rather than an array without tranches, so a caller must
  // test it before taking Array().
  EXPECT_TRUE(pf_->tblForSplit(book, "P1", Param("J8"), "ABC", 1, 2).IsEmpty());
  EXPECT_TRUE(pf_->tblForSplit("", "P1", Param("J2"), "ABC", 1, 2).IsEmpty());
}

TEST_F(SplitTest, RunRewritesTheTrancheRowsAndJournalsEach) {
  struct Case {
    const char* name;
    DealSpec deal;
    const char* s1;
    const char* s2;
    std::string row;      // H, I, J, K of the tranche row afterwards
    std::string journal;  // the split's journal row: operation, number, price
  };
  // Cost is quantity x price plus commission: 200 x 25 + 10 = 5010, and 4 x 0.75 x 100 + 5 = 305
  // for the option. A short tranche has a negative quantity, so -200 x 25 + 10 = -4990, while its
  // journal row keeps the quantity positive.
  const Case cases[] = {
      {"1:2", Holding("Tech", "ABC", "J2", 100, 50, 10), "1", "2", "200|25|10|5010", "Split 1/2|200|25"},
      {"2:3", Holding("Tech", "ABC", "J2", 101, 30, 10), "2", "3", "151.5|20|10|3040", "Split 2/3|151.5|20"},
      {"short", Holding("Tech", "ABC", "J2", 100, 50, 10, "T3"), "1", "2", "-200|25|10|-4990",
       "Split 1/2|200|25"},
      {"option", Holding("Tech", "ABC", "J3", 2, 1.5, 5), "1", "2", "4|0.75|5|305", "Split 1/2|4|0.75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own workbook state. Googletest also calls SetUp before the body and
    // TearDown after it, so both must bear a second call in a row.
    SetUp();
    Place(c.deal);
    const std::string kind = c.deal.kind;
    RunSplit(kind.c_str(), "ABC", c.s1, c.s2);
    EXPECT_EQ(Row("ABC"), c.row);
    std::string split_row;
    for (const std::string& row : JournalRows())
      if (row.find("|Split ") != std::string::npos) split_row = row;
    ASSERT_FALSE(split_row.empty());
    // Empty fields are kept, so the positions used below stay fixed whatever a column holds.
    const auto fields = [&] {
      std::vector<std::string> out;
      std::size_t at = 0;
      for (std::size_t bar; (bar = split_row.find('|', at)) != std::string::npos; at = bar + 1)
        out.push_back(split_row.substr(at, bar - at));
      out.push_back(split_row.substr(at));
      return out;
    }();
    EXPECT_EQ(fields[3] + "|" + fields[5] + "|" + fields[6], c.journal);
    EXPECT_EQ(fields[0], "Tech");
    EXPECT_EQ(fields[8], "0");
    // The symbol row sums the new cost; the kind chosen is the portfolio's default.
    EXPECT_EQ(pa::CStr(Sheet("P1").Cells(RowOfSymbol("ABC"), 11)->Value2()), Row("ABC", 11, 11));
    EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param(kind.c_str()));
    EXPECT_FALSE(TheSplitDialog().IsLoaded());
    EXPECT_TRUE(app_->ScreenUpdating);
    TearDown();
  }
}

TEST_F(SplitTest, TwoGroupsAreSplitTogetherEachJournalRowWithItsGroup) {
  Place(Holding("Tech", "ABC", "J2", 100, 50, 10));
  Place(Holding("Fin", "ABC", "J2", 10, 20, 1));
  // The dialog is given no group: one Run splits the symbol in both.
  RunSplit("J2", "ABC", "1", "2");
  EXPECT_EQ(N("H" + std::to_string(RowOf("ABC", 45001))), 200);
  EXPECT_EQ(N("H" + std::to_string(RowOf("ABC", 45002))), 20);
  std::vector<std::string> groups;
  for (const std::string& row : JournalRows())
    if (row.find("|Split 1/2|") != std::string::npos) groups.push_back(row.substr(0, row.find('|')));
  EXPECT_EQ(groups, (std::vector<std::string>{"Fin", "Tech"}));
}

TEST_F(SplitTest, AKeptRestGoesIntoItsCashCellWithAJournalRow) {
  // The cell is an address on the sheet, not a parameter key, though "J3" is also the key of a
  // kind elsewhere in these tests.
  struct Case {
    const char* destination;
    const char* cell;
    double change;
  };
  // The rest raises the cell of G4 but lowers those of G2 and G3.
  for (const Case& c : {Case{"G4", "J3", 30}, Case{"G2", "H3", -30}, Case{"G3", "I3", -30}}) {
    SCOPED_TRACE(c.destination);
    SetUp();
    Place(Holding("Tech", "ABC", "J2", 100, 30, 10));
    // No symbol is chosen in this script; ABC is the only holding. The edited grid cell counts its
    // row from 0, while its column 5 is the table's field 5, the new quantity.
    const double before = N(c.cell);
    // 3:2 gives 66.6667 at 45; 66 leaves a rest of 3000 - 2970 = 30.
    script_.Choose("cmbActive", Param("J2"))
        .SetText("txtSplit1", "3")
        .SetText("txtSplit2", "2")
        .EditCell("TDBGridSplit", 0, 5, "66")
        .Tick("chkSaveRest")
        .Choose("cmbRest", Param(c.destination))
        .Press("cmdBuy");
    pf_->PortfolioSplit();
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_NEAR(N(c.cell), before + c.change, 1e-9);
    EXPECT_EQ(Row("ABC"), "66|45|10|2980");
    const std::vector<std::string> journal = JournalRows();
    ASSERT_FALSE(journal.empty());
    bool rest_row = false;
    for (const std::string& row : journal)
      if (row.find("|Sum Rest go in " + Param(c.destination) + "|") != std::string::npos) {
        rest_row = true;
        // The journal row shows 1 at 30 with a positive sum, even where the cash cell goes down.
        EXPECT_NE(row.find("|1|30|30|0"), std::string::npos) << row;
      }
    EXPECT_TRUE(rest_row);
    TearDown();
  }
}

TEST_F(SplitTest, NoRestIsKeptFromRoundingOrFromNewCostsAboveTheOld) {
  struct Case {
    const char* name;
    const char* new_price;  // typed over the ratio's, or none
    const char* rest;       // as the dialog shows it
  };
  // 3:2 on 100 at 10: 66.6667 at 15 cost 1,000.0005, half a hundredth of a cent over 1,000 only
  // because the new quantity is rounded: no rest. Typed up to 16: 1,066.6672, 66.6672 over.
  for (const Case& c :
       {Case{"the ratio's rounding", nullptr, "0"}, Case{"a new price above", "16", "-66.6672"}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    Place(Holding("Tech", "ABC", "J2", 100, 10, 10));
    const std::string cash = Cash();
    const std::size_t journal = JournalRows().size();
    std::string rest;
    script_.Choose("cmbActive", Param("J2")).SetText("txtSplit1", "3").SetText("txtSplit2", "2");
    // Queued after the ratio, so it replaces the price of 15 that the ratio gave; column 6 is the
    // new price.
    if (c.new_price) script_.EditCell("TDBGridSplit", 0, 6, c.new_price);
    // The rest is ticked and given a destination, so only its amount can keep it from being
    // booked. The caption is read before Run, while the form is still open.
    script_.Tick("chkSaveRest")
        .Choose("cmbRest", Param("G4"))
        .Do("rest", [&](pu::Form& form) { rest = static_cast<frmSplit&>(form).lbltxtSumRest.Caption(); })
        .Press("cmdBuy");
    pf_->PortfolioSplit();
    EXPECT_EQ(script_.Pending(), 0u);
    // The negative rest, 1000 - 1066.6672, is shown but never reaches the cash.
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(Cash(), cash);
    // One journal row for the split tranche, none for a rest.
    EXPECT_EQ(JournalRows().size(), journal + 1);
    TearDown();
  }
}

TEST_F(SplitTest, CancelTheFrameAndNoPortfolioChangeNothing) {
  // 0 presses Cancel, 1 closes by the frame, 2 starts from a sheet that is no portfolio.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    SetUp();
    Place(Holding("Tech", "ABC", "J2", 100, 50, 10));
    const std::string rows = Rows(11), journal = JournalText(), cash = Cash();
    const std::size_t boxes = Boxes().size();
    // A ratio is typed first, so that leaving the dialog has something to discard.
    if (way < 2) script_.SetText("txtSplit1", "1").SetText("txtSplit2", "2");
    if (way == 0) script_.Press("cmdCancel");
    if (way == 1) script_.CloseByFrame();
    if (way == 2) {
      // The new sheet becomes the active one; the command then answers with message 28 instead of
      // taking dialog steps.
      book_->Worksheets()->Add()->Select();
      script_.Answer(pu::vbOK);
    }
    pf_->PortfolioSplit();
    EXPECT_EQ(script_.Pending(), 0u);
    if (way == 2) {
      ASSERT_EQ(Boxes().size(), boxes + 1);
      EXPECT_EQ(Boxes().back().prompt, Message(28));
    }
    EXPECT_EQ(Rows(11), rows);
    EXPECT_EQ(JournalText(), journal);
    EXPECT_EQ(Cash(), cash);
    EXPECT_FALSE(TheSplitDialog().IsLoaded());
    // The dialog must let go of its owner as well, on all three ways out.
    EXPECT_EQ(TheSplitDialog().Owner(), nullptr);
    TearDown();
  }
}

// The table counts rows and tranches beyond 16 bits.
TEST_F(SplitTest, MoreThan32767TranchesAreListed) {
  // 33000 is above 32767, the largest signed 16-bit number, for the tranche count as well as the
  // row numbers, which run from 6 to 33005.
  constexpr std::int32_t kRows = 33000;
  ph::Worksheet& sheet = Sheet("P1");
  const std::string last = std::to_string(5 + kRows);
  // Inserting first moves whatever lies from row 6 on downwards, so the block overwrites nothing.
  sheet.Range(Variant("A6:Q" + last))->Insert(Variant(ph::xl::ShiftDown));
  // The rows are written in one assignment instead of being booked one by one. Columns 4, 5 and 7
  // stay unset; the table is built without them.
  pa::SafeArray rows = pa::SafeArray::Matrix(kRows, 9);
  for (std::int32_t r = 1; r <= kRows; ++r) {
    rows.At(r, 1) = Variant("Tech");
    rows.At(r, 2) = Variant("ABC");
    rows.At(r, 3) = Variant::Date(40000 + r);
    rows.At(r, 6) = Variant(Param("J2"));
    rows.At(r, 8) = Variant(2.0);
    rows.At(r, 9) = Variant(10.0);
  }
  sheet.Range(Variant("A6:I" + last))->SetValue(Variant(std::move(rows)));
  const Variant table = pf_->tblForSplit(book_->Name(), "P1", Param("J2"), "ABC", 1, 2);
  ASSERT_TRUE(table.IsArray());
  EXPECT_EQ(table.Array().UBound(2), kRows);
  // The last tranche, number 33000, is found in row 33005: 2 at 10 becomes 4 at 5, and the cost
  // stays 20.
  EXPECT_EQ(Fields(table, kRows), "Tech|2|10|20|4|5|20|$" + last + ":$" + last);
}

}  // namespace
}  // namespace hdvo::testing
