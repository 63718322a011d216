// The replay server: the index's mapping, 404 for what it does not name, reply paths kept
// inside the folder.
#include "replay/replay.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, in which it writes an index and reply files before
// starting a server or calling ReadIndex.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("MARKETBOOK_HOME");
    // The test's name is part of the path, so tests running side by side under the same home do
    // not share files.
    folder_ = fs::path(home ? home : fs::temp_directory_path().string()) /
              ("replay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that never reached TearDown may have left.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "pages");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const fs::path& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns. Binary mode keeps the bytes as given.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  fs::path folder_;
};

TEST_F(ReplayTest, ServesTheFileTheIndexNamesForPathAndQueryAnd404ForTheRest) {
  Write("pages/options.html", "<html>options</html>");
  Write("chart.txt", "chart page");
  // Covers a comment, a blank line, runs of spaces between words, a method in lower case and a
  // content type that overrides the one from the extension.
  Write("replies.txt",
        "# recorded replies\n"
        "\n"
        "GET /options/?s=NYMEX_CL  pages/options.html\n"
        "get /chart/?s=NYMEX_CL    chart.txt  text/html\n");
  std::vector<std::string> logged;
  // The callback runs on a server thread. Handle logs before it fills in the response, so a miss
  // is in the vector by the time the client has its 404.
  replay::Server server(replay::ReadIndex(folder_), [&](const std::string& line) { logged.push_back(line); });
  const int port = server.Bind(0);
  // Listen blocks, hence the thread. The loop after it waits until the server really runs, so that
  // the later Stop has something to end.
  std::thread serving([&] { server.Listen(); });
  while (!server.IsRunning()) std::this_thread::yield();

  httplib::Client client("127.0.0.1", port);
  auto options = client.Get("/options/?s=NYMEX_CL");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 200);
  EXPECT_EQ(options->body, "<html>options</html>");
  // This index line names no type, so text/html comes from the .html extension.
  EXPECT_EQ(options->get_header_value("Content-Type"), "text/html");
  auto chart = client.Get("/chart/?s=NYMEX_CL");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->body, "chart page");
  EXPECT_EQ(chart->get_header_value("Content-Type"), "text/html");  // as the index says
  // Another query, no query, another method: not recorded.
  for (const char* target : {"/options/?s=NYMEX_NG", "/options/"}) {
    auto missing = client.Get(target);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << target;
  }
  // The target is recorded, but only under GET, so the key "POST /options/?s=NYMEX_CL" finds
  // nothing.
  auto posted = client.Post("/options/?s=NYMEX_CL", "", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 404);
  // The whole list is compared: it proves the order of the misses and also that the two recorded
  // requests logged nothing.
  EXPECT_EQ(logged, (std::vector<std::string>{"404 GET /options/?s=NYMEX_NG", "404 GET /options/",
                                              "404 POST /options/?s=NYMEX_CL"}));
  server.Stop();
  serving.join();
}

