/*
 * Checks a scripting-style file system object, both through its C++ methods and by name through
 * the automation calls. Windows paths such as "C:\Quotes" land under the host folder that
 * DriveRoot('C') gives, which the fixture creates because a drive exists only when its root does.
 * Files and folders made through the object are then examined with host calls on the matching path
 * from OnC. Failures are compared as the error numbers that ErrorOf yields.
 */
#include "platform/system/file_system_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/system/paths.h"
#include "test_support.h"

namespace platform::system {
namespace {

namespace pa = platform::automation;
namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::ReadAll;

class FileSystemObjectTest : public testing::SystemTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the drive root asked for next lies under the home folder
    // it prepares.
    SystemTest::SetUp();
    fs::create_directories(DriveRoot('C'));
  }
  // Takes the part after "C:\" with forward slashes: OnC("Quotes/a.txt") is the host path of
  // "C:\Quotes\a.txt".
  std::string OnC(const std::string& rest) { return DriveRoot('C') + "/" + rest; }
  FileSystemObject fso_;
};

TEST_F(FileSystemObjectTest, CreatedByItsProgIdAndCalledByName) {
  pa::Ref<pa::Object> object = pa::CreateObject("Scripting.FileSystemObject");
  ASSERT_NE(dynamic_cast<FileSystemObject*>(object.get()), nullptr);
  EXPECT_TRUE(pa::CBool(pa::Invoke(*object, "DriveExists", pa::MemberKind::Method, {pa::Variant("c")})));
  pa::Invoke(*object, "CreateFolder", pa::MemberKind::Method, {pa::Variant("C:\\Quotes")});
  EXPECT_TRUE(
      pa::CBool(pa::Invoke(*object, "FolderExists", pa::MemberKind::Method, {pa::Variant("C:\\Quotes\\")})));
  {
    // The inner scope drops the stream reference, which closes the file, so that the read after it
    // sees the complete text.
    pa::Variant stream = pa::Invoke(*object, "CreateTextFile", pa::MemberKind::Method,
                                    {pa::Variant("C:\\Quotes\\a.txt"), pa::Variant(true)});
    pa::Invoke(*stream.AsObject(), "WriteLine", pa::MemberKind::Method, {pa::Variant("x")});
    // Without an argument just the line end is written, which gives the second CR LF in the
    // expected text.
    pa::Invoke(*stream.AsObject(), "WriteLine", pa::MemberKind::Method, {});
  }
  EXPECT_EQ(ReadAll(OnC("Quotes/a.txt")), "x\r\n\r\n");
}

TEST_F(FileSystemObjectTest, DrivesAreLettersWithAnExistingRoot) {
  // A letter of either case may be followed by a colon and one backslash, but by no more: "C:x"
  // fails. "D" is well formed and fails because its root was never made.
  struct Case {
    const char* drive;
    bool exists;
  } cases[] = {{"C", true}, {"c", true},   {"C:", true},       {"C:\\", true}, {"D", false},
               {"", false}, {"CC", false}, {"DExport", false}, {"1", false},   {"C:x", false}};
  for (const Case& c : cases) EXPECT_EQ(fso_.DriveExists(c.drive), c.exists) << c.drive;
}

TEST_F(FileSystemObjectTest, FoldersAreMadeOneAtATimeAndPrivately) {
  EXPECT_FALSE(fso_.FolderExists("C:\\Quotes"));
  // This has to run before Quotes exists: a missing parent gives 76 and is not created along the
  // way.
  EXPECT_EQ(ErrorOf([&] { fso_.CreateFolder("C:\\Quotes\\Export"); }), 76);
  fso_.CreateFolder("C:\\Quotes\\");
  fso_.CreateFolder("C:\\Quotes\\Export");
  EXPECT_TRUE(fso_.FolderExists("C:\\Quotes\\Export\\"));
  struct stat info {};
  ASSERT_EQ(::stat(OnC("Quotes").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ErrorOf([&] { fso_.CreateFolder("C:\\Quotes"); }), 58);
  EXPECT_EQ(ErrorOf([&] { fso_.CreateFolder(""); }), 52);
  // The explicit length of 6 keeps the zero byte inside the name; without it the string would end
  // at "C:\a", an acceptable folder name.
  EXPECT_EQ(ErrorOf([&] { fso_.CreateFolder(std::string("C:\\a\0b", 6)); }), 52);
  EXPECT_FALSE(fso_.FolderExists(""));
}

TEST_F(FileSystemObjectTest, TextFilesEndLinesWithCrLfAndCloseOnRelease) {
  {
    pa::Ref<TextStream> stream = fso_.CreateTextFile("C:\\prices.csv");
    stream->WriteLine("Kurs 12,5 \xE2\x82\xAC");
    stream->WriteLine(std::string(100000, 'x'));
  }
  const std::string text = ReadAll(OnC("prices.csv"));
  // Ten bytes of text, three for the UTF-8 euro sign and two for CR LF make 15; the second line
  // adds 100000 + 2.
  EXPECT_EQ(text.substr(0, 15), "Kurs 12,5 \xE2\x82\xAC\r\n");
  EXPECT_EQ(text.size(), 15u + 100002u);
  struct stat info {};
  ASSERT_EQ(::stat(OnC("prices.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Overwrite replaces the old content; without it an existing file is refused.
  { fso_.CreateTextFile("C:\\prices.csv", true)->WriteLine("new"); }
  EXPECT_EQ(ReadAll(OnC("prices.csv")), "new\r\n");
  EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile("C:\\prices.csv", false); }), 58);
  EXPECT_EQ(ReadAll(OnC("prices.csv")), "new\r\n");
}

TEST_F(FileSystemObjectTest, FailedCreationsRaiseCatchableErrors) {
  fs::create_directories(OnC("folder"));
  EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile("C:\\missing\\a.txt"); }), 76);
  EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile("C:\\folder"); }), 75);
  EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile(""); }), 52);
  EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile("C:\\u.txt", true, true); }), 5);
  fs::permissions(OnC("folder"), fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write despite the missing write permission, so error 70 can be expected from other
  // users alone.
  if (::geteuid() != 0) {
    EXPECT_EQ(ErrorOf([&] { fso_.CreateTextFile("C:\\folder\\a.txt"); }), 70);
  }
  // Write permission comes back so that the folder can be cleaned up later.
  fs::permissions(OnC("folder"), fs::perms::owner_all);
}

}  // namespace
}  // namespace platform::system
