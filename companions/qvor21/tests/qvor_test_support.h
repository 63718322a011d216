// Shared by the settings store's tests: a per-user state folder of the test's own, a scripted
// modal driver, files written into the folder, and calls by name.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/system/settings.h"
#include "platform/system/testing/test_home.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"
#include "qvor/class2.h"

namespace qvor::testing {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;

inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

class Class2Test : public ::testing::Test {
 protected:
  // A file in the test's folder with these bytes; its full path.
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::string path = home.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A member called by name, with by-reference arguments written back into `args`.
  pa::Variant Call(const char* member, std::vector<pa::Variant>& args) {
    return pa::Invoke(*object, member, pa::MemberKind::Method, args);
  }
  pa::Variant Call(const char* member, std::vector<pa::Variant>&& args = {}) { return Call(member, args); }
  std::string Setting(const std::string& section, const std::string& key) {
    return ps::GetSetting(kSettingsApplication, section, key, "<absent>");
  }

  ps::testing::ScopedTestHome home{"qvor"};
  pu::ScriptedDriver script;
  pu::ScopedModalDriver use{script};
  pa::Ref<Class2> object = pa::MakeRef<Class2>();
  Class2& c2 = *object;
};

}  // namespace qvor::testing
