// The program's console: results, the status line, the log and the lines a user must see; and
// the text helpers the program's parts share.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace marketbook {

// A failure of the command line itself (exit status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ASCII lower case, as the program compares verbs, names and file endings.
std::string Lower(std::string s);
bool EndsWithNoCase(const std::string& text, const std::string& tail);
// The largest file of text the program reads (steps, dialog answers, a workbook's text).
inline constexpr unsigned long long kMaxTextFile = 64ull << 20;
// The whole file of text, without a UTF-8 byte-order mark; a failure names `what` and the path:
// no such file, no regular file (a FIFO, a device), larger than kMaxTextFile, or no text
// (a NUL byte).
std::string ReadFile(const std::string& path, const char* what);
// One line of text for a value, as the program prints results.
std::string ValueText(const platform::automation::Variant& v);

// Where the program's output goes: results to `out`; the status line to `err` when that is a
// terminal; the log (dialogs, status texts, error reports) to the log file and, verbose, to `err`.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err, bool verbose, bool quiet = false);
  ~Console();

  void OpenLog(const std::string& path, bool narrow);

  void Result(const std::string& line);
  void Log(std::string_view line);
  // The live status line: shown in place on a terminal, logged as a plain line.
  void Status(const std::string& text);
  void ClearStatus();
  // A message box the libraries showed and its answer, one line on the terminal (the log has it
  // already, and shows it itself when verbose).
  void Box(std::string_view title, std::string_view text, std::string_view answer, bool scripted);
  // An error a library's trap reported in its error dialog: the report's message lines (the
  // error and where it happened; the call stack stays in the log, and verbose shows it) and the
  // answer, one line on the terminal.
  void Trapped(std::string_view title, std::string_view report, std::string_view answer, bool scripted);
  // The message lines of such a report joined into one (without its date line and call stack).
  static std::string TrappedMessage(std::string_view report);
  void NewStep();
  // An entry a library wrote to the event log for its user, one line on the terminal (the log
  // has it already, and shows it itself when verbose).
  void Told(std::string_view source, std::string_view text);
  // A line the user must see that is no failure (what opening a file left out).
  void Notice(const std::string& line);
  void Error(const std::string& line);

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::FILE* log_ = nullptr;
  bool verbose_;
  bool quiet_;
  bool live_ = false;
  bool status_shown_ = false;
  std::string last_trapped_;
};

}  // namespace marketbook
