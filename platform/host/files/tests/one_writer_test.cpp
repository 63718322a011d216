// One writer per workbook file: a save never replaces a file another program changed since it
// was read, and a workbook open for writing is locked, in the lock-file form other spreadsheet
// programs write and honour.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "../src/lock.h"
#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_locks.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

bool ReadOnly(const Workbook& wb) { return detail::GetWorkbookFile(wb).readOnly; }

class OneWriter : public FilesTest {
 protected:
  void SetUp() override {
    InstallWorkbookFiles(*app);
    Ref<Workbook> made = BuildWorkbook(*app, "A1 = 1\n");
    made->SaveAs(At("book.xlsx"));
    made->Close();
    original = ReadAll(At("book.xlsx"));
  }
  void TearDown() override { SetWorkbookFileLocks(false); }

  Ref<Workbook> Open(bool readOnly = false) {
    Ref<Workbook> wb = detail::OpenWorkbook(*app, At("book.xlsx"), readOnly);
    wb->ActiveSheet()->Range(Variant("A1"))->SetValue(2.0);
    return wb;
  }
  std::string Lock() const { return At(".~lock.book.xlsx#"); }

  Ref<Application> app = Application::Create();
  std::string original;
};

TEST_F(OneWriter, ASaveOverAFileChangedOnDiskIsRefusedAndWritesNothing) {
  const std::string other = ReadAll(At("book.xlsx")) + std::string(16, '\0');
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"rewritten in place", [&] { WriteAll(At("book.xlsx"), other); }},
      {"replaced by another file",
       [&] {
         WriteAll(At("new.xlsx"), other);
         ASSERT_EQ(::rename(At("new.xlsx").c_str(), At("book.xlsx").c_str()), 0);
       }},
      {"touched, same bytes",
       [&] {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, At("book.xlsx").c_str(), times, 0), 0);
       }},
  };
  for (const auto& c : cases) {
    WriteAll(At("book.xlsx"), original);
    Ref<Workbook> wb = Open();
    c.change();
    const std::string changed = ReadAll(At("book.xlsx"));
    const Raised raised = ErrorOf([&] { wb->Save(); });
    EXPECT_EQ(raised.number, 1004) << c.what;
    EXPECT_NE(raised.description.find("changed by another program since it was opened"), std::string::npos)
        << c.what << ": " << raised.description;
    EXPECT_EQ(ReadAll(At("book.xlsx")), changed) << c.what;
    EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"book.xlsx"}) << c.what;
    EXPECT_FALSE(wb->Saved) << c.what;
    wb->Close(false);
  }
}

TEST_F(OneWriter, AWorkbooksOwnSavesFollowEachOtherAndAMissingFileIsWrittenAgain) {
  Ref<Workbook> wb = Open();
  wb->Save();
  wb->ActiveSheet()->Range(Variant("A1"))->SetValue(3.0);
  wb->Save();  // the file is as this workbook last wrote it
  ASSERT_EQ(::unlink(At("book.xlsx").c_str()), 0);
  wb->Save();
  auto other = Application::Create();
  InstallWorkbookFiles(*other);
  EXPECT_EQ(platform::automation::CDbl(
                other->Workbooks()->Open(At("book.xlsx"))->ActiveSheet()->Range(Variant("A1"))->Value()),
            3.0);
}

