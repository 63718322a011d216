// Whole runs of the marketbook program as a user starts them: two runs on one workbook, how a run
// ends when a step fails with an add-in's window still open, what a request that fails beside
// others that answer leaves in the workbook and on stderr, and the exit status of each kind of
// run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_locks.h"
#include "platform/net/testing/fixture_server.h"
#include "platform/system/paths.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): not every C library declares it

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
    if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) == 0)
      waitpid(child, &run.status, 0);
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
const std::string kPositions = std::string(MARKETBOOK_BUILD_DIR) + "/samples/portfolio-positions.xlsx";

// The demo's recorded replies (samples/replies/replies.txt), served by path and query; any other
// request gets a 404 page, as from a service that knows no such symbol.
void ServeRecordedReplies(platform::net::testing::FixtureServer& server) {
  const std::string replies = kSamples + "replies/";
  std::istringstream index(Contents(replies + "replies.txt"));
  for (std::string line; std::getline(index, line);) {
    std::istringstream words(line);
    std::string method, target, file, type;
    if (!(words >> method >> target >> file) || method[0] == '#') continue;
    words >> type;
    if (line.find(" auth=") != std::string::npos) continue;
    platform::net::testing::FixtureReply reply;
    reply.body = Contents(replies + file);
    if (!type.empty()) reply.content_type = type;
    server.Serve(target, std::move(reply));
  }
}

