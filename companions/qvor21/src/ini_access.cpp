// The INI methods of Class2, each with its own error trap.
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/system/ini.h"
#include "platform/ui/msgbox.h"
#include "qvor/class2.h"

namespace qvor {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;

namespace {

constexpr ps::DWORD kValueBuffer = 1024;
constexpr ps::DWORD kSectionBuffer = 2048;

// The trap's report: "Error: <n> - description", with the file where the method names one.
void Report(const pa::Error& e, const char* method, const std::string* file) {
  pa::Err().Set(e);
  std::string text = "Error: <" + std::to_string(e.Number()) + "> - " + e.Description();
  if (file) text += "   File=" + *file;
  pu::MsgBox(text, pu::vbExclamation | pu::vbOKOnly, method);
}

[[noreturn]] void InvalidCall() { pa::RaiseError(pa::errnum::InvalidProcedureCall); }

// The entries of a section as the array GetSection returns: (1 to c, 1 to n), c being 2 plus
// the ";" count of the first entry's value.
Variant ParseSection(std::string_view text) {
  // An empty section has no '=' and so raises here; GetSection then reports the error and returns
  // Empty rather than an empty array.
  const std::size_t first_eq = text.find('=');
  if (first_eq == std::string_view::npos) InvalidCall();
  const std::size_t first_end = text.find('\0');
  if (first_end == std::string_view::npos || first_end < first_eq) InvalidCall();
  // The first entry fixes the width: "a=1;2;3" holds two ';' and gives 4, one row for the name and
  // three for the fields.
  std::int32_t columns = 2;
  for (std::size_t i = first_eq; i < first_end; ++i)
    if (text[i] == ';') ++columns;

  pa::SafeArray result(pa::VarType::Variant);
  std::int32_t entry = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) InvalidCall();  // cut off by the buffer
    const std::string_view line = text.substr(0, end);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) InvalidCall();
    ++entry;
    // Entries lie along the second dimension because a preserving ReDim can change only the last
    // one.
    result.ReDimPreserve({{1, columns}, {1, entry}});
    result.Set(1, entry, Variant(std::string(line.substr(0, eq))));
    std::string_view value = line.substr(eq + 1);
    // With 4 columns, "b=5;6;7;8" puts 5, 6 and "7;8" in rows 2 to 4, while "c=9" fills row 2 and
    // leaves rows 3 and 4 Empty.
    for (std::int32_t field = 2;; ++field) {
      const std::size_t semi = value.find(';');
      // The last row takes the rest of a value that has more fields than the first entry.
      if (semi == std::string_view::npos || field == columns) {
        result.Set(field, entry, Variant(std::string(value)));
        break;
      }
      result.Set(field, entry, Variant(std::string(value.substr(0, semi))));
      value.remove_prefix(semi + 1);
    }
    text.remove_prefix(end + 1);
  }
  return Variant(std::move(result));
}

}  // namespace

Variant Class2::GetSection(const std::string& strSection, const std::string& strFile) {
  try {
    std::vector<char> buffer(kSectionBuffer);
    // n counts the null after each entry but not the extra one that closes the list, so the loop
    // in ParseSection ends right after the last entry.
    const ps::DWORD n = ps::GetPrivateProfileSection(strSection, buffer.data(), kSectionBuffer, strFile);
    return ParseSection(std::string_view(buffer.data(), n));
  } catch (const pa::Error& e) {
    Report(e, "GetSection", &strFile);
    return Variant();
  }
}

std::string Class2::GetValueString(const std::string& strSection, const std::string& strKey,
                                   const std::string& strFile) {
  try {
    std::vector<char> buffer(kValueBuffer);
    // The default "" makes a missing key and an empty value look the same to the caller.
    const ps::DWORD n = ps::GetPrivateProfileString(strSection.c_str(), strKey.c_str(), "", buffer.data(),
                                                    kValueBuffer, strFile);
    return std::string(buffer.data(), n);
  } catch (const pa::Error& e) {
    Report(e, "GetValueString", &strFile);
    return {};
  }
}

std::int16_t Class2::SetValue(const std::string& strSection, const std::string& strKey,
                              const std::string& StrValue, const std::string& strFile) {
  try {
    // -1 and 0 are the automation True and False. A write that merely fails gives 0 with no box;
    // Report runs only for a raised error.
    return ps::WritePrivateProfileString(strSection.c_str(), strKey.c_str(), StrValue.c_str(), strFile) ? -1
                                                                                                        : 0;
  } catch (const pa::Error& e) {
    Report(e, "SetValue", nullptr);
    return 0;
  }
}

std::int16_t Class2::GetValueInteger(const std::string& strSection, const std::string& strKey,
                                     const std::string& strFile) {
  try {
    // The API returns an unsigned number, and the cast brings negatives back: "-5" arrives as
    // 4294967291 and becomes -5.
    const auto value = static_cast<std::int32_t>(ps::GetPrivateProfileInt(strSection, strKey, 0, strFile));
    // Raised inside the try, so a value of 40000 is reported as an overflow and the method returns
    // 0, the same result as for a missing key.
    if (value < -32768 || value > 32767) pa::RaiseError(pa::errnum::Overflow);
    return static_cast<std::int16_t>(value);
  } catch (const pa::Error& e) {
    Report(e, "GetValueInteger", &strFile);
    return 0;
  }
}

}  // namespace qvor
