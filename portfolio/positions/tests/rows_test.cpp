// Placing deals into the position rows: the rows a deal makes, their cells, colours and
// formats, their order, the look-ups that place them, and the refusals before any row.
#include <gtest/gtest.h>

#include "platform/host/constants.h"
#include "positions_support.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

// The fixture adds nothing to PositionsTest; it gives these cases a suite name of their own, and
// googletest builds a new fixture object for each of them.
class RowsTest : public PositionsTest {};

TEST_F(RowsTest, AFirstDealMakesGroupSymbolAndTrancheRowsAboveTheSpacer) {
  const double day = pr::DateSerial(2024, 3, 14);
  DealSpec deal;
  deal.day = day;
  deal.symbol = "abc";
  // R is the first column right of the portfolio's A to Q. The value goes in before the deal, so
  // an insert over whole sheet rows would carry it from R6 to R9.
  Sheet("P1").Range(Variant("R6"))->SetValue(Variant("beside"));
  Deal(deal);
  EXPECT_EQ(T("R6"), "beside");  // only A to Q move down
  const std::string tv = "Holdivo.xla!";
  struct Case {
    const char* cell;
    std::string text;  // the value's text, or the formula where it starts with "="
  };
  // Ten spaces in B mark a group row and "1" in C marks a symbol row; the passes and look-ups find
  // rows by these marks. The cost is 100 * 12.5 + 10 = 1260. The group's formulas run to row 9,
  // one past the tranche, because a group's span takes in the first row that is not its own, here
  // the spacer.
  const Case cases[] = {
      {"A6", "Tech"},
      {"B6", "          "},
      {"H6", "100"},
      {"I6", "12.5"},
      {"J6", "10"},
      {"K6", "1260"},
      {"L6", "=" + tv + "CurrentPrice(B6:B9,C6:C9,H6:H9,L6:L9)"},
      {"M6", "=" + tv + "CurrentValue(B6:B9,C6:C9,M6:M9)"},
      {"A7", "Tech"},
      {"B7", "ABC"},
      {"C7", "1"},
      {"F7", Param("J2")},
      {"G7", ""},
      {"H7", "100"},
      {"I7", "12.5"},
      {"J7", "=SUM(J8:J8)"},
      {"K7", "=SUM(K8:K8)"},
      {"M7", "=SUM(M8:M8)"},
      {"Q7", "YAHOO"},
      {"A8", "Tech"},
      {"B8", "ABC"},
      {"C8", pa::CStr(Variant(day))},
      {"D8", pa::CStr(Variant(day))},
      {"E8", Param("T2")},
      {"F8", Param("J2")},
      {"H8", "100"},
      {"I8", "12.5"},
      {"J8", "10"},
      {"K8", "1260"},
      {"Q8", "YAHOO"},
      {"A9", ""},
      {"B9", ""},
      {"C9", ""},
      {"A10", "Total"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.text.starts_with("=") ? F(c.cell) : T(c.cell);
    EXPECT_EQ(shown, c.text) << c.cell;
  }
  // An empty portfolio has its totals in row 7; three inserted rows take them to row 10, and the
  // name must follow, as the recount finds the totals row by it.
  EXPECT_EQ(RefersTo("P1Total"), "='P1'!$A$10:$Q$10");
  // Colours: group fill and font; symbol and tranche rows with their hidden cells.
  EXPECT_EQ(FillColour("A6"), pf_->CommonBackColor());
  EXPECT_EQ(FontColour("Q6"), pf_->CommonForeColor());
  EXPECT_EQ(FillColour("Q7"), pf_->GroupBackColor());
  EXPECT_EQ(FontColour("B7"), pf_->GroupForeColor());
  // A font in the colour that fills the symbol row hides the repeated keys from the eye, while
  // they stay in the cells for the walks that compare group, symbol and kind.
  for (const char* hidden : {"A7", "C7", "F7", "H7", "A8", "B8"})
    EXPECT_EQ(FontColour(hidden), pf_->GroupBackColor()) << hidden;
  EXPECT_EQ(FontColour("E8"), pf_->TickerForeColorP());
  // The layout's amount columns are B, G, I and K to N; the group and quantity columns keep
  // their own formats.
  for (const char* text : {"A7", "A8"}) EXPECT_EQ(NumberFormat(text), "@") << text;
  for (const char* number : {"B8", "I8", "K8", "G8"}) EXPECT_EQ(NumberFormat(number), "0.00") << number;
  EXPECT_EQ(NumberFormat("H8"), "General");
  EXPECT_EQ(NumberFormat("O8"), "0.00%");
  // The defaults of the next deal and one journal row.
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "GroupName_P1"), "Tech");
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "ActiveP1"), Param("J2"));
  EXPECT_EQ(pf_->GetProperty(book_->Name(), "PriceSourceP1"), "YAHOO");
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A3")), "Tech");
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "D3")), Param("L2"));
  // The journal's first entry is in row 3, so an empty A4 shows that the deal was written once.
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A4")), "");
  EXPECT_EQ(app_->ActiveSheet()->Name(), "P1");
}

