/*
 * Starts programs and opens documents, folders and URLs on a POSIX system behind Windows-style
 * calls. ShellExecute and CreateProcessAndWait turn their arguments into a LaunchRequest and pass
 * it to the installed Launcher, by default a ProcessLauncher that spawns the process. ShellExecute
 * translates the launcher's errno value into a shell code through FromErrno, while
 * CreateProcessAndWait reports success and the exit code. The installed launcher is shared state
 * guarded by one mutex, and SetLauncher can replace it at any time.
 */
#include "platform/system/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/system/paths.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): not every C library declares it

namespace platform::system {
namespace {

std::mutex& LauncherMutex() {
  static std::mutex mutex;
  return mutex;
}

// Must be touched only with LauncherMutex held, as Current and SetLauncher do.
std::shared_ptr<Launcher>& Installed() {
  static std::shared_ptr<Launcher> launcher;
  return launcher;
}

// Returns a shared copy, so a launch under way keeps its launcher alive even if SetLauncher
// replaces it meanwhile. The default is made on first use, and again after SetLauncher was given
// null.
std::shared_ptr<Launcher> Current() {
  std::lock_guard lock(LauncherMutex());
  if (!Installed()) Installed() = std::make_shared<ProcessLauncher>();
  return Installed();
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// "scheme:rest" with a scheme of two or more letters, so "C:\x" stays a path.
bool IsUrl(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A drive prefix counts as a folder, so "C:tool" is not looked up in PATH.
bool HasFolder(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives the current folder. ShellExecute uses it
// to tell a missing file from a missing folder.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// An executable found in PATH for a bare name, or "".
std::string SearchPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest = path;
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    // An empty PATH entry means the current folder: "/a::/b" tries /a, then ".", then /b.
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/";
    candidate += name;
    if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

// ENOENT from the opener means that the opener itself is missing, not the document, hence "no
// association" instead of "file not found".
std::intptr_t FromErrno(int error, bool opener) {
  switch (error) {
    case 0:
      return kShellSuccess;
    case ENOENT:
      return opener ? SE_ERR_NOASSOC : SE_ERR_FNF;
    case ENOTDIR:
      return SE_ERR_PNF;
    case ENOMEM:
    case EAGAIN:
      return SE_ERR_OOM;
    case ENOEXEC:
    case ELIBBAD:
      return SE_ERR_BADFORMAT;
    case ETXTBSY:
      return SE_ERR_SHARE;
    default:
      return SE_ERR_ACCESSDENIED;
  }
}

std::intptr_t Open(const std::string& target, const std::string& folder) {
  LaunchRequest request;
  request.argv = {std::string(kOpener), target};
  request.workingFolder = folder;
  request.searchPath = true;
  return FromErrno(Current()->Launch(request).error, true);
}

}  // namespace

LaunchResult ProcessLauncher::Launch(const LaunchRequest& request) {
  LaunchResult result;
  if (request.argv.empty()) {
    result.error = EINVAL;
    return result;
  }
  std::vector<char*> argv;
  argv.reserve(request.argv.size() + 1);
  // The pointers refer to the request's own strings, which outlive the spawn call. The cast only
  // satisfies the signature of posix_spawn, and the list must end with a null pointer.
  for (const auto& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
  pid_t pid = 0;
  // These functions return the error number directly instead of setting errno. The folder change
  // is a file action, so it applies to the child and leaves this process where it is.
  result.error = request.searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                                    : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result.error != 0) return result;
  if (request.wait) {
    int status = 0;
    // A signal handler can interrupt the wait, which then has to be repeated or the child's status
    // would be lost.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL, number
    // 9, gives 137.
    result.exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : 0;
  } else {
    // Nobody waits for a started document viewer; reap it when it ends.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return result;
}

void SetLauncher(std::shared_ptr<Launcher> launcher) {
  std::lock_guard lock(LauncherMutex());
  Installed() = std::move(launcher);
}

Launcher& CurrentLauncher() { return *Current(); }

// Splits by the Windows quoting rules. Blanks separate arguments outside quotes only, and an
// unclosed quote runs to the end of the line. haveArg records that an argument has begun even if
// it has no characters, so a pair of quotes standing alone yields an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false;
  bool haveArg = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') {
        ++n;
        ++i;
      }
      // Backslashes are special only before a quote, where each pair becomes one. Three and a
      // quote give one backslash and a literal quote; two and a quote give one backslash, and the
      // quote is left for the next turn to open or close a quoted part. Elsewhere, as in
      // C:\dir\file, all are kept.
      if (i < line.size() && line[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      haveArg = true;
    } else if (c == '"') {
      // Inside quotes a doubled quote stands for one literal quote and the quoted part goes on:
      // "a""b" becomes a"b.
      if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        inQuotes = !inQuotes;
        ++i;
      }
      haveArg = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (haveArg) args.push_back(std::move(current));
      current.clear();
      haveArg = false;
      ++i;
    } else {
      current += c;
      haveArg = true;
      ++i;
    }
  }
  if (haveArg) args.push_back(std::move(current));
  return args;
}

// Settles the target in order: working folder, URL, path, then kind of file. An empty verb means
// "open"; other verbs are refused with SE_ERR_NOASSOC, except "explore" on a folder.
std::intptr_t ShellExecute(HWND /*owner*/, std::string_view verb, std::string_view file,
                           std::string_view parameters, std::string_view directory, int /*showCommand*/) {
  if (file.empty()) return SE_ERR_FNF;
  const std::string action = Lower(verb);
  const bool open = action.empty() || action == "open";
  const std::string folder = MapPath(directory);
  if (!folder.empty() && !IsFolder(folder)) return SE_ERR_PNF;
  if (IsUrl(file)) return open ? Open(std::string(file), folder) : SE_ERR_NOASSOC;

  std::string path;
  // A bare name is looked for in the given folder first, then at its mapped path, and for "open"
  // finally in PATH.
  if (!HasFolder(file) && !folder.empty() && ::access((folder + "/" + std::string(file)).c_str(), F_OK) == 0)
    path = folder + "/" + std::string(file);
  else
    path = MapPath(file);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (!HasFolder(file) && open) {
      const std::string found = SearchPath(std::string(file));
      if (!found.empty()) path = found;
    }
    // The second stat also refreshes info for a program found in PATH, since the type checks below
    // read it.
    if (::stat(path.c_str(), &info) != 0) return IsFolder(ParentOf(path)) ? SE_ERR_FNF : SE_ERR_PNF;
  }
  if (S_ISDIR(info.st_mode)) return open || action == "explore" ? Open(path, folder) : SE_ERR_NOASSOC;
  if (!open) return SE_ERR_NOASSOC;
  // Only an executable file receives the parameters; any other file goes to the opener by path
  // alone.
  if (S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0) {
    LaunchRequest request;
    request.argv.push_back(path);
    for (auto& arg : SplitCommandLine(parameters)) request.argv.push_back(std::move(arg));
    request.workingFolder = folder;
    return FromErrno(Current()->Launch(request).error, false);
  }
  return Open(path, folder);
}

// Returns false if the program cannot be started, leaving exitCode untouched. A program that ran
// and failed still returns true, with its code in exitCode.
bool CreateProcessAndWait(std::string_view commandLine, std::string_view currentFolder, DWORD* exitCode) {
  std::string program;
  std::string_view rest;
  std::size_t start = 0;
  while (start < commandLine.size() && (commandLine[start] == ' ' || commandLine[start] == '\t')) ++start;
  const std::string_view line = commandLine.substr(start);
  if (!line.empty() && line.front() == '"') {
    // For "a b" c the closing quote is at 4, so the program is the three characters a b and the
    // rest starts at the blank before c.
    const std::size_t close = line.find('"', 1);
    program =
        std::string(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
  } else {
    // Unquoted: the shortest run of words that names an existing file, else the first word.
    std::size_t end = line.find_first_of(" \t");
    std::size_t chosen = end;
    // For /opt/my tool/run x it tries /opt/my, then /opt/my tool/run, and stops there if that file
    // exists, leaving x as the argument. The last try is the whole line, where at is npos.
    for (std::size_t at = end;; at = line.find_first_of(" \t", at + 1)) {
      const std::string_view candidate = line.substr(0, at);
      if (IsRegularFile(MapPath(candidate))) {
        chosen = at;
        break;
      }
      if (at == std::string_view::npos) break;
    }
    program = std::string(line.substr(0, chosen));
    rest = chosen == std::string_view::npos ? std::string_view() : line.substr(chosen);
  }
  if (program.empty()) return false;
  LaunchRequest request;
  // A bare name is left unmapped for the PATH search; a name with a folder is mapped and started
  // from exactly there.
  request.searchPath = !HasFolder(program);
  request.argv.push_back(request.searchPath ? program : MapPath(program));
  for (auto& arg : SplitCommandLine(rest)) request.argv.push_back(std::move(arg));
  request.workingFolder = MapPath(currentFolder);
  if (!request.workingFolder.empty() && !IsFolder(request.workingFolder)) return false;
  request.wait = true;
  const LaunchResult result = Current()->Launch(request);
  if (result.error != 0) return false;
  if (exitCode) *exitCode = static_cast<DWORD>(result.exitCode);
  return true;
}

}  // namespace platform::system