TEST_F(OneWriter, ALockFileIsMadeAtOpenAndGoesAtClose) {
  SetWorkbookFileLocks(true);
  Ref<Workbook> wb = Open();
  files::LockOwner owner;
  ASSERT_TRUE(files::ParseLock(ReadAll(Lock()), owner)) << ReadAll(Lock());
  EXPECT_EQ(owner.host, HostName());
  // The folder as a file URL: a byte other than a letter, a digit, "-._~" or "/" percent-encoded.
  std::string url = "file://";
  for (const unsigned char c : Dir()) {
    if (std::isalnum(c) || std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      url += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  EXPECT_EQ(owner.profile, url);
  struct stat st {};
  ASSERT_EQ(::stat(Lock().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);  // others read it too, as far as the umask lets them
  EXPECT_FALSE(ReadOnly(*wb));
  wb->Save();
  EXPECT_TRUE(std::filesystem::exists(Lock()));
  // Saved under another name, the workbook leaves the old lock and takes the new file's.
  wb->SaveAs(At("copy.xlsx"));
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{".~lock.copy.xlsx#", "book.xlsx", "copy.xlsx"}));
  wb->Close();
  EXPECT_EQ(Listing(Dir()), (std::vector<std::string>{"book.xlsx", "copy.xlsx"}));
  // Read-only, add-ins, and with locking off: no lock.
  Open(true);
  EXPECT_FALSE(std::filesystem::exists(Lock()));
  app->Workbooks()->Close();
  SetWorkbookFileLocks(false);
  Open();
  EXPECT_FALSE(std::filesystem::exists(Lock()));
}

// Another run holds the workbook: this one opens it read-only, says who holds it since when, and
// does not save into it; once the holder has closed it, it opens for writing again.
TEST_F(OneWriter, AWorkbookAnotherRunHoldsOpensReadOnlyAndIsNotSavedInto) {
  SetWorkbookFileLocks(true);
  int to_parent[2], to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(to_parent[0]);
    ::close(to_child[1]);
    {
      Ref<Workbook> wb = Open();
      (void)!::write(to_parent[1], "o", 1);
      char go = 0;
      (void)!::read(to_child[0], &go, 1);
      wb->Close(false);
    }
    (void)!::write(to_parent[1], "c", 1);
    ::_exit(0);
  }
  ::close(to_parent[1]);
  ::close(to_child[0]);
  char said = 0;
  ASSERT_EQ(::read(to_parent[0], &said, 1), 1);

  Ref<Workbook> wb = Open();
  EXPECT_TRUE(ReadOnly(*wb));
  EXPECT_NE(wb->openNotice.find("'book.xlsx' is locked for editing by "), std::string::npos)
      << wb->openNotice;
  EXPECT_NE(wb->openNotice.find(" since "), std::string::npos) << wb->openNotice;
  EXPECT_NE(wb->openNotice.find("; it is open read-only."), std::string::npos) << wb->openNotice;
  const Raised refused = ErrorOf([&] { wb->Save(); });
  EXPECT_EQ(refused.number, 1004);
  EXPECT_NE(refused.description.find("locked for editing by"), std::string::npos) << refused.description;
  EXPECT_EQ(ReadAll(At("book.xlsx")), original);
  // Nor does a second workbook saved as that file get past the lock.
  auto second = Application::Create();
  InstallWorkbookFiles(*second);
  Ref<Workbook> other = second->Workbooks()->Add();
  const Raised locked = ErrorOf([&] { other->SaveAs(At("book.xlsx")); });
  EXPECT_NE(locked.description.find("locked for editing by"), std::string::npos) << locked.description;
  EXPECT_EQ(ReadAll(At("book.xlsx")), original);
  wb->SaveAs(At("mine.xlsx"));  // under another name it is saved
  EXPECT_FALSE(ReadOnly(*wb));
  wb->Close();

  (void)!::write(to_child[1], "g", 1);
  ASSERT_EQ(::read(to_parent[0], &said, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(Lock()));
  Ref<Workbook> again = Open();
  EXPECT_FALSE(ReadOnly(*again));
  EXPECT_EQ(again->openNotice, "");
  again->Save();
}

// A lock LibreOffice wrote (recorded from its headless build: a user name with "," ";" and "\"
// in it) is honoured, even when its host is this one while its profile folder is there: it
// keeps no advisory lock to tell.
TEST_F(OneWriter, ALibreOfficeLockIsHonoured) {
  SetWorkbookFileLocks(true);
  const std::string recorded = ReadAll(std::string(HOST_FILES_FIXTURES) + "/libreoffice-lock");
  files::LockOwner owner;
  ASSERT_TRUE(files::ParseLock(recorded, owner));
  EXPECT_EQ(owner.userName, "Ann, B; O\\Lee");
  EXPECT_EQ(owner.systemUser, "root");
  EXPECT_EQ(owner.since, "17.12.2026 11:09");
  EXPECT_EQ(owner.profile, "file:///tmp/lo88/profile");
  EXPECT_EQ(files::FormatLock(owner), recorded);  // the form this program writes is that one

  // The recorded host may be this one (the recording was made on a machine named "vm").
  files::LockOwner elsewhere = owner, here = owner;
  elsewhere.host = "lo-host.example";
  here.host = HostName();
  std::filesystem::create_directories(At("lo-profile"));
  here.profile = "file://" + At("lo-profile");
  for (const std::string& text : {files::FormatLock(elsewhere), files::FormatLock(here)}) {
    WriteAll(Lock(), text);
    Ref<Workbook> wb = Open();
    EXPECT_TRUE(ReadOnly(*wb)) << text;
    EXPECT_NE(wb->openNotice.find("'book.xlsx' is locked for editing by Ann, B; O\\Lee (root on "),
              std::string::npos)
        << wb->openNotice;
    EXPECT_NE(wb->openNotice.find(" since 17.12.2026 11:09; it is open read-only."), std::string::npos)
        << wb->openNotice;
    EXPECT_EQ(ErrorOf([&] { wb->Save(); }).number, 1004);
    wb->Close(false);
    EXPECT_EQ(ReadAll(Lock()), text);  // another's lock stays
    EXPECT_EQ(ReadAll(At("book.xlsx")), original);
  }
}

// A lock this program left on this host when its run ended without closing the workbook (no one
// keeps its advisory lock), or one whose holder's data folder is gone, is taken over with a
// line; one of another host never is.
TEST_F(OneWriter, AStaleLockOfThisHostIsTakenOverAndOneOfAnotherHostIsNot) {
  SetWorkbookFileLocks(true);
  files::LockOwner stale = files::ThisOwner();
  stale.since = "01.02.2026 09:30";
  WriteAll(Lock(), files::FormatLock(stale));
  Ref<Workbook> wb = Open();
  EXPECT_FALSE(ReadOnly(*wb));
  EXPECT_NE(wb->openNotice.find("was locked by "), std::string::npos) << wb->openNotice;
  EXPECT_NE(wb->openNotice.find("since 01.02.2026 09:30, whose run has ended; the lock is taken over."),
            std::string::npos)
      << wb->openNotice;
  files::LockOwner now;
  ASSERT_TRUE(files::ParseLock(ReadAll(Lock()), now));
  EXPECT_NE(now.since, stale.since);
  wb->Save();
  wb->Close();
  EXPECT_FALSE(std::filesystem::exists(Lock()));

  // A holder whose data folder is gone (another program's profile, or a run of this one whose
  // folder was removed) holds no run on this host.
  files::LockOwner vanished = stale;
  vanished.profile = "file://" + At("removed-data-folder");
  WriteAll(Lock(), files::FormatLock(vanished));
  wb = Open();
  EXPECT_FALSE(ReadOnly(*wb));
  EXPECT_NE(wb->openNotice.find("whose run has ended; the lock is taken over."), std::string::npos)
      << wb->openNotice;
  wb->Close();
  EXPECT_FALSE(std::filesystem::exists(Lock()));

  stale.host = "elsewhere.example";
  WriteAll(Lock(), files::FormatLock(stale));
  wb = Open();
  EXPECT_TRUE(ReadOnly(*wb));
  EXPECT_NE(wb->openNotice.find(" on elsewhere.example) since 01.02.2026 09:30"), std::string::npos)
      << wb->openNotice;
  wb->Close(false);
  EXPECT_EQ(ReadAll(Lock()), files::FormatLock(stale));
}

// A run that SIGINT or SIGTERM stops with the workbook open leaves no lock behind.
TEST_F(OneWriter, AStoppedRunLeavesNoLock) {
  SetWorkbookFileLocks(true);
  for (const int signal : {SIGINT, SIGTERM}) {
    int to_parent[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(to_parent[0]);
      Ref<Workbook> wb = Open();
      (void)!::write(to_parent[1], "o", 1);
      for (;;) ::pause();
    }
    ::close(to_parent[1]);
    char said = 0;
    ASSERT_EQ(::read(to_parent[0], &said, 1), 1);
    EXPECT_TRUE(std::filesystem::exists(Lock()));
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(to_parent[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"book.xlsx"}) << signal;
  }
}

}  // namespace
}  // namespace platform::host
