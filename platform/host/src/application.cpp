/*
 * Keeps the open workbooks, the add-ins, the registered macros and functions, the copied range and
 * the active workbook, and resolves references, names and macro calls against them. The two
 * workbook lists own their entries while the active workbook is a plain pointer, so code that
 * takes a workbook off a list has to move that pointer too. Detach does all the clearing up when a
 * workbook goes, and Quit repeats it until both lists are empty. Workbooks and Window are thin
 * objects over this state: one looks up and opens workbooks, the other reads and writes view
 * fields of the active sheet.
 */
#include "platform/host/application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/address.h"
#include "platform/host/chart.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/host/worksheet_function.h"
#include "platform/runtime/regional.h"

namespace platform::host {

using namespace platform::automation;
using detail::EqualNoCase;
using detail::Fail;

namespace {

struct ProcessFileHandlers {
  Application::OpenHandler open;
  Application::SaveHandler save;
  Application::CloseHandler close;
};

// One set of handlers for the process, built on first use, so it can be filled before any
// application exists.
ProcessFileHandlers& ProcessHandlers() {
  static ProcessFileHandlers handlers;
  return handlers;
}

}  // namespace

void Application::SetProcessFileHandlers(OpenHandler open, SaveHandler save, CloseHandler close) {
  ProcessHandlers() = {std::move(open), std::move(save), std::move(close)};
}

// The handlers are copied here, so a later SetProcessFileHandlers reaches only applications
// created after it.
Ref<Application> Application::Create(bool visible) {
  Ref<Application> app(new Application());
  app->Visible = visible;
  const ProcessFileHandlers& handlers = ProcessHandlers();
  app->openHandler_ = handlers.open;
  app->saveHandler_ = handlers.save;
  app->closeHandler_ = handlers.close;
  // The grid limits are not kept per application: creating one sets them again from its version,
  // of which atoi reads the leading number ("11.0" gives 11).
  SetGridForVersion(std::atoi(app->version_.c_str()));
  return app;
}

// Workbooks can outlive the application when other references hold them, so each is told to let go
// of the pointer it was created with.
Application::~Application() {
  activeChart_ = nullptr;
  for (auto& wb : workbooks_) wb->DetachFromApplication();
  for (auto& wb : addins_) wb->DetachFromApplication();
}

// The chart counts as active only while its workbook is the active one. The stored reference is
// not cleared when another workbook takes over, so the chart is active again on the way back.
Ref<host::Chart> Application::ActiveChart() const {
  if (!activeChart_ || activeChart_->Detached()) return nullptr;
  host::Workbook* book = activeChart_->Book();
  if (!book || book != active_) return nullptr;
  return activeChart_;
}

void Application::SetActiveChart(host::Chart* chart) { activeChart_ = Ref<host::Chart>(chart); }

void Application::ClearActiveChart() { activeChart_ = nullptr; }

Ref<host::Workbooks> Application::Workbooks() { return MakeRef<host::Workbooks>(Ref<Application>(this)); }

Ref<Workbook> Application::ActiveWorkbook() const { return Ref<Workbook>(active_); }

Ref<Worksheet> Application::ActiveSheet() const {
  return active_ ? active_->ActiveSheet() : Ref<Worksheet>();
}

// Built anew on each call from the sheet's active row and column; the range returned does not
// follow when the active cell moves later. Empty without an active sheet.
Ref<host::Range> Application::ActiveCell() const {
  Ref<Worksheet> ws = ActiveSheet();
  if (!ws) return {};
  return MakeRef<host::Range>(
      ws, std::vector<Rect>{Rect{ws->activeRow, ws->activeColumn, ws->activeRow, ws->activeColumn}});
}

// CutCopyMode decides: once it is 0, a range still held is no longer offered.
Ref<host::Range> Application::CopiedRange() const { return CutCopyMode ? clipboard_ : nullptr; }

// Only switching off has an effect; copy mode begins through SetCopiedRange, which has the range
// to go with it.
void Application::SetCutCopyMode(bool on) {
  if (!on) SetCopiedRange(nullptr);
}

Ref<host::Range> Application::Selection() const {
  Ref<Worksheet> ws = ActiveSheet();
  if (!ws) return {};
  return MakeRef<host::Range>(ws, ws->selection);
}

// Each call makes a new Window, but the view state sits on the worksheet, so all windows of a
// workbook show the same settings.
Ref<host::Window> Application::ActiveWindow() {
  if (!active_) return {};
  return MakeRef<host::Window>(Ref<Workbook>(active_));
}

Ref<Workbook> Application::ThisWorkbook() const { return thisWorkbook_; }
void Application::SetThisWorkbook(const Ref<Workbook>& workbook) { thisWorkbook_ = workbook; }

// The add-in goes on its own list and does not become the active workbook.
Ref<Workbook> Application::AddAddin(std::string_view name, std::string_view path) {
  Ref<Workbook> wb = MakeRef<Workbook>(this, std::string(name), true);
  wb->SetPath(std::string(path));
  addins_.push_back(wb);
  return wb;
}

void Application::MakeAddin(Workbook& workbook) {
  if (workbook.IsAddin()) return;
  // Holds the workbook while it is on neither list; the erase below could otherwise release its
  // last reference.
  Ref<Workbook> keep(&workbook);
  const auto it = std::find_if(workbooks_.begin(), workbooks_.end(),
                               [&](const Ref<Workbook>& w) { return w.get() == &workbook; });
  if (it == workbooks_.end()) return;
  detail::DropKeptResults();
  workbooks_.erase(it);
  workbook.SetIsAddin(true);
  addins_.push_back(keep);
  // An add-in cannot be active, so the workbook last in the list takes over, or none when the list
  // is empty.
  if (active_ == &workbook) active_ = workbooks_.empty() ? nullptr : workbooks_.back().get();
}

Ref<Workbook> Application::NewWorkbook() {
  std::string name;
  do {
    // The counter only goes up, so a number is not used again after its workbook closes.
    // FindWorkbook also matches names without their extension: an open "Book1.xls" makes the next
    // new workbook "Book2".
    name = "Book" + std::to_string(++bookCounter_);
  } while (FindWorkbook(name));
  Ref<Workbook> wb = MakeRef<Workbook>(this, name, false);
  workbooks_.push_back(wb);
  active_ = wb.get();
  return wb;
}

void Application::Activate(Workbook* workbook) {
  if (workbook && !workbook->IsAddin()) active_ = workbook;
}

void Application::Detach(Workbook& workbook) {
  // The caller may have passed a workbook that only the lists keep alive, and it is still needed
  // after they drop it.
  Ref<Workbook> keep(&workbook);
  detail::DropKeptResults();
  auto drop = [&](std::vector<Ref<Workbook>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<Workbook>& w) { return w.get() == &workbook; }),
               list.end());
  };
  drop(workbooks_);
  drop(addins_);
  // Formulas of the workbooks left open lose their references into this one.
  for (const auto& ws : workbook.SheetList()) detail::InvalidateSheetReferences(this, *ws);
  // A copied range on a sheet of this workbook goes with it. The test reads the sheet's link to
  // its workbook, so it comes before the workbook is detached.
  if (clipboard_ && clipboard_->Worksheet()->Book() == &workbook) clipboard_ = nullptr;
  if (active_ == &workbook) active_ = workbooks_.empty() ? nullptr : workbooks_.back().get();
  if (thisWorkbook_.get() == &workbook) thisWorkbook_ = nullptr;
  // Its macros go with it: a closed workbook's macros no longer run.
  const std::string name = workbook.Name();
  macros_.erase(std::remove_if(macros_.begin(), macros_.end(),
                               [&](const MacroEntry& m) {
                                 // Macros registered without a workbook belong to none and stay.
                                 return !m.workbook.empty() && EqualNoCase(m.workbook, name);
                               }),
                macros_.end());
  workbook.DetachFromApplication();
}

