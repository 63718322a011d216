// For tests: a per-user state folder of the test's own for the life of the object. It is made
// under the current MARKETBOOK_HOME (else /tmp), MARKETBOOK_HOME points at it meanwhile, and
// on destruction the old value comes back and the folder is removed.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::system::testing {

class ScopedTestHome {
 public:
  explicit ScopedTestHome(const std::string& prefix = "test") {
    const char* base = std::getenv("MARKETBOOK_HOME");
    if (base) saved_ = base;
    const std::string parent = base && *base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = parent + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder under " + parent);
    path_ = pattern;
    setenv("MARKETBOOK_HOME", path_.c_str(), 1);
  }
  ~ScopedTestHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    if (saved_)
      setenv("MARKETBOOK_HOME", saved_->c_str(), 1);
    else
      unsetenv("MARKETBOOK_HOME");
  }
  ScopedTestHome(const ScopedTestHome&) = delete;
  ScopedTestHome& operator=(const ScopedTestHome&) = delete;

  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};

}  // namespace platform::system::testing
