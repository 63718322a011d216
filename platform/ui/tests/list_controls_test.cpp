/*
 * Exercises combo boxes and a list box, comparing what code does to them with what a scripted user
 * does. A form logs the Click, Change and SelChange events, and tests clear that log after filling
 * the lists so that it holds just the events under test. Setting a selection from code can raise
 * Click, as in the dialogs these controls serve, whereas typing into an entry box raises Change.
 * Entries come either from AddItem or from a bound array, which must be read again with ReBind
 * after it is resized.
 */
#include "platform/ui/list_controls.h"

#include <string>
#include <vector>

#include "platform/ui/errors.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using testing::UiTest;

class frmLists : public Form {
 public:
  frmLists() : Form("frmLists") {
    // The style, the MSFT entry and the Combo1 text are the design state that an unload returns
    // to.
    cmbTikker.Style(vbComboDropdownList);
    cmbTikker.AddItem("MSFT");
    cmbGroup.Text("Combo1");
    cmbTikker.Click = [this] {
      log += "Tikker.Click(" + std::to_string(cmbTikker.ListIndex()) + ":" + cmbTikker.Text() + ");";
    };
    cmbGroup.Click = [this] { log += "Group.Click(" + cmbGroup.Text() + ");"; };
    cmbGroup.Change = [this] { log += "Group.Change(" + cmbGroup.Text() + ");"; };
    lstRows.Click = [this] { log += "List.Click(" + std::to_string(lstRows.ListIndex()) + ");"; };
    lstRows.SelChange = [this] {
      log += "List.SelChange(" + std::to_string(lstRows.SelBookmarksCount()) + ");";
    };
  }
  std::string log;
  ComboBox cmbGroup{*this, "cmbGroup"};
  ComboBox cmbTikker{*this, "cmbTikker"};
  ListBox lstRows{*this, "lstRows"};
  CommandButton cmdOK{*this, "cmdOK"};
};

class ListControlsTest : public UiTest {
 protected:
  frmLists form;
  // Clearing first removes the design entry MSFT; otherwise the new items would start at index 1
  // in the ticker box.
  void Fill(ComboBox& box, const std::vector<std::string>& items) {
    box.Clear();
    for (const std::string& item : items) box.AddItem(item);
  }
};