// Full names are tried on both lists before names without extension, so with "Data.xls" and "Data"
// open, "Data" finds the second, whatever their order. Within each pass the workbooks come before
// the add-ins.
Ref<Workbook> Application::FindWorkbook(std::string_view name) const {
  for (const auto* list : {&workbooks_, &addins_})
    for (const auto& wb : *list)
      if (EqualNoCase(wb->Name(), name)) return wb;
  // The name without its extension.
  for (const auto* list : {&workbooks_, &addins_})
    for (const auto& wb : *list) {
      const std::string& n = wb->Name();
      // Only the last dot starts the extension: "a.b.xls" is found as "a.b", not as "a".
      const auto dot = n.rfind('.');
      if (dot != std::string::npos && EqualNoCase(std::string_view(n).substr(0, dot), name)) return wb;
    }
  return {};
}

// The text must begin with a digit, since atoi would turn anything else into 0 or a signed number
// and the grid is chosen from it.
void Application::SetVersion(std::string version) {
  if (version.empty() || !std::isdigit(static_cast<unsigned char>(version.front())))
    platform::automation::RaiseError(platform::automation::errnum::InvalidProcedureCall);
  version_ = std::move(version);
  // The grid is the version's; it is set before any workbook is opened.
  SetGridForVersion(std::atoi(version_.c_str()));
}

