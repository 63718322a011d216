// A fixture that gives each test a fresh data folder and a clean platform state.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/automation/error.h"
#include "platform/runtime/clock.h"
#include "platform/system/event_log.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/shell.h"
#include "platform/system/testing/test_home.h"

namespace platform::system::testing {

// The error number `f` raised, or 0 when it raised none.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  // Only `automation::Error` is caught: any other exception passes through to the test, so it is
  // not mistaken for 0.
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// Binary mode keeps line endings as stored. A file that cannot be opened reads as "", just like an
// empty one.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Replaces earlier content. The temporary stream closes at the end of this statement, so a
  // `ReadAll` that follows sees the text.
  std::ofstream(path, std::ios::binary) << text;
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test_home_.emplace("test").Path();
    clock_ = std::make_shared<runtime::FakeClock>(39430.5, 1000);
    runtime::SetClock(clock_);
    ResetMessageLoop();
  }
  void TearDown() override {
    ResetMessageLoop();
    runtime::SetClock(nullptr);
    // `SetUp` installs no launcher, sink or drive root; these calls drop what a test body set,
    // before the next test runs.
    SetLauncher(nullptr);
    SetEventLogSink(nullptr);
    SetDriveRoot('C', "");
    test_home_.reset();
  }

  // Optional so that its lifetime runs from `SetUp` to `TearDown`, not with the fixture object.
  std::optional<ScopedTestHome> test_home_;
  std::string home_;
  std::shared_ptr<runtime::FakeClock> clock_;
};

}  // namespace platform::system::testing
