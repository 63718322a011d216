// Helpers of the file layer's tests: a scratch folder, whole-file reads, error capture.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/automation/error.h"
#include "platform/system/testing/test_home.h"

namespace platform::host::files_testing {

// The tests that stop a save or a run with SIGINT, SIGTERM or SIGHUP need those signals to end a
// process: a test program started with them ignored (in the background of a script, where SIGINT
// is ignored) gets their own ends back before anything installs a handler over them.
inline const bool kStopSignalsEndProcesses = [] {
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
  return true;
}();

// The error `f` raised (number and description); number 0 when it raised none.
struct Raised {
  std::int32_t number = 0;
  std::string description;
};
inline Raised ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::automation::Error& e) {
    return {e.Number(), e.Description()};
  }
  return {};
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A scratch folder for the test's files.
class FilesTest : public ::testing::Test {
 protected:
  std::string Dir() const { return home_.Path(); }
  std::string At(const std::string& name) const { return home_.Path() + "/" + name; }

 private:
  platform::system::testing::ScopedTestHome home_{"files"};
};

}  // namespace platform::host::files_testing
