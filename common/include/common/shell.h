// Shell services: open URLs, folders and documents, start programs, show a file's properties
// and start a new mail message. Shell failures become numbered errors with readable texts;
// the object keeps no state, so create one wherever it is needed.
//
// Programs are started with an argument vector: the program path is one argument however
// many spaces it holds, and nothing goes through a command shell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/system/win32_types.h"

namespace common {

namespace errnum {
inline constexpr std::int32_t ShellFileNotFound = static_cast<std::int32_t>(0x80044679u);
inline constexpr std::int32_t ShellPathNotFound = static_cast<std::int32_t>(0x8004467Au);
inline constexpr std::int32_t ShellOutOfMemory = static_cast<std::int32_t>(0x8004467Cu);
inline constexpr std::int32_t ShellDllNotFound = static_cast<std::int32_t>(0x8004467Du);
inline constexpr std::int32_t ShellSharingViolation = static_cast<std::int32_t>(0x8004467Eu);
inline constexpr std::int32_t ShellAssociationIncomplete = static_cast<std::int32_t>(0x8004467Fu);
inline constexpr std::int32_t ShellDdeTimeout = static_cast<std::int32_t>(0x80044680u);
inline constexpr std::int32_t ShellDdeFailed = static_cast<std::int32_t>(0x80044681u);
inline constexpr std::int32_t ShellDdeBusy = static_cast<std::int32_t>(0x80044682u);
inline constexpr std::int32_t ShellNoAssociation = static_cast<std::int32_t>(0x80044683u);
inline constexpr std::int32_t ShellBadExe = static_cast<std::int32_t>(0x80044684u);
inline constexpr std::int32_t ShellCannotCreateProcess = static_cast<std::int32_t>(0x80044685u);
inline constexpr std::int32_t ShellCannotShowProperties = static_cast<std::int32_t>(0x80044686u);
inline constexpr std::int32_t ShellFailure = static_cast<std::int32_t>(0x80044687u);
}  // namespace errnum

class CShell {
 public:
  // The shell call: platform::system::ShellExecute, or a stand-in in tests.
  using ShellExecuteFunction =
      std::function<std::intptr_t(platform::system::HWND owner, std::string_view verb, std::string_view file,
                                  std::string_view parameters, std::string_view directory, int show)>;

  // The owner window of shell calls that have none of their own.
  static constexpr platform::system::HWND kDesktopWindow = 0x00010010;

  // `file_name`: the library's file name; its errors carry file_name + ".CShell" as source.
  explicit CShell(std::string file_name, ShellExecuteFunction shell_execute = {});

  // "mailto:" + address, then the non-empty parts subject, cc, body, the first introduced by
  // "?" and the others by "&". The parts go in as given: the caller encodes them.
  void CreateNewMailMessage(const std::string& address, const std::string& cc, const std::string& subject,
                            const std::string& body) const;
  void ExploreFolder(const std::string& folder) const;
  // Starts the program with the arguments (Missing: none), split into an argument vector by
  // the Windows command-line rules. With `wait` it runs in `start_folder` and the call returns
  // when it has ended; without, it runs in the program's own folder. A missing program raises
  // "File not found" before anything is started.
  void LaunchProgram(
      const std::string& program,
      const platform::automation::Variant& arguments = platform::automation::Variant::Missing(),
      bool wait = false, const std::string& start_folder = {}) const;
  // Runs the verb the file-type registration names for the document's extension.
  void OpenDocument(const std::string& document) const;
  void OpenFolder(const std::string& folder) const;
  // Hands the URL unchanged to the opener, as one argument.
  void OpenUrl(const std::string& url) const;
  void ShowProperties(const std::string& path, platform::system::HWND owner = 0) const;

  // The error number a shell result raises by the full or the short table; none for success.
  static std::optional<std::int32_t> ResultError(std::intptr_t result, bool full_table);
  // The verb OpenDocument uses for a document path ("" asks for the default action).
  static std::string DocumentVerb(const std::string& document);

 private:
  void Shell(std::string_view verb, const std::string& file, std::string_view parameters,
             std::string_view directory, bool full_table,
             platform::system::HWND owner = kDesktopWindow) const;
  [[noreturn]] void Raise(std::int32_t number) const;
  static bool FileExists(const std::string& path);

  std::string file_name_;
  ShellExecuteFunction shell_execute_;
};

}  // namespace common