Variant Application::International(std::int32_t index) const {
  const auto& r = platform::runtime::Regional();
  switch (index) {
    case xl::CountryCode:
      // Any regional name that begins with "de" gives 49, every other one 1.
      return std::int32_t{r.name.rfind("de", 0) == 0 ? 49 : 1};
    case xl::DecimalSeparator:
      return std::string(1, r.decimalSeparator);
    case xl::ThousandsSeparator:
      return std::string(1, r.thousandsSeparator);
    case xl::ListSeparator:
      return std::string(1, r.listSeparator);
    case xl::DateSeparator:
      return std::string(1, r.dateSeparator);
    case xl::TimeSeparator:
      return std::string(1, r.timeSeparator);
    case xl::DateOrder:
      return std::int32_t{r.dateOrder == platform::runtime::DateOrder::MDY   ? 0
                          : r.dateOrder == platform::runtime::DateOrder::DMY ? 1
                                                                             : 2};
    case xl::Hour24:
      return r.hour24;
    case xl::DayLeadingZero:
      return r.dayLeadingZero;
    case xl::MonthLeadingZero:
      return r.monthLeadingZero;
    case xl::TimeLeadingZero:
      return r.hourLeadingZero;
    default:
      // An index not handled above gives Null instead of an error.
      return Variant::Null();
  }
}

