// The range tools: the reference grammar and its rules, the R1C1 conversion, reading a block
// into singles, the pattern replacement and the column tests.
#include "ctvncls/m_tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nnaddin/range_reference.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace ctvncls {
namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

// The cast comes before the addition, so the sum is made in signed 32-bit numbers and gives
// -2147221404, the number written out in Range2ArraySingle's test.
constexpr std::int32_t kComponentFailure = static_cast<std::int32_t>(0x80040000u) + 100;

struct Failure {
  std::int32_t number = 0;
  std::string description, source;
};

// When f throws nothing, the result has number 0 and empty texts, so an expected failure that does
// not come shows as a mismatch. Exceptions other than pa::Error pass through.
Failure FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return {e.Number(), e.Description(), e.Source()};
  }
  return {};
}

// app_ is declared before book_, so the application exists when the constructor body fills the
// workbook and is still there when the reference to the workbook is dropped.
class MToolsTest : public ::testing::Test {
 protected:
  MToolsTest() {
    // A name in brackets starts a sheet and the lines after it fill its cells. The odd sheet names
    // are there for the quoting rules, and '7.5 is a text that looks like a number.
    book_ = ph::BuildWorkbook(*app_, R"([Data]
B2 = 1
C2 = 4
B3 = 2
C3 = 4
B4 = 3
C4 = 5
[My Data]
A1 = 1
[It's]
A1 = 1
[a!b]
C5 = 1
[Texts]
A1 = 0.1
B1 = 2
A2 = 3
B2 = '7.5
A3 = 5
B3 = x
[Same]
A1 = 5
A2 = 5
A3 = 5
B1 = 1
B3 = 2
C1 = 0
[Rep]
A1 = 1
A2 = 2
A3 = 3
B1:B3 = 4
C1 = 4
C2 = 5
C3 = 4
D1 = 1
D2 = 2
D3 = 3
)");
    // References without a sheet are resolved against the active sheet, so the tests depend on
    // this being Data.
    book_->Sheets()->Item(Variant("Data"))->Activate();
  }

  // The outputs start with marker letters, so "sfl" afterwards means that they were not touched,
  // and an empty text means that they were cleared.
  struct Split {
    bool ok = false;
    std::string sheet = "s", first = "f", last = "l";
  };
  Split SplitOf(const std::string& reference) {
    Split s;
    s.ok = mTools::SplitRangeReference(*app_, reference, s.sheet, s.first, s.last);
    return s;
  }

  pa::Ref<ph::Application> app_ = ph::Application::Create();
  pa::Ref<ph::Workbook> book_;
};

TEST(RangeReferenceGrammar, GroupsAsTheComponentNumbersThem) {
  const auto parts = nnaddin::MatchRangeReference("'My Data'!b2:AB101");
  ASSERT_TRUE(parts);
  // The sheet comes twice, with and without the exclamation mark, and both keep their quotes;
  // taking the quotes off is the separate step tested below.
  EXPECT_EQ(parts->sheet_part, "'My Data'!");
  EXPECT_EQ(parts->sheet, "'My Data'");
  EXPECT_EQ(parts->first_column + "|" + parts->first_row, "b|2");
  EXPECT_EQ(parts->last_part, ":AB101");
  EXPECT_EQ(parts->last_column + "|" + parts->last_row, "AB|101");
  const auto single = nnaddin::MatchRangeReference("C5");
  ASSERT_TRUE(single);
  // Parts that the reference lacks are empty texts.
  EXPECT_EQ(single->sheet_part + single->last_part + single->last_column + single->last_row, "");
  // The whole text must match: a space at either end, a second line or a third corner is refused.
  for (const char* refused : {"C5 ", " C5", "C5:", "!C5", "C", "5", "C5\nD6", "A1:B2:C3"})
    EXPECT_FALSE(nnaddin::MatchRangeReference(refused)) << refused;
  // Doubled apostrophes are halved only inside a quoted name, and a lone quote is not taken for a
  // pair.
  EXPECT_EQ(nnaddin::UnquoteSheetName("'It''s'"), "It's");
  EXPECT_EQ(nnaddin::UnquoteSheetName("It''s"), "It''s");
  EXPECT_EQ(nnaddin::UnquoteSheetName("'"), "'");
}

TEST_F(MToolsTest, SplitsAcceptedReferences) {
  struct Case {
    const char* reference;
    const char* sheet;
    const char* first;
    const char* last;
  };
  // The parts come back as typed, even where "data" finds the sheet Data regardless of case. The
  // last exclamation mark ends the sheet name, as in a!b!C5. Row 65535 is still accepted, and
  // 65536 is refused in the next test. Columns are limited by their letters: ZZ passes, ABC does
  // not.
  const std::vector<Case> cases = {
      {"B2:E101", "Data", "B2", "E101"},    {"b2:e101", "Data", "b2", "e101"},
      {"Data!B2", "Data", "B2", ""},        {"'My Data'!A1", "My Data", "A1", ""},
      {"'It''s'!A1", "It's", "A1", ""},     {"a!b!C5", "a!b", "C5", ""},
      {"data!B2:C10", "data", "B2", "C10"}, {"IV65535", "Data", "IV65535", ""},
      {"Data!ZZ1", "Data", "ZZ1", ""},
  };
  for (const Case& c : cases) {
    const Split s = SplitOf(c.reference);
    EXPECT_TRUE(s.ok) << c.reference;
    EXPECT_EQ(s.sheet, c.sheet) << c.reference;
    EXPECT_EQ(s.first, c.first) << c.reference;
    EXPECT_EQ(s.last, c.last) << c.reference;
  }
}

TEST_F(MToolsTest, RefusedReferencesLeaveTheOutputsAndAMissingSheetEmptiesThem) {
  for (const char* reference :
       {"$B$2:$E$101", "B0", "B65536", "ABC1", "A1:B", "A1:B0", "", "Data!", "B2:C3:D4"}) {
    const Split s = SplitOf(reference);
    EXPECT_FALSE(s.ok) << reference;
    // A reference that breaks the rules is turned away before anything is written to the outputs.
    EXPECT_EQ(s.sheet + s.first + s.last, "sfl") << reference;
  }
  // This one is well formed but its sheet does not exist, and here the outputs are emptied rather
  // than left.
  const Split missing = SplitOf("Other!A1");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.sheet + missing.first + missing.last, "");
  // A row too long for a 32-bit number is the module's failure.
  const Failure f = FailureOf([&] { SplitOf("A99999999999"); });
  // 99999999999 is above 2147483647, so the conversion raises an error, and the module reports it
  // under its own number and source.
  EXPECT_EQ(f.number, kComponentFailure);
  EXPECT_EQ(f.description, "mTools component failure");
  EXPECT_EQ(f.source, "CtvnClass3.mTools.SplitRangeReference");
}

