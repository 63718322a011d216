// The host program: command line, console and log, and the steps it runs on the object model.
#include "marketbook/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>

#include "addins/addins.h"
#include "marketbook/built_servers.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/held_objects.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_locks.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/net/http.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/event_log.h"
#include "platform/system/files.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/form.h"
#include "platform/ui/host_driver.h"

namespace marketbook {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
namespace fs = std::filesystem;
using pa::MemberKind;
using pa::Ref;
using pa::Variant;
using ph::Rect;

namespace {

// A failure of the command line itself (exit status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

std::string ReadFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(std::string("cannot read ") + what + " " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
class Console {
 public:
  Console(std::FILE* out, std::FILE* err, bool verbose, bool quiet = false)
      : out_(out), err_(err), verbose_(verbose), quiet_(quiet) {
    live_ = ::isatty(::fileno(err)) == 1;
  }
  ~Console() {
    ClearStatus();
    if (log_) std::fclose(log_);
  }

  void OpenLog(const std::string& path, bool narrow) {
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

  void Result(const std::string& line) {
    ClearStatus();
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }
  void Log(std::string_view line) {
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
  // The live status line: shown in place on a terminal, logged as a plain line.
  void Status(const std::string& text) {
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
  void ClearStatus() {
    if (!status_shown_) return;
    std::fprintf(err_, "\r\033[K");
    std::fflush(err_);
    status_shown_ = false;
  }
  // A message box the libraries showed and its answer, one line on the terminal (the log has it
  // already, and shows it itself when verbose).
  void Box(std::string_view title, std::string_view text, std::string_view answer, bool scripted) {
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
  // An error a library's trap reported in its error dialog: the report's message lines (the
  // error and where it happened; the call stack stays in the log, and verbose shows it) and the
  // answer, one line on the terminal.
  void Trapped(std::string_view title, std::string_view report, std::string_view answer, bool scripted) {
    if (quiet_ || verbose_) return;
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
  void NewStep() { last_trapped_.clear(); }
  // An entry a library wrote to the event log for its user, one line on the terminal (the log
  // has it already, and shows it itself when verbose).
  void Told(std::string_view source, std::string_view text) {
    if (quiet_ || verbose_) return;
    ClearStatus();
    std::fprintf(err_, "%.*s: %.*s\n", static_cast<int>(source.size()), source.data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(err_);
  }
  // A line the user must see that is no failure (what opening a file left out).
  void Notice(const std::string& line) {
    ClearStatus();
    std::fprintf(err_, "marketbook: %s\n", line.c_str());
    std::fflush(err_);
    if (log_) std::fprintf(log_, "notice: %s\n", line.c_str());
  }
  void Error(const std::string& line) {
    ClearStatus();
    std::fprintf(err_, "marketbook: %s\n", line.c_str());
    std::fflush(err_);
    if (log_) std::fprintf(log_, "failed: %s\n", line.c_str());
  }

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

struct Options {
  std::optional<platform::runtime::RegionalSettings> regional;
  std::string hostVersion;      // empty: the host's own
  std::optional<double> today;  // --today: the date the clock starts on
  bool dryRun = false;
  bool verbose = false;
  bool quiet = false;  // no message-box lines on the terminal
  std::string logFile;
  std::string dialogScript;
  std::string addinsFolder = MARKETBOOK_ADDINS_DIR;
  std::vector<std::pair<std::string, std::string>> steps;  // (where it came from, the line)
};

// Watches the services the libraries report through while the program runs, and gives them
// back when it ends.
class Hooks {
 public:
  explicit Hooks(Console& console) {
    class Sink : public ps::EventLogSink {
     public:
      explicit Sink(Console& c) : console_(c) {}
      void Write(ps::EventType type, std::string_view source, std::string_view text) override {
        console_.Log("event log (" + std::string(source) + "): " + std::string(text));
        // What a library tells its user this way (not a warning or an error of its own) is
        // shown as a message box would be.
        if (type == ps::EventType::Information) console_.Told(source, text);
      }

     private:
      Console& console_;
    };
    ps::SetEventLogSink(std::make_shared<Sink>(console));
    // The error handlers' reports land in their error logs; the program's log shows them too.
    ps::SetAppendWatcher([&console](std::string_view path, std::string_view text) {
      if (EndsWithNoCase(std::string(path), "Error Log.txt")) console.Log("error log: " + std::string(text));
    });
  }
  ~Hooks() {
    ps::SetAppendWatcher({});
    ps::SetEventLogSink(nullptr);
  }
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;
};

// The argument checks of the steps: from kFewest to kMost words after the verb.
template <std::size_t kFewest, std::size_t kMost = kFewest>
bool Takes(const std::vector<Word>& w) {
  return w.size() - 1 >= kFewest && w.size() - 1 <= kMost;
}
// `--lossy` first after the verb (save, saveas) is no argument.
bool Lossy(const std::vector<Word>& w) { return w.size() > 1 && w[1].text == "--lossy"; }
template <std::size_t kFewest, std::size_t kMost>
bool TakesAfterLossy(const std::vector<Word>& w) {
  const std::size_t n = w.size() - 1 - (Lossy(w) ? 1 : 0);
  return n >= kFewest && n <= kMost;
}
// keep NAME =RANGE keeps the cells' values, e.g. an output array for a series method.
bool KeepsCells(const std::vector<Word>& w) {
  return w.size() == 3 && !w[2].quoted && w[2].text.size() > 1 && w[2].text[0] == '=';
}
bool KeepFits(const std::vector<Word>& w) { return KeepsCells(w) || Takes<3, SIZE_MAX>(w); }
bool OpenFits(const std::vector<Word>& w) {
  return Takes<1>(w) || (Takes<2>(w) && !w[2].quoted && Lower(w[2].text) == "readonly");
}

// The application with the user's workbooks, add-ins and objects, and the steps on them.
class Session {
 public:
  Session(const Options& options, Console& console) : options_(options), console_(console) {
    // Every application made in this process opens and saves files: this one, and the second,
    // invisible instances the libraries create.
    ph::InstallProcessWorkbookFiles();
    // One writer per workbook: a workbook open for writing is locked for other runs and programs.
    ph::SetWorkbookFileLocks(true);
    app_ = ph::Application::Create();
    if (!options.hostVersion.empty()) app_->SetVersion(options.hostVersion);
    names_["application"] = Variant(app_);
    app_->StatusBar.Watch([this](const Variant& v) {
      console_.Status(v.Type() == pa::VarType::Boolean ? std::string() : pa::CStr(v));
    });
    // The last download the libraries made: when it failed, a step that finds no object where
    // its result should be says so.
    platform::net::SetReplyObserver([this](const std::string& url, int status, const std::string& error) {
      const bool failed = status == 0 || status >= 400;
      const std::lock_guard<std::mutex> lock(downloadMutex_);
      lastDownload_ =
          failed ? url + (status ? " failed with HTTP status " + std::to_string(status) : " failed: " + error)
                 : std::string();
      if (failed) console_.Log("download from " + lastDownload_);
      if (!failed)
        downloadsDone_.insert(url);
      else if (std::find_if(failedDownloads_.begin(), failedDownloads_.end(),
                            [&](const auto& f) { return f.second == lastDownload_; }) == failedDownloads_.end())
        failedDownloads_.emplace_back(url, lastDownload_);
    });
  }
  // The downloads of the last step that failed, each once: a row's status says only that its
  // download failed, the cause is here. A host and path that also answered in the step is left
  // out: that failure was one the library got over (a probe of its servers, a retry).
  void ReportFailedDownloads() {
    std::vector<std::pair<std::string, std::string>> failed;
    std::set<std::string> done;
    {
      const std::lock_guard<std::mutex> lock(downloadMutex_);
      failed.swap(failedDownloads_);
      done.swap(downloadsDone_);
    }
    for (const auto& [url, download] : failed)
      if (!done.count(url)) console_.Notice("the download from " + download);
  }
  ~Session() {
    platform::net::SetReplyObserver({});
    app_->StatusBar.Watch({});
    names_.clear();
    app_->Quit();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The step as the log shows it: the value a `let` gives an object kept as a password
  // (`keep NAME OBJECT Item PASSWORD`) is masked, so the log never holds it in clear.
  std::string Shown(const std::vector<Word>& w, const std::string& line) const {
    if (w.size() >= 4 && Lower(w[0].text) == "let" && secrets_.count(Lower(w[1].text)))
      return "let " + w[1].text + " " + w[2].text + " ********";
    return line;
  }

  // One kind of step: its verb, its usage (as --help and a usage error show it), whether the
  // words after the verb fit it, what --help says of it (lines joined by '\n') and what it does.
  struct StepKind {
    const char* verb;
    const char* usage;
    bool (*fits)(const std::vector<Word>& w);
    const char* help;
    void (*run)(Session& s, const std::vector<Word>& w);
  };
  // Every step, in the order --help lists them.
  static std::span<const StepKind> Steps();

  void Run(const std::vector<Word>& w) {
    const std::string verb = Lower(w[0].text);
    const auto steps = Steps();
    const auto kind =
        std::find_if(steps.begin(), steps.end(), [&](const StepKind& k) { return verb == k.verb; });
    if (kind == steps.end()) throw UsageError("unknown step '" + w[0].text + "' (see --help)");
    if (!kind->fits(w)) throw UsageError(std::string("usage: ") + kind->usage);
    kind->run(*this, w);
  }

 private:
  // call and get: the member's result, then the arguments it changed (by reference), which
  // are results too; a named one keeps its new value under its name, as a variable of the
  // workbook's code would.
  void Call(const std::vector<Word>& w, MemberKind kind) {
    std::vector<Variant> args = Arguments(w, 3);
    std::vector<std::string> before;
    for (const Variant& a : args) before.push_back(ValueText(a));
    const Variant result = pa::Invoke(Object(w[1].text), w[2].text, kind, args);
    console_.Result(w[1].text + "." + w[2].text + " = " + ValueText(result));
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (ValueText(args[i]) == before[i]) continue;
      console_.Result("  argument " + std::to_string(i + 1) + " = " + ValueText(args[i]));
      const std::string& t = w[3 + i].text;
      if (!w[3 + i].quoted && t.size() > 1 && t[0] == '$' && names_.count(Lower(t.substr(1))))
        names_[Lower(t.substr(1))] = args[i];
    }
  }

  void Keep(const std::vector<Word>& w) {
    if (KeepsCells(w)) {
      names_[Lower(w[1].text)] = Argument(w[2]);
      console_.Log("kept " + w[1].text + " = " + w[2].text);
      return;
    }
    std::vector<Variant> args = Arguments(w, 4);
    Variant result = pa::Invoke(Object(w[2].text), w[3].text, MemberKind::PropertyGet, args);
    console_.Log("kept " + w[1].text + " = " + w[2].text + "." + w[3].text + " = " + ValueText(result));
    const bool secret =
        std::any_of(w.begin() + 4, w.end(), [](const Word& a) { return Lower(a.text) == "password"; });
    if (secret)
      secrets_.insert(Lower(w[1].text));
    else
      secrets_.erase(Lower(w[1].text));
    names_[Lower(w[1].text)] = std::move(result);
  }

  void Let(const std::vector<Word>& w) {
    std::vector<Variant> args = Arguments(w, 3);
    pa::Object& target = Object(w[1].text);
    MemberKind kind = args.back().IsObject() ? MemberKind::PropertySet : MemberKind::PropertyLet;
    // An object given to a property that takes only values is assigned by its default value,
    // as a plain assignment in the workbook's code does (a Range gives its cells' values).
    const pa::ClassInfo* info = target.GetClassInfo();
    if (kind == MemberKind::PropertySet && info && !info->Find(w[2].text, MemberKind::PropertySet) &&
        info->Find(w[2].text, MemberKind::PropertyLet)) {
      kind = MemberKind::PropertyLet;
      args.back() = pa::DefaultValue(args.back());
    }
    pa::Invoke(target, w[2].text, kind, args);
  }

  // Lets the message loop run, as the host does between user actions: timers tick, timed
  // sessions download, DDE values arrive.
  void Wait(const std::string& text) {
    char* end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || ms < 0 || ms > 600000)
      throw UsageError("wait: MILLISECONDS must be a whole number from 0 to 600000 (not " + text + ")");
    console_.Log("waiting " + text + " ms");
    platform::system::PumpMessagesFor(ms);
  }

  void Open(const std::string& file, bool readOnly) {
    if (EndsWithNoCase(file, ".xla") || EndsWithNoCase(file, ".xlam")) return OpenAddinFile(file);
    auto wb = ph::detail::OpenWorkbook(*app_, file, readOnly);
    console_.Log("opened " + wb->FullName() + (ph::detail::GetWorkbookFile(*wb).readOnly ? " read-only" : ""));
    for (std::size_t start = 0; start < wb->openNotice.size();) {
      const std::size_t end = std::min(wb->openNotice.find('\n', start), wb->openNotice.size());
      console_.Notice(wb->openNotice.substr(start, end - start));
      start = end + 1;
    }
  }

  void OpenAddinFile(const std::string& file) {
    auto wb = app_->Workbooks()->Open(file);
    app_->MakeAddin(*wb);
    Attach(*wb);
  }

  void Attach(ph::Workbook& wb) {
    if (!addins::AttachAddin(*app_, wb)) console_.Log("add-in " + wb.Name() + " has no code of its own");
    app_->SetThisWorkbook(Ref<ph::Workbook>(&wb));
    console_.Log("opened add-in " + wb.FullName());
  }

  // A file, else a known add-in by name: its built workbook in the add-ins folder, or, when
  // that was not built, its workbook text.
  void OpenAddin(const std::string& nameOrFile) {
    if (fs::exists(ps::MapPath(nameOrFile)) && !fs::is_directory(ps::MapPath(nameOrFile)))
      return OpenAddinFile(nameOrFile);
    const addins::Addin* addin = addins::FindAddin(nameOrFile);
    if (!addin) throw std::runtime_error("no add-in " + nameOrFile + " (neither a file nor a known add-in)");
    const fs::path built = fs::path(options_.addinsFolder) / addin->workbookName;
    if (fs::exists(built)) return OpenAddinFile(built.string());
    const std::string text = std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin->textFile;
    auto wb = addins::OpenAddinFromText(*app_, *addin, text);
    app_->SetThisWorkbook(wb);
    console_.Log("opened add-in " + wb->Name() + " from " + text);
  }

  void Activate(const std::string& name) {
    if (auto wb = app_->FindWorkbook(name); wb && !wb->IsAddin()) return wb->Activate();
    auto book = app_->ActiveWorkbook();
    if (!book) throw std::runtime_error("no workbook is open");
    auto sheet = book->FindSheet(name);
    if (!sheet) throw std::runtime_error("no workbook or sheet named " + name);
    sheet->Activate();
  }

  // The values the program named with `create` and `keep`.
  const Variant& Named(const std::string& name) {
    const auto it = names_.find(Lower(name));
    if (it == names_.end())
      throw std::runtime_error("no object named " + name + " (make it with create or keep)");
    return it->second;
  }
  pa::Object& Object(const std::string& name) {
    const Variant& value = Named(name);
    if (!value.IsObject() || value.IsNothing()) {
      std::string download;
      {
        const std::lock_guard<std::mutex> lock(downloadMutex_);
        download = lastDownload_;
      }
      if (!download.empty())
        throw std::runtime_error("the download from " + download + ", so " + name + " is no object");
      throw std::runtime_error(name + " is no object: " + ValueText(value));
    }
    return *value.AsObject();
  }

  // The range a step names; when the host finds none, its 1004 says why.
  Ref<ph::Range> RangeOf(const std::string& reference) {
    try {
      return app_->Range(reference);
    } catch (const pa::Error& e) {
      if (e.Number() != 1004) throw;
      pa::RaiseError(1004, RangeFailure(reference));
    }
  }

  // Why a reference names no range: no workbook open, a sheet the workbook lacks, a row or column
  // beyond the grid, or text that is no reference at all.
  std::string RangeFailure(const std::string& reference) const {
    std::string address = reference;
    if (const auto bang = reference.rfind('!'); bang != std::string::npos) {
      std::string sheet = reference.substr(0, bang);
      address = reference.substr(bang + 1);
      if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
        std::string inner;
        for (std::size_t i = 1; i + 1 < sheet.size(); ++i) {
          inner += sheet[i];
          if (sheet[i] == '\'' && sheet[i + 1] == '\'') ++i;
        }
        sheet = inner;
      }
      Ref<ph::Workbook> book = app_->ActiveWorkbook();
      if (!sheet.empty() && sheet.front() == '[') {
        const auto close = sheet.find(']');
        if (close != std::string::npos) {
          const std::string name = sheet.substr(1, close - 1);
          book = app_->FindWorkbook(name);
          if (!book) return "no workbook '" + name + "' is open";
          sheet = sheet.substr(close + 1);
        }
      }
      if (!book) return "no workbook is open";
      if (!sheet.empty() && !app_->FindWorkbook(sheet) && !book->FindSheet(sheet)) {
        std::string names;
        for (const auto& ws : book->SheetList()) names += (names.empty() ? "" : ", ") + ws->Name();
        return "no sheet '" + sheet + "' (sheets: " + names + ")";
      }
    } else if (!app_->ActiveWorkbook()) {
      return "no workbook is open";
    }
    // Parts written as A1 cells, columns or rows, each checked against the grid.
    const std::int64_t rows = ph::MaxRows, columns = ph::MaxColumns;
    for (std::size_t i = 0; i < address.size();) {
      while (i < address.size() &&
             (address[i] == '$' || address[i] == ':' || address[i] == ',' || address[i] == ' '))
        ++i;
      const std::size_t start = i;
      std::int64_t column = 0, row = 0;
      std::size_t letters = 0, digits = 0;
      while (i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])) && letters < 4)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(address[i++])) - 'A' + 1), ++letters;
      if (i < address.size() && address[i] == '$') ++i;
      while (i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])) && digits < 10)
        row = row * 10 + (address[i++] - '0'), ++digits;
      const bool partEnds = i == address.size() || address[i] == ':' || address[i] == ',';
      if (!partEnds || i == start) break;
      if (digits > 0 && row > rows)
        return "row " + std::to_string(row) + " is beyond the sheet's " + Grouped(rows) + " rows";
      if (letters > 0 && column > columns)
        return "column " + address.substr(start, letters) + " is beyond the sheet's " + Grouped(columns) +
               " columns";
    }
    return "'" + reference + "' is no range";
  }