Ref<host::Range> Application::Range(std::string_view reference) {
  // Every failure below raises this one message, whether the workbook, the sheet or the name was
  // not found.
  const std::string failure = "Method 'Range' of object '_Global' failed";
  Ref<Workbook> book(active_);
  Ref<Worksheet> sheet = ActiveSheet();
  std::string text(reference);
  // "[Book]Sheet!A1" and "'[Book]Sheet'!A1": the workbook named. The text is an A1 reference
  // whatever the reference style, as in the host.
  if (const auto ref =
          ParseReference(text, xl::A1, sheet ? sheet->activeRow : 1, sheet ? sheet->activeColumn : 1)) {
    if (!ref->workbook.empty()) {
      book = FindWorkbook(ref->workbook);
      if (!book) Fail(failure);
      sheet = book->ActiveSheet();
    }
    if (!ref->sheet.empty()) {
      if (!book) Fail(failure);
      sheet = book->FindSheet(ref->sheet);
    }
    // Reached with no active sheet as well as with a sheet name the workbook does not have.
    if (!sheet) Fail(failure);
    return MakeRef<host::Range>(sheet, ref->areas);
  }
  // A defined name: the active sheet's own, then the workbook's (the range may lie on any
  // sheet); "Book!Name" names the workbook.
  std::string name = text;
  // Reaching this point means the text did not parse as a reference, so a name that looks like a
  // cell address is never searched for.
  if (const auto bang = text.find('!'); bang != std::string::npos) {
    std::string prefix = text.substr(0, bang);
    if (prefix.size() >= 2 && prefix.front() == '\'' && prefix.back() == '\'')
      prefix = prefix.substr(1, prefix.size() - 2);
    name = text.substr(bang + 1);
    // The part before "!" is tried as a workbook first and as a sheet second. Once a workbook
    // matches, the sheet is cleared, so only names of the workbook itself are searched.
    if (Ref<Workbook> other = FindWorkbook(prefix)) {
      book = other;
      sheet = nullptr;
    } else if (book) {
      sheet = book->FindSheet(prefix);
      if (!sheet) Fail(failure);
    }
  }
  if (!book) Fail(failure);
  Ref<host::Name> n;
  if (sheet) n = book->FindName(name, sheet.get());
  // A name not found on the sheet falls back to the workbook's, even when the text named the
  // sheet.
  if (!n) n = book->FindName(name, nullptr);
  if (!n || !n->TargetSheet() || n->TargetSheet()->Detached()) Fail(failure);
  return n->RefersToRange();
}

// Works from left to right, keeping the areas common to the ranges so far. All ranges must lie on
// one sheet; an empty list or an empty result gives an empty reference, not an error.
Ref<host::Range> Application::Intersect(const std::vector<Ref<host::Range>>& ranges) const {
  if (ranges.empty()) return {};
  for (const auto& r : ranges)
    if (!r) RaiseError(errnum::ObjectRequired);
  Worksheet* ws = ranges.front()->Worksheet().get();
  std::vector<Rect> acc = ranges.front()->AreaRects();
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i]->Worksheet().get() != ws) Fail("Method 'Intersect' of object '_Application' failed");
    std::vector<Rect> next;
    // Every kept area meets every area of the next range, so two areas against three can give up
    // to six. Overlapping input areas can give overlapping results, as nothing is merged here.
    for (const Rect& a : acc)
      for (const Rect& b : ranges[i]->AreaRects())
        if (auto x = host::Intersect(a, b)) next.push_back(*x);
    acc = std::move(next);
  }
  if (acc.empty()) return {};
  return MakeRef<host::Range>(ranges.front()->Worksheet(), acc);
}

// Lists the areas in argument order without merging them; a cell covered by two ranges is in two
// of the areas passed on.
Ref<host::Range> Application::Union(const std::vector<Ref<host::Range>>& ranges) const {
  if (ranges.empty()) return {};
  std::vector<Rect> all;
  for (const auto& r : ranges) {
    if (!r) RaiseError(errnum::ObjectRequired);
    if (r->Worksheet() != ranges.front()->Worksheet()) Fail("Method 'Union' of object '_Application' failed");
    for (const Rect& a : r->AreaRects()) all.push_back(a);
  }
  return MakeRef<host::Range>(ranges.front()->Worksheet(), all);
}

Ref<host::WorksheetFunction> Application::WorksheetFunction() { return MakeRef<host::WorksheetFunction>(); }

namespace {
// "'Book.xla'!Macro" -> ("Book.xla", "Macro").
std::pair<std::string, std::string> SplitMacroName(std::string_view full) {
  // Splits at the last "!", so one inside the workbook name stays with the workbook.
  const auto bang = full.rfind('!');
  if (bang == std::string_view::npos) return {"", std::string(full)};
  std::string book(full.substr(0, bang));
  if (book.size() >= 2 && book.front() == '\'' && book.back() == '\'') book = book.substr(1, book.size() - 2);
  return {book, std::string(full.substr(bang + 1))};
}
}  // namespace

void Application::RegisterMacro(std::string_view name, Macro macro) {
  auto [book, bare] = SplitMacroName(name);
  // Removing the old entry first keeps at most one macro for each pair of workbook and name, so
  // registering again replaces.
  UnregisterMacro(name);
  macros_.push_back({book, bare, std::move(macro)});
}

