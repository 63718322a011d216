// The shared utilities: list counting, two-digit numbers, transposing, worksheet names, the
// last used cell of a sheet and the help file.
#include <gtest/gtest.h>

#include "massivo/modules.h"
#include "massivo_test_support.h"
#include "platform/automation/safearray.h"
#include "platform/host/chart.h"

namespace massivo::testing {
namespace {

// Exercises the shared helper functions with ordinary and extreme input, then with input that
// makes them fail. EdgeCases expects results without a single box, whereas FaultsGoToTheHandler
// queues one Abort per failure and looks for the error number in the prompts. GotoLastCell and the
// help test go through the controller, the first watching that the active sheet stays put, the
// second setting the path that RunHelpMassivon reads.
class UtilitiesTest : public MassivoTest {};

// Builds the one-dimensional array in which mSearch takes several entries; TransMatrix rejects the
// same shape for lack of a second dimension.
Variant List(std::initializer_list<Variant> entries) {
  return Variant(pa::SafeArray::FromValues(entries, 1));
}

TEST_F(UtilitiesTest, EdgeCases) {
  struct Count {
    const char* what;
    std::string text;
    Variant list;
    bool ignoreCase;
    bool countOnce;
    std::int16_t expected;
  };
  // The search moves on by one character after a hit, so "aa" is found twice in "aaa". Counting
  // once applies per entry, not to the whole list: in "D;O;H;L;C;V" the entries D, O and V count
  // one each and OI none, which makes 3.
  const Count counts[] = {
      {"every occurrence", "abcabc", Variant("bc"), false, false, 2},
      {"once", "abcabc", Variant("bc"), false, true, 1},
      {"exact letter case", "abcabc", Variant("BC"), false, false, 0},
      {"letter case ignored", "abcabc", Variant("BC"), true, false, 2},
      {"overlapping", "aaa", Variant("aa"), false, false, 2},
      {"an empty entry, once per character", "abc", Variant(""), false, false, 3},
      {"an empty entry, once", "abc", Variant(""), false, true, 1},
      {"an empty entry in an empty text", "", Variant(""), false, false, 0},
      {"codes of a list", "D;O;H;L;C;V", List({Variant("D"), Variant("O"), Variant("OI"), Variant("V")}),
       false, true, 3},
      {"occurrences of a list", "aab", List({Variant("a"), Variant("b")}), false, false, 3},
      {"a trailing empty entry", "d;o", List({Variant("d"), Variant("")}), false, true, 2},
  };
  for (const Count& c : counts)
    EXPECT_EQ(mSearch(c.text, c.list, c.ignoreCase, c.countOnce), c.expected) << c.what;

  // Only a single digit gets a leading zero and becomes text; 12 comes back as the Long it was.
  // Empty has no digit to pad and gives "0", not "00".
  EXPECT_EQ(pa::CStr(Two_Digit(Variant(7))), "07");
  EXPECT_EQ(Two_Digit(Variant(12)).Type(), pa::VarType::Long);  // unchanged
  EXPECT_EQ(pa::CStr(Two_Digit(Variant("5"))), "05");
  EXPECT_EQ(pa::CStr(Two_Digit(Variant())), "0");

  // The differing lower bounds show that each bound moves with its dimension: 0 to 9 by 1 to 16
  // becomes 1 to 16 by 0 to 9, and the value at (2, 5) lands at (5, 2).
  pa::SafeArray m(pa::VarType::Variant, {pa::ArrayBound{0, 9}, pa::ArrayBound{1, 16}});
  m.Set(0, 1, Variant("first"));
  m.Set(9, 16, Variant("last"));
  m.Set(2, 5, Variant(25));
  const Variant t = TransMatrix(Variant(m));
  ASSERT_TRUE(t.IsArray());
  EXPECT_EQ(t.Array().LBound(1), 1);
  EXPECT_EQ(t.Array().UBound(1), 16);
  EXPECT_EQ(t.Array().LBound(2), 0);
  EXPECT_EQ(t.Array().UBound(2), 9);
  EXPECT_EQ(pa::CStr(t.Array().Get(1, 0)), "first");
  EXPECT_EQ(pa::CStr(t.Array().Get(16, 9)), "last");
  EXPECT_EQ(pa::CStr(t.Array().Get(5, 2)), "25");
  EXPECT_TRUE(TransMatrix(Variant(3.5)).IsEmpty());

  EXPECT_EQ(pa::CStr(RemoveBadSymbols(Variant("a:b?c"), kBadSheetSymbols)), "a_b_c");
  // One underscore stands for each bad symbol, so the seven characters stay seven.
  EXPECT_EQ(pa::CStr(RemoveBadSymbols(Variant("[x]!*\\/"), kBadSheetSymbols)), "_x_____");
  EXPECT_EQ(pa::CStr(RemoveBadSymbols(Variant(12), kBadSheetSymbols)), "12");
  EXPECT_EQ(pa::CStr(RemoveBadSymbols(Variant(), kBadSheetSymbols)), "");

  book_->Worksheets()->Item(Variant(1))->SetName("data_1");
  // The name is passed by reference and comes back cleaned: "Data/1" becomes "Data_1". It matches
  // the sheet "data_1" regardless of letter case but keeps the caller's own.
  std::string name = "Data/1";
  EXPECT_TRUE(SpreadsheetExists(*book_, name));
  EXPECT_EQ(name, "Data_1");
  book_->Charts()->Add();
  // A chart sheet bears this name, but only worksheets count.
  std::string chart = book_->Charts()->Item(Variant(1))->Name();
  EXPECT_FALSE(SpreadsheetExists(*book_, chart));
  std::string missing = "Nothing";
  EXPECT_FALSE(SpreadsheetExists(*book_, missing));
  EXPECT_EQ(missing, "Nothing");
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(UtilitiesTest, FaultsGoToTheHandler) {
  script_.Answer(pu::vbAbort).Answer(pu::vbAbort).Answer(pu::vbAbort);
  // An array inside the list is a type error; what was counted before it stays.
  EXPECT_EQ(mSearch("abc", List({Variant("a"), List({Variant("b")})}), false, true), 1);
  // Unlike the type error above, the overflow leaves no partial count and the result is 0.
  EXPECT_EQ(mSearch(std::string(40000, 'a'), Variant("a"), false, false), 0);  // above 32767: overflow
  EXPECT_TRUE(TransMatrix(List({Variant(1), Variant(2)})).IsEmpty());          // one dimension
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_NE(Boxes()[0].prompt.find("Error: 13"), std::string::npos) << Boxes()[0].prompt;
  EXPECT_NE(Boxes()[1].prompt.find("Error: 6"), std::string::npos) << Boxes()[1].prompt;
  EXPECT_NE(Boxes()[2].prompt.find("Error: 9"), std::string::npos) << Boxes()[2].prompt;
  EXPECT_NE(Boxes()[0].prompt.find("Massivo.ModuleFunctions.mSearch"), std::string::npos);
}

TEST_F(UtilitiesTest, GotoLastCell) {
  Ref<ph::Worksheet> data = book_->Worksheets()->Item(Variant(2));
  Ref<ph::Worksheet> other = book_->Worksheets()->Item(Variant(3));
  other->Activate();
  const std::string book = book_->Name();
  // The used range runs from B2 to K12, and its last corner has content, so K12 is the answer.
  ph::FillSheet(*data, "B3 = x\nD2 = y\nK12 = last\n");
  EXPECT_EQ(controller_->GotoLastCell(book, data->Name(), "A1"), "K12");
  EXPECT_EQ(app_->ActiveSheet(), other);

  data->Range(Variant("K12"))->ClearContents();  // the last cell of the used range is empty now
  // The last filled row (3, from B3) and the last filled column (D, from D2) are found separately
  // and combined, so the answer can be a cell that is itself empty.
  EXPECT_EQ(controller_->GotoLastCell(book, data->Name(), "A1"), "D3");
  EXPECT_EQ(app_->ActiveSheet(), other);

  Ref<ph::Worksheet> empty = book_->Worksheets()->Add();
  // Adding a sheet makes it the active one, so the other sheet must be activated again for the
  // checks below to mean anything.
  other->Activate();
  // With nothing to find, the third argument is returned exactly as given, dollar signs included.
  // A missing sheet or workbook has the same result and shows no box.
  EXPECT_EQ(controller_->GotoLastCell(book, empty->Name(), "$B$2"), "$B$2");
  EXPECT_EQ(controller_->GotoLastCell(book, "No such sheet", "C4"), "C4");
  EXPECT_EQ(controller_->GotoLastCell("No such book", data->Name(), "C4"), "C4");
  EXPECT_EQ(app_->ActiveWorkbook(), book_);
  EXPECT_EQ(app_->ActiveSheet(), other);
  EXPECT_TRUE(script_.History().empty());
}

TEST_F(UtilitiesTest, HelpOpensATopicOfTheAddinsHelpFile) {
  controller_->Path("C:\\Massivon");
  // Without an argument the topic falls back to "Support.htm"; the file name is joined to the path
  // with a backslash.
  RunHelpMassivon();
  RunHelpMassivon(Variant("Update.htm"));
  ASSERT_EQ(script_.HelpTopics().size(), 2u);
  EXPECT_EQ(script_.HelpTopics()[0].file, "C:\\Massivon\\Massivon.CHM");
  EXPECT_EQ(script_.HelpTopics()[0].topic, "Support.htm");
  EXPECT_EQ(script_.HelpTopics()[1].topic, "Update.htm");
}

}  // namespace
}  // namespace massivo::testing