  static std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
      out += digits[i];
    }
    return out;
  }

  // A one-dimensional array set into one column goes down the column, as =RANGE reads a column
  // into one; anything else as the host sets it (a one-dimensional array along a row).
  void SetCells(const std::string& reference, const Variant& value) {
    auto range = RangeOf(reference);
    const std::vector<Rect>& areas = range->AreaRects();
    if (value.IsArray() && value.Array().Dimensions() == 1 && areas.size() == 1 &&
        areas[0].left == areas[0].right && areas[0].top < areas[0].bottom) {
      const pa::SafeArray& series = value.Array();
      const auto count = static_cast<std::int32_t>(series.Count());
      pa::SafeArray column = pa::SafeArray::Matrix(count, 1);
      for (std::int32_t i = 0; i < count; ++i) column.Set(i + 1, 1, series.Get(series.LBound() + i));
      return range->SetValue(Variant(std::move(column)));
    }
    range->SetValue(value);
  }

  // A registry key as the steps write it: HKCU\..., HKLM\... or HKCR\... (or the hives' full
  // names), split into its hive and the path below it.
  static std::pair<ps::HKEY, std::string> RegistryKey(const char* verb, const std::string& key) {
    const std::size_t slash = key.find('\\');
    const std::string hive = Lower(key.substr(0, slash));
    ps::HKEY root = 0;
    if (hive == "hkcu" || hive == "hkey_current_user")
      root = ps::HKEY_CURRENT_USER;
    else if (hive == "hklm" || hive == "hkey_local_machine")
      root = ps::HKEY_LOCAL_MACHINE;
    else if (hive == "hkcr" || hive == "hkey_classes_root")
      root = ps::HKEY_CLASSES_ROOT;
    else
      throw UsageError(std::string(verb) + ": the key must start with HKCU\\, HKLM\\ or HKCR\\ (not " + key +
                       ")");
    return {root, slash == std::string::npos ? std::string() : key.substr(slash + 1)};
  }

  // A value as reglist and regget print it: its type and its data (a string's text, a DWORD's
  // number, other data as hexadecimal bytes).
  static std::string RegValueText(const ps::RegValue& value) {
    switch (value.type) {
      case ps::REG_SZ:
        return "REG_SZ " + value.Text();
      case ps::REG_EXPAND_SZ:
        return "REG_EXPAND_SZ " + value.Text();
      case ps::REG_DWORD:
        return "REG_DWORD " + std::to_string(value.Dword());
      case ps::REG_MULTI_SZ: {
        std::string text;
        std::size_t start = 0;
        while (start < value.data.size() && value.data[start] != '\0') {
          const std::size_t end = std::min(value.data.find('\0', start), value.data.size());
          text += (text.empty() ? "" : "; ") + value.data.substr(start, end - start);
          start = end + 1;
        }
        return "REG_MULTI_SZ " + text;
      }
      default: {
        static const char* digits = "0123456789abcdef";
        std::string text = value.type == ps::REG_BINARY ? "REG_BINARY" : "type " + std::to_string(value.type);
        for (unsigned char c : value.data) text += std::string(" ") + digits[c >> 4] + digits[c & 15];
        return text;
      }
    }
  }

  // Opens an existing key for reading; a missing one fails naming it.
  static ps::HKEY OpenForReading(const char* verb, const std::string& key) {
    const auto [root, subKey] = RegistryKey(verb, key);
    ps::HKEY handle = 0;
    const ps::LONG status = ps::RegOpenKeyEx(root, subKey, 0, ps::KEY_READ, &handle);
    if (status == ps::ERROR_FILE_NOT_FOUND) throw std::runtime_error("no registry key " + key);
    if (status != ps::ERROR_SUCCESS)
      throw std::runtime_error("cannot read " + key + " (registry error " + std::to_string(status) + ")");
    return handle;
  }

  // Prints one value of a key with its type ("" is the key's default value).
  void RegGet(const std::string& key, const std::string& name) {
    const ps::HKEY handle = OpenForReading("regget", key);
    ps::RegValue value;
    const ps::LONG status = ps::RegReadValue(handle, name, &value);
    ps::RegCloseKey(handle);
    if (status == ps::ERROR_FILE_NOT_FOUND) throw std::runtime_error("no value " + name + " in " + key);
    if (status != ps::ERROR_SUCCESS)
      throw std::runtime_error("cannot read " + key + " " + name + " (registry error " +
                               std::to_string(status) + ")");
    console_.Result(key + " " + name + " = " + RegValueText(value));
  }

  // Prints every value of a key, one a line: name, type and data.
  void RegList(const std::string& key) {
    const ps::HKEY handle = OpenForReading("reglist", key);
    std::vector<std::string> lines;
    for (ps::DWORD i = 0;; ++i) {
      std::string name;
      if (ps::RegEnumValue(handle, i, &name, nullptr, nullptr, nullptr) != ps::ERROR_SUCCESS) break;
      ps::RegValue value;
      if (ps::RegReadValue(handle, name, &value) != ps::ERROR_SUCCESS) continue;
      lines.push_back((name.empty() ? std::string("(default)") : name) + " = " + RegValueText(value));
    }
    ps::RegCloseKey(handle);
    console_.Result(key + ": " +
                    (lines.empty()
                         ? "no values"
                         : std::to_string(lines.size()) + (lines.size() == 1 ? " value" : " values")));
    for (const std::string& line : lines) console_.Result("  " + line);
  }

  // Writes a string value into the registry; the key is created when missing.
  void RegSet(const std::string& key, const std::string& name, const std::string& text) {
    const auto [root, subKey] = RegistryKey("regset", key);
    if (options_.dryRun) {
      console_.Result("dry run: would set " + key + " " + name + " = " + text);
      return;
    }
    ps::HKEY handle = 0;
    ps::LONG status = ps::RegCreateKeyEx(root, subKey, ps::KEY_ALL_ACCESS, &handle);
    if (status == ps::ERROR_SUCCESS) {
      status = ps::RegWriteString(handle, name, text);
      ps::RegCloseKey(handle);
    }
    if (status != ps::ERROR_SUCCESS)
      throw std::runtime_error("cannot set " + key + " " + name + " (registry error " +
                               std::to_string(status) + ")");
    console_.Log("registry: " + key + " " + name + " = " + text);
  }

  // Creates a class by ProgID and hands it the host, as an add-in does: the application, the
  // add-in workbook (ThisWorkbook) and that workbook's folder, where the class has them.
  void Create(const std::string& name, const std::string& progId) {
    Ref<pa::Object> object;
    try {
      object = pa::CreateObject(progId);
    } catch (const pa::Error& e) {
      if (e.Number() != pa::errnum::CannotCreateObject || ps::FindRegisteredClass(progId)) throw;
      throw std::runtime_error("cannot create " + progId +
                               ": no such class is registered (marketbook register)");
    }
    const pa::ClassInfo* info = object->GetClassInfo();
    auto has = [&](const char* member, MemberKind kind) {
      return info && info->Find(member, kind) != nullptr;
    };
    auto assign = [&](const char* member, const Variant& value) {
      const MemberKind kind = value.IsObject() ? MemberKind::PropertySet : MemberKind::PropertyLet;
      if (!has(member, kind)) return;
      pa::CallByName(*object, member, kind, value);
    };
    assign("ExcelApplication", Variant(app_));
    if (auto addin = app_->ThisWorkbook()) {
      assign("ThisWorkbookApplication", Variant(addin));
      assign("Path", Variant(addin->Path()));
    }
    names_[Lower(name)] = Variant(object);
    console_.Log("created " + name + " = " + progId);
  }

  std::vector<Variant> Arguments(const std::vector<Word>& w, std::size_t from) {
    std::vector<Variant> args;
    for (std::size_t i = from; i < w.size(); ++i) args.push_back(Argument(w[i]));
    return args;
  }

  // A value written on the command line (see --help).
  Variant Argument(const Word& word) {
    const std::string& t = word.text;
    if (word.quoted) return Variant(t);
    if (t.size() > 1 && t[0] == '@') return Variant(RangeOf(t.substr(1)));
    if (t.size() > 1 && t[0] == '=') return Values(*RangeOf(t.substr(1)));
    if (t.size() > 1 && t[0] == '$') return Named(t.substr(1));
    const std::string lower = Lower(t);
    if (lower == "true") return Variant(true);
    if (lower == "false") return Variant(false);
    if (lower == "empty") return Variant();
    if (lower == "null") return Variant::Null();
    if (lower == "missing") return Variant::Missing();
    if (lower == "nothing") return Variant::Nothing();
    if (!t.empty()) {
      char* end = nullptr;
      errno = 0;
      const long long whole = std::strtoll(t.c_str(), &end, 10);
      if (*end == '\0' && errno == 0 && whole >= INT32_MIN && whole <= INT32_MAX)
        return Variant(static_cast<std::int32_t>(whole));
      errno = 0;
      const double number = std::strtod(t.c_str(), &end);
      if (*end == '\0' && errno == 0 &&
          (std::isdigit(static_cast<unsigned char>(t.back())) || t.back() == '.'))
        return Variant(number);
    }
    return Variant(t);
  }

  // The values of cells: one cell its value, one row or column a one-dimensional array from 1
  // (how the suite's classes take series), a block a two-dimensional array.
  static Variant Values(const ph::Range& range) {
    Variant v = range.Value();
    if (!v.IsArray() || v.Array().Dimensions() != 2) return v;
    const pa::SafeArray& a = v.Array();
    const bool oneColumn = a.LBound(2) == a.UBound(2), oneRow = a.LBound(1) == a.UBound(1);
    if (!oneColumn && !oneRow) return v;
    const std::int32_t count = static_cast<std::int32_t>(a.Count());
    pa::SafeArray series = pa::SafeArray::Vector(1, count);
    for (std::int32_t i = 1; i <= count; ++i)
      series.Set(
          i, oneColumn ? a.Get(a.LBound(1) + i - 1, a.LBound(2)) : a.Get(a.LBound(1), a.LBound(2) + i - 1));
    return Variant(std::move(series));
  }

  Ref<ph::Workbook> Book(const std::string& name) {
    if (name.empty()) {
      auto wb = app_->ActiveWorkbook();
      if (!wb) throw std::runtime_error("no workbook is open");
      return wb;
    }
    auto wb = app_->FindWorkbook(name);
    if (!wb) throw std::runtime_error("no workbook named " + name);
    return wb;
  }

  void Save(const Ref<ph::Workbook>& wb, const std::string& file, bool lossy) {
    const std::string target = file.empty() ? wb->FullName() : file;
    // What the file would lack is said before it is written; over the file the workbook came
    // from, only when asked for.
    const std::string losses = ph::SaveLosses(*wb, target);
    if (!losses.empty()) {
      if (!lossy && ph::IsSourceFile(*wb, target))
        throw std::runtime_error("not saved: saving over " + wb->Name() + " " + losses +
                                 "; save --lossy saves anyway, saveas saves another file");
      console_.Result(wb->Name() + ": the save " + losses);
    }
    if (options_.dryRun) {
      console_.Result("dry run: " + wb->Name() + " not saved (would be " + target + ")");
      return;
    }
    if (!file.empty()) {
      const fs::path folder = fs::path(ps::MapPath(file)).parent_path();
      if (!folder.empty() && !fs::is_directory(folder))
        throw std::runtime_error("cannot save " + file + ": the folder " + folder.string() +
                                 " does not exist");
      wb->SaveAs(Variant(file));
    } else {
      wb->Save();
    }
    console_.Result("saved " + wb->FullName());
  }

  // Evaluates every formula of the open workbooks and tells how many there are and how many
  // give an error value, and once which functions the host left to their saved results.
  void Calculate() {
    const auto kept = app_->Calculate();
    auto uses = [](std::int64_t count, const std::vector<std::string>& functions) {
      std::string names;
      for (const std::string& f : functions) names += (names.empty() ? "" : ", ") + f;
      return std::to_string(count) + (count == 1 ? " formula uses " : " formulas use ") +
             (functions.size() == 1 ? "a function" : "functions") + " the host does not compute (" + names + ")";
    };
    if (kept.formulas > 0)
      console_.Result(uses(kept.formulas, kept.functions) +
                      (kept.formulas == 1 ? "; its saved value is kept" : "; their saved values are kept"));
    if (kept.uncomputed > 0)
      console_.Result(uses(kept.uncomputed, kept.uncomputedFunctions) +
                      (kept.uncomputed == 1 ? "; it shows #NAME? and is saved without a result"
                                            : "; they show #NAME? and are saved without a result"));
    std::int64_t formulas = 0, errors = 0;
    for (const auto& wb : app_->WorkbookList()) {
      for (const auto& ws : wb->SheetList()) {
        auto used = ws->UsedRange();
        for (const Rect& area : used->AreaRects())
          for (std::int32_t r = area.top; r <= area.bottom; ++r)
            for (std::int32_t c = area.left; c <= area.right; ++c) {
              auto cell = ws->Cells(r, c);
              if (!pa::CBool(cell->HasFormula())) continue;
              ++formulas;
              if (cell->Value().IsError()) ++errors;
            }
      }
    }
    console_.Result("calculated " + std::to_string(formulas) + " formulas, " + std::to_string(errors) +
                    " with an error value");
  }

  // The cells of a range as the sheet shows them, in columns; the areas of a range of several
  // ("A1:H1,A52:H61") one below the other, aligned as one table.
  void Print(const std::string& reference) {
    auto range = RangeOf(reference);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;
    std::vector<bool> numeric;
    for (const Rect& area : range->AreaRects()) {
      const auto columns = static_cast<std::size_t>(area.right - area.left + 1);
      if (widths.size() < columns) {
        widths.resize(columns, 0);
        numeric.resize(columns, true);
      }
      for (std::int32_t r = area.top; r <= area.bottom; ++r) {
        std::vector<std::string> row;
        for (std::int32_t c = area.left; c <= area.right; ++c) {
          auto cell = range->Worksheet()->Cells(r, c);
          const Variant value = cell->Value();
          std::string text = value.IsError() ? ValueText(value) : pa::CStr(cell->Text());
          const auto k = static_cast<std::size_t>(c - area.left);
          if (value.IsString()) numeric[k] = numeric[k] && r == area.top;
          widths[k] = std::max(widths[k], text.size());
          row.push_back(std::move(text));
        }
        rows.push_back(std::move(row));
      }
    }
    for (const auto& row : rows) {
      std::string line;
      for (std::size_t k = 0; k < row.size(); ++k) {
        const std::string pad(widths[k] - row[k].size(), ' ');
        line += (k ? "  " : "") + (numeric[k] ? pad + row[k] : row[k] + pad);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      console_.Result(line);
    }
  }

  const Options& options_;
  Console& console_;
  Ref<ph::Application> app_;
  // By lower-case name: objects made with `create`, values and objects kept with `keep`.
  std::map<std::string, Variant> names_;
  std::mutex downloadMutex_;
  std::string lastDownload_;       // the URL and the failure of the last download, when it failed
  // The step's failed downloads (URL, what failed) not yet reported, and the URLs that answered.
  std::vector<std::pair<std::string, std::string>> failedDownloads_;
  std::set<std::string> downloadsDone_;
  std::set<std::string> secrets_;  // names kept as a password parameter
};

