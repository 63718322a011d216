/*
 * Drives the file dialog wrapper, the lower-level open call and the HTML help call with a scripted
 * user in place of real windows. A test queues its choices on `script` before the dialog opens,
 * runs the call, then compares what came back in the arguments with the request kept in
 * FileDialogs(). Filter lists go in separated by "|" and come back as the one chosen entry with an
 * embedded null. The help tests put a recording launcher in place, so they can check the command
 * line while no process starts.
 */
#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/paths.h"
#include "platform/system/shell.h"
#include "platform/system/window_geometry.h"
#include "platform/ui/errors.h"
#include "platform/ui/html_help.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

namespace ps = platform::system;
using namespace std::string_literals;
using testing::ErrorOf;
using testing::frmProbe;

// Two description and pattern pairs, so filter indexes 1 and 2 exist and 3 is the first one the
// dialog lacks.
const std::string kNetworkFilter = "Cortivo Network (*.Ctvn)|*.Ctvn|All Files (*.*)|*.*";

// The arguments of one `ShowFileDialog` call, with the prediction add-in's save defaults.
struct Call {
  // Goes in as the name the dialog opens with and comes back as the result: a full path, a folder
  // followed by names, or empty text after a cancel.
  std::string file_name;
  std::string file_title;
  bool must_exist = false;
  bool multi = false;
  bool read_only = false;
  bool hide_read_only = false;
  std::string filter = kNetworkFilter;
  std::int32_t filter_index = 1;
  std::string initial_dir;
  std::string title = "Cortivo Predictor";
  std::string default_ext = "Ctvn";
  std::int32_t flags = 0;
  std::int32_t save = 1;

  // Passes the members themselves, so whatever the function writes back stays in this object for
  // the test to compare. A Call that has run therefore no longer holds its starting values.
  bool Run() {
    return ShowFileDialog(file_name, file_title, must_exist, multi, read_only, hide_read_only, filter,
                          filter_index, initial_dir, title, default_ext, -1, flags, save);
  }
};

class FileDialogTest : public testing::UiTest {};

TEST(FileDialogFilters, ConvertAndPickEntries) {
  // The s suffix makes these std::string literals that keep their embedded nulls; a plain literal
  // would be cut at the first one. The converted list ends in two nulls, one closing the pattern
  // and one closing the list.
  EXPECT_EQ(ConvertFilter("XLS File (*.xls)|*.xls"), "XLS File (*.xls)\0*.xls\0\0"s);
  const std::string list = ConvertFilter(kNetworkFilter);
  struct Case {
    std::int32_t n;
    std::string entry;
  };
  // Entries count from 1, and an entry comes back without its closing null. Zero, negative numbers
  // and 3, one past the two pairs, give empty text instead of an error.
  for (const Case& c : {Case{1, "Cortivo Network (*.Ctvn)\0*.Ctvn"s}, Case{2, "All Files (*.*)\0*.*"s},
                        Case{3, ""}, Case{0, ""}, Case{-1, ""}}) {
    EXPECT_EQ(FilterEntry(list, c.n), c.entry) << c.n;
  }
  EXPECT_EQ(FilterEntries(list),
            (std::vector<std::string>{"Cortivo Network (*.Ctvn)\0*.Ctvn"s, "All Files (*.*)\0*.*"s}));
  // ":" separates like "|"; an empty description ends the list.
  EXPECT_EQ(FilterEntries(ConvertFilter("Text:*.txt||x|*.x")), (std::vector<std::string>{"Text\0*.txt"s}));
  EXPECT_EQ(TrimAtNull("abc\0def"s), "abc");
  EXPECT_EQ(TrimAtNull("abc"), "abc");
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndReportsTheChosenFilter) {
  // The chosen name has no extension, so default_ext is appended: "model" becomes "model.Ctvn" in
  // both the path and the title.
  script.ChooseFile("C:\\Nets\\model");
  Call call;
  call.flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT;
  ASSERT_TRUE(call.Run());
  EXPECT_EQ(call.file_name, "C:\\Nets\\model.Ctvn");
  EXPECT_EQ(call.file_title, "model.Ctvn");
  EXPECT_EQ(call.filter_index, 1);
  EXPECT_EQ(call.filter, "Cortivo Network (*.Ctvn)\0*.Ctvn"s);
  EXPECT_EQ(call.flags, static_cast<std::int32_t>(OFN_OVERWRITEPROMPT));  // hook and template bits dropped

  ASSERT_EQ(script.FileDialogs().size(), 1u);
  const FileDialogRequest& shown = script.FileDialogs()[0];
  EXPECT_TRUE(shown.save);
  EXPECT_EQ(shown.title, "Cortivo Predictor");
  EXPECT_EQ(shown.default_ext, "Ctvn");
  ASSERT_EQ(shown.filters.size(), 2u);
  EXPECT_EQ(shown.filters[1].description, "All Files (*.*)");
  EXPECT_EQ(shown.filters[1].pattern, "*.*");

  // Picking the second filter: index 2 and its entry come back.
  script.ChooseFile("C:\\Nets\\model.txt", 2);
  Call other;
  ASSERT_TRUE(other.Run());
  EXPECT_EQ(other.file_name, "C:\\Nets\\model.txt");
  EXPECT_EQ(other.filter_index, 2);
  EXPECT_EQ(other.filter, "All Files (*.*)\0*.*"s);
  // The chosen .txt differs from the default Ctvn, so the name is kept as typed and this bit is
  // set. The flags started at 0, so the bit can only come from the call.
  EXPECT_EQ(other.flags & static_cast<std::int32_t>(OFN_EXTENSIONDIFFERENT),
            static_cast<std::int32_t>(OFN_EXTENSIONDIFFERENT));
}

