// Function lags and macro definitions, and the macro list's export file.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/ui/msgbox.h"
#include "qvor/class2.h"
#include "qvor/macro_file.h"

namespace qvor {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;

namespace {

// A macro definition is a record of 23 fields.
constexpr std::ptrdiff_t kDefinitionSeparators = 22;

std::string FilePath(const Variant& name) {
  const std::string text = pa::CStr(name);
  if (text.empty()) pa::RaiseError(pa::errnum::BadFileNameOrNumber);
  return ps::MapPath(text);
}

// Streams only set a flag when they fail, so callers pass errno straight after the failed step.
// Codes without a case, 0 included, become PathFileAccessError.
[[noreturn]] void FileError(int error) {
  switch (error) {
    case ENOENT:
      pa::RaiseError(pa::errnum::FileNotFound);
    case ENOTDIR:
      pa::RaiseError(pa::errnum::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
      pa::RaiseError(pa::errnum::PermissionDenied);
    case ENOSPC:
      pa::RaiseError(pa::errnum::DiskFull);
    default:
      pa::RaiseError(pa::errnum::PathFileAccessError);
  }
}

}  // namespace

std::string Class2::ReadReestrFuncLag(const std::string& NameFunc) {
  return ps::GetSetting(kSettingsApplication, kLagSection, NameFunc, "");
}

void Class2::WriteReestrFuncLag(const std::string& NameFunc, const std::string& myText) {
  ps::SaveSetting(kSettingsApplication, kLagSection, NameFunc, myText);
}

std::string Class2::ReadReestrFuncMacro(const std::string& NameFunc) {
  return ps::GetSetting(kSettingsApplication, kMacroSection, NameFunc, "");
}

void Class2::WriteReestrFuncMacro(const std::string& NameFunc, const std::string& myText) {
  ps::SaveSetting(kSettingsApplication, kMacroSection, NameFunc, myText);
}

void Class2::DelReestrFuncMacro(const std::string& NameFunc) {
  // An empty name would name the whole section.
  if (NameFunc.empty()) pa::RaiseError(pa::errnum::InvalidProcedureCall);
  ps::DeleteSetting(kSettingsApplication, kMacroSection, NameFunc);
}

// The result is Empty when no macro is stored, which is why SaveReestrFuncMacro tests IsArray
// before using it.
Variant Class2::InitListBoxMacro() { return ps::GetAllSettings(kSettingsApplication, kMacroSection); }

bool Class2::SaveReestrFuncMacro(const Variant& NameFile) {
  try {
    const Variant macros = InitListBoxMacro();
    // Tested before the file is opened, so with no macros to save an existing file is not
    // truncated.
    if (!macros.IsArray()) return false;
    const pa::SafeArray& list = macros.Array();
    const std::string path = FilePath(NameFile);
    // Binary mode keeps the "\r\n" that MacroFileLine writes from being translated a second time.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) FileError(errno);
    for (std::int32_t i = list.LBound(1); i <= list.UBound(1); ++i) {
      out << MacroFileLine(pa::CStr(list.Get(i, 0)), pa::CStr(list.Get(i, 1)));
      if (!out) FileError(errno);
    }
    // Buffered text may reach the disk only on closing, so a full disk can first show here and the
    // stream is tested once more.
    out.close();
    if (!out) FileError(errno);
    return true;
  } catch (const pa::Error& e) {
    pa::Err().Set(e);
    pu::MsgBox(e.Description(), pu::vbOKOnly);
    return false;
  }
}

bool Class2::OpenReestrFuncMacro(const Variant& NameFile) {
  try {
    const std::string path = FilePath(NameFile);
    std::ifstream in(path, std::ios::binary);
    if (!in) FileError(errno);
    std::ostringstream text;
    // An empty file sets the fail flag of text, not of in, so it passes the next test and counts
    // as a file with no pairs: the result is true.
    text << in.rdbuf();
    if (in.bad()) FileError(errno);
    // Pairs are stored as they are read. When a broken one makes the result false, those before it
    // stay in the settings; macros the file does not name are left as they were.
    return ReadMacroFile(text.str(), [](const std::string& name, const std::string& definition) {
      if (definition.empty()) return;
      // A definition with, say, 21 '#' is passed over without a message and does not turn the
      // result false.
      if (std::count(definition.begin(), definition.end(), '#') != kDefinitionSeparators) return;
      ps::SaveSetting(kSettingsApplication, kMacroSection, name, definition);
    });
  } catch (const pa::Error& e) {
    // Unlike SaveReestrFuncMacro, this trap shows no box; the caller has the false result and Err.
    pa::Err().Set(e);
    return false;
  }
}

}  // namespace qvor
