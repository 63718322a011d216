// The registry: hives of keys holding subkeys and typed values, kept in one SQLite database
// (<data folder>/registry.db) that several processes may use at once. Each change is one
// transaction, written through before the call returns.
//
// The functions follow the Windows registry calls the suite was written against: they return
// Win32 result codes (`ERROR_SUCCESS`, `ERROR_FILE_NOT_FOUND`, ...) and work on key handles.
// Differences worth knowing:
//  - HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes under another name;
//  - key and value names compare without regard to ASCII letter case and keep the case they
//    were created with;
//  - subkeys and values enumerate in the order they were created (a value that is set again
//    keeps its place);
//  - data are bytes stored as given: a REG_SZ value holds whatever size the caller passed,
//    normally the text and its terminating zero (`RegWriteString` does that).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/win32_types.h"

namespace platform::system {

// Key handles are 32-bit values, as the callers keep them in Long variables.
using HKEY = std::int32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = static_cast<HKEY>(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = static_cast<HKEY>(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = static_cast<HKEY>(0x80000002u);

using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Opens an existing key below `key` ("" opens `key` itself again). Subkey paths use "\";
// a leading "\" or an empty component gives ERROR_BAD_PATHNAME. A missing key gives
// ERROR_FILE_NOT_FOUND. Operations later check `access`: reading values needs
// KEY_QUERY_VALUE, writing or deleting them KEY_SET_VALUE, listing subkeys
// KEY_ENUMERATE_SUB_KEYS, creating subkeys KEY_CREATE_SUB_KEY; otherwise ERROR_ACCESS_DENIED.
LONG RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD options, REGSAM access, HKEY* result);
// Opens the key, creating it and any missing keys on its path. `created` (optional) tells
// whether the key was new.
LONG RegCreateKeyEx(HKEY key, std::string_view subKey, REGSAM access, HKEY* result, bool* created = nullptr);
// Closes an opened handle; the predefined hives need no closing. Unknown: ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);

// Reads a value ("" is the key's default value). `type` and `size` may be null. With `data`
// null only the type and the size in bytes are returned. With a buffer, `*size` is its
// capacity on entry and the value's size on return; a buffer too small gives ERROR_MORE_DATA
// and the size needed, with nothing copied.
LONG RegQueryValueEx(HKEY key, std::string_view valueName, DWORD* type, std::uint8_t* data, DWORD* size);
// Writes a value of any type with the bytes given (creating or replacing it).
LONG RegSetValueEx(HKEY key, std::string_view valueName, DWORD type, const std::uint8_t* data, DWORD size);
LONG RegDeleteValue(HKEY key, std::string_view valueName);

// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise), with its
// values. "" deletes `key` itself; a hive cannot be deleted.
LONG RegDeleteKey(HKEY key, std::string_view subKey);
// Deletes a subkey with everything below it.
LONG RegDeleteTree(HKEY key, std::string_view subKey);

// The name of the subkey at `index` (from 0); ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
// The value at `index` (from 0): its name and, as in `RegQueryValueEx`, type and data.
LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::uint8_t* data, DWORD* size);
// Counts and longest lengths (names in bytes, data in bytes); any pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength);

// Conveniences over the calls above.
struct RegValue {
  DWORD type = REG_NONE;
  std::string data;  // the stored bytes
  // The text of a string value: the data up to the first zero byte.
  std::string Text() const;
  // A REG_DWORD's number (little-endian); 0 when the data are shorter than 4 bytes.
  DWORD Dword() const;
};
LONG RegReadValue(HKEY key, std::string_view valueName, RegValue* value);
// Stores `text` followed by one zero byte as REG_SZ (or `type`, e.g. REG_EXPAND_SZ).
LONG RegWriteString(HKEY key, std::string_view valueName, std::string_view text, DWORD type = REG_SZ);
LONG RegWriteDword(HKEY key, std::string_view valueName, DWORD value);

// Groups the changes this process makes until Commit into one transaction of the store: other
// processes see all of them or none, a process that ends before Commit leaves none, and the
// store is written through once, at Commit. A change that fails within the group is undone
// alone and the group goes on. Without Commit everything is rolled back. Other processes wait
// for the store while a group is open, so a group holds no dialog open. One group at a time.
class RegTransaction {
 public:
  RegTransaction();
  ~RegTransaction();
  RegTransaction(const RegTransaction&) = delete;
  RegTransaction& operator=(const RegTransaction&) = delete;
  // Whether the group began (the store opened and no group was open).
  bool Started() const { return started_; }
  // ERROR_SUCCESS when every change of the group is stored; otherwise none is.
  LONG Commit();

 private:
  bool started_ = false;
  void* db_ = nullptr;
};

}  // namespace platform::system
