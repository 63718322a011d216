// Lock files beside workbooks open for writing, and the state a save checks before it replaces
// a file.
#include "lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "files_internal.h"
#include "platform/host/workbook_locks.h"
#include "platform/system/paths.h"
#include "platform/system/save_temporary.h"

namespace platform::host::files {

namespace {

bool StillNamed(int fd, const std::string& path) {
  struct stat open_file {
  }, named{};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

std::string Escaped(const std::string& field) {
  std::string out;
  for (const char c : field) {
    if (c == '\r' || c == '\n') continue;  // the lock is one line
    if (c == ',' || c == ';' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

bool SameHost(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string FileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += ch;
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// The folder a file URL names; "" for anything else.
std::string UrlPath(const std::string& url) {
  if (url.rfind("file://", 0) != 0) return {};
  std::string path;
  for (std::size_t i = 7; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      path += static_cast<char>(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path.empty() || path[0] != '/' ? std::string() : path;
}

std::string OurDataFolder() {
  std::error_code ignored;
  return std::filesystem::absolute(platform::system::DataFolder(), ignored).lexically_normal().string();
}

// Whether a profile names a data folder of this program (ours, or one that holds a registry
// store): only such a lock is known to be this program's, whose holder keeps an advisory lock.
bool OurProfile(const std::string& profile) {
  const std::string folder = UrlPath(profile);
  if (folder.empty()) return false;
  std::error_code ignored;
  const std::string normal = std::filesystem::path(folder).lexically_normal().string();
  if (normal == OurDataFolder()) return true;
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / "registry.db", ignored);
}

// Whether a profile names a folder that no longer exists: whatever program wrote such a lock,
// no run of it can still be working from there.
bool ProfileGone(const std::string& profile) {
  const std::string folder = UrlPath(profile);
  if (folder.empty()) return false;
  std::error_code error;
  const bool exists = std::filesystem::exists(folder, error);
  return !exists && !error;
}

std::string ReadText(int fd) {
  std::string text;
  char buf[1024];
  ssize_t n;
  off_t at = 0;
  while (text.size() < 65536 && (n = ::pread(fd, buf, sizeof buf, at)) > 0) {
    text.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

bool WriteText(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t LockMode() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  // Others must be able to read a lock to honour it; it holds only who and since when.
  return 0644 & ~mask;
}

// A new lock file, complete and advisory-locked, at `lock_path`: written into a temporary and
// linked into place, so that no one ever sees it half written. With `replace` it goes over the
// lock file there (a stale one taken over). The descriptor, or -1 (errno EEXIST: there is one).
int PlaceLock(const std::string& lock_path, const std::string& text, bool replace) {
  std::string temp;
  const int fd = platform::system::CreateSaveTemporary(lock_path + ".", temp);
  if (fd < 0) return -1;
  if (::fchmod(fd, LockMode()) != 0 || !WriteText(fd, text) || ::fsync(fd) != 0) {
    const int error = errno;
    platform::system::DiscardSaveTemporary(temp);
    ::close(fd);
    errno = error;
    return -1;
  }
  if (replace) {
    if (!platform::system::CommitSaveTemporary(temp, lock_path)) {
      const int error = errno;
      platform::system::DiscardSaveTemporary(temp);
      ::close(fd);
      errno = error;
      return -1;
    }
  } else {
    const bool linked = ::link(temp.c_str(), lock_path.c_str()) == 0;
    const int error = errno;
    platform::system::DiscardSaveTemporary(temp);
    if (!linked) {
      ::close(fd);
      errno = error;
      return -1;
    }
  }
  platform::system::RemoveWhenStopped(lock_path);
  return fd;
}

std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}
// The locks this process holds, by workbook file: a second workbook of the same file (another
// application of this process) shares the lock.
std::map<std::string, std::weak_ptr<WorkbookLock>>& Table() {
  static auto* table = new std::map<std::string, std::weak_ptr<WorkbookLock>>;
  return *table;
}

std::atomic<bool> g_locking{false};

}  // namespace

bool Locking() { return g_locking.load(); }

std::string FormatLock(const LockOwner& o) {
  return Escaped(o.userName) + "," + Escaped(o.systemUser) + "," + Escaped(o.host) + "," + Escaped(o.since) +
         "," + Escaped(o.profile) + ";";
}

bool ParseLock(const std::string& text, LockOwner& owner) {
  std::vector<std::string> fields(1);
  bool ended = false;
  for (std::size_t i = 0; i < text.size() && !ended; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      fields.back() += text[++i];
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';') {
      ended = true;
    } else {
      fields.back() += c;
    }
  }
  if (!ended || fields.size() < 5) return false;
  owner = {fields[0], fields[1], fields[2], fields[3], fields[4]};
  return true;
}

LockOwner ThisOwner() {
  LockOwner owner;
  if (const passwd* pw = ::getpwuid(::geteuid())) {
    owner.systemUser = pw->pw_name ? pw->pw_name : "";
    const std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    owner.userName = gecos.substr(0, gecos.find(','));
  }
  if (owner.systemUser.empty()) owner.systemUser = std::to_string(::geteuid());
  owner.host = HostName();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[32] = {};
  if (::localtime_r(&now, &local)) std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &local);
  owner.since = when;
  owner.profile = FileUrl(OurDataFolder());
  return owner;
}

std::string HolderText(const LockOwner& o) {
  if (o.systemUser.empty() && o.userName.empty() && o.host.empty())
    return "another program (its lock file names no one)";
  std::string text = o.userName.empty() ? o.systemUser : o.userName;
  std::string where;
  if (!o.userName.empty() && !o.systemUser.empty()) where = o.systemUser;
  if (!o.host.empty()) where += (where.empty() ? "on " : " on ") + o.host;
  if (!where.empty()) text += " (" + where + ")";
  if (!o.since.empty()) text += " since " + o.since;
  return text;
}

std::string LockFileName(const std::string& file) {
  const std::string folder(FolderName(file));
  return (folder.empty() ? std::string() : folder + "/") + ".~lock." + std::string(BaseName(file)) + "#";
}

WorkbookLock::~WorkbookLock() {
  // Only the lock file this process made: one another has put there since stays.
  if (StillNamed(fd_, path_)) ::unlink(path_.c_str());
  platform::system::KeepWhenStopped(path_);
  ::close(fd_);
}

LockResult LockWorkbookFile(const std::string& file) {
  const std::lock_guard guard(TableMutex());
  auto& table = Table();
  if (auto it = table.find(file); it != table.end()) {
    if (auto held = it->second.lock()) return {held, false, {}, false};
    table.erase(it);
  }
  const std::string lock_path = LockFileName(file);
  const LockOwner me = ThisOwner();
  const std::string text = FormatLock(me);
  LockResult result;
  // A lock file that goes or comes while it is looked at is looked at again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = PlaceLock(lock_path, text, false);
    if (fd >= 0) {
      result.lock = std::make_shared<WorkbookLock>(fd, lock_path);
      break;
    }
    if (errno != EEXIST) return result;  // no lock can be made here: the folder is not ours to write
    const int other = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (other < 0) {
      if (errno == ENOENT) continue;
      result.heldByOther = true;  // a lock we may not even read is honoured
      return result;
    }
    LockOwner owner;
    const bool parsed = ParseLock(ReadText(other), owner);
    // A holder of this program keeps an advisory lock on its lock file for its run.
    const bool unheld = ::flock(other, LOCK_EX | LOCK_NB) == 0;
    if (unheld && !StillNamed(other, lock_path)) {
      ::close(other);
      continue;
    }
    if (unheld && parsed && SameHost(owner.host, me.host) &&
        (OurProfile(owner.profile) || ProfileGone(owner.profile))) {
      fd = PlaceLock(lock_path, text, true);
      ::close(other);
      if (fd < 0) return result;
      result.lock = std::make_shared<WorkbookLock>(fd, lock_path);
      result.tookOver = true;
      result.holder = owner;
      break;
    }
    ::close(other);
    result.heldByOther = true;
    result.holder = owner;
    return result;
  }
  if (result.lock) table[file] = result.lock;
  return result;
}

FileState StateOfDescriptor(int fd) {
  struct stat st {};
  FileState state;
  if (::fstat(fd, &st) != 0) return state;
  state = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return state;
}

FileState StateOf(const std::string& path) {
  struct stat st {};
  FileState state;
  if (::stat(path.c_str(), &st) != 0) return state;
  state = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return state;
}

}  // namespace platform::host::files

namespace platform::host {
void SetWorkbookFileLocks(bool on) { files::g_locking.store(on); }
}  // namespace platform::host