void Application::UnregisterMacro(std::string_view name) {
  const auto split = SplitMacroName(name);
  const std::string& book = split.first;
  const std::string& bare = split.second;
  macros_.erase(std::remove_if(macros_.begin(), macros_.end(),
                               [&](const MacroEntry& m) {
                                 return EqualNoCase(m.name, bare) && EqualNoCase(m.workbook, book);
                               }),
                macros_.end());
}

// The name must match; the workbook need only match when both the call and the entry give one. The
// first entry with exactly the same workbook ends the search, otherwise the last candidate wins: a
// bare "Foo" registered only for two workbooks runs the one registered later.
Variant Application::Run(std::string_view macro, std::vector<Variant>& args) {
  if (args.size() > 30) RaiseError(errnum::WrongArguments);
  auto [book, bare] = SplitMacroName(macro);
  const MacroEntry* found = nullptr;
  for (const MacroEntry& m : macros_) {
    if (!EqualNoCase(m.name, bare)) continue;
    if (!book.empty() && !m.workbook.empty() && !EqualNoCase(m.workbook, book)) continue;
    // A macro registered for a workbook is found by its bare name too, as the host finds
    // the macros of open workbooks.
    found = &m;
    if (EqualNoCase(m.workbook, book)) break;
  }
  if (!found)
    Fail("Cannot run the macro '" + std::string(macro) +
         "'. The macro may not be available in this workbook.");
  // Trailing arguments the caller left out are not passed at all.
  std::size_t given = args.size();
  while (given > 0 && args[given - 1].IsMissing()) --given;
  // Nothing was left out at the end, so the macro works on the caller's own vector and its changes
  // to arguments show there directly.
  if (given == args.size()) return found->macro(args);
  // Of five arguments with the last two missing, three are passed. A missing argument with a given
  // one after it keeps its place.
  std::vector<Variant> passed(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(given));
  Macro call = found->macro;  // the macro may unregister itself
  Variant result = call(passed);
  // The macro changed a copy, so its values are carried back for arguments it takes by reference.
  for (std::size_t i = 0; i < given; ++i) args[i] = passed[i];
  return result;
}

// Goes through the add-ins as well as the workbooks. Counts are summed, while function names are
// merged into one list for all of them.
Application::KeptResults Application::Calculate() {
  KeptResults out;
  for (auto* list : {&workbooks_, &addins_})
    for (const auto& wb : *list) {
      detail::SavedResults kept = detail::CalculateSaved(*wb, true);
      out.formulas += kept.kept;
      out.uncomputed += kept.uncomputed;
      // A name already listed in another case is skipped, so the first spelling stays. The names
      // are moved out of `kept`, which is not read for them again.
      auto add = [](std::vector<std::string>& to, std::vector<std::string>& from) {
        for (std::string& name : from)
          if (std::none_of(to.begin(), to.end(), [&](const std::string& x) { return EqualNoCase(x, name); }))
            to.push_back(std::move(name));
      };
      add(out.functions, kept.functions);
      add(out.uncomputedFunctions, kept.uncomputedFunctions);
    }
  return out;
}

void Application::RegisterFunction(std::string_view name, UserFunction function, FunctionReads reads) {
  UnregisterFunction(name);  // which drops the kept results
  functions_.push_back(FunctionEntry{std::string(name), std::move(function), reads});
}

// What a formula calling a function computes changes with the function registered.
void Application::UnregisterFunction(std::string_view name) {
  detail::DropKeptResults();
  functions_.erase(std::remove_if(functions_.begin(), functions_.end(),
                                  [&](const auto& f) { return EqualNoCase(f.name, name); }),
                   functions_.end());
}

namespace {
// The function registered under a name (without regard to case), or null.
template <class Entries>
const typename Entries::value_type* FindEntry(const Entries& functions, std::string_view name) {
  for (const auto& f : functions)
    if (EqualNoCase(f.name, name)) return &f;
  return nullptr;
}
}  // namespace

