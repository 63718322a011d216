// The host program's command line: its options, the register, unregister and convert commands,
// and the run of the steps.
#include "marketbook/program.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "console.h"
#include "marketbook/built_servers.h"
#include "platform/automation/error.h"
#include "platform/automation/held_objects.h"
#include "platform/host/application.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_text.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/regional.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/servers.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/form.h"
#include "platform/ui/host_driver.h"
#include "session.h"

namespace marketbook {

namespace fs = std::filesystem;

namespace {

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
    if (platform::runtime::Day(date) == day) return date;
    // Written right, but no such day (31 April, 29 February of a common year).
    const int days = platform::runtime::Day(platform::runtime::DateSerial(year, month + 1, 0));
    throw UsageError("--today " + text + " is no day: month " + std::to_string(month) + " of " +
                     std::to_string(year) + " has " + std::to_string(days) + " days");
  }
  throw UsageError("--today needs a day written YYYY-MM-DD (not '" + text + "')");
}

// The error a library's error dialog reports, for the line that fails its step: the library
// (the dialog's title names it) and the error's text from the report's "Error: N, (TEXT) in
// PROCEDURE" line.
std::string TrappedError(const std::string& title, const std::string& report) {
  const std::string library = title.rfind("An error occurred in ", 0) == 0 ? title.substr(21) : title;
  const std::string message = Console::TrappedMessage(report);
  std::string text;
  const auto open = message.find(", (");
  const auto close = message.rfind(") in ");
  if (open != std::string::npos && close != std::string::npos && close > open)
    text = message.substr(open + 3, close - open - 3);
  return (library.empty() ? std::string("a library") : library) + " reported an error" +
         (text.empty() ? std::string() : ": " + text);
}

// Reads the options into `options` and the rest into `positional`; false after --help, which
// prints the help.
bool ReadArguments(const std::vector<std::string>& args, std::FILE* out, Options& options,
                   std::vector<std::string>& positional) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(HelpText().c_str(), out);
      return false;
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
  return true;
}

// A command and steps that go together.
void CheckCommand(const std::string& command, const std::vector<std::string>& rest, const Options& options) {
  if (!command.empty() && command != "register" && command != "unregister" && command != "convert")
    throw UsageError("unknown command " + command + " (steps go after -e; see --help)");
  if (command == "convert" && rest.size() != 2) throw UsageError("usage: marketbook convert TEXT WORKBOOK");
  if (command.empty() && options.steps.empty()) throw UsageError("nothing to do (see --help)");
  if (!command.empty() && !options.steps.empty()) throw UsageError(command + " takes no steps");
}

// What the libraries show goes to the console: their message boxes and error dialogs.
void WatchDialogs(platform::ui::HostDriver& driver, Console& c, platform::ui::ScriptedDriver& script,
                  std::string& trapped) {
  // After an action of the script did not fit, what the libraries show about it is the
  // failure's echo: the log keeps it, the terminal gets the failure's own line.
  driver.OnMessageBox(
      [&c, &script](std::string_view title, std::string_view text, std::string_view answer, bool scripted) {
        // A box given no title shows the host's name, as the host titles it.
        if (script.Failure().empty()) c.Box(title.empty() ? "Marketbook" : title, text, answer, scripted);
      });
  // The libraries' error dialogs: the answer is the tag a button left, abort when the frame
  // closed (and unloaded) it.
  // An error a trap reported fails its step, whatever the answer: the command did not do its
  // work (a dialog left without a scripted answer is reported this way too).
  driver.OnForm(
      [&c, &script, &trapped](const platform::ui::Shown& shown, platform::ui::Form& form, bool scripted) {
        if (shown.form != "frmErrorMessage" || !script.Failure().empty()) return;
        const std::string tag = form.IsLoaded() ? form.Tag() : "ABORT";
        const std::string answer = tag == "RETRY" ? "Retry" : tag == "IGNORE" ? "Ignore" : "Abort";
        c.Trapped(shown.Text("elaTitleCaption"), shown.Text("txtErrorMessage"), answer, scripted);
        if (trapped.empty())
          trapped = TrappedError(shown.Text("elaTitleCaption"), shown.Text("txtErrorMessage"));
      });
}

// Runs one step of the script; the run's exit code when the step ends the run.
std::optional<int> RunStep(Session& session, platform::ui::ScriptedDriver& script, Console& c,
                           const std::string& where, const std::string& line, std::string& trapped) {
  const std::vector<Word> words = SplitWords(line);
  if (words.empty()) return std::nullopt;
  c.Log("step: " + session.Shown(words, line));
  c.NewStep();
  trapped.clear();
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
    // The downloads that failed on the way are told first: they may be why the step failed.
    session.ReportFailedDownloads();
    if (script_failed()) return 1;
    c.Error(where + " (" + session.Shown(words, line) + "): error " + std::to_string(e.Number()) + ": " +
            e.Description());
    return 1;
  } catch (const std::exception& e) {
    session.ReportFailedDownloads();
    if (script_failed()) return 1;
    c.Error(where + " (" + session.Shown(words, line) + "): " + e.what());
    return 1;
  }
  const Session::StepDownloads downloads = session.ReportFailedDownloads();
  if (script_failed()) return 1;
  if (!trapped.empty()) {
    c.Error(where + " (" + session.Shown(words, line) + "): " + trapped);
    return 1;
  }
  if (downloads.failed > 0 && downloads.answered == 0) {
    c.Error(where + " (" + session.Shown(words, line) +
            "): " + (downloads.failed == 1 ? "its download failed" : "every one of its downloads failed"));
    return 1;
  }
  return std::nullopt;
}

}  // namespace

int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  std::vector<std::string> positional;
  std::optional<Console> console;
  try {
    if (!ReadArguments(args, out, options, positional)) return 0;
    const std::string command = positional.empty() ? "" : positional[0];
    const std::vector<std::string> rest(positional.begin() + (positional.empty() ? 0 : 1), positional.end());
    CheckCommand(command, rest, options);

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
    ps::MakeDataFolder();
    ps::MakePrivateFolders(ps::DriveRoot('C'));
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
    std::string trapped;
    WatchDialogs(driver, c, script, trapped);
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
    for (const auto& [where, line] : options.steps)
      if (const std::optional<int> code = RunStep(session, script, c, where, line, trapped)) return *code;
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
