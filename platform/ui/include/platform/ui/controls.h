// Controls of a form: the common base and the standard kinds. Later kinds (list and combo
// boxes, grids, date pickers, option lists, charts) derive from `Control` the same way: keep
// their properties in a state struct, take part in the design-value snapshot (`SaveDesign`,
// `RestoreDesign`, `CopyFrom`; `WithState` does it for a kind whose state is one struct), say
// what they show (`DisplayText`) and which user input they take (`UserClick`, `UserSetText`,
// `UserSetValue`).
//
// A control is a member of its form, constructed with the form, its name and (for an element of
// a control array) its index: `TextBox txtPrice{*this, "txtPrice"};`. Its events are `Event`
// slots the form's code assigns; every event passes the control's index to handlers that take
// one. Reading or writing a property loads the form first when it is not loaded (form.h).
// Setting a property in the form's constructor sets its design value; set design values before
// wiring handlers, since a setter raises its event (Change, Click) as at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/event.h"

namespace platform::ui {

class Form;
class Frame;

// Colours: 0x00BBGGRR, or a system colour (high bit set).
using OleColor = std::int32_t;
inline constexpr OleColor vbBlack = 0x000000;
inline constexpr OleColor vbRed = 0x0000FF;
inline constexpr OleColor vbGreen = 0x00FF00;
inline constexpr OleColor vbYellow = 0x00FFFF;
inline constexpr OleColor vbBlue = 0xFF0000;
inline constexpr OleColor vbMagenta = 0xFF00FF;
inline constexpr OleColor vbCyan = 0xFFFF00;
inline constexpr OleColor vbWhite = 0xFFFFFF;
inline constexpr OleColor vbButtonFace = static_cast<OleColor>(0x8000000Fu);
inline constexpr OleColor vbButtonText = static_cast<OleColor>(0x80000012u);
inline constexpr OleColor vbWindowBackground = static_cast<OleColor>(0x80000005u);
inline constexpr OleColor vbWindowText = static_cast<OleColor>(0x80000008u);

// CheckBox values.
inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

class Control {
 public:
  Control(Form& form, std::string name, int index = kNoIndex);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& Parent() const noexcept { return *form_; }
  const std::string& Name() const noexcept { return name_; }
  // The element's index in its control array, `kNoIndex` outside one.
  int Index() const noexcept { return index_; }
  // "txtPrice", or "cmdColor(2)" for an array element.
  std::string DisplayName() const;

  bool Enabled() const;
  void Enabled(bool enabled);
  bool Visible() const;
  void Visible(bool visible);
  float Left() const;
  void Left(float twips);
  float Top() const;
  void Top(float twips);
  // A negative width or height raises 380.
  float Width() const;
  void Width(float twips);
  float Height() const;
  void Height(float twips);
  std::string ToolTipText() const;
  void ToolTipText(std::string text);
  OleColor ForeColor() const;
  void ForeColor(OleColor color);
  OleColor BackColor() const;
  void BackColor(OleColor color);
  std::string Tag() const;
  void Tag(std::string tag);
  // Focus order: by TabIndex, then creation order. New controls number on from the form's last
  // one. A negative index raises 380.
  int TabIndex() const;
  void TabIndex(int index);
  bool TabStop() const;
  void TabStop(bool stop);
  // The frame that holds the control (nullptr: the form itself). A hidden or disabled frame
  // hides or disables what it holds. A frame of another form, or the control itself, raises 5.
  Frame* Container() const;
  void Container(Frame* frame);

  // Whether this kind of control can take the focus.
  virtual bool CanFocus() const { return false; }
  // Moves the focus here: LostFocus of the control that had it, then GotFocus of this one.
  // Raises 5 when the form is not shown or the control cannot take the focus now.
  void SetFocus();
  Event<> GotFocus;
  Event<> LostFocus;

  // Repaints the control: nothing to do without a screen.
  void Refresh() {}

  // What the control shows (its caption or text); the modal drivers record it.
  virtual std::string DisplayText() const { return {}; }

  // Whether the user can reach the control now: the form is shown and enabled, and the control
  // and every frame holding it are visible and enabled.
  bool UserCanReach() const;

  // The user's input, as the modal drivers perform it. A kind that takes no such input raises
  // `errnum::ScriptMismatch`.
  virtual void UserClick();
  virtual void UserSetText(const std::string& text);
  virtual void UserSetValue(int value);

 protected:
  // Loads the parent form when its design phase is over and it is not loaded.
  void Touch() const;
  // Design values: saved when the form first loads, restored when it unloads, and copied from
  // the lowest element when a control array loads a new one. Overrides call the base first.
  virtual void SaveDesign();
  virtual void RestoreDesign();
  virtual void CopyFrom(const Control& other);
  [[noreturn]] void RefuseUserInput(std::string_view what) const;

 private:
  friend class Form;
  friend class ControlArrayBase;
  template <class T>
  friend class ControlArray;

  struct State {
    bool enabled = true;
    bool visible = true;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    std::string tool_tip;
    std::string tag;
    OleColor fore = vbButtonText;
    OleColor back = vbButtonFace;
    int tab_index = 0;
    bool tab_stop = true;
    Frame* container = nullptr;
  };