// Bought shares cost number * price + commission, 100 * 12.5 + 10 = 1260; sold ones come in as
// -1250 + 10 = -1240. The J3 kind counts a hundredfold, 2 * 1.5 * 100 + 5 = 305, where J5 gives 2
// * 1.5 + 5 = 8.
TEST_F(RowsTest, TrancheCellsBySideAndKind) {
  struct Case {
    const char* side;
    const char* kind;
    double number, price, commission;
    const char* quantity;
    const char* cost;
    const char* value;  // M's formula
  } cases[] = {
      {"T2", "J2", 100, 12.5, 10, "100", "1260", ""},
      {"T3", "J2", 100, 12.5, 10, "-100", "-1240", ""},
      {"U3", "J8", 100, 12.5, 10, "-100", "-1240", ""},
      {"T2", "J3", 2, 1.5, 5, "2", "305", "=IF(L:L=\"\",K:K,L:L*H:H*100)"},
      {"T2", "J5", 2, 1.5, 5, "2", "8", ""},
      {"L2", "J2", 7, 3, 5, "", "5", ""},  // no side word: the template's H, the commission alone
  };
  for (const Case& c : cases) {
    book_->Worksheets()->Item(Variant("P1"));
    DealSpec deal;
    deal.side = c.side;
    deal.kind = c.kind;
    // Side and kind together make a different symbol for each case, so every deal gets its own
    // symbol row and one tranche, though all of them share the sheet.
    deal.symbol = std::string(c.side) + c.kind;
    deal.number = Variant(c.number);
    deal.price = Variant(c.price);
    deal.commission = Variant(c.commission);
    Deal(deal);
    // The symbol's tranche is the row below its symbol row.
    const std::string at = pa::CStr(
        pf_->AddressGroupSymbol(book_->Name(), "P1", Variant("Tech"), Variant(deal.symbol), Param(c.kind)));
    // The look-up answers with the last row of the holding's block, which is the tranche itself
    // when there is one. Dropping the column letter leaves the row number, "A8" giving "8".
    const std::string row = at.substr(1);
    EXPECT_EQ(T("H" + row), c.quantity) << deal.symbol;
    EXPECT_EQ(T("K" + row), c.cost) << deal.symbol;
    // M is compared for a case that names a formula; with an empty text both sides are empty.
    EXPECT_EQ(c.value[0] ? F("M" + row) : std::string(), c.value) << deal.symbol;
  }
}

TEST_F(RowsTest, ASecondDealAddsATrancheInDateOrderAndAnOptionKeepsItsSymbolRow) {
  DealSpec first;
  first.day = 45010;
  Deal(first);
  DealSpec earlier = first;
  earlier.day = 45000;
  earlier.number = Variant(50.0);
  Deal(earlier);
  // The deal of day 45000 was booked second but stands above 45010. The argument of Rows is the
  // number of columns listed, here A to C.
  EXPECT_EQ(Rows(3), "Tech,          ,|Tech,ABC,1|Tech,ABC,45000|Tech,ABC,45010|,,|Total,,");
  // 100 of the first deal and 50 of the earlier one; the sums below must have grown to both
  // tranche rows as well.
  EXPECT_EQ(T("H7"), "150");
  EXPECT_EQ(F("K7"), "=SUM(K8:K9)");
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A4")), "Tech");  // two journal rows

  DealSpec call;
  call.symbol = "XYZ";
  call.kind = "J3";
  call.underlying = "XYZ.U";
  call.expiration = "3/20/2009 10:15";
  call.strike = Variant(25.0);
  Deal(call);
  // The second option deal differs in underlying, expiration and strike. The first two belong to
  // the symbol row, which keeps what the first deal wrote; the strike belongs to each tranche.
  DealSpec again = call;
  again.underlying = "OTHER";
  again.expiration = "4/17/2009";
  again.strike = Variant(30.123456);
  again.day = 45001;
  Deal(again);
  // Rows 10 (symbol), 11 and 12 (tranches).
  EXPECT_EQ(T("B10"), "XYZ");
  // The expiration was given with a time, 10:15; the cell holds the day alone.
  EXPECT_EQ(T("D10"), pa::CStr(Variant(pr::DateSerial(2009, 3, 20))));
  EXPECT_EQ(T("G10"), "XYZ.U");
  EXPECT_EQ(T("G11"), "25");
  // Strikes are kept to four decimals, so 30.123456 reads 30.1235.
  EXPECT_EQ(T("G12"), "30.1235");
  EXPECT_EQ(T("D11"), "");  // no dividend date for an option
}

