/*
 * Runs a form's life: its design state is saved at the first load, it is shown modeless or
 * modally, and unloading puts the design state back. It also decides which control has the focus.
 * The active form and the stack of modal forms are shared by the forms through Ui(). Event
 * handlers may load, hide or unload forms while a method is running, so the methods check the
 * state again after raising events.
 */
#include "platform/ui/form.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/automation/error.h"
#include "platform/ui/containers.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/errors.h"
#include "platform/ui/modal_driver.h"
#include "ui_state.h"

namespace platform::ui {

UiState& Ui() {
  static UiState state;
  return state;
}

// Folds the ASCII letters alone; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void RaiseUi(int number, std::string description) {
  automation::RaiseError(number, std::move(description), "platform.ui");
}

namespace {

// Counts a form busy for the scope: it is not replaced as a default instance meanwhile.
class BusyScope {
 public:
  // A count rather than a flag, because scopes nest: Show holds one while LoadForm takes another.
  explicit BusyScope(int& busy) : busy_(busy) { ++busy_; }
  ~BusyScope() { --busy_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int& busy_;
};

void CheckSize(float twips) {
  if (twips < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
}

}  // namespace

Form::Form(std::string name) : name_(std::move(name)) { s_.caption = name_; }

Form::~Form() {
  UiState& ui = Ui();
  // The shared state holds plain pointers, so the form must remove itself before it goes.
  if (ui.active == this) ui.active = nullptr;
  std::erase(ui.modal, this);
  // Controls and arrays are members of the derived form and are gone by now.
}

// Property use loads the form on demand, except while it is still being designed. LoadForm sets
// loaded_ before Form_Load, so properties used in that handler do not load it again.
void Form::Touch() const {
  if (!loaded_ && !in_design_) const_cast<Form*>(this)->LoadForm();
}

std::string Form::Caption() const {
  Touch();
  return s_.caption;
}
void Form::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}
std::string Form::Tag() const {
  Touch();
  return s_.tag;
}
void Form::Tag(std::string tag) {
  Touch();
  s_.tag = std::move(tag);
}
float Form::Left() const {
  Touch();
  return s_.left;
}
void Form::Left(float twips) {
  Touch();
  s_.left = twips;
}
float Form::Top() const {
  Touch();
  return s_.top;
}
void Form::Top(float twips) {
  Touch();
  s_.top = twips;
}
float Form::Width() const {
  Touch();
  return s_.width;
}
void Form::Width(float twips) {
  // Checked before Touch, so a refused size does not load the form.
  CheckSize(twips);
  Touch();
  if (twips == s_.width) return;
  s_.width = twips;
  Resized();
}
float Form::Height() const {
  Touch();
  return s_.height;
}
void Form::Height(float twips) {
  CheckSize(twips);
  Touch();
  if (twips == s_.height) return;
  s_.height = twips;
  Resized();
}

void Form::Resized() {
  if (!loaded_) return;
  // Elastics directly on the form are fitted first, so Form_Resize sees them at their new size.
  for (Control* c : controls_) {
    auto* elastic = dynamic_cast<Elastic*>(c);
    if (elastic != nullptr && elastic->FillsForm() && elastic->Container() == nullptr) {
      elastic->Move(0, 0, s_.width, s_.height);
    }
  }
  Form_Resize();
}
bool Form::Visible() const {
  Touch();
  return visible_;
}
void Form::Visible(bool visible) {
  if (visible) {
    Show(vbModeless);
  } else {
    Hide();
  }
}
bool Form::Enabled() const {
  Touch();
  return s_.enabled;
}
void Form::Enabled(bool enabled) {
  Touch();
  s_.enabled = enabled;
}

void Form::LoadForm() {
  if (loaded_) return;
  BusyScope busy(busy_);
  if (!ever_loaded_) {
    // Taken once, before the first Form_Load can change anything; later unloads go back to this
    // copy.
    design_ = s_;
    for (Control* c : controls_) c->SaveDesign();
  }
  in_design_ = false;
  ever_loaded_ = true;
  loaded_ = true;
  try {
    Form_Load();
  } catch (...) {
    // A form whose Load failed is not loaded.
    if (loaded_) {
      // Skipped when the handler unloaded the form before it threw, as UnloadForm has then
      // restored the design already.
      loaded_ = false;
      visible_ = false;
      s_ = design_;
      for (Control* c : controls_) c->RestoreDesign();
      for (ControlArrayBase* a : arrays_) a->UnloadRuntimeElements();
    }
    throw;
  }
}

bool Form::UnloadForm(int mode) {
  if (!loaded_) return true;
  // A handler that unloads the form again while it is unloading gets False instead of recursing.
  if (unloading_) return false;
  BusyScope busy(busy_);
  unloading_ = true;
  // Clears the flag on the early returns and when a handler throws; otherwise the form could not
  // be unloaded again.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{unloading_};

  int cancel = 0;
  Form_QueryUnload(cancel, mode);
  if (cancel != 0 || !loaded_) return !loaded_;
  cancel = 0;
  Form_Unload(cancel);
  if (cancel != 0 || !loaded_) return !loaded_;

  visible_ = false;
  loaded_ = false;
  UiState& ui = Ui();
  if (ui.active == this) ui.active = nullptr;
  focused_ = nullptr;
  focus_target_ = nullptr;
  for (ControlArrayBase* a : arrays_) a->UnloadRuntimeElements();
  // in_design_ stays false, so the next property use loads the form afresh from this state.
  s_ = design_;
  for (Control* c : controls_) c->RestoreDesign();
  return true;
}

void Form::Show(int style) {
  if (style != vbModeless && style != vbModal) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  BusyScope busy(busy_);
  if (!loaded_) LoadForm();
  // Form_Load may have unloaded its own form without raising an error.
  if (!loaded_) RaiseUi(errnum::ObjectWasUnloaded, "Object was unloaded");

  UiState& ui = Ui();
  if (style == vbModeless) {
    const bool was_visible = visible_;
    visible_ = true;
    if (!was_visible) ++showing_;
    if (!was_visible) CurrentModalDriver().ShowModeless(*this);
    if (ui.active != this) ActivateForm();
    return;
  }

  // Tested after loading, so a form that shows itself in Form_Load is refused here too.
  if (visible_) RaiseUi(errnum::FormAlreadyDisplayed, "Form already displayed; can't show modally");
  Form* previous = ui.active;
  visible_ = true;
  ++showing_;
  ui.modal.push_back(this);
  try {
    ActivateForm();
    // Form_Activate may already have hidden the form, and then there is nothing to run. The driver
    // must not return before the form is hidden or unloaded.
    if (IsShown()) CurrentModalDriver().RunModal(*this);
    if (IsShown()) {
      RaiseUi(errnum::UnansweredDialog,
              "The modal driver returned while the form " + name_ + " is still shown");
    }
  } catch (...) {
    std::erase(Ui().modal, this);
    throw;
  }
  std::erase(ui.modal, this);
  // The earlier form becomes active again unless it was hidden meanwhile or a handler has already
  // activated it.
  if (previous != nullptr && previous != this && previous->IsShown() && ui.active != previous) {
    previous->ActivateForm();
  }
}

void Form::Hide() {
  if (!loaded_) LoadForm();
  visible_ = false;
  UiState& ui = Ui();
  if (ui.active == this) ui.active = nullptr;
}

void Form::BringToFront() {
  if (!loaded_) LoadForm();
  CurrentModalDriver().BringToFront(*this);
}

bool Form::CloseByFrame() { return UnloadForm(vbFormControlMenu); }

void Form::ActivateForm() {
  Ui().active = this;
  Form_Activate();
  // The first control gets the focus if the handler left this form active and chose no control
  // itself.
  if (IsShown() && Ui().active == this && focus_target_ == nullptr) FocusFirstControl();
}

void Form::FocusFirstControl() {
  Control* first = nullptr;
  for (Control* c : controls_) {
    if (!c->CanFocus() || !c->c_.tab_stop || !c->UserCanReach()) continue;
    // The lowest tab index wins and registration order breaks ties: with indexes 2, 0, 0 the
    // second control is taken.
    if (first == nullptr || c->c_.tab_index < first->c_.tab_index ||
        (c->c_.tab_index == first->c_.tab_index && c->order_ < first->order_)) {
      first = c;
    }
  }
  if (first != nullptr) MoveFocus(first);
}

void Form::MoveFocus(Control* target) {
  // focus_target_ is where the focus should go and focused_ is where it is; they differ while
  // LostFocus runs.
  focus_target_ = target;
  if (focused_ != nullptr && focused_ != target) {
    Control* old = focused_;
    // Cleared before the event, so a handler that moves the focus does not raise LostFocus a
    // second time.
    focused_ = nullptr;
    old->LostFocus.Raise(old->Index());
  }
  // A LostFocus handler may have sent the focus elsewhere (back to itself, typically).
  if (focus_target_ == target && focused_ != target && target != nullptr && loaded_) {
    focused_ = target;
    target->GotFocus.Raise(target->Index());
  }
}

void Form::Register(Control* control) {
  int tab = 0;
  // A new control goes after the highest index: with 0 and 4 present it gets 5, and on an empty
  // form 0.
  for (const Control* c : controls_) tab = std::max(tab, c->c_.tab_index + 1);
  control->order_ = next_order_++;
  control->c_.tab_index = tab;
  controls_.push_back(control);
}

void Form::Unregister(Control* control) noexcept {
  std::erase(controls_, control);
  if (focused_ == control) focused_ = nullptr;
  if (focus_target_ == control) focus_target_ = nullptr;
}

Control* Form::FindControl(std::string_view name, int index) const {
  for (Control* c : controls_) {
    if (c->Index() == index && SameName(c->Name(), name)) return c;
  }
  return nullptr;
}

void Load(Form& form) { form.LoadForm(); }

bool Unload(Form& form) { return form.UnloadForm(vbFormCode); }

Form* ActiveForm() {
  Form* active = Ui().active;
  return active != nullptr && active->IsShown() ? active : nullptr;
}

}  // namespace platform::ui
