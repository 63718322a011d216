// The error handler every traced library holds once: the call stack of trace names, the
// tracing log, and the reporting of run-time errors (error log, event log, message box, error
// dialog) with the user's answer.
//
// Each library describes itself with a `LibraryProfile` (trace prefix, the file name its
// errors carry as source, application title, version, what happens to a failure inside
// `CallStackPush`/`CallStackPop`, whether the dialog is brought to the front, which dialog).
// Traced procedures do not call the handler directly: they use `TracedProcedure`
// (traced_procedure.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The handler's own error numbers (the object-error base plus 17401 ... 17404).
namespace errnum {
inline constexpr std::int32_t InvalidFileName = static_cast<std::int32_t>(0x800443F9u);
inline constexpr std::int32_t InvalidErrorHandlerActions = static_cast<std::int32_t>(0x800443FAu);
inline constexpr std::int32_t InvalidTracingFlags = static_cast<std::int32_t>(0x800443FBu);
inline constexpr std::int32_t ErrorHandlerFailure = static_cast<std::int32_t>(0x800443FCu);
}  // namespace errnum

// Action bits of `HandleError` (`ErrorHandlerActions`).
inline constexpr std::int32_t ehaMessageBox = 1;
inline constexpr std::int32_t ehaErrorLog = 2;
inline constexpr std::int32_t ehaEventLog = 4;
inline constexpr std::int32_t ehaErrorDialog = 8;

// Tracing flags (`TracingFlags`): bit 1 is the debugger channel (writes nothing here), bit 2
// the tracing log file.
inline constexpr std::int32_t tfDebugger = 1;
inline constexpr std::int32_t tfTracingLog = 2;

// Results of `HandleError`.
inline constexpr std::int32_t kAbort = 0;
inline constexpr std::int32_t kRetry = 1;
inline constexpr std::int32_t kIgnore = 2;

// A dialog with the error dialog's contract: shown modally with the report and the support
// address, it returns its answer text ("ABORT", "RETRY", "IGNORE"; anything else counts as
// ignore). Libraries with a dialog of their own style install one in their profile.
using ErrorDialogFunction =
    std::function<std::string(const std::string& report, const std::string& support_mail)>;

struct LibraryProfile {
  std::string ProjectName;       // trace-name prefix: "cvdl"
  std::string FileName;          // source of the handler's and shell's errors: "CVDL33"
  std::string ApplicationTitle;  // message-box title and dialog caption
  int VersionMajor = 1;
  int VersionMinor = 0;
  int VersionRevision = 0;
  // A failure inside CallStackPush/CallStackPop: raised as "CErrorHandler component failure"
  // (true), or dropped so the call returns normally (false).
  bool RaiseTraceFailures = true;
  // Bring the standard error dialog to the front before showing it.
  bool BringDialogToFront = false;
  // Empty: the standard `frmErrorMessage`.
  ErrorDialogFunction ShowDialog;
  // What the library passes to `Init` when it starts, and the support address it sets.
  std::int32_t StartupActions = ehaErrorDialog;
  std::string SupportMail;
};

// The profiles of the libraries that hold a handler. Titles and versions are the libraries'
// own settings; callers adjust them before creating the handler.
namespace profiles {
LibraryProfile Download();     // cvdl, CVDL33: trace failures dropped, dialog to the front
LibraryProfile BatchQuotes();  // Massivo, Msvo6: raised, to the front
LibraryProfile OptionChain();  // Options, Options: raised, to the front, actions 10
LibraryProfile Portfolio();    // Hdvo4, Hdvo5: raised
LibraryProfile Clustering();   // CtvnClass3: raised, the library's styled dialog
LibraryProfile Prediction();   // CtvnPtr: raised, the library's styled dialog
}  // namespace profiles

class CErrorHandler {
 public:
  explicit CErrorHandler(LibraryProfile profile);
  ~CErrorHandler();
  CErrorHandler(const CErrorHandler&) = delete;
  CErrorHandler& operator=(const CErrorHandler&) = delete;

  const LibraryProfile& Profile() const noexcept { return profile_; }

