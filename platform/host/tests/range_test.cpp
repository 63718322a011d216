#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "platform/automation/safearray.h"
#include "platform/host/constants.h"
#include "platform/host/formats.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"

namespace platform::host {
namespace {

using namespace platform::automation;
using testing::Book;
using testing::Describe;
using testing::ErrorOf;

// Column A: a block A1:A3, a gap, A6:A7, a lone A10. Row 1: A1:C1, gap, F1.
constexpr const char* kBlocks = R"(
[Data]
A1:A3 = 1
A6:A7 = 2
A10 = 3
B1:C1 = x
F1 = y
)";

TEST(RangeEnd, FollowsCtrlArrowOverBlocksAndGaps) {
  Book b(kBlocks);
  struct Case {
    const char* from;
    std::int32_t direction;
    const char* to;
  };
  const Case cases[] = {
      {"A1", xl::Down, "$A$3"},         {"A3", xl::Down, "$A$6"},      {"A4", xl::Down, "$A$6"},
      {"A7", xl::Down, "$A$10"},        {"A10", xl::Down, "$A$65536"}, {"B2", xl::Down, "$B$65536"},
      {"A65536", xl::Down, "$A$65536"}, {"A10", xl::Up, "$A$7"},       {"A6", xl::Up, "$A$3"},
      {"A2", xl::Up, "$A$1"},           {"B5", xl::Up, "$B$1"},        {"D9", xl::Up, "$D$1"},
      {"A1", xl::ToRight, "$C$1"},      {"C1", xl::ToRight, "$F$1"},   {"F1", xl::ToRight, "$IV$1"},
      {"E1", xl::ToLeft, "$C$1"},       {"B1", xl::ToLeft, "$A$1"},    {"D2", xl::ToLeft, "$A$2"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.R(c.from)->End(c.direction)->Address(), c.to) << c.from;
}

TEST(RangeCells, CountFromTheTopLeftCellAlsoOutsideTheRange) {
  Book b;
  Ref<Range> r = b.R("B2:C3");
  EXPECT_EQ(r->Cells(0, 1)->Address(), "$B$1");
  EXPECT_EQ(r->Cells(1, 1)->Address(), "$B$2");
  EXPECT_EQ(r->Cells(5, 4)->Address(), "$E$6");
  EXPECT_EQ(r->Item(3)->Address(), "$B$3");
  EXPECT_EQ(r->Item(5)->Address(), "$B$4");
  EXPECT_EQ(ErrorOf([&] { r->Cells(-1, 1); }), 1004);
  EXPECT_EQ(r->Offset(-1, 2)->Address(), "$D$1:$E$2");
  EXPECT_EQ(ErrorOf([&] { r->Offset(-2, 0); }), 1004);
  EXPECT_EQ(r->Resize(1)->Address(), "$B$2:$C$2");
  EXPECT_EQ(r->Resize(Variant::Missing(), 3)->Address(), "$B$2:$D$3");
  EXPECT_EQ(ErrorOf([&] { r->Resize(0); }), 1004);
  EXPECT_EQ(r->Rows()->Count(), 2);
  EXPECT_EQ(r->Columns()->Item(2)->Address(), "$C$2:$C$3");
  EXPECT_EQ(r->EntireRow()->Address(), "$2:$3");
  EXPECT_EQ(r->EntireColumn()->Address(false, false), "B:C");
  EXPECT_EQ(r->Count(), 4);
}

TEST(RangeAddress, TakesItsArguments) {
  Book b;
  Ref<Range> r = b.R("B3:E40,G1");
  EXPECT_EQ(r->Address(), "$B$3:$E$40,$G$1");
  EXPECT_EQ(r->Areas()->Count(), 2);
  EXPECT_EQ(r->Areas()->Item(2)->Address(false, false), "G1");
  EXPECT_EQ(r->Address(true, true, xl::R1C1), "R3C2:R40C5,R1C7");
  Ref<Range> base = b.R("A1");
  EXPECT_EQ(b.R("C5")->Address(false, false, xl::R1C1, false, base.get()), "R[4]C[2]");
  EXPECT_EQ(b.R("C5")->Address(true, true, xl::A1, true), "[" + b.wb->Name() + "]Sheet1!$C$5");
}

TEST(RangeValue, TwoDimensionalArraysRoundTrip) {
  Book b;
  SafeArray m = SafeArray::Matrix(2, 3);
  m.Set(1, 1, "Date");
  m.Set(1, 2, 1.5);
  m.Set(1, 3, true);
  m.Set(2, 1, Variant::ErrorValue(CellError::NA));
  m.Set(2, 3, std::int32_t{7});
  b.R("B2:D3")->SetValue(Variant(m));
  const Variant back = b.R("B2:D3")->Value();
  ASSERT_TRUE(back.IsArray());
  EXPECT_EQ(LBound(back, 1), 1);
  EXPECT_EQ(UBound(back, 1), 2);
  EXPECT_EQ(UBound(back, 2), 3);
  const SafeArray& a = back.Array();
  EXPECT_EQ(Describe(a.Get(1, 1)), "String:Date");
  EXPECT_EQ(Describe(a.Get(1, 2)), "Double:1.5");
  EXPECT_EQ(Describe(a.Get(1, 3)), "Boolean:True");
  EXPECT_EQ(Describe(a.Get(2, 1)), "Error:Error 2042");
  EXPECT_TRUE(a.Get(2, 2).IsEmpty());
  EXPECT_EQ(Describe(a.Get(2, 3)), "Double:7");
  // A single cell reads as a scalar; an array of another base fills from its first element.
  EXPECT_EQ(Describe(b.R("C2")->Value()), "Double:1.5");
  SafeArray v = SafeArray::Vector(0, 1);
  v.Set(0, 10.0);
  v.Set(1, 20.0);
  b.R("F1:H2")->SetValue(Variant(v));
  EXPECT_EQ(Describe(b.R("F2")->Value()), "Double:10");
  EXPECT_EQ(Describe(b.R("G2")->Value()), "Double:20");
  EXPECT_EQ(Describe(b.R("H1")->Value()), "Error:Error 2042");
}

// A block of values written over cells of every kind: each cell ends as a cell-by-cell write
// leaves it, with the style it has or inherits (row before column), and a value that fails
// leaves the cells it did not reach as they were.
TEST(RangeValue, BlocksOverStoredAndStyledCells) {
  Book b;
  b.R("C:C")->SetNumberFormat("0.00");
  b.R("4:4")->SetNumberFormat("0%");
  b.R("B5")->SetNumberFormat("@");
  b.R("B3")->SetValue(9.0);
  b.R("C3")->SetFormula("=1+1");
  b.R("C6")->SetValue("keep");
  SafeArray m = SafeArray::Matrix(5, 2);
  m.Set(1, 1, 1.0);
  m.Set(3, 1, "=B2*2");
  m.Set(4, 1, "12");
  m.Set(5, 1, Variant::Date(45000.5));
  m.Set(1, 2, true);
  m.Set(2, 2, 2.5);
  m.Set(3, 2, Variant::ErrorValue(CellError::Div0));
  m.Set(4, 2, "12");
  b.R("B2:C6")->SetValue(Variant(m));
  const CellStore& store = b.Sheet()->Store();
  const struct {
    const char* cell;
    const char* value;
    const char* format;
  } expected[] = {
      {"B2", "Double:1", "General"},  {"B4", "Double:2", "0%"},     {"B5", "String:12", "@"},
      {"C2", "Boolean:True", "0.00"}, {"C3", "Double:2.5", "0.00"}, {"C4", "Error:Error 2007", "0%"},
      {"C5", "Double:12", "0.00"},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(Describe(b.R(e.cell)->Value()), e.value) << e.cell;
    EXPECT_EQ(CStr(b.R(e.cell)->NumberFormat()), e.format) << e.cell;
  }
  EXPECT_EQ(b.R("B4")->Formula().AsString(), "=B2*2");
  EXPECT_EQ(b.R("C3")->Formula().AsString(), "2.5");
  EXPECT_EQ(b.R("B6")->Value().Type(), VarType::Date);
  EXPECT_EQ(store.Get(3, 2), nullptr);  // emptied, and nothing of its own left
  EXPECT_EQ(store.Get(6, 3), nullptr);  // its style is the one it inherits
  EXPECT_EQ(store.Size(), 8u);

  b.R("E2")->SetValue("old");
  SafeArray bad = SafeArray::Matrix(3, 1);
  bad.Set(1, 1, 1.0);
  bad.Set(2, 1, Variant(SafeArray::Vector(0, 1)));
  bad.Set(3, 1, 3.0);
  EXPECT_EQ(ErrorOf([&] { b.R("E1:E3")->SetValue(Variant(bad)); }), 13);
  EXPECT_EQ(Describe(b.R("E1")->Value()), "Double:1");
  EXPECT_EQ(Describe(b.R("E2")->Value()), "String:old");
  EXPECT_EQ(store.Get(3, 5), nullptr);

  // A format over a block stores its empty cells, and the format taken back drops them again.
  const std::size_t before = store.Size();
  b.R("G50")->SetValue(5.0);
  b.R("G1:G100")->SetNumberFormat("0.00");
  EXPECT_EQ(store.Size(), before + 100);
  EXPECT_EQ(CStr(b.R("G7")->NumberFormat()), "0.00");
  b.R("G1:G100")->SetNumberFormat("General");
  EXPECT_EQ(store.Size(), before + 2);  // G50, and G4, whose General differs from its row's "0%"
  EXPECT_EQ(CStr(b.R("G4")->NumberFormat()), "General");
  EXPECT_EQ(Describe(b.R("G50")->Value()), "Double:5");

  // A block written again over cells that came and went, whose slots are taken again.
  auto numbers = [](double from) {
    SafeArray v = SafeArray::Matrix(10, 1);
    for (std::int32_t r = 1; r <= 10; ++r) v.Set(r, 1, from + r);
    return Variant(std::move(v));
  };
  b.R("I1:I10")->SetValue(numbers(0));
  b.R("I3:I5")->ClearContents();
  b.R("I8")->ClearContents();
  b.R("I1:I10")->SetValue(numbers(10));
  for (std::int32_t r = 1; r <= 10; ++r) EXPECT_EQ(b.Sheet()->Cells(r, 9)->Value().AsDouble(), 10.0 + r) << r;
}

TEST(RangeValue, TextsAreReadAsTyped) {
  Book b;
  struct Case {
    const char* typed;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"12.5", "Double:12.5", "12.5"},
      {"TRUE", "Boolean:True", "TRUE"},
      {"#N/A", "Error:Error 2042", "#N/A"},
      {"'0123", "String:0123", "0123"},
      {"5%", "Double:0.05", "5%"},
      {"10/15/2002", "Date:10/15/2002", "10/15/2002"},
      {"MAR", "String:MAR", "MAR"},
      {"1E5", "Double:100000", "100000"},
      {"FTB|FBT", "String:FTB|FBT", "FTB|FBT"},
  };
  for (const Case& c : cases) {
    Ref<Range> r = b.R("A1");
    r->SetValue(c.typed);
    EXPECT_EQ(Describe(r->Value()), c.value) << c.typed;
    EXPECT_EQ(CStr(r->Text()), c.text) << c.typed;
    r->Clear();
  }
  // Text-formatted cells keep the text.
  b.R("B1")->SetNumberFormat("@");
  b.R("B1")->SetValue("0123");
  EXPECT_EQ(Describe(b.R("B1")->Value()), "String:0123");
  // Also a text that reads as a broken formula, through Value and Formula alike; a block of
  // text and General cells refuses it whole.
  b.R("B1")->SetFormula(Variant("=("));
  EXPECT_EQ(Describe(b.R("B1")->Value()), "String:=(");
  b.R("B1")->SetValue(Variant("=HYPERLINK(\"\"x"));
  EXPECT_EQ(Describe(b.R("B1")->Value()), "String:=HYPERLINK(\"\"x");
  EXPECT_THROW(b.R("B1:B2")->SetFormula(Variant("=(")), platform::automation::Error);
  EXPECT_EQ(Describe(b.R("B1")->Value()), "String:=HYPERLINK(\"\"x");
  // An empty text empties the cell.
  b.R("C1")->SetValue("x");
  b.R("C1")->SetValue("");
  EXPECT_TRUE(b.R("C1")->Value().IsEmpty());
}

TEST(RangeValue, DateTypingFollowsTheNumberFormat) {
  Book b;
  Ref<Range> r = b.R("A1");
  r->SetValue(37544.0);
  EXPECT_EQ(Describe(r->Value()), "Double:37544");
  r->SetNumberFormat("dd.mm.yyyy");
  EXPECT_EQ(r->Value().Type(), VarType::Date);
  EXPECT_EQ(r->Value2().Type(), VarType::Double);
  EXPECT_EQ(CStr(r->Text()), "15.10.2002");
  r->SetNumberFormat("0.00");
  EXPECT_EQ(r->Value().Type(), VarType::Double);
  EXPECT_EQ(CStr(r->Text()), "37544.00");
  // Writing a Date into a General cell gives it the date format.
  Ref<Range> d = b.R("B1");
  d->SetValue(Variant::Date(platform::runtime::DateSerial(2002, 10, 15)));
  EXPECT_EQ(CStr(d->NumberFormat()), "m/d/yyyy");
  EXPECT_EQ(d->Value().Type(), VarType::Date);
  // Currency formats read back as Currency; Value2 stays Double.
  Ref<Range> c = b.R("C1");
  c->SetValue(12.345);
  c->SetNumberFormat("$#,##0.00");
  EXPECT_EQ(c->Value().Type(), VarType::Currency);
  EXPECT_EQ(c->Value2().Type(), VarType::Double);
  EXPECT_EQ(CStr(c->Text()), "$12.35");
}

TEST(RangeText, FormatsNumbersAndDates) {
  struct Case {
    double value;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, "#,##0.00", "1,234.50"},
      {-3.14159, "0.000", "-3.142"},
      {0.256, "0.0%", "25.6%"},
      {-5, "0;(0)", "(5)"},
      {0, "0;-0;\"zero\"", "zero"},
      {37544.75, "yyyy-mm-dd hh:mm", "2002-10-15 18:00"},
      {37544, "mmm d, yyyy", "Oct 15, 2002"},
      {0.5, "h:mm AM/PM", "12:00 PM"},
      {1234567, "0.00E+00", "1.23E+06"},
      {123456789012.0, "General", "1.23457E+11"},
      {1.0 / 3, "General", "0.333333333"},
      // Rounded as printf rounds: exact halves to even, every digit of a large number.
      {0.125, "0.00", "0.12"},
      {0.375, "0.00", "0.38"},
      {2.5, "0", "2"},
      {1e22, "0", "10000000000000000000000"},
      {1e300, "#,##0.0",
       "1,000,000,000,000,000,052,504,760,255,204,420,248,704,468,581,108,159,154,915,854,115,511,802,45"
       "7,988,908,195,786,371,375,080,447,864,043,704,443,832,883,878,176,942,523,235,360,430,575,644,79"
       "2,184,786,706,982,848,387,200,926,575,803,737,830,233,794,788,090,059,368,953,234,970,799,945,08"
       "1,119,038,967,640,880,074,652,742,780,142,494,579,258,788,820,056,842,838,115,669,472,196,386,86"
       "5,459,400,540,160.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value, c.format), c.text) << c.format;
  platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
  EXPECT_EQ(FormatValue(1234.5, "#,##0.00"), "1.234,50");
  EXPECT_EQ(DefaultDateFormat(), "dd.mm.yyyy");
}

// A number that is none (NaN, infinity) is the error #NUM! wherever the host keeps it (a saved
// file, a formula's result), so every format shows it so: no digits, no sign, no exponent.
TEST(RangeText, ANumberThatIsNoneShowsAsNum) {
  const double nones[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (const char* format : {"0.00E+00", "##0.0E+0", "General", "0.00", "0;(0)", "yyyy-mm-dd"})
    for (const double x : nones) EXPECT_EQ(FormatValue(x, format), "#NUM!") << format << " " << x;
  Book b;
  b.R("A1")->SetValue(nones[1]);
  b.R("A1")->SetNumberFormat("0.00E+00");
  EXPECT_EQ(CStr(b.R("A1")->Text()), "#NUM!");
}

TEST(RangeText, DatesUnderATwoDigitYearShortDate) {
  platform::runtime::RegionalSettings uk = platform::runtime::RegionalSettings::EnglishUS();
  ASSERT_TRUE(uk.SetShortDatePattern("dd/mm/yy"));
  platform::runtime::ScopedRegional scope(uk);
  EXPECT_EQ(DefaultDateFormat(), "dd/mm/yy");
  Book b;
  // A date typed into a cell reads by the short date and shows in it; years 00 to 29 are 20xx.
  Ref<Range> typed = b.R("A1");
  typed->SetValue("5/3/07");
  EXPECT_EQ(CStr(typed->NumberFormat()), "dd/mm/yy");
  EXPECT_EQ(Describe(typed->Value2()), "Double:39146");  // 5 March 2007
  EXPECT_EQ(CStr(typed->Text()), "05/03/07");
  Ref<Range> old = b.R("A2");
  old->SetValue("31/12/45");
  EXPECT_EQ(platform::runtime::Year(old->Value2().AsDouble()), 1945);
  // A Date written into a General cell takes the short date as its format.
  Ref<Range> written = b.R("B1");
  written->SetValue(Variant::Date(platform::runtime::DateSerial(2029, 12, 31)));
  EXPECT_EQ(CStr(written->Text()), "31/12/29");
}

TEST(RangeLastCell, StaysAfterClearsUntilTheUsedRangeIsTaken) {
  Book b("[S]\nA1 = x\nD8 = y\nB3 = z\n");
  Ref<Worksheet> ws = b.Sheet();
  EXPECT_EQ(ws->Cells()->SpecialCells(xl::CellTypeLastCell)->Address(), "$D$8");
  b.R("D8")->ClearContents();
  EXPECT_EQ(b.R("A1")->SpecialCells(xl::CellTypeLastCell)->Address(), "$D$8");
  b.R("A1:D8")->Clear();
  EXPECT_EQ(b.R("A1")->SpecialCells(xl::CellTypeLastCell)->Address(), "$D$8");
  b.R("B3")->SetValue("again");
  EXPECT_EQ(ws->UsedRange()->Address(), "$B$3");
  EXPECT_EQ(b.R("A1")->SpecialCells(xl::CellTypeLastCell)->Address(), "$B$3");
  // A format alone uses a cell.
  b.R("F2")->Font()->SetBold(true);
  EXPECT_EQ(ws->UsedRange()->Address(), "$B$2:$F$3");
  EXPECT_EQ(ErrorOf([&] { b.R("A1")->SpecialCells(2); }), 1004);
}

// Inserted cells push the used cells, and the last cell with them; cells inserted beyond the
// used ones and deletes leave it.
TEST(RangeLastCell, MovesWithTheCellsAnInsertPushes) {
  Book b("[S]\nA1 = x\nD8 = y\n");
  Ref<Worksheet> ws = b.Sheet();
  auto last = [&] { return ws->Cells()->SpecialCells(xl::CellTypeLastCell)->Address(); };
  b.R("3:4")->EntireRow()->Insert();
  EXPECT_EQ(last(), "$D$10");
  EXPECT_EQ(CStr(b.R("D10")->Value()), "y");
  b.R("B1")->EntireColumn()->Insert();
  EXPECT_EQ(last(), "$E$10");
  b.R("A2:A3")->Insert(Variant(xl::ShiftDown));
  EXPECT_EQ(last(), "$E$12");
  b.R("A20:A21")->Insert(Variant(xl::ShiftDown));
  b.R("H1")->EntireColumn()->Insert();
  EXPECT_EQ(last(), "$E$12");
  b.R("1:2")->EntireRow()->Delete();
  EXPECT_EQ(last(), "$E$12");
}

// Whole-line edits on both grids: cells at the far edge refuse an insert that would push them
// off, formatted cells of the line before an insert format the new line, and cells on either
// side of the edit land where they belong.
TEST(RangeStructuralEdit, MovesOnlyStoredCellsOnEitherGrid) {
  for (const char* version : {"11.0", "12.0"}) {
    SCOPED_TRACE(version);
    Book b("[S]\n");
    b.app->SetVersion(version);
    Ref<Worksheet> ws = b.Sheet();
    auto at = [&](std::int32_t r, std::int32_t c) { return ws->Cells(r, c); };
    at(1, MaxColumns)->SetValue(Variant("edge"));
    EXPECT_EQ(ErrorOf([&] { ws->Columns()->Item(2)->Insert(); }), 1004);
    at(1, MaxColumns)->ClearContents();
    at(MaxRows, 3)->SetValue(Variant("bottom"));
    EXPECT_EQ(ErrorOf([&] { ws->Rows()->Item(2)->Insert(); }), 1004);
    at(MaxRows, 3)->ClearContents();

    at(1, 1)->SetValue(Variant(1.0));
    at(4, 3)->SetValue(Variant(2.0));
    at(2, 5)->Font()->SetBold(true);  // formats the inserted row 3 and column F
    at(3, 7)->SetValue(Variant(3.0));
    ws->Rows()->Item(3)->Insert();
    EXPECT_EQ(CStr(at(5, 3)->Value()), "2");
    EXPECT_EQ(CStr(at(4, 7)->Value()), "3");
    EXPECT_TRUE(CBool(at(3, 5)->Font()->Bold()));
    ws->Columns()->Item(6)->Insert();
    EXPECT_EQ(CStr(at(4, 8)->Value()), "3");
    EXPECT_TRUE(CBool(at(2, 6)->Font()->Bold()));
    ws->Columns()->Item(2)->Delete();
    EXPECT_EQ(CStr(at(5, 2)->Value()), "2");
    EXPECT_EQ(CStr(at(4, 7)->Value()), "3");
    ws->Rows()->Item(1)->Delete();
    EXPECT_TRUE(at(1, 1)->Value().IsEmpty());
    EXPECT_EQ(CStr(at(4, 2)->Value()), "2");
  }
}

TEST(RangeFind, BackwardStarFindsTheLastRowAndColumn) {
  // The last row holds its value left of the last column; the stale last cell is G9.
  Book b("[S]\nA1 = a\nE2 = b\nB6 = c\nG9 = stale\n");
  b.R("G9")->ClearContents();
  Ref<Range> cells = b.Sheet()->Cells();
  Ref<Range> last = cells->SpecialCells(xl::CellTypeLastCell);
  ASSERT_EQ(last->Address(), "$G$9");
  FindOptions by_rows;
  by_rows.after = last;
  by_rows.searchOrder = xl::ByRows;
  by_rows.searchDirection = xl::Previous;
  FindOptions by_columns = by_rows;
  by_columns.searchOrder = xl::ByColumns;
  EXPECT_EQ(cells->Find("*", by_rows)->Row(), 6);
  EXPECT_EQ(cells->Find("*", by_columns)->Column(), 5);
  // From A1 backwards the search wraps to the end of the sheet.
  by_rows.after = b.R("A1");
  EXPECT_EQ(cells->Find("*", by_rows)->Address(), "$B$6");
  // An empty sheet finds nothing.
  Book empty;
  EXPECT_FALSE(empty.Sheet()->Cells()->Find("*", by_rows));
  // Asterisks alone match a cell whose text is empty too (a formula giving "").
  Book blank("[S]\nA1 = a\nC4 = =\"\"\n");
  EXPECT_EQ(blank.Sheet()->Cells()->Find("**", by_rows)->Address(), "$C$4");
}

// Asterisks alone find the nearest cell with content in the search's order, which the test
// works out over every cell: from each cell of the sheet, both orders and directions, over the
// whole sheet and over a range of two areas, among empty cells that hold only a format.
TEST(RangeFind, StarFindsTheNearestCellWithContentInEitherOrder) {
  Book b("[S]\nA1 = a\nC1 = 1\nB2 = b\nE2 = 2\nA4 = c\nD4 = =\"\"\nC5 = d\nB7 = e\nE7 = 3\n");
  b.R("A3:E3")->Font()->SetBold(true);  // stored cells without content
  b.R("D6")->Font()->SetBold(true);
  Ref<Worksheet> ws = b.Sheet();
  const struct {
    const char* range;
    std::vector<Rect> areas;
  } ranges[] = {{"A1:E7", {Rect{1, 1, 7, 5}}}, {"B2:C5,D4:E7", {Rect{2, 2, 5, 3}, Rect{4, 4, 7, 5}}}};
  for (const auto& range : ranges)
    for (const std::int32_t order : {xl::ByRows, xl::ByColumns})
      for (const std::int32_t direction : {xl::Next, xl::Previous})
        for (std::int32_t r = 1; r <= 8; ++r)
          for (std::int32_t c = 1; c <= 6; ++c) {
            SCOPED_TRACE(std::string(range.range) + " order " + std::to_string(order) + " direction " +
                         std::to_string(direction) + " after " + ws->Cells(r, c)->Address());
            auto key = [&](std::int32_t row, std::int32_t col) {
              return order == xl::ByRows ? std::int64_t{row} * 1024 + col : std::int64_t{col} * 131072 + row;
            };
            const std::int64_t after = key(r, c);
            std::optional<std::int64_t> best, wrap;
            std::string expected;
            std::string wrapped;
            for (const Rect& a : range.areas)
              for (std::int32_t row = a.top; row <= a.bottom; ++row)
                for (std::int32_t col = a.left; col <= a.right; ++col) {
                  if (ws->Cells(row, col)->Formula().AsString().empty()) continue;
                  const std::int64_t k = key(row, col);
                  const bool next = direction == xl::Next;
                  if ((next ? k > after : k < after) && (!best || (next ? k < *best : k > *best))) {
                    best = k;
                    expected = ws->Cells(row, col)->Address();
                  }
                  if (!wrap || (next ? k < *wrap : k > *wrap)) {
                    wrap = k;
                    wrapped = ws->Cells(row, col)->Address();
                  }
                }
            FindOptions o;
            o.after = ws->Cells(r, c);
            o.searchOrder = order;
            o.searchDirection = direction;
            Ref<Range> found = b.R(range.range)->Find("*", o);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->Address(), best ? expected : wrapped);
          }
}

TEST(RangeFind, MatchesWholeOrPartAndWrapsForward) {
  Book b("[S]\nA1 = Ticker\nB2 = ticker list\nC3 = 15\n");
  Ref<Range> cells = b.Sheet()->Cells();
  FindOptions whole;
  whole.lookAt = xl::Whole;
  EXPECT_EQ(cells->Find("TICKER", whole)->Address(), "$A$1");
  FindOptions part;
  part.after = b.R("A1");
  EXPECT_EQ(cells->Find("ticker", part)->Address(), "$B$2");
  part.after = b.R("B2");
  EXPECT_EQ(cells->Find("ticker", part)->Address(), "$A$1");
  part.matchCase = true;
  EXPECT_EQ(cells->Find("Ticker", part)->Address(), "$A$1");
  EXPECT_FALSE(cells->Find("TICKER", part));
  EXPECT_EQ(cells->Find("1?", whole)->Address(), "$C$3");
}

TEST(RangeFormats, FontInteriorBordersAndMixedReads) {
  Book b;
  Ref<Range> r = b.R("A1:B2");
  r->Font()->SetBold(true);
  r->Font()->SetColorIndex(3);
  r->Interior()->SetColorIndex(6);
  EXPECT_EQ(Describe(r->Font()->Bold()), "Boolean:True");
  EXPECT_EQ(Describe(r->Font()->Color()), "Double:255");
  EXPECT_EQ(Describe(r->Interior()->ColorIndex()), "Long:6");
  EXPECT_EQ(Describe(r->Interior()->Pattern()), "Long:1");
  b.R("A1")->Font()->SetBold(false);
  EXPECT_TRUE(r->Font()->Bold().IsNull());
  EXPECT_EQ(Describe(b.R("C1")->Font()->ColorIndex()), "Long:-4105");
  EXPECT_EQ(Describe(b.R("C1")->Interior()->ColorIndex()), "Long:-4142");
  r->Borders()->Item(xl::EdgeBottom)->SetLineStyle(xl::Continuous);
  EXPECT_EQ(Describe(b.R("A2:B2")->Borders()->Item(xl::EdgeBottom)->LineStyle()), "Long:1");
  EXPECT_EQ(Describe(b.R("A1")->Borders()->Item(xl::EdgeBottom)->LineStyle()), "Long:-4142");
  r->SetHorizontalAlignment(xl::HAlignCenter);
  EXPECT_EQ(Describe(b.R("B2")->HorizontalAlignment()), "Long:-4108");
  r->ClearFormats();
  EXPECT_EQ(Describe(r->Font()->Bold()), "Boolean:False");
  // Whole columns carry their format to cells written later.
  b.Sheet()->Range("C:C")->SetNumberFormat("0.00");
  b.R("C500")->SetValue(2.0);
  EXPECT_EQ(CStr(b.R("C500")->Text()), "2.00");
  EXPECT_EQ(CStr(b.Sheet()->Range("C:C")->NumberFormat()), "0.00");
}

// The font style as words, and what the host keeps none of: merges and diagonal lines read as
// absent, clearing them changes nothing, making them is refused.
TEST(RangeFormats, FontStyleMergesAndDiagonals) {
  Book b;
  Ref<Range> r = b.R("A1:B2");
  EXPECT_EQ(CStr(r->Font()->FontStyle()), "Regular");
  const struct {
    const char* set;
    bool bold, italic;
    const char* reads;
  } styles[] = {{"Bold", true, false, "Bold"},
                {"italic", false, true, "Italic"},
                {"Bold Italic", true, true, "Bold Italic"},
                {"Regular", false, false, "Regular"}};
  for (const auto& s : styles) {
    SCOPED_TRACE(s.set);
    r->Font()->SetFontStyle(s.set);
    EXPECT_EQ(CBool(r->Font()->Bold()), s.bold);
    EXPECT_EQ(CBool(r->Font()->Italic()), s.italic);
    EXPECT_EQ(CStr(r->Font()->FontStyle()), s.reads);
  }
  b.R("A1")->Font()->SetBold(true);
  EXPECT_TRUE(r->Font()->FontStyle().IsNull());

  EXPECT_EQ(Describe(r->MergeCells()), "Boolean:False");
  r->SetMergeCells(false);
  EXPECT_EQ(ErrorOf([&] { r->SetMergeCells(true); }), 1004);
  for (std::int32_t diagonal : {xl::DiagonalDown, xl::DiagonalUp}) {
    Ref<Border> line = r->Borders()->Item(diagonal);
    EXPECT_EQ(Describe(line->LineStyle()), "Long:-4142");
    line->SetLineStyle(xl::None);
    EXPECT_EQ(ErrorOf([&] { line->SetLineStyle(xl::Continuous); }), 1004);
    EXPECT_EQ(ErrorOf([&] { line->SetWeight(xl::Thick); }), 1004);
    EXPECT_EQ(ErrorOf([&] { line->SetColor(255); }), 1004);
  }
  EXPECT_EQ(ErrorOf([&] { r->Borders()->Item(4); }), 1004);
  EXPECT_EQ(ErrorOf([&] { r->Borders()->Item(13); }), 1004);
  // The edges are untouched by the diagonals.
  EXPECT_EQ(Describe(b.R("A1")->Borders()->Item(xl::EdgeTop)->LineStyle()), "Long:-4142");
}

TEST(RangeFormats, ConditionalFormatsOfARange) {
  Book b;
  Ref<FormatConditions> fcs = b.R("A1:C10")->FormatConditions();
  Ref<FormatCondition> fc = fcs->Add(xl::CellValue, xl::Less, "=0");
  fc->Font()->SetColorIndex(3);
  EXPECT_EQ(fcs->Count(), 1);
  EXPECT_EQ(b.R("B5")->FormatConditions()->Count(), 1);
  EXPECT_EQ(b.R("E5")->FormatConditions()->Count(), 0);
  EXPECT_EQ(Describe(b.R("B5")->FormatConditions()->Item(1)->Font()->ColorIndex()), "Long:3");
  EXPECT_EQ(ErrorOf([&] { fcs->Add(xl::CellValue, xl::Between, "=0"); }), 1004);
  fcs->Delete();
  EXPECT_EQ(fcs->Count(), 0);
}

TEST(RangeLayout, WidthsHeightsAutoFitAndPoints) {
  Book b("[S]\nA1 = Ticker\nA2 = A much longer text\nB1 = 1\n");
  Ref<Worksheet> ws = b.Sheet();
  EXPECT_DOUBLE_EQ(b.R("A1")->Width(), 48);
  EXPECT_DOUBLE_EQ(b.R("B3")->Top(), 30);
  EXPECT_DOUBLE_EQ(b.R("C1")->Left(), 96);
  // Widths by the default font's letters, in digit widths, with the padding 0.71 and a digit of
  // margin: "A much longer text" 15.252 (A 1.142, m 1.576, blanks 0.446, l 0.453 ...), so 16.97;
  // "1" 2.71; "Ticker" 4.815, so 6.53.
  ws->Range("A:B")->AutoFit();
  EXPECT_EQ(Describe(b.R("A1")->ColumnWidth()), "Double:16.97");
  EXPECT_EQ(Describe(b.R("B1")->ColumnWidth()), "Double:2.71");
  // Only the rows of the range count.
  b.R("A1")->Columns()->AutoFit();
  EXPECT_EQ(Describe(b.R("A1")->ColumnWidth()), "Double:6.53");
  b.R("A1:B1")->SetColumnWidth(12);
  EXPECT_EQ(Describe(b.R("A1:B1")->ColumnWidth()), "Double:12");
  EXPECT_TRUE(b.R("A1:C1")->ColumnWidth().IsNull());
  b.R("A2")->EntireRow()->SetHidden(true);
  EXPECT_DOUBLE_EQ(b.R("A3")->Top(), 15);
  EXPECT_EQ(ErrorOf([&] { b.R("A1")->SetHidden(true); }), 1004);
  b.R("A1")->Font()->SetSize(22);
  b.R("A1")->EntireRow()->AutoFit();
  EXPECT_EQ(Describe(b.R("A1")->RowHeight()), "Double:30");
}

// A date is measured at its widest month and day: "1/1/2024" is 6 digits and two slashes of
// 0.762, 7.524, with 2 digits more for "12/31" and 1.71, so 11.24; a text holding slashes is not
// a date and gets no more.
TEST(RangeLayout, AutoFitMeasuresADateAtItsWidestMonthAndDay) {
  Book b("[S]\nA1 {m/d/yyyy} = 1/1/2024\nB1 = 1/1/2024x\n");
  b.Sheet()->Range("A:B")->AutoFit();
  EXPECT_EQ(Describe(b.R("A1")->ColumnWidth()), "Double:11.24");
  // 7.524 and the x's 0.855, 1.71 more: 10.09.
  EXPECT_EQ(Describe(b.R("B1")->ColumnWidth()), "Double:10.09");
}

// One number under two formats has two widths, whichever the fit meets first: "1000.00" is 6
// digits and a point of 0.498, 8.21 with the 1.71; "1000.0000" 8.498, so 10.21.
TEST(RangeLayout, AutoFitMeasuresANumberUnderEachOfItsFormats) {
  Book b(
      "[S]\nA1 {0.00} = 1000\nA2 {0.0000} = 1000\nB1 {0.0000} = 1000\nB2 {0.00} = 1000\nC1 {0.00} = 1000\n");
  b.Sheet()->Range("A:C")->AutoFit();
  EXPECT_EQ(Describe(b.R("A1")->ColumnWidth()), "Double:10.21");
  EXPECT_EQ(Describe(b.R("B1")->ColumnWidth()), "Double:10.21");
  EXPECT_EQ(Describe(b.R("C1")->ColumnWidth()), "Double:8.21");
}

// A fit reads every formula's result once for all its columns, and what it computed is gone
// when it ends: a later fit shows the results of the changed inputs.
TEST(RangeLayout, AutoFitShowsTheFormulasResultsOfTheMomentItRuns) {
  Book b("[S]\nA1 = 123456789\nB1 = =A1*100\nC1 = =B1&B1\nD1 = =LEN(C1)&C1\n");
  b.Sheet()->Range("A:D")->AutoFit();
  auto widths = [&] {
    std::string out;
    for (const char* c : {"A1", "B1", "C1", "D1"}) out += Describe(b.R(c)->ColumnWidth()) + " ";
    return out;
  };
  // Digits are one digit width each, and 1.71 more.
  EXPECT_EQ(widths(), "Double:10.71 Double:12.71 Double:23.71 Double:25.71 ");
  b.R("A1")->SetValue(1);
  b.Sheet()->Range("A:D")->AutoFit();
  EXPECT_EQ(widths(), "Double:2.71 Double:4.71 Double:7.71 Double:8.71 ");
}

// A fit after changes gives the widths a first fit of the same cells gives: a text shortened
// (the column back to "Ticker", 6.53), a formula whose result grows as its input does, a style
// made bold, the widest row deleted, a row inserted and a column emptied (8.43, the standard).
TEST(RangeLayout, AFitAfterChangesGivesTheWidthsOfAFirstFit) {
  Book b("[S]\nA1 = Ticker\nA2 = A much longer text\nB1 = 7\nB2 = =B1*3\nC1 = =A1&B2\nC2 = 12.5\n");
  Ref<Worksheet> ws = b.Sheet();
  auto widths = [&] {
    ws->Range("A:C")->AutoFit();
    std::string out;
    for (const char* c : {"A1", "B1", "C1"}) out += Describe(b.R(c)->ColumnWidth()) + " ";
    return out;
  };
  auto first_fit = [&] {
    ws->fits.reset();
    return widths();
  };
  const struct {
    const char* step;
    std::function<void()> change;
    const char* column_a;  // when checked by hand
  } steps[] = {
      {"as read", [] {}, "Double:16.97"},
      {"shortened", [&] { b.R("A2")->SetValue(Variant("Tick")); }, "Double:6.53"},
      {"input grows", [&] { b.R("B1")->SetValue(123456.0); }, nullptr},
      {"bold", [&] { b.R("C2")->Font()->SetBold(true); }, nullptr},
      {"widest deleted", [&] { b.R("1:1")->EntireRow()->Delete(); }, nullptr},
      {"row inserted",
       [&] {
         b.R("1:1")->EntireRow()->Insert();
         b.R("A1")->SetValue(Variant("A much longer text"));
       },
       "Double:16.97"},
      {"emptied", [&] { b.R("A:A")->ClearContents(); }, "Double:8.43"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change();
    const std::string fitted = widths();
    EXPECT_EQ(fitted, first_fit());
    if (s.column_a) EXPECT_EQ(fitted.substr(0, fitted.find(' ')), s.column_a);
  }
}

// Where a row goes in a block whose order was checked before: the block as it was, with the row
// added at its place, with a key changed in the middle (out of order: no place), changed back,
// with a row out of order added, and again without it.
TEST(RangeSort, SortedPlaceFollowsTheBlockAsItChanges) {
  Book b("[S]\nA1 = a\nA2 = c\nA3 = e\n");
  auto place = [&](const char* block, const char* key) {
    return SortedPlace(*b.R(block), {1}, {Variant(key)});
  };
  EXPECT_EQ(place("A1:A3", "d"), 3);
  EXPECT_EQ(place("A1:A3", "d"), 3);
  b.R("3:3")->EntireRow()->Insert();
  b.R("A3")->SetValue(Variant("d"));  // a c d e
  EXPECT_EQ(place("A1:A4", "b"), 2);
  b.R("A2")->SetValue(Variant("z"));
  EXPECT_EQ(place("A1:A4", "b"), std::nullopt);
  b.R("A2")->SetValue(Variant("c"));
  EXPECT_EQ(place("A1:A4", "b"), 2);
  b.R("1:1")->EntireRow()->Insert();
  b.R("A1")->SetValue(Variant("q"));  // q a c d e
  EXPECT_EQ(place("A1:A5", "b"), std::nullopt);
  b.R("1:1")->EntireRow()->Delete();
  EXPECT_EQ(place("A1:A4", "f"), 5);
  b.R("A2")->SetValue(1.0);  // a 1 d e: a number comes before every text
  EXPECT_EQ(place("A1:A4", "f"), std::nullopt);
}

// The place a block remembers its order for, against the place worked out from its cells
// read afresh, after each kind of change between two looks: a key edited by hand out of order
// and back, rows inserted and deleted, cells of one key column shifted alone (the lines then
// mix keys of two rows), a key made a formula, a paste, a sort, a cleared row, many edits at
// once, and the block grown over rows below it.
TEST(RangeSort, SortedPlaceSeesEveryChangeBetweenTwoLooks) {
  Book b(
      "[S]\nA1 = a\nB1 = 1\nA2 = b\nB2 = 1\nA3 = b\nB3 = 2\nA4 = d\nB4 = 1\nA5 = e\nB5 = 1\n"
      "A6 = f\nB6 = 1\nA9 = a\nB9 = 1\n");
  // As read afresh: the block's keys in order, then the first line the new row does not follow.
  auto expected = [&](std::int32_t rows, const Variant& a, const Variant& k) -> std::optional<std::int32_t> {
    const Variant v = b.R(("A1:B" + std::to_string(rows)).c_str())->Value2();
    auto line = [&](std::int32_t r) {
      return r > rows ? std::pair{a, k} : std::pair{v.Array().Get(r, 1), v.Array().Get(r, 2)};
    };
    auto compare = [&](std::int32_t x, std::int32_t y) {
      const int c = SortCompare(line(x).first, line(y).first);
      return c != 0 ? c : SortCompare(line(x).second, line(y).second);
    };
    for (std::int32_t r = 2; r <= rows; ++r)
      if (compare(r, r - 1) < 0) return std::nullopt;
    std::int32_t at = 1;
    while (at <= rows && compare(rows + 1, at) >= 0) ++at;
    return at;
  };
  std::int32_t rows = 6;
  const struct {
    const char* step;
    std::function<void()> change;
  } steps[] = {
      {"as it was", [] {}},
      {"a key edited out of order", [&] { b.R("A3")->SetValue(Variant("z")); }},
      {"and back", [&] { b.R("A3")->SetValue(Variant("b")); }},
      {"a row inserted in order",
       [&] {
         b.R("4:4")->EntireRow()->Insert();
         b.R("A4")->SetValue(Variant("c"));
         b.R("B4")->SetValue(1.0);
         ++rows;
       }},
      {"a row inserted out of order",
       [&] {
         b.R("2:2")->EntireRow()->Insert();
         b.R("A2")->SetValue(Variant("y"));
         ++rows;
       }},
      {"and deleted",
       [&] {
         b.R("2:2")->EntireRow()->Delete();
         --rows;
       }},
      {"a row deleted",
       [&] {
         b.R("4:4")->EntireRow()->Delete();
         --rows;
       }},
      {"the first key column shifted down alone", [&] { b.R("A3")->Insert(Variant(xl::ShiftDown)); }},
      {"and up again", [&] { b.R("A3")->Delete(Variant(xl::ShiftUp)); }},
      {"the second key column shifted up alone", [&] { b.R("B2")->Delete(Variant(xl::ShiftUp)); }},
      {"and down again",
       [&] {
         b.R("B2")->Insert(Variant(xl::ShiftDown));
         b.R("B2")->SetValue(1.0);
       }},
      {"a key made a formula out of order", [&] { b.R("B2")->SetFormula(Variant("=B6+5")); }},
      {"its result in order again", [&] { b.R("B6")->SetValue(-4.0); }},
      {"a constant again", [&] { b.R("B2")->SetValue(1.0); }},
      {"a row pasted over another", [&] { b.R("A6:B6")->Copy(Variant(b.R("A2:B2"))); }},
      {"sorted descending",
       [&] {
         SortOptions o;
         o.key1 = b.R("A1");
         o.order1 = xl::Descending;
         b.R(("A1:B" + std::to_string(rows)).c_str())->Sort(o);
       }},
      {"sorted back",
       [&] {
         SortOptions o;
         o.key1 = b.R("A1");
         o.key2 = b.R("B1");
         b.R(("A1:B" + std::to_string(rows)).c_str())->Sort(o);
       }},
      {"a row cleared", [&] { b.R("A3:B3")->ClearContents(); }},
      {"every key written anew in order",
       [&] {
         for (std::int32_t r = 1; r <= rows; ++r) {
           b.R(("A" + std::to_string(r)).c_str())
               ->SetValue(Variant(std::string(1, static_cast<char>('a' + r))));
           b.R(("B" + std::to_string(r)).c_str())->SetValue(static_cast<double>(r));
         }
       }},
      {"the block grown over a row out of order below it", [&] { rows = 9; }},
  };
  const Variant a("c"), k(5.0);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change();
    EXPECT_EQ(SortedPlace(*b.R(("A1:B" + std::to_string(rows)).c_str()), {1, 2}, {a, k}),
              expected(rows, a, k));
  }
  // A second key made a formula on a line the first key orders alone, then its result changed
  // through a cell outside the block: by hand, (b, 7) goes after (b, 5) and before (b, 9).
  Book f("[S]\nA1 = a\nB1 = 1\nA2 = b\nB2 = 5\nA3 = c\nB3 = 1\nD1 = 5\n");
  auto place = [&] { return SortedPlace(*f.R("A1:B3"), {1, 2}, {Variant("b"), Variant(7.0)}); };
  EXPECT_EQ(place(), 3);
  f.R("B2")->SetFormula(Variant("=D1"));
  EXPECT_EQ(place(), 3);
  f.R("D1")->SetValue(9.0);
  EXPECT_EQ(place(), 2);
}

TEST(RangeSort, OrdersRowsByKeysWithHeader) {
  Book b("[S]\nA1 = Symbol\nB1 = Qty\nA2 = msft\nB2 = 3\nA3 = IBM\nB3 = 1\nA4 = aapl\nB4 = 2\nA5 = C\n");
  SortOptions o;
  o.key1 = b.R("A1");
  o.header = xl::Guess;
  b.R("A1:B5")->Sort(o);
  EXPECT_EQ(DescribeSheet(*b.Sheet()),
            "A1 = Symbol\nB1 = Qty\nA2 = aapl\nB2 = 2\nA3 = C\nA4 = IBM\nB4 = 1\nA5 = msft\nB5 = 3\n");
  o.key1 = b.R("B1");
  o.order1 = xl::Descending;
  o.header = xl::Yes;
  b.R("A1:B5")->Sort(o);
  EXPECT_EQ(CStr(b.R("A2")->Value()), "msft");
  EXPECT_EQ(CStr(b.R("A5")->Value()), "C");  // empty keys last either way
}

// Formulas move with their lines as a copy moves them: relative references follow the line,
// absolute ones stay.
TEST(RangeSort, FormulasFollowTheirLines) {
  Book b("[S]\nA1 = 3\nA2 = 1\nA3 = 2\nD1 = 100\n");
  for (const char* cell : {"B1", "B2", "B3"}) {
    const std::string row(cell + 1);
    b.R(cell)->SetFormula(Variant("=A" + row + "*10+$D$1"));
  }
  SortOptions o;
  o.key1 = b.R("A1");
  o.header = xl::No;
  b.R("A1:B3")->Sort(o);
  EXPECT_EQ(CStr(b.R("B1")->Formula()), "=A1*10+$D$1");
  EXPECT_EQ(CStr(b.R("B3")->Formula()), "=A3*10+$D$1");
  EXPECT_EQ(CStr(b.R("B1")->Value()) + " " + CStr(b.R("B2")->Value()) + " " + CStr(b.R("B3")->Value()),
            "110 120 130");
  // Columns sorted left to right: the references follow the columns.
  Book c("[S]\nA1 = 2\nB1 = 1\n");
  c.R("A2")->SetFormula(Variant("=A1+1"));
  c.R("B2")->SetFormula(Variant("=B1+1"));
  o.key1 = c.R("A1");
  o.orientation = xl::LeftToRight;
  c.R("A1:B2")->Sort(o);
  EXPECT_EQ(CStr(c.R("A2")->Formula()), "=A1+1");
  EXPECT_EQ(CStr(c.R("B2")->Formula()), "=B1+1");
}

// The guessed header: a first line of texts over a second line that holds a number (an empty
// cell counts as a text there). Rows of equal keys keep their order; letter case counts only
// when asked for.
TEST(RangeSort, TheGuessedHeaderAndTiesInLetterCase) {
  const struct {
    const char* cells;  // A1:B3, the keys in column A
    bool matchCase;
    const char* column_a;
  } cases[] = {
      {"A1 = k\nB1 = t\nA2 = b\nB2 = 1\nA3 = a\nB3 = 2\n", false, "k a b"},  // a header
      {"A1 = k\nB1 = t\nA2 = b\nA3 = a\n", false, "a b k"},                  // texts and empties below
      {"A1 = k\nB1 = 7\nA2 = b\nB2 = 1\nA3 = a\n", false, "a b k"},          // a number in the first
      {"A1 = 1\nB1 = t\nA2 = b\nB2 = 1\nA3 = a\n", false, "1 a b"},
      {"A1 = 1\nA2 = b\nB2 = x\nA3 = B\nB3 = y\n", false, "1 b B"},  // equal keys stay in order
      {"A1 = 1\nA2 = b\nB2 = x\nA3 = B\nB3 = y\n", true, "1 B b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    Book b(std::string("[S]\n") + c.cells);
    SortOptions o;
    o.key1 = b.R("A1");
    o.header = xl::Guess;
    o.matchCase = c.matchCase;
    b.R("A1:B3")->Sort(o);
    EXPECT_EQ(CStr(b.R("A1")->Value()) + " " + CStr(b.R("A2")->Value()) + " " + CStr(b.R("A3")->Value()),
              c.column_a);
  }
}

// Texts compare as their lower-cased bytes do, unless case counts: "[" sorts before "A" without
// case (as before "a") and after it with case; bytes past ASCII after every letter.
TEST(RangeSort, TextsCompareByTheirLowerCasedBytes) {
  const struct {
    const char* a;
    const char* b;
    int without_case, with_case;
  } cases[] = {
      {"abc", "ABD", -1, 1}, {"a", "A", 0, 1},  {"ab", "A", 1, 1},       {"", "a", -1, -1},
      {"[", "A", -1, 1},     {"Z", "a", 1, -1}, {"\xc3\xa9", "z", 1, 1}, {"x1", "X1", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(SortCompare(Variant(c.a), Variant(c.b), false)), c.without_case);
    EXPECT_EQ(sign(SortCompare(Variant(c.b), Variant(c.a), false)), -c.without_case);
    EXPECT_EQ(sign(SortCompare(Variant(c.a), Variant(c.b), true)), c.with_case);
  }
}

// Values of every kind in one order (checked by hand): numbers of any type by their value, then
// texts, logical values (False first), errors by their code, and empty cells last.
TEST(RangeSort, ValuesOfEveryKindCompareInOneOrder) {
  const struct {
    Variant a, b;
    int order;
  } cases[] = {
      {Variant::Date(45000), Variant(45000.5), -1},
      {Variant(std::int32_t{3}), Variant(2.5), 1},
      {Variant(2.5), Variant::Currency(25000), 0},
      {Variant(1e9), Variant("0"), -1},
      {Variant("zz"), Variant(false), -1},
      {Variant(false), Variant(true), -1},
      {Variant(true), Variant::ErrorValue(2007), -1},
      {Variant::ErrorValue(2042), Variant::ErrorValue(2007), 1},
      {Variant::ErrorValue(2042), Variant(), -1},
      {Variant(), Variant(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CStr(c.a.IsError() || c.a.IsEmpty() ? Variant("?") : c.a) + " / " +
                 CStr(c.b.IsError() || c.b.IsEmpty() ? Variant("?") : c.b));
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const bool match_case : {false, true}) {
      EXPECT_EQ(sign(SortCompare(c.a, c.b, match_case)), c.order);
      EXPECT_EQ(sign(SortCompare(c.b, c.a, match_case)), -c.order);
    }
  }
}

// Where a row added below a block in order goes, against the sort itself: the block and the
// new row sorted by A and B, the new row found by its mark in C. A block out of order has no
// place; formulas' results are their keys.
TEST(RangeSort, SortedPlaceIsWhereTheSortPutsARowAddedBelow) {
  const struct {
    const char* block;  // rows 1 to 4, keys in A and B
    Variant a, b;       // the new row's keys
    std::optional<std::int32_t> place;
  } cases[] = {
      {"A1 = 1\nA2 = 2\nA3 = x\nA4 = y\n", Variant(1.5), Variant(), 2},
      {"A1 = 1\nA2 = b\nB2 = 2\nA3 = B\nB3 = 2\nA4 = c\n", Variant("b"), Variant(2.0), 4},  // after equals
      {"A1 = 1\nA2 = b\nB2 = 2\nA3 = B\nB3 = 3\nA4 = c\n", Variant("B"), Variant(1.0), 2},
      {"A1 = 1\nA2 = 2\nA3 = x\nA4 = y\n", Variant("Z"), Variant(), 5},  // after the texts
      {"A1 = 1\nA2 = 2\nA3 = x\nA4 = y\n", Variant(), Variant(), 5},     // empties last
      {"A1 = 1\nA2 = 2\nA3 = x\n", Variant("a"), Variant(), 3},          // before the empty row
      {"A1 = 1\nA2 = =A1+5\nA3 = 3\nA4 = y\n", Variant(4.0), Variant(), std::nullopt},
      {"A1 = 1\nA2 = =A1+1\nA3 = 3\nA4 = y\n", Variant(2.5), Variant(), 3},
      {"A1 = b\nA2 = a\nA3 = c\nA4 = d\n", Variant("e"), Variant(), std::nullopt},
      {"A1 = a\nB1 = 2\nA2 = a\nB2 = 1\n", Variant("b"), Variant(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    Book b(std::string("[S]\n") + c.block);
    EXPECT_EQ(SortedPlace(*b.R("A1:C4"), {1, 2}, {c.a, c.b}), c.place);
    if (!c.place) continue;
    b.R("A5")->SetValue(c.a);
    b.R("B5")->SetValue(c.b);
    b.R("C5")->SetValue(Variant("new"));
    SortOptions o;
    o.key1 = b.R("A1");
    o.key2 = b.R("B1");
    b.R("A1:C5")->Sort(o);
    for (std::int32_t r = 1; r <= 5; ++r)
      if (CStr(b.Sheet()->Cells(r, 3)->Value()) == "new") EXPECT_EQ(r, *c.place);
  }
}

TEST(RangeSelection, SelectActivateAndTheActiveCell) {
  Book b;
  b.R("B2:C3")->Select();
  EXPECT_EQ(b.app->Selection()->Address(), "$B$2:$C$3");
  b.R("C3")->Activate();
  EXPECT_EQ(b.app->ActiveCell()->Address(), "$C$3");
  EXPECT_EQ(b.app->Selection()->Address(), "$B$2:$C$3");
  Ref<Worksheet> other = b.wb->Sheets()->Item(Variant(std::int32_t{2}));
  EXPECT_EQ(ErrorOf([&] { other->Range(Variant("A1"))->Select(); }), 1004);
}

TEST(RangeFilter, HidesRowsThatDoNotMatch) {
  Book b("[S]\nA1 = Kind\nA2 = Stock\nA3 = Option\nA4 = stock\n");
  Ref<Worksheet> ws = b.Sheet();
  b.R("A1:A4")->AutoFilter(1, "Stock");
  EXPECT_TRUE(ws->AutoFilterMode());
  EXPECT_FALSE(ws->RowHidden(2));
  EXPECT_TRUE(ws->RowHidden(3));
  EXPECT_FALSE(ws->RowHidden(4));
  ws->SetAutoFilterMode(false);
  EXPECT_FALSE(ws->RowHidden(3));
  EXPECT_FALSE(ws->AutoFilterMode());
}

TEST(RangeFilter, AHeaderCellFiltersTheTableAroundIt) {
  // The table A1:C4 touches D5 across a corner; F1 stands apart.
  Book b(
      "[S]\nA1 = Kind\nB1 = Qty\nC1 = Note\nF1 = apart\nA2 = Stock\nB2 = 1\nA3 = Option\nB3 = 2\n"
      "A4 = Stock\nC4 = x\nD5 = Option\nA7 = Option\n");
  Ref<Worksheet> ws = b.Sheet();
  b.R("B1")->AutoFilter(1, "Stock");
  ASSERT_TRUE(ws->AutoFilterRange());
  EXPECT_EQ(*ws->AutoFilterRange(), (Rect{1, 1, 5, 4}));
  EXPECT_FALSE(ws->RowHidden(2));
  EXPECT_TRUE(ws->RowHidden(3));
  EXPECT_FALSE(ws->RowHidden(4));
  EXPECT_TRUE(ws->RowHidden(5));
  EXPECT_FALSE(ws->RowHidden(7));  // outside the table
  ws->SetAutoFilterMode(false);
  // Arrows only, from a cell inside the table; an empty cell with nothing around it refuses.
  b.R("C3")->AutoFilter();
  EXPECT_EQ(*ws->AutoFilterRange(), (Rect{1, 1, 5, 4}));
  ws->SetAutoFilterMode(false);
  EXPECT_EQ(ErrorOf([&] { b.R("H10")->AutoFilter(); }), 1004);
  EXPECT_FALSE(ws->AutoFilterMode());
}

}  // namespace
}  // namespace platform::host

namespace platform::host {
namespace {

// Widths, heights and hidden states belong to their lines: they move with inserted and deleted
// rows and columns, and go with deleted ones.
TEST(RangeEdits, LineSizesAndHiddenStatesMoveWithTheirLines) {
  testing::Book b;
  Worksheet& ws = *b.Sheet();
  ws.SetRowHeight(3, 30);
  ws.SetRowHidden(5, true);
  ws.SetRowHeight(2, 25);
  ws.SetColumnWidth(3, 20);
  ws.SetColumnHidden(5, true);
  ws.SetColumnWidth(2, 12);
  b.R("2:2")->Insert();  // rows 2.. one down
  EXPECT_EQ(ws.RowHeight(2), StandardRowHeight);
  EXPECT_EQ(ws.RowHeight(3), 25);
  EXPECT_EQ(ws.RowHeight(4), 30);
  EXPECT_FALSE(ws.RowHidden(5));
  EXPECT_TRUE(ws.RowHidden(6));
  b.R("3:3")->Delete();  // the 25-point row goes
  EXPECT_EQ(ws.RowHeight(3), 30);
  EXPECT_TRUE(ws.RowHidden(5));
  b.R("A:A")->Insert();
  EXPECT_EQ(ws.ColumnWidth(3), 12);
  EXPECT_EQ(ws.ColumnWidth(4), 20);
  EXPECT_TRUE(ws.ColumnHidden(6));
  b.R("B:D")->Delete();
  EXPECT_EQ(ws.ColumnWidth(2), StandardColumnWidth);
  EXPECT_EQ(ws.ColumnWidth(3), StandardColumnWidth);
  EXPECT_TRUE(ws.ColumnHidden(3));
  EXPECT_FALSE(ws.ColumnHidden(6));
  // A block of cells shifted within rows moves no line.
  b.R("A1:B1")->Insert(xl::ShiftDown);
  EXPECT_TRUE(ws.RowHidden(5));
}

}  // namespace
}  // namespace platform::host
