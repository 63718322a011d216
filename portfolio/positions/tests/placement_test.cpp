// Rows placed where the sorts would put them: the same bookings into two portfolios, one placed
// row by row, the other sorted as a whole after each row, and every cell of the two compared.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/formats.h"
#include "platform/runtime/dates.h"
#include "portfolio_test_support.h"
#include "row_order.h"

namespace hdvo::testing {
namespace {

struct Booking {
  const char* group;
  const char* symbol;
  const char* kind;  // the Parameters cell of the asset kind
  double day;        // days after 1 March 2024, with the time of day as its fraction
  const char* side = "T2";
};

class PlacementTest : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    Create("P1");  // placed
    Create("P2");  // sorted as a whole
  }
  void Deal(const std::string& sheet, const Booking& b) {
    const Variant day = Variant::Date(platform::runtime::DateSerial(2024, 3, 1) + b.day);
    pf_->AddLine(book_->Name(), sheet, Param(b.side), b.symbol, day, Variant(10.0), Variant(2.5),
                 Variant(1.0), Variant(""), b.group, Param(b.kind), day, "", Variant(""), "", Param("L2"),
                 "YAHOO");
  }
  void BothWays(const std::vector<Booking>& bookings) {
    for (const Booking& b : bookings) {
      Deal("P1", b);
      const WholeSorts whole;
      Deal("P2", b);
    }
  }
  // Every cell's formula or value, number format, font and fill of the two sheets.
  void ExpectSameCells(const std::string& placed, const std::string& sorted, std::int32_t columns,
                       const std::string& placed_name = "P1", const std::string& sorted_name = "P2") {
    ph::Worksheet& a = Sheet(placed);
    ph::Worksheet& b = Sheet(sorted);
    for (std::int32_t r = 1; r <= 80; ++r)
      for (std::int32_t c = 1; c <= columns; ++c) {
        Ref<ph::Range> x = a.Cells(r, c);
        Ref<ph::Range> y = b.Cells(r, c);
        const std::string at = x->Address(false, false);
        // Names made of the sheet's name read the same with the other name.
        std::string theirs = pa::CStr(y->Formula());
        for (std::size_t k = theirs.find(sorted_name); k != std::string::npos;
             k = theirs.find(sorted_name, k))
          theirs.replace(k, sorted_name.size(), placed_name);
        EXPECT_EQ(pa::CStr(x->Formula()), theirs) << placed << "!" << at;
        EXPECT_EQ(pa::CStr(x->NumberFormat()), pa::CStr(y->NumberFormat())) << placed << "!" << at;
        EXPECT_EQ(pa::CLng(x->Font()->Color()), pa::CLng(y->Font()->Color())) << placed << "!" << at;
        EXPECT_EQ(pa::CLng(x->Interior()->Color()), pa::CLng(y->Interior()->Color())) << placed << "!" << at;
      }
  }
  void ExpectSameBooks() {
    ExpectSameCells("P1", "P2", 17);
    ExpectSameCells("P1_Transactions", "P2_Transactions", 9);
  }
};

struct DealCase {
  const char* name;
  std::vector<Booking> bookings;
};

const std::vector<DealCase>& DealCases() {
  static const std::vector<DealCase> cases = {
      {"groups before, between and after the others",
       {{"Tech", "MSFT", "J2", 5},
        {"Banks", "JPM", "J2", 3},
        {"Zinc", "ZN", "J2", 1},
        {"Energy", "XOM", "J2", 2},
        {"Aaa", "A", "J2", 9}}},
      {"symbols and dates out of order within a group",
       {{"Tech", "MSFT", "J2", 5},
        {"Tech", "AAPL", "J2", 4},
        {"Tech", "MSFT", "J2", 1},
        {"Tech", "IBM", "J2", 7},
        {"Tech", "AAPL", "J2", 4.5},
        {"Tech", "MSFT", "J2", 3}}},
      {"equal keys: the same symbol on the same day and time",
       {{"Tech", "MSFT", "J2", 5},
        {"Tech", "MSFT", "J2", 5},
        {"Tech", "MSFT", "J2", 5, "T3"},
        {"Banks", "JPM", "J2", 5},
        {"Banks", "JPM", "J2", 5}}},
      {"letter case of groups and symbols",
       {{"tech", "msft", "J2", 2},
        {"Tech", "MSFT", "J2", 1},
        {"TECH", "Msft", "J2", 3},
        {"banks", "jpm", "J2", 1},
        {"Banks", "aapl", "J2", 1}}},
      {"one symbol under several kinds",
       {{"Tech", "MSFT", "J3", 5},
        {"Tech", "MSFT", "J2", 6},
        {"Tech", "MSFT", "J5", 1},
        {"Tech", "MSFT", "J2", 2},
        {"Tech", "MSFT", "J3", 1}}},
      {"letters beyond ASCII, which keep their case",
       {{"\xc3\xa4rzte", "\xc3\x9cZ", "J2", 2},
        {"Zeta", "\xc3\xbcZ", "J2", 1},
        {"\xc3\x84rzte", "\xc3\xbcZ", "J2", 3},
        {"\xc3\xa4rzte", "\xc3\xbcZ", "J2", 1},
        {"\xc3\x84RZTE", "UZ", "J2", 4},
        {"\xc3\x96l", "\xc3\x9cZ", "J2", 5}}},
      {"groups of one row and numbers as names",
       {{"2", "X", "J2", 1},
        {"10", "Y", "J2", 1},
        {"B", "X", "J2", 1},
        {"1", "Z", "J2", 1},
        {"A", "Q", "J2", 2}}},
  };
  return cases;
}