  // The library's start-up: `Init` with its actions, "Error Log.txt", call stack on, tracing
  // off, flags 2, "Tracing Log.txt"; then its support address when it has one.
  void StartUp();

  // Mail address the error dialog offers Send to; empty: no Send.
  std::string SupportMail() const { return support_mail_; }
  void SupportMail(std::string address) { support_mail_ = std::move(address); }

  // Checks and stores the six settings in argument order; a failed check raises at once and
  // keeps what was stored before it.
  void Init(std::int32_t actions, std::string error_log_file, bool call_stack_enabled, bool tracing_enabled,
            std::int32_t tracing_flags, std::string tracing_log_file);

  bool CallStackEnabled() const noexcept { return call_stack_enabled_; }
  void CallStackEnabled(bool enabled) noexcept { call_stack_enabled_ = enabled; }
  std::string ErrorDescription() const { return error_description_; }
  void ErrorDescription(std::string text) { error_description_ = std::move(text); }
  // 1 to 15, else `InvalidErrorHandlerActions` and the old value stays.
  std::int32_t ErrorHandlerActions() const noexcept { return actions_; }
  void ErrorHandlerActions(std::int32_t actions);
  std::int32_t ErrorLine() const noexcept { return error_line_; }
  void ErrorLine(std::int32_t line) noexcept { error_line_ = line; }
  // An empty name raises `InvalidFileName` and keeps the old one.
  std::string ErrorLogFile() const { return error_log_file_; }
  void ErrorLogFile(std::string path);
  std::int32_t ErrorNumber() const noexcept { return error_number_; }
  void ErrorNumber(std::int32_t number) noexcept { error_number_ = number; }
  std::string Tag() const { return tag_; }
  void Tag(std::string tag) { tag_ = std::move(tag); }
  bool TracingEnabled() const noexcept { return tracing_enabled_; }
  void TracingEnabled(bool enabled) noexcept { tracing_enabled_ = enabled; }
  // 1 to 3, else `InvalidTracingFlags` and the old value stays.
  std::int32_t TracingFlags() const noexcept { return tracing_flags_; }
  void TracingFlags(std::int32_t flags);
  std::string TracingLogFile() const { return tracing_log_file_; }
  void TracingLogFile(std::string path);

  // Empties the call stack, only when the call stack is enabled.
  void CallStackClear();
  // Writes the exit line (tracing on, flag 2) and drops the innermost entry; nothing on an
  // empty stack.
  void CallStackPop();
  // Appends the entry (always) and writes the entry line (tracing on, flag 2).
  void CallStackPush(std::string procedure, std::string parameters);
  // Deletes the chosen log files; missing or locked files are passed over.
  void Clear(bool error_log, bool tracing_log);
  // Reports the current error (platform::automation::Err()) by the action bits and returns
  // `kAbort`, `kRetry` or `kIgnore`. A failure of its own raises `ErrorHandlerFailure`.
  std::int32_t HandleError(std::string procedure);

  // The call-stack listing of the report: innermost first, each line `indent` spaces and the
  // trace name, with "(parameters)" when asked; lines joined by CR LF.
  std::string CallStackText(int indent, bool with_parameters) const;

  // Whether the platform has an event log (syslog here: always).
  bool PlatformHasEventLog() const noexcept { return has_event_log_; }

 private:
  [[noreturn]] void Raise(std::int32_t number, std::string_view description) const;
  [[noreturn]] void RaiseFailure() const;
  void WriteTraceLine(std::string_view what, const std::string& procedure);
  std::int32_t ShowErrorDialog(const std::string& report);

  LibraryProfile profile_;
  bool call_stack_enabled_ = false;
  bool tracing_enabled_ = false;
  std::int32_t actions_ = ehaMessageBox;
  std::int32_t tracing_flags_ = 0;
  std::int32_t error_number_ = 0;
  std::int32_t error_line_ = 0;
  std::string error_description_;
  std::string error_log_file_ = "Error Log.txt";
  std::string tracing_log_file_ = "Tracing Log.txt";
  std::string tag_;
  std::string support_mail_;
  bool has_event_log_ = true;
  std::vector<std::string> procedures_;
  std::vector<std::string> parameters_;
};

}  // namespace common