TEST_F(MToolsTest, R1C1ReferencesAreConvertedFirst) {
  app_->ReferenceStyle = -4150;
  // Relative references count from the selected cell. From A1, R[1]C[1] is B2 and R[3]C[2] is C4.
  book_->Sheets()->Item(Variant("Data"))->Range(Variant("A1"))->Select();
  EXPECT_FALSE(SplitOf("R2C2:R101C5").ok);  // comes back with $ markers
  const Split relative = SplitOf("R[1]C[1]:R[3]C[2]");
  EXPECT_TRUE(relative.ok);
  EXPECT_EQ(relative.first + ":" + relative.last, "B2:C4");
  // The workbook's name is dropped from the result and the sheet's is kept.
  EXPECT_EQ(mTools::ConvertToA1(*app_, "[Book1]Data!R[1]C[1]"), "Data!B2");
  // A text the host cannot convert comes back as it was.
  EXPECT_EQ(mTools::ConvertToA1(*app_, "not a reference ("), "not a reference (");
  app_->ReferenceStyle = 1;
  // With the host back in A1 style the text is handed back without any conversion.
  EXPECT_EQ(mTools::ConvertToA1(*app_, "R2C2"), "R2C2");
}

TEST_F(MToolsTest, Range2ArraySingleReadsSinglesAndRefusesTexts) {
  const auto sheet = book_->Sheets()->Item(Variant("Texts"));
  const Variant m = mTools::Range2ArraySingle(*sheet->Range(Variant("A1:B2")));
  ASSERT_TRUE(m.IsArray());
  const pa::SafeArray& a = m.Array();
  // Both bounds start at 1, as in a block read from a range, and rows are the first dimension.
  EXPECT_EQ(a.LBound(1), 1);
  EXPECT_EQ(a.UBound(1), 2);
  EXPECT_EQ(a.UBound(2), 2);
  EXPECT_EQ(a.Get(1, 1).Type(), pa::VarType::Single);
  // The comparison is with 0.1f, because the value was narrowed to a single and no longer equals
  // the double 0.1.
  EXPECT_EQ(a.Get(1, 1).AsSingle(), 0.1f);
  EXPECT_EQ(a.Get(2, 2).AsSingle(), 7.5f);  // a text that reads as a number

  const Variant three =
      mTools::Range2ArraySingle(*book_->Sheets()->Item(Variant("Data"))->Range(Variant("B2:C4")));
  // Three rows by two columns: an array with its dimensions swapped would fail here, which the
  // square block above could not show.
  EXPECT_EQ(three.Array().UBound(1), 3);
  EXPECT_EQ(three.Array().UBound(2), 2);
  const Variant empty = mTools::Range2ArraySingle(*sheet->Range(Variant("D1:D2")));
  // An empty cell is read as 0, not refused.
  EXPECT_EQ(empty.Array().Get(2, 1).AsSingle(), 0.0f);

  // The block now takes in B3, whose text "x" cannot be read as a number, and that fails the whole
  // read.
  const Failure f = FailureOf([&] { mTools::Range2ArraySingle(*sheet->Range(Variant("A1:B3"))); });
  EXPECT_EQ(f.number, -2147221404);
  EXPECT_EQ(f.description, "mTools component failure");
  EXPECT_EQ(f.source, "CtvnClass3.mTools.Range2ArraySingle");
}