// The steps that point every download library host at `host`.
std::vector<std::string> HostsAt(const std::string& host) {
  std::vector<std::string> args;
  for (const char* value : {"InoQuoteHost", "YahooQuoteHost", "YahooHistoryHost", "CboeHost"})
    args.insert(args.end(),
                {"-e", std::string("regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' ") + value + " " + host});
  return args;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One purchase through the deal dialog: 100 MSFT in the group Tech.
const char* kBuy =
    "text DTPDate 6/1/2023\ntext DTPTime \"10:00:00 AM\"\ntext cmbGroupName Tech\ntext cmbTikker MSFT\n"
    "text txtNumber 100\ntext txtPrice 25\ntext txtCommission 9.95\npress cmdBuy\n";

// Another run holds the portfolio workbook open for writing: this run books a buy and its save is
// refused, saying who holds the workbook; once the other has closed it, the buy is booked and
// saved, and the journal holds it.
TEST_F(Runs, TwoRunsOnOneWorkbookLoseNoDeal) {
  const std::string book = (folder_ / "portfolio.xlsx").string();
  ASSERT_TRUE(Marketbook({"--dialogs", kSamples + "portfolio.dialogs", "--steps",
                          kSamples + "portfolio.steps", "-e", "saveas \"" + book + "\""})
                  .Exited(0));
  const std::string buy = Write("buy.dialogs", kBuy);
  const std::vector<std::string> booking = {
      "--dialogs", buy,           "-e", "open \"" + book + "\"",      "-e", "addin Holdivo.xla",
      "-e",        "activate P1", "-e", "create pf Hdvo4.CPortfolio", "-e", "call pf Buy",
      "-e",        "save"};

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
      {"the portfolio deal dialog",
       {"-e", "open \"" + positions + "\"", "--steps", kSamples + "portfolio-deal-dialog.steps"}},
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

// The sample portfolio's MSFT rows renamed to ZZZZ, a ticker the quote service does not know,
// beside AAPL and BAC, which it does: ZZZZ's rows get the note "Error: " and the cause and keep
// their price, stderr names ZZZZ once, the two others are priced, and the run succeeds.
TEST_F(Runs, AnUnknownTickerAmongAnsweredOnesIsToldInItsRowAndOnStderr) {
  platform::net::testing::FixtureServer server;
  ServeRecordedReplies(server);
  ASSERT_TRUE(Marketbook(HostsAt(server.HostWithPort())).Exited(0));
  const std::string zzzz = "marketbook: the download for ZZZZ from http://" + server.HostWithPort();
  const std::vector<std::string> portfolio = {"--today", "2024-06-28",
                                              "-e",      "open \"" + kPositions + "\"",
                                              "-e",      "addin Holdivo.xla",
                                              "-e",      "set P1!B16:B18 ZZZZ",
                                              "-e",      "set P1!Q7:Q8 YAHOOREALTIME",
                                              "-e",      "set P1!Q14:Q18 YAHOOREALTIME",
                                              "-e",      "create pf Hdvo4.CPortfolio"};

  // Hand check: quote_AAPL.csv and quote_BAC.csv give 210.62 and 39.77 on 6/28/2024 at 4:00pm;
  // ZZZZ's price cells (column L) were empty before and stay so, and each of its tranches is
  // valued at its cost (K equals M).
  std::vector<std::string> prices = portfolio;
  prices.insert(prices.end(), {"-e", "call pf UpdateAllPortfolio", "-e", "print P1!B7:P7", "-e",
                               "print P1!B14:P14", "-e", "print P1!K16:P18"});
  const RunOutcome priced = Marketbook(prices);
  ASSERT_TRUE(priced.Exited(0)) << priced.err;
  const std::vector<std::string> out = Lines(priced.out);
  ASSERT_EQ(out.size(), 6u) << priced.out;
  EXPECT_NE(out[1].find("BAC"), std::string::npos) << out[1];
  EXPECT_NE(out[1].find(" 39.77 "), std::string::npos) << out[1];
  EXPECT_NE(out[1].find("6/28/2024 16:00"), std::string::npos) << out[1];
  EXPECT_NE(out[2].find(" 210.62 "), std::string::npos) << out[2];
  for (std::size_t row = 3; row < 6; ++row) {
    std::istringstream cells(out[row]);
    std::string cost, value;
    cells >> cost >> value;
    EXPECT_EQ(cost, value) << out[row];  // no price: at cost
    EXPECT_NE(out[row].find("Error: no such symbol (HTTP 404)"), std::string::npos) << out[row];
  }
  std::vector<std::string> err = Lines(priced.err);
  EXPECT_EQ(
      std::count_if(err.begin(), err.end(), [](const std::string& l) { return l.find("ZZZZ") != l.npos; }), 1)
      << priced.err;
  EXPECT_NE(priced.err.find(zzzz + "/d/quotes.csv failed with HTTP status 404\n"), std::string::npos)
      << priced.err;
  EXPECT_EQ(priced.err.find("?s="), std::string::npos) << priced.err;  // the query stays unshown

  // The dividends: a dividend row has no outcome cell, so only stderr names ZZZZ; the others are
  // booked (BAC 2, JPM 1, AAPL 2: five, and message 56 says so).
  const std::string choose =
      Write("dividends.dialogs", "choose cmbDivedend YAHOODIVIDENDS\npress cmdOK\nanswer ok\n");
  std::vector<std::string> dividends = {"--dialogs", choose};
  dividends.insert(dividends.end(), portfolio.begin(), portfolio.end());
  dividends.insert(dividends.end(), {"-e", "call pf UpdateAllDividends"});
  const RunOutcome booked = Marketbook(dividends);
  ASSERT_TRUE(booked.Exited(0)) << booked.err;
  EXPECT_NE(booked.err.find("were booked: 5 dividend(s)"), std::string::npos) << booked.err;
  err = Lines(booked.err);
  EXPECT_EQ(
      std::count_if(err.begin(), err.end(), [](const std::string& l) { return l.find("ZZZZ") != l.npos; }), 1)
      << booked.err;
  EXPECT_NE(booked.err.find(zzzz + "/table.csv failed with HTTP status 404\n"), std::string::npos)
      << booked.err;

  // A batch run: the row of ZZZZ says why in its status, IBM's and INTC's are Ok.
  const RunOutcome batch = Marketbook(
      {"-e", "addin Massivon.xla", "-e",
       "open \"" + std::string(MARKETBOOK_BUILD_DIR) + "/samples/batchquotes-project.xlsx\" readonly", "-e",
       "set \"'Massivon Settings'!A4\" ZZZZ", "-e", "create m Massivo.CMassivo", "-e", "call m RefreshData",
       "-e", "print \"'Massivon Settings'!K3:K5\""});
  ASSERT_TRUE(batch.Exited(0)) << batch.err;
  const std::vector<std::string> status = Lines(batch.out);
  ASSERT_EQ(status.size(), 4u) << batch.out;
  EXPECT_NE(status[1].find(" Ok "), std::string::npos) << status[1];
  EXPECT_NE(status[2].find(" Error: no such symbol (HTTP 404)"), std::string::npos) << status[2];
  EXPECT_NE(status[3].find(" Ok "), std::string::npos) << status[3];
  EXPECT_EQ(Lines(batch.err), std::vector<std::string>{zzzz + "/table.csv failed with HTTP status 404"});
}

// A script can trust the exit status: a command the add-in refused, or whose every download
// failed, fails its step (1) and nothing after it runs, the save included; a good deal is 0.
TEST_F(Runs, TheExitStatusSaysWhetherEachStepDidItsWork) {
  const std::string closed =
      "127.0.0.1:" + std::to_string(platform::net::testing::FixtureServer::ClosedPort());
  const auto deal = [](const std::string& price) {
    return "text DTPDate 6/1/2023\ntext DTPTime \"10:00:00 AM\"\ntext cmbGroupName Tech\ntext cmbTikker "
           "MSFT\n"
           "text txtNumber 100\ntext txtPrice " +
           price + "\ntext txtCommission 9.95\npress cmdBuy\nanswer ok\n";
  };
  const struct {
    const char* what;
    std::string dialogs;
    std::vector<std::string> steps;
    int status;
    std::string says;
  } cases[] = {
      // The price is refused (a message box the script answers) and the dialog stays open with no
      // action left for it.
      {"a deal with a bad price",
       deal("abc"),
       {"-e", "call pf Buy"},
       1,
       "marketbook: step 5 (call pf Buy): Hdvo4 reported an error: No scripted action left for the form "
       "frmBuy"},
      {"an existing portfolio name",
       "text txtPortfolioName P1\ntext txtOpenBalance 10000\npress cmdCreate\nanswer ok\n",
       {"-e", "call pf ShowCreatePortfolio"},
       1,
       "marketbook: step 5 (call pf ShowCreatePortfolio): Hdvo4 reported an error: No scripted action left "
       "for the "
       "form frmCreate"},
      {"an oversell",
       "text DTPDate 6/2/2023\ntext DTPTime \"11:00:00 AM\"\nchoose cmbGroupNameL Tech\nchoose cmbTikkerL "
       "MSFT\n"
       "text txtNumber 500\ntext txtPrice 56\npress cmdBuy\n",
       {"-e", "call pf Sell"},
       1,
       "marketbook: step 5 (call pf Sell): dialog script line 7 (press cmdBuy): "},
      {"a run whose downloads all fail",
       "",
       {"-e", "regset 'HKCU\\SOFTWARE\\Wemmo\\Wmvo' YahooQuoteHost " + closed, "-e",
        "set P1!Q14:Q18 YAHOOREALTIME", "-e", "call pf UpdateAllPortfolio"},
       1,
       "(call pf UpdateAllPortfolio): every one of its downloads failed"},
      {"a good deal", deal("25"), {"-e", "call pf Buy"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path saved = folder_ / "saved.xlsx";
    fs::remove(saved);
    std::vector<std::string> args = {"--dialogs", Write("case.dialogs", c.dialogs),
                                     "-e",        "open \"" + kPositions + "\" readonly",
                                     "-e",        "addin Holdivo.xla",
                                     "-e",        "activate P1",
                                     "-e",        "create pf Hdvo4.CPortfolio"};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    args.insert(args.end(), {"-e", "saveas \"" + saved.string() + "\""});
    const RunOutcome run = Marketbook(args);
    EXPECT_TRUE(run.Exited(c.status)) << run.status << "\n" << run.err;
    EXPECT_EQ(fs::exists(saved), c.status == 0) << run.err;
    if (!c.says.empty()) EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