std::span<const Session::StepKind> Session::Steps() {
  using W = std::vector<Word>;
  static const StepKind kSteps[] = {
      {"open", "open FILE [readonly]", &OpenFits,
       "open a workbook file (.xla files open as add-ins); readonly: without locking it, and not to be\n"
       "saved into",
       [](Session& s, const W& w) { s.Open(w[1].text, w.size() == 3); }},
      {"addin", "addin NAME|FILE", &Takes<1>,
       "open an add-in by name (Chartivo.xla) or from a file; its\n"
       "worksheet functions and macros are attached, it is ThisWorkbook",
       [](Session& s, const W& w) { s.OpenAddin(w[1].text); }},
      {"new", "new", &Takes<0>, "add a new workbook",
       [](Session& s, const W&) {
         auto wb = s.app_->Workbooks()->Add();
         s.console_.Log("new workbook " + wb->Name());
       }},
      {"activate", "activate WORKBOOK|SHEET", &Takes<1>,
       "activate a workbook, or a sheet of the active workbook",
       [](Session& s, const W& w) { s.Activate(w[1].text); }},
      {"set", "set RANGE VALUE", &Takes<2>,
       "set the value of the cells (VALUE as for arguments below); a\n"
       "one-dimensional array goes down a one-column range",
       [](Session& s, const W& w) { s.SetCells(w[1].text, s.Argument(w[2])); }},
      {"formula", "formula RANGE FORMULA", &Takes<2>,
       "enter a formula (or a value as typed) into every cell of RANGE;\n"
       "relative references follow each cell",
       [](Session& s, const W& w) { s.RangeOf(w[1].text)->SetFormula(Variant(w[2].text)); }},
      {"format", "format RANGE NUMBERFORMAT", &Takes<2>,
       "set the number format of the cells (\"0.00\", \"m/d/yyyy\")",
       [](Session& s, const W& w) { s.RangeOf(w[1].text)->SetNumberFormat(Variant(w[2].text)); }},
      {"create", "create NAME PROGID", &Takes<2>,
       "create a class by ProgID; ExcelApplication, ThisWorkbookApplication\n"
       "and Path are set where the class has them",
       [](Session& s, const W& w) { s.Create(w[1].text, w[2].text); }},
      {"call", "call NAME MEMBER [ARGUMENT...]", &Takes<2, SIZE_MAX>,
       "call a method of the object by name and print the result",
       [](Session& s, const W& w) { s.Call(w, MemberKind::Method); }},
      {"get", "get NAME PROPERTY [ARGUMENT...]", &Takes<2, SIZE_MAX>, "print a property",
       [](Session& s, const W& w) { s.Call(w, MemberKind::PropertyGet); }},
      {"let", "let NAME PROPERTY [INDEX...] VALUE", &Takes<3, SIZE_MAX>,
       "assign a property (an object is assigned with Set; to a property\n"
       "without Set, by its value: @RANGE then gives the cells' values)",
       [](Session& s, const W& w) { s.Let(w); }},
      {"keep", "keep NAME OBJECT MEMBER [ARGUMENT...]", &KeepFits,
       "call a member (property or method) and keep what it returns as\n"
       "NAME: an object for later steps to call, or a value for $NAME;\n"
       "keep NAME =RANGE keeps the cells' values (a call that changes a\n"
       "$NAME argument keeps the changed value under that name)",
       [](Session& s, const W& w) { s.Keep(w); }},
      {"regset", "regset KEY NAME TEXT", &Takes<3>,
       "write a string value into the registry, the key created when\n"
       "missing; libraries read their settings there. Write the key in\n"
       "single quotes ('HKCU\\SOFTWARE\\Maker'; also HKLM\\, HKCR\\): outside\n"
       "quotes a backslash escapes the next character",
       [](Session& s, const W& w) { s.RegSet(w[1].text, w[2].text, w[3].text); }},
      {"regget", "regget KEY NAME", &Takes<2>,
       "print one value of a registry key with its type (\"\" names the\n"
       "key's default value)",
       [](Session& s, const W& w) { s.RegGet(w[1].text, w[2].text); }},
      {"reglist", "reglist KEY", &Takes<1>, "print every value of a registry key: name, type and data",
       [](Session& s, const W& w) { s.RegList(w[1].text); }},
      {"run", "run MACRO [ARGUMENT...]", &Takes<1, 31>,
       "Application.Run of an add-in macro (\"Book.xla!Macro\")",
       [](Session& s, const W& w) {
         std::vector<Variant> args = s.Arguments(w, 2);
         const Variant result = s.app_->Run(w[1].text, args);
         s.console_.Result(w[1].text + " = " + ValueText(result));
       }},
      {"wait", "wait MILLISECONDS", &Takes<1>,
       "let the message loop run that long (timers, timed sessions and\n"
       "DDE values come in meanwhile)",
       [](Session& s, const W& w) { s.Wait(w[1].text); }},
      {"calculate", "calculate", &Takes<0>, "recalculate: evaluate every formula, tell how many give errors",
       [](Session& s, const W&) { s.Calculate(); }},
      {"print", "print RANGE", &Takes<1>, "print the cells as the sheet shows them",
       [](Session& s, const W& w) { s.Print(w[1].text); }},
      {"save", "save [--lossy] [WORKBOOK]", &TakesAfterLossy<0, 1>, "save the active (or the named) workbook",
       [](Session& s, const W& w) {
         const std::size_t at = Lossy(w) ? 2 : 1;
         s.Save(s.Book(w.size() > at ? w[at].text : ""), "", Lossy(w));
       }},
      {"saveas", "saveas [--lossy] FILE [WORKBOOK]", &TakesAfterLossy<1, 2>,
       "save it as FILE (.xlsx, .xlsm); the folder must exist. A save\n"
       "that would drop something the file held (a pivot table ...) says\n"
       "so on one line first; over the file the workbook came from it is\n"
       "refused unless --lossy follows the verb (save --lossy)",
       [](Session& s, const W& w) {
         const std::size_t at = Lossy(w) ? 2 : 1;
         s.Save(s.Book(w.size() > at + 1 ? w[at + 1].text : ""), w[at].text, Lossy(w));
       }},
      {"close", "close [WORKBOOK]", &Takes<0, 1>, "close it without saving",
       [](Session& s, const W& w) {
         auto wb = s.Book(w.size() > 1 ? w[1].text : "");
         const std::string name = wb->Name();
         wb->Close(false);
         s.console_.Log("closed " + name);
       }},
  };
  return kSteps;
}