TEST_F(FileDialogTest, CancelEmptiesNamesAndFilter) {
  script.CancelFileDialog();
  Call call;
  // These start out filled so that the checks below can tell values cleared by the cancel from
  // values that were never touched.
  call.file_name = "old.Ctvn";
  call.file_title = "old";
  call.flags = static_cast<std::int32_t>(OFN_OVERWRITEPROMPT);
  EXPECT_FALSE(call.Run());
  EXPECT_EQ(call.file_name, "");
  EXPECT_EQ(call.file_title, "");
  EXPECT_EQ(call.filter, "");
  EXPECT_EQ(call.flags, 0);
  EXPECT_EQ(call.filter_index, -1);
  // Zero means the user cancelled. A dialog that failed also returns false, but leaves a nonzero
  // code here, as the test with the overlong path shows.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_EQ(script.FileDialogs()[0].file_name, "old.Ctvn");  // the dialog opened with it
}

TEST_F(FileDialogTest, ADialogOpenedFromAModalFormTakesTheNextAction) {
  frmProbe f;
  std::string chosen;
  // The handler runs inside the form's modal loop, so the file dialog takes the next queued action
  // before the form asks for another. Hide then ends the loop and lets Show return.
  f.cmdOK.Click = [&] {
    Call call;
    if (call.Run()) chosen = call.file_name;
    f.Hide();
  };
  script.Press("cmdOK").ChooseFile("C:\\Nets\\a.Ctvn");
  f.Show(vbModal);
  EXPECT_EQ(chosen, "C:\\Nets\\a.Ctvn");
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(FileDialogTest, MultipleSelectionBuffers) {
  struct Case {
    std::vector<std::string> chosen;
    std::string file_name;
  };
  // Several files come back as the folder and then the bare names, separated by nulls; a single
  // file stays one full path even with multiple selection on.
  const Case cases[] = {
      {{"C:\\Data\\a.xls", "C:\\Data\\b.xls"}, "C:\\Data\0a.xls\0b.xls"s},
      {{"C:\\a.xls", "C:\\b.xls"}, "C:\\\0a.xls\0b.xls"s},  // the root keeps its "\"
      {{"C:\\Data\\a.xls"}, "C:\\Data\\a.xls"},             // one file: its path
      {{"a.xls", "b.xls"}, "C:\\In\0a.xls\0b.xls"s},        // bare names lie in the initial folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen[0]);
    script.ChooseFiles(c.chosen);
    Call call;
    call.save = 0;
    call.multi = true;
    call.default_ext = "";
    call.initial_dir = "C:\\In";
    // Filled in so that clearing it is visible. With multiple selection on, the title comes back
    // empty even when one file is chosen.
    call.file_title = "x";
    ASSERT_TRUE(call.Run());
    EXPECT_EQ(call.file_name, c.file_name);
    EXPECT_EQ(call.file_title, "");
    EXPECT_NE(call.flags & static_cast<std::int32_t>(OFN_ALLOWMULTISELECT), 0);
  }
}

TEST_F(FileDialogTest, ReadOnlyBoxComesBackAsTheUserLeftIt) {
  struct Case {
    bool in;
    bool hide;
    int user;  // -1: untouched
    bool out;
  };
  // While the box is shown, the user's action wins: true going in and unticked (0) gives false. A
  // hidden or untouched box returns the value that was passed in.
  for (const Case& c : {Case{true, false, 0, false}, Case{false, false, 1, true}, Case{true, false, -1, true},
                        Case{true, true, -1, true}, Case{false, true, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.in) + std::to_string(c.hide) + std::to_string(c.user));
    script.ChooseFile("C:\\x.Ctvn", 0, c.user);
    Call call;
    call.save = 0;
    call.read_only = c.in;
    call.hide_read_only = c.hide;
    ASSERT_TRUE(call.Run());
    EXPECT_EQ(call.read_only, c.out);
  }
}

TEST_F(FileDialogTest, FileMustExistOnOpen) {
  // The dialog works with Windows-style names, while MapPath gives the place on the host where the
  // file really has to be created for the existence check.
  const std::filesystem::path folder = ps::MapPath("C:\\Nets");
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "here.Ctvn") << "x";

  script.ChooseFile("C:\\Nets\\here.Ctvn");
  Call call;
  call.save = 0;
  call.must_exist = true;
  call.hide_read_only = true;
  ASSERT_TRUE(call.Run());
  EXPECT_EQ(call.file_name, "C:\\Nets\\here.Ctvn");
  EXPECT_NE(script.FileDialogs()[0].flags & OFN_FILEMUSTEXIST, 0u);
  EXPECT_NE(script.FileDialogs()[0].flags & OFN_HIDEREADONLY, 0u);

  script.ChooseFile("C:\\Nets\\missing.Ctvn");
  // The copy takes over the results of the first run as well as its settings, so must_exist is
  // still true and save still 0.
  Call missing = call;
  // Choosing a file that does not exist counts as a step the user could not have taken, so the
  // call raises instead of returning false as it does for a cancel.
  EXPECT_EQ(ErrorOf([&] { missing.Run(); }), errnum::ScriptMismatch);
}

