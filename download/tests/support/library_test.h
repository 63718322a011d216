// Fixtures and helpers shared by the download library's tests: per-test folders, whole-file
// reads, and fixtures whose library errors are reported through message boxes that a script
// answers, so that each answered prompt is one report.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "cvdl/library.h"
#include "platform/system/paths.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace cvdl::test_support {

// A fresh, empty folder for the running test: <data folder>/<prefix><test name>.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  std::filesystem::path dir =
      std::filesystem::path(platform::system::DataFolder()) /
      (prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test whose dialogs are answered by `script_`.
class ScriptedTest : public ::testing::Test {
 protected:
  // The prompts shown so far (the message-box reports), in order.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const auto& shown : script_.History()) out.push_back(shown.prompt);
    return out;
  }

  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_script_{script_};
};

// The same, with the library's shared state fresh before and after each test and its errors
// reported through message boxes while the test runs.
class LibraryTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ResetLibraryState();
    ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  }
  void TearDown() override {
    ErrHandler().ErrorHandlerActions(common::ehaErrorDialog);
    ResetLibraryState();
  }
};

}  // namespace cvdl::test_support
