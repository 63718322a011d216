// The dialog's steps that ignore errors statement by statement: a failing statement is skipped
// and the next one runs.
#pragma once

namespace ctvncls {

template <class F>
void Quietly(F&& statement) noexcept {
  try {
    statement();
  } catch (...) {
  }
}

}  // namespace ctvncls
