// The table of steps: each verb, its usage, its argument check, its help and what it runs.
#include <span>

#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "session.h"

namespace marketbook {

namespace {

// The argument checks of the steps: from kFewest to kMost words after the verb.
template <std::size_t kFewest, std::size_t kMost = kFewest>
bool Takes(const std::vector<Word>& w) {
  // w[0] is the verb, so w must hold at least one word: size() - 1 is unsigned and would wrap on
  // an empty line. "set A1 5" has three words and counts as 2, which Takes<2> accepts.
  return w.size() - 1 >= kFewest && w.size() - 1 <= kMost;
}
// `--lossy` first after the verb (save, saveas) is no argument.
bool Lossy(const std::vector<Word>& w) { return w.size() > 1 && w[1].text == "--lossy"; }
template <std::size_t kFewest, std::size_t kMost>
bool TakesAfterLossy(const std::vector<Word>& w) {
  // The flag is taken off the count, so the limits hold with and without it: "save --lossy Book1"
  // gives 3 - 1 - 1 = 1 and fits <0, 1>, while "saveas --lossy" gives 0 and fails <1, 2>.
  const std::size_t n = w.size() - 1 - (Lossy(w) ? 1 : 0);
  return n >= kFewest && n <= kMost;
}
// The form "keep NAME =RANGE" has only two words after the verb, which Takes<3, SIZE_MAX> alone
// would refuse.
bool KeepFits(const std::vector<Word>& w) { return KeepsCells(w) || Takes<3, SIZE_MAX>(w); }
// A second argument passes only as an unquoted readonly, in upper or lower case, so the open step
// can read w.size() == 3 as read-only without looking at the word again.
bool OpenFits(const std::vector<Word>& w) {
  return Takes<1>(w) || (Takes<2>(w) && !w[2].quoted && Lower(w[2].text) == "readonly");
}

}  // namespace

// Tells the cell form of keep from the member form. The size test comes first so that w[2] exists.
// A lone "=" names no range, and a quoted word is not taken as one: keep obv =C1:C3 passes, keep
// obv "=C1:C3" does not.
bool KeepsCells(const std::vector<Word>& w) {
  return w.size() == 3 && !w[2].quoted && w[2].text.size() > 1 && w[2].text[0] == '=';
}

// The runs read their required words without testing for them, so a row's check must have accepted
// w first and must cover each index its run needs. The tests also want every usage in
// docs/host-program.md and every step in a named group of --help.
std::span<const Session::StepKind> Session::Steps() {
  using W = std::vector<Word>;
  // Static, because the returned span only points at the rows and they must outlive the call. The
  // lambdas capture nothing and get the session as s, so the one table can serve several sessions.
  static const StepKind kSteps[] = {
      {"open", "open FILE [readonly]", &OpenFits,
       "open a workbook file (.xla files open as add-ins); readonly: without locking it, and not to be\n"
       "saved into",
       [](Session& s, const W& w) { s.Open(w[1].text, w.size() == 3); }},
      {"addin", "addin NAME|FILE", &Takes<1>,
       "open an add-in by name (Chartivo.xla) or from a file; its\n"
       "worksheet functions and macros are attached, it is ThisWorkbook",
       [](Session& s, const W& w) { s.OpenAddin(w[1].text); }},
      {"new", "new", &Takes<0>, "add a new workbook",
       [](Session& s, const W&) {
         auto wb = s.app_->Workbooks()->Add();
         s.console_.Log("new workbook " + wb->Name());
       }},
      {"activate", "activate WORKBOOK|SHEET", &Takes<1>,
       "activate a workbook, or a sheet of the active workbook",
       [](Session& s, const W& w) { s.Activate(w[1].text); }},
      {"set", "set RANGE VALUE", &Takes<2>,
       "set the value of the cells (VALUE as for arguments below); a\n"
       "one-dimensional array goes down a one-column range",
       [](Session& s, const W& w) { s.SetCells(w[1].text, s.Argument(w[2])); }},
      {"formula", "formula RANGE FORMULA", &Takes<2>,
       "enter a formula (or a value as typed) into every cell of RANGE;\n"
       "relative references follow each cell",
       [](Session& s, const W& w) { s.RangeOf(w[1].text)->SetFormula(Variant(w[2].text)); }},
      {"format", "format RANGE NUMBERFORMAT", &Takes<2>,
       "set the number format of the cells (\"0.00\", \"m/d/yyyy\")",
       [](Session& s, const W& w) { s.RangeOf(w[1].text)->SetNumberFormat(Variant(w[2].text)); }},
      {"create", "create NAME PROGID", &Takes<2>,
       "create a class by ProgID; ExcelApplication, ThisWorkbookApplication\n"
       "and Path are set where the class has them",
       [](Session& s, const W& w) { s.Create(w[1].text, w[2].text); }},
      {"call", "call NAME MEMBER [ARGUMENT...]", &Takes<2, SIZE_MAX>,
       "call a method of the object by name and print the result",
       [](Session& s, const W& w) { s.Call(w, MemberKind::Method); }},
      {"get", "get NAME PROPERTY [ARGUMENT...]", &Takes<2, SIZE_MAX>, "print a property",
       [](Session& s, const W& w) { s.Call(w, MemberKind::PropertyGet); }},
      {"let", "let NAME PROPERTY [INDEX...] VALUE", &Takes<3, SIZE_MAX>,
       "assign a property (an object is assigned with Set; to a property\n"
       "without Set, by its value: @RANGE then gives the cells' values)",
       [](Session& s, const W& w) { s.Let(w); }},
      {"keep", "keep NAME OBJECT MEMBER [ARGUMENT...]", &KeepFits,
       "call a member (property or method) and keep what it returns as\n"
       "NAME: an object for later steps to call, or a value for $NAME;\n"
       "keep NAME =RANGE keeps the cells' values (a call that changes a\n"
       "$NAME argument keeps the changed value under that name)",
       [](Session& s, const W& w) { s.Keep(w); }},
      {"regset", "regset KEY NAME TEXT", &Takes<3>,
       "write a string value into the registry, the key created when\n"
       "missing; libraries read their settings there. Write the key in\n"
       "single quotes ('HKCU\\SOFTWARE\\Maker'; also HKLM\\, HKCR\\): outside\n"
       "quotes a backslash escapes the next character",
       [](Session& s, const W& w) { s.RegSet(w[1].text, w[2].text, w[3].text); }},
      {"regget", "regget KEY NAME", &Takes<2>,
       "print one value of a registry key with its type (\"\" names the\n"
       "key's default value)",
       [](Session& s, const W& w) { s.RegGet(w[1].text, w[2].text); }},
      {"reglist", "reglist KEY", &Takes<1>, "print every value of a registry key: name, type and data",
       [](Session& s, const W& w) { s.RegList(w[1].text); }},
      {"run", "run MACRO [ARGUMENT...]", &Takes<1, 31>,
       "Application.Run of an add-in macro (\"Book.xla!Macro\")",
       [](Session& s, const W& w) {
         // The macro is w[1], so its arguments start at index 2; the check's limit of 31 words
         // leaves room for 30 of them.
         std::vector<Variant> args = s.Arguments(w, 2);
         const Variant result = s.app_->Run(w[1].text, args);
         s.console_.Result(w[1].text + " = " + ValueText(result));
       }},
      {"wait", "wait MILLISECONDS", &Takes<1>,
       "let the message loop run that long (timers, timed sessions and\n"
       "DDE values come in meanwhile)",
       [](Session& s, const W& w) { s.Wait(w[1].text); }},
      {"calculate", "calculate", &Takes<0>, "recalculate: evaluate every formula, tell how many give errors",
       [](Session& s, const W&) { s.Calculate(); }},
      {"print", "print RANGE", &Takes<1>, "print the cells as the sheet shows them",
       [](Session& s, const W& w) { s.Print(w[1].text); }},
      {"save", "save [--lossy] [WORKBOOK]", &TakesAfterLossy<0, 1>, "save the active (or the named) workbook",
       [](Session& s, const W& w) {
         // Index of the optional workbook name: "save --lossy Book1" gives 2 and reads w[2]. Plain
         // "save" gives 1, past its only word, so Book gets an empty name, which stands for the
         // active workbook.
         const std::size_t at = Lossy(w) ? 2 : 1;
         s.Save(s.Book(w.size() > at ? w[at].text : ""), "", Lossy(w));
       }},
      {"saveas", "saveas [--lossy] FILE [WORKBOOK]", &TakesAfterLossy<1, 2>,
       "save it as FILE (.xlsx, .xlsm); the folder must exist. A save\n"
       "that would drop something the file held (a pivot table ...) says\n"
       "so on one line first; over the file the workbook came from it is\n"
       "refused unless --lossy follows the verb (save --lossy)",
       [](Session& s, const W& w) {
         // Here this is the index of FILE, which the check guarantees, and a workbook name may
         // follow it: in "saveas --lossy out.xlsx Book1" they are w[2] and w[3].
         const std::size_t at = Lossy(w) ? 2 : 1;
         s.Save(s.Book(w.size() > at + 1 ? w[at + 1].text : ""), w[at].text, Lossy(w));
       }},
      {"close", "close [WORKBOOK]", &Takes<0, 1>, "close it without saving",
       [](Session& s, const W& w) {
         auto wb = s.Book(w.size() > 1 ? w[1].text : "");
         // Copied before Close, so that the log line need not ask a closed workbook for its name.
         const std::string name = wb->Name();
         wb->Close(false);
         s.console_.Log("closed " + name);
       }},
  };
  return kSteps;
}

}  // namespace marketbook