TEST_F(PlacementTest, DealsLandWhereTheWholeSortPutsThem) {
  for (const DealCase& c : DealCases()) {
    SCOPED_TRACE(c.name);
    book_->Close(Variant(false));
    book_ = app_->Workbooks()->Add();
    Create("P1");
    Create("P2");
    BothWays(c.bookings);
    ExpectSameBooks();
  }
}

// An import's run keeps the position rows' keys between its bookings, told of every row it
// inserts: each booking must find what it would find reading the sheet anew, also where the sheet
// holds keys typed by hand before the run (a formula for a group, a row out of order).
TEST_F(PlacementTest, AnImportRunKeepingTheKeysBooksAsDealsBookedAlone) {
  struct Typed {
    const char* name;
    const char* cell;
    const char* formula;  // typed into both sheets after two first deals, before the run
  };
  const Typed typed[] = {{"nothing typed", nullptr, nullptr},
                         {"a tranche's date as a formula", "C8", "=DATE(2024,3,5)"},
                         {"a tranche dated before the one above it", "C9", "45352"}};
  for (const Typed& t : typed)
    for (const DealCase& c : DealCases()) {
      SCOPED_TRACE(std::string(t.name) + ", " + c.name);
      book_->Close(Variant(false));
      book_ = app_->Workbooks()->Add();
      Create("P1");
      Create("P2");
      for (const char* sheet : {"P1", "P2"}) {
        Deal(sheet, {"Tech", "MSFT", "J2", 4});
        Deal(sheet, {"Tech", "MSFT", "J2", 6});
        if (t.cell) Sheet(sheet).Range(Variant(t.cell))->SetFormula(Variant(t.formula));
      }
      pf_->BeginImportBookings();
      for (const Booking& b : c.bookings) Deal("P1", b);
      pf_->EndImportBookings();
      for (const Booking& b : c.bookings) {
        const WholeSorts whole;
        Deal("P2", b);
      }
      ExpectSameBooks();
    }
}

TEST_F(PlacementTest, JournalRowsLandWhereTheWholeSortPutsThem) {
  ph::Worksheet& p1 = Sheet("P1_Transactions");
  ph::Worksheet& p2 = Sheet("P2_Transactions");
  // Rows a user typed: numbers and texts mixed in the keys, an empty group; then bookings.
  struct Typed {
    Variant group, symbol, stamp;
  };
  struct Case {
    const char* name;
    std::vector<Typed> typed;  // rows 3 on, as they stand
  };
  const double day = platform::runtime::DateSerial(2024, 3, 1);
  const Case cases[] = {
      {"numbers before texts, empty cells last",
       {{Variant(7.0), Variant("A"), Variant(day)},
        {Variant("Banks"), Variant(5.0), Variant(day)},
        {Variant("Banks"), Variant("JPM"), Variant()},
        {Variant(), Variant("X"), Variant(day)}}},
      {"letter case and equal keys",
       {{Variant("banks"), Variant("jpm"), Variant(day)},
        {Variant("BANKS"), Variant("JPM"), Variant(day)},
        {Variant("Tech"), Variant("msft"), Variant(day + 1)}}},
      {"rows out of order: sorted in full",
       {{Variant("Tech"), Variant("MSFT"), Variant(day)}, {Variant("Banks"), Variant("JPM"), Variant(day)}}},
      {"a first row of texts that the sort takes for a header",
       {{Variant("Zed"), Variant("Z"), Variant("later")}, {Variant("Banks"), Variant("JPM"), Variant(day)}}},
  };
  const struct {
    const char* group;
    const char* symbol;
    double day;
  } bookings[] = {{"Banks", "jpm", 0}, {"banks", "JPM", 0}, {"Aaa", "B", 2},
                  {"Tech", "MSFT", 1}, {"Zzz", "Q", 0},     {"7", "A", 0},
                  {"Banks", "5", 0},   {"", "$", 0},        {"", "$", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (ph::Worksheet* journal : {&p1, &p2}) {
      journal->Range(Variant("A3:I40"))->Delete(Variant(ph::xl::ShiftUp));
      std::int32_t row = 3;
      for (const Typed& t : c.typed) {
        journal->Cells(row, 1)->SetValue(t.group);
        journal->Cells(row, 2)->SetValue(t.symbol);
        journal->Cells(row, 3)->SetValue(t.stamp);
        // A row of texts throughout when its stamp is one.
        for (std::int32_t column = 4; column <= 9; ++column)
          journal->Cells(row, column)
              ->SetValue(t.stamp.IsString() ? Variant("x") : Variant(static_cast<double>(row)));
        ++row;
      }
    }
    for (const auto& b : bookings) {
      for (const char* sheet : {"P1", "P2"}) {
        std::optional<WholeSorts> whole;
        if (std::string(sheet) == "P2") whole.emplace();
        pf_->AddTranzTable(book_->Name(), sheet, Variant(b.symbol), Variant::Date(day + b.day), Variant(""),
                           Variant(1.0), Variant(2.0), Variant(0.5), Variant(b.group), Variant(Param("J2")),
                           Param("L2"));
      }
    }
    ExpectSameCells("P1_Transactions", "P2_Transactions", 9);
  }
}

}  // namespace
}  // namespace hdvo::testing
