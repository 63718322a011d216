// The controller: its members by name, its colours from the user's settings, the library's
// handler kept while any controller lives, the screen-updating state, and its failures.
#include <gtest/gtest.h>

#include <set>

#include "options/frm_master.h"
#include "options/modules.h"
#include "options_test_support.h"
#include "platform/system/settings.h"

namespace options::testing {
namespace {

// Exercises COptions as a host would use it, through its members by name and directly, and checks
// what it leaves in state shared with the rest of the library: the handler, the screen updating,
// the row selection. Dialogs and message boxes are driven by a script whose answers and button
// presses are queued before the call that needs them. Boxes and history then show what the user
// would have seen.
class ControllerTest : public OptionsTest {};

TEST_F(ControllerTest, TheMembersAnswerByNameInTheirSlotOrder) {
  const char* names[] = {"m_LonTickerForeColor",
                         "m_LonTickerBackColor",
                         "m_LonCallsForeColor",
                         "m_LonPutsForeColor",
                         "m_LonTitleForeColor",
                         "m_LonValueForeColorM",
                         "m_LonZibraBackColor",
                         "ExcelApplication",
                         "ThisWorkbookApplication",
                         "Path",
                         "RefEditInputs",
                         "UpdateAllStrikivo",
                         "MasterOptions",
                         "ReplaceTickerOnProject",
                         "CreateNewDownloaderProject",
                         "ContinueExecution",
                         "TWP",
                         "myBreak",
                         "myReturnTxtError",
                         "AddNewRecord",
                         "WriteLastStatusMsg",
                         "SettingsStrikivo",
                         "ForeColor_BackColor_frmSettings",
                         "ShowRefEditInterface",
                         "UnloadfrmMaster",
                         "SelectiveUpdateStrikivo",
                         "FetchivoSettingsAreOk",
                         "SettingsValue",
                         "ErrorAddress"};
  const pa::ClassInfo* info = controller_->GetClassInfo();
  EXPECT_EQ(info->ProgId(), "Options.COptions");
  std::set<pa::DispId> ids;
  // The set drops repeats, so 29 ids at the end mean that no two members share one. The name in
  // the assertion shows which member is missing.
  for (const char* name : names) {
    ASSERT_TRUE(info->IdOfName(name).has_value()) << name;
    ids.insert(*info->IdOfName(name));
  }
  EXPECT_EQ(ids.size(), 29u);
  // Three kinds of member go through the by-name call: a method with an argument, a public field
  // written and read back, and an object property that must return the very application of the
  // fixture.
  EXPECT_EQ(pa::CStr(pa::CallByName(*controller_, "TWP", pa::MemberKind::Method, "T6")), "Data Beginning");
  pa::CallByName(*controller_, "m_LonZibraBackColor", pa::MemberKind::PropertyLet, 77);
  EXPECT_EQ(pa::CLng(pa::CallByName(*controller_, "m_LonZibraBackColor", pa::MemberKind::PropertyGet)), 77);
  EXPECT_EQ(pa::CallByName(*controller_, "ExcelApplication", pa::MemberKind::PropertyGet).AsObject(),
            app_.get());
}

TEST_F(ControllerTest, TheColoursComeFromTheUsersSettings) {
  auto save = [](const char* key, const char* text) {
    platform::system::SaveSetting(kSettingsApplication, kSettingsSection, key, text);
  };
  EXPECT_EQ(controller_->m_LonTickerForeColor, 32768);  // nothing stored: the defaults
  EXPECT_EQ(controller_->m_LonTickerBackColor, 10092543);
  EXPECT_EQ(controller_->m_LonCallsForeColor, 16711680);
  EXPECT_EQ(controller_->m_LonPutsForeColor, 128);
  EXPECT_EQ(controller_->m_LonTitleForeColor, 8421376);
  EXPECT_EQ(controller_->m_LonValueForeColorM, 255);
  EXPECT_EQ(controller_->m_LonZibraBackColor, 12632256);
  save("TickerForeColor", "0");   // black, not the default
  save("CallsForeColor", "abc");  // no number: the default, and the controller is made
  save("ZibraBackColor", "65535");
  // The colours are read when a controller is made, so the saved texts show only in a new one. The
  // key left unsaved, PutsForeColor, still gives its default there.
  auto other = NewController();
  EXPECT_EQ(other->m_LonTickerForeColor, 0);
  EXPECT_EQ(other->m_LonCallsForeColor, 16711680);
  EXPECT_EQ(other->m_LonZibraBackColor, 65535);
  EXPECT_EQ(other->m_LonPutsForeColor, 128);
}

TEST_F(ControllerTest, TheHandlerStaysWhileAnyControllerLives) {
  // Kept only to compare addresses; it is not dereferenced after the second controller has come
  // and gone.
  common::CErrorHandler* first = &ErrHandler();
  auto second = NewController();
  EXPECT_EQ(LiveControllers(), 2);
  EXPECT_NE(&ErrHandler(), first);  // the newest controller's handler
  second = nullptr;
  EXPECT_EQ(LiveControllers(), 1);
  // The first controller still traces into a live handler.
  UseFakeSources({});
  // Row 3 gets an underlying in A and a location in C, the two cells the table check would
  // otherwise complain about; the remaining values can come from the defaults row.
  MakeProject("A3 = IBM\nC3 = IBM\n");
  EXPECT_TRUE(controller_->FetchivoSettingsAreOk());
  // An empty call stack shows that every procedure traced during the check also left its frame.
  EXPECT_TRUE(ErrHandler().CallStackText(0, false).empty());
  // The last controller goes, and the count of zero confirms that the fixture holds no other.
  controller_ = nullptr;
  EXPECT_EQ(LiveControllers(), 0);
  // Made again, the handler starts as the library sets it up: error log and error dialog.
  controller_ = pa::MakeRef<COptions>();
  EXPECT_EQ(ErrHandler().ErrorHandlerActions(), common::ehaErrorLog | common::ehaErrorDialog);
  // A variable, since SpreadsheetExists takes the name by reference and may change it. The lookup
  // runs through the new handler and finds the sheet that MakeProject made.
  std::string name = kSettingsSheet;
  EXPECT_TRUE(SpreadsheetExists(*book_, name));
}

TEST_F(ControllerTest, FailuresAreComponentFailuresOfTheMember) {
  // A text where an application object is expected makes the property fail, and the source must
  // name that property.
  EXPECT_EQ(FailureSource([&] { controller_->ExcelApplication(Variant("not an application")); }),
            "Options.COptions.ExcelApplication");
  // This controller has been given no application, so members that need one fail, each under its
  // own name.
  auto bare = pa::MakeRef<COptions>();
  EXPECT_EQ(FailureSource([&] { bare->TWP("E2"); }), "Options.COptions.TWP");
  EXPECT_EQ(FailureSource([&] { bare->MasterOptions(); }), "Options.COptions.MasterOptions");
  try {
    bare->CreateNewDownloaderProject();
    // Reached only if the call raised nothing, which must fail the test.
    FAIL();
  } catch (const pa::Error& e) {
    // Cleared so that this expected error does not reach a later test.
    pa::Err().Clear();
    // The text names the cause after the class's own words.
    EXPECT_EQ(e.Description().rfind("COptions component failure: ", 0), 0u) << e.Description();
    // The prefix alone would also match a text that ends after the colon; the greater length shows
    // that a cause follows.
    EXPECT_GT(e.Description().size(), std::string("COptions component failure: ").size());
  }
}

TEST_F(ControllerTest, WithoutAProjectTheDialogsSayMessage22) {
  // One answer for each of the three commands below, which should each show one box.
  script_.Answer(pu::vbOK).Answer(pu::vbOK).Answer(pu::vbOK);
  // An empty text here means that no dialog was opened; a dialog closed with Cancel gives "CLOSE".
  EXPECT_EQ(controller_->ShowRefEditInterface(), "");
  controller_->MasterOptions();
  EXPECT_FALSE(controller_->SelectiveUpdateStrikivo());
  ASSERT_EQ(Boxes().size(), 3u);
  for (const pu::Shown& box : Boxes()) {
    EXPECT_EQ(box.prompt, Message(22));
    EXPECT_EQ(box.caption, "Strikivo");
  }
  EXPECT_EQ(controller_->ActivateWorkBookName(), book_->Name());
}

TEST_F(ControllerTest, ATableWithoutUnderlyingsSaysMessage25AndOpensNothing) {
  // A project with no records: the sheet exists, so message 22 does not apply, but there is
  // nothing to choose from.
  MakeProject();
  script_.Answer(pu::vbOK);
  EXPECT_FALSE(controller_->SelectiveUpdateStrikivo());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].prompt, Message(25));
  EXPECT_EQ(script_.History().size(), 1u);  // no window shown
}

