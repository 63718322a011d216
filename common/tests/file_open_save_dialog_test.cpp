// CFileOpenSaveDialog over the scripted file dialogs: the record it builds, the chosen names it
// reads back (one file, several, the root folder), the centring flag and its errors.
#include "common/file_open_save_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/system/message_loop.h"
#include "platform/system/testing/test_home.h"
#include "platform/system/window_geometry.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace common {
namespace {

namespace pu = platform::ui;

class FileOpenSaveDialogTest : public ::testing::Test {
 protected:
  pu::ScriptedDriver script_;
  // Declared after script_ and so destroyed before it, which means the driver is never in use
  // after its own end. The order of these two members matters.
  pu::ScopedModalDriver use_script_{script_};
  // The name given here becomes the first part of the source of the errors the dialog raises, as
  // in "Massivo.CFileOpenSaveDialog".
  CFileOpenSaveDialog dialog_{"Massivo"};
};

TEST_F(FileOpenSaveDialogTest, StartsWithItsDefaultsAndHandsTheDialogItsRecord) {
  EXPECT_FALSE(dialog_.CenterDialog());
  EXPECT_EQ(dialog_.Flags(), 0x280000);
  EXPECT_EQ(dialog_.DefaultFilter(), 1);
  EXPECT_EQ(dialog_.MaxFileSize(), 1024);
  EXPECT_EQ(dialog_.FileCount(), 0);
  // The filter text is a list of description and pattern pairs separated by bars, so its four
  // parts make two filters. The index counts from 1, so 2 selects "All (*.*)".
  dialog_.Init("XLS File (*.xls)|*.xls|All (*.*)|*.*", 2, "C:\\Data", "old.xls", "Pick", 0, 0x80000);
  dialog_.DefaultExt("xls");
  script_.ChooseFile("C:\\Data\\new.xls");
  // Kind 0 opens and kind 1 saves; any result is queued in the script beforehand.
  ASSERT_TRUE(dialog_.Show(0));
  ASSERT_EQ(script_.FileDialogs().size(), 1u);
  const pu::FileDialogRequest& request = script_.FileDialogs()[0];
  EXPECT_FALSE(request.save);
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].description, "XLS File (*.xls)");
  EXPECT_EQ(request.filters[0].pattern, "*.xls");
  EXPECT_EQ(request.filters[1].pattern, "*.*");
  EXPECT_EQ(request.filter_index, 2);
  EXPECT_EQ(request.initial_dir, "C:\\Data");
  EXPECT_EQ(request.file_name, "old.xls");
  EXPECT_EQ(request.title, "Pick");
  EXPECT_EQ(request.default_ext, "xls");
  EXPECT_EQ(dialog_.FileName(), "C:\\Data\\new.xls");
  EXPECT_EQ(dialog_.FileTitle(), "new.xls");
  EXPECT_EQ(dialog_.FileCount(), 1);
  // With one file chosen the path keeps its closing backslash; with several it has none, as the
  // cases further down show.
  EXPECT_EQ(dialog_.SelectedPath(), "C:\\Data\\");
  // Only one file was chosen, so asking for the second gives the first name again.
  EXPECT_EQ(dialog_.GetNextFileName(2), "C:\\Data\\new.xls");
}

struct MultiCase {
  const char* name;
  std::vector<std::string> paths;
  int count;
  const char* selected_path;
  const char* file_name;
  const char* second;  // GetNextFileName(2)
};

class MultiSelectTest : public FileOpenSaveDialogTest, public ::testing::WithParamInterface<MultiCase> {};

TEST_P(MultiSelectTest, ReadsTheChosenNames) {
  const MultiCase& c = GetParam();
  // The default bits are kept and multiple selection is added, since the setter replaces the whole
  // value.
  dialog_.Flags(0x280000 | static_cast<std::int32_t>(pu::OFN_ALLOWMULTISELECT));
  script_.ChooseFiles(c.paths);
  ASSERT_TRUE(dialog_.Show(1 - 1));
  EXPECT_EQ(dialog_.FileCount(), c.count);
  EXPECT_EQ(dialog_.SelectedPath(), c.selected_path);
  EXPECT_EQ(dialog_.FileName(), c.file_name);
  EXPECT_EQ(dialog_.GetNextFileName(2), c.second);
  // A number beyond the count falls back to the first file: 9 is past the end in all three cases.
  EXPECT_EQ(dialog_.GetNextFileName(9), c.file_name);
}

