// A save that SIGINT or SIGTERM stops leaves the workbook's file old or new and nothing beside it;
// a temporary that an earlier process left (killed outright) goes with the next save.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "../src/lock.h"
#include "files_test_support.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/system/save_temporary.h"

namespace platform::host {
namespace {

using namespace files_testing;
using platform::automation::Variant;

class InterruptedSave : public FilesTest {
 protected:
  void SetUp() override {
    InstallWorkbookFiles(*app);
    wb = BuildWorkbook(*app, "A1 = old\nB1:D50 = 12345.678\n");
    wb->SaveAs(At("book.xlsx"));
    old_file = ReadAll(At("book.xlsx"));
    wb->ActiveSheet()->Range(Variant("A1"))->SetValue(std::string("new"));
  }

  // Runs a save of the changed workbook in a child, which says "s" on the pipe when it starts
  // and "d" when it is done and then waits to be stopped; `stop` decides when the signal goes.
  // The child's wait status.
  template <typename Stop>
  int SaveInChild(int signal, Stop stop) {
    int to_parent[2];
    EXPECT_EQ(::pipe(to_parent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(to_parent[0]);
      // The file as it is now is the one this save replaces (the rounds put the old one back).
      detail::GetWorkbookFile(*wb).hold->state = files::StateOf(At("book.xlsx"));
      (void)!::write(to_parent[1], "s", 1);
      try {
        wb->Save();
      } catch (...) {
        ::_exit(3);
      }
      (void)!::write(to_parent[1], "d", 1);
      for (;;) ::pause();
    }
    ::close(to_parent[1]);
    char said = 0;
    EXPECT_EQ(::read(to_parent[0], &said, 1), 1);
    stop(to_parent[0]);
    ::kill(child, signal);
    ::close(to_parent[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  // The first cell of the file: "old" or "new" when the file is whole.
  std::string FirstCell() {
    auto other = Application::Create();
    InstallWorkbookFiles(*other);
    auto book = other->Workbooks()->Open(At("book.xlsx"));
    return platform::automation::CStr(book->ActiveSheet()->Range(Variant("A1"))->Value());
  }

  Ref<Application> app = Application::Create();
  Ref<Workbook> wb;
  std::string old_file;
};

TEST_F(InterruptedSave, AHundredSignalsAtRandomPointsLeaveTheFileOldOrNewAndNoTemporary) {
  // How long one save takes here, so that the signals land all over it: the longest of three, as
  // a busy machine makes single saves slow or fast.
  std::chrono::steady_clock::duration save_time{};
  for (int i = 0; i < 3; ++i) {
    const int finished = SaveInChild(SIGTERM, [&](int from_child) {
      const auto start = std::chrono::steady_clock::now();
      char done = 0;
      ASSERT_EQ(::read(from_child, &done, 1), 1);
      save_time = std::max(save_time, std::chrono::steady_clock::now() - start);
    });
    ASSERT_TRUE(WIFSIGNALED(finished) && WTERMSIG(finished) == SIGTERM) << finished;
    ASSERT_EQ(FirstCell(), "new");
    WriteAll(At("book.xlsx"), old_file);
  }

  std::mt19937 random(88);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(save_time).count() + 1;
  std::uniform_int_distribution<long long> delay(0, span);
  int old_files = 0, new_files = 0;
  // One round: a signal `at` after the save began; the file must be whole and alone.
  const auto round = [&](int i, std::chrono::microseconds at) {
    const int signal = i % 4 == 3 ? SIGTERM : SIGINT;
    const int status = SaveInChild(signal, [&](int) { std::this_thread::sleep_for(at); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "round " << i << ": " << status;
    ASSERT_EQ(Listing(Dir()), std::vector<std::string>{"book.xlsx"}) << "round " << i;
    const std::string first = ReadAll(At("book.xlsx")) == old_file ? "old" : FirstCell();
    ASSERT_TRUE(first == "old" || first == "new") << "round " << i << ": " << first;
    (first == "old" ? old_files : new_files)++;
    if (first == "new") WriteAll(At("book.xlsx"), old_file);  // back to the old file for the next round
  };
  // A random point of the save: the signal is the thing under test, so its moment is drawn.
  for (int i = 0; i < 100; ++i) {
    round(i, std::chrono::microseconds(delay(random)));
    if (HasFatalFailure()) return;
  }
  // Both ends are met: a signal at once leaves the old file, one well after the save's time the
  // new. Rounds at the ends are added only when the drawn ones missed one (a machine so busy
  // that a save took far more or less than measured).
  for (int i = 100; i < 150 && old_files == 0; ++i) {
    round(i, std::chrono::microseconds(0));
    if (HasFatalFailure()) return;
  }
  for (int i = 150; i < 200 && new_files == 0; ++i) {
    round(i, std::chrono::microseconds(4 * span + (i - 150) * span));
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(old_files, 0);
  EXPECT_GT(new_files, 0);
}

TEST_F(InterruptedSave, ATemporaryAKilledProcessLeftGoesWithTheNextSave) {
  // Killed outright in the middle of its save (its temporary made and locked), a process can
  // remove nothing itself.
  int to_parent[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(to_parent[0]);
    std::string temp;
    if (platform::system::CreateSaveTemporary(Dir() + "/.book.xlsx.", temp) < 0) ::_exit(3);
    (void)!::write(to_parent[1], "s", 1);
    for (;;) ::pause();
  }
  ::close(to_parent[1]);
  char said = 0;
  ASSERT_EQ(::read(to_parent[0], &said, 1), 1);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(to_parent[0]);
  ASSERT_EQ(Listing(Dir()).size(), 2u);
  wb->Save();
  EXPECT_EQ(Listing(Dir()), std::vector<std::string>{"book.xlsx"});
}

}  // namespace
}  // namespace platform::host
