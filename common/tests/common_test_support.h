// Fixture of the common tests: a fresh data folder that is also the current folder (the logs'
// relative names land there), drive C: mapped into it, a fake clock at 12/14/2007 3:05:09 PM,
// a scripted modal driver, and recorders for started processes and event-log entries.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/system/event_log.h"
#include "platform/system/paths.h"
#include "platform/system/shell.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace common::testing {

// Gives the number of the automation error that f throws, or 0 when f returns normally. Other
// exception types pass through to the test.
inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// Like ErrorOf, but returns a copy of the whole error, for tests that look at more than its
// number.
inline std::optional<platform::automation::Error> ErrorRaised(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::automation::Error& e) {
    return e;
  }
  return std::nullopt;
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives the same
// empty string as an empty file.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // text can be read back at once.
  std::ofstream(path, std::ios::binary) << text;
}

// Keeps each request instead of starting a process; a test sets `error` beforehand to choose what
// later launches report.
class Recorder : public platform::system::Launcher {
 public:
  platform::system::LaunchResult Launch(const platform::system::LaunchRequest& request) override {
    requests.push_back(request);
    return {error, 0};
  }
  std::vector<platform::system::LaunchRequest> requests;
  int error = 0;
};

class EventRecorder : public platform::system::EventLogSink {
 public:
  struct Entry {
    platform::system::EventType type;
    std::string source;
    std::string text;
  };
  void Write(platform::system::EventType type, std::string_view source, std::string_view text) override {
    // The views are copied because the caller's text need not outlive the call.
    entries.push_back({type, std::string(source), std::string(text)});
  }
  std::vector<Entry> entries;
};

// 12/14/2007 3:05:09 PM.
inline double SampleNow() {
  // The date is a whole number of days and the time a fraction of one: 15:05:09 adds 54309/86400,
  // about 0.6286.
  return platform::runtime::DateSerial(2007, 12, 14) + platform::runtime::TimeSerial(15, 5, 9);
}

class CommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test_home_.emplace("common").Path();
    // Must be read before the folder changes, since TearDown returns to it.
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(home_);
    platform::system::SetDriveRoot('C', home_);
    clock_ = std::make_shared<platform::runtime::FakeClock>(SampleNow(), 1000);
    platform::runtime::SetClock(clock_);
    // The fixture keeps its own pointer to the recorder, so a test can read the requests after the
    // code under test has run.
    launcher_ = std::make_shared<Recorder>();
    platform::system::SetLauncher(launcher_);
    events_ = std::make_shared<EventRecorder>();
    platform::system::SetEventLogSink(events_);
    platform::automation::Err().Clear();
  }
  void TearDown() override {
    // Comes first, while the fake clock, launcher and event sink are still in place for code that
    // runs as the instances go.
    platform::ui::ReleaseDefaultInstances();
    platform::automation::Err().Clear();
    platform::system::SetEventLogSink(nullptr);
    platform::system::SetLauncher(nullptr);
    platform::runtime::SetClock(nullptr);
    platform::system::SetDriveRoot('C', "");
    // Leaves the data folder before the object that owns it is reset.
    std::filesystem::current_path(saved_cwd_);
    test_home_.reset();
  }

  std::string Home(const std::string& name) const { return home_ + "/" + name; }

  std::optional<platform::system::testing::ScopedTestHome> test_home_;
  std::string home_;
  std::filesystem::path saved_cwd_;
  std::shared_ptr<platform::runtime::FakeClock> clock_;
  std::shared_ptr<Recorder> launcher_;
  std::shared_ptr<EventRecorder> events_;
  platform::ui::ScriptedDriver script_;
  // Must stay declared after script_: members are built in order and destroyed in reverse, so the
  // driver exists for as long as it is in use.
  platform::ui::ScopedModalDriver use_script_{script_};
};

}  // namespace common::testing
