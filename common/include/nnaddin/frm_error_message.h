// The styled error dialog of the neural-network add-ins: a title strip, the error report and a
// button bar (Abort, Retry, Ignore, and "Send to support" when there is a support address).
// A click on an answer leaves its key ("ABORT", "RETRY", "IGNORE") in `Tag` and hides the
// dialog; closing it by its frame leaves `Tag` empty, which the handler takes as ignore. Send
// opens a new mail message to the support address with the report as its body and leaves the
// dialog open.
#pragma once

#include <string>

#include "common/error_handler.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/option_list.h"

namespace nnaddin {

class frmErrorMessage : public platform::ui::Form {
 public:
  // `application_title` goes into the title; `file_name` is the source of the shell's errors.
  frmErrorMessage(std::string application_title, std::string file_name);

  void SupportMail(std::string address) { support_mail_ = std::move(address); }
  std::string ErrorMessage() const { return txtErrorMessage.Text(); }
  // The report, unchanged.
  void ErrorMessage(const std::string& text) { txtErrorMessage.Text(text); }

  // Gives the spacer of the button bar half the bar's free width less 90 (at least 45), so
  // the buttons stand near the middle. Runs whenever the container lays its controls out.
  void ArrangeButtons();

  // The mail URL Send opens: subject and body percent-encoded, line breaks as "%0A".
  static std::string MailUrl(const std::string& support_mail, const std::string& subject,
                             const std::string& report);

  platform::ui::Elastic elaControls{*this, "elaControls"};
  platform::ui::OptionList suiTitle{*this, "suiTitle"};
  platform::ui::TextBox txtErrorMessage{*this, "txtErrorMessage"};
  platform::ui::OptionList suiButtons{*this, "suiButtons"};

 protected:
  void Form_Activate() override;

 private:
  void ButtonClick(platform::ui::OptionItem& item);

  std::string application_title_;
  std::string file_name_;
  std::string support_mail_;
};

// The profile hook that shows this dialog: load, report, support address, modal show, answer,
// unload.
common::ErrorDialogFunction StyledErrorDialog(std::string application_title, std::string file_name);

}  // namespace nnaddin
