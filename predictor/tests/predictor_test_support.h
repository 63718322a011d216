// What the prediction add-in's tests share: the engine's server registered in a fresh state
// folder, a scripted user, patterns as worksheet arrays, and error numbers of calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ctvnptr/predictor3.h"
#include "marketbook/built_servers.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

namespace ctvnptr::testing {

namespace pa = platform::automation;

inline std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pa::Error& e) {
    return e.Number();
  }
  return 0;
}

// rows × columns of a worksheet block, indexed from 1 (or from `lower`).
inline pa::Variant Matrix(const std::vector<std::vector<pa::Variant>>& rows, std::int32_t lower = 1) {
  const auto n = static_cast<std::int32_t>(rows.size());
  const auto c = static_cast<std::int32_t>(rows.at(0).size());
  pa::SafeArray m(pa::VarType::Variant, {{lower, lower + n - 1}, {lower, lower + c - 1}});
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < c; ++j) m.Set(lower + i, lower + j, rows[i][j]);
  return pa::Variant(std::move(m));
}

inline pa::Variant Vector(std::initializer_list<double> values, std::int32_t lower = 1) {
  pa::SafeArray v = pa::SafeArray::Vector(lower, lower + static_cast<std::int32_t>(values.size()) - 1);
  std::int32_t i = lower;
  for (double x : values) v.Set(i++, pa::Variant(x));
  return pa::Variant(std::move(v));
}

// y = 2x + 1 for x = 1 .. rows, as one input and one output column.
inline void Linear(Predictor3& p, int rows = 20) {
  std::vector<std::vector<pa::Variant>> x, y;
  for (int i = 1; i <= rows; ++i) {
    x.push_back({pa::Variant(static_cast<double>(i))});
    y.push_back({pa::Variant(2.0 * i + 1)});
  }
  p.inputs(Matrix(x));
  p.outputs(Matrix(y));
}

class PredictorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::system::RegisterServer(marketbook::BuiltServer("Ctvnet6"));
    pa::Err().Clear();
  }
  void TearDown() override {
    platform::system::SetDoEventsHook({});
    platform::system::ResetMessageLoop();
  }
  std::string File(const std::string& name) const { return platform::system::DataFolder() + "/" + name; }

  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_script_{script_};
};

}  // namespace ctvnptr::testing