// The "root" case covers joining at a drive's root: the path is "C:" and the names still come out
// as "C:\a.xls", with a single backslash.
INSTANTIATE_TEST_SUITE_P(
    Buffers, MultiSelectTest,
    ::testing::Values(MultiCase{"two",
                                {"C:\\Data\\a.xls", "C:\\Data\\b.xls"},
                                2,
                                "C:\\Data",
                                "C:\\Data\\a.xls",
                                "C:\\Data\\b.xls"},
                      MultiCase{
                          "one", {"C:\\Data\\a.xls"}, 1, "C:\\Data\\", "C:\\Data\\a.xls", "C:\\Data\\a.xls"},
                      MultiCase{"root", {"C:\\a.xls", "C:\\b.xls"}, 2, "C:", "C:\\a.xls", "C:\\b.xls"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileOpenSaveDialogTest, ACentredShowKeepsTheHookFlag) {
  dialog_.CenterDialog(true);
  script_.ChooseFile("C:\\a.xls");
  ASSERT_TRUE(dialog_.Show(1));
  EXPECT_TRUE(script_.FileDialogs()[0].save);
  // The hook bit 0x20 was added to the default 0x280000 for centring and is still set after the
  // dialog has closed.
  EXPECT_EQ(dialog_.Flags(), 0x280020);
}

TEST_F(FileOpenSaveDialogTest, CancelAndAnUnknownKindLeaveThePropertiesAlone) {
  dialog_.FileName("C:\\keep.xls");
  script_.CancelFileDialog();
  EXPECT_FALSE(dialog_.Show(0));
  // Only one cancel was queued and kind 1 or 0 would need another, so this call must return before
  // it reaches the driver.
  EXPECT_FALSE(dialog_.Show(2));
  EXPECT_EQ(script_.FileDialogs().size(), 1u);  // kind 2 shows nothing
  EXPECT_EQ(dialog_.FileName(), "C:\\keep.xls");
  EXPECT_EQ(dialog_.FileCount(), 0);
}

TEST_F(FileOpenSaveDialogTest, ABadOwnerHandleIsRefused) {
  platform::system::testing::ScopedTestHome home;
  const platform::system::HWND window = platform::system::CreateHiddenWindow();
  dialog_.HWndOwner(window);
  EXPECT_EQ(dialog_.HWndOwner(), window);
  try {
    // An offset far from the one handle just created serves as a handle that belongs to no window.
    dialog_.HWndOwner(window + 1000);
    FAIL() << "no error";
  } catch (const platform::automation::Error& e) {
    EXPECT_EQ(e.Number(), kInvalidWindowHandle);
    EXPECT_EQ(e.Description(), "Invalid window handle");
    EXPECT_EQ(e.Source(), "Massivo.CFileOpenSaveDialog");
  }
  // The check comes before the store, so the refused handle leaves the earlier one in place.
  EXPECT_EQ(dialog_.HWndOwner(), window);
  // Init stores the texts, then refuses the handle and keeps the old flags.
  EXPECT_THROW(dialog_.Init("A|*.a", 1, "", "x", "", window + 1000, 0), platform::automation::Error);
  EXPECT_EQ(dialog_.Filter(), "A|*.a");
  EXPECT_EQ(dialog_.Flags(), 0x280000);
  platform::system::DestroyWindow(window);
}

}  // namespace
}  // namespace common

namespace common {
namespace {

namespace ps = platform::system;

TEST_F(FileOpenSaveDialogTest, TheHookCentresTheDialogOnTheDesktopOrOnItsOwner) {
  platform::system::testing::ScopedTestHome home;
  struct Case {
    bool on_owner;
    std::int32_t flags;
    int left, top;
  };
  const ps::HWND owner = ps::CreateHiddenWindow();
  // The odd size is deliberate: it makes both offsets end in a half, so rounding matters. Cutting
  // off the fraction would give -29 and -9 instead of -30 and -10.
  ps::SetWindowGeometry(owner, 0, ps::RECT{100, 50, 401, 351});  // 301 x 301
  // Desktop: (1024 - 560) / 2 = 232, (768 - 420) / 2 = 174. Owner: 100 + round(-129.5) = -30
  // (halves to even), 50 + round(-59.5) = -10.
  for (const Case& c :
       {Case{false, 0x280000, 232, 174}, Case{false, 0x200000, 232, 174}, Case{true, 0x280000, -30, -10}}) {
    // A new dialog for each case keeps a centring switch or flag from carrying over to the next
    // one.
    CFileOpenSaveDialog dialog("Massivo");
    dialog.Flags(c.flags);
    // The owner is set in all three cases, so the first two also show that having an owner does
    // not by itself move the centre away from the desktop.
    dialog.HWndOwner(owner);
    if (c.on_owner)
      dialog.CenterOnOwner(true);
    else
      dialog.CenterDialog(true);
    script_.ChooseFile("C:\\a.xls");
    ASSERT_TRUE(dialog.Show(0));
    EXPECT_EQ(script_.FileDialogs().back().left, c.left) << c.flags << c.on_owner;
    EXPECT_EQ(script_.FileDialogs().back().top, c.top);
  }
  // Without the hook flag the dialog stays where the system put it.
  CFileOpenSaveDialog plain("Massivo");
  script_.ChooseFile("C:\\a.xls");
  ASSERT_TRUE(plain.Show(0));
  EXPECT_EQ(script_.FileDialogs().back().left, 0);
  ps::DestroyWindow(owner);
}

}  // namespace
}  // namespace common
