// What the project add-ins' run tests set up around a project: the download library's services
// pointed at a loopback fixture server through its registry settings, and a fake clock with a
// fresh message loop for the runs that wait on timers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/runtime/clock.h"
#include "platform/system/message_loop.h"
#include "platform/system/registry.h"

namespace common::testing {

// The download library reads the host of a service from its registry key ("YahooHistoryHost",
// "CboeHost", ...); `host` is "127.0.0.1:port".
inline void SetDownloadHost(const char* name, const std::string& host) {
  namespace ps = platform::system;
  ps::HKEY key = 0;
  ASSERT_EQ(ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key),
            ps::ERROR_SUCCESS);
  ASSERT_EQ(ps::RegWriteString(key, name, host, ps::REG_SZ), ps::ERROR_SUCCESS);
  ps::RegCloseKey(key);
}

// The download library's settings gone again, the vendor's whole key with them.
inline void ClearDownloadHosts() {
  platform::system::RegDeleteTree(platform::system::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo");
}

// A fixture member: while it lives the clock is a fake one from `start` (a date) and the
// message loop a fresh one; made before the fixture's SetUp and gone after its TearDown, it
// leaves the system clock and a fresh loop behind.
class FakeTime {
 public:
  explicit FakeTime(double start) : clock_(std::make_shared<platform::runtime::FakeClock>(start)) {
    platform::runtime::SetClock(clock_);
    platform::system::ResetMessageLoop();
  }
  ~FakeTime() {
    platform::system::ResetMessageLoop();
    platform::runtime::SetClock(nullptr);
  }
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;

  platform::runtime::FakeClock* operator->() const { return clock_.get(); }

 private:
  std::shared_ptr<platform::runtime::FakeClock> clock_;
};

}  // namespace common::testing
