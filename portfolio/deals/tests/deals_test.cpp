// The deal dialogs' questions and the cash cells: the cost preview, the five booked cells of
// row 3, the quantity and price held, the group and symbol lists, and the transfer targets.
#include <gtest/gtest.h>

#include "platform/runtime/regional.h"
#include "platform/runtime/strings.h"
#include "platform/ui/form.h"
#include "positions_support.h"

namespace hdvo::testing {
namespace {

namespace pr = platform::runtime;

// The case tables name each word by its Parameters cell, and W looks it up only when a case runs,
// so the tests hold whatever the wording of the sides, kinds and buttons is.
class DealsTest : public PositionsTest {
 protected:
  // A Parameters text by its cell, "" for "".
  std::string W(const char* cell) { return cell[0] ? Param(cell) : std::string(); }
};

// Worked cases: a buy adds the commission, 10 x 25.5 + 4.95 = 259.95, and a sale takes it off,
// 250.05. With J3 the amount counts 100 times, 2 x 1.5 x 100 + 10 = 310. A settlement (V3) uses
// the distance from the strike, (55 - 50) x 2 x 100 - 10 = 990, and 990 / 2 = 495 per unit. A
// close (V2) costs just the commission, -10, or -2.5 for each of 4. A strike that is no number
// counts as 0, hence 11000, and large totals show seven significant digits.
TEST_F(DealsTest, CalculateCost) {
  struct Case {
    // The deal kind is no argument of CalculateCost; it is set on the portfolio through PrimaryPut
    // before the call. The same button can therefore give different totals: N3 under kind 0 leaves
    // the commission out, while under kind 2 the action decides.
    std::int16_t kind;
    const char *button, *commission, *number, *price, *strike, *side, *active, *action;
    const char *total, *per_unit;
  } cases[] = {
      {0, "L2", "4.95", "10", "25.5", "", "", "J2", "", "259.95", ""},
      {3, "L3", "4.95", "10", "25.5", "", "", "J2", "", "250.05", ""},
      {0, "L2", "10", "2", "1.5", "", "", "J3", "", "310", ""},
      {0, "N3", "4.95", "10", "25.5", "", "", "J2", "", "255", ""},
      {1, "L6", "5", "100", "20", "", "", "J2", "", "2000", ""},
      {1, "L6", "5", "3", "1000", "", "", "J7", "", "1000", ""},
      {2, "N3", "10", "2", "55", "50", "T2", "J3", "V3", "990", "495"},
      {2, "N3", "10", "1", "45", "50", "T3", "J4", "V3", "-490", "-490"},
      {2, "N3", "10", "", "45", "50", "T2", "J3", "V2", "-10", ""},
      {2, "N3", "10", "4", "45", "50", "T2", "J3", "V2", "-10", "-2.5"},
      {2, "N3", "0", "2", "55", "abc", "T2", "J3", "V3", "11000", "5500"},
      {0, "L2", "0", "1234567.8", "10", "", "", "J2", "", "1.234568E+07", ""},
      {5, "L2", "1", "1", "1", "", "", "J2", "", "", ""},
  };
  for (const Case& c : cases) {
    pf_->PrimaryPut(c.kind);
    // Both outputs start with text that no case expects, so one that CalculateCost leaves unset
    // fails the comparison. The last case, kind 5, relies on this: both have to be overwritten
    // with nothing.
    std::string total = "x", per_unit = "y";
    pf_->CalculateCost(W(c.button), c.commission, c.number, c.price, c.strike, W(c.side), W(c.active),
                       W(c.action), total, per_unit);
    EXPECT_EQ(total, c.total) << c.kind << " " << c.button << " " << c.number;
    EXPECT_EQ(per_unit, c.per_unit) << c.kind << " " << c.button << " " << c.number;
  }
}

TEST_F(DealsTest, CalculateCostInACommaLocale) {
  // The settings have to change before the portfolio is made anew below, so that nothing it reads
  // or keeps while being set up dates from the earlier locale.
  pr::ScopedRegional german(pr::RegionalSettings::German());
  ResetLibraryState();
  pf_ = NewPortfolio();
  pf_->ThisWorkbookApplication(Variant(addin_));
  pf_->PrimaryPut(kDealOpen);
  // Typed numbers are accepted with a point or a comma: both spellings mean 25.5, and the
  // commission keeps its point. 10 x 25.5 + 4.95 comes out with the locale's comma either way.
  for (const char* price : {"25.5", "25,5"}) {
    std::string total, per_unit;
    pf_->CalculateCost(Param("L2"), "4.95", "10", price, "", "", Param("J2"), "", total, per_unit);
    EXPECT_EQ(total, "259,95") << price;
  }
}

TEST_F(DealsTest, EditMoneyPortfolioBooksByTheDealKind) {
  struct Case {
    std::int16_t kind;
    const char *side, *active, *buy_sell, *action;
    double number, price, commission;
    const char* strike;
    // Expected values stand in the order of keys below; the comparison pairs them by index, so
    // both orders have to change together.
    double im, ig, e, oe, i;  // the changes
  } cases[] = {
      {0, "T2", "J2", "L2", "", 10, 12.5, 9.95, "", 0, 0, 125, 9.95, 0},
      {0, "T2", "J3", "L2", "", 10, 12.5, 9.95, "", 0, 0, 12500, 9.95, 0},
      {0, "T3", "J2", "L4", "", 10, 12.5, 1, "", 0, 0, 0, 1, 125},
      {0, "T2", "J2", "L3", "", 10, 12.5, 1, "", 0, 0, 0, 1, 0},
      {1, "U2", "J7", "", "", 7, 5000, 3, "", 5000, 0, 0, 0, 0},
      {1, "U3", "J7", "", "", 7, 5000, 3, "", -5000, 0, 0, 0, 0},
      {1, "U3", "J2", "", "", 20, 30, 3, "", 0, -600, 0, 0, 0},
      {1, "T2", "J4", "", "", 2, 3, 3, "", 0, 600, 0, 0, 0},
      {1, "L2", "J2", "", "", 2, 3, 3, "", 0, 0, 0, 0, 0},
      {2, "T2", "J3", "", "V3", 2, 55, 1, "50", 0, 0, 0, 1, 1000},
      {2, "T3", "J3", "", "V3", 2, 55, 1, "50", 0, 0, 1000, 1, 0},
      {2, "T2", "J4", "", "V3", 2, 55, 1, "50", 0, 0, 0, 1, -1000},
      {2, "T2", "J5", "", "V3", 2, 55, 1, "50", 0, 0, 0, 1, 10},
      {2, "T2", "J3", "", "V4", 2, 55, 1, "50", 0, 0, 0, 1, 0},
      {3, "T2", "J2", "L3", "", 10, 12.5, 2, "", 0, 0, 0, 2, 125},
      {3, "T3", "J3", "L5", "", 1, 2, 2, "", 0, 0, 200, 2, 0},
      {4, "T2", "J7", "", "", 1, 123456.78, 0, "", 123456.78, 0, 0, 0, 0},
      {4, "T2", "J2", "", "", 20, 30, 1, "", 0, -600, 0, 1, 0},
      {4, "T3", "J3", "", "", 1, 2, 1, "", 0, 200, 0, 1, 0},
      {4, "L2", "J2", "", "", 1, 2, 1, "", 0, 0, 0, 1, 0},
      {5, "T2", "J2", "L2", "", 1, 2, 1, "", 0, 0, 0, 0, 0},
  };
  const char* keys[] = {"IM", "IG", "E", "OE", "I"};
  for (const Case& c : cases) {
    // EditMoneyPortfolio adds to what a cell holds, so the five cells go back to 0 before each
    // case and the value read afterwards is the change itself.
    for (const char* key : keys) Sheet("P1").Range(Variant(std::string("P1") + key))->SetValue(Variant(0.0));
    pf_->PrimaryPut(c.kind);
    pf_->EditMoneyPortfolio(book_->Name(), "P1", W(c.side), Variant(c.number), Variant(c.price),
                            Variant(c.commission), W(c.active), W(c.buy_sell), W(c.action), c.strike);
    const double expected[] = {c.im, c.ig, c.e, c.oe, c.i};
    for (int k = 0; k < 5; ++k)
      EXPECT_DOUBLE_EQ(pa::CDbl(Sheet("P1").Range(Variant(std::string("P1") + keys[k]))->Value2()),
                       expected[k])
          << c.kind << " " << c.side << " " << c.active << " " << keys[k];
  }
  EXPECT_TRUE(Boxes().empty());
  // Every number is converted before a cell is written; 1004 for a sheet with no cash cells.
  Sheet("P1").Range(Variant("P1E"))->SetValue(Variant(1.23456));
  pf_->PrimaryPut(kDealOpen);
  // The answer is queued before the call because the failing conversion brings up a box while
  // EditMoneyPortfolio is still running.
  script_.Answer(pu::vbAbort);
  // The commission is the number that cannot be converted. Quantity and price are good and would
  // add 1 x 2 to E, so an unchanged 1.23456 shows that nothing was written before the failure.
  pf_->EditMoneyPortfolio(book_->Name(), "P1", Param("T2"), Variant(1), Variant(2), Variant("abc"),
                          Param("J2"), Param("L2"), "", "");
  EXPECT_EQ(T("H3"), "1.23456");
  EXPECT_EQ(T("I3"), "0");
  EXPECT_EQ(Boxes().size(), 1u);
}

// The holdings differ from one another in one respect at a time: side, group, kind or symbol. A
// lookup that ignores one of these picks up a foreign quantity, such as the 7 in Banks or the 9 of
// kind J8, and misses the expected sum.
TEST_F(DealsTest, QuantitiesAndPricesHeld) {
  const struct {
    const char *group, *symbol, *side, *kind;
    double number, price;
  } deals[] = {{"Tech", "ABC", "T2", "J2", 100, 10}, {"Tech", "ABC", "U2", "J2", 50, 13},
               {"Tech", "ABC", "T3", "J2", 30, 20},  {"Banks", "ABC", "T2", "J2", 7, 1},
               {"Tech", "ABC", "T2", "J8", 9, 1},    {"Tech", "DEF", "T2", "J2", 0.1, 1},
               {"Tech", "DEF", "T2", "J2", 0.2, 1},  {"Tech", "DEF", "T2", "J2", 0.3, 1}};
  for (const auto& d : deals) {
    DealSpec deal;
    deal.group = d.group;
    deal.symbol = d.symbol;
    deal.side = d.side;
    deal.kind = d.kind;
    deal.number = Variant(d.number);
    deal.price = Variant(d.price);
    Deal(deal);
  }
  // QuantityTikker is given no workbook or sheet, unlike QuantityTikkerPrice, so P1 has to be the
  // selected sheet before it is asked.
  Sheet("P1").Select();
  const std::string shares = Param("J2");
  // U2 counts together with T2, so 100 + 50 = 150. Group and symbol match in any case, but the
  // side does not: in lower case it finds nothing and gives 0 below.
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "tech", "abc", shares), "150");
  EXPECT_EQ(pf_->QuantityTikker(Param("T3"), "Tech", "ABC", shares), "30");
  EXPECT_EQ(pf_->QuantityTikker(pr::LCase(Param("T2")), "Tech", "ABC", shares), "0");
  // The tranches 0.1, 0.2 and 0.3 have no exact binary form, yet their sum has to read as a plain
  // 0.6.
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "DEF", shares), "0.6");
  EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "GHI", shares), "0");
  EXPECT_EQ(pf_->QuantityTikker("", "Tech", "ABC", shares), "");
  {
    pr::ScopedRegional german(pr::RegionalSettings::German());
    EXPECT_EQ(pf_->QuantityTikker(Param("T2"), "Tech", "DEF", shares), "0,6");
  }
  // The outputs start with recognisable values to tell apart what is written and what is left
  // alone. For shares, the quantity, price and source are replaced, while expiration, strike and
  // underlying keep e, s and u.
  float quantity = -1, price = -1;
  std::string source = "kept";
  Variant expiration("e"), strike("s"), underlying("u");
  EXPECT_EQ(pa::CStr(pf_->QuantityTikkerPrice(book_->Name(), "P1", Param("T2"), "Tech", "ABC", shares,
                                              quantity, price, source, expiration, strike, underlying)),
            "");
  EXPECT_EQ(quantity, 150.0f);
  // The price is weighted by quantity over T2 and U2 together: (100 x 10 + 50 x 13) / 150 = 11.
  EXPECT_EQ(price, 11.0f);  // the long side's price, not the block's 12.1739
  EXPECT_EQ(source, "YAHOO");
  EXPECT_EQ(pa::CStr(expiration) + pa::CStr(strike) + pa::CStr(underlying), "esu");
  pf_->QuantityTikkerPrice(book_->Name(), "P1", Param("T3"), "Tech", "ABC", shares, quantity, price, source,
                           expiration, strike, underlying);
  EXPECT_EQ(quantity, 30.0f);
  EXPECT_EQ(price, 20.0f);
  // An unknown symbol resets quantity, price and source, so values from the previous call cannot
  // pass for a holding.
  pf_->QuantityTikkerPrice(book_->Name(), "P1", Param("T2"), "Tech", "NONE", shares, quantity, price, source,
                           expiration, strike, underlying);
  EXPECT_EQ(quantity, 0.0f);
  EXPECT_EQ(price, 0.0f);
  EXPECT_EQ(source, "");

  DealSpec call;
  call.symbol = "XYZ";
  call.kind = "J3";
  call.underlying = "XYZ.U";
  call.expiration = "3/20/2009";
  call.strike = Variant(55.0);
  call.number = Variant(2.0);
  Deal(call);
  pf_->QuantityTikkerPrice(book_->Name(), "P1", Param("T2"), "Tech", "XYZ", Param("J3"), quantity, price,
                           source, expiration, strike, underlying);
  EXPECT_EQ(quantity, 2.0f);
  EXPECT_EQ(pa::CDbl(expiration), pr::DateSerial(2009, 3, 20));
  // The expiration comes back as a real date, not as the text the deal was given.
  EXPECT_EQ(expiration.Type(), pa::VarType::Date);
  EXPECT_EQ(pa::CStr(strike), "55");
  EXPECT_EQ(pa::CStr(underlying), "XYZ.U");
}

