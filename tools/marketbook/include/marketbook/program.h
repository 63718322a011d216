// The host program `marketbook`: it plays the spreadsheet application for the suite. It opens
// workbooks and add-ins, creates the suite's classes by ProgID, calls them by name, sets cells,
// answers dialogs, recalculates and saves, all through the one object model the libraries use.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/ui/scripted_driver.h"

namespace marketbook {

// The whole program: the arguments after the program's name; what it prints goes to `out` and
// `err`. Returns the exit status: 0 on success, 1 when a step fails, 2 for a bad command line.
int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The usage text of --help.
std::string HelpText();
// The usage of every step (`open FILE`, ...), in the order of the table --help is made from.
std::vector<std::string> StepUsages();

// One word of a step line: shell-like, with "double" or 'single' quotes (a backslash escapes
// the next character inside double quotes and outside quotes); `quoted` tells that the word was
// written in quotes, so it stands for text whatever it looks like.
struct Word {
  std::string text;
  bool quoted = false;
};
// The words of a step line; an unclosed quote raises 5. A line starting with # is a comment and
// gives no words.
std::vector<Word> SplitWords(std::string_view line);

// Fills a scripted driver from the lines of a dialog script:
//   press CONTROL | caption TEXT | text CONTROL TEXT | tick CONTROL [on|off] | enter | escape |
//   close | answer OK|Cancel|Abort|Retry|Ignore|Yes|No | choose LIST ENTRY |
//   select LIST ROW... | cell GRID ROW COLUMN TEXT | tab TABS CAPTION | pump N CONTROL |
//   item LIST KEY | edit LIST KEY TEXT | browse LIST KEY | entry LIST KEY CAPTION
// A line it cannot read raises 5 naming the line.
void LoadDialogScript(platform::ui::ScriptedDriver& script, std::string_view text);

}  // namespace marketbook
