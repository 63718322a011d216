// The program's console and the text helpers.
#include "console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace marketbook {

namespace pa = platform::automation;
namespace fs = std::filesystem;
using pa::Variant;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

std::string ReadFile(const std::string& path, const char* what) {
  const std::string named = std::string(what) + " " + path;
  auto fail = [&](const std::string& reason) {
    throw std::runtime_error("cannot read " + named + ": " + reason);
  };
  // Opened without waiting: a FIFO or a device given for a file would hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail(std::strerror(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("it is no file");
  if (static_cast<unsigned long long>(st.st_size) > kMaxTextFile)
    fail("it is larger than " + std::to_string(kMaxTextFile >> 20) +
         " MB, more than a file of text for it holds");
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // A file that grows while it is read is held to the same bound.
    if (text.size() > kMaxTextFile)
      fail("it is larger than " + std::to_string(kMaxTextFile >> 20) +
           " MB, more than a file of text for it holds");
  }
  if (const auto nul = text.find('\0'); nul != std::string::npos)
    fail("it is no text (a NUL byte at byte " + std::to_string(nul + 1) + ")");
  // A byte-order mark, as some editors write at the start of UTF-8 text, is no part of line 1.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

// One line of text for a value, as the program prints results.
std::string ValueText(const Variant& v) {
  if (v.IsEmpty()) return "(empty)";
  if (v.IsNull()) return "(null)";
  if (v.IsMissing()) return "(missing)";
  if (v.IsNothing()) return "Nothing";
  if (v.IsError()) {
    switch (static_cast<pa::CellError>(v.AsLong())) {
      case pa::CellError::Null:
        return "#NULL!";
      case pa::CellError::Div0:
        return "#DIV/0!";
      case pa::CellError::Value:
        return "#VALUE!";
      case pa::CellError::Ref:
        return "#REF!";
      case pa::CellError::Name:
        return "#NAME?";
      case pa::CellError::Num:
        return "#NUM!";
      case pa::CellError::NA:
        return "#N/A";
    }
    return "Error " + std::to_string(v.AsLong());
  }
  if (v.IsObject()) return "(" + pa::TypeName(v) + ")";
  if (v.IsArray()) {
    std::string text = "{";
    const auto elements = v.Array().Elements();
    for (std::size_t i = 0; i < elements.size() && i < 20; ++i)
      text += (i ? "; " : "") + ValueText(elements[i]);
    if (elements.size() > 20) text += "; ...";
    return text + "}";
  }
  if (v.Type() == pa::VarType::Boolean) return v.AsBoolean() ? "True" : "False";
  return pa::CStr(v);
}

// Where the program's output goes: results to `out`; the status line to `err` when that is a
// terminal; the log (dialogs, status texts, error reports) to the log file and, verbose, to `err`.
Console::Console(std::FILE* out, std::FILE* err, bool verbose, bool quiet)
    : out_(out), err_(err), verbose_(verbose), quiet_(quiet) {
  live_ = ::isatty(::fileno(err)) == 1;
}

Console::~Console() {
  ClearStatus();
  if (log_) std::fclose(log_);
}

void Console::OpenLog(const std::string& path, bool narrow) {
  std::error_code ignored;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ignored);
  // The log is this user's alone (it names hosts, paths and settings): made 0600, and the
  // data folder's own log narrowed to that when an earlier version left it open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  struct stat info {};
  if (fd >= 0 && narrow && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
    (void)::fchmod(fd, info.st_mode & 0700);
  log_ = fd < 0 ? nullptr : ::fdopen(fd, "a");
  if (!log_ && fd >= 0) ::close(fd);
  if (!log_) throw std::runtime_error("cannot write the log file " + path + ": " + std::strerror(errno));
}

void Console::Result(const std::string& line) {
  ClearStatus();
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void Console::Log(std::string_view line) {
  if (log_) {
    std::fprintf(log_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(log_);
  }
  if (verbose_) {
    ClearStatus();
    std::fprintf(err_, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(err_);
  }
}

void Console::Status(const std::string& text) {
  if (text.empty()) return ClearStatus();
  if (live_) {
    std::string shown = text.substr(0, 100);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    std::fprintf(err_, "\r\033[K%s", shown.c_str());
    std::fflush(err_);
    status_shown_ = true;
  }
  Log("status: " + text);
}

void Console::ClearStatus() {
  if (!status_shown_) return;
  std::fprintf(err_, "\r\033[K");
  std::fflush(err_);
  status_shown_ = false;
}

void Console::Box(std::string_view title, std::string_view text, std::string_view answer, bool scripted) {
  if (quiet_ || verbose_) return;
  std::string line = std::string(title) + ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      line += ' ';
    } else {
      line += text[i];
    }
  }
  line += " -> " + std::string(answer) + (scripted ? " (from the script)" : "");
  ClearStatus();
  std::fprintf(err_, "%s\n", line.c_str());
  std::fflush(err_);
}

std::string Console::TrappedMessage(std::string_view report) {
  std::string message;
  std::size_t start = 0;
  for (int n = 0; start <= report.size(); ++n) {
    std::size_t end = report.find('\n', start);
    if (end == std::string_view::npos) end = report.size();
    std::string_view line = report.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    if (n == 0) continue;  // the report's date and time
    if (line.empty()) break;
    message += (message.empty() ? "" : " ") + std::string(line);
  }
  return message;
}

void Console::Trapped(std::string_view title, std::string_view report, std::string_view answer,
                      bool scripted) {
  if (quiet_ || verbose_) return;
  const std::string message = TrappedMessage(report);
  // The same report again in one step (each new object of a library that cannot start
  // reports the same failure) adds nothing on the terminal.
  std::string line = std::string(title) + ": " + message + " -> " + std::string(answer) +
                     (scripted ? " (from the script)" : "");
  if (line == last_trapped_) return;
  last_trapped_ = line;
  ClearStatus();
  std::fprintf(err_, "%s\n", line.c_str());
  std::fflush(err_);
}

void Console::NewStep() { last_trapped_.clear(); }

void Console::Told(std::string_view source, std::string_view text) {
  if (quiet_ || verbose_) return;
  ClearStatus();
  std::fprintf(err_, "%.*s: %.*s\n", static_cast<int>(source.size()), source.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(err_);
}

void Console::Notice(const std::string& line) {
  ClearStatus();
  std::fprintf(err_, "marketbook: %s\n", line.c_str());
  std::fflush(err_);
  if (log_) std::fprintf(log_, "notice: %s\n", line.c_str());
}

void Console::Error(const std::string& line) {
  ClearStatus();
  std::fprintf(err_, "marketbook: %s\n", line.c_str());
  std::fflush(err_);
  if (log_) std::fprintf(log_, "failed: %s\n", line.c_str());
}

}  // namespace marketbook