// Writes a list result so that its shape shows: a single value is quoted, an array is joined with
// commas without quotes, and no value reads (empty). An array of one symbol thus differs from a
// lone text. Arrays must start at index 1.
std::string Listed(const Variant& list) {
  if (!list.IsArray()) return list.IsEmpty() ? "(empty)" : "'" + pa::CStr(list) + "'";
  std::string out;
  const pa::SafeArray& array = list.Array();
  EXPECT_EQ(array.LBound(), 1);
  for (std::int32_t i = array.LBound(); i <= array.UBound(); ++i)
    out += (i == array.LBound() ? "" : ",") + pa::CStr(array.Get(i));
  return out;
}

TEST_F(DealsTest, GroupAndSymbolLists) {
  const std::string book = book_->Name();
  const std::string shares = Param("J2");
  // A portfolio with no positions still offers one group, as a single text instead of an array.
  EXPECT_EQ(Listed(pf_->Add_cmbGroupName(book, "P1")), "'Common'");
  EXPECT_EQ(Listed(pf_->Add_cmbTikker(book, "P1", Param("T2"), shares, "Tech")), "(empty)");
  EXPECT_EQ(Listed(pf_->Add_cmbTikkerLongShort(book, "P1", shares)), "(empty)");
  EXPECT_EQ(Listed(pf_->Add_cmbGroupName("", "P1")), "(empty)");
  const struct {
    const char *group, *symbol, *side;
  } deals[] = {{"Tech", "MSFT", "T2"},
               {"Banks", "JPM", "U2"},
               {"TECH", "AAPL", "T3"},
               {"Tech", "AAPL", "T2"},
               {"Banks", "MSFT", "T2"}};
  for (const auto& d : deals) {
    DealSpec deal;
    deal.group = d.group;
    deal.symbol = d.symbol;
    deal.side = d.side;
    Deal(deal);
  }
  // Tech was booked first but Banks leads, as the list is sorted, and TECH joins Tech instead of
  // adding a second entry.
  EXPECT_EQ(Listed(pf_->Add_cmbGroupName(book, "P1")), "Banks,Tech");
  EXPECT_EQ(Listed(pf_->Add_cmbTikker(book, "P1", Param("T2"), shares, "banks")), "JPM,MSFT");  // with U2
  // The match works one way: asking for T2 includes U2 holdings, but asking for U2 leaves the T2
  // ones out, so MSFT is missing here.
  EXPECT_EQ(Listed(pf_->Add_cmbTikker(book, "P1", Param("U2"), shares, "Banks")), "JPM");
  EXPECT_EQ(Listed(pf_->Add_cmbTikker(book, "P1", Param("T2"), shares, "Tech")), "AAPL,MSFT");
  EXPECT_EQ(Listed(pf_->Add_cmbTikker(book, "P1", Param("T3"), shares, "Tech")), "AAPL");
  // Symbols follow the groups, not the alphabet, and appear once: Banks gives JPM and MSFT, then
  // Tech adds only AAPL. The kind matches in upper case too.
  EXPECT_EQ(Listed(pf_->Add_cmbTikkerLongShort(book, "P1", pr::UCase(shares))), "JPM,MSFT,AAPL");
  // A first position row without a group name leads the list with an empty entry.
  Sheet("P1").Range(Variant("A6"))->ClearContents();
  EXPECT_EQ(Listed(pf_->Add_cmbGroupName(book, "P1")), ",Banks,Tech");
}

