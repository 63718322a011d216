// Shell execution: documents, folders and URLs go to the desktop's opener (`xdg-open`),
// programs are started directly. Everything is started with an argument vector, never
// through a shell. The launcher that starts processes is replaceable, so tests can record
// what would have been started.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/win32_types.h"

namespace platform::system {

// ShellExecute results: above 32 means success; these are the failures.
inline constexpr std::intptr_t SE_ERR_FNF = 2;  // file not found
inline constexpr std::intptr_t SE_ERR_PNF = 3;  // path not found
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_OOM = 8;
inline constexpr std::intptr_t SE_ERR_BADFORMAT = 11;  // not a program that can run
inline constexpr std::intptr_t SE_ERR_SHARE = 26;
inline constexpr std::intptr_t SE_ERR_ASSOCINCOMPLETE = 27;
inline constexpr std::intptr_t SE_ERR_DDETIMEOUT = 28;
inline constexpr std::intptr_t SE_ERR_DDEFAIL = 29;
inline constexpr std::intptr_t SE_ERR_DDEBUSY = 30;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;  // nothing opens it
inline constexpr std::intptr_t SE_ERR_DLLNOTFOUND = 32;
inline constexpr std::intptr_t kShellSuccess = 42;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;

// The program that opens documents, folders and URLs.
inline constexpr std::string_view kOpener = "xdg-open";

struct LaunchRequest {
  std::vector<std::string> argv;  // argv[0] is the program
  std::string workingFolder;      // empty: the caller's
  bool searchPath = false;        // look argv[0] up in PATH
  bool wait = false;              // block until the process has ended
};

struct LaunchResult {
  int error = 0;     // 0 when the process started, else an errno value
  int exitCode = 0;  // with wait: the exit status (128 + signal when killed)
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual LaunchResult Launch(const LaunchRequest& request) = 0;
};

// Starts processes with posix_spawn. Processes not waited for are reaped in the background.
class ProcessLauncher : public Launcher {
 public:
  LaunchResult Launch(const LaunchRequest& request) override;
};

// Installs a launcher; nullptr restores the process launcher. `CurrentLauncher` stays valid
// until the next `SetLauncher`.
void SetLauncher(std::shared_ptr<Launcher> launcher);
Launcher& CurrentLauncher();

// Runs `verb` on `file` as the Windows shell would and returns a ShellExecute result.
//  - A URL ("scheme:..."): verb "open" or "" hands it unchanged to the opener (no handler: 31).
//  - A folder: "open", "explore" or "" opens it with the opener.
//  - A program (an executable file): "open" or "" starts it with `parameters` split into
//    arguments by the Windows command-line rules, in `directory` when given. A name without a
//    folder that is not found is looked up in PATH.
//  - Any other file: "open" or "" opens it with the opener.
//  - Any other verb ("print", "properties", ...): 31, there is nothing to run it.
// A missing file gives 2, or 3 when its folder is missing too; start failures map to
// 5 (access), 8 (memory), 11 (not runnable) and 26 (busy). `file` and `directory` are mapped
// with `MapPath`. The owner window and the show command are accepted and not used.
std::intptr_t ShellExecute(HWND owner, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int showCommand);

// Starts the program of a command line and waits for its end, as CreateProcess followed by a
// wait does. The program is the first quoted token, or else the shortest run of words that
// names an existing file (so "C:\Program Files\tool args" finds the tool), or else the first
// word; the rest is split by the Windows rules. False when the process could not be started.
bool CreateProcessAndWait(std::string_view commandLine, std::string_view currentFolder,
                          DWORD* exitCode = nullptr);

// Splits a command line into arguments by the Windows rules: blanks separate, double quotes
// group, backslashes escape only before a quote, and "" inside quotes is a quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace platform::system
