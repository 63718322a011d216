#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "test_support.h"

namespace platform::system {
namespace {

using PathsTest = testing::SystemTest;
using testing::ErrorOf;

TEST_F(PathsTest, DataFolderFollowsTheEnvironment) {
  EXPECT_EQ(DataFolder(), home_);
  unsetenv("MARKETBOOK_HOME");
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const std::string xdg = savedXdg ? savedXdg : "";
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(DataFolder(), "/xdg/data/marketbook");
  setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the XDG rules say
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(DataFolder(), std::string(home) + "/.local/share/marketbook");
  }
  if (savedXdg) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  EXPECT_EQ(WindowsFolder(), home_ + "/Windows");
}

TEST_F(PathsTest, WindowsPathsMapOntoDriveRootsAndTheCurrentFolder) {
  const std::string c = home_ + "/drives/c";
  const std::string cwd = std::filesystem::current_path().string();
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"C:\\CVDL.Settings.xml", c + "/CVDL.Settings.xml"},
      {"c:\\\\CVDL.Settings.xml", c + "/CVDL.Settings.xml"},  // a folder ending in "\"
      {"C:/Data/x.txt", c + "/Data/x.txt"},
      {"C:", c},
      {"C:rel\\x", c + "/rel/x"},
      {"\\CVDL.Settings.xml", c + "/CVDL.Settings.xml"},  // root of the current drive
      {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},   // ".." stops at the root
      {"C:\\a\\.\\b\\..\\c\\", c + "/a/c"},
      {"D:\\x", home_ + "/drives/d/x"},
      {"Error Log.txt", cwd + "/Error Log.txt"},
      {"logs\\Tracing Log.txt", cwd + "/logs/Tracing Log.txt"},
      {"/var/tmp//x", "/var/tmp/x"},
      {"", ""},
  };
  for (const auto& t : cases) EXPECT_EQ(MapPath(t.in), t.out) << t.in;

  SetDriveRoot('c', "/srv/c/");
  EXPECT_EQ(MapPath("C:\\CVDL.Settings.xml"), "/srv/c/CVDL.Settings.xml");
  EXPECT_EQ(DriveRoot('C'), "/srv/c/");
  SetDriveRoot('C', "");
  EXPECT_EQ(DriveRoot('C'), c);
  EXPECT_EQ(ErrorOf([] { SetDriveRoot('1', "/x"); }), 5);
}

TEST_F(PathsTest, FirstFileSearchWithWildcards) {
  SetDriveRoot('C', home_);
  testing::WriteAll(home_ + "/data/b.txt", "bb");
  testing::WriteAll(home_ + "/data/a.csv", "a");
  std::filesystem::create_directories(home_ + "/data/sub");

  const auto first = FindFirstFile("C:\\data\\*.*");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "a.csv");  // name order
  const auto txt = FindFirstFile("C:\\data\\?.txt");
  ASSERT_TRUE(txt);
  EXPECT_EQ(txt->name, "b.txt");
  EXPECT_EQ(txt->size, 2u);
  const auto folder = FindFirstFile("C:\\data\\s*");
  ASSERT_TRUE(folder);  // folders count
  EXPECT_TRUE(folder->isDirectory);
  ASSERT_TRUE(FindFirstFile("C:\\data"));
  EXPECT_FALSE(FindFirstFile("C:\\data\\*.xls"));
  EXPECT_FALSE(FindFirstFile("C:\\data\\??.txt"));
  EXPECT_FALSE(FindFirstFile("C:\\nowhere\\*"));
  EXPECT_FALSE(FindFirstFile("C:\\data\\missing.txt"));
}

TEST_F(PathsTest, AppendWatcherSeesWhatWasWrittenOnly) {
  SetDriveRoot('C', home_);
  std::vector<std::string> seen;
  SetAppendWatcher([&](std::string_view path, std::string_view text) { seen.push_back(std::string(path) + "|" + std::string(text)); });
  AppendText("C:\\Error Log.txt", "report\r\n");
  EXPECT_EQ(ErrorOf([] { AppendText("C:\\missing\\x.txt", "x"); }), 76);
  SetAppendWatcher({});
  AppendText("C:\\Error Log.txt", "unseen");
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\Error Log.txt|report\r\n"}));
  SetDriveRoot('C', "");
}

TEST_F(PathsTest, AppendDeleteAndLength) {
  SetDriveRoot('C', home_);
  AppendText("C:\\Error Log.txt", "one\r\n");
  AppendText("C:\\Error Log.txt", "two\r\n");
  EXPECT_EQ(testing::ReadAll(home_ + "/Error Log.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(FileLen("C:\\Error Log.txt"), 10);
  EXPECT_EQ(ErrorOf([] { AppendText("C:\\missing\\x.txt", "x"); }), 76);
  EXPECT_EQ(ErrorOf([] { FileLen("C:\\missing.txt"); }), 53);

  EXPECT_TRUE(TryDeleteFile("C:\\Error Log.txt"));
  EXPECT_FALSE(TryDeleteFile("C:\\Error Log.txt"));  // missing: passed over
  std::filesystem::create_directories(home_ + "/locked");
  testing::WriteAll(home_ + "/locked/f.txt", "x");
  std::filesystem::permissions(home_ + "/locked", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
  const bool deleted = TryDeleteFile("C:\\locked\\f.txt");  // no error either way
  std::filesystem::permissions(home_ + "/locked", std::filesystem::perms::owner_all);
  if (getuid() != 0) {
    EXPECT_FALSE(deleted);
  }
}

}  // namespace
}  // namespace platform::system
