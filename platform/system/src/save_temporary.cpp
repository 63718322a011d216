#include "platform/system/save_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

namespace platform::system {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the descriptor is still the file that `path` names.
bool StillNamed(int fd, const std::string& path) {
  struct stat open_file {
  }, named{};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open_file, named);
}

bool IsTemporarySuffix(std::string_view suffix) {
  if (suffix.size() != 6) return false;
  for (const char c : suffix)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The files a stopping signal removes: fixed slots, so that the handler reads them without
// allocating. A slot is armed only once its path is complete.
struct StopSlot {
  std::atomic<bool> armed{false};
  char path[PATH_MAX];
};
StopSlot g_slots[64];
std::mutex g_slots_mutex;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kStopSignals)];

void OnStopSignal(int signal) {
  const int saved_errno = errno;
  for (auto& slot : g_slots)
    if (slot.armed.load(std::memory_order_acquire)) ::unlink(slot.path);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    if (kStopSignals[i] != signal) continue;
    const struct sigaction& previous = g_previous[i];
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL) {
      // The signal's own end of the process, once this handler returns.
      ::sigaction(signal, &previous, nullptr);
      ::raise(signal);
    } else if (previous.sa_flags & SA_SIGINFO) {
      siginfo_t info{};
      info.si_signo = signal;
      previous.sa_sigaction(signal, &info, nullptr);
    } else if (previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
    }
  }
  errno = saved_errno;
}

void InstallStopHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      struct sigaction previous {};
      if (::sigaction(kStopSignals[i], nullptr, &previous) != 0) continue;
      g_previous[i] = previous;
      // A process started with the signal ignored (in the background, under nohup) keeps it so.
      if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = OnStopSignal;
      sigemptyset(&action.sa_mask);
      for (const int other : kStopSignals) sigaddset(&action.sa_mask, other);
      action.sa_flags = SA_RESTART;
      ::sigaction(kStopSignals[i], &action, nullptr);
    }
  });
}

// Holds the stopping signals back on this thread for its lifetime, so that a file is never
// made without being marked for removal.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kStopSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void RemoveWhenStopped(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  InstallStopHandlers();
  const std::lock_guard lock(g_slots_mutex);
  for (auto& slot : g_slots) {
    if (slot.armed.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.armed.store(true, std::memory_order_release);
    return;
  }
}

void KeepWhenStopped(const std::string& path) {
  const std::lock_guard lock(g_slots_mutex);
  for (auto& slot : g_slots)
    if (slot.armed.load(std::memory_order_relaxed) && path == slot.path) {
      slot.armed.store(false, std::memory_order_release);
      return;
    }
}

bool CommitSaveTemporary(const std::string& path, const std::string& target) {
  if (::rename(path.c_str(), target.c_str()) != 0) return false;
  const int saved_errno = errno;
  KeepWhenStopped(path);
  errno = saved_errno;
  return true;
}

void DiscardSaveTemporary(const std::string& path) {
  ::unlink(path.c_str());
  KeepWhenStopped(path);
}

int CreateSaveTemporary(const std::string& prefix, std::string& path) {
  // A cleanup by another process may catch a new temporary before it is locked and remove it;
  // such a temporary is given up for a fresh one.
  InstallStopHandlers();
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = prefix + "XXXXXX";
    const StopSignalsHeld held;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {  // no locks on this file system: save unlocked
        RemoveWhenStopped(name);
        path = std::move(name);
        return fd;
      }
    } else if (StillNamed(fd, name)) {
      RemoveWhenStopped(name);
      path = std::move(name);
      return fd;
    }
    if (StillNamed(fd, name)) ::unlink(name.c_str());
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void RemoveStaleSaveTemporaries(const std::string& prefix) {
  const std::size_t slash = prefix.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
  const std::string_view base =
      slash == std::string::npos ? std::string_view(prefix) : std::string_view(prefix).substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() != base.size() + 6 || name.substr(0, base.size()) != base ||
        !IsTemporarySuffix(name.substr(base.size())))
      continue;
    const std::string path = folder + "/" + std::string(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    // A lock taken means no writer holds it; the name must still be that file when removed.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace platform::system