TEST_F(FileDialogTest, ScriptsThatDoNotFitTheDialog) {
  // Several files where one is asked for, files of two folders, a filter the dialog lacks.
  script.ChooseFiles({"C:\\a.x", "C:\\b.x"});
  EXPECT_EQ(ErrorOf([] { Call().Run(); }), errnum::ScriptMismatch);
  script.ChooseFiles({"C:\\A\\a.x", "C:\\B\\b.x"});
  // Two files are allowed here, but they lie in C:\A and C:\B, and the result has room for just
  // one folder in front of the bare names.
  EXPECT_EQ(ErrorOf([] {
              Call call;
              call.multi = true;
              call.Run();
            }),
            errnum::ScriptMismatch);
  script.ChooseFile("C:\\a.x", 3);
  // The check after this one finds the queue empty, so a refused action is used up and does not
  // wait for the next dialog.
  EXPECT_EQ(ErrorOf([] { Call().Run(); }), errnum::ScriptMismatch);
  // A dialog with nothing left to answer it, and a form action while it is shown.
  EXPECT_EQ(ErrorOf([] { Call().Run(); }), errnum::UnansweredDialog);
  script.Press("cmdOK");
  EXPECT_EQ(ErrorOf([] { Call().Run(); }), errnum::ScriptMismatch);
  // A file choice while a form is shown.
  frmProbe f;
  script.ChooseFile("C:\\a.x");
  EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::ScriptMismatch);
}

