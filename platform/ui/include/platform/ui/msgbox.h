// Message boxes and the beep. The current modal driver (modal_driver.h) answers every box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Button styles.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons.
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button.
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
// Results.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// One message box as the driver sees it.
struct MessageBoxRequest {
  std::string prompt;
  std::string title;
  int buttons = vbOKOnly;  // style + icon + default button (+ flags the driver may ignore)

  int Style() const noexcept { return buttons & 0xF; }
  int Icon() const noexcept { return buttons & 0xF0; }
  // The results of the box's buttons, left to right.
  std::vector<int> Results() const;
  // The result of the default button: the first button when the asked one does not exist.
  int DefaultResult() const;
  bool Offers(int result) const;
};

// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"; the number for anything else.
std::string ResultName(int result);

// Shows a message box and returns the result of the button that answered it. Raises 5 for a
// style other than 0 to 5, an icon other than 0, 16, 32, 48, 64, or a default button other than
// the first four.
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = {});

// Sounds the system beep; the modal driver records it.
void Beep();

}  // namespace platform::ui
