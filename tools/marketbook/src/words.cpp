// Step lines and dialog scripts.
#include <string>

#include "marketbook/program.h"
#include "platform/automation/error.h"
#include "platform/ui/msgbox.h"

namespace marketbook {

namespace pa = platform::automation;

namespace {

// Changes only A to Z, whatever the locale, so the bytes of other UTF-8 characters stay as they
// are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// Quoted and plain pieces that touch join into one word: a"b c" reads as ab c. A blank line or a
// comment gives an empty vector, so callers must test for that before they use w[0]; an unclosed
// quote raises an error.
std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < line.size() && blank(line[i])) ++i;
  // A # starts a comment only as the first character after the leading blanks; further along the
  // line it is ordinary text.
  if (i < line.size() && line[i] == '#') return words;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    // Without this, blanks at the end of the line would add an empty word.
    if (i >= line.size()) break;
    Word word;
    while (i < line.size() && !blank(line[i])) {
      const char c = line[i];
      if (c == '"' || c == '\'') {
        ++i;
        bool closed = false;
        std::string inner;
        while (i < line.size()) {
          if (line[i] == c) {
            // Inside single quotes '' is one quote, as in a quoted sheet name.
            if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
              inner += '\'';
              i += 2;
              continue;
            }
            closed = true;
            ++i;
            break;
          }
          // Inside double quotes a backslash escapes only '"' and itself, as in a POSIX shell;
          // before any other character it stays ("C:\Export" keeps its backslash).
          if (c == '"' && line[i] == '\\' && i + 1 < line.size() &&
              (line[i + 1] == '"' || line[i + 1] == '\\'))
            ++i;
          // After an escape i already stands on the escaped character, which is copied here
          // without meeting the test for the closing quote, so "say \"hi\"" gives say "hi".
          inner += line[i++];
        }
        if (!closed)
          pa::RaiseError(pa::errnum::InvalidProcedureCall, "unclosed quote in: " + std::string(line));
        if (c == '\'' && i < line.size() && line[i] == '!') {
          // A quoted sheet name before "!" is part of a reference ('Empty sheet'!A1): it keeps
          // its quotes, as the host reads it.
          word.text += '\'';
          // The loop above has turned each '' into one quote, so it is doubled again here:
          // 'O''Brien'!B2 comes out unchanged. The "!" and the cell then join the same word as
          // plain characters.
          for (const char q : inner) word.text += q == '\'' ? std::string("''") : std::string(1, q);
          word.text += '\'';
        } else {
          // Lets callers tell "=A1" as text from =A1 as a reference. The sheet name branch leaves
          // it unset, so ='Empty sheet'!A1 still counts as a reference.
          word.quoted = true;
          word.text += inner;
        }
      } else if (c == '\\' && i + 1 < line.size()) {
        word.text += line[i + 1];
        i += 2;
      } else {
        word.text += c;
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

namespace {

// A whole number word, or -1.
int WholeNumber(const std::string& text) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. A sign or a decimal point also ends in -1.
  if (text.empty() || text.size() > 9) return -1;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Lines for the items of option lists, named by key: click, type into, press the browse button
// of, choose a drop-down entry (by caption) of.
bool LoadOptionListLine(platform::ui::ScriptedDriver& script, const std::string& verb,
                        const std::vector<Word>& w) {
  // The word count includes the verb and is part of the match, so a known verb with too few or too
  // many words falls through to false.
  if (verb == "item" && w.size() == 3) {
    script.ClickItem(w[1].text, w[2].text);
    return true;
  }
  if (verb == "edit" && w.size() == 4) {
    script.EditItem(w[1].text, w[2].text, w[3].text);
    return true;
  }
  if (verb == "browse" && w.size() == 3) {
    script.BrowseItem(w[1].text, w[2].text);
    return true;
  }
  if (verb == "entry" && w.size() == 4) {
    script.ChooseEntry(w[1].text, w[2].text, w[3].text);
    return true;
  }
  return false;
}

// Lines for list, grid, tab controls, date pickers and message pumps; false when the line is none of them
// (or is malformed, which the caller reports).
bool LoadControlLine(platform::ui::ScriptedDriver& script, const std::string& verb,
                     const std::vector<Word>& w) {
  if (verb == "choose" && w.size() == 3) {
    script.Choose(w[1].text, w[2].text);
    return true;
  }
  if (verb == "select" && w.size() >= 3) {
    std::vector<int> rows;
    for (std::size_t i = 2; i < w.size(); ++i) {
      const int row = WholeNumber(w[i].text);
      // Returns before SelectRows is called, so a bad number adds no partial selection to the
      // script.
      if (row < 0) return false;
      rows.push_back(row);
    }
    script.SelectRows(w[1].text, std::move(rows));
    return true;
  }
  if (verb == "shift" && w.size() == 3) {
    const int row = WholeNumber(w[2].text);
    if (row < 0) return false;
    script.ShiftSelectRow(w[1].text, row);
    return true;
  }
  if (verb == "cell" && w.size() == 5) {
    const int row = WholeNumber(w[2].text);
    const int column = WholeNumber(w[3].text);
    if (row < 0 || column < 0) return false;
    script.EditCell(w[1].text, row, column, w[4].text);
    return true;
  }
  if (verb == "tab" && w.size() == 3) {
    script.SelectTab(w[1].text, w[2].text);
    return true;
  }
  if (verb == "key" && w.size() == 3) {
    const int code = WholeNumber(w[2].text);
    // The lower bound also catches the -1 that WholeNumber gives for a word such as Escape.
    if (code < 1 || code > 255) return false;
    script.PickerKey(w[1].text, code);
    return true;
  }
  if (verb == "pump" && w.size() == 3) {
    const int pump = WholeNumber(w[1].text);
    // Pumps count from 1. In the tests "pump 3 CancelButton" stops a loop of 10 requests with 2
    // done, as the press comes during the third pump, before that request is counted.
    if (pump < 1) return false;
    script.PressAtPump(w[2].text, pump);
    return true;
  }
  return LoadOptionListLine(script, verb, w);
}

}  // namespace

// Adds to what the script already holds, so several texts can be loaded one after another. A line
// that cannot be read raises an error, and the lines before it stay loaded.
void LoadDialogScript(platform::ui::ScriptedDriver& script, std::string_view text) {
  // Counts blank and comment lines too, so that messages give the line number an editor shows.
  std::size_t number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    // On a last line without a newline find gives npos, which min brings back to the end of the
    // text; otherwise end + 1 would wrap to 0.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const std::vector<Word> w = SplitWords(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const std::string verb = Lower(w[0].text);
    std::string_view shown = line;
    while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' ' || shown.back() == '\t'))
      shown.remove_suffix(1);
    while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t')) shown.remove_prefix(1);
    script.FromLine(number, std::string(shown));
    auto bad = [&]() {
      pa::RaiseError(pa::errnum::InvalidProcedureCall, "dialog script line " + std::to_string(number) +
                                                           " cannot be read: " + std::string(line));
    };
    if (verb == "press" && w.size() == 2) {
      script.Press(w[1].text);
    } else if (verb == "caption" && w.size() == 2) {
      script.PressCaption(w[1].text);
    } else if (verb == "text" && w.size() == 3) {
      script.SetText(w[1].text, w[2].text);
    } else if (verb == "tick" && (w.size() == 2 || w.size() == 3)) {
      // Without a third word the box is ticked, so "tick chbAll" means the same as "tick chbAll
      // on".
      const std::string state = w.size() == 3 ? Lower(w[2].text) : "on";
      if (state != "on" && state != "off") bad();
      script.Tick(w[1].text, state == "on");
    } else if (verb == "enter" && w.size() == 1) {
      script.PressEnter();
    } else if (verb == "escape" && w.size() == 1) {
      script.PressEscape();
    } else if (verb == "close" && w.size() == 1) {
      script.CloseByFrame();
    } else if (LoadControlLine(script, verb, w)) {
    } else if (verb == "answer" && w.size() == 2) {
      static const std::pair<const char*, int> results[] = {
          {"ok", platform::ui::vbOK},         {"cancel", platform::ui::vbCancel},
          {"abort", platform::ui::vbAbort},   {"retry", platform::ui::vbRetry},
          {"ignore", platform::ui::vbIgnore}, {"yes", platform::ui::vbYes},
          {"no", platform::ui::vbNo}};
      // 0 can mark an unknown word because the message box results start at vbOK = 1. In that case
      // bad() throws, so Answer is not reached.
      int result = 0;
      for (const auto& [name, value] : results)
        if (Lower(w[1].text) == name) result = value;
      if (!result) bad();
      script.Answer(result);
    } else if (verb == "file" && w.size() >= 2) {
      // All the names on the line answer one dialog: "file a.xls b.xls" adds a single action with
      // two paths.
      std::vector<std::string> paths;
      for (std::size_t i = 1; i < w.size(); ++i) paths.push_back(w[i].text);
      script.ChooseFiles(std::move(paths));
    } else if (verb == "nofile" && w.size() == 1) {
      script.CancelFileDialog();
    } else {
      // Reached by unknown verbs and also by known ones with the wrong number of words, such as
      // "nofile x".
      bad();
    }
    if (end == text.size()) break;
  }
}

}  // namespace marketbook