TEST_F(ListControlsTest, SettingListIndexRaisesClickWithTheEntrysText) {
  // The dialogs' list filling: empty, fill, select the first entry, and the click handler runs.
  Fill(form.cmbTikker, {"IBM", "AAPL", "GE"});
  EXPECT_EQ(form.cmbTikker.ListIndex(), -1);
  EXPECT_EQ(form.cmbTikker.Text(), "");
  form.log.clear();
  form.cmbTikker.ListIndex(0);
  form.cmbTikker.ListIndex(0);  // the same entry again still clicks
  form.cmbTikker.ListIndex(2);
  EXPECT_EQ(form.log, "Tikker.Click(0:IBM);Tikker.Click(0:IBM);Tikker.Click(2:GE);");

  form.log.clear();
  // -1 means no selection: it empties the text without a Click. With three entries the accepted
  // range is -1 to 2, so 3 and -2 are refused.
  form.cmbTikker.ListIndex(-1);
  EXPECT_EQ(form.cmbTikker.Text(), "");
  EXPECT_EQ(form.log, "");
  EXPECT_EQ(ErrorOf([&] { form.cmbTikker.ListIndex(3); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { form.cmbTikker.ListIndex(-2); }), errnum::InvalidPropertyValue);
}

TEST_F(ListControlsTest, SettingTextClicksForAnEntryAndNothingForFreeText) {
  Fill(form.cmbGroup, {"Common", "Bonds"});
  form.log.clear();
  // Text that equals an entry selects it and clicks, just as setting ListIndex does.
  form.cmbGroup.Text("Bonds");
  EXPECT_EQ(form.cmbGroup.ListIndex(), 1);
  form.cmbGroup.Text("New group");  // free text: no Click, no Change, nothing selected
  EXPECT_EQ(form.cmbGroup.ListIndex(), -1);
  EXPECT_EQ(form.cmbGroup.Text(), "New group");
  form.cmbGroup.Text("bonds");  // an entry-style box matches exactly only
  EXPECT_EQ(form.cmbGroup.ListIndex(), -1);
  EXPECT_EQ(form.log, "Group.Click(Bonds);");

  // The list style takes an entry in any letter case, and refuses other text.
  Fill(form.cmbTikker, {"IBM", "GE"});
  form.log.clear();
  // The match ignores case, but the box then shows the entry's own spelling, "GE". Text that
  // matches nothing raises and leaves the earlier selection in place.
  form.cmbTikker.Text("ge");
  EXPECT_EQ(form.cmbTikker.Text(), "GE");
  EXPECT_EQ(ErrorOf([&] { form.cmbTikker.Text("MSFT"); }), errnum::TextPropertyReadOnly);
  EXPECT_EQ(form.cmbTikker.Text(), "GE");
  EXPECT_EQ(form.log, "Tikker.Click(1:GE);");
}

TEST_F(ListControlsTest, EditingTheListKeepsTheSelectionOnItsEntry) {
  Fill(form.cmbTikker, {"A", "B", "C"});
  form.cmbTikker.ListIndex(1);
  // The selection follows its entry, not its index: inserting before "B" moves it from 1 to 2, and
  // removing that item moves it back to 1. Removing the selected entry itself leaves -1 and an
  // empty text.
  form.cmbTikker.AddItem("first", 0);
  EXPECT_EQ(form.cmbTikker.ListIndex(), 2);
  EXPECT_EQ(form.cmbTikker.Text(), "B");
  form.cmbTikker.RemoveItem(0);
  EXPECT_EQ(form.cmbTikker.ListIndex(), 1);
  form.cmbTikker.List(1, "B2");  // the selected entry's text follows, without an event
  EXPECT_EQ(form.cmbTikker.Text(), "B2");
  form.cmbTikker.RemoveItem(1);
  EXPECT_EQ(form.cmbTikker.ListIndex(), -1);
  EXPECT_EQ(form.cmbTikker.Text(), "");
  EXPECT_EQ(form.cmbTikker.List(5), "");
  EXPECT_EQ(form.cmbTikker.ListCount(), 2);

  struct Case {
    const char* what;
    std::function<void()> f;
    std::int32_t error;
  };
  // "A" and "C" are left, so index 2 is the first one without an entry. Reading List(5) above gave
  // an empty string, but a negative read and a write past the end both raise. Inserting and
  // removing report a bad procedure call, not a bad array index.
  const Case cases[] = {
      {"insert past the end", [&] { form.cmbTikker.AddItem("x", 3); }, errnum::InvalidProcedureCall},
      {"remove past the end", [&] { form.cmbTikker.RemoveItem(2); }, errnum::InvalidProcedureCall},
      {"read a negative entry", [&] { (void)form.cmbTikker.List(-1); }, errnum::InvalidPropertyArrayIndex},
      {"write past the end", [&] { form.cmbTikker.List(2, "x"); }, errnum::InvalidPropertyArrayIndex},
      {"item data past the end", [&] { form.cmbTikker.ItemData(2, 1); }, errnum::InvalidPropertyArrayIndex},
      {"bad style", [&] { form.cmbTikker.Style(1); }, errnum::InvalidPropertyValue},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.f), c.error) << c.what;
}