TEST_F(RowsTest, GroupsSortByNameSymbolsWithinAndSpacerAndTotalsStay) {
  const struct {
    const char* group;
    const char* symbol;
    double day;
  } deals[] = {{"Tech", "MSFT", 45002},
               {"Banks", "JPM", 45000},
               {"Energy", "XOM", 45001},
               {"Tech", "AAPL", 45003},
               {"Tech", "MSFT", 45000}};
  // The deals come in neither group, symbol nor date order, and the second MSFT deal is older than
  // the first, so each level of the sort has something to move.
  for (const auto& d : deals) {
    DealSpec deal;
    deal.group = d.group;
    deal.symbol = d.symbol;
    deal.day = d.day;
    Deal(deal);
  }
  EXPECT_EQ(
      Rows(3),
      "Banks,          ,|Banks,JPM,1|Banks,JPM,45000|"
      "Energy,          ,|Energy,XOM,1|Energy,XOM,45001|"
      "Tech,          ,|Tech,AAPL,1|Tech,AAPL,45003|Tech,MSFT,1|Tech,MSFT,45000|Tech,MSFT,45002|,,|Total,,");
  // Three group rows, four symbol rows and five tranches fill rows 6 to 17; the spacer is row 18
  // and the totals row 19.
  EXPECT_EQ(RefersTo("P1Total"), "='P1'!$A$19:$Q$19");
  // Tech is the last group, so its span starts at its own row 12 and ends on the spacer, row 18.
  EXPECT_EQ(F("M12"), "=" + pf_->XLA_XLS() + "CurrentValue(B12:B18,C12:C18,M12:M18)");
}

TEST_F(RowsTest, AGroupInAnotherCaseKeepsItsRowAndItsSpelling) {
  DealSpec deal;
  deal.day = 45010;
  Deal(deal);
  deal.group = "TECH";
  deal.day = 45000;
  Deal(deal);
  EXPECT_EQ(Rows(3), "Tech,          ,|Tech,ABC,1|Tech,ABC,45000|Tech,ABC,45010|,,|Total,,");
  // A sheet spelt two ways by hand still sorts its tranches by date within the one group.
  Sheet("P1").Range(Variant("A9"))->SetValue(Variant("TECH"));
  // Row 9 held the tranche of 45010. With 44000 it is the oldest, so the sort has to lift it to
  // row 8 past a row whose group is spelt otherwise, and must leave its spelling alone.
  Sheet("P1").Range(Variant("C9"))->SetValue(Variant::Date(44000));
  pf_->SortGroupSymbolTikker(book_->Name(), "P1");
  EXPECT_EQ(Rows(3), "Tech,          ,|Tech,ABC,1|TECH,ABC,44000|Tech,ABC,45000|,,|Total,,");
}

