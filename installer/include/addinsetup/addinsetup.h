// The add-in installer: registers the suite's workbook add-ins with every installed version of
// the spreadsheet host, or removes them again, by editing the host's per-user settings in the
// registry, and sets (and on removal puts back) the host's security values the add-ins need.
//
// Command line: addinsetup FLAG KEY. FLAG non-zero installs, 0 removes; KEY names the product
// key below HKEY_CURRENT_USER\Software whose string values are the add-ins' paths.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace addinsetup {

// Exit codes.
inline constexpr int kExitDone = 0;          // done, or nothing to do
inline constexpr int kExitStartFailed = 1;   // the registry store cannot be opened
inline constexpr int kExitNoProductKey = 2;  // the product key cannot be opened
inline constexpr int kExitUsage = 2;         // a mistake in the command line

// What `--help` prints, and what a command line without its two arguments shows.
const char* UsageText();

// The flag argument as a C "%d" conversion reads it: true (install) for a non-zero number,
// false (remove) for zero; an empty or all-blank text reads nothing and keeps the default,
// install; any other text that does not begin (after blanks and a sign) with a digit gives
// nullopt (nothing to do). Only zero and non-zero matter, so a number of any length is read.
std::optional<bool> ReadFlag(std::string_view text);

// Runs the program on its arguments (args[0] is the program's name, further ones beyond the
// second are ignored) and returns the exit code. Problems of the add-ins are reported through
// message boxes (the current modal driver answers them). `--help` (or `-h`) prints the usage to
// `out` (0); no arguments print it to `err` (2); a missing product key, an option it does not
// know, a data folder that does not exist and the start-up failure give one line on `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with the usage going to standard output.
int Run(const std::vector<std::string>& args, std::ostream& err);

}  // namespace addinsetup