// A web page's form post carries its whole form state, often beyond 8192 bytes.
// With --log the requests not in the index go to that file, and nothing to the terminal.
TEST_F(ReplayTest, MissesGoToTheLogFile) {
  Write("page.html", "x");
  Write("replies.txt", "GET /ok page.html\n");
  const std::string portFile = (folder_ / "port").string(), log = (folder_ / "replay.log").string();
  // Temporary files stand in for the terminal, so the test can measure afterwards what Main wrote.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = -1;
  // Main blocks the stop signals in the thread that calls it and then waits there, so it gets a
  // thread of its own and the test's thread keeps its mask.
  std::thread run([&] {
    status = replay::Main({"--port-file", portFile, "--log", log, folder_.string()}, out, err);
  });
  int port = 0;
  // Tries for about 5 seconds, 500 times 10 ms. Until the file exists the read fails and port
  // stays 0; once it exists it holds the whole number, because it is renamed into place.
  for (int i = 0; i < 500 && !port; ++i) {
    std::ifstream in(portFile);
    if (!(in >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!port) {
    // The server stops on SIGTERM as it does when run on its own.
    pthread_kill(run.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    run.join();
    // Main has returned, so its error text is complete; reading from the start puts the reason
    // into the failure message.
    std::rewind(err);
    char text[512] = {};
    ADD_FAILURE() << "no port; " << std::fgets(text, sizeof text, err);
    return;
  }
  httplib::Client client("127.0.0.1", port);
  auto missing = client.Get("/elsewhere");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  // Aimed at Main's thread, because a signal to the whole process could reach a thread that does
  // not block it and end the test program. If Main is not yet in sigwait, the signal waits for it.
  pthread_kill(run.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  run.join();
  EXPECT_EQ(status, 0);
  // The position at the end equals the number of bytes written, so 0 means the miss left nothing
  // on err.
  std::fseek(err, 0, SEEK_END);
  EXPECT_EQ(std::ftell(err), 0);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  // Main adds the program's name in front; the rest is the text Handle passes to the log.
  EXPECT_EQ(line, "marketbook-replay: 404 GET /elsewhere");
  std::fclose(out);
  std::fclose(err);
}

TEST_F(ReplayTest, ServesAPostedFormOfAnyLength) {
  Write("table.dat", "quote table");
  Write("replies.txt", "POST /quote.aspx  table.dat  application/x-unknown\n");
  // A null callback becomes an empty std::function, which Handle checks before calling.
  replay::Server server(replay::ReadIndex(folder_), nullptr);
  const int port = server.Bind(0);
  std::thread serving([&] { server.Listen(); });
  while (!server.IsRunning()) std::this_thread::yield();
  httplib::Client client("127.0.0.1", port);
  // With the 6 characters of "state=" the bodies are 16, 9006 and 200006 bytes, one below the
  // library's limit of 8192 for forms and two above it.
  for (const std::size_t length : {std::size_t{10}, std::size_t{9000}, std::size_t{200000}}) {
    auto posted =
        client.Post("/quote.aspx", "state=" + std::string(length, 'A'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted) << length;
    EXPECT_EQ(posted->status, 200) << length;
    EXPECT_EQ(posted->body, "quote table") << length;
  }
  server.Stop();
  serving.join();
}

TEST_F(ReplayTest, RefusesIndexLinesItCannotServe) {
  Write("page.html", "x");
  // The file outside really exists, so the first two cases can fail only through the path check
  // and not because nothing is there.
  fs::create_directories(folder_.parent_path() / "outside");
  std::ofstream(folder_.parent_path() / "outside" / "secret.txt") << "secret";
  struct Case {
    const char* line;
    const char* message;
  };
  // The cases cover paths that leave the folder, files that cannot be read, and lines with too
  // few, misplaced or repeated words.
  for (const Case& c : std::vector<Case>{
           {"GET /a ../outside/secret.txt", "is not inside the folder"},
           {"GET /a pages/../../outside/secret.txt", "is not inside the folder"},
           {"GET /a /etc/passwd", "is not inside the folder"},
           {"GET /a missing.html", "cannot read the reply file missing.html"},
           {"GET /a pages", "cannot read the reply file pages"},
           {"GET /a", "expected METHOD TARGET FILE"},
           {"GET a page.html", "the target must start with /"},
           {"GET /a page.html text/html nonsense", "expected METHOD TARGET FILE"},
           {"GET /a page.html auth=nocolon", "expected METHOD TARGET FILE"},
           {"GET /a page.html auth=a:b auth=c:d", "expected METHOD TARGET FILE"},
       }) {
    Write("replies.txt", std::string("GET /ok page.html\n") + c.line + "\n");
    try {
      replay::ReadIndex(folder_);
      // Reached only when ReadIndex did not throw, so a line accepted by mistake fails the test.
      ADD_FAILURE() << c.line << ": accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("replies.txt:2: "), std::string::npos) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
  fs::remove_all(folder_.parent_path() / "outside");
}

// A reply behind an account: the challenge first, the page only with the right credentials.
TEST_F(ReplayTest, ARecordedAccountIsAskedForWithTheBasicChallenge) {
  Write("quote.txt", "IBM,101.25");
  // The same file is served twice, once with an account and once without, so the credentials
  // belong to the index line and not to the file.
  Write("replies.txt", "GET /q?t=IBM quote.txt auth=demo:s3cret\nGET /open quote.txt text/csv\n");
  replay::Server server(replay::ReadIndex(folder_), {});
  const int port = server.Bind(0);
  std::thread serving([&] { server.Listen(); });
  while (!server.IsRunning()) std::this_thread::yield();

  httplib::Client client("127.0.0.1", port);
  auto challenged = client.Get("/q?t=IBM");
  ASSERT_TRUE(challenged);
  EXPECT_EQ(challenged->status, 401);
  EXPECT_EQ(challenged->get_header_value("WWW-Authenticate"), "Basic realm=\"replay\"");
  // The user is right and the password wrong: the server compares the two as one encoded text, so
  // this gets the challenge again.
  client.set_basic_auth("demo", "wrong");
  EXPECT_EQ(client.Get("/q?t=IBM")->status, 401);
  client.set_basic_auth("demo", "s3cret");
  auto quote = client.Get("/q?t=IBM");
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->status, 200);
  EXPECT_EQ(quote->body, "IBM,101.25");
  // The auth= word stands where a content type could, and must not be taken for one; the type
  // still comes from .txt.
  EXPECT_EQ(quote->get_header_value("Content-Type"), "text/plain");
  // A new client, because the first one keeps sending its credentials.
  httplib::Client anonymous("127.0.0.1", port);
  EXPECT_EQ(anonymous.Get("/open")->status, 200);  // lines without an account stay open
  server.Stop();
  serving.join();
}

}  // namespace