TEST_F(RowsTest, AGroupWhoseRowWasDeletedGetsItBack) {
  Deal(DealSpec{});
  // The symbol row moves up to row 6 and still names the group in A, but without ten spaces in B
  // it is no group row. The next deal must therefore make one above it, not take the name in A as
  // proof that the group is there.
  Sheet("P1").Range(Variant("A6:Q6"))->Delete(Variant(ph::xl::ShiftUp));
  DealSpec next;
  next.day = 45001;
  Deal(next);
  EXPECT_EQ(Rows(3), "Tech,          ,|Tech,ABC,1|Tech,ABC,45000|Tech,ABC,45001|,,|Total,,");
  // Both tranches of 100 count in the new group row, the one booked before the deletion too.
  EXPECT_EQ(T("H6"), "200");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RowsTest, LookUps) {
  for (const char* symbol : {"ABC", "DEF"}) {
    DealSpec deal;
    deal.symbol = symbol;
    Deal(deal);
    Deal(deal);
    Deal(deal);
  }
  const std::string book = book_->Name();
  const std::string shares = Param("J2");
  // Rows: 6 group, 7 ABC, 8-10 its tranches, 11 DEF, 12-14, 15 the spacer.
  EXPECT_EQ(pa::CStr(pf_->AddressGroupSymbol(book, "P1", Variant("tech"), Variant("abc"), shares)), "A10");
  // The answer is the last tranche of the block, not the symbol row.
  EXPECT_EQ(pa::CStr(pf_->AddressGroupSymbol(book, "P1", Variant("Tech"), Variant("DEF"), shares)), "A14");
  // A symbol not held answers with the spacer, the row below the last position.
  EXPECT_EQ(pa::CStr(pf_->AddressGroupSymbol(book, "P1", Variant("Tech"), Variant("GHI"), shares)), "A15");
  EXPECT_TRUE(pf_->AddressGroupSymbol("", "P1", Variant("Tech"), Variant("ABC"), shares).IsEmpty());
  EXPECT_EQ(pf_->AddressGroup(book, "P1", Variant("TECH")), "A6");
  EXPECT_TRUE(pf_->FindGroupSheet(book, "P1", "tech"));
  EXPECT_FALSE(pf_->FindGroupSheet(book, "P1", "Banks"));
  EXPECT_TRUE(pf_->FindTikkerSheet(book, "P1", "abc", "Tech", shares));
  // The kind is part of the key: the same symbol under another kind is another holding.
  EXPECT_FALSE(pf_->FindTikkerSheet(book, "P1", "ABC", "Tech", Param("J3")));
  EXPECT_FALSE(pf_->FindTikkerSheet(book, "P1", "ABC", "Banks", shares));
  // Nine or eleven spaces make no group row.
  for (const char* spaces : {"         ", "           "}) {
    // The leading apostrophe enters the spaces as text and is not part of the value, so the cell
    // holds exactly nine or eleven of them.
    Sheet("P1").Range(Variant("B6"))->SetValue(Variant(std::string("'") + spaces));
    EXPECT_EQ(pf_->AddressGroup(book, "P1", Variant("Tech")), "") << spaces;
    // No total of quantities comes out as -1. Had the group pass taken this row for a group, it
    // would have written 600, two symbols of three deals of 100.
    Sheet("P1").Range(Variant("H6"))->SetValue(Variant(-1.0));
    pf_->EditTotalGroup(book, "P1");
    EXPECT_EQ(T("H6"), "-1");
  }
}

TEST_F(RowsTest, ARefusedDealInsertsNoRow) {
  DealSpec good;
  Deal(good);
  // Seventeen columns are A to Q, so a change in any portfolio cell of the listed rows shows, not
  // just a new row.
  const std::string before = Rows(17);
  struct Case {
    const char* what;
    DealSpec deal;
  };
  std::vector<Case> cases;
  // Each case starts from a deal with a new group and a new symbol and spoils one field. Accepted,
  // it would need all three kinds of row, so a check made too late would leave a group or symbol
  // row behind.
  auto with = [&](const char* what, auto change) {
    DealSpec d;
    d.symbol = "NEW";
    d.group = "Other";
    change(d);
    cases.push_back({what, d});
  };
  with("price abc", [](DealSpec& d) { d.price = Variant("abc"); });
  with("quantity", [](DealSpec& d) { d.number = Variant("x"); });
  with("commission", [](DealSpec& d) { d.commission = Variant("ten"); });
  with("strike", [](DealSpec& d) { d.strike = Variant("high"); });
  with("group", [](DealSpec& d) { d.group = ""; });
  with("symbol", [](DealSpec& d) { d.symbol = ""; });
  for (const Case& c : cases) {
    script_.Answer(pu::vbAbort);
    Deal(c.deal);
    EXPECT_EQ(Rows(17), before) << c.what;
  }
  script_.Answer(pu::vbAbort);
  // AddLine is called directly here so that a word can stand where the date goes.
  pf_->AddLine(book_->Name(), "P1", Param("T2"), "NEW", Variant("no date"), Variant(1), Variant(1),
               Variant(0), Variant(""), "Other", Param("J2"), Variant(""), "", Variant(""), "", Param("L2"),
               "");
  EXPECT_EQ(Rows(17), before);
  script_.Answer(pu::vbAbort);
  // The date is good this time and the kind is the empty text.
  pf_->AddLine(book_->Name(), "P1", Param("T2"), "NEW", Variant(45000), Variant(1), Variant(1), Variant(0),
               Variant(""), "Other", "", Variant(""), "", Variant(""), "", Param("L2"), "");
  EXPECT_EQ(Rows(17), before);
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A4")), "");  // no journal row either
  // One box for each refusal: six cases and the two direct calls make eight.
  EXPECT_EQ(Boxes().size(), cases.size() + 2);
}

