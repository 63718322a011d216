// The text of --help, with the steps' part made from their table.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marketbook/program.h"
#include "session.h"

namespace marketbook {

namespace {

// The groups --help lists the steps in, by verb; a step of the table that no group names is
// listed under "Other steps", so none is ever left out.
struct StepGroup {
  // Printed as a heading with a colon after it, even when no step of the table matches the group's
  // verbs.
  const char* title;
  // Split at whitespace by GroupVerbs, so a verb can't contain a blank itself.
  const char* verbs;  // separated by blanks, in the order they are listed
};
// The order here is the order of --help, whatever the order of the step table. The words must
// equal the table's verbs exactly, case included: a misspelt one prints nothing, and the step it
// meant then turns up under "Other steps".
const StepGroup kStepGroups[] = {
    {"Workbooks and files", "open addin new activate save saveas close"},
    {"Cells", "set formula format calculate print"},
    {"Objects and macros", "create call get let keep run wait"},
    {"Registry", "regset regget reglist"},
};

// Stream extraction skips leading and repeated blanks, so extra spacing in the list yields no
// empty verbs, and an empty list yields an empty vector.
std::vector<std::string> GroupVerbs(const StepGroup& group) {
  std::vector<std::string> verbs;
  std::istringstream words(group.verbs);
  for (std::string verb; words >> verb;) verbs.push_back(verb);
  return verbs;
}

// One step as --help lists it: its usage, then what it does from column 29 (on the next line
// after a usage too long for the column).
std::string StepHelp(const Session::StepKind& kind) {
  // Counts the two leading blanks of the line as well, so a usage of up to 25 characters shares
  // its line with the help text.
  constexpr std::size_t kColumn = 28;
  const std::string indent(kColumn, ' ');
  std::string line = std::string("  ") + kind.usage;
  // The comparison is strict so that at least one blank stays between usage and help. A usage of
  // 25 characters makes a line of 27 and is padded to 28; one of 26 fills all 28, so its help
  // starts on the next line.
  if (line.size() < kColumn)
    line.resize(kColumn, ' ');
  else
    line += "\n" + indent;
  // A line break inside a step's help text is followed by the same indent, which keeps every
  // further line in the help column. The table's texts therefore carry no indent of their own.
  for (const char c : std::string_view(kind.help)) line += c == '\n' ? "\n" + indent : std::string(1, c);
  return line + "\n";
}

// The steps' part of --help, from their table, group by group.
std::string StepsHelp() {
  const auto steps = Session::Steps();
  // Collects the verbs the groups name while they are printed; the search for leftover steps below
  // relies on it being complete by then.
  std::set<std::string> grouped;
  std::string text;
  for (const StepGroup& group : kStepGroups) {
    // The first group gets no line break before its title, because the text in HelpText already
    // ends its "Steps" line with one; later groups are set off by a blank line.
    text += std::string(text.empty() ? "" : "\n") + group.title + ":\n";
    for (const std::string& verb : GroupVerbs(group)) {
      // Noted whether or not the table has such a step.
      grouped.insert(verb);
      // The search goes on after a match, so table entries that share a verb are all listed, in
      // table order.
      for (const auto& kind : steps)
        if (verb == kind.verb) text += StepHelp(kind);
    }
  }
  // Gathered apart from the main text so that the heading appears only when there is a step to put
  // under it.
  std::string others;
  for (const auto& kind : steps)
    if (!grouped.count(kind.verb)) others += StepHelp(kind);
  if (!others.empty()) text += "\nOther steps:\n" + others;
  return text;
}

}  // namespace

// Joins fixed text around the generated list of steps. A step added to the table shows up here by
// itself, but the options, argument forms and dialog script lines are plain text and must be
// edited by hand when the parser changes.
std::string HelpText() {
  // In these raw strings backslashes and line breaks print as written. The examples at the end use
  // the delimiter "help" because their formula contains a parenthesis followed by a double quote,
  // which would end a literal without a delimiter.
  return R"(usage: marketbook [OPTION...] [-e STEP]... [--steps FILE]...
       marketbook register [LIBRARY...]     register the servers (default: the built ones)
       marketbook unregister [LIBRARY...]   remove their registration
       marketbook convert TEXT WORKBOOK     write a workbook file from its text form

marketbook plays the spreadsheet application: it opens workbooks and add-ins, creates the
suite's classes by ProgID, calls them by name, sets cells, answers dialogs, recalculates and
saves, in the order the steps are given (-e and --steps may be mixed).

Options:
  -e, --step STEP    run one step (the words of a step line, in one argument)
  --steps FILE       run the steps of FILE, one a line; # starts a comment line
  --dialogs FILE     answer dialogs from FILE while it has actions, then by their defaults
  --locale NAME      regional settings: en-US (default) or de-DE
  --host-version V   the Version the host reports: 11.0 (default, a 65,536 x 256 grid) or
                     another such as 12.0 (from 12.0 on a 1,048,576 x 16,384 grid)
  --today YYYY-MM-DD the clock starts on that day (the time of day stays the system's), so a
                     download whose end date is today replays from recorded replies
  --dry-run          save, write or register nothing; tell what would be done
  --verbose          show the log (dialogs, status texts, error reports) on stderr
  --quiet            do not show the message boxes the libraries show (each is otherwise one
                     line on stderr: its title, its text and the answer it got)
  --log FILE         the log file (default: <data folder>/marketbook.log)
  --addins FOLDER    where the built add-in workbooks are (default: the build's)
  --help             show this text

Steps (ranges as the host reads them: A1:B5, Sheet1!A1, '[Book.xlsx]Sheet 1'!A1):
)" + StepsHelp() +
         R"(
Arguments: 12 is a Long, 1.5 a Double (always with a point), true/false Booleans, empty,
null, missing and nothing those values; "quoted" or 'quoted' words are text; =RANGE passes
the values of the cells, @RANGE the Range object, $NAME what create or keep named; any other
word is text. Outside quotes a backslash escapes the next character; inside "double quotes"
only before " and \ (so "C:\Export" stays as written); inside 'single quotes' never. The host's own Application object is named Application. =RANGE gives one cell's value, one row or column as a one-dimensional array
from 1 (as the suite's classes take series), a block as a two-dimensional array. Arguments a
member changes (by reference) are printed after its result.

Dialog script lines: press CONTROL | caption TEXT | text CONTROL TEXT | tick CONTROL [on|off]
| enter | escape | close | answer OK|Cancel|Abort|Retry|Ignore|Yes|No
| file PATH... (a file dialog chooses these files) | nofile (a file dialog is cancelled) | choose LIST ENTRY
| select LIST ROW... | shift LIST ROW (a click with Shift held) | cell GRID ROW COLUMN TEXT | tab TABS CAPTION | key PICKER CODE (presses
the key of that code, 1 to 255, in a date picker: 13 Enter, 27 Escape) | pump N CONTROL (clicks
CONTROL at the N-th message pump of a window working on its own, such as a progress window's
Cancel) | item LIST KEY (clicks the item of that key in an option list) | edit LIST KEY TEXT
(types into it) | browse LIST KEY (presses its browse button) | entry LIST KEY CAPTION (chooses
the entry of its drop-down list); text also sets a date picker ("" for no date)

Per-user state (the registry with the servers' registration) lives under $MARKETBOOK_HOME, else
$XDG_DATA_HOME/marketbook. Exit status: 0 on success, 1 when a step fails (one line on stderr
tells why: an error, an error a library's trap reported, a dialog left without a scripted
answer, or a step whose every download failed; later steps do not run), 2 for a bad command
line.
)" + R"help(
Examples (from the top of the tree):
  marketbook register
  marketbook -e 'open build/release/samples/prices.xlsx' -e 'addin Chartivo.xla' \
    -e 'formula Prices!G11:G61 "=MvAvg(E2:E11, 10)"' -e calculate -e 'print Prices!A58:G61'
  marketbook --verbose --dialogs samples/massivon.dialogs --steps samples/massivon.steps
  marketbook -e "regget 'HKCU\SOFTWARE\Wemmo\Wmvo' YahooQuoteHost"
  marketbook convert samples/prices.xlsx.txt /tmp/prices.xlsx

Every step, option and argument form, with more examples: docs/host-program.md
)help";
}

// Gives the usages in the table's own order, without the groups of --help.
std::vector<std::string> StepUsages() {
  std::vector<std::string> usages;
  // Each usage is copied into a string, so the result doesn't depend on how long the table lives.
  for (const auto& kind : Session::Steps()) usages.emplace_back(kind.usage);
  return usages;
}

}  // namespace marketbook
