/*
 * Finds, appends to, deletes, measures, reads and replaces files whose Windows-style paths go
 * through MapPath. Whole-file writes meet in ReplaceIn, which fills a temporary in the already
 * opened target folder and renames it over the old file, so a reader sees the old text or the new,
 * never a part. Appends go straight to the file and are then reported to an optional watcher.
 * Apart from the calls that answer with nullopt or false, system failures are raised as automation
 * errors.
 */
#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "platform/automation/error.h"
#include "platform/system/paths.h"

namespace platform::system {
namespace {

namespace errnum = automation::errnum;

// Windows wildcard match: "*" any run, "?" exactly one character.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Remembers only the latest "*" and the place in the name where its run ends. On a mismatch that
  // run grows by one and matching resumes behind the star. With "a*bc" and "abbc", the star first
  // takes nothing, "c" fails against the second "b", then the star takes one "b" and the rest
  // fits.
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
  // A file directly under the root has its slash at 0, which would leave an empty folder name.
  const std::string folder = slash == 0 ? "/" : mapped.substr(0, slash);
  std::string name = mapped.substr(slash + 1);
  struct stat info {};
  // Without wildcards this is a plain existence test, and folders are found too.
  if (name.find_first_of("*?") == std::string::npos) {
    if (name.empty() || ::stat(mapped.c_str(), &info) != 0) return std::nullopt;
    return DataOf(std::move(name), info);
  }
  // On Windows "*.*" also finds names without a dot, which a literal match would miss.
  if (name == "*.*") name = "*";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!WildcardMatch(name, candidate)) continue;
    // Folder order is arbitrary, so the smallest name in byte order is taken to give a repeatable
    // result.
    if (!best || candidate < *best) best = std::string(candidate);
  }
  ::closedir(dir);
  if (!best) return std::nullopt;
  const std::string full = folder + (folder == "/" ? "" : "/") + *best;
  // The entry may have vanished or be a dangling link; it is then reported as a file of size 0.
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

void AppendText(std::string_view path, std::string_view text, bool privateFile) {
  const std::string mapped = MapPath(path);
  // Made here or not: a file this call made and could not write to is not left behind empty.
  bool created = false;
  // Tried without O_CREAT first, so that creation is a separate step and `created` can be trusted.
  int fd = ::open(mapped.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd =
        ::open(mapped.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
    created = fd >= 0;
    // Another process made the file between the two opens; append to theirs, which is not ours to
    // remove.
    if (fd < 0 && errno == EEXIST) fd = ::open(mapped.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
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
      // Only a file this call made is removed; one that was there before stays.
      if (created) ::unlink(mapped.c_str());
      automation::RaiseError(error == ENOSPC ? errnum::DiskFull : errnum::DeviceIOError);
    }
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts.
  if (::close(fd) != 0 && errno != EINTR) automation::RaiseError(errnum::DeviceIOError);
  AppendWatcher watcher;
  {
    const std::lock_guard lock(AppendWatcherMutex());
    // Copied under the lock and called outside it, so a watcher may append or replace the watcher
    // without a deadlock. It is reached only after a successful append and gets the path as the
    // caller gave it.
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
  // Unlink removes a link rather than its target, and does not remove folders.
  return !mapped.empty() && ::unlink(mapped.c_str()) == 0;
}

std::int64_t FileLen(std::string_view path) {
  const std::string mapped = MapPath(path);
  struct stat info {};
  // A path that cannot be examined, for whatever cause, is reported as not found.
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

namespace {

// Bytes a text write may still put down before a simulated full disk; -1 is off.
long long g_failTextWriteAfter = -1;

[[noreturn]] void RaiseWriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      automation::RaiseError(errnum::DiskFull);
    case ENOENT:
    case ENOTDIR:
      automation::RaiseError(errnum::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      automation::RaiseError(errnum::PermissionDenied);
    case EIO:
      automation::RaiseError(errnum::DeviceIOError);
    default:
      automation::RaiseError(errnum::PathFileAccessError);
  }
}

// A name for a temporary beside `name`: the name, ".", six letters or digits.
std::string TemporaryName(std::string_view name) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::uint64_t counter = 0;
  // Process id, clock and a per-call counter make equal names unlikely, not impossible; the
  // exclusive create in ReplaceIn settles a clash.
  std::uint64_t seed =
      static_cast<std::uint64_t>(::getpid()) * 1000003u ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (++counter * 0x9E3779B97F4A7C15ull);
  std::string out(name);
  out.push_back('.');
  for (int k = 0; k < 6; ++k) {
    out.push_back(kChars[seed % 62]);
    seed = seed / 62 + (seed << 7) + 0x5851F42D4C957F2Dull;
  }
  return out;
}

// Writes `text` into a new temporary in the open folder `dir` and renames it to `name` there;
// the file's mode is that of the file it replaces (0666 less the umask for a new one). Leaves
// nothing behind on failure.
void ReplaceIn(int dir, const std::string& name, std::string_view text) {
  struct stat old {};
  // The entry itself is examined, not what a link points to. A link found here is replaced by the
  // rename, not written through.
  const bool existed = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed && S_ISDIR(old.st_mode)) automation::RaiseError(errnum::PathFileAccessError);
  std::string temp;
  int fd = -1;
  // Only a name clash earns another try; other errors raise at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TemporaryName(name);
    // The temporary is private while it is being filled; the final mode is set once the text is
    // complete.
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) RaiseWriteError(errno);
  }
  if (fd < 0) RaiseWriteError(EEXIST);
  // Does not return, since RaiseWriteError throws. The error arrives by value because close and
  // unlinkat may change errno.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    RaiseWriteError(error);
  };
  std::size_t written = 0;
  while (written < text.size()) {
    std::size_t chunk = text.size() - written;
    if (g_failTextWriteAfter >= 0) {
      // With a limit of 10 and 25 bytes of text, the first chunk is cut to 10; the next round has
      // no room, switches the limit off and fails as a full disk. A text no longer than the limit
      // passes and leaves it set.
      const long long room = g_failTextWriteAfter - static_cast<long long>(written);
      if (room <= 0) {
        g_failTextWriteAfter = -1;
        fail(ENOSPC);
      }
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(room));
    }
    const ssize_t n = ::write(fd, text.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  mode_t mode = 0;
  if (existed && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644. Needed because fchmod, unlike open, does not apply the umask.
    mode = 0666 & ~mask;
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete text.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) fail(errno);
  // The descriptor is gone even when close fails, so `fail`, which closes again, must not be used
  // here.
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    RaiseWriteError(error);
  }
  // Both names lie in the same folder, so the rename stays within one file system and swaps the
  // file in one step.
  if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    RaiseWriteError(error == EISDIR ? EEXIST : error);
  }
  ::fsync(dir);
}

}  // namespace

