// What a deal or transfer command puts back however it ends, an abort included: the host's
// screen updating (once the command switched it off), and the dialog without its owner and
// unloaded.
#pragma once

#include <optional>

#include "common/screen_guards.h"
#include "platform/ui/form.h"

namespace hdvo {

template <class Dialog>
struct DialogKept {
  Dialog* dialog = nullptr;
  std::optional<common::ScreenUpdatingKept> screen;
  DialogKept() = default;
  DialogKept(const DialogKept&) = delete;
  DialogKept& operator=(const DialogKept&) = delete;
  ~DialogKept() {
    screen.reset();
    if (!dialog) return;
    dialog->Owner(nullptr);
    if (dialog->IsLoaded()) platform::ui::Unload(*dialog);
  }
};

}  // namespace hdvo
