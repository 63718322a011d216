// The workbook state store and the portfolio registry built on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system/event_log.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {
namespace {

// The store keeps its values as custom document properties of a workbook. The tests read them back
// through pf_ and also directly from the host, which shows the stored spelling and the number of
// entries.
class StateTest : public PortfolioTest {
 protected:
  std::string book() { return book_->Name(); }
};

// A new name is stored in lower case and found in any case. An empty value is refused with False
// and leaves the earlier value in place.
TEST_F(StateTest, TheStoreIgnoresCaseAndNeverStoresEmpty) {
  EXPECT_TRUE(pf_->SetProperty(book(), "GroupName_Alpha", "Tech"));
  EXPECT_EQ(book_->CustomDocumentProperties()->Item(Variant(1))->Name(), "groupname_alpha");
  for (const char* name : {"groupname_alpha", "GroupName_Alpha", "GROUPNAME_ALPHA"})
    EXPECT_EQ(pf_->GetProperty(book(), name), "Tech") << name;
  // Another spelling of the same name updates the entry, so the count stays at 1.
  EXPECT_TRUE(pf_->SetProperty(book(), "GROUPNAME_ALPHA", "Banks"));
  EXPECT_EQ(Properties(), 1u);
  EXPECT_EQ(pf_->GetProperty(book(), "groupname_alpha"), "Banks");
  EXPECT_FALSE(pf_->SetProperty(book(), "GroupName_Alpha", ""));
  EXPECT_EQ(pf_->GetProperty(book(), "groupname_alpha"), "Banks");
  // A mixed-case property of the user's is updated in place, its name kept.
  book_->CustomDocumentProperties()->Add(Variant("MixedCase"), Variant(false), Variant(4), Variant("x"));
  EXPECT_TRUE(pf_->SetProperty(book(), "mixedcase", "y"));
  EXPECT_EQ(book_->CustomDocumentProperties()->Item(Variant(2))->Name(), "MixedCase");
  EXPECT_EQ(pf_->GetProperty(book(), "MIXEDCASE"), "y");
  // Not open, not there: "" and False, silently.
  EXPECT_EQ(pf_->GetProperty("Nowhere.xlsx", "kolPortfolio"), "");
  EXPECT_FALSE(pf_->SetProperty("Nowhere.xlsx", "kolPortfolio", "1"));
  EXPECT_FALSE(pf_->DeleteProperty(book(), "absent"));
  EXPECT_TRUE(pf_->DeleteProperty(book(), "GROUPNAME_alpha"));
  // What remains is the user's MixedCase; the deletion matched its own name without regard to
  // case.
  EXPECT_EQ(Properties(), 1u);
  EXPECT_TRUE(Boxes().empty());
}

// The limit is 255 bytes, but a character is never split: 254 times "S" and a two-byte "é" would
// end in the middle of the "é", so it is dropped whole and 254 bytes remain.
TEST_F(StateTest, AValueTooLongForTheFileIsCutOnceAndLogged) {
  struct Recorder : platform::system::EventLogSink {
    void Write(platform::system::EventType, std::string_view, std::string_view text) override {
      // The text arrives as a view, so it is copied to outlive the call.
      lines.emplace_back(text);
    }
    std::vector<std::string> lines;
  };
  // The test keeps its own shared pointer and can read the lines after the sink has been removed.
  auto recorder = std::make_shared<Recorder>();
  platform::system::SetEventLogSink(recorder);
  // A group name of 300 characters, then a price source whose 255th byte is inside "é".
  const std::string group(300, 'G');
  const std::string source = std::string(254, 'S') + "\xC3\xA9" + "TAIL";
  EXPECT_TRUE(pf_->SetProperty(book(), "GroupName_P1", group));           // added
  EXPECT_TRUE(pf_->SetProperty(book(), "GroupName_P1", group + "More"));  // updated
  EXPECT_TRUE(pf_->SetProperty(book(), "PriceSourceP1", source));
  EXPECT_TRUE(pf_->SetProperty(book(), "ActiveP1", std::string(255, 'A')));  // fits: kept whole
  // The sink is global, so it is removed before the first ASSERT that could leave the test early.
  platform::system::SetEventLogSink(nullptr);
  EXPECT_EQ(pf_->GetProperty(book(), "GroupName_P1"), std::string(255, 'G'));
  EXPECT_EQ(pf_->GetProperty(book(), "PriceSourceP1"), std::string(254, 'S'));
  EXPECT_EQ(pf_->GetProperty(book(), "ActiveP1"), std::string(255, 'A'));
  // One line a cut value.
  ASSERT_EQ(recorder->lines.size(), 3u);
  // The first three writes, of 300, 304 and 260 bytes, leave one line each; the fourth, of exactly
  // 255, leaves none.
  EXPECT_EQ(recorder->lines[0],
            "The value of the workbook property groupname_p1 was cut from 300 to 255 characters, the most a "
            "workbook file keeps.");
  EXPECT_TRUE(Boxes().empty());
}

// Without any portfolio the result is Empty, not an array without elements. Otherwise it is one
// list over the open workbooks, each entry being the workbook's name, the given separator and the
// property's value.
TEST_F(StateTest, TheRegistryOfAllOpenWorkbooks) {
  EXPECT_TRUE(pf_->ReturnMasNamePortfolio(" - ").IsEmpty());
  pf_->SetProperty(book(), "NamePortfolio_A", "A");
  pf_->SetProperty(book(), "kolPortfolio", "2");
  // A property the user added counts too.
  book_->CustomDocumentProperties()->Add(Variant("NAMEPORTFOLIO_mine"), Variant(false), Variant(4),
                                         Variant("B"));
  Ref<ph::Workbook> other = app_->Workbooks()->Add();
  // This workbook gets no kolPortfolio, yet its C is listed: the list rests on the properties'
  // names, not on the count.
  pf_->SetProperty(other->Name(), "nameportfolio_c", "C");
  const Variant list = pf_->ReturnMasNamePortfolio("\t");
  ASSERT_TRUE(list.IsArray());
  const pa::SafeArray& array = list.Array();
  ASSERT_EQ(array.LBound(), 1);
  ASSERT_EQ(array.UBound(), 3);
  EXPECT_EQ(pa::CStr(array.Get(1)), book() + "\tA");
  // The entry shows the value "B", not the "mine" of the property's name.
  EXPECT_EQ(pa::CStr(array.Get(2)), book() + "\tB");
  EXPECT_EQ(pa::CStr(array.Get(3)), other->Name() + "\tC");
}

// Both the bare portfolio name and the full name of its transactions sheet are found, in any case.
TEST_F(StateTest, FindSheetLooksAtTheActiveWorkbookOnly) {
  book_->Worksheets()->Item(Variant(1))->SetName("Alpha_TRANSACTIONS");
  book_->Activate();
  EXPECT_TRUE(pf_->FindSheet("alpha"));
  EXPECT_TRUE(pf_->FindSheet("ALPHA_transactions"));
  EXPECT_FALSE(pf_->FindSheet("Beta"));
  Ref<ph::Workbook> other = app_->Workbooks()->Add();
  // The first workbook is still open with its sheet, but it is no longer the active one, so the
  // same look-up fails.
  other->Activate();
  EXPECT_FALSE(pf_->FindSheet("alpha"));
}

// Only the portfolio's own sheet counts: its transactions sheet, a name that is no portfolio and
// an empty workbook name all give False.
TEST_F(StateTest, ThatSheetPortfolio) {
  Create("P1");
  EXPECT_TRUE(pf_->thatSheetPortfolio(book(), "p1"));
  EXPECT_FALSE(pf_->thatSheetPortfolio(book(), "Total"));
  EXPECT_FALSE(pf_->thatSheetPortfolio(book(), "P1_Transactions"));
  EXPECT_FALSE(pf_->thatSheetPortfolio("", "P1"));
  // A count of "0" is enough for False, although the sheet P1 and its other properties are still
  // there.
  pf_->SetProperty(book(), "kolPortfolio", "0");
  EXPECT_FALSE(pf_->thatSheetPortfolio(book(), "P1"));
}

}  // namespace
}  // namespace hdvo::testing