TEST_F(MToolsTest, MReplaceTakesAPattern) {
  EXPECT_EQ(mTools::mReplace("a''b", "''", "'"), "a'b");
  // The dot is a pattern that matches any character, so all three characters are replaced. A
  // caller who means a plain dot has to escape it.
  EXPECT_EQ(mTools::mReplace("x.y", ".", "-"), "---");
  // Case is ignored and every match is replaced, not just the first.
  EXPECT_EQ(mTools::mReplace("AbA", "a", "c"), "cbc");
  // An unclosed group is no valid pattern, and the error is passed on as the module's failure.
  const Failure f = FailureOf([] { mTools::mReplace("x", "(", "y"); });
  EXPECT_EQ(f.number, kComponentFailure);
  EXPECT_EQ(f.source, "CtvnClass3.mTools.mReplace");
}

TEST_F(MToolsTest, RepeatedInputsAndIsNumericRange) {
  // (1, 2, 3) beside (4, 4, 5): no column of one value.
  std::string reference = "Data!B2:C4";
  EXPECT_FALSE(mTools::RepeatedInputs(*app_, reference));
  reference = "Data!B2:C3";  // (1, 2) beside (4, 4)
  EXPECT_TRUE(mTools::RepeatedInputs(*app_, reference));
  reference = "Rep!A1:B3";  // (1, 2, 3) beside (4, 4, 4)
  EXPECT_TRUE(mTools::RepeatedInputs(*app_, reference));
  reference = "Rep!C1:D3";  // (4, 5, 4) beside (1, 2, 3)
  // The 4 at both ends does not count as a repeated column, because the 5 between them differs.
  EXPECT_FALSE(mTools::RepeatedInputs(*app_, reference));
  reference = "Same!A1:A3";
  EXPECT_TRUE(mTools::RepeatedInputs(*app_, reference));
  reference = "Same!B1:B3";  // 1, empty, 2
  EXPECT_FALSE(mTools::RepeatedInputs(*app_, reference));
  reference = "Same!C1:C3";  // 0, empty, empty: an empty cell equals 0
  EXPECT_TRUE(mTools::RepeatedInputs(*app_, reference));
  // With a single row no column can hold two different values, so the answer is true whatever the
  // cells contain.
  reference = "Data!B2:C2";  // one row
  EXPECT_TRUE(mTools::RepeatedInputs(*app_, reference));
  reference = "Data!B2:B4";
  EXPECT_FALSE(mTools::RepeatedInputs(*app_, reference));
  // A missing sheet is an error for RepeatedInputs, while IsNumericRange answers true for the same
  // reference further down.
  reference = "Nowhere!A1";
  EXPECT_EQ(FailureOf([&] { mTools::RepeatedInputs(*app_, reference); }).source,
            "CtvnClass3.mTools.RepeatedInputs");

  reference = "Texts!A1:B2";
  // B2 is the text 7.5, which counts as numeric because it reads as a number.
  EXPECT_TRUE(mTools::IsNumericRange(*app_, reference));
  reference = "Texts!A1:B3";
  EXPECT_FALSE(mTools::IsNumericRange(*app_, reference));
  reference = "Nowhere!A1";
  EXPECT_TRUE(mTools::IsNumericRange(*app_, reference));
  app_->ReferenceStyle = -4150;
  reference = "Texts!R1C1:R3C2";
  EXPECT_FALSE(mTools::IsNumericRange(*app_, reference));
  // The argument is taken by reference and rewritten: the caller's R1C1 text has become an A1 one
  // with $ markers, a form that SplitRangeReference refuses.
  EXPECT_EQ(reference, "Texts!$A$1:$B$3");
}

}  // namespace
}  // namespace ctvncls
