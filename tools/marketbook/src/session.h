// The program's session: the application with the user's workbooks, add-ins and objects, and
// the steps that run on them.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "marketbook/program.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/runtime/regional.h"
#include "platform/system/registry.h"

namespace marketbook {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace ps = platform::system;
using pa::MemberKind;
using pa::Ref;
using pa::Variant;

// What the command line asks for: its options, and the steps in the order given.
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
  explicit Hooks(Console& console);
  ~Hooks();
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;
};

// keep NAME =RANGE keeps the cells' values, e.g. an output array for a series method.
bool KeepsCells(const std::vector<Word>& w);

// The application with the user's workbooks, add-ins and objects, and the steps on them.
class Session {
 public:
  Session(const Options& options, Console& console);
  // The downloads of the step: what answered and what failed.
  struct StepDownloads {
    int answered = 0;
    int failed = 0;
  };
  // Tells each download of the last step that failed, one line each naming the ticker it was
  // for (a download session's TICKER) and the cause; the query is never shown. A ticker's
  // download from a service (its path) is judged by its last request, so a probe of the
  // servers or a retry that the library got over is left out; a request for no ticker is left
  // out when its host and path also answered in the step.
  StepDownloads ReportFailedDownloads();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The step as the log shows it: the value a `let` gives an object kept as a password
  // (`keep NAME OBJECT Item PASSWORD`) is masked, so the log never holds it in clear.
  std::string Shown(const std::vector<Word>& w, const std::string& line) const;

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

  void Run(const std::vector<Word>& w);

 private:
  // call and get: the member's result, then the arguments it changed (by reference), which
  // are results too; a named one keeps its new value under its name, as a variable of the
  // workbook's code would.
  void Call(const std::vector<Word>& w, MemberKind kind);

  void Keep(const std::vector<Word>& w);

  void Let(const std::vector<Word>& w);

  // Lets the message loop run, as the host does between user actions: timers tick, timed
  // sessions download, DDE values arrive.
  void Wait(const std::string& text);

  void Open(const std::string& file, bool readOnly);

  void OpenAddinFile(const std::string& file);

  void Attach(ph::Workbook& wb);

  // A file, else a known add-in by name: its built workbook in the add-ins folder, or, when
  // that was not built, its workbook text.
  void OpenAddin(const std::string& nameOrFile);

  void Activate(const std::string& name);

  // The values the program named with `create` and `keep`.
  const Variant& Named(const std::string& name);
  pa::Object& Object(const std::string& name);

  // The range a step names; when the host finds none, its 1004 says why.
  Ref<ph::Range> RangeOf(const std::string& reference);

  // Why a reference names no range: no workbook open, a sheet the workbook lacks, a row or column
  // beyond the grid, or text that is no reference at all.
  std::string RangeFailure(const std::string& reference) const;

  static std::string Grouped(std::int64_t n);

  // A one-dimensional array set into one column goes down the column, as =RANGE reads a column
  // into one; anything else as the host sets it (a one-dimensional array along a row).
  void SetCells(const std::string& reference, const Variant& value);

  // A registry key as the steps write it: HKCU\..., HKLM\... or HKCR\... (or the hives' full
  // names), split into its hive and the path below it.
  static std::pair<ps::HKEY, std::string> RegistryKey(const char* verb, const std::string& key);

  // A value as reglist and regget print it: its type and its data (a string's text, a DWORD's
  // number, other data as hexadecimal bytes).
  static std::string RegValueText(const ps::RegValue& value);

  // Opens an existing key for reading; a missing one fails naming it.
  static ps::HKEY OpenForReading(const char* verb, const std::string& key);

  // Prints one value of a key with its type ("" is the key's default value).
  void RegGet(const std::string& key, const std::string& name);

  // Prints every value of a key, one a line: name, type and data.
  void RegList(const std::string& key);

  // Writes a string value into the registry; the key is created when missing.
  void RegSet(const std::string& key, const std::string& name, const std::string& text);

  // Creates a class by ProgID and hands it the host, as an add-in does: the application, the
  // add-in workbook (ThisWorkbook) and that workbook's folder, where the class has them.
  void Create(const std::string& name, const std::string& progId);

  std::vector<Variant> Arguments(const std::vector<Word>& w, std::size_t from);

  // A value written on the command line (see --help).
  Variant Argument(const Word& word);

  // The values of cells: one cell its value, one row or column a one-dimensional array from 1
  // (how the suite's classes take series), a block a two-dimensional array.
  static Variant Values(const ph::Range& range);

  Ref<ph::Workbook> Book(const std::string& name);

  void Save(const Ref<ph::Workbook>& wb, const std::string& file, bool lossy);

  // Evaluates every formula of the open workbooks and tells how many there are and how many
  // give an error value, and once which functions the host left to their saved results.
  void Calculate();

  // The cells of a range as the sheet shows them, in columns; the areas of a range of several
  // ("A1:H1,A52:H61") one below the other, aligned as one table.
  void Print(const std::string& reference);

  const Options& options_;
  Console& console_;
  Ref<ph::Application> app_;
  // By lower-case name: objects made with `create`, values and objects kept with `keep`.
  std::map<std::string, Variant> names_;
  std::mutex downloadMutex_;
  std::string lastDownload_;  // the URL and the failure of the last download, when it failed
  // The step's downloads in the order first made: by ticker, or by URL for a request for no
  // ticker, with the failure ("" when it answered).
  struct Download {
    std::string key;
    std::string subject;
    std::string failure;
  };
  std::vector<Download> downloads_;
  std::set<std::string> secrets_;  // names kept as a password parameter
};

}  // namespace marketbook