// Steps from a file: one a line, # comments.
void AddStepsFromFile(Options& options, const std::string& path) {
  const std::string text = ReadFile(path, "step file");
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    options.steps.emplace_back(path + ":" + std::to_string(number), line);
  }
}

std::vector<std::string> ServerList(const std::vector<std::string>& given) {
  if (!given.empty()) return given;
  return {std::begin(kBuiltServers), std::end(kBuiltServers)};
}

int Register(bool on, const std::vector<std::string>& libraries, const Options& options, Console& console) {
  for (const std::string& library : ServerList(libraries)) {
    const std::string path = fs::absolute(library).lexically_normal().string();
    if (options.dryRun) {
      console.Result(std::string("dry run: would ") + (on ? "register " : "unregister ") + path);
      continue;
    }
    if (on)
      ps::RegisterServer(path);
    else
      ps::UnregisterServer(path);
    console.Result((on ? "registered " : "unregistered ") + path);
  }
  return 0;
}

// Builds a workbook from its text form and writes it as a workbook file.
int Convert(const std::string& textFile, const std::string& workbookFile, const Options& options,
            Console& console) {
  const std::string text = ReadFile(textFile, "workbook text");
  auto app = ph::Application::Create();
  struct Quit {
    ph::Application& app;
    ~Quit() { app.Quit(); }
  } quit{*app};
  auto wb = ph::BuildWorkbook(*app, text);
  if (options.dryRun) {
    console.Result("dry run: " + textFile + " read, " + workbookFile + " not written");
    return 0;
  }
  ph::WriteWorkbookFile(*wb, workbookFile);
  console.Result("wrote " + workbookFile);
  return 0;
}

