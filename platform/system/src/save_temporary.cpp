#include "platform/system/save_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int CreateSaveTemporary(const std::string& prefix, std::string& path) {
  // A cleanup by another process may catch a new temporary before it is locked and remove it;
  // such a temporary is given up for a fresh one.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {  // no locks on this file system: save unlocked
        path = std::move(name);
        return fd;
      }
    } else if (StillNamed(fd, name)) {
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
