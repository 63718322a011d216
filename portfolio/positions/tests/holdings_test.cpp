// What the deal dialog is told of a holding: its option fields and its price source, found
// through its symbol row.
#include <gtest/gtest.h>

#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "sheet_builders.h"

namespace hdvo::testing {
namespace {

class HoldingsTest : public SheetRowsTest {
 protected:
  void SetUp() override {
    SheetRowsTest::SetUp();
    expiry_ = platform::runtime::DateSerial(2024, 6, 22);
    Lay({GroupRow("Tech"), TickerRow("Tech", "ABC", Param("J2"), "", "YAHOOREALTIME"),
         DealRow("Tech", "ABC", Param("J2"), 45000, 10, 5, "YAHOOREALTIME"),
         TickerRow("Tech", "XYZ", Param("J3"), "ABC", "INOOPTIONS(NYMEX)", Variant::Date(expiry_)),
         DealRow("Tech", "XYZ", Param("J3"), 45000, 2, 1.5, "INOOPTIONS(NYMEX)", Variant(55.0)),
         GroupRow("Banks"), TickerRow("Banks", "ABC", Param("J2")),
         DealRow("Banks", "ABC", Param("J2"), 45001, 3, 7),
         TickerRow("Banks", "ABC", Param("J4"), "ABC", "PUTS"),
         DealRow("Banks", "LONE", Param("J2"), 45002, 1, 1, "ALONE")});
  }
  struct Found {
    Variant expiration = Variant("e"), strike = Variant("s"), underlying = Variant("u"),
            source = Variant("p");
  };
  Found Look(const std::string& group, const std::string& kind, const std::string& symbol) {
    Found f;
    EXPECT_TRUE(pf_->ReturnExperationStrike_UnderlyineTicker(book_->Name(), "P1", group, kind, symbol,
                                                             f.expiration, f.strike, f.underlying, f.source)
                    .IsEmpty());
    return f;
  }
  double expiry_ = 0;
};

TEST_F(HoldingsTest, OptionFieldsOfTheHoldingsSymbolRow) {
  // Letter case plays no part; the strike is the first tranche's.
  Found call = Look("TECH", platform::runtime::UCase(Param("J3")), "xyz");
  EXPECT_EQ(call.expiration.Type(), pa::VarType::Date);
  EXPECT_EQ(pa::CDate(call.expiration), expiry_);
  EXPECT_EQ(pa::CDbl(call.strike), 55);
  EXPECT_EQ(pa::CStr(call.underlying), "ABC");
  EXPECT_EQ(pa::CStr(call.source), "INOOPTIONS(NYMEX)");
  // The same symbol in another group, and under another kind in that group.
  Found banks = Look("Banks", Param("J2"), "ABC");
  EXPECT_TRUE(banks.expiration.IsEmpty());
  EXPECT_TRUE(banks.source.IsEmpty());
  EXPECT_TRUE(banks.strike.IsEmpty());  // the tranche's G is empty
  Found put = Look("Banks", Param("J4"), "ABC");
  EXPECT_TRUE(put.strike.IsEmpty());  // no tranche row: no strike
  EXPECT_EQ(pa::CStr(put.source), "PUTS");
  // No match, a tranche row alone, or an empty argument: the outputs stay as given.
  for (const Found& f :
       {Look("Banks", Param("J3"), "ABC"), Look("Banks", Param("J2"), "LONE"), Look("", Param("J2"), "ABC"),
        Look("Tech", "", "ABC"), Look("Tech", Param("J2"), "")})
    EXPECT_EQ(pa::CStr(f.expiration) + pa::CStr(f.strike) + pa::CStr(f.underlying) + pa::CStr(f.source),
              "esup");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(HoldingsTest, PriceSourceOfTheHolding) {
  const std::string none = Param("X2");
  const struct {
    std::string group, kind, symbol, expected;
  } cases[] = {
      {"tech", Param("J2"), "Abc", "YAHOOREALTIME"},
      {"Tech", Param("J3"), "XYZ", "INOOPTIONS(NYMEX)"},
      {"Banks", Param("J2"), "ABC", ""},     // an empty Q is the empty text
      {"Banks", Param("J3"), "ABC", none},   // no such holding
      {"Banks", Param("J2"), "LONE", none},  // a tranche row is no symbol row
      {"", Param("J2"), "ABC", none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pf_->Return_PriceSource(book_->Name(), "P1", c.group, c.kind, c.symbol), c.expected)
        << c.group << " " << c.symbol;
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
