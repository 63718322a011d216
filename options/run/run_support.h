// What the run's files share: the window's trace names.
#pragma once

#include <string>

namespace options::run {

inline std::string Trace(const char* procedure) {
  return std::string("Options.ProgressBarWindow.") + procedure;
}

}  // namespace options::run
