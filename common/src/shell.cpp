/*
 * Opens documents, folders, web addresses, mail messages and programs through the Windows shell
 * and turns failures into the component's own errors. Most calls end in Shell, which runs the
 * configured execute function and has ResultError translate its result. Two go their own way: a
 * launch that waits uses the process launcher, and ShowProperties applies its own success test.
 * OpenDocument first looks up the document's verb in the registry.
 */
#include "common/shell.h"

#include <utility>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/system/files.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/shell.h"

namespace common {
namespace {

namespace sys = platform::system;

std::string_view Description(std::int32_t number) {
  switch (number) {
    case errnum::ShellFileNotFound:
      return "File not found";
    case errnum::ShellPathNotFound:
      return "Path not found";
    case errnum::ShellOutOfMemory:
      return "Out of memory";
    case errnum::ShellDllNotFound:
      return "DLL not found";
    case errnum::ShellSharingViolation:
      return "A sharing violation occurred";
    case errnum::ShellAssociationIncomplete:
      return "Incomplete or invalid file association";
    case errnum::ShellDdeTimeout:
      return "DDE timeout";
    case errnum::ShellDdeFailed:
      return "DDE transaction failed";
    case errnum::ShellDdeBusy:
      return "DDE busy";
    case errnum::ShellNoAssociation:
      return "No association for file extension";
    case errnum::ShellBadExe:
      return "Invalid EXE file or error in EXE image";
    case errnum::ShellCannotCreateProcess:
      return "Cannot create process";
    case errnum::ShellCannotShowProperties:
      return "Cannot show properties";
    default:
      return "CShell component failure";
  }
}

// Registry text arrives with its terminating zero. Left in, it would end up in the middle of the
// key paths that DocumentVerb builds from such text.
std::string StripNulls(const std::string& text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

// The text before and including the last backslash: the folder of a Windows path, or "".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A string value's bytes as stored (its terminating zero included); "" for a value of any
// other type or when a call fails.
std::string RegQueryString(sys::HKEY key, std::string_view value_name) {
  sys::DWORD type = 0;
  sys::DWORD size = 0;
  // Without a buffer this call reports only the type and size; the second call fetches the bytes.
  if (sys::RegQueryValueEx(key, value_name, &type, nullptr, &size) != sys::ERROR_SUCCESS) return {};
  if (type != sys::REG_SZ) return {};
  std::vector<std::uint8_t> buffer(size);
  if (size > 0 && sys::RegQueryValueEx(key, value_name, &type, buffer.data(), &size) != sys::ERROR_SUCCESS) {
    return {};
  }
  // The second call updates size to the bytes it copied, so only those are taken.
  return std::string(buffer.begin(), buffer.begin() + size);
}

// Opens and closes the key for a single read. A key that does not open looks the same to the
// caller as an empty value.
std::string RegReadString(std::string_view key_path, std::string_view value_name) {
  sys::HKEY key = 0;
  if (sys::RegOpenKeyEx(sys::HKEY_LOCAL_MACHINE, key_path, 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS) {
    return {};
  }
  std::string text = RegQueryString(key, value_name);
  sys::RegCloseKey(key);
  return text;
}

// Changes only A to Z, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// An empty shell_execute selects the platform's own function; a supplied one takes its place in
// every shell call of this object.
CShell::CShell(std::string file_name, ShellExecuteFunction shell_execute)
    : file_name_(std::move(file_name)), shell_execute_(std::move(shell_execute)) {
  if (!shell_execute_) shell_execute_ = &sys::ShellExecute;
}

void CShell::Raise(std::int32_t number) const {
  platform::automation::RaiseError(number, std::string(Description(number)), file_name_ + ".CShell");
}

// Translates a ShellExecute result. The codes in the first switch are reported in every case,
// those in the second only with full_table. An empty result therefore means no reportable error,
// which is not proof of success: without the full table, a file not found passes as no error.
std::optional<std::int32_t> CShell::ResultError(std::intptr_t result, bool full_table) {
  switch (result) {
    case sys::SE_ERR_OOM:
      return errnum::ShellOutOfMemory;
    case sys::SE_ERR_SHARE:
      return errnum::ShellSharingViolation;
    case sys::SE_ERR_DDETIMEOUT:
      return errnum::ShellDdeTimeout;
    case sys::SE_ERR_DDEFAIL:
      return errnum::ShellDdeFailed;
    case sys::SE_ERR_DDEBUSY:
      return errnum::ShellDdeBusy;
    default:
      break;
  }
  if (!full_table) return std::nullopt;
  switch (result) {
    case sys::SE_ERR_FNF:
    // Denied access is reported with the same error as a missing file.
    case sys::SE_ERR_ACCESSDENIED:
      return errnum::ShellFileNotFound;
    case sys::SE_ERR_PNF:
      return errnum::ShellPathNotFound;
    case sys::SE_ERR_BADFORMAT:
      return errnum::ShellBadExe;
    case sys::SE_ERR_ASSOCINCOMPLETE:
      return errnum::ShellAssociationIncomplete;
    case sys::SE_ERR_NOASSOC:
      return errnum::ShellNoAssociation;
    case sys::SE_ERR_DLLNOTFOUND:
      return errnum::ShellDllNotFound;
    default:
      return std::nullopt;
  }
}

void CShell::Shell(std::string_view verb, const std::string& file, std::string_view parameters,
                   std::string_view directory, bool full_table, sys::HWND owner) const {
  std::intptr_t result = 0;
  try {
    result = shell_execute_(owner, verb, file, parameters, directory, sys::SW_SHOWNORMAL);
  } catch (...) {
    Raise(errnum::ShellFailure);
  }
  // Outside the try block, so the specific number is not replaced by ShellFailure.
  if (const auto error = ResultError(result, full_table)) Raise(*error);
}

bool CShell::FileExists(const std::string& path) { return sys::FindFirstFile(path).has_value(); }

// Builds a mailto URL from the parts that are not empty. The first part follows "?" and later ones
// "&", so subject "Hi" and body "Text" without cc end in "?subject=Hi&body=Text". The values are
// joined in unchanged.
void CShell::CreateNewMailMessage(const std::string& address, const std::string& cc,
                                  const std::string& subject, const std::string& body) const {
  std::string url = "mailto:" + address;
  const char* separator = "?";
  const auto part = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    url += separator;
    url += name;
    url += value;
    separator = "&";
  };
  part("subject=", subject);
  part("cc=", cc);
  part("body=", body);
  Shell("open", url, "", "", false);
}

// The full table makes a missing folder raise an error. OpenUrl passes false and reports only the
// five codes of the short table.
void CShell::ExploreFolder(const std::string& folder) const { Shell("explore", folder, "", "", true); }

void CShell::OpenFolder(const std::string& folder) const { Shell("open", folder, "", "", true); }

void CShell::OpenUrl(const std::string& url) const { Shell("open", url, "", "", false); }

// Without wait, the shell starts the program in the program's own folder and start_folder is not
// used. With wait, the launcher starts it in start_folder.
void CShell::LaunchProgram(const std::string& program, const platform::automation::Variant& arguments,
                           bool wait, const std::string& start_folder) const {
  if (!FileExists(program)) Raise(errnum::ShellFileNotFound);
  std::string args;
  try {
    // An omitted argument leaves args empty.
    if (!arguments.IsMissing()) args = platform::automation::CStr(arguments);
  } catch (...) {
    Raise(errnum::ShellFailure);
  }
  if (!wait) {
    Shell("open", program, args, FolderOf(program), true);
    return;
  }
  // One argument for the program path, so a path with spaces starts that program and no
  // other; the arguments split as the program would split its command line.
  sys::LaunchRequest request;
  request.argv.push_back(sys::MapPath(program));
  for (auto& arg : sys::SplitCommandLine(args)) request.argv.push_back(std::move(arg));
  request.workingFolder = sys::MapPath(start_folder);
  request.wait = true;
  sys::LaunchResult result;
  try {
    result = sys::CurrentLauncher().Launch(request);
  } catch (...) {
    // An exception from the launcher and an error code in its result reach the caller as the same
    // error.
    Raise(errnum::ShellCannotCreateProcess);
  }
  if (result.error != 0) Raise(errnum::ShellCannotCreateProcess);
}

// Finds the verb for opening a document. The extension's key names a file type, and the default
// value of that type's Shell key names the verb; if it is empty, the verbs listed below the key
// are searched. For ".txt" the type is commonly "txtfile". A document without an extension or a
// registered type gets "open".
std::string CShell::DocumentVerb(const std::string& document) {
  std::string verb = "open";
  const std::size_t dot = document.rfind('.');
  if (dot == std::string::npos) return verb;
  const std::string extension = document.substr(dot);
  // An empty value name reads the key's default value.
  const std::string file_type = StripNulls(RegReadString("SOFTWARE\\Classes\\" + extension, ""));
  if (file_type.empty()) return verb;
  const std::string shell_key = "SOFTWARE\\Classes\\" + file_type + "\\Shell";
  verb = StripNulls(RegReadString(shell_key, ""));
  if (!verb.empty()) return verb;
  sys::HKEY key = 0;
  if (sys::RegOpenKeyEx(sys::HKEY_LOCAL_MACHINE, shell_key, 0, sys::KEY_READ, &key) != sys::ERROR_SUCCESS) {
    // The verb is empty by this point, so a Shell key that does not open yields an empty verb, not
    // "open".
    return verb;
  }
  // The first "open" or "&open" among the verbs wins, else the first verb listed. Any
  // registry failure ends the listing.
  std::string first;
  for (sys::DWORD index = 0;; ++index) {
    std::string name;
    if (sys::RegEnumKeyEx(key, index, &name) != sys::ERROR_SUCCESS) break;
    name = StripNulls(name);
    if (index == 0) first = name;
    const std::string lower = Lower(name);
    if (lower == "&open" || lower == "open") {
      // Either spelling, in any case, is returned as plain "open".
      first = "open";
      break;
    }
  }
  // Both ways out of the loop pass here, so the key is closed after a match as well.
  sys::RegCloseKey(key);
  return first;
}

void CShell::OpenDocument(const std::string& document) const {
  if (!FileExists(document)) Raise(errnum::ShellFileNotFound);
  std::string verb;
  try {
    verb = DocumentVerb(document);
  } catch (...) {
    // The lookup only refines the verb, so its failure does not stop the document from being
    // opened.
    verb = "open";
  }
  Shell(verb, document, "", FolderOf(document), true);
}

void CShell::ShowProperties(const std::string& path, sys::HWND owner) const {
  if (!FileExists(path)) Raise(errnum::ShellFileNotFound);
  std::intptr_t instance = 0;
  try {
    // Without an owner window the desktop window takes that role.
    instance = shell_execute_(owner != 0 ? owner : kDesktopWindow, "properties", path, "", "", 0);
  } catch (...) {
    Raise(errnum::ShellFailure);
  }
  // ShellExecute signals success with a value above 32. The lower values are not told apart here:
  // a 2, file not found, raises the same error as any other.
  if (instance <= 32) Raise(errnum::ShellCannotShowProperties);
}

}  // namespace common
