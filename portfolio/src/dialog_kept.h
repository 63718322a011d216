// What a command of the library puts back however it ends, an abort included: the host's
// screen updating (once the command switched it off), and its dialog without its owner and
// unloaded; and whether a dialog was confirmed.
#pragma once

#include <optional>
#include <string>

#include "common/screen_guards.h"
#include "platform/runtime/numtext.h"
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

// A dialog's `Tag` after it hid itself: "1" confirmed, "2" cancelled, empty closed by its frame.
inline bool Confirmed(const std::string& tag) { return !tag.empty() && platform::runtime::Val(tag) == 1; }

}  // namespace hdvo
