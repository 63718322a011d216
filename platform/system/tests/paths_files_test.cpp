#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "platform/system/testing/other_user.h"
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
  if (savedXdg)
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  EXPECT_EQ(WindowsFolder(), home_ + "/Windows");
}

// An environment variable set for the life of the object, restored afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The runtime folder is made private; one that is no folder, another user's, or open to others
// is refused, never used or widened.
TEST_F(PathsTest, UserRuntimeFolderIsPrivateOrRefused) {
  const std::string runtime = home_ + "/run";
  std::filesystem::create_directories(runtime);
  ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
  const std::string folder = runtime + "/marketbook";
  EXPECT_EQ(UserRuntimeFolder(), folder);
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(UserRuntimeFolder(), folder);  // taken as it is the second time

  const struct {
    const char* what;
    bool needs_root;
    std::function<void()> make;  // in place of the folder
  } refused[] = {
      {"group may enter", false,
       [&] {
         std::filesystem::create_directory(folder);
         ::chmod(folder.c_str(), 0750);
       }},
      {"others may enter", false,
       [&] {
         std::filesystem::create_directory(folder);
         ::chmod(folder.c_str(), 0701);
       }},
      {"a link to a private folder", false,
       [&] {
         std::filesystem::create_directories(home_ + "/elsewhere");
         ::chmod((home_ + "/elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(home_ + "/elsewhere", folder);
       }},
      {"a file", false, [&] { testing::WriteAll(folder, "x"); }},
      {"another user's", true,
       [&] {
         std::filesystem::create_directory(folder);
         ::chmod(folder.c_str(), 0700);
         ASSERT_EQ(::chown(folder.c_str(), testing::kNobody, testing::kNobody), 0);
       }},
  };
  for (const auto& c : refused) {
    if (c.needs_root && ::geteuid() != 0) continue;
    std::filesystem::remove_all(folder);
    c.make();
    EXPECT_EQ(ErrorOf([] { UserRuntimeFolder(); }), 75) << c.what;
  }
  std::filesystem::remove_all(folder);

  // Without a usable XDG_RUNTIME_DIR the folder is /tmp/marketbook-<uid>.
  ScopedEnv relative("XDG_RUNTIME_DIR", "relative/run");
  EXPECT_EQ(UserRuntimeFolder(), "/tmp/marketbook-" + std::to_string(::geteuid()));
}

// A user with neither HOME nor a passwd entry keeps its state in its own private folder, not
// in a folder of /tmp that whoever comes first owns; a planted one is refused.
// The data folder and the folders of its drives are this user's alone whatever the umask: made
// 0700 under umask 000, and a data folder left 0755 by an earlier run narrowed to 0700.
TEST_F(PathsTest, TheDataFolderAndItsDrivesArePrivateWhateverTheUmask) {
  const std::string data = home_ + "/data";
  ScopedEnv env("MARKETBOOK_HOME", data.c_str());
  const mode_t mask = ::umask(0);
  auto mode = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777u;
  };
  EXPECT_EQ(MakeDataFolder(), data);
  EXPECT_EQ(mode(data), 0700u);
  ASSERT_TRUE(MakePrivateFolders(data + "/drives/c"));
  EXPECT_EQ(mode(data + "/drives"), 0700u);
  EXPECT_EQ(mode(data + "/drives/c"), 0700u);
  ASSERT_EQ(::chmod(data.c_str(), 0755), 0);
  MakeDataFolder();
  EXPECT_EQ(mode(data), 0700u);
  // A folder that exists is no folder to make.
  EXPECT_FALSE(MakePrivateFolders(""));
  ::umask(mask);
}

TEST_F(PathsTest, NoHomeFolderUsesThePrivateRuntimeFolder) {
  constexpr uid_t kUnlisted = 54321;  // a user number with no passwd entry
  const std::string own = "/tmp/marketbook-" + std::to_string(kUnlisted);
  const std::string planted = "/tmp/marketbook-" + std::to_string(kUnlisted + 1);
  std::filesystem::remove_all(own);
  std::filesystem::remove_all(planted);
  std::filesystem::create_directory(planted);  // by root, before the user comes
  ::chmod(planted.c_str(), 0700);
  unsetenv("MARKETBOOK_HOME");
  ScopedEnv home("HOME", nullptr), data("XDG_DATA_HOME", nullptr), run("XDG_RUNTIME_DIR", nullptr);
  // Made before the fork: the child may not allocate.
  const std::string expected = own + "/data";
  auto status = [&](uid_t uid) {
    return testing::RunAsOtherUser(
        uid, false,
        [&]() -> int {
          try {
            const std::string folder = DataFolder();
            struct stat info {};
            if (folder != expected) return 1;
            if (::lstat(own.c_str(), &info) != 0 || info.st_uid != uid || (info.st_mode & 07777) != 0700)
              return 2;
            return 0;
          } catch (const automation::Error& e) {
            return e.Number() == 75 ? 3 : 4;
          }
        },
        [] { ::usleep(10000); });
  };
  const int first = status(kUnlisted);
  const int second = status(kUnlisted + 1);
  setenv("MARKETBOOK_HOME", home_.c_str(), 1);
  std::filesystem::remove_all(own);
  std::filesystem::remove_all(planted);
  if (first == testing::kNoOtherUser) GTEST_SKIP() << "no second user can be made here";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);  // root's folder under the user's name is refused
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
      {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},     // ".." stops at the root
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
  SetAppendWatcher([&](std::string_view path, std::string_view text) {
    seen.push_back(std::string(path) + "|" + std::string(text));
  });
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
  std::filesystem::permissions(home_ + "/locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool deleted = TryDeleteFile("C:\\locked\\f.txt");  // no error either way
  std::filesystem::permissions(home_ + "/locked", std::filesystem::perms::owner_all);
  if (getuid() != 0) {
    EXPECT_FALSE(deleted);
  }
}

TEST_F(PathsTest, WholeTextFilesWrittenAndReadByteForByte) {
  SetDriveRoot('C', home_);
  const std::string text = std::string("0\t5\r\n\xE4\0tail", 11) + "\n";
  WriteTextFile("C:\\net.Ctvn", "a much longer first content that must go");
  WriteTextFile("C:\\net.Ctvn", text);  // an existing file is emptied first
  EXPECT_EQ(testing::ReadAll(home_ + "/net.Ctvn"), text);
  EXPECT_EQ(ReadTextFile("C:\\net.Ctvn"), text);
  WriteTextFile("C:\\empty.txt", "");
  EXPECT_EQ(ReadTextFile("C:\\empty.txt"), "");
  EXPECT_EQ(ErrorOf([] { ReadTextFile("C:\\missing.Ctvn"); }), 53);
  EXPECT_EQ(ErrorOf([] { WriteTextFile("C:\\missing\\net.Ctvn", "x"); }), 76);
  std::filesystem::create_directories(home_ + "/folder");
  EXPECT_EQ(ErrorOf([] { ReadTextFile("C:\\folder"); }), 75);
  EXPECT_EQ(ErrorOf([] { WriteTextFile("C:\\folder", "x"); }), 75);
  // A FIFO or a device is refused at once; reading it would wait for a writer.
  ASSERT_EQ(::mkfifo((home_ + "/pipe.Ctvn").c_str(), 0600), 0);
  EXPECT_EQ(ErrorOf([] { ReadTextFile("C:\\pipe.Ctvn"); }), 75);
  EXPECT_EQ(ErrorOf([] { ReadTextFile("/dev/zero"); }), 75);
  SetDriveRoot('C', "");
}

// A whole-file write that fails (a full disk) leaves the old file byte for byte and no
// temporary; a write through a symbolic link replaces the target and keeps the link.
TEST_F(PathsTest, WholeTextFilesAreReplacedOnlyWhenWrittenInFull) {
  SetDriveRoot('C', home_);
  const std::string old_text(10000, 'o');
  WriteTextFile("C:\\net.Ctvn", old_text);
  ::chmod((home_ + "/net.Ctvn").c_str(), 0640);
  FailNextTextWriteAfter(4096);
  EXPECT_EQ(ErrorOf([] { WriteTextFile("C:\\net.Ctvn", std::string(20000, 'n')); }), 61);
  EXPECT_EQ(testing::ReadAll(home_ + "/net.Ctvn"), old_text);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(home_))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("net.Ctvn", 0) == 0; }),
            1);
  WriteTextFile("C:\\net.Ctvn", "new");
  EXPECT_EQ(testing::ReadAll(home_ + "/net.Ctvn"), "new");
  struct stat info {};
  ASSERT_EQ(::stat((home_ + "/net.Ctvn").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's mode is kept

  std::filesystem::create_directories(home_ + "/real");
  testing::WriteAll(home_ + "/real/target.txt", "old");
  std::filesystem::create_symlink("real/target.txt", home_ + "/link.txt");
  WriteTextFile("C:\\link.txt", "through the link");
  EXPECT_TRUE(std::filesystem::is_symlink(home_ + "/link.txt"));
  EXPECT_EQ(testing::ReadAll(home_ + "/real/target.txt"), "through the link");
  SetDriveRoot('C', "");
}

// A file written inside a folder never leaves the folder's root: a dangling link of the file's
// name is replaced, not followed, and a folder reached through a link to outside is refused.
TEST_F(PathsTest, FilesWrittenInsideARootStayThere) {
  const std::string root = home_ + "/drive", outside = home_ + "/outside";
  std::filesystem::create_directories(root + "/Export");
  std::filesystem::create_directories(outside);
  std::filesystem::create_symlink(outside + "/X_D.csv", root + "/Export/X_D.csv");
  WriteTextFileInside(root, root + "/Export", "X_D.csv", "data");
  EXPECT_FALSE(std::filesystem::exists(outside + "/X_D.csv"));
  EXPECT_FALSE(std::filesystem::is_symlink(root + "/Export/X_D.csv"));
  EXPECT_EQ(testing::ReadAll(root + "/Export/X_D.csv"), "data");
  std::filesystem::create_directory_symlink(outside, root + "/Away");
  EXPECT_EQ(ErrorOf([&] { WriteTextFileInside(root, root + "/Away", "X_D.csv", "data"); }), 75);
  EXPECT_FALSE(std::filesystem::exists(outside + "/X_D.csv"));
  EXPECT_EQ(ErrorOf([&] { WriteTextFileInside(root, root + "/Export", "../X_D.csv", "data"); }), 75);
}

}  // namespace
}  // namespace platform::system