TEST_F(RowsTest, ARowTheFullSheetRefusesPlacesNothingAndTakesBackTheRowsMadeBefore) {
  // A cell in the sheet's last rows refuses the insert that would push it off; the user answers
  // the host's error. The deal leaves the rows, the journal and the defaults as they were.
  DealSpec held;
  Deal(held);
  const std::string before = Rows(17);
  const std::string journal = pa::CStr(Cell("P1_Transactions", "A4"));
  ph::Worksheet& sheet = Sheet("P1");
  struct Case {
    const char* what;
    std::int32_t rows_free;  // rows the sheet takes before the full one: 0, 1 or 2
    const char* group;
    const char* symbol;
    int answer;
  };
  // The cases stop the deal at its first, second and third insert, under both answers: Ignore,
  // which lets a trapped procedure go on, must leave as little behind as Abort.
  const Case cases[] = {
      {"the group row", 0, "Other", "NEW", pu::vbAbort},
      {"the symbol row after its group row", 1, "Other", "NEW", pu::vbIgnore},
      {"the tranche after group and symbol rows", 2, "Other", "NEW", pu::vbAbort},
      {"a new symbol's row in a group held", 0, "Tech", "NEW", pu::vbIgnore},
      {"a tranche of a symbol held", 0, "Tech", "ABC", pu::vbAbort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With two rows free the cell stands two above the last row: the group and symbol inserts push
    // it down to the end, and the tranche insert is the one refused.
    const std::int32_t far = ph::MaxRows - c.rows_free;
    // Column C lies within A to Q, so the inserts move this cell.
    sheet.Cells(far, 3)->SetValue(Variant("kept"));
    const std::size_t boxes = Boxes().size();
    script_.Answer(c.answer).Answer(pu::vbOK);
    DealSpec deal;
    deal.group = c.group;
    deal.symbol = c.symbol;
    const bool placed = pf_->AddLine(book_->Name(), "P1", Param("T2"), deal.symbol, Variant::Date(45001),
                                     deal.number, deal.price, deal.commission, Variant(""), deal.group,
                                     Param("J2"), Variant::Date(45001), "", Variant(""), "", Param("L2"), "");
    EXPECT_FALSE(placed);
    EXPECT_EQ(Rows(17), before);
    // Back at its first row, the cell shows that the rows inserted before the refusal were deleted
    // again.
    EXPECT_EQ(T("C" + std::to_string(far)), "kept");
    EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A4")), journal);
    EXPECT_EQ(pf_->GetProperty(book_->Name(), "GroupName_P1"), "Tech");
    // An assertion that ends the test, since the next line reads the last box.
    ASSERT_EQ(Boxes().size(), boxes + 2);  // the host's error, then what became of the deal
    EXPECT_EQ(Boxes().back().prompt, Message(116, c.symbol, "P1"));
    // A cell left in the last rows would refuse an insert of the next case too early.
    sheet.Cells(far, 3)->ClearContents();
  }
}

// Entered as typed, a text with a leading "=" would become a formula and "0700" the number 700.
// Group, symbol, source and underlying must reach both the rows and the journal unchanged.
TEST_F(RowsTest, TextsStayTexts) {
  DealSpec deal;
  deal.group = "=HYPERLINK(\"http://x\")";
  deal.symbol = "0700";
  deal.source = "=1+1";
  deal.underlying = "=2+2";
  Deal(deal);
  EXPECT_EQ(T("A6"), deal.group);
  EXPECT_EQ(T("A7"), deal.group);
  EXPECT_EQ(T("B8"), "0700");
  EXPECT_EQ(T("Q8"), "=1+1");
  EXPECT_EQ(T("G7"), "=2+2");
  // The value alone could be matched by a formula's result, so the cell is also asked whether it
  // holds one.
  EXPECT_EQ(pa::CStr(Sheet("P1").Range(Variant("A6"))->HasFormula()), "False");
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "A3")), deal.group);
  EXPECT_EQ(pa::CStr(Cell("P1_Transactions", "B3")), "0700");
}

}  // namespace
}  // namespace hdvo::testing