// A bare form that owns the combo box, so the group list can be filled without one of the real
// dialogs.
class frmLists : public pu::Form {
 public:
  frmLists() : Form("frmLists") {}
  pu::ComboBox cmbGroupNameIn{*this, "cmbGroupNameIn"};
};

TEST_F(DealsTest, TransferTargetsAcrossTwoWorkbooks) {
  Create("P2", "100", "EUR", "30", "1");
  Create("P3", "100", "GBP", "1", "2");
  // A second workbook with one portfolio; its block says 0 for the base amount.
  Ref<ph::Workbook> first = book_;
  // Create works on the workbook in book_, so the member points to the new one while Q1 is made
  // and is set back before the deal, which belongs in P1.
  book_ = app_->Workbooks()->Add();
  Create("Q1", "5", "CHF");
  Ref<ph::Worksheet> total = book_->FindSheet("Total");
  total->Range(Variant("C4"))->SetValue(Variant(0.0));
  const std::string second = book_->Name();
  book_ = first;
  DealSpec deal;
  deal.group = "Banks";
  Deal(deal);

  // The list has to be handed over first: the calls below take an id counted from 0 along it,
  // running on across workbooks, so Q1 in the second one is 3.
  pf_->ListPortfolioTransfer(pf_->ReturnMasNamePortfolio("\t"));
  struct Case {
    std::int32_t id;
    std::string workbook, sheet, currency;
    // The rate is the fourth Create argument divided by the fifth: 30 / 1 for P2 and 1 / 2 = 0.5
    // for P3. Q1, whose base amount was set to 0, has to give 0 instead of failing on the
    // division.
    float cross;
  } cases[] = {{0, first->Name(), "P1", "$", 1},
               {1, first->Name(), "P2", "EUR", 30},
               {2, first->Name(), "P3", "GBP", 0.5f},
               {3, second, "Q1", "CHF", 0}};
  for (const Case& c : cases) {
    std::string workbook, sheet, currency;
    float cross = -1, commission = -1;
    pf_->Get_PortfolioWorkbookName_Sheet(c.id, workbook, sheet);
    EXPECT_EQ(workbook, c.workbook) << c.id;
    EXPECT_EQ(sheet, c.sheet) << c.id;
    pf_->GetCurrencyPortfolio(c.id, currency, cross, commission);
    EXPECT_EQ(currency, c.currency) << c.id;
    EXPECT_EQ(cross, c.cross) << c.id;
    EXPECT_EQ(commission, 10.0f) << c.id;
  }
  frmLists form;
  pf_->Change_Combobox_GroupName(0, form.cmbGroupNameIn);
  EXPECT_EQ(form.cmbGroupNameIn.ListCount(), 1);
  EXPECT_EQ(form.cmbGroupNameIn.Text(), "Banks");
  // The same box is filled again for P2, which has no positions, so Common has to replace the
  // Banks entry left from P1.
  pf_->Change_Combobox_GroupName(1, form.cmbGroupNameIn);
  EXPECT_EQ(form.cmbGroupNameIn.Text(), "Common");
  EXPECT_TRUE(Boxes().empty());

  // Without a list the outputs stay as they were and the currency empties.
  pf_->ListPortfolioTransfer(Variant());
  std::string workbook = "w", sheet = "s", currency = "c";
  float cross = 7, commission = 8;
  pf_->Get_PortfolioWorkbookName_Sheet(0, workbook, sheet);
  pf_->GetCurrencyPortfolio(0, currency, cross, commission);
  EXPECT_EQ(workbook + sheet + currency, "ws");
  EXPECT_EQ(cross + commission, 15.0f);
}

}  // namespace
}  // namespace hdvo::testing