TEST_F(ListControlsTest, TheUserTypesIntoAnEntryBoxAndChoosesFromAList) {
  Fill(form.cmbGroup, {"Common", "Bonds"});
  Fill(form.cmbTikker, {"IBM", "GE"});
  // Text given to the list-style box counts as choosing an entry, so "GE" clicks. The OK press
  // hides the form and ends the modal loop, which leaves the "choose" step queued after it unused:
  // that is the one pending step counted below.
  script.SetText("cmbGroup", "Bonds").SetText("cmbGroup", "Mine").SetText("cmbTikker", "GE").Press("cmdOK");
  script.Do("choose", [](Form& f) { static_cast<frmLists&>(f).cmbTikker.UserChoose(0); });
  form.cmdOK.Click = [this] { form.Hide(); };
  form.log.clear();
  form.Show(vbModal);
  // Typing never clicks, even when the typed text is an entry; it selects that entry.
  EXPECT_EQ(form.log, "Group.Change(Bonds);Group.Change(Mine);Tikker.Click(1:GE);");
  EXPECT_EQ(form.cmbGroup.ListIndex(), -1);
  EXPECT_EQ(script.Pending(), 1u);
}

TEST_F(ListControlsTest, TheListStyleRefusesTypedTextThatIsNoEntry) {
  Fill(form.cmbTikker, {"IBM"});
  script.SetText("cmbTikker", "MSFT");
  EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch);
}

TEST_F(ListControlsTest, ListsGoBackToTheirDesignEntriesWhenTheFormUnloads) {
  Load(form);
  Fill(form.cmbTikker, {"IBM", "GE"});
  form.cmbTikker.ListIndex(1);
  Unload(form);
  EXPECT_EQ(form.cmbTikker.ListCount(), 1);
  EXPECT_EQ(form.cmbTikker.List(0), "MSFT");
  // No entry was selected at design time, so the selection made after loading is gone too.
  EXPECT_EQ(form.cmbTikker.ListIndex(), -1);
  EXPECT_EQ(form.cmbGroup.Text(), "Combo1");
}

TEST_F(ListControlsTest, MultiSelectListKeepsBookmarksInSelectionOrder) {
  auto rows = automation::MakeRef<DataArray>();
  rows->ReDim(0, 3, 0, 1);
  const char* tickers[] = {"defaults", "IBM", "GE", "MSFT"};
  for (int r = 0; r < 4; ++r) {
    rows->Value(r, 0, std::string(tickers[r]));
    rows->Value(r, 1, r * 10);
  }
  ListBox& list = form.lstRows;
  list.MultiSelect(vbMultiSelectExtended);
  list.Array(rows);
  EXPECT_EQ(list.ListCount(), 4);
  EXPECT_EQ(list.ColumnCount(), 2);
  EXPECT_EQ(list.List(2), "GE");
  EXPECT_EQ(list.List(3, 1), "30");

  // Select all by adding every bookmark, then clear by removing the first until none is left.
  for (int i = 3; i >= 0; --i) list.SelBookmarksAdd(i);
  list.SelBookmarksAdd(2);  // already selected
  ASSERT_EQ(list.SelBookmarksCount(), 4);
  EXPECT_EQ(list.SelBookmark(0), 3);
  EXPECT_EQ(list.SelBookmark(3), 0);
  while (list.SelBookmarksCount() > 0) list.SelBookmarksRemove(0);
  EXPECT_FALSE(list.Selected(3));
  EXPECT_EQ(ErrorOf([&] { list.SelBookmarksRemove(0); }), automation::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { list.SelBookmarksAdd(4); }), automation::errnum::SubscriptOutOfRange);
  // The entries belong to the bound array, so AddItem is refused while it is attached.
  EXPECT_EQ(ErrorOf([&] { list.AddItem("x"); }), errnum::InvalidProcedureCall);

  // The user picks rows 3 and 1 (Ctrl+click), then clicks 3 again to take it out.
  form.log.clear();
  // The text picks the row by its first column, here row 3, and toggles it like a click would.
  // SelChange comes before Click, and its logged count already includes the change.
  script.SetText("lstRows", "MSFT");
  script.Do("click row 1", [](Form& f) { static_cast<frmLists&>(f).lstRows.UserSelect(1); });
  script.Do("click row 3", [](Form& f) { static_cast<frmLists&>(f).lstRows.UserSelect(3); });
  script.Press("cmdOK");
  form.cmdOK.Click = [this] { form.Hide(); };
  form.Show(vbModal);
  EXPECT_EQ(
      form.log,
      "List.SelChange(1);List.Click(3);List.SelChange(2);List.Click(1);List.SelChange(1);List.Click(3);");
  ASSERT_EQ(list.SelBookmarksCount(), 1);
  EXPECT_EQ(list.SelBookmark(0), 1);

  // Rows that the code removes from the array leave the selection when the list reads it again.
  list.SelBookmarksAdd(3);
  // Rows 0 and 1 remain, so bookmark 3 is dropped at the ReBind while bookmark 1 stays.
  rows->ReDim(0, 1, 0, 1);
  list.ReBind();
  EXPECT_EQ(list.ListCount(), 2);
  ASSERT_EQ(list.SelBookmarksCount(), 1);
  EXPECT_EQ(list.SelBookmark(0), 1);
}