std::string FollowLinks(std::string path) {
  // Links that point at each other would go round for ever; after 40 hops the call raises.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    // A path that does not exist is returned as well, so a dangling link leads to where the new
    // file belongs.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<std::size_t>(n));
    // A relative target counts from the link's folder: "/a/link" pointing to "c.txt" becomes
    // "/a/c.txt".
    if (target.front() != '/') {
      const std::size_t slash = path.rfind('/');
      target.insert(0, (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/");
    }
    path = std::move(target);
  }
  automation::RaiseError(errnum::PathFileAccessError);
}

namespace {

// An empty folder means the root, as left when "/name" is cut at its slash. The caller owns the
// descriptor.
int OpenFolder(const std::string& folder) {
  const int dir = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) RaiseWriteError(errno == ENOENT || errno == ENOTDIR ? ENOENT : errno);
  return dir;
}

// Closes the folder even when ReplaceIn throws. Do not copy it: each copy would close the same
// descriptor.
struct CloseFd {
  int fd;
  ~CloseFd() { ::close(fd); }
};

}  // namespace

void FailNextTextWriteAfter(long long bytes) { g_failTextWriteAfter = bytes; }

void WriteTextFile(std::string_view path, std::string_view text) {
  const std::string mapped = MapPath(path);
  if (mapped.empty()) automation::RaiseError(errnum::PathNotFound);
  // Resolved first so that the file behind a link is replaced and the link survives.
  const std::string target = FollowLinks(mapped);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) automation::RaiseError(errnum::PathFileAccessError);
  const int dir = OpenFolder(folder);
  CloseFd closer{dir};
  ReplaceIn(dir, name, text);
}

void WriteTextFileInside(const std::string& root, const std::string& folder, std::string_view name,
                         std::string_view text) {
  // The name must be a single entry, since a slash or ".." would lead out of the folder checked
  // below.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    automation::RaiseError(errnum::PathFileAccessError);
  const int dir = OpenFolder(folder);
  CloseFd closer{dir};
  // Where the open folder really is, whatever links its path went through.
  std::error_code error;
  // Asks about the open descriptor, not the path. ReplaceIn writes through the same descriptor, so
  // relinking the path after the check cannot move the write elsewhere.
  const std::filesystem::path real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(dir), error);
  const std::filesystem::path top = std::filesystem::weakly_canonical(root, error);
  // The second call resets `error`, so a failed read_symlink shows only as an empty path.
  if (error || real.empty()) automation::RaiseError(errnum::PathFileAccessError);
  const std::string r = real.lexically_normal().string(), t = top.lexically_normal().string();
  // The separator test keeps siblings out: root "/data/app" admits "/data/app/x" but not
  // "/data/app2". A root ending in "/" already brings its separator.
  if (!(r == t ||
        (r.size() > t.size() && r.compare(0, t.size(), t) == 0 && (t.back() == '/' || r[t.size()] == '/'))))
    automation::RaiseError(errnum::PathFileAccessError);
  ReplaceIn(dir, std::string(name), text);
}

std::string ReadTextFile(std::string_view path) {
  const std::string mapped = MapPath(path);
  if (mapped.empty()) automation::RaiseError(errnum::FileNotFound);
  // Opened without waiting, so that a FIFO or a device cannot hold the open; only regular files
  // are read.
  const int fd = ::open(mapped.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) RaiseOpenError(errno, true);
  struct stat info {};
  // Tested on the open descriptor, so the file checked is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    automation::RaiseError(errnum::PathFileAccessError);
  }
  std::string text;
  // The size is only a hint for the reservation; the loop reads to the end, even if the file grows
  // or reports size 0. Bytes are returned unconverted.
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
