#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/automation/error.h"
#include "platform/system/paths.h"

namespace platform::system {
namespace {

namespace errnum = automation::errnum;

// Windows wildcard match: "*" any run, "?" exactly one character.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

FindData DataOf(std::string name, const struct stat& info) {
  FindData data;
  data.name = std::move(name);
  data.isDirectory = S_ISDIR(info.st_mode);
  data.size = data.isDirectory ? 0 : static_cast<std::uint64_t>(info.st_size);
  return data;
}

}  // namespace

std::optional<FindData> FindFirstFile(std::string_view pattern) {
  const std::string mapped = MapPath(pattern);
  if (mapped.empty()) return std::nullopt;
  const std::size_t slash = mapped.rfind('/');
  const std::string folder = slash == 0 ? "/" : mapped.substr(0, slash);
  std::string name = mapped.substr(slash + 1);
  struct stat info {};
  if (name.find_first_of("*?") == std::string::npos) {
    if (name.empty() || ::stat(mapped.c_str(), &info) != 0) return std::nullopt;
    return DataOf(std::move(name), info);
  }
  if (name == "*.*") name = "*";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!WildcardMatch(name, candidate)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  ::closedir(dir);
  if (!best) return std::nullopt;
  const std::string full = folder + (folder == "/" ? "" : "/") + *best;
  if (::stat(full.c_str(), &info) != 0) info = {};
  return DataOf(std::move(*best), info);
}

namespace {
std::mutex& AppendWatcherMutex() {
  static std::mutex mutex;
  return mutex;
}
AppendWatcher& AppendWatcherSlot() {
  static AppendWatcher watcher;
  return watcher;
}
}  // namespace

void AppendText(std::string_view path, std::string_view text) {
  const std::string mapped = MapPath(path);
  const int fd = ::open(mapped.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        automation::RaiseError(errnum::PathNotFound);
      case EACCES:
      case EPERM:
      case EROFS:
        automation::RaiseError(errnum::PermissionDenied);
      default:
        automation::RaiseError(errnum::PathFileAccessError);
    }
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      automation::RaiseError(error == ENOSPC ? errnum::DiskFull : errnum::DeviceIOError);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) automation::RaiseError(errnum::DeviceIOError);
  AppendWatcher watcher;
  {
    const std::lock_guard lock(AppendWatcherMutex());
    watcher = AppendWatcherSlot();
  }
  if (watcher) watcher(path, text);
}

void SetAppendWatcher(AppendWatcher watcher) {
  const std::lock_guard lock(AppendWatcherMutex());
  AppendWatcherSlot() = std::move(watcher);
}

bool TryDeleteFile(std::string_view path) {
  const std::string mapped = MapPath(path);
  return !mapped.empty() && ::unlink(mapped.c_str()) == 0;
}

std::int64_t FileLen(std::string_view path) {
  const std::string mapped = MapPath(path);
  struct stat info {};
  if (mapped.empty() || ::stat(mapped.c_str(), &info) != 0) automation::RaiseError(errnum::FileNotFound);
  return static_cast<std::int64_t>(info.st_size);
}

namespace {

[[noreturn]] void RaiseOpenError(int error, bool reading) {
  switch (error) {
    case ENOENT:
      automation::RaiseError(reading ? errnum::FileNotFound : errnum::PathNotFound);
    case ENOTDIR:
      automation::RaiseError(errnum::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      automation::RaiseError(errnum::PermissionDenied);
    default:
      automation::RaiseError(errnum::PathFileAccessError);
  }
}

}  // namespace

void WriteTextFile(std::string_view path, std::string_view text) {
  const std::string mapped = MapPath(path);
  if (mapped.empty()) automation::RaiseError(errnum::PathNotFound);
  const int fd = ::open(mapped.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseOpenError(errno, false);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      automation::RaiseError(error == ENOSPC ? errnum::DiskFull : errnum::DeviceIOError);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) automation::RaiseError(errnum::DeviceIOError);
}

std::string ReadTextFile(std::string_view path) {
  const std::string mapped = MapPath(path);
  if (mapped.empty()) automation::RaiseError(errnum::FileNotFound);
  const int fd = ::open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseOpenError(errno, true);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    automation::RaiseError(errnum::PathFileAccessError);
  }
  std::string text;
  if (info.st_size > 0) text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      automation::RaiseError(error == EISDIR ? errnum::PathFileAccessError : errnum::DeviceIOError);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace platform::system