TEST_F(FileDialogTest, NamesThatDoNotFitTheBuffers) {
  Call call;
  // One character more than the 260 used for file buffers elsewhere in these tests. The name is
  // refused before a dialog opens, so no request is recorded.
  call.file_name = std::string(261, 'n');
  EXPECT_EQ(ErrorOf([&] { call.Run(); }), errnum::InvalidProcedureCall);
  EXPECT_EQ(script.FileDialogs().size(), 0u);

  // A chosen path longer than the buffer fails the dialog, which counts as a cancel.
  script.ChooseFile("C:\\" + std::string(300, 'p') + ".Ctvn");
  Call longer;
  // The path has 3 + 300 + 5 = 308 characters. Unlike the overlong starting name, it does not
  // raise: the result looks like a cancel, with index -1, and the extended error alone tells the
  // two apart.
  EXPECT_FALSE(longer.Run());
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(longer.filter_index, -1);

  OpenFileName ofn;
  // A size the call does not accept. No choice is queued, so the record has to be refused before
  // the driver is asked for one.
  ofn.lStructSize = 60;
  ofn.lpstrFile.assign(260, '\0');
  EXPECT_FALSE(GetOpenFileName(ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(FileDialogTest, TheRecordAsTheSystemDialogFillsIt) {
  script.ChooseFile("C:\\Data\\book.xls");
  OpenFileName ofn;
  ofn.lpstrFilter = ConvertFilter("XLS File (*.xls)|*.xls");
  ofn.nFilterIndex = 3;  // beyond the one pair: the dialog shows the first
  // The caller sizes the buffers and their length stays 1024 after the call; the text ends at the
  // first null, hence TrimAtNull below.
  ofn.lpstrFile.assign(1024, '\0');
  ofn.lpstrFileTitle.assign(1024, '\0');
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // OFN_FILEMUSTEXIST is set, so the file has to be there before the dialog runs.
  std::filesystem::create_directories(ps::MapPath("C:\\Data"));
  std::ofstream(ps::MapPath("C:\\Data\\book.xls")) << "x";
  ASSERT_TRUE(GetOpenFileName(ofn));
  EXPECT_EQ(ofn.lpstrFile.size(), 1024u);
  EXPECT_EQ(TrimAtNull(ofn.lpstrFile), "C:\\Data\\book.xls");
  EXPECT_EQ(TrimAtNull(ofn.lpstrFileTitle), "book.xls");
  // Both offsets count from zero. "C:\Data\" has 8 characters, so the name starts at 8; "book."
  // adds 5, so the extension starts at 13, after the dot.
  EXPECT_EQ(ofn.nFileOffset, 8);
  EXPECT_EQ(ofn.nFileExtension, 13);
  EXPECT_EQ(ofn.nFilterIndex, 3u);
  ASSERT_EQ(script.FileDialogs().size(), 1u);
  EXPECT_FALSE(script.FileDialogs()[0].save);
  EXPECT_EQ(script.FileDialogs()[0].filters.size(), 1u);
}

// HTML Help

class Recorder : public ps::Launcher {
 public:
  // Keeps the command line and starts nothing. HtmlHelp returns nonzero after this result, so it
  // counts as a successful launch.
  ps::LaunchResult Launch(const ps::LaunchRequest& request) override {
    argvs.push_back(request.argv);
    return {0, 0};
  }
  std::vector<std::vector<std::string>> argvs;
};

class HtmlHelpTest : public testing::UiTest {
 protected:
  void SetUp() override {
    ps::SetLauncher(recorder);
    std::filesystem::create_directories(ps::MapPath("C:\\Addins"));
    std::ofstream(ps::MapPath("C:\\Addins\\Massivon.CHM")) << "help";
  }
  // Takes the recorder out again, so that tests which run later do not launch through it.
  void TearDown() override { ps::SetLauncher(nullptr); }
  // Shared with the launcher slot: the test keeps its own handle to read argvs after the calls.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(HtmlHelpTest, DisplayTopicOpensTheFileAndRecordsTheTopic) {
  EXPECT_NE(HtmlHelp(0, "C:\\Addins\\Massivon.CHM", HH_DISPLAY_TOPIC, "Master_Massivo.htm"), 0);
  // With an empty topic argument the topic comes from the path itself, split at "::/" into the
  // file and "Support.htm".
  EXPECT_NE(HtmlHelp(0, "C:\\Addins\\Massivon.CHM::/Support.htm", HH_DISPLAY_TOPIC, ""), 0);
  ASSERT_EQ(script.HelpTopics().size(), 2u);
  EXPECT_EQ(script.HelpTopics()[0].file, "C:\\Addins\\Massivon.CHM");
  EXPECT_EQ(script.HelpTopics()[0].topic, "Master_Massivo.htm");
  EXPECT_EQ(script.HelpTopics()[1].file, "C:\\Addins\\Massivon.CHM");
  EXPECT_EQ(script.HelpTopics()[1].topic, "Support.htm");
  ASSERT_EQ(recorder->argvs.size(), 2u);
  // The command line holds the mapped host path and no topic; the topic is found in the script's
  // record instead.
  EXPECT_EQ(recorder->argvs[0],
            (std::vector<std::string>{"xdg-open", ps::MapPath("C:\\Addins\\Massivon.CHM")}));
}

TEST_F(HtmlHelpTest, AHelpPathNamingAProgramIsOpenedNotRun) {
  const std::string program = ps::MapPath("C:\\Addins\\Tool.CHM");
  std::ofstream(program) << "#!/bin/sh\n";
  // The file is now a script its owner may execute. It must still appear as the argument of
  // xdg-open and never as the program to start.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_NE(HtmlHelp(0, "C:\\Addins\\Tool.CHM", HH_DISPLAY_TOPIC, "Support.htm"), 0);
  ASSERT_EQ(recorder->argvs.size(), 1u);
  EXPECT_EQ(recorder->argvs[0], (std::vector<std::string>{"xdg-open", program}));
}

TEST_F(HtmlHelpTest, MissingFilesAndOtherCommandsOpenNothing) {
  EXPECT_EQ(HtmlHelp(0, "C:\\Addins\\Nowhere.CHM", HH_DISPLAY_TOPIC, "Support.htm"), 0);
  EXPECT_EQ(HtmlHelp(0, "C:\\Addins", HH_DISPLAY_TOPIC, "Support.htm"), 0);  // a folder is no help file
  // The file exists here, so the zero result comes from the command, not from a failed lookup.
  EXPECT_EQ(HtmlHelp(0, "C:\\Addins\\Massivon.CHM", HH_CLOSE_ALL, ""), 0);
  EXPECT_EQ(HtmlHelp(0, "C:\\Addins\\Massivon.CHM", 0x15, "x"), 0);
  EXPECT_TRUE(recorder->argvs.empty());
  // The asked topic is still on record, as the viewer would show its own "not found" page.
  ASSERT_EQ(script.HelpTopics().size(), 2u);
  EXPECT_EQ(script.HelpTopics()[0].topic, "Support.htm");
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

// The hook sees WM_INITDIALOG once, before the choice is asked for; an explorer-style dialog
// hands it a child of the frame, an old-style one the frame; without OFN_ENABLEHOOK it is not
// called.
TEST_F(FileDialogTest, TheHookSeesInitDialogOnceWithTheFrameOrItsChild) {
  namespace ps = platform::system;
  struct Case {
    std::uint32_t flags;
    int calls;
    bool child;
  };
  for (const Case& c : {Case{OFN_ENABLEHOOK | OFN_EXPLORER, 1, true}, Case{OFN_ENABLEHOOK, 1, false},
                        Case{OFN_EXPLORER, 0, false}}) {
    int calls = 0;
    bool child = false;
    // The script lives through all three cases and its record keeps growing, so the hook compares
    // with the count taken at the start of this case.
    const std::size_t asked = script.FileDialogs().size();
    OpenFileName ofn;
    ofn.lpstrFile = std::string(260, '\0');
    ofn.Flags = c.flags;
    ofn.lpfnHook = [&](std::int32_t window, std::uint32_t message, std::uintptr_t,
                       std::intptr_t) -> std::intptr_t {
      EXPECT_EQ(message, WM_INITDIALOG);
      EXPECT_EQ(script.FileDialogs().size(), asked);  // before the choice
      ++calls;
      const ps::HWND frame = ps::GetParent(window);
      // No parent means the hook was given the frame itself. Size and position belong to the
      // frame, so the child case has to go through its parent below.
      child = frame != 0;
      ps::RECT rect;
      EXPECT_TRUE(ps::GetWindowRect(child ? frame : window, rect));
      EXPECT_EQ(rect.right - rect.left, kDialogWidth);
      ps::MoveWindow(child ? frame : window, 7, 9, kDialogWidth, kDialogHeight, true);
      return 0;
    };
    script.ChooseFile("C:\\a.txt");
    ASSERT_TRUE(GetOpenFileName(ofn));
    EXPECT_EQ(calls, c.calls) << c.flags;
    EXPECT_EQ(child, c.child) << c.flags;
    // The move made in the hook shows up in the recorded request, so the position is read after
    // the hook has run. Without a hook it stays at 0, 0.
    EXPECT_EQ(script.FileDialogs().back().left, c.calls ? 7 : 0);
    EXPECT_EQ(script.FileDialogs().back().top, c.calls ? 9 : 0);
  }
  ps::RECT desktop;
  ASSERT_TRUE(ps::GetWindowRect(ps::GetDesktopWindow(), desktop));
  EXPECT_EQ(desktop.right, ps::kDesktopWidth);
  EXPECT_EQ(desktop.bottom, ps::kDesktopHeight);
  // Handle 0 is no window: the rectangle call reports failure, and its parent is 0 as well.
  EXPECT_FALSE(ps::GetWindowRect(0, desktop));
  EXPECT_EQ(ps::GetParent(0), 0);
}

}  // namespace
}  // namespace platform::ui
