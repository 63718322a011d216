#include "platform/system/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/automation/error.h"

namespace platform::system {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return "/tmp";
}

struct DriveTable {
  std::mutex mutex;
  std::array<std::string, 26> roots;
};

DriveTable& Drives() {
  static DriveTable table;
  return table;
}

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
  return HomeFolder() + "/.local/share/marketbook";
}

std::string WindowsFolder() { return DataFolder() + "/Windows"; }

std::string DriveRoot(char drive) {
  const int index = DriveIndex(drive);
  if (index < 0) automation::RaiseError(automation::errnum::InvalidProcedureCall);
  auto& table = Drives();
  {
    std::lock_guard lock(table.mutex);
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

std::string MapPath(std::string_view path) {
  if (path.empty()) return {};
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (slashed.size() >= 2 && slashed[1] == ':' && DriveIndex(slashed[0]) >= 0)
    return JoinClamped(DriveRoot(slashed[0]), std::string_view(slashed).substr(2));
  if (path.front() == '\\') return JoinClamped(DriveRoot('C'), slashed);
  if (slashed.front() == '/') return Normalized(slashed);
  return Normalized(CurrentFolder() + "/" + slashed);
}

}  // namespace platform::system