TEST_F(ListControlsTest, AShiftClickSelectsTheRangeFromTheFocusedRow) {
  ListBox& list = form.lstRows;
  for (const char* item : {"defaults", "IBM", "GE", "MSFT", "ORCL"}) list.AddItem(item);
  list.MultiSelect(vbMultiSelectExtended);
  list.UserShiftSelect(2);  // no focused row: from the first
  EXPECT_EQ((std::vector<int>{list.SelBookmark(0), list.SelBookmark(1), list.SelBookmark(2)}),
            (std::vector<int>{0, 1, 2}));
  list.UserSelect(4);       // Ctrl: added, focus on 4
  // The range is stored from the focused row towards the clicked one, so 4 comes before 3. The
  // focus, read as ListIndex, ends on the clicked row.
  list.UserShiftSelect(3);  // the range 4 .. 3 replaces the selection
  ASSERT_EQ(list.SelBookmarksCount(), 2);
  EXPECT_EQ(list.SelBookmark(0), 4);
  EXPECT_EQ(list.SelBookmark(1), 3);
  EXPECT_EQ(list.ListIndex(), 3);
  list.MultiSelect(vbMultiSelectNone);
  list.UserShiftSelect(1);  // single selection: a plain click
  ASSERT_EQ(list.SelBookmarksCount(), 1);
  EXPECT_EQ(list.SelBookmark(0), 1);
}

TEST_F(ListControlsTest, ARowStyleHandlerPaintsTheDefaultsRow) {
  ListBox& list = form.lstRows;
  for (const char* item : {"defaults", "IBM", "GE"}) list.AddItem(item);
  // The colour comes in by reference with the default already set; a handler that leaves it alone,
  // as for row 2, keeps the window background.
  list.RowStyle = [](int bookmark, OleColor& back) {
    if (bookmark == 0) back = 10092543;
  };
  EXPECT_EQ(list.RowBackColor(0), vbWindowBackground);  // not asked while the styles are off
  list.FetchRowStyle(true);
  EXPECT_EQ(list.RowBackColor(0), 10092543);
  EXPECT_EQ(list.RowBackColor(2), vbWindowBackground);
  EXPECT_EQ(ErrorOf([&] { (void)list.RowBackColor(3); }), errnum::InvalidPropertyArrayIndex);
}

TEST_F(ListControlsTest, SingleSelectionListSelectsOneRow) {
  ListBox& list = form.lstRows;
  for (const char* item : {"a", "b", "c"}) list.AddItem(item);
  form.log.clear();
  list.ListIndex(1);
  // Selecting row 2 replaces row 1 instead of adding to it, and raises Click without SelChange.
  list.Selected(2, true);
  EXPECT_EQ(list.SelBookmarksCount(), 1);
  EXPECT_EQ(list.SelBookmark(0), 2);
  EXPECT_EQ(form.log, "List.Click(1);List.Click(2);");
  list.RemoveItem(0);
  EXPECT_EQ(list.ListIndex(), 1);
  EXPECT_TRUE(list.Selected(1));
  EXPECT_EQ(ErrorOf([&] { list.Selected(2, true); }), errnum::InvalidPropertyArrayIndex);
}

}  // namespace
}  // namespace platform::ui
