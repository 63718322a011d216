// The error dialog: shows an error report and takes the user's answer. Its tag holds the
// answer, "ABORT" from the moment it loads, then "ABORT", "RETRY" or "IGNORE" from the button
// that hid it; closing the window by its frame therefore counts as abort. "Send to Support"
// (enabled only with a support address) opens a new mail message with the report as its body
// and leaves the dialog open.
//
// The error handler creates one per shown error: Load, ErrorMessage, SupportMail, show
// modally, read Tag, Unload.
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {

class frmErrorMessage : public platform::ui::Form {
 public:
  // `file_name` is the library's file name, the source of the shell's errors.
  frmErrorMessage(std::string application_title, std::string file_name, int version_major, int version_minor,
                  int version_revision);

  void SupportMail(std::string address) { support_mail_ = std::move(address); }
  // The text box's text.
  std::string ErrorMessage() const;
  // Sets the text box to `text`, CR LF and "Version: major.minor.revision".
  void ErrorMessage(const std::string& text);

  // The mail URL Send opens for the given text, title caption and address.
  static std::string MailUrl(const std::string& support_mail, const std::string& caption,
                             const std::string& text);

  platform::ui::Frame elaControls{*this, "elaControls"};
  platform::ui::Frame elaInfo{*this, "elaInfo"};
  platform::ui::Frame elaTitle{*this, "elaTitle"};
  platform::ui::Frame elaTitleCaption{*this, "elaTitleCaption"};
  platform::ui::TextBox txtErrorMessage{*this, "txtErrorMessage"};
  platform::ui::Frame elaButtons{*this, "elaButtons"};
  platform::ui::CommandButton btnSend{*this, "btnSend"};
  platform::ui::CommandButton btnIgnore{*this, "btnIgnore"};
  platform::ui::CommandButton btnRetry{*this, "btnRetry"};
  platform::ui::CommandButton btnAbort{*this, "btnAbort"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void Answer(const char* answer);
  void SendToSupport();

  std::string application_title_;
  std::string file_name_;
  int version_major_;
  int version_minor_;
  int version_revision_;
  std::string support_mail_;
};

}  // namespace common
