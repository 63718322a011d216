/*
 * Reports the current error and turns the user's answer into abort, retry or ignore. StartUp or
 * Init sets the outputs and log names, CallStackPush and CallStackPop bracket each traced
 * procedure, and HandleError joins the error, the procedure and that stack into one report. Bits
 * in the actions value decide whether the report goes to the log file, the event log, a message
 * box or a dialog. The LibraryProfile supplies titles, the error source and an optional dialog of
 * its own.
 */
#include "common/error_handler.h"

#include <cctype>
#include <string>
#include <utility>

#include "common/frm_error_message.h"
#include "nnaddin/frm_error_message.h"
#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/runtime/dates.h"
#include "platform/system/event_log.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"

namespace common {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// "12/14/2007 - 3:05:09 PM" by the regional settings, from the current clock.
std::string DateTimeText() {
  // The clock is read once, so the date and the time cannot fall on different sides of midnight.
  const double now = platform::runtime::Now();
  return platform::runtime::FormatShortDate(now) + " - " + platform::runtime::FormatTime(now);
}

LibraryProfile Make(std::string project, std::string file, bool raise, bool to_front,
                    std::int32_t actions = ehaErrorDialog) {
  LibraryProfile p;
  // The project name is copied here and moved only into ApplicationTitle below; swapping the two
  // would leave ProjectName with a moved-from string.
  p.ProjectName = project;
  p.FileName = std::move(file);
  p.ApplicationTitle = std::move(project);
  p.RaiseTraceFailures = raise;
  p.BringDialogToFront = to_front;
  p.StartupActions = actions;
  return p;
}

// Where a log file goes: a name without a folder (the libraries' own "Error Log.txt" and
// "Tracing Log.txt") is a per-user file of the data folder, never one of whatever folder the
// program was started from; a name with a folder or a drive maps as every path does.
std::string LogPath(const std::string& name) {
  // "Error Log.txt" is bare and goes to the data folder; "logs/a.txt" and "C:a.txt" are not, the
  // latter because a letter and a colon make a drive even without a slash.
  const bool bare =
      name.find_first_of("/\\") == std::string::npos &&
      !(name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
  if (!bare) return name;
  return platform::system::MakeDataFolder() + "/" + name;
}

}  // namespace

namespace profiles {
LibraryProfile Download() { return Make("cvdl", "CVDL33", false, true); }
LibraryProfile BatchQuotes() { return Make("Massivo", "Msvo6", true, true); }
LibraryProfile OptionChain() { return Make("Options", "Options", true, true, ehaErrorLog | ehaErrorDialog); }
LibraryProfile Portfolio() { return Make("Hdvo4", "Hdvo5", true, false); }
// These two name their errors after the application title.
// The neural-network add-ins show their styled dialog.
LibraryProfile Clustering() {
  auto p = Make("CtvnClass3", "CtvnClass3", true, false);
  p.ShowDialog = nnaddin::StyledErrorDialog(p.ApplicationTitle, p.FileName);
  return p;
}
LibraryProfile Prediction() {
  auto p = Make("CtvnPtr", "CtvnPtr", true, false);
  p.ShowDialog = nnaddin::StyledErrorDialog(p.ApplicationTitle, p.FileName);
  return p;
}
}  // namespace profiles

CErrorHandler::CErrorHandler(LibraryProfile profile) : profile_(std::move(profile)) {}

CErrorHandler::~CErrorHandler() = default;

void CErrorHandler::Raise(std::int32_t number, std::string_view description) const {
  // The source names the library as well as the class, for example "CVDL33.CErrorHandler".
  platform::automation::RaiseError(number, std::string(description), profile_.FileName + ".CErrorHandler");
}

void CErrorHandler::RaiseFailure() const {
  Raise(errnum::ErrorHandlerFailure, "CErrorHandler component failure");
}

void CErrorHandler::StartUp() {
  // The call stack starts on and tracing off. The tracing flags still need a valid value, since
  // TracingFlags refuses 0.
  Init(profile_.StartupActions, "Error Log.txt", true, false, tfTracingLog, "Tracing Log.txt");
  if (!profile_.SupportMail.empty()) SupportMail(profile_.SupportMail);
}

void CErrorHandler::Init(std::int32_t actions, std::string error_log_file, bool call_stack_enabled,
                         bool tracing_enabled, std::int32_t tracing_flags, std::string tracing_log_file) {
  // Each setter checks its own value and raises at once, so a refused argument leaves the earlier
  // ones already in force: an empty error log name fails after the new actions were stored.
  ErrorHandlerActions(actions);
  ErrorLogFile(std::move(error_log_file));
  call_stack_enabled_ = call_stack_enabled;
  tracing_enabled_ = tracing_enabled;
  TracingFlags(tracing_flags);
  TracingLogFile(std::move(tracing_log_file));
}

void CErrorHandler::ErrorHandlerActions(std::int32_t actions) {
  // Any non-empty combination of the four lowest bits passes; 0 is refused, so at least one bit is
  // set.
  if (actions < 1 || actions > 15) Raise(errnum::InvalidErrorHandlerActions, "Invalid error handler actions");
  actions_ = actions;
}

void CErrorHandler::ErrorLogFile(std::string path) {
  if (path.empty()) Raise(errnum::InvalidFileName, "Invalid file name");
  error_log_file_ = std::move(path);
}

void CErrorHandler::TracingFlags(std::int32_t flags) {
  if (flags < 1 || flags > 3) Raise(errnum::InvalidTracingFlags, "Invalid tracing flags");
  tracing_flags_ = flags;
}

void CErrorHandler::TracingLogFile(std::string path) {
  if (path.empty()) Raise(errnum::InvalidFileName, "Invalid file name");
  tracing_log_file_ = std::move(path);
}

void CErrorHandler::CallStackClear() {
  if (!call_stack_enabled_) return;
  // The two vectors run in parallel, one entry per call under the same index, so they must grow,
  // shrink and clear together.
  procedures_.clear();
  parameters_.clear();
}

void CErrorHandler::WriteTraceLine(std::string_view what, const std::string& procedure) {
  // Needs both the tracing switch and the tfTracingLog bit. The time stamp is joined to the text
  // without a gap, which is why callers pass text that begins with a space.
  if (!tracing_enabled_ || (tracing_flags_ & tfTracingLog) == 0) return;
  std::string line = DateTimeText();
  line += what;
  line += procedure;
  line += kCrLf;
  platform::system::AppendText(LogPath(tracing_log_file_), line, true);
}

void CErrorHandler::CallStackPush(std::string procedure, std::string parameters) {
  try {
    procedures_.push_back(std::move(procedure));
    parameters_.push_back(std::move(parameters));
    // The name was moved into the vector, so it is read back from there. The entry is already on
    // the stack if the trace line cannot be written.
    WriteTraceLine(" --- Entered routine: ", procedures_.back());
  } catch (...) {
    if (profile_.RaiseTraceFailures) RaiseFailure();
  }
}

void CErrorHandler::CallStackPop() {
  if (procedures_.empty()) return;
  try {
    // Written before the pop, while the name is still at the back of the stack.
    WriteTraceLine(" --- Exited routine: ", procedures_.back());
    procedures_.pop_back();
    parameters_.pop_back();
  } catch (...) {
    if (profile_.RaiseTraceFailures) RaiseFailure();
  }
}

void CErrorHandler::Clear(bool error_log, bool tracing_log) {
  // The test for an empty name matters: LogPath would turn it into the data folder's own path with
  // a slash at the end.
  if (!error_log_file_.empty() && error_log) platform::system::TryDeleteFile(LogPath(error_log_file_));
  if (!tracing_log_file_.empty() && tracing_log) platform::system::TryDeleteFile(LogPath(tracing_log_file_));
}

std::string CErrorHandler::CallStackText(int indent, bool with_parameters) const {
  std::string text;
  // Innermost call first. The index is unsigned, so it is tested before it is lowered: three
  // entries are visited as 2, 1, 0, and an empty stack gives an empty text.
  for (std::size_t i = procedures_.size(); i-- > 0;) {
    if (!text.empty()) text += kCrLf;
    text.append(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    text += procedures_[i];
    if (with_parameters) {
      text += '(';
      text += parameters_[i];
      text += ')';
    }
  }
  return text;
}

std::int32_t CErrorHandler::HandleError(std::string procedure) {
  // Taken first, before anything below can disturb the current error.
  const platform::automation::ErrObject& err = platform::automation::Err();
  // Err() hands out a reference, so the values are copied into members, where they outlast the
  // steps below.
  error_description_ = err.Description();
  error_number_ = err.Number();
  error_line_ = err.Erl();

  // With neither a message box nor a dialog among the actions, nobody is asked and the answer
  // stays abort.
  std::int32_t result = kAbort;
  std::string log_failure;
  try {
    if (procedure.empty()) {
      // A name given by the caller wins; otherwise the innermost procedure on the stack is used.
      procedure = call_stack_enabled_ && !procedures_.empty() ? procedures_.back() : "Unknown";
    }
    std::string report = DateTimeText();
    report += kCrLf;
    report += "\tError: " + std::to_string(error_number_) + ", (" + error_description_ + ")";
    report += kCrLf;
    report += "\tin " + procedure + " at line " + std::to_string(error_line_);
    report += kCrLf;
    report += kCrLf;
    report += "The call stack is:";
    report += kCrLf;
    report += CallStackText(20, true);

    // A full disk under the log hides nothing: the error is still shown, with what kept it out
    // of the log (a log that cannot be made at all is a failure of the handler).
    if (actions_ & ehaErrorLog) {
      try {
        // The report has no line end of its own, so one is added to keep the next entry on a new
        // line.
        platform::system::AppendText(LogPath(error_log_file_), report + std::string(kCrLf), true);
      } catch (const platform::automation::Error& e) {
        // Any other error goes on to the outer catch and ends as a component failure.
        if (e.Number() != platform::automation::errnum::DiskFull) throw;
        log_failure =
            "The error log " + LogPath(error_log_file_) + " could not be written: " + e.Description() + ".";
      }
    }
    const std::string shown =
        log_failure.empty() ? report : report + std::string(kCrLf) + std::string(kCrLf) + log_failure;
    if ((actions_ & ehaEventLog) && has_event_log_) {
      platform::system::ReportErrorEvent(profile_.ApplicationTitle, shown);
    }
    if (actions_ & ehaMessageBox) {
      const int answer =
          platform::ui::MsgBox(shown, platform::ui::vbAbortRetryIgnore, profile_.ApplicationTitle);
      // Anything but abort or retry counts as ignore.
      result = answer == platform::ui::vbAbort ? kAbort : answer == platform::ui::vbRetry ? kRetry : kIgnore;
    }
    // Comes last, so with both the message box and the dialog selected the dialog's answer is the
    // one returned.
    if (actions_ & ehaErrorDialog) result = ShowErrorDialog(shown);
  } catch (...) {
    RaiseFailure();
  }
  // Neither window was there to show the log failure, so it is raised together with the original
  // error. This stands after the try block because the catch above would replace its text with the
  // general failure message.
  if (!log_failure.empty() && !(actions_ & (ehaMessageBox | ehaErrorDialog)))
    Raise(errnum::ErrorHandlerFailure, "CErrorHandler component failure: " + log_failure + " The error was " +
                                           std::to_string(error_number_) + " (" + error_description_ + ").");
  return result;
}

std::int32_t CErrorHandler::ShowErrorDialog(const std::string& report) {
  std::string answer;
  // A dialog supplied by the profile takes the place of the built-in one and must answer with the
  // same words, in capitals: "ABORT" or "RETRY". Other text, the empty one included, means ignore.
  if (profile_.ShowDialog) {
    answer = profile_.ShowDialog(report, support_mail_);
  } else {
    auto dialog = platform::automation::MakeRef<frmErrorMessage>(profile_.ApplicationTitle, profile_.FileName,
                                                                 profile_.VersionMajor, profile_.VersionMinor,
                                                                 profile_.VersionRevision);
    try {
      // Loaded before it is filled and shown, so the form's load step has set the "ABORT" answer
      // before a button can change it.
      platform::ui::Load(*dialog);
      dialog->ErrorMessage(report);
      dialog->SupportMail(support_mail_);
      if (profile_.BringDialogToFront) dialog->BringToFront();
      dialog->Show(platform::ui::vbModal);
      // A dialog closed by its frame is unloaded: reading the answer loads it afresh, and
      // its load sets "ABORT".
      answer = dialog->Tag();
    } catch (...) {
      // The form is unloaded on the failing path too; the rethrown error then reaches HandleError,
      // which raises it as a component failure.
      platform::ui::Unload(*dialog);
      throw;
    }
    platform::ui::Unload(*dialog);
  }
  if (answer == "ABORT") return kAbort;
  if (answer == "RETRY") return kRetry;
  return kIgnore;
}

}  // namespace common