// The pointer leads into the function list, so registering or removing any function can make it
// invalid; use it before either happens.
const UserFunction* Application::FindFunction(std::string_view name) const {
  const auto* f = FindEntry(functions_, name);
  return f ? &f->function : nullptr;
}

FunctionReads Application::FunctionReadsOf(std::string_view name) const {
  const auto* f = FindEntry(functions_, name);
  // A function that is not registered is taken to read anything, so a caller does not assume
  // narrower reads than it knows of.
  return f ? f->reads : FunctionReads::Anything;
}

// Sets range and mode together: a null range also ends copy mode.
void Application::SetCopiedRange(Ref<host::Range> range) {
  clipboard_ = std::move(range);
  CutCopyMode = clipboard_ ? xl::Copy : 0;
}

// Parses the formula as seen from a base cell and writes it out from the same cell in the target
// style. From base B2, "=R[1]C" becomes "=B3". The base is `relativeTo` when it is a range,
// otherwise the active cell, and without either the call fails.
Variant Application::ConvertFormula(const Variant& formula, std::int32_t fromStyle, const Variant& toStyle,
                                    const Variant& toAbsolute, const Variant& relativeTo) {
  std::string text = CStr(formula);
  // The parser is given the text with "="; `bare` remembers that it was added, so that the result
  // can go back without it.
  const bool bare = text.empty() || text.front() != '=';
  if (bare) text = "=" + text;
  const std::int32_t to = detail::IsGiven(toStyle) ? CLng(toStyle) : fromStyle;
  if ((fromStyle != xl::A1 && fromStyle != xl::R1C1) || (to != xl::A1 && to != xl::R1C1))
    detail::FailMember("ConvertFormula", "Application");
  Ref<host::Range> base;
  if (relativeTo.IsObject() && !relativeTo.IsNothing())
    base = Ref<host::Range>(dynamic_cast<host::Range*>(relativeTo.AsObject()));
  if (!base) base = ActiveCell();
  Ref<host::Worksheet> ws = base ? base->Worksheet() : nullptr;
  if (!ws) detail::FailMember("ConvertFormula", "Application");
  std::unique_ptr<Formula> f;
  try {
    f = detail::ParseFormula(text, *ws, base->Row(), base->Column(), fromStyle);
  } catch (const platform::automation::Error&) {
    // A syntax error is reported as a failure of ConvertFormula, not as the parser's own error.
    detail::FailMember("ConvertFormula", "Application");
  }
  // Changes the references in the parsed formula, so it has to come before the text is written.
  if (detail::IsGiven(toAbsolute)) detail::SetAbsolute(*f, CLng(toAbsolute));
  std::string out = detail::FormulaText(*f, *ws, base->Row(), base->Column(), to);
  return bare ? out.substr(1) : out;
}

void Application::Quit() {
  // The range and the chart are released before the workbooks they point into. Each Detach
  // shortens its list by one, which is what ends the loops.
  clipboard_ = nullptr;
  activeChart_ = nullptr;
  while (!workbooks_.empty()) Detach(*workbooks_.back());
  while (!addins_.empty()) Detach(*addins_.back());
}

// Workbooks

Ref<Workbook> Workbooks::Add() { return app_->NewWorkbook(); }

// A string is a name even when it holds digits: "2" looks for a workbook called 2, the number 2
// takes the second in the list. Names are also searched among the add-ins. Both ways raise the
// same error when nothing fits.
Ref<Workbook> Workbooks::Item(const Variant& index) const {
  const auto& list = app_->WorkbookList();
  if (index.IsString()) {
    Ref<Workbook> wb = app_->FindWorkbook(index.AsString());
    if (!wb) RaiseError(errnum::SubscriptOutOfRange);
    return wb;
  }
  const std::int32_t i = CLng(DefaultValue(index));
  if (i < 1 || i > static_cast<std::int32_t>(list.size())) RaiseError(errnum::SubscriptOutOfRange);
  return list[i - 1];
}

