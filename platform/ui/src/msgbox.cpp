/*
 * Shows message boxes through the current modal driver and checks both ends of the exchange.
 * MsgBox refuses button flags it doesn't know before any driver sees them, then makes sure that
 * the answer is one of the buttons on offer. Results is the single source for those buttons, in
 * their order on the box.
 */
#include "platform/ui/msgbox.h"

#include <algorithm>

#include "platform/ui/errors.h"
#include "platform/ui/modal_driver.h"
#include "ui_state.h"

namespace platform::ui {

std::vector<int> MessageBoxRequest::Results() const {
  switch (Style()) {
    case vbOKOnly:
      return {vbOK};
    case vbOKCancel:
      return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
      return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
      return {vbYes, vbNo, vbCancel};
    case vbYesNo:
      return {vbYes, vbNo};
    case vbRetryCancel:
      return {vbRetry, vbCancel};
    default:
      return {};
  }
}

int MessageBoxRequest::DefaultResult() const {
  const std::vector<int> results = Results();
  if (results.empty()) return 0;
  // The default button is held in bits 8 to 11, counted from 0. With vbYesNo, 0x100 gives 1 and so
  // vbNo; 0x200 gives 2, which is past the end, and falls back to vbYes.
  const auto wanted = static_cast<std::size_t>((buttons & 0xF00) >> 8);
  return wanted < results.size() ? results[wanted] : results.front();
}

bool MessageBoxRequest::Offers(int result) const {
  const std::vector<int> results = Results();
  return std::find(results.begin(), results.end(), result) != results.end();
}

std::string ResultName(int result) {
  switch (result) {
    case vbOK:
      return "OK";
    case vbCancel:
      return "Cancel";
    case vbAbort:
      return "Abort";
    case vbRetry:
      return "Retry";
    case vbIgnore:
      return "Ignore";
    case vbYes:
      return "Yes";
    case vbNo:
      return "No";
    default:
      return std::to_string(result);
  }
}

int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
  MessageBoxRequest box{std::string(prompt), std::string(title), buttons};
  const int icon = box.Icon();
  const int default_button = buttons & 0xF00;
  // The button styles are numbered without gaps up to vbRetryCancel, so one comparison covers
  // them. Icons are separate values and have to be compared one by one.
  if (box.Style() > vbRetryCancel ||
      (icon != 0 && icon != vbCritical && icon != vbQuestion && icon != vbExclamation &&
       icon != vbInformation) ||
      default_button > 0x300) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  const int result = CurrentModalDriver().MessageBox(box);
  // A driver may return any number, so a wrong answer is stopped here before the caller can branch
  // on it.
  if (!box.Offers(result)) {
    RaiseUi(errnum::ScriptMismatch, "The modal driver answered the message box \"" + box.prompt + "\" with " +
                                        ResultName(result) + ", which it does not offer");
  }
  return result;
}

void Beep() { CurrentModalDriver().Beep(); }

}  // namespace platform::ui