TEST_F(ControllerTest, TheDialogCommandsPutScreenUpdatingBack) {
  UseFakeSources({});
  MakeProject();
  // Both starting values are tried, since a command that simply left updating on, or off, would
  // pass with one of them.
  for (bool before : {false, true}) {
    app_->ScreenUpdating = before;
    // The press is queued first because the dialog opens and closes within the call. Each of the
    // two commands uses up one press.
    script_.Press("cmdCancel");
    controller_->MasterOptions();
    EXPECT_EQ(app_->ScreenUpdating, before);
    script_.Press("cmdCancel");
    EXPECT_EQ(controller_->ShowRefEditInterface(), "CLOSE");
    EXPECT_EQ(app_->ScreenUpdating, before);
    controller_->UnloadfrmMaster();
  }
}

TEST_F(ControllerTest, UpdateAllRunsOverEveryRowAgain) {
  // Stands for a selection left by an earlier selective update, which would restrict the next run
  // to that row.
  State().SelectedRows = Variant(static_cast<std::int32_t>(1));
  UseFakeSources({});
  script_.Answer(pu::vbOK);  // no project: message 2
  controller_->UpdateAllStrikivo();
  // The selection must be gone even though the run found no project and ended with a message.
  EXPECT_TRUE(State().SelectedRows.IsEmpty());
}

}  // namespace
}  // namespace options::testing