std::int32_t Workbooks::Count() const { return static_cast<std::int32_t>(app_->WorkbookList().size()); }

Ref<Workbook> Workbooks::Open(const std::string& fileName) {
  const auto& handler = app_->GetOpenHandler();
  Ref<Workbook> wb = handler ? handler(*app_, fileName) : Ref<Workbook>();
  // Without an open handler every file is reported as not found, just as when the handler returns
  // nothing.
  if (!wb) Fail("'" + fileName + "' could not be found.");
  app_->Activate(wb.get());
  return wb;
}

void Workbooks::Close() {
  // `list` refers to the application's own list, so the loop ends only because Close takes the
  // workbook off it. Going from the back avoids shifting the others.
  auto& list = app_->WorkbookList();
  while (!list.empty()) list.back()->Close();
}

// Window

Worksheet& Window::Sheet() const {
  // Looked up on every call, so a Window follows its workbook to whichever sheet is active. Both
  // checks must come before the sheet is dereferenced.
  if (workbook_->Detached()) detail::Detached();
  Worksheet* ws = workbook_->ActiveSheetPtr();
  if (!ws) detail::Detached();
  return *ws;
}

Window::Window(Ref<host::Workbook> workbook) : workbook_(std::move(workbook)) {}
Ref<host::Workbook> Window::Parent() const { return workbook_; }

Variant Window::Zoom() const { return Sheet().zoom; }
void Window::SetZoom(const Variant& zoom) {
  if (zoom.Type() == VarType::Boolean) return;  // fit to the selection: the zoom stays
  const double z = CDbl(zoom);
  // 10 and 400 themselves are accepted; outside them the sheet keeps its zoom.
  if (z < 10 || z > 400) Fail("Unable to set the Zoom property of the Window class");
  Sheet().zoom = z;
}
bool Window::FreezePanes() const { return Sheet().freezePanes; }
void Window::SetFreezePanes(bool freeze) {
  Worksheet& ws = Sheet();
  // Without a split of its own, the sheet is split above and left of the active cell: with C5
  // active, 4 rows and 2 columns. An existing split is kept where it is.
  if (freeze && !ws.freezePanes && ws.splitRow == 0 && ws.splitColumn == 0) {
    ws.splitRow = ws.activeRow - 1;
    ws.splitColumn = ws.activeColumn - 1;
  }
  if (!freeze) ws.splitRow = ws.splitColumn = 0;
  // With A1 active and no split there is nothing to freeze, so the flag stays false although
  // freezing was asked for. Unfreezing has already cleared the split above.
  ws.freezePanes = freeze && (ws.splitRow > 0 || ws.splitColumn > 0);
}
std::int32_t Window::SplitRow() const { return Sheet().splitRow; }
std::int32_t Window::SplitColumn() const { return Sheet().splitColumn; }
// A negative count becomes 0, which means no split; the frozen flag is left as it is.
void Window::SetSplitRow(std::int32_t rows) { Sheet().splitRow = std::max(0, rows); }
void Window::SetSplitColumn(std::int32_t columns) { Sheet().splitColumn = std::max(0, columns); }
std::int32_t Window::ScrollRow() const { return Sheet().scrollRow; }
std::int32_t Window::ScrollColumn() const { return Sheet().scrollColumn; }
// Positions outside the grid are moved to its nearest edge and raise no error.
void Window::SetScrollRow(std::int32_t row) { Sheet().scrollRow = std::clamp(row, 1, MaxRows); }
void Window::SetScrollColumn(std::int32_t column) {
  Sheet().scrollColumn = std::clamp(column, 1, MaxColumns);
}
bool Window::DisplayGridlines() const { return Sheet().displayGridlines; }
void Window::SetDisplayGridlines(bool on) { Sheet().displayGridlines = on; }

}  // namespace platform::host
