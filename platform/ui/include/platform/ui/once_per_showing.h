// Work a window starts when it is activated, run once per showing.
//
// A form is activated each time it is shown and again each time a modal form shown over it
// closes (form.h). A window that does its work from `Form_Activate` (a progress window that runs
// a batch) would start that work again, inside the first run, whenever the work shows a dialog:
// an error report, a question. The window keeps one of these and asks `First` at the top of its
// `Form_Activate`; only the first activation of a showing answers True.
//
//   void Form_Activate() override {
//     if (!run_.First(*this)) return;
//     ... the work ...
//   }
#pragma once

#include <cstdint>

#include "platform/ui/form.h"

namespace platform::ui {

class RunOncePerShowing {
 public:
  // True when `form` is shown and this showing has not asked before; False otherwise (a
  // re-activation, or a form that is not shown).
  bool First(const Form& form) noexcept {
    if (!form.IsShown() || form.Showing() == ran_) return false;
    ran_ = form.Showing();
    return true;
  }

 private:
  std::uint64_t ran_ = 0;  // the showing that ran; 0 before any
};

}  // namespace platform::ui
