// The budgets of a workbook read: the block a package reference spans, read alike by the quick
// path and the general parser, and the overlap check of array formulas' blocks.
#include "read_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "package.h"
#include "platform/host/constants.h"

namespace platform::host::files {
namespace {

TEST(ReadLimits, PackageReferencesReadAsTheGeneralParserReadsThem) {
  const char* texts[] = {"A1",         "IV65536", "A1:IV65536", "B2:C3", "C3:B2",    "a1:b2",
                         "$A$1:$B$2",  " A1:B2",  "A01",        "A0",    "IW1",      "A65537",
                         "XFD1048576", "A1:",     ":A1",        "A1:B",  "A1:B2:C3", "AAAA1",
                         "",           "A1 ",     "Sheet1!A1",  "A1,B2"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Rect quick;
    const bool read = PackageRange(text, quick);
    auto ref = ParseReference(text, xl::A1);
    if (!ref) {
      SetGridForVersion(12);
      ref = ParseReference(text, xl::A1);
      SetGridForVersion(11);
    }
    ASSERT_EQ(read, ref && ref->areas.size() == 1);
    if (read) EXPECT_EQ(quick, ref->areas.front());
  }
}

// Blanks between elements are budgeted apart from the bytes: 400,000 empty cells each followed
// by 200 blanks (85 MB, under the 166 MB the bytes allow them) pass the 76.8 MB of blanks such
// cells may have, and are refused; the same cells indented as a pretty-printer does (a line end
// and 8 blanks each) pass.
TEST(ReadLimits, BlanksBetweenElementsHaveABudgetOfTheirOwn) {
  const std::size_t cells = 400000;
  auto part = [&](std::size_t blanks) {
    std::string text;
    const std::string gap = "\n" + std::string(blanks - 1, ' ');
    text.reserve(cells * (12 + blanks) + 100);
    text += "<worksheet><sheetData><row r=\"1\">";
    for (std::size_t i = 0; i < cells; ++i) text += "<c r=\"A1\"/>" + gap;
    text += "</row></sheetData></worksheet>";
    return text;
  };
  ReadLimits indented;
  indented.CountPart("xl/worksheets/sheet1.xml", part(9));
  EXPECT_EQ(indented.Cells(), cells);
  EXPECT_EQ(indented.Blanks(), cells * 9);

  ReadLimits padded;
  try {
    padded.CountPart("xl/worksheets/sheet1.xml", part(200));
    ADD_FAILURE() << "not refused";
  } catch (const PackageError& e) {
    EXPECT_NE(std::string(e.what()).find("of blanks between their elements for 400000 cells and strings"),
              std::string::npos)
        << e.what();
  }
}

TEST(ReadLimits, OverlapsOfBlocksAreFound) {
  const struct {
    std::vector<Rect> areas;
    bool overlap;
  } cases[] = {
      {{}, false},
      {{{1, 1, 1, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}}, false},
      {{{1, 1, 3, 3}, {2, 2, 2, 2}}, true},
      {{{1, 2, 2, 3}, {2, 1, 2, 2}}, true},         // the second's corner outside the first
      {{{5, 1, 5, 256}, {1, 100, 10, 100}}, true},  // a row crossing a column
      {{{1, 1, 2, 1}, {3, 1, 4, 1}, {1, 2, 4, 2}}, false},
      {{{1, 1, 1, 3}, {1, 5, 1, 6}, {1, 3, 1, 4}}, true},  // between two, touching the left one
  };
  for (const auto& c : cases) EXPECT_EQ(AnyOverlap(c.areas), c.overlap) << c.areas.size();
}

}  // namespace
}  // namespace platform::host::files