// A day written as YYYY-MM-DD, as a date; anything else is a usage error.
double ParseDay(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char tail = 0;
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                      std::all_of(text.begin(), text.end(), [](char c) {
                        return c == '-' || std::isdigit(static_cast<unsigned char>(c));
                      });
  if (shaped && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && year >= 100 &&
      month >= 1 && month <= 12 && day >= 1) {
    const double date = platform::runtime::DateSerial(year, month, day);
    if (platform::runtime::Day(date) == day) return date;  // no 31 April
  }
  throw UsageError("--today needs a day written YYYY-MM-DD (not '" + text + "')");
}

}  // namespace

namespace {

// The groups --help lists the steps in, by verb; a step of the table that no group names is
// listed under "Other steps", so none is ever left out.
struct StepGroup {
  const char* title;
  const char* verbs;  // separated by blanks, in the order they are listed
};
const StepGroup kStepGroups[] = {
    {"Workbooks and files", "open addin new activate save saveas close"},
    {"Cells", "set formula format calculate print"},
    {"Objects and macros", "create call get let keep run wait"},
    {"Registry", "regset regget reglist"},
};

std::vector<std::string> GroupVerbs(const StepGroup& group) {
  std::vector<std::string> verbs;
  std::istringstream words(group.verbs);
  for (std::string verb; words >> verb;) verbs.push_back(verb);
  return verbs;
}

// One step as --help lists it: its usage, then what it does from column 29 (on the next line
// after a usage too long for the column).
std::string StepHelp(const Session::StepKind& kind) {
  constexpr std::size_t kColumn = 28;
  const std::string indent(kColumn, ' ');
  std::string line = std::string("  ") + kind.usage;
  if (line.size() < kColumn)
    line.resize(kColumn, ' ');
  else
    line += "\n" + indent;
  for (const char c : std::string_view(kind.help)) line += c == '\n' ? "\n" + indent : std::string(1, c);
  return line + "\n";
}

// The steps' part of --help, from their table, group by group.
std::string StepsHelp() {
  const auto steps = Session::Steps();
  std::set<std::string> grouped;
  std::string text;
  for (const StepGroup& group : kStepGroups) {
    text += std::string(text.empty() ? "" : "\n") + group.title + ":\n";
    for (const std::string& verb : GroupVerbs(group)) {
      grouped.insert(verb);
      for (const auto& kind : steps)
        if (verb == kind.verb) text += StepHelp(kind);
    }
  }
  std::string others;
  for (const auto& kind : steps)
    if (!grouped.count(kind.verb)) others += StepHelp(kind);
  if (!others.empty()) text += "\nOther steps:\n" + others;
  return text;
}

}  // namespace

