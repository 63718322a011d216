/*
 * Shows an error report in a modal window and leaves the user's answer as a word in the form's
 * Tag. The caller loads the form, sets the report and support address, shows it, and reads the Tag
 * afterwards. Form_Load presets "ABORT", and the answer buttons overwrite it and hide the form.
 * Sending to support opens a mailto link made from the caption and the text, and leaves the window
 * open.
 */
#include "common/frm_error_message.h"

#include <utility>

#include "common/shell.h"
#include "platform/ui/msgbox.h"

namespace common {
namespace {

// Works in one pass and does not look at inserted text again, so "%" can become "%25" without end
// trouble. The text searched for must not be empty, as the position would then never advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(from, at);
    if (found == std::string::npos) break;
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

// Every step of the dialog runs with errors ignored.
template <class F>
void Quietly(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

frmErrorMessage::frmErrorMessage(std::string application_title, std::string file_name, int version_major,
                                 int version_minor, int version_revision)
    : Form("frmErrorMessage"),
      application_title_(std::move(application_title)),
      file_name_(std::move(file_name)),
      version_major_(version_major),
      version_minor_(version_minor),
      version_revision_(version_revision) {
  Caption("Error");
  Width(5385);
  Height(3900);
  elaControls.Width(5385);
  elaControls.Height(3900);
  elaInfo.Container(&elaControls);
  elaInfo.Width(5385);
  elaInfo.Height(600);
  elaTitle.Container(&elaInfo);
  elaTitle.Width(480);
  elaTitle.Height(480);
  elaTitleCaption.Container(&elaInfo);
  elaTitleCaption.Left(600);
  elaTitleCaption.Width(4700);
  elaTitleCaption.Height(480);
  txtErrorMessage.Container(&elaControls);
  txtErrorMessage.MultiLine(true);
  txtErrorMessage.Top(600);
  txtErrorMessage.Width(5385);
  txtErrorMessage.Height(2700);
  elaButtons.Container(&elaControls);
  // The title strip of 600 and the text of 2700 end at 3300; the buttons' 600 fill the form's
  // height of 3900.
  elaButtons.Top(3300);
  elaButtons.Width(5385);
  elaButtons.Height(600);
  btnSend.Container(&elaButtons);
  btnSend.Caption("Send to Support");
  btnIgnore.Container(&elaButtons);
  btnIgnore.Caption("Ignore");
  btnRetry.Container(&elaButtons);
  btnRetry.Caption("Retry");
  btnAbort.Container(&elaButtons);
  btnAbort.Caption("Abort");
  btnAbort.Default(true);

  btnSend.Click = [this] { SendToSupport(); };
  btnIgnore.Click = [this] { Answer("IGNORE"); };
  btnRetry.Click = [this] { Answer("RETRY"); };
  btnAbort.Click = [this] { Answer("ABORT"); };
}

void frmErrorMessage::Form_Load() {
  // Each step has its own guard, so a failing beep cannot keep the default answer from being set.
  Quietly([&] { elaTitleCaption.Caption("An error occurred in " + application_title_); });
  Quietly([] { platform::ui::Beep(); });
  Quietly([&] { BringToFront(); });
  Quietly([&] { Tag("ABORT"); });
}

void frmErrorMessage::Form_Activate() {
  // Decided on activation because the address is set after the form has loaded.
  Quietly([&] { btnSend.Enabled(!support_mail_.empty()); });
}

std::string frmErrorMessage::ErrorMessage() const { return txtErrorMessage.Text(); }

void frmErrorMessage::ErrorMessage(const std::string& text) {
  // The version line becomes part of the text, so the getter returns it too and the support mail
  // carries it.
  txtErrorMessage.Text(text + "\r\nVersion: " + std::to_string(version_major_) + "." +
                       std::to_string(version_minor_) + "." + std::to_string(version_revision_));
}

void frmErrorMessage::Answer(const char* answer) {
  Quietly([&] { Tag(answer); });
  // Hiding ends the modal Show while the form stays loaded with its Tag. It is a step of its own,
  // so the window goes even if setting the Tag fails.
  Quietly([&] { Hide(); });
}

std::string frmErrorMessage::MailUrl(const std::string& support_mail, const std::string& caption,
                                     const std::string& text) {
  std::string body = text;
  // "%" first, so a report holding "%" arrives as it was written.
  ReplaceAll(body, "%", "%25");
  ReplaceAll(body, "\r\n", "%0A");
  ReplaceAll(body, "\t", "%09");
  ReplaceAll(body, ":", "%3A");
  ReplaceAll(body, "/", "%2F");
  ReplaceAll(body, "?", "%3F");
  ReplaceAll(body, "=", "%3D");
  ReplaceAll(body, "&", "%26");
  const std::string rule(20, '-');
  // The frame is added after the encoding; its own %0A would otherwise turn into %250A. In the
  // body, "a:b 5%" becomes "a%3Ab 5%25".
  body = "%0A%0A" + rule + "%0A" + body + "%0A" + rule;
  std::string subject = caption;
  ReplaceAll(subject, " ", "%20");
  return "mailto:" + support_mail + "?subject=" + subject + "&body=" + body;
}

void frmErrorMessage::SendToSupport() {
  std::string url;
  Quietly([&] { url = MailUrl(support_mail_, elaTitleCaption.Caption(), txtErrorMessage.Text()); });
  // A failing opener is dropped: the dialog stays open without a message.
  Quietly([&] { CShell(file_name_).OpenUrl(url); });
}

}  // namespace common
