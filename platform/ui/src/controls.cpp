/*
 * Implements the state and behaviour common to controls, and the basic kinds built on it. A
 * control registers with its form for its whole life, and its property accessors call Touch, which
 * goes to the form, before they use the state. Common values sit in c_ and those of a kind in s_,
 * so design snapshots and copies can take them as a whole. Simulated user input enters through the
 * UserClick, UserSetText and UserSetValue methods, which refuse by default and which a kind
 * overrides to accept. Events are raised last, after the new state is stored.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <utility>

#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

// Zero is a valid size. Positions have no such check, so Left and Top may be negative.
void CheckSize(float twips) {
  if (twips < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
}

}  // namespace

Control::Control(Form& form, std::string name, int index)
    : form_(&form), name_(std::move(name)), index_(index) {
  // The form keeps this pointer until the destructor takes it out, so the form must outlive its
  // controls.
  form_->Register(this);
}

Control::~Control() { form_->Unregister(this); }

std::string Control::DisplayName() const {
  // An array element shows its index, so "cmd" with index 2 becomes "cmd(2)".
  if (index_ == kNoIndex) return name_;
  return name_ + "(" + std::to_string(index_) + ")";
}

void Control::Touch() const { form_->Touch(); }

bool Control::Enabled() const {
  Touch();
  return c_.enabled;
}
void Control::Enabled(bool enabled) {
  Touch();
  c_.enabled = enabled;
}
bool Control::Visible() const {
  Touch();
  return c_.visible;
}
void Control::Visible(bool visible) {
  Touch();
  c_.visible = visible;
}
float Control::Left() const {
  Touch();
  return c_.left;
}
void Control::Left(float twips) {
  Touch();
  c_.left = twips;
}
float Control::Top() const {
  Touch();
  return c_.top;
}
void Control::Top(float twips) {
  Touch();
  c_.top = twips;
}
float Control::Width() const {
  Touch();
  return c_.width;
}
void Control::Width(float twips) {
  CheckSize(twips);
  Touch();
  c_.width = twips;
}
float Control::Height() const {
  Touch();
  return c_.height;
}
void Control::Height(float twips) {
  CheckSize(twips);
  Touch();
  c_.height = twips;
}
std::string Control::ToolTipText() const {
  Touch();
  return c_.tool_tip;
}
void Control::ToolTipText(std::string text) {
  Touch();
  c_.tool_tip = std::move(text);
}
OleColor Control::ForeColor() const {
  Touch();
  return c_.fore;
}
void Control::ForeColor(OleColor color) {
  Touch();
  c_.fore = color;
}
OleColor Control::BackColor() const {
  Touch();
  return c_.back;
}
void Control::BackColor(OleColor color) {
  Touch();
  c_.back = color;
}
std::string Control::Tag() const {
  Touch();
  return c_.tag;
}
void Control::Tag(std::string tag) {
  Touch();
  c_.tag = std::move(tag);
}
int Control::TabIndex() const {
  Touch();
  return c_.tab_index;
}
void Control::TabIndex(int index) {
  // Only negative numbers are refused; an index another control already has is accepted, and the
  // others are not shifted.
  if (index < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  Touch();
  c_.tab_index = index;
}
bool Control::TabStop() const {
  Touch();
  return c_.tab_stop;
}
void Control::TabStop(bool stop) {
  Touch();
  c_.tab_stop = stop;
}
Frame* Control::Container() const {
  Touch();
  return c_.container;
}
void Control::Container(Frame* frame) {
  // A null frame takes the control out of its container. Any other must be on the same form,
  // because the container chain is followed without looking at forms.
  if (frame != nullptr && (&frame->Parent() != form_ || static_cast<Control*>(frame) == this)) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  // A frame may not end up inside itself.
  for (const Control* c = frame; c != nullptr; c = c->c_.container) {
    // With B inside A, putting A into B walks from B up to A and stops here. A cycle would make
    // this loop and the one in UserCanReach run forever.
    if (c == this) RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  Touch();
  c_.container = frame;
}

// The form must be shown and enabled, and so must the control and each container around it: a
// visible button in a hidden frame cannot be reached. The fields are read directly, without Touch.
bool Control::UserCanReach() const {
  if (!form_->IsShown() || !form_->s_.enabled) return false;
  for (const Control* c = this; c != nullptr; c = c->c_.container) {
    if (!c->c_.visible || !c->c_.enabled) return false;
  }
  return true;
}

void Control::SetFocus() {
  Touch();
  // Focus set by code obeys the same reach rule as the user, so a control on a form not yet shown
  // raises an error.
  if (!CanFocus() || !UserCanReach()) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  form_->MoveFocus(this);
}

// Raises an error, so callers rely on not getting past it. The text reads like "The control cmd(2)
// of Main takes no click".
void Control::RefuseUserInput(std::string_view what) const {
  RaiseUi(errnum::ScriptMismatch,
          "The control " + DisplayName() + " of " + form_->Name() + " takes no " + std::string(what));
}
void Control::UserClick() { RefuseUserInput("click"); }
void Control::UserSetText(const std::string&) { RefuseUserInput("typed text"); }
void Control::UserSetValue(int) { RefuseUserInput("value"); }

// The snapshot covers the whole common state, including the container. Kinds with more state
// extend this pair and must call the base version, as ChartControl does.
void Control::SaveDesign() { design_c_ = c_; }
void Control::RestoreDesign() { c_ = design_c_; }
void Control::CopyFrom(const Control& other) {
  // The copy keeps its own tab index and starts hidden, so it appears only when code makes it
  // visible. Name and index lie outside c_ and stay its own, while the container is taken over
  // from the source.
  const int tab = c_.tab_index;
  c_ = other.c_;
  c_.visible = false;
  c_.tab_index = tab;
}

// Label

Label::Label(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  s_.caption = Name();
}
std::string Label::Caption() const {
  Touch();
  return s_.caption;
}
void Label::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}
// Raises the event without changing any state.
void Label::UserClick() { Click.Raise(Index()); }

// TextBox

TextBox::TextBox(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
}
std::string TextBox::Text() const {
  Touch();
  return s_.text;
}
void TextBox::Text(std::string text) {
  Touch();
  // Assigning the same text raises no Change and leaves the selection alone.
  if (text == s_.text) return;
  s_.text = std::move(text);
  s_.sel_start = 0;
  s_.sel_length = 0;
  Change.Raise(Index());
}
int TextBox::SelStart() const {
  Touch();
  return s_.sel_start;
}
void TextBox::SelStart(int start) {
  if (start < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  Touch();
  // A start past the end is moved to the end: with "hello", 9 becomes 5. The length is reset
  // because the old one could now reach past the text.
  s_.sel_start = std::min(start, static_cast<int>(s_.text.size()));
  s_.sel_length = 0;
}
int TextBox::SelLength() const {
  Touch();
  return s_.sel_length;
}
void TextBox::SelLength(int length) {
  if (length < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  Touch();
  // Cut to what follows the start: with "hello" and start 3, a length of 10 becomes 2. Start plus
  // length thus never passes the end, which SelText needs for its substr and replace.
  s_.sel_length = std::min(length, static_cast<int>(s_.text.size()) - s_.sel_start);
}
std::string TextBox::SelText() const {
  Touch();
  return s_.text.substr(static_cast<std::size_t>(s_.sel_start), static_cast<std::size_t>(s_.sel_length));
}
void TextBox::SelText(const std::string& text) {
  Touch();
  // Built as a copy so that it can be compared with the old text. With "hello", start 1 and length
  // 3, inserting "i" gives "hio" and puts the caret at 2.
  std::string next = s_.text;
  next.replace(static_cast<std::size_t>(s_.sel_start), static_cast<std::size_t>(s_.sel_length), text);
  const int caret = s_.sel_start + static_cast<int>(text.size());
  const bool changed = next != s_.text;
  s_.text = std::move(next);
  s_.sel_start = caret;
  s_.sel_length = 0;
  // Replacing the selection with the same characters moves the caret but raises no Change.
  if (changed) Change.Raise(Index());
}
bool TextBox::Locked() const {
  Touch();
  return s_.locked;
}
void TextBox::Locked(bool locked) {
  Touch();
  s_.locked = locked;
}
bool TextBox::MultiLine() const {
  Touch();
  return s_.multi_line;
}
void TextBox::MultiLine(bool multi_line) {
  Touch();
  s_.multi_line = multi_line;
}
void TextBox::UserSetText(const std::string& text) {
  // The lock stops only the user; code can still set Text and SelText.
  if (s_.locked) RefuseUserInput("typed text (it is locked)");
  Text(text);
  // Text leaves the caret at 0, or where it was if nothing changed, and typing should end behind
  // the last character. The size is read from s_.text because a Change handler may have altered
  // it.
  s_.sel_start = static_cast<int>(s_.text.size());
  s_.sel_length = 0;
}

// CommandButton

CommandButton::CommandButton(Form& form, std::string name, int index)
    : WithState(form, std::move(name), index) {
  s_.caption = Name();
}
std::string CommandButton::Caption() const {
  Touch();
  return s_.caption;
}
void CommandButton::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}
bool CommandButton::Default() const {
  Touch();
  return s_.is_default;
}
void CommandButton::Default(bool is_default) {
  Touch();
  // Setting one button clears the mark on the form's other buttons, so at most one has it. Setting
  // false touches this button alone, which can leave the form with none.
  if (is_default) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->s_.is_default = false;
    }
  }
  s_.is_default = is_default;
}
bool CommandButton::Cancel() const {
  Touch();
  return s_.is_cancel;
}
void CommandButton::Cancel(bool is_cancel) {
  Touch();
  // The same rule as for Default, kept separately, so one button may be both.
  if (is_cancel) {
    for (Control* c : Parent().Controls()) {
      if (auto* b = dynamic_cast<CommandButton*>(c)) b->s_.is_cancel = false;
    }
  }
  s_.is_cancel = is_cancel;
}
void CommandButton::UserClick() { Click.Raise(Index()); }
void CommandButton::CopyFrom(const Control& other) {
  WithState::CopyFrom(other);
  // Only one button of a form is the default or the cancel button.
  s_.is_default = false;
  s_.is_cancel = false;
}

// CheckBox

CheckBox::CheckBox(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  s_.caption = Name();
}
std::string CheckBox::Caption() const {
  Touch();
  return s_.caption;
}
void CheckBox::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}
int CheckBox::Value() const {
  Touch();
  return s_.value;
}
void CheckBox::Value(int value) {
  if (value != vbUnchecked && value != vbChecked && value != vbGrayed) {
    RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  }
  Touch();
  // Click follows a change of value from code as well as from the user, but not an assignment of
  // the current value.
  if (value == s_.value) return;
  s_.value = value;
  Click.Raise(Index());
}
// A grayed box becomes checked, as does an unchecked one; only a checked box is cleared.
void CheckBox::UserClick() { Value(s_.value == vbChecked ? vbUnchecked : vbChecked); }
void CheckBox::UserSetValue(int value) {
  // Code may set the grayed state through Value, but user input cannot.
  if (value != vbUnchecked && value != vbChecked) RefuseUserInput("value other than 0 or 1");
  Value(value);
}

// Frame

Frame::Frame(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  // Captioned kinds start with their name as caption, here without the array index.
  s_.caption = Name();
}
std::string Frame::Caption() const {
  Touch();
  return s_.caption;
}
void Frame::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}

// Line

Line::Line(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {}
float Line::X1() const {
  Touch();
  return s_.x1;
}
// End points are stored as given, negative ones too, and do not alter Left, Top, Width or Height.
void Line::X1(float twips) {
  Touch();
  s_.x1 = twips;
}
float Line::Y1() const {
  Touch();
  return s_.y1;
}
void Line::Y1(float twips) {
  Touch();
  s_.y1 = twips;
}
float Line::X2() const {
  Touch();
  return s_.x2;
}
void Line::X2(float twips) {
  Touch();
  s_.x2 = twips;
}
float Line::Y2() const {
  Touch();
  return s_.y2;
}
void Line::Y2(float twips) {
  Touch();
  s_.y2 = twips;
}
OleColor Line::BorderColor() const {
  Touch();
  return s_.border;
}
void Line::BorderColor(OleColor color) {
  Touch();
  s_.border = color;
}

}  // namespace platform::ui