  Form* form_;
  std::string name_;
  int index_;
  std::size_t order_ = 0;  // creation order on the form
  State c_;
  State design_c_;

 protected:
  // For kinds with other default colours.
  void DefaultColors(OleColor fore, OleColor back) noexcept {
    c_.fore = fore;
    c_.back = back;
  }
};

// The design values of a kind whose own properties are one struct `s_`, with its design copy
// `design_` (both members of `Derived`, which befriends this base): saved and restored with
// the base's, and copied from the control an array copies. A kind that must adjust the copy
// overrides CopyFrom and calls this one first.
template <class Derived, class Base = Control>
class WithState : public Base {
 public:
  using Base::Base;

 protected:
  void SaveDesign() override {
    Base::SaveDesign();
    self().design_ = self().s_;
  }
  void RestoreDesign() override {
    Base::RestoreDesign();
    self().s_ = self().design_;
  }
  void CopyFrom(const Control& other) override {
    Base::CopyFrom(other);
    self().s_ = static_cast<const Derived&>(other).s_;
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

class Label : public WithState<Label> {
 public:
  Label(Form& form, std::string name, int index = kNoIndex);
  std::string Caption() const;
  void Caption(std::string caption);
  Event<> Click;

  std::string DisplayText() const override { return s_.caption; }
  void UserClick() override;

 private:
  friend WithState;
  struct State {
    std::string caption;
  } s_, design_;
};

class TextBox : public WithState<TextBox> {
 public:
  TextBox(Form& form, std::string name, int index = kNoIndex);

  // Setting a different text raises Change (from code and from the user alike) and puts the
  // caret at the start; setting the same text raises nothing.
  std::string Text() const;
  void Text(std::string text);
  // The selection, in bytes of the text; positions beyond the text are clamped to it, negative
  // values raise 380. `SelText` replaces the selection and raises Change.
  int SelStart() const;
  void SelStart(int start);
  int SelLength() const;
  void SelLength(int length);
  std::string SelText() const;
  void SelText(const std::string& text);
  // A locked box takes no typing from the user; code may still set its text.
  bool Locked() const;
  void Locked(bool locked);
  bool MultiLine() const;
  void MultiLine(bool multi_line);
  Event<> Change;

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override { return s_.text; }
  // The user replaces the whole text; the caret ends after it.
  void UserSetText(const std::string& text) override;

 private:
  friend WithState;
  struct State {
    std::string text;
    int sel_start = 0;
    int sel_length = 0;
    bool locked = false;
    bool multi_line = false;
  } s_, design_;
};

class CommandButton : public WithState<CommandButton> {
 public:
  CommandButton(Form& form, std::string name, int index = kNoIndex);
  std::string Caption() const;
  void Caption(std::string caption);
  // Enter presses the default button, Escape the cancel button; setting either on one button
  // clears it on the form's other buttons.
  bool Default() const;
  void Default(bool is_default);
  bool Cancel() const;
  void Cancel(bool is_cancel);
  Event<> Click;

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override { return s_.caption; }
  void UserClick() override;

 protected:
  void CopyFrom(const Control& other) override;

 private:
  friend WithState;
  struct State {
    std::string caption;
    bool is_default = false;
    bool is_cancel = false;
  } s_, design_;
};

class CheckBox : public WithState<CheckBox> {
 public:
  CheckBox(Form& form, std::string name, int index = kNoIndex);
  std::string Caption() const;
  void Caption(std::string caption);
  // `vbUnchecked`, `vbChecked` or `vbGrayed`; other values raise 380. A change of value raises
  // Click, from code and from the user alike.
  int Value() const;
  void Value(int value);
  Event<> Click;

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override { return s_.caption; }
  // A click checks an unchecked or grayed box and unchecks a checked one.
  void UserClick() override;
  // The user sets the box to checked (1) or unchecked (0); grayed is for code only.
  void UserSetValue(int value) override;

 private:
  friend WithState;
  struct State {
    std::string caption;
    int value = vbUnchecked;
  } s_, design_;
};

// A captioned group box that holds other controls (see `Control::Container`).
class Frame : public WithState<Frame> {
 public:
  Frame(Form& form, std::string name, int index = kNoIndex);
  std::string Caption() const;
  void Caption(std::string caption);

  std::string DisplayText() const override { return s_.caption; }

 private:
  friend WithState;
  struct State {
    std::string caption;
  } s_, design_;
};

// A drawn line from (X1, Y1) to (X2, Y2), in twips.
class Line : public WithState<Line> {
 public:
  Line(Form& form, std::string name, int index = kNoIndex);
  float X1() const;
  void X1(float twips);
  float Y1() const;
  void Y1(float twips);
  float X2() const;
  void X2(float twips);
  float Y2() const;
  void Y2(float twips);
  OleColor BorderColor() const;
  void BorderColor(OleColor color);

 private:
  friend WithState;
  struct State {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    OleColor border = vbWindowText;
  } s_, design_;
};

}  // namespace platform::ui
