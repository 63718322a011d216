// The error trap of the library's procedures: a failing statement is reported in a plain
// message box ("<description>" CR LF "in qvorAU.<procedure> at line <n>") and the procedure
// goes on with its next statement.
#pragma once

#include <functional>

namespace qvorau {

void Trap(const char* procedure, int line, const std::function<void()>& statement);

}  // namespace qvorau
