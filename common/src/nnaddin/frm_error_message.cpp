/*
 * Builds the modal error dialog and hands the user's answer back as text. StyledErrorDialog
 * returns a function that makes a new form for each report, loads it, fills in the report and
 * support address, shows it and reads the answer from the form's Tag. An answer button puts its
 * key into Tag and hides the form, which lets the modal Show return. The mail button opens a
 * prefilled message instead and leaves the dialog up.
 */
#include "nnaddin/frm_error_message.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "common/shell.h"
#include "platform/automation/object.h"
#include "platform/ui/msgbox.h"

namespace nnaddin {
namespace {

namespace pu = platform::ui;

// Every handler of the dialog runs its steps with errors ignored.
template <class F>
void Quietly(F&& step) {
  // An exception ends only the step passed in, so a handler that wraps its statements one by one
  // carries on with the next.
  try {
    step();
  } catch (...) {
  }
}

// Percent-encoding of a mail URL's field: letters, digits and "-_.~" stay, a CR LF pair
// becomes "%0A", every other byte "%XX".
std::string Encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because isalnum is undefined for negative values and the shift below needs an
    // index from 0 to 15. A space, 0x20, becomes "%20".
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Steps over the LF so that the pair yields one line break. A CR on its own becomes "%0D".
      ++i;
      out += "%0A";
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

frmErrorMessage::frmErrorMessage(std::string application_title, std::string file_name)
    : Form("frmErrorMessage"),
      application_title_(std::move(application_title)),
      file_name_(std::move(file_name)) {
  Caption("Error");
  Width(5400);
  Height(3900);
  elaControls.FillsForm(true);
  elaControls.Rows(3);
  suiTitle.Container(&elaControls);
  txtErrorMessage.Container(&elaControls);
  txtErrorMessage.MultiLine(true);
  suiButtons.Container(&elaControls);
  elaControls.PlaceInRow(suiTitle, 0);
  elaControls.PlaceInRow(txtErrorMessage, 1);
  elaControls.PlaceInRow(suiButtons, 2);
  elaControls.RowHeight(0, 570);
  // Only the message row stretches, so extra height goes to the error text.
  elaControls.RowElastic(1, true);
  elaControls.RowHeight(2, 330);

  auto& title = suiTitle.Add("TITLE", "", pu::OptionKind::Heading);
  title.Bold = true;
  title.Height(38);
  title.Width(175);
  struct Button {
    const char* key;
    const char* caption;
    float width;
  };
  // The key, not the caption, is what the dialog's caller receives as the answer.
  for (const Button& b : {Button{"SPACER", "", 3}, Button{"ABORT", "Abort", 57}, Button{"RETRY", "Retry", 57},
                          Button{"IGNORE", "Ignore", 63}, Button{"MAIL", "Send to support", 115}}) {
    auto& item = suiButtons.Add(b.key, b.caption, pu::OptionKind::Button);
    item.Bold = true;
    item.Height(22);
    item.Width(b.width);
  }
  // The spacer is an ordinary item without a caption, disabled so that it cannot be clicked;
  // ArrangeButtons sets its width to position the real buttons.
  suiButtons.Item("SPACER").Enabled = false;

  elaControls.Resize = [this] { ArrangeButtons(); };
  suiButtons.Click = [this](pu::OptionItem& item) { ButtonClick(item); };
}

// The mail button is settled here, not in the constructor, because the support address arrives
// only after the form has been created.
void frmErrorMessage::Form_Activate() {
  Quietly([&] { suiTitle.Item("TITLE").Caption = "An error occurred in " + application_title_; });
  if (support_mail_.empty()) {
    Quietly([&] { suiButtons.Remove("MAIL"); });
  } else {
    // Sets Send apart from the three answers.
    Quietly([&] { suiButtons.Item("MAIL").Indent = 1; });
  }
  Quietly([] { pu::Beep(); });
}

void frmErrorMessage::ArrangeButtons() {
  Quietly([&] {
    double sum = 0;
    for (int i = 1; i <= suiButtons.Count(); ++i) sum = std::nearbyint(sum + suiButtons.Item(i).Width());
    const double spacer = suiButtons.Item("SPACER").Width();
    const double bar = suiButtons.Width();
    // Adding the spacer back makes the result independent of its present width. With a bar of 500
    // and the initial item widths, which sum to 295, this is (500 - 295 + 3 - 90) / 2 = 59. A
    // narrow bar gives the minimum of 45.
    const double width = std::max(std::floor(std::nearbyint(bar - sum + spacer - 90) / 2), 45.0);
    suiButtons.Item("SPACER").Width(static_cast<float>(width));
  });
}

std::string frmErrorMessage::MailUrl(const std::string& support_mail, const std::string& subject,
                                     const std::string& report) {
  const std::string rule(20, '-');
  // The line breaks here are already in encoded form and must stay outside Encode, which would
  // turn each "%" into "%25".
  const std::string body = "%0A%0A" + rule + "%0A" + Encode(report) + "%0A" + rule;
  return "mailto:" + support_mail + "?subject=" + Encode(subject) + "&body=" + body;
}

void frmErrorMessage::ButtonClick(pu::OptionItem& item) {
  if (!support_mail_.empty() && item.Key() == "MAIL") {
    std::string url;
    Quietly([&] { url = MailUrl(support_mail_, suiTitle.Item("TITLE").Caption, txtErrorMessage.Text()); });
    // A failing opener is dropped: the dialog stays open without a message.
    Quietly([&] { common::CShell(file_name_).OpenUrl(url); });
    return;
  }
  const std::string& key = item.Key();
  // Tag has to be set before Hide, since StyledErrorDialog reads it as soon as Show returns.
  Quietly([&] { Tag(key); });
  Quietly([&] { Hide(); });
}

// The returned function holds its own copies of both strings, so it can be kept and called after
// this one has returned.
common::ErrorDialogFunction StyledErrorDialog(std::string application_title, std::string file_name) {
  return [application_title = std::move(application_title), file_name = std::move(file_name)](
             const std::string& report, const std::string& support_mail) {
    auto dialog = platform::automation::MakeRef<frmErrorMessage>(application_title, file_name);
    std::string answer;
    try {
      pu::Load(*dialog);
      dialog->ErrorMessage(report);
      dialog->SupportMail(support_mail);
      dialog->Show(pu::vbModal);
      answer = dialog->Tag();
    } catch (...) {
      // The form is unloaded on this path too before the exception goes on to the caller.
      pu::Unload(*dialog);
      throw;
    }
    pu::Unload(*dialog);
    return answer;
  };
}

}  // namespace nnaddin
