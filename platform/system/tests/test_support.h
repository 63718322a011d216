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

namespace platform::system::testing {

// The error number `f` raised, or 0 when it raised none.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("MARKETBOOK_HOME");
    const std::string parent = base && *base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = parent + "/test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    if (base) savedHome_ = base;
    setenv("MARKETBOOK_HOME", home_.c_str(), 1);
    clock_ = std::make_shared<runtime::FakeClock>(39430.5, 1000);
    runtime::SetClock(clock_);
    ResetMessageLoop();
  }
  void TearDown() override {
    ResetMessageLoop();
    runtime::SetClock(nullptr);
    SetLauncher(nullptr);
    SetEventLogSink(nullptr);
    SetDriveRoot('C', "");
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
    if (savedHome_) setenv("MARKETBOOK_HOME", savedHome_->c_str(), 1);
    else unsetenv("MARKETBOOK_HOME");
  }

  std::string home_;
  std::optional<std::string> savedHome_;
  std::shared_ptr<runtime::FakeClock> clock_;
};

}  // namespace platform::system::testing
