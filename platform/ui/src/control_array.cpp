/*
 * Holds the untyped part of a control array: it enters the array in its form's list for as long as
 * it lives, and offers the copy step and the errors that array operations raise.
 */
#include "platform/ui/control_array.h"

#include <algorithm>

#include "platform/ui/controls.h"
#include "ui_state.h"

namespace platform::ui {

ControlArrayBase::ControlArrayBase(Form& form, std::string name) : form_(form), name_(std::move(name)) {
  form_.arrays_.push_back(this);
}

// The form must outlive the array, since its list is used here.
ControlArrayBase::~ControlArrayBase() { std::erase(form_.arrays_, this); }

void ControlArrayBase::TouchForm() const { form_.Touch(); }

// CopyFrom overrides may cast the source to their own type, so both elements must be of the same
// control type.
void ControlArrayBase::CopyElement(Control& to, const Control& from) { to.CopyFrom(from); }

void ControlArrayBase::RaiseMissing(int index) const {
  RaiseUi(errnum::ControlArrayElementMissing,
          "Control array element '" + std::to_string(index) + "' doesn't exist");
}

void ControlArrayBase::RaiseBadIndex() {
  RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
}

void ControlArrayBase::RaiseAlreadyLoaded() { RaiseUi(errnum::ObjectAlreadyLoaded, "Object already loaded"); }

void ControlArrayBase::RaiseDesignElement() {
  RaiseUi(errnum::CantUnloadDesignControl, "Can't unload controls created at design time");
}

}  // namespace platform::ui
