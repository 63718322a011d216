// Whole runs of the marketbook program as a user starts them: two runs on one workbook, and how
// a run ends when a step fails with an add-in's window still open.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_locks.h"
#include "platform/system/paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunOutcome {
  int status = -1;  // the wait status
  std::string out, err;
  bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(platform::system::DataFolder()) / "runs";
    fs::create_directories(folder_);
    ASSERT_TRUE(Marketbook({"register"}).Exited(0));
  }

  // The program in a process of its own, so that its end (the libraries' exit included) is seen.
  RunOutcome Marketbook(std::vector<std::string> args) {
    args.insert(args.begin(), {std::string(MARKETBOOK_BUILD_DIR) + "/tools/marketbook/marketbook", "--addins",
                               std::string(MARKETBOOK_BUILD_DIR) + "/addins"});
    const fs::path out = folder_ / "out.txt", err = folder_ / "err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunOutcome run;
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0) waitpid(child, &run.status, 0);
    posix_spawn_file_actions_destroy(&files);
    run.out = Contents(out);
    run.err = Contents(err);
    return run;
  }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  fs::path folder_;
};

const std::string kSamples = std::string(MARKETBOOK_SOURCE_DIR) + "/samples/";

// One purchase through the deal dialog: 100 MSFT in the group Tech.
const char* kBuy =
    "text DTPDate 6/1/2023\ntext DTPTime \"10:00:00 AM\"\ntext cmbGroupName Tech\ntext cmbTikker MSFT\n"
    "text txtNumber 100\ntext txtPrice 25\ntext txtCommission 9.95\npress cmdBuy\n";

// Another run holds the portfolio workbook open for writing: this run books a buy and its save is
// refused, saying who holds the workbook; once the other has closed it, the buy is booked and
// saved, and the journal holds it.
TEST_F(Runs, TwoRunsOnOneWorkbookLoseNoDeal) {
  const std::string book = (folder_ / "portfolio.xlsx").string();
  ASSERT_TRUE(Marketbook({"--dialogs", kSamples + "portfolio.dialogs", "--steps", kSamples + "portfolio.steps",
                          "-e", "saveas \"" + book + "\""})
                  .Exited(0));
  const std::string buy = Write("buy.dialogs", kBuy);
  const std::vector<std::string> booking = {"--dialogs", buy,       "-e", "open \"" + book + "\"", "-e",
                                            "addin Holdivo.xla",   "-e", "activate P1",          "-e",
                                            "create pf Hdvo4.CPortfolio", "-e", "call pf Buy",   "-e", "save"};

  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(to_parent[0]);
    close(to_child[1]);
    {
      platform::host::SetWorkbookFileLocks(true);
      auto app = platform::host::Application::Create(false);
      platform::host::InstallWorkbookFiles(*app);
      auto wb = app->Workbooks()->Open(book);
      (void)!write(to_parent[1], "o", 1);
      char go = 0;
      (void)!read(to_child[0], &go, 1);
      wb->Close(false);
    }
    _exit(0);
  }
  close(to_parent[1]);
  close(to_child[0]);
  char said = 0;
  ASSERT_EQ(read(to_parent[0], &said, 1), 1);
  const std::string before = Contents(book);
  const RunOutcome refused = Marketbook(booking);
  EXPECT_TRUE(refused.Exited(1)) << refused.status << refused.err;
  EXPECT_NE(refused.err.find("marketbook: 'portfolio.xlsx' is locked for editing by "), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("Cannot save '" + book + "': it is locked for editing by "), std::string::npos)
      << refused.err;
  EXPECT_EQ(Contents(book), before);
  (void)!write(to_child[1], "g", 1);
  int status = 0;
  waitpid(holder, &status, 0);
  close(to_parent[0]);
  close(to_child[1]);

  const RunOutcome booked = Marketbook(booking);
  ASSERT_TRUE(booked.Exited(0)) << booked.err;
  EXPECT_EQ(booked.err.find("locked"), std::string::npos) << booked.err;
  const RunOutcome journal = Marketbook({"-e", "open \"" + book + "\"", "-e", "print P1_Transactions!A1:I3"});
  ASSERT_TRUE(journal.Exited(0)) << journal.err;
  EXPECT_NE(journal.out.find("MSFT"), std::string::npos) << journal.out;
  EXPECT_FALSE(fs::exists(folder_ / ".~lock.portfolio.xlsx#"));
}

// A step that fails while an add-in's main window is open (its dialog script answers a control
// the window does not have, or the next step names no sheet) ends the run with status 1, the
// libraries going in good order.
TEST_F(Runs, AFailedStepWithAnAddinsWindowOpenEndsWithStatusOne) {
  const std::string bad = Write("bad.dialogs", "choose NoSuchControl X\n");
  const std::string positions = std::string(MARKETBOOK_BUILD_DIR) + "/samples/portfolio-positions.xlsx";
  const struct {
    const char* what;
    std::vector<std::string> steps;
  } cases[] = {
      {"the batch-quotes record editor", {"--steps", kSamples + "massivon-editor.steps"}},
      {"the option-chain record editor", {"--steps", kSamples + "strikivo-editor.steps"}},
      {"the portfolio deal dialog", {"-e", "open \"" + positions + "\"", "--steps", kSamples + "portfolio-deal-dialog.steps"}},
      {"the clustering window", {"--steps", kSamples + "clustering-dialog.steps"}},
      {"the prediction window", {"--steps", kSamples + "prediction-dialog.steps"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--dialogs", bad};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    // Where the window's own step went on (its library trapped the error), this one fails.
    args.insert(args.end(), {"-e", "print Nosuch!A1"});
    const RunOutcome run = Marketbook(args);
    EXPECT_TRUE(run.Exited(1)) << c.what << ": " << run.status << "\n" << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << c.what << ": " << run.err;
  }
}

}  // namespace