std::string HelpText() {
  return R"(usage: marketbook [OPTION...] [-e STEP]... [--steps FILE]...
       marketbook register [LIBRARY...]     register the servers (default: the built ones)
       marketbook unregister [LIBRARY...]   remove their registration
       marketbook convert TEXT WORKBOOK     write a workbook file from its text form

marketbook plays the spreadsheet application: it opens workbooks and add-ins, creates the
suite's classes by ProgID, calls them by name, sets cells, answers dialogs, recalculates and
saves, in the order the steps are given (-e and --steps may be mixed).

Options:
  -e, --step STEP    run one step (the words of a step line, in one argument)
  --steps FILE       run the steps of FILE, one a line; # starts a comment line
  --dialogs FILE     answer dialogs from FILE while it has actions, then by their defaults
  --locale NAME      regional settings: en-US (default) or de-DE
  --host-version V   the Version the host reports: 11.0 (default, a 65,536 x 256 grid) or
                     another such as 12.0 (from 12.0 on a 1,048,576 x 16,384 grid)
  --today YYYY-MM-DD the clock starts on that day (the time of day stays the system's), so a
                     download whose end date is today replays from recorded replies
  --dry-run          save, write or register nothing; tell what would be done
  --verbose          show the log (dialogs, status texts, error reports) on stderr
  --quiet            do not show the message boxes the libraries show (each is otherwise one
                     line on stderr: its title, its text and the answer it got)
  --log FILE         the log file (default: <data folder>/marketbook.log)
  --addins FOLDER    where the built add-in workbooks are (default: the build's)
  --help             show this text

Steps (ranges as the host reads them: A1:B5, Sheet1!A1, '[Book.xlsx]Sheet 1'!A1):
)" + StepsHelp() +
         R"(
Arguments: 12 is a Long, 1.5 a Double (always with a point), true/false Booleans, empty,
null, missing and nothing those values; "quoted" or 'quoted' words are text; =RANGE passes
the values of the cells, @RANGE the Range object, $NAME what create or keep named; any other
word is text. Outside quotes a backslash escapes the next character; inside "double quotes"
only before " and \ (so "C:\Export" stays as written); inside 'single quotes' never. The host's own Application object is named Application. =RANGE gives one cell's value, one row or column as a one-dimensional array
from 1 (as the suite's classes take series), a block as a two-dimensional array. Arguments a
member changes (by reference) are printed after its result.

Dialog script lines: press CONTROL | caption TEXT | text CONTROL TEXT | tick CONTROL [on|off]
| enter | escape | close | answer OK|Cancel|Abort|Retry|Ignore|Yes|No
| file PATH... (a file dialog chooses these files) | nofile (a file dialog is cancelled) | choose LIST ENTRY
| select LIST ROW... | shift LIST ROW (a click with Shift held) | cell GRID ROW COLUMN TEXT | tab TABS CAPTION | key PICKER CODE (presses
the key of that code, 1 to 255, in a date picker: 13 Enter, 27 Escape) | pump N CONTROL (clicks
CONTROL at the N-th message pump of a window working on its own, such as a progress window's
Cancel) | item LIST KEY (clicks the item of that key in an option list) | edit LIST KEY TEXT
(types into it) | browse LIST KEY (presses its browse button) | entry LIST KEY CAPTION (chooses
the entry of its drop-down list); text also sets a date picker ("" for no date)

Per-user state (the registry with the servers' registration) lives under $MARKETBOOK_HOME, else
$XDG_DATA_HOME/marketbook. Exit status: 0 on success, 1 when a step fails (one line on stderr
tells why), 2 for a bad command line.
)" + R"help(
Examples (from the top of the tree):
  marketbook register
  marketbook -e 'open build/release/samples/prices.xlsx' -e 'addin Chartivo.xla' \
    -e 'formula Prices!G11:G61 "=MvAvg(E2:E11, 10)"' -e calculate -e 'print Prices!A58:G61'
  marketbook --verbose --dialogs samples/massivon.dialogs --steps samples/massivon.steps
  marketbook -e "regget 'HKCU\SOFTWARE\Wemmo\Wmvo' YahooQuoteHost"
  marketbook convert samples/prices.xlsx.txt /tmp/prices.xlsx

Every step, option and argument form, with more examples: docs/host-program.md
)help";
}

std::vector<std::string> StepUsages() {
  std::vector<std::string> usages;
  for (const auto& kind : Session::Steps()) usages.emplace_back(kind.usage);
  return usages;
}

int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  std::vector<std::string> positional;
  std::optional<Console> console;
  try {
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
        return args[++i];
      };
      if (a == "--help" || a == "-h") {
        std::fputs(HelpText().c_str(), out);
        return 0;
      } else if (a == "-e" || a == "--step") {
        options.steps.emplace_back("step " + std::to_string(options.steps.size() + 1), value());
      } else if (a == "--steps") {
        AddStepsFromFile(options, value());
      } else if (a == "--dialogs") {
        options.dialogScript = value();
      } else if (a == "--locale") {
        platform::runtime::RegionalSettings settings;
        const std::string& name = value();
        if (!platform::runtime::RegionalSettings::FromName(name, settings))
          throw UsageError("unknown locale " + name + " (en-US or de-DE)");
        options.regional = settings;
      } else if (a == "--host-version") {
        const std::string& version = value();
        if (version.empty() || !std::isdigit(static_cast<unsigned char>(version.front())))
          throw UsageError("--host-version needs a version number such as 11.0 or 12.0 (not '" + version +
                           "')");
        options.hostVersion = version;
      } else if (a == "--today") {
        options.today = ParseDay(value());
      } else if (a == "--dry-run") {
        options.dryRun = true;
      } else if (a == "--verbose") {
        options.verbose = true;
      } else if (a == "--quiet") {
        options.quiet = true;
      } else if (a == "--log") {
        options.logFile = value();
      } else if (a == "--addins") {
        options.addinsFolder = value();
      } else if (a.size() > 1 && a[0] == '-') {
        throw UsageError("unknown option " + a + " (see --help)");
      } else {
        positional.push_back(a);
      }
    }
    const std::string command = positional.empty() ? "" : positional[0];
    const std::vector<std::string> rest(positional.begin() + (positional.empty() ? 0 : 1), positional.end());
    if (!command.empty() && command != "register" && command != "unregister" && command != "convert")
      throw UsageError("unknown command " + command + " (steps go after -e; see --help)");
    if (command == "convert" && rest.size() != 2) throw UsageError("usage: marketbook convert TEXT WORKBOOK");
    if (command.empty() && options.steps.empty()) throw UsageError("nothing to do (see --help)");
    if (!command.empty() && !options.steps.empty()) throw UsageError(command + " takes no steps");

    console.emplace(out, err, options.verbose, options.quiet);
    struct ClockGuard {
      bool installed = false;
      ~ClockGuard() {
        if (installed) platform::runtime::SetClock(nullptr);
      }
    } clock_guard;
    if (options.today) {
      platform::runtime::SetClock(std::make_shared<platform::runtime::ShiftedClock>(*options.today));
      clock_guard.installed = true;
    }
    std::optional<platform::runtime::ScopedRegional> regional;
    if (options.regional) regional.emplace(*options.regional);
    if (command == "convert") return Convert(rest[0], rest[1], options, *console);

    // A machine has a drive C; the libraries keep files there.
    std::error_code ignored;
    ps::MakeDataFolder();
    fs::create_directories(ps::DriveRoot('C'), ignored);
    console->OpenLog(options.logFile.empty() ? ps::DataFolder() + "/marketbook.log" : options.logFile,
                     options.logFile.empty());
    if (command == "register" || command == "unregister")
      return Register(command == "register", rest, options, *console);

    platform::ui::ScriptedDriver script;
    if (!options.dialogScript.empty())
      LoadDialogScript(script, ReadFile(options.dialogScript, "dialog script"));
    Console& c = *console;
    platform::ui::HostDriver driver(
        &script, [&c](std::string_view line) { c.Log(line); },
        [&c](std::string_view caption, int percent, std::string_view status) {
          std::string text(caption);
          if (percent >= 0) text += (text.empty() ? "" : " ") + std::to_string(percent) + "%";
          if (!status.empty()) text += (text.empty() ? "" : " ") + std::string(status);
          c.Status(text);
        });
    // After an action of the script did not fit, what the libraries show about it is the
    // failure's echo: the log keeps it, the terminal gets the failure's own line.
    driver.OnMessageBox([&c, &script](std::string_view title, std::string_view text, std::string_view answer,
                                      bool scripted) {
      if (script.Failure().empty()) c.Box(title, text, answer, scripted);
    });
    // The libraries' error dialogs: the answer is the tag a button left, abort when the frame
    // closed (and unloaded) it.
    driver.OnForm([&c, &script](const platform::ui::Shown& shown, platform::ui::Form& form, bool scripted) {
      if (shown.form != "frmErrorMessage" || !script.Failure().empty()) return;
      const std::string tag = form.IsLoaded() ? form.Tag() : "ABORT";
      const std::string answer = tag == "RETRY" ? "Retry" : tag == "IGNORE" ? "Ignore" : "Abort";
      c.Trapped(shown.Text("elaTitleCaption"), shown.Text("txtErrorMessage"), answer, scripted);
    });
    platform::ui::ScopedModalDriver useDriver(driver);
    Hooks hooks(c);
    // What the libraries still hold when the run ends (their windows, dialogs, default
    // instances of forms) goes after the session's objects and before the libraries are
    // unloaded, whichever way the run ends.
    struct ReleaseHeld {
      ~ReleaseHeld() {
        pa::ReleaseHeldObjects();
        platform::ui::ReleaseDefaultInstances();
        pa::ReleaseHeldObjects();
      }
    } release_held;
    Session session(options, c);
    for (const auto& step : options.steps) {
      const auto& where = step.first;
      const auto& line = step.second;
      const std::vector<Word> words = SplitWords(line);
      if (words.empty()) continue;
      c.Log("step: " + session.Shown(words, line));
      c.NewStep();
      // A dialog action that did not fit fails its step, whatever the libraries made of the
      // error: the rest of the script no longer matches the dialogs, and nothing after it runs.
      const auto script_failed = [&] {
        if (script.Failure().empty()) return false;
        c.Error(where + " (" + session.Shown(words, line) + "): " + script.Failure());
        return true;
      };
      try {
        session.Run(words);
      } catch (const UsageError& e) {
        c.Error(where + ": " + e.what());
        return 2;
      } catch (const pa::Error& e) {
        if (script_failed()) return 1;
        c.Error(where + " (" + session.Shown(words, line) + "): error " + std::to_string(e.Number()) + ": " +
                e.Description());
        return 1;
      } catch (const std::exception& e) {
        if (script_failed()) return 1;
        c.Error(where + " (" + session.Shown(words, line) + "): " + e.what());
        return 1;
      }
      session.ReportFailedDownloads();
      if (script_failed()) return 1;
    }
    c.ClearStatus();
    return 0;
  } catch (const UsageError& e) {
    std::fprintf(err, "marketbook: %s\n", e.what());
    return 2;
  } catch (const pa::Error& e) {
    const std::string text = "error " + std::to_string(e.Number()) + ": " + e.Description();
    if (console)
      console->Error(text);
    else
      std::fprintf(err, "marketbook: %s\n", text.c_str());
    return 1;
  } catch (const std::exception& e) {
    if (console)
      console->Error(e.what());
    else
      std::fprintf(err, "marketbook: %s\n", e.what());
    return 1;
  }
}

}  // namespace marketbook
