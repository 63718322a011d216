/*
 * Checks that reference text is read into areas and written back correctly, in both A1 and R1C1
 * style. Most tests run a table of cases through ParseReference, FormatArea or SheetPrefix. Areas
 * are written as top, left, bottom, right, counted from 1, on a grid that ends at IV65536.
 */
#include "platform/host/address.h"

#include <gtest/gtest.h>

#include "platform/host/constants.h"

namespace platform::host {
namespace {

TEST(Address, ParsesEveryFormTheSuiteBuilds) {
  struct Case {
    const char* text;
    std::int32_t style;
    const char* sheet;
    std::vector<Rect> areas;
  };
  // Corners given in the wrong order, as in "d9:c5", come out sorted and in any letter case. A
  // whole column runs from row 1 to MaxRows and a whole row from column 1 to MaxColumns. A leading
  // "=" is accepted, and a doubled apostrophe in a quoted name stands for one.
  const Case cases[] = {
      {"A1", xl::A1, "", {{1, 1, 1, 1}}},
      {"$C$5:$D$9", xl::A1, "", {{5, 3, 9, 4}}},
      {"d9:c5", xl::A1, "", {{5, 3, 9, 4}}},
      {"A:K", xl::A1, "", {{1, 1, MaxRows, 11}}},
      {"$3:$5", xl::A1, "", {{3, 1, 5, MaxColumns}}},
      {"IV65536", xl::A1, "", {{MaxRows, MaxColumns, MaxRows, MaxColumns}}},
      {"Sheet1!$B$3:$E$40", xl::A1, "Sheet1", {{3, 2, 40, 5}}},
      {"'Massivon Settings'!A1", xl::A1, "Massivon Settings", {{1, 1, 1, 1}}},
      {"'It''s'!B2", xl::A1, "It's", {{2, 2, 2, 2}}},
      {"A1,B2:C3", xl::A1, "", {{1, 1, 1, 1}, {2, 2, 3, 3}}},
      {"='Massivon Settings'!R2C8", xl::R1C1, "Massivon Settings", {{2, 8, 2, 8}}},
      {"R5C1:R5C17", xl::R1C1, "", {{5, 1, 5, 17}}},
      {"R[1]C[-1]", xl::R1C1, "", {{11, 9, 11, 9}}},
      {"RC", xl::R1C1, "", {{10, 10, 10, 10}}},
      {"C2:C3", xl::R1C1, "", {{1, 2, MaxRows, 3}}},
      {"R4", xl::R1C1, "", {{4, 1, 4, MaxColumns}}},
  };
  for (const Case& c : cases) {
    // Row 10, column 10 is the cell that relative parts count from: "R[1]C[-1]" gives row 11,
    // column 9, and "RC" the cell itself.
    const auto ref = ParseReference(c.text, c.style, 10, 10);
    ASSERT_TRUE(ref) << c.text;
    EXPECT_EQ(ref->sheet, c.sheet) << c.text;
    EXPECT_EQ(ref->areas, c.areas) << c.text;
  }
}

TEST(Address, RefusesWhatIsNoReference) {
  // Several of these lie just past a limit: row 0, row 65537, and column IW, which is 257. Others
  // are half a reference, such as "A1:" and "A:1", or a sheet name with a space and no quotes.
  for (const char* text : {"", "Ticker", "A0", "IW1", "A65537", "1A", "A1:", "A:1", "Sheet 1!A1", "'Open!A1",
                           "A1,Other!B2", "R0C1", "R1C257", "AB"}) {
    EXPECT_FALSE(ParseReference(text, xl::A1)) << text;
  }
  // The style is not guessed from the text: a reference good in one style is refused in the other.
  EXPECT_FALSE(ParseReference("A1", xl::R1C1));
  EXPECT_FALSE(ParseReference("R1C1", xl::A1));
}

TEST(Address, FormatsAreasInBothStyles) {
  EXPECT_EQ(FormatArea({1, 1, 1, 1}, true, true, xl::A1), "$A$1");
  EXPECT_EQ(FormatArea({3, 2, 40, 5}, false, false, xl::A1), "B3:E40");
  // The first flag makes the rows absolute and the second the columns, hence "$" before the
  // numbers only.
  EXPECT_EQ(FormatArea({3, 2, 40, 5}, true, false, xl::A1), "B$3:E$40");
  EXPECT_EQ(FormatArea({1, 1, MaxRows, 11}, true, true, xl::A1), "$A:$K");
  EXPECT_EQ(FormatArea({2, 1, 2, MaxColumns}, true, true, xl::A1), "$2:$2");
  // The whole grid fits both the column form and the row form; with both flags set it is written
  // as rows.
  EXPECT_EQ(FormatArea({1, 1, MaxRows, MaxColumns}, true, true, xl::A1), "$1:$65536");
  EXPECT_EQ(FormatArea({5, 3, 6, 10}, true, true, xl::R1C1), "R5C3:R6C10");
  // Counted from row 4, column 3: row 5 is one further, so "R[1]", and an offset of 0 is written
  // as a bare "C".
  EXPECT_EQ(FormatArea({5, 3, 5, 3}, false, false, xl::R1C1, 4, 3), "R[1]C");
  EXPECT_EQ(FormatArea({1, 2, MaxRows, 2}, true, true, xl::R1C1), "C2");
  EXPECT_EQ(ColumnLetters(27), "AA");
  EXPECT_EQ(ColumnLetters(256), "IV");
}

// Each edge of an area keeps its own "$" (or R1C1 absoluteness) through a read, the corners
// put in order, and comes back the same when formatted.
TEST(Address, EdgesKeepTheirAbsolutenessThroughAReadAndAFormat) {
  struct Case {
    const char* text;
    std::int32_t style;
    AbsoluteEdges edges;  // top, left, bottom, right
    const char* formatted;
  };
  // A "$" travels with its row or column when corners are swapped, so "B$3:$A2" yields the same
  // edges as "$A2:B$3". Edges the text leaves out, such as the rows of "A:$B", count as absolute.
  const Case cases[] = {
      {"A1", xl::A1, {false, false, false, false}, "A1"},
      {"$A2:B$3", xl::A1, {false, true, true, false}, "$A2:B$3"},
      {"B$3:$A2", xl::A1, {false, true, true, false}, "$A2:B$3"},  // corners swapped
      {"A:$B", xl::A1, {true, false, true, true}, "A:$B"},
      {"$4:5", xl::A1, {true, true, false, true}, "$4:5"},
      {"A:IV", xl::A1, {true, false, true, false}, "A:IV"},  // the whole grid by relative columns
      {"$A:$IV", xl::A1, {true, true, true, true}, "$1:$65536"},
      {"R[1]C1:R3C[1]", xl::R1C1, {false, true, true, false}, "R[1]C1:R3C[1]"},
      {"RC", xl::R1C1, {false, false, false, false}, "RC"},
      {"R2C3", xl::R1C1, {true, true, true, true}, "R2C3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto ref = ParseReference(c.text, c.style);
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->absolute.size(), 1u);
    EXPECT_EQ(ref->absolute[0], c.edges);
    EXPECT_EQ(FormatArea(ref->areas[0], ref->absolute[0], c.style), c.formatted);
  }
}

// Quotes are needed for a space, an apostrophe, or a name that would read as a cell or a number.
// With a workbook they enclose the bracketed book as well, and a space in the book's name alone is
// enough to call for them, as "Data" shows.
TEST(Address, QuotesSheetNamesThatNeedIt) {
  EXPECT_EQ(SheetPrefix("", "Sheet1"), "Sheet1!");
  EXPECT_EQ(SheetPrefix("", "Massivon Settings"), "'Massivon Settings'!");
  EXPECT_EQ(SheetPrefix("", "A1"), "'A1'!");
  EXPECT_EQ(SheetPrefix("", "2004"), "'2004'!");
  EXPECT_EQ(SheetPrefix("", "It's"), "'It''s'!");
  EXPECT_EQ(SheetPrefix("Book1", "Sheet1"), "[Book1]Sheet1!");
  EXPECT_EQ(SheetPrefix("My Book.xls", "Data"), "'[My Book.xls]Data'!");
}

}  // namespace
}  // namespace platform::host
