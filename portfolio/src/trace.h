// The trace names of the portfolio library's procedures.
#pragma once

#include <string>

#include "common/traced_procedure.h"

namespace hdvo {

using common::TracedProcedure;

inline std::string Trace(const char* procedure) { return std::string("Hdvo4.CPortfolio.") + procedure; }
inline std::string ModuleTrace(const char* procedure) {
  return std::string("Hdvo4.ModulePortfolio.") + procedure;
}

}  // namespace hdvo
