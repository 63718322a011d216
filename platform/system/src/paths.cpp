/*
 * Works out where the program keeps its files and turns Windows-style paths into local ones.
 * DataFolder is the base for the Windows folder and for drives without a root of their own, and it
 * reads the environment on each call. MapPath sends drive and backslash paths through DriveRoot
 * and JoinClamped and treats others as local paths. The drive roots are shared by all threads
 * behind a mutex. Naming a folder does not create it, except that UserRuntimeFolder makes and
 * checks its own.
 */
#include "platform/system/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/automation/error.h"

namespace platform::system {
namespace {

// An unset variable and an empty one look the same to the callers.
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The user's home folder, or "" when neither $HOME nor a passwd entry names one.
std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  // Holds the strings that entry points to, so it has to live until pw_dir is copied into the
  // result.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

[[noreturn]] void RefuseFolder(const std::string& folder, const char* why) {
  automation::RaiseError(automation::errnum::PathFileAccessError, "The per-user folder " + folder + " " + why,
                         "platform.system.Paths");
}

struct DriveTable {
  std::mutex mutex;
  std::array<std::string, 26> roots;
};

DriveTable& Drives() {
  static DriveTable table;
  return table;
}

// Gives 0 to 25 for either case, so 'c' and 'C' are both 2, and -1 for anything else. The cast
// matters because isalpha is undefined for negative values.
int DriveIndex(char drive) {
  const unsigned char c = static_cast<unsigned char>(drive);
  if (!std::isalpha(c) || c > 0x7F) return -1;
  return std::tolower(c) - 'a';
}

// Joins the components of `rest` onto `root`, dropping empty parts and "." and resolving
// ".." without climbing above `root`.
std::string JoinClamped(const std::string& root, std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t next = rest.find('/', pos);
    if (next == std::string_view::npos) next = rest.size();
    const std::string_view part = rest.substr(pos, next - pos);
    if (part == "..") {
      // With nothing left to remove, ".." is dropped: "a/../../b" under "/r" gives "/r/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string result = root;
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  for (const auto& part : parts) {
    if (result.empty() || result.back() != '/') result += '/';
    result += part;
  }
  return result;
}

// Works on the text alone and does not follow links, so "/a/link/.." becomes "/a" wherever the
// link leads.
std::string Normalized(const std::string& path) {
  std::string result = std::filesystem::path(path).lexically_normal().string();
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace

std::string DataFolder() {
  std::string home = EnvOrEmpty("MARKETBOOK_HOME");
  if (!home.empty()) return home;
  const std::string xdg = EnvOrEmpty("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/marketbook";
  const std::string user_home = HomeFolder();
  // This last resort creates a folder and may raise an error, unlike the choices above.
  if (user_home.empty()) return UserRuntimeFolder() + "/data";
  return user_home + "/.local/share/marketbook";
}

std::string MakeDataFolder() {
  std::string folder = DataFolder();
  struct stat info {};
  if (folder.empty()) return folder;
  if (::stat(folder.c_str(), &info) == 0) {
    // A folder made by an earlier version, or by hand, open to other users.
    if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
      (void)::chmod(folder.c_str(), info.st_mode & 0700);
    return folder;
  }
  std::error_code ignored;
  const std::filesystem::path above = std::filesystem::path(folder).parent_path();
  if (!above.empty()) std::filesystem::create_directories(above, ignored);
  // Only this last folder is made private; those above it get the default mode. The chmod restores
  // owner bits that the umask may have taken.
  if (::mkdir(folder.c_str(), 0700) == 0) (void)::chmod(folder.c_str(), 0700);
  return folder;
}

// Makes missing folders from the top down, each with mode 0700. Folders that already exist keep
// their mode.
bool MakePrivateFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::string above = std::filesystem::path(folder).parent_path().string();
  // The root is its own parent, so comparing the two ends the recursion there.
  if (!above.empty() && above != folder && !MakePrivateFolders(above)) return false;
  // Another process may have made the folder since the stat above.
  if (::mkdir(folder.c_str(), 0700) != 0) return errno == EEXIST;
  return ::chmod(folder.c_str(), 0700) == 0;
}

std::string UserRuntimeFolder() {
  const std::string xdg = EnvOrEmpty("XDG_RUNTIME_DIR");
  struct stat info {};
  std::string folder;
  if (!xdg.empty() && xdg.front() == '/' && ::stat(xdg.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    folder = Normalized(xdg) + "/marketbook";
  else
    folder = "/tmp/marketbook-" + std::to_string(::geteuid());
  // The umask can only narrow 0700; an existing folder is taken as it is, or refused.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) RefuseFolder(folder, "cannot be made");
  // lstat does not follow a link, so a link under this name is refused as not being a folder, even
  // if it leads to one.
  if (::lstat(folder.c_str(), &info) != 0) RefuseFolder(folder, "cannot be read");
  if (!S_ISDIR(info.st_mode)) RefuseFolder(folder, "is not a folder");
  if (info.st_uid != ::geteuid()) RefuseFolder(folder, "belongs to another user");
  if ((info.st_mode & 077) != 0) RefuseFolder(folder, "is open to other users (its mode is wider than 0700)");
  return folder;
}

std::string WindowsFolder() { return DataFolder() + "/Windows"; }

std::string DriveRoot(char drive) {
  const int index = DriveIndex(drive);
  if (index < 0) automation::RaiseError(automation::errnum::InvalidProcedureCall);
  auto& table = Drives();
  {
    std::lock_guard lock(table.mutex);
    // An empty root means none is set, so setting "" brings back the default, such as "drives/d"
    // in the data folder for 'D'.
    if (!table.roots[index].empty()) return table.roots[index];
  }
  return DataFolder() + "/drives/" + static_cast<char>('a' + index);
}

void SetDriveRoot(char drive, std::string root) {
  const int index = DriveIndex(drive);
  if (index < 0) automation::RaiseError(automation::errnum::InvalidProcedureCall);
  auto& table = Drives();
  std::lock_guard lock(table.mutex);
  table.roots[index] = std::move(root);
}

std::string CurrentFolder() {
  std::error_code error;
  const auto current = std::filesystem::current_path(error);
  return error ? std::string("/") : current.string();
}

// "C:\a\..\b" becomes "b" under the root of C, and "C:b" does too, as drives have no current
// folder here. "/b" stays a local path, and "b" is taken from the current folder.
std::string MapPath(std::string_view path) {
  if (path.empty()) return {};
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (slashed.size() >= 2 && slashed[1] == ':' && DriveIndex(slashed[0]) >= 0)
    return JoinClamped(DriveRoot(slashed[0]), std::string_view(slashed).substr(2));
  // Tests the path as given, because in slashed a leading backslash can no longer be told from a
  // local "/".
  if (path.front() == '\\') return JoinClamped(DriveRoot('C'), slashed);
  if (slashed.front() == '/') return Normalized(slashed);
  return Normalized(CurrentFolder() + "/" + slashed);
}

}  // namespace platform::system
