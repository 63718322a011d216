// The private-profile (INI) functions, with the buffers and results the callers of the
// Windows functions see.
//
// File: a name without any folder is in `WindowsFolder()` (found there without regard to
// letter case); anything else goes through `MapPath`. Sections ("[name]") and keys
// ("key=value") compare without regard to ASCII letter case; the first of duplicates counts.
// Keys and values are trimmed of blanks and tabs, and a value read as a string loses one pair
// of surrounding double or single quotes. Lines starting with ";" are comments. Bytes pass through unchanged.
//
// Writes rewrite the file through a temporary file in the same folder that then replaces it,
// so a crash leaves either the old or the new file (and a temporary ".<name>.XXXXXX" that the
// next successful write removes). Every line not written to keeps its text and its line end;
// new lines take the file's line end (CR LF for a new file). A CR ending the file's text is
// the last line's end.
#pragma once

#include <string>
#include <string_view>

#include "platform/system/win32_types.h"

namespace platform::system {

// The file an INI file name refers to.
std::string IniFilePath(std::string_view fileName);

// Copies the value of `key` in `section` into `buffer` (`size` bytes, zero included) and
// returns the number of bytes copied without the zero. A missing file, section or key gives
// `defaultValue` (null: "") without its trailing blanks. A value that does not fit is cut to
// size - 1 bytes and the result is size - 1.
// With `key` null: the section's key names; with `section` null: the section names. Lists are
// names each followed by a zero, with one more zero at the end; a list that does not fit is
// cut, ends in two zeros, and the result is size - 2.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size, std::string_view fileName);

// The value of `key` read as a decimal integer (leading blanks, an optional sign, digits; what
// follows is ignored; no digits: 0), or `defaultValue` when the key is missing or empty.
// Negative numbers come back in two's complement.
UINT GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                          std::string_view fileName);

// Copies the section's entries ("key=value", or the line itself when it has no "="), each
// followed by a zero, with one more zero at the end; values keep their quotes. Comments and
// blank lines are left out. Returns the bytes copied without the final zero; a section that
// does not fit is cut as the lists above (result size - 2). Missing file or section: 0.
DWORD GetPrivateProfileSection(std::string_view section, char* buffer, DWORD size, std::string_view fileName);

// Writes "key=value" into the section: replaces the key's line in place, or adds it after the
// section's last entry, or adds the section at the end; creates the file when missing (not
// its folder, except the Windows folder). `value` null deletes the key; `key` null deletes the
// section with all its lines. `section` null with `key` and `value` null only flushes (true).
// Returns false when the file cannot be read or written; deleting what is absent is true.
// A section, key or value holding CR or LF is refused: nothing is written, the result is
// false and the last error (GetLastError) is ERROR_INVALID_PARAMETER.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               std::string_view fileName);

}  // namespace platform::system
