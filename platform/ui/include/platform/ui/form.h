// Forms: the windows of the suite's dialogs, with the lifecycle their code relies on.
//
// Lifecycle. A form is constructed with its design values (caption, control properties) and is
// then "not loaded". `Load` (or the first use, see below) loads it: the `Form_Load` handler runs.
// `Show` makes it visible; `Form_Activate` runs each time it is shown and each time it becomes
// the active form again after a modal form shown over it has closed. Then the first control in
// tab order that can take the focus gets it. `Unload` (the statement) and closing by the window
// frame ask `Form_QueryUnload` (with the reason `vbFormCode` or `vbFormControlMenu`) and then
// `Form_Unload`; either may cancel. An unloaded form is hidden and its controls are back at their
// design values; run-time elements of control arrays are gone.
//
// Modal display. `Show(vbModal)` loads, shows and activates the form and hands it to the current
// modal driver (modal_driver.h), which acts on it as the user would (press buttons, type text,
// close by the frame) until the form is hidden or unloaded; then `Show` returns and the form that
// was active before is activated again. A form that hides or unloads itself while it loads or
// activates returns at once, without asking the driver.
//
// Use of an unloaded form. Once a form's design phase has ended (`EndDesign`, called by the
// default-instance factory, or its first load), reading or writing a property of the form or of
// one of its controls while it is not loaded loads it again first (implicit loading):
// reading `Tag` of a form that was closed by its frame runs `Form_Load` again and answers what it
// sets. `IsLoaded`, `IsShown`, `Name`, `Controls` and `FindControl` never load.
//
// Everything runs on one thread; forms are not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/ui/event.h"

namespace platform::ui {

class Control;
class ControlArrayBase;

// Show styles.
inline constexpr int vbModeless = 0;
inline constexpr int vbModal = 1;

// Unload reasons passed to `Form_QueryUnload`.
inline constexpr int vbFormControlMenu = 0;  // the user closed the window by its frame
inline constexpr int vbFormCode = 1;         // the `Unload` statement

class Form : public automation::Object {
 public:
  // `name` is the form's class name ("frmErrorMessage"); it is also the initial caption.
  explicit Form(std::string name);
  ~Form() override;

  const std::string& Name() const noexcept { return name_; }

  std::string Caption() const;
  void Caption(std::string caption);
  std::string Tag() const;
  void Tag(std::string tag);
  // Position and size in twips; a negative width or height raises 380.
  float Left() const;
  void Left(float twips);
  float Top() const;
  void Top(float twips);
  float Width() const;
  void Width(float twips);
  float Height() const;
  void Height(float twips);
  // Setting True shows the form modeless; False hides it.
  bool Visible() const;
  void Visible(bool visible);
  // A disabled form takes no user input.
  bool Enabled() const;
  void Enabled(bool enabled);

  // Shows the form: `vbModeless` returns at once, `vbModal` returns when the form is hidden or
  // unloaded. Raises 400 when the form is visible already and a modal show is asked, 364 when it
  // unloaded itself while loading, 5 for any other style.
  void Show(int style = vbModeless);
  // Hides the form (loading it if it is not loaded); a modal show of it returns.
  void Hide();
  // Brings the window to the front of the window order; the modal driver records it.
  void BringToFront();
  // Repaints the window: nothing to do without a screen.
  void Refresh() {}

  bool IsLoaded() const noexcept { return loaded_; }
  // Loaded and visible.
  bool IsShown() const noexcept { return loaded_ && visible_; }
  // The number of the form's current or last showing: 1 for its first, one more each time it
  // goes from hidden to shown; 0 before it was ever shown (once_per_showing.h).
  std::uint64_t Showing() const noexcept { return showing_; }
  // The control that has the focus, or nullptr.
  Control* ActiveControl() const noexcept { return focused_; }

  // Closing by the window frame, as the user does it: QueryUnload with `vbFormControlMenu`, then
  // Unload. Returns True when the form unloaded. What the modal drivers call.
  bool CloseByFrame();

  // The form's controls in creation order, and a look-up by name (letter case ignored) and array
  // index. Neither loads the form.
  const std::vector<Control*>& Controls() const noexcept { return controls_; }
  Control* FindControl(std::string_view name, int index = kNoIndex) const;

  // Ends the design phase (see the header comment).
  void EndDesign() noexcept { in_design_ = false; }
  // Loaded once and unloaded since.
  bool WasUnloaded() const noexcept { return ever_loaded_ && !loaded_; }
  // Inside its own Load, Show or Unload; a busy form is never replaced as default instance.
  bool IsBusy() const noexcept { return busy_ > 0; }

 protected:
  // Event handlers of the form's code.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_QueryUnload(int& /*Cancel*/, int /*UnloadMode*/) {}
  virtual void Form_Unload(int& /*Cancel*/) {}
  // After the loaded form's width or height changed (elastic containers that fill the form have
  // followed it already).
  virtual void Form_Resize() {}

 private:
  friend class Control;
  friend class ControlArrayBase;
  friend void Load(Form& form);
  friend bool Unload(Form& form);

  struct State {
    std::string caption;
    std::string tag;
    float left = 0;
    float top = 0;
    float width = 4800;
    float height = 3600;
    bool enabled = true;
  };

  // Loads the form when its design phase is over and it is not loaded.
  void Touch() const;
  void LoadForm();
  bool UnloadForm(int mode);
  void ActivateForm();
  void FocusFirstControl();
  void Resized();
  void MoveFocus(Control* target);
  void Register(Control* control);
  void Unregister(Control* control) noexcept;

  std::string name_;
  State s_;
  State design_;
  bool visible_ = false;
  bool loaded_ = false;
  bool ever_loaded_ = false;
  bool in_design_ = true;
  bool unloading_ = false;
  int busy_ = 0;
  std::uint64_t showing_ = 0;
  std::size_t next_order_ = 0;
  Control* focused_ = nullptr;       // the control whose GotFocus ran last
  Control* focus_target_ = nullptr;  // where the focus is going
  std::vector<Control*> controls_;
  std::vector<ControlArrayBase*> arrays_;
};

// The `Load` statement: loads the form (Form_Load runs) without showing it.
void Load(Form& form);
// The `Unload` statement: QueryUnload with `vbFormCode`, then Unload. Returns False when the form
// refused (a handler set Cancel); an unloaded form is left alone.
bool Unload(Form& form);

// The active form: the one activated last that is still shown, or nullptr.
Form* ActiveForm();

}  // namespace platform::ui
