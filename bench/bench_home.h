// A per-user state folder of a benchmark's own (registry, settings, files), made under the
// temporary folder and named by MARKETBOOK_HOME while it lives, removed afterwards, so the
// user's own state stays as it is.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

struct BenchHome {
  explicit BenchHome(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path = pattern;
    setenv("MARKETBOOK_HOME", path.c_str(), 1);
  }
  ~BenchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;
  std::string path;
};
