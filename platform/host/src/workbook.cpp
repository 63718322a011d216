/*
 * Holds a workbook's worksheets, chart sheets, defined names and document properties, and hands
 * out short-lived collection objects that hold a reference to the workbook and work on its lists.
 * New sheets and names are checked first and then inserted at a definite place: sheets by tab
 * position, names in sorted order, because the look-up of a name is a binary search. Changes that
 * can alter what formulas compute drop the kept results. An object taken out of the workbook is
 * detached from it, so a caller still holding a reference gets an error instead of reaching a
 * workbook it has left. Writing files is left to handlers installed in the application.
 */
#include "platform/host/workbook.h"

#include <algorithm>
#include <cctype>

#include "chart_internal.h"
#include "formula.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"

namespace platform::host {

using namespace platform::automation;
using detail::EqualNoCase;
using detail::Fail;

// A new workbook starts with Sheet1, Sheet2 and Sheet3, the first of them active. sheets_ holds
// the references; activeSheet_ only points at one of its entries, so whatever removes a sheet must
// also move activeSheet_.
Workbook::Workbook(host::Application* app, std::string name, bool addin)
    : app_(app), name_(std::move(name)), addin_(addin) {
  for (int i = 0; i < 3; ++i) {
    Ref<Worksheet> ws = MakeRef<Worksheet>(this, NextSheetName());
    sheets_.push_back(ws);
  }
  activeSheet_ = sheets_.front().get();
}

Workbook::~Workbook() {
  // Callers may still hold references to the charts, sheets, names and properties after the
  // workbook is gone, so each is told to let go of it while the lists still exist.
  detail::ForgetWorkbookFile(*this);
  for (auto& c : chartSheets_) c.chart->Detach();
  for (auto& s : sheets_) s->DetachFromWorkbook();
  for (auto& n : names_) n->DetachFromWorkbook();
  for (auto& p : properties_) p->DetachFromWorkbook();
}

void Workbook::DetachFromApplication() {
  // app_ can be null from here on while the object lives, which is why RemoveSheet tests it before
  // using it.
  app_ = nullptr;
  detail::DropKeptResults();
  detail::ForgetWorkbookFile(*this);
}

std::string Workbook::FullName() const {
  if (path_.empty()) return name_;
  // The separator follows the style of the path: "/home/u" is joined with "/", while "C:\data", or
  // a path that mixes both kinds, is joined with "\". A path already ending in its separator, such
  // as "C:\", gets no second one.
  const char sep = path_.front() == '/' && path_.find('\\') == std::string::npos ? '/' : '\\';
  return path_.back() == sep ? path_ + name_ : path_ + sep + name_;
}

Ref<host::Sheets> Workbook::Sheets() {
  if (Detached()) detail::Detached();
  return MakeRef<host::Sheets>(Ref<Workbook>(this), true);
}
Ref<host::Sheets> Workbook::Worksheets() {
  if (Detached()) detail::Detached();
  return MakeRef<host::Sheets>(Ref<Workbook>(this), false);
}
Ref<host::Charts> Workbook::Charts() {
  if (Detached()) detail::Detached();
  return MakeRef<host::Charts>(Ref<Workbook>(this));
}
Ref<host::Names> Workbook::Names() {
  if (Detached()) detail::Detached();
  return MakeRef<host::Names>(Ref<Workbook>(this));
}
Ref<host::DocumentProperties> Workbook::CustomDocumentProperties() {
  if (Detached()) detail::Detached();
  return MakeRef<host::DocumentProperties>(Ref<Workbook>(this));
}
Ref<host::Worksheet> Workbook::ActiveSheet() const { return Ref<Worksheet>(activeSheet_); }
Ref<host::Window> Workbook::Windows(std::int32_t index) {
  // A workbook has a single window here, so 1 is the only index accepted.
  if (index != 1) RaiseError(errnum::SubscriptOutOfRange);
  return MakeRef<host::Window>(Ref<Workbook>(this));
}

void Workbook::Activate() {
  if (Detached()) detail::Detached();
  app_->Activate(this);
}

namespace {

// The last part of a file name, after its folder.
std::string_view BaseName(std::string_view fileName) {
  // Both separators count, whichever comes last: "C:\a/b.xlsx" gives "b.xlsx", and a text ending
  // in a separator gives an empty view. The result points into the argument and must not outlive
  // it.
  const auto slash = fileName.find_last_of("/\\");
  return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace

void Workbook::Save() {
  if (Detached()) detail::Detached();
  // Without a folder the workbook has not been given a place on disk, so its present name goes
  // through SaveAs and all of its checks.
  if (path_.empty()) {
    SaveAs(name_);
    return;
  }
  const auto& h = app_->GetSaveHandler();
  if (!h) Fail("Cannot save '" + name_ + "': this application has no file support installed.");
  h(*this, FullName(), FileFormat);
}

void Workbook::SaveAs(const Variant& fileName, const Variant& fileFormat) {
  if (Detached()) detail::Detached();
  // Stays 0 when the caller names no format, and the handler then receives that 0.
  std::int32_t format = 0;
  if (detail::IsGiven(fileFormat)) {
    format = CLng(fileFormat);
    if (format != 51 && format != -4143 && format != 56)
      Fail("Cannot save '" + name_ + "' in file format " + std::to_string(format) +
           ": only workbook files are written.");
  }
  std::string name = detail::StringOr(fileName, "");
  if (name.empty()) Fail("Method 'SaveAs' of object '_Workbook' failed");
  // A name such as "C:\out\" has nothing after its last separator.
  if (BaseName(name).empty())
    Fail("Cannot save '" + name_ + "' as '" + name + "': that names a folder, not a file.");
  // Only the last part is searched for a dot, so "/data.v2/report" becomes "/data.v2/report.xlsx"
  // although its folder has one.
  if (BaseName(name).find('.') == std::string_view::npos) name += ".xlsx";
  // Open workbooks and add-ins share one set of names, compared without case and without their
  // folders. This workbook is skipped, so it can be saved again under its own name.
  for (const auto* list : {&app_->WorkbookList(), &app_->AddinList()})
    for (const auto& other : *list)
      if (other.get() != this && EqualNoCase(other->Name(), BaseName(name)))
        Fail("Cannot save '" + name_ + "' as '" + std::string(BaseName(name)) +
             "': a workbook of that name is open. Choose a different name, or close the other workbook "
             "first.");
  const auto& h = app_->GetSaveHandler();
  if (!h) Fail("Cannot save '" + name_ + "': this application has no file support installed.");
  h(*this, name, format);
  // Recorded after the handler returns, so a save that fails with an error leaves the former
  // format in place.
  FileFormat = format;
}

void Workbook::Close(const Variant& saveChanges, const Variant& fileName) {
  if (Detached()) detail::Detached();
  // Detaching may give up the application's reference, which can be the last one; this one keeps
  // the object alive until the call ends.
  Ref<Workbook> keep(this);
  // SaveAs runs only when a file name is given and saveChanges is true. If it fails, the call ends
  // here and the workbook stays attached to the application.
  if (detail::IsGiven(fileName) && detail::BoolOr(saveChanges, false)) SaveAs(fileName);
  if (const auto& h = app_->GetCloseHandler()) h(*this, saveChanges);
  app_->Detach(*this);
}

Ref<host::Application> Workbook::Application() const {
  if (Detached()) detail::Detached();
  return Ref<host::Application>(app_);
}

// The counter only goes up, so a number is not used again: after Sheet1 to Sheet3 the next is
// Sheet4, even if Sheet3 was removed. If a sheet was already renamed "sheet4", the loop moves on
// to Sheet5.
std::string Workbook::NextSheetName() {
  std::string name;
  do {
    name = "Sheet" + std::to_string(++sheetCounter_);
  } while (FindSheet(name));
  return name;
}

// Looks through worksheets only, without regard to case, and returns an empty reference when none
// matches; callers decide which error that is.
Ref<host::Worksheet> Workbook::FindSheet(std::string_view name) const {
  for (const auto& s : sheets_)
    if (EqualNoCase(s->Name(), name)) return s;
  return {};
}

// The length of a text in the host's characters (UTF-16 units): a UTF-8 lead byte starts one,
// one of four bytes (beyond the basic plane) two.
static std::size_t CharacterCount(std::string_view s) {
  std::size_t n = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Continuation bytes have the form 10xxxxxx and add nothing, so a two-byte or three-byte
    // sequence counts once, at its lead byte.
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

void CheckSheetNameRules(std::string_view name) {
  // The test for an empty name must stay first, since front() and back() need at least one
  // character. The limit is in UTF-16 units: 16 characters beyond the basic plane count as 32 and
  // are refused.
  bool bad = name.empty() || CharacterCount(name) > 31 || name.front() == '\'' || name.back() == '\'';
  for (char c : name)
    if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']') bad = true;
  if (bad)
    Fail(
        "You typed an invalid name for a sheet: it must have 1 to 31 characters, none of : \\ / ? * [ ], "
        "and not begin or end with an apostrophe.");
  // A package holds a sheet's name as it is, and XML holds no control character, U+FFFE or
  // U+FFFF, nor bytes that are no UTF-8.
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Length of the sequence the lead byte announces, 0 when it can start none. C0 and C1 are left
    // out because they could only begin overlong forms.
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    // The lead byte gives its payload bits and each continuation byte six more: E2 82 AC goes from
    // 0x2 to 0x82 to 0x20AC.
    std::uint32_t code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; n && k < n; ++k) {
      if (i + k >= name.size() || (static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) {
        // A sequence cut off by the end of the name or by a byte of another form is marked with 0
        // and refused below, so the loop never advances by 0.
        n = 0;
        break;
      }
      code = code << 6 | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    }
    // Besides control characters this refuses overlong forms (three bytes below 0x800, four below
    // 0x10000), the surrogates D800 to DFFF, and codes past 0x10FFFF.
    if (n == 0 || code < 0x20 || (n == 3 && code < 0x800) || (code >= 0xD800 && code < 0xE000) ||
        code == 0xFFFE || code == 0xFFFF || (n == 4 && (code < 0x10000 || code > 0x10FFFF)))
      Fail(
          "You typed an invalid name for a sheet: it must hold no control characters and only characters of "
          "text.");
    i += n;
  }
}

// self is the sheet being renamed; leaving it out lets it change just the case of its own name.
// Worksheets and chart sheets share one set of names, so both lists are searched.
void Workbook::CheckSheetName(std::string_view name, const host::Worksheet* self) const {
  CheckSheetNameRules(name);
  for (const auto& s : sheets_)
    if (s.get() != self && EqualNoCase(s->Name(), name))
      Fail("Cannot rename a sheet to the same name as another sheet.");
  for (const auto& c : chartSheets_)
    if (EqualNoCase(c.chart->Name(), name)) Fail("Cannot rename a sheet to the same name as another sheet.");
}

namespace {

// a before b in the case-blind order of texts that sorting on their lower-case forms gives,
// without making those forms (names are compared many times while a large list is sorted).
int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF, which bytes from 0x80 up would be where char is signed.
    const auto x = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(a[i])));
    const auto y = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(b[i])));
    if (x != y) return x < y ? -1 : 1;
  }
  // With no difference in the common part the shorter text comes first: "Tax" against "tax_1"
  // gives -1.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The names' order: by name, a workbook's name before the sheets' names of that name, those by
// their sheet.
bool NameBefore(const Ref<host::Name>& a, const Ref<host::Name>& b) {
  if (const int c = CompareNoCase(a->BareName(), b->BareName()); c != 0) return c < 0;
  // An empty scope marks a workbook-level name. "Rate" of the workbook thus comes before "Rate" of
  // sheet Alpha, and that before "Rate" of sheet Beta.
  const bool ga = !a->Scope(), gb = !b->Scope();
  if (ga != gb) return ga;
  if (!ga) return CompareNoCase(a->Scope()->Name(), b->Scope()->Name()) < 0;
  // Two workbook-level names of the same text tie. Returning true here would break the strict
  // ordering that the sort and the binary searches need.
  return false;
}

}  // namespace

// A null scope finds only the workbook-level name and a sheet only its own; there is no fallback
// from one to the other.
Ref<host::Name> Workbook::FindName(std::string_view name, const host::Worksheet* scope) const {
  // The list is kept in NameBefore's order, so the names of that text are one run of it; the
  // sheets' names of a run are in the order of their sheets' names, which may tie (a sheet
  // being renamed), so the run is walked for the scope.
  auto first = std::lower_bound(
      names_.begin(), names_.end(), name,
      [](const Ref<host::Name>& n, std::string_view text) { return CompareNoCase(n->BareName(), text) < 0; });
  for (auto it = first; it != names_.end() && CompareNoCase((*it)->BareName(), name) == 0; ++it)
    if ((*it)->Scope().get() == scope) return *it;
  return {};
}

// Must follow a change to the text of a listed name, as in Rename, or FindName may miss entries.
// Being stable, it leaves tied names in their former order.
void Workbook::SortNames() { std::stable_sort(names_.begin(), names_.end(), NameBefore); }

void Workbook::InsertName(Ref<host::Name> name) {
  // A new name can change what formulas that mention it compute, so no earlier result may survive
  // it.
  detail::DropKeptResults();
  // After the names it ties with, where a stable sort of the list with it appended puts it.
  names_.insert(std::upper_bound(names_.begin(), names_.end(), name, NameBefore), std::move(name));
}

void Workbook::RemoveSheet(host::Worksheet& sheet) {
  // Erasing the entry may give up the last reference, yet the sheet is still used below, up to its
  // detaching.
  Ref<Worksheet> keep(&sheet);
  auto it = std::find_if(sheets_.begin(), sheets_.end(),
                         [&](const Ref<Worksheet>& s) { return s.get() == &sheet; });
  if (it == sheets_.end()) return;
  // Kept as an index because erase invalidates the iterator. After the erase, sheets_[pos] is the
  // sheet that followed the removed one, if there was one.
  const std::size_t pos = static_cast<std::size_t>(it - sheets_.begin());
  sheets_.erase(it);
  // Chart sheets that stood before it now stand before the next sheet.
  for (auto& c : chartSheets_)
    if (c.before == &sheet) c.before = pos < sheets_.size() ? sheets_[pos].get() : nullptr;
  // Sheet-level names go with the sheet.
  names_.erase(std::remove_if(names_.begin(), names_.end(),
                              [&](const Ref<host::Name>& n) {
                                if (n->Scope().get() != &sheet) return false;
                                // Detaching inside the predicate is sound because remove_if
                                // applies it exactly once to each element.
                                n->DetachFromWorkbook();
                                return true;
                              }),
               names_.end());
  if (activeSheet_ == &sheet) {
    activeSheet_ = nullptr;
    // The next visible sheet, else the previous one.
    for (std::size_t i = pos; i < sheets_.size() && !activeSheet_; ++i)
      if (sheets_[i]->Visible() == xl::SheetVisible) activeSheet_ = sheets_[i].get();
    // Counts down from pos - 1 to 0, since the test reads i before it is decremented: for pos 2 it
    // tries 1, then 0. If no sheet is visible, activeSheet_ stays null.
    for (std::size_t i = pos; i-- > 0 && !activeSheet_;)
      if (sheets_[i]->Visible() == xl::SheetVisible) activeSheet_ = sheets_[i].get();
  }
  // Done before the sheet is detached, while it still belongs to its workbook.
  if (app_) detail::InvalidateSheetReferences(app_, sheet);
  sheet.DetachFromWorkbook();
}

void Workbook::InsertSheet(const Ref<host::Worksheet>& sheet, std::size_t position) {
  detail::DropKeptResults();
  // A position past the end appends; without the limit the iterator below would be out of range.
  position = std::min(position, sheets_.size());
  sheets_.insert(sheets_.begin() + static_cast<std::ptrdiff_t>(position), sheet);
}

// Sheets

namespace {
// The position (0-based) of a Before/After sheet argument; 1004 when it is no sheet of `wb`.
std::size_t SheetPosition(Workbook& wb, const Variant& v) {
  Variant x = v;
  // Stays null for an object that is no worksheet, an unknown name or an index out of range. Null
  // matches no entry of the list, so these cases end in the same error as a sheet of another
  // workbook.
  Worksheet* target = nullptr;
  if (x.IsObject())
    target = dynamic_cast<Worksheet*>(x.AsObject());
  else if (x.IsString())
    target = wb.FindSheet(x.AsString()).get();
  else {
    const std::int32_t i = CLng(x);
    if (i >= 1 && i <= static_cast<std::int32_t>(wb.SheetList().size())) target = wb.SheetList()[i - 1].get();
  }
  auto& list = wb.SheetList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == target) return i;
  Fail("Method 'Add' of object 'Sheets' failed");
}
}  // namespace

Ref<host::Worksheet> Sheets::Add(const Variant& before, const Variant& after, const Variant& count) {
  Workbook& wb = *workbook_;
  if (wb.Detached()) detail::Detached();
  const bool has_before = detail::IsGiven(before), has_after = detail::IsGiven(after);
  if (has_before && has_after) Fail("Method 'Add' of object 'Sheets' failed");
  const std::int32_t n = detail::LongOr(count, 1);
  if (n < 1) Fail("Method 'Add' of object 'Sheets' failed");
  std::size_t pos;
  if (has_before)
    pos = SheetPosition(wb, before);
  else if (has_after)
    pos = SheetPosition(wb, after) + 1;
  else {
    // With neither argument the new sheets go before the active sheet, or to the front when no
    // sheet is active.
    pos = 0;
    for (std::size_t i = 0; i < wb.SheetList().size(); ++i)
      if (wb.SheetList()[i].get() == wb.ActiveSheetPtr()) pos = i;
  }
  Ref<Worksheet> last;
  for (std::int32_t k = 0; k < n; ++k) {
    Ref<Worksheet> ws = MakeRef<Worksheet>(&wb, wb.NextSheetName());
    // Adding k keeps the sheets in the order they were made: three sheets at position 2 land at 2,
    // 3 and 4. The last one becomes active and is returned.
    wb.InsertSheet(ws, pos + static_cast<std::size_t>(k));
    last = ws;
  }
  wb.SetActiveSheet(last.get());
  wb.Saved = false;
  return last;
}

Ref<host::Worksheet> Sheets::Item(const Variant& index) const {
  if (workbook_->Detached()) detail::Detached();
  // With chart sheets present the index counts all tabs, so Entry resolves it, and a tab that is a
  // chart is a type mismatch here.
  if (withCharts_ && !workbook_->ChartSheetList().empty()) {
    const Variant v = Entry(index);
    auto* ws = dynamic_cast<Worksheet*>(v.AsObject());
    if (!ws) RaiseError(errnum::TypeMismatch);
    return Ref<Worksheet>(ws);
  }
  const auto& list = workbook_->SheetList();
  if (index.IsString()) {
    Ref<Worksheet> ws = workbook_->FindSheet(index.AsString());
    if (!ws) RaiseError(errnum::SubscriptOutOfRange);
    return ws;
  }
  const std::int32_t i = CLng(DefaultValue(index));
  if (i < 1 || i > static_cast<std::int32_t>(list.size())) RaiseError(errnum::SubscriptOutOfRange);
  return list[i - 1];
}

Variant Sheets::Entry(const Variant& index) const {
  if (workbook_->Detached()) detail::Detached();
  // Entry and Item call each other under opposite conditions, this one only when no chart sheets
  // are to be counted, so the calls cannot go round in a circle.
  if (!withCharts_ || workbook_->ChartSheetList().empty()) return Variant(Item(index));
  const auto tabs = chartdetail::TabOrder(*workbook_);
  auto of = [](const chartdetail::Tab& t) { return t.chart ? Variant(t.chart) : Variant(t.sheet); };
  if (index.IsString()) {
    for (const auto& t : tabs)
      if (EqualNoCase(t.chart ? t.chart->Name() : t.sheet->Name(), index.AsString())) return of(t);
    RaiseError(errnum::SubscriptOutOfRange);
  }
  // Indexes are 1-based and follow the order of the tabs: with a chart standing between two
  // worksheets, 2 is the chart and 3 the second worksheet.
  const std::int32_t i = CLng(DefaultValue(index));
  if (i < 1 || i > static_cast<std::int32_t>(tabs.size())) RaiseError(errnum::SubscriptOutOfRange);
  return of(tabs[static_cast<std::size_t>(i - 1)]);
}

std::int32_t Sheets::Count() const {
  const std::size_t charts = withCharts_ ? workbook_->ChartSheetList().size() : 0;
  return static_cast<std::int32_t>(workbook_->SheetList().size() + charts);
}

// Names

namespace {

// The host's rules for a defined name: a letter, "_" or "\" first; then letters, digits, "_",
// "." and "\"; nothing that reads as a reference in either notation; at most 255 characters.
bool ValidName(std::string_view n) {
  if (n.empty() || n.size() > 255) return false;
  // Bytes from 0x80 up count as letters, so names in UTF-8 beyond ASCII are accepted without being
  // decoded.
  auto alpha = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
  };
  if (!(alpha(n.front()) || n.front() == '_' || n.front() == '\\')) return false;
  for (char c : n)
    if (!(alpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '\\')) return false;
  return !detail::ReadsAsReference(n);
}

}  // namespace

void CheckDefinedNameRules(std::string_view name) {
  if (!ValidName(name)) Fail("The name that you entered is not valid.");
}

// A name made, renamed, redefined or deleted changes what formulas that use it compute: no
// result of a formula is kept across it.
Name::Name(host::Workbook* workbook, std::string name, Ref<host::Worksheet> scope)
    : workbook_(workbook), name_(std::move(name)), scope_(std::move(scope)) {
  detail::DropKeptResults();
}

std::string Name::NameText() const { return scope_ ? QuoteSheetName(scope_->Name()) + "!" + name_ : name_; }

void Name::Rename(const std::string& newName) {
  if (!workbook_) detail::Detached();
  if (!ValidName(newName)) Fail("The name that you entered is not valid.");
  // Only a name of the same scope is in the way, since a sheet may have a name that the workbook
  // has too. Finding this very name is allowed, so its case can be changed.
  Ref<Name> other = workbook_->FindName(newName, scope_.get());
  if (other && other.get() != this) Fail("The name that you entered already exists.");
  name_ = newName;
  detail::DropKeptResults();
  // The list is ordered by name, so the new text may belong at another place; FindName's binary
  // search relies on this.
  workbook_->SortNames();
}

namespace {
// Relative parts count from cell A1, as a file stores them.
std::string TargetText(const Ref<Worksheet>& target, const std::vector<Rect>& areas,
                       const std::vector<AbsoluteEdges>& absolute, std::int32_t style) {
  if (target->Detached()) return "=#REF!";
  const std::string prefix = SheetPrefix("", target->Name());
  std::string out = "=";
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (i) out += ",";
    // Each area carries the sheet prefix. Areas without an entry in absolute take the default
    // edges, so an empty list is valid.
    out += prefix + FormatArea(areas[i], i < absolute.size() ? absolute[i] : AbsoluteEdges{}, style);
  }
  return out;
}
}  // namespace

std::string Name::RefersTo() const {
  if (target_) return TargetText(target_, areas_, absolute_, xl::A1);
  // constant_ is stored without its leading "=", which is put back here.
  return "=" + constant_;
}

std::string Name::RefersToR1C1() const {
  if (target_) return TargetText(target_, areas_, absolute_, xl::R1C1);
  return "=" + constant_;
}

void Name::SetStoredRefersTo(const std::string& text) { Assign(text, xl::A1, true); }

// Leaves the name in one of two forms: a target sheet with areas and an empty constant_, or no
// target and the text in constant_. The readers choose by target_, so both sides must be set
// together.
void Name::Assign(const Variant& value, std::int32_t style, bool stored) {
  if (!workbook_) detail::Detached();
  detail::DropKeptResults();
  std::string text;
  absolute_.clear();
  if (value.IsObject()) {
    auto* r = dynamic_cast<host::Range*>(value.AsObject());
    if (!r) RaiseError(errnum::TypeMismatch);
    target_ = r->Worksheet();
    areas_ = r->AreaRects();
    constant_.clear();
    return;
  }
  if (value.IsString())
    text = value.AsString();
  else if (value.Type() == VarType::Boolean)
    text = value.AsBoolean() ? "=TRUE" : "=FALSE";
  else
    text = "=" + detail::ConstantText(value);
  if (text.empty() || text.front() != '=') {
    // A plain text is a text constant.
    std::string quoted = "\"";
    // Quotes inside the text are doubled as in a formula: say "hi" is stored as "say ""hi""".
    for (char c : text) {
      quoted += c;
      if (c == '"') quoted += '"';
    }
    quoted += '"';
    detail::CheckFormulaLimits("=" + quoted);
    target_ = nullptr;
    areas_.clear();
    constant_ = std::move(quoted);
    return;
  }
  detail::CheckFormulaLimits(text);
  Worksheet* base = workbook_->ActiveSheetPtr();
  // Relative references are read from the active cell of the active sheet, or from row 1, column 1
  // when there is no active sheet.
  const std::int32_t base_row = base ? base->activeRow : 1, base_col = base ? base->activeColumn : 1;
  if (auto ref = ParseReference(text, style, base_row, base_col)) {
    if (!ref->workbook.empty() && !EqualNoCase(ref->workbook, workbook_->Name()))
      Fail("References to other workbooks are not supported.");
    // A reference without a sheet belongs to the name's own sheet if it has one, otherwise to the
    // active sheet; with neither, it is an error.
    Ref<Worksheet> ws;
    if (ref->sheet.empty())
      ws = scope_ ? scope_ : Ref<Worksheet>(base);
    else
      ws = workbook_->FindSheet(ref->sheet);
    if (!ws) Fail("The formula you typed contains an error.");
    target_ = ws;
    areas_ = ref->areas;
    // Relative edges are kept only for text that is marked as stored, and only if some edge is not
    // absolute; otherwise absolute_ stays empty.
    if (stored &&
        !std::all_of(ref->absolute.begin(), ref->absolute.end(), [](const auto& e) { return e.All(); }))
      absolute_ = ref->absolute;
    constant_.clear();
    return;
  }
  // A reference to a sheet that does not exist is an error; anything else is kept as a formula.
  if (text.find('!') != std::string::npos && text.find('"') == std::string::npos)
    Fail("The formula you typed contains an error.");
  // A text with a "!" still gets here when it holds a double quote, since the "!" may stand inside
  // a string, as in ="Stop!". The "=" is cut off, so "=0.2*5" is kept as "0.2*5".
  target_ = nullptr;
  areas_.clear();
  constant_ = text.substr(1);
}

void Name::AdjustTarget(const host::Worksheet& sheet, const detail::CellShift& shift) {
  if (target_.get() != &sheet) return;
  // The results kept that read names go with the shift itself (CellsShift).
  std::vector<Rect> kept;
  std::vector<AbsoluteEdges> kept_edges;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    Rect a = areas_[i];
    if (!detail::AdjustRect(a, shift)) continue;
    kept.push_back(a);
    if (i < absolute_.size()) kept_edges.push_back(absolute_[i]);
  }
  if (kept.empty()) {
    // The text is made while target_ is still set, as it needs the sheet's name. If every area of
    // Sheet1 is gone, RefersTo then gives "=Sheet1!#REF!".
    constant_ = QuoteSheetName(target_->Name()) + "!#REF!";
    target_ = nullptr;
    areas_.clear();
    absolute_.clear();
    return;
  }
  areas_ = std::move(kept);
  absolute_ = std::move(kept_edges);
}

void Name::SetRefersTo(const Variant& refersTo) { Assign(refersTo, xl::A1); }
void Name::SetRefersToR1C1(const Variant& refersTo) { Assign(refersTo, xl::R1C1); }

Ref<host::Range> Name::RefersToRange() const {
  // A name that holds a constant or formula has no range, nor has one whose target sheet was
  // removed.
  if (!target_ || target_->Detached()) Fail("Application-defined or object-defined error");
  return MakeRef<host::Range>(target_, areas_);
}

Ref<host::Worksheet> Name::Scope() const { return scope_; }

// The 1-based place in the sorted list, so it can change when other names are added, renamed or
// deleted. A name not yet inserted gives 0.
std::int32_t Name::Index() const {
  if (!workbook_) detail::Detached();
  const auto& list = workbook_->NameList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<std::int32_t>(i + 1);
  return 0;
}

void Name::Delete() {
  if (!workbook_) detail::Detached();
  // The list may hold the last reference, and members are still written after the erase. Taking an
  // entry out keeps the others in order, so no sort is needed.
  Ref<Name> keep(this);
  auto& list = workbook_->NameList();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<Name>& n) { return n.get() == this; }),
             list.end());
  workbook_ = nullptr;
  detail::DropKeptResults();
}

Ref<host::Name> Names::Define(const Variant& name, const Variant& refersTo, std::int32_t style,
                              const Variant& visible) {
  Workbook& wb = *workbook_;
  if (wb.Detached()) detail::Detached();
  std::string text = CStr(name);
  Ref<Worksheet> scope;
  // The last "!" divides the text, since a sheet's name may contain one and a defined name may
  // not: 'Q1 Data'!Rate gives the sheet Q1 Data and the name Rate.
  if (const auto bang = text.rfind('!'); bang != std::string::npos) {
    std::string sheet = text.substr(0, bang);
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'')
      sheet = sheet.substr(1, sheet.size() - 2);
    scope = wb.FindSheet(sheet);
    if (!scope) Fail("The name that you entered is not valid.");
    text = text.substr(bang + 1);
  }
  if (!ValidName(text)) Fail("The name that you entered is not valid.");
  // The new name is filled in before the list is touched, so an invalid refersTo ends the call
  // with an existing name of that text still in place.
  Ref<host::Name> n = MakeRef<host::Name>(&wb, text, scope);
  if (style == xl::R1C1)
    n->SetRefersToR1C1(refersTo);
  else
    n->SetRefersTo(refersTo);
  n->Visible = detail::BoolOr(visible, true);
  // An existing name of that name and scope is replaced.
  if (Ref<host::Name> old = wb.FindName(text, scope.get())) old->Delete();
  wb.InsertName(n);
  wb.Saved = false;
  return n;
}

Ref<host::Name> Names::Add(const Variant& name, const Variant& refersTo, const Variant& visible) {
  return Define(name, refersTo, xl::A1, visible);
}

Ref<host::Name> Names::AddR1C1(const Variant& name, const Variant& refersToR1C1, const Variant& visible) {
  return Define(name, refersToR1C1, xl::R1C1, visible);
}

Ref<host::Name> Names::Item(const Variant& index) const {
  const auto& list = workbook_->NameList();
  if (index.IsString()) {
    std::string text = index.AsString();
    const Worksheet* scope = nullptr;
    // "Sheet1!Rate" finds only that sheet's name, while "Rate" alone leaves scope null and finds
    // only the workbook-level one.
    if (const auto bang = text.rfind('!'); bang != std::string::npos) {
      std::string sheet = text.substr(0, bang);
      if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'')
        sheet = sheet.substr(1, sheet.size() - 2);
      Ref<Worksheet> ws = workbook_->FindSheet(sheet);
      if (!ws) Fail("Application-defined or object-defined error");
      scope = ws.get();
      text = text.substr(bang + 1);
    }
    Ref<host::Name> n = workbook_->FindName(text, scope);
    if (!n) Fail("Application-defined or object-defined error");
    return n;
  }
  const std::int32_t i = CLng(DefaultValue(index));
  if (i < 1 || i > static_cast<std::int32_t>(list.size()))
    Fail("Application-defined or object-defined error");
  return list[i - 1];
}

std::int32_t Names::Count() const { return static_cast<std::int32_t>(workbook_->NameList().size()); }

// Document properties

Variant DocumentProperty::Coerce(const Variant& value, std::int32_t type) {
  switch (type) {
    case xl::PropertyTypeNumber:
      return CLng(value);
    case xl::PropertyTypeBoolean:
      return CBool(value);
    case xl::PropertyTypeDate:
      return Variant::Date(CDate(value));
    case xl::PropertyTypeString:
      return CStr(value);
    case xl::PropertyTypeFloat:
      return CDbl(value);
    default:
      RaiseError(errnum::InvalidProcedureCall);
  }
}

void DocumentProperty::SetValue(const Variant& value) {
  if (!workbook_) detail::Detached();
  // The type was fixed when the property was made, and a new value is converted to it. If the
  // conversion fails, the old value stays.
  value_ = Coerce(value, type_);
  workbook_->Saved = false;
}

void DocumentProperty::Delete() {
  if (!workbook_) detail::Detached();
  Ref<DocumentProperty> keep(this);
  auto& list = workbook_->PropertyList();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Ref<DocumentProperty>& p) { return p.get() == this; }),
             list.end());
  workbook_ = nullptr;
}

Ref<host::DocumentProperty> DocumentProperties::Add(const Variant& name, const Variant& linkToContent,
                                                    const Variant& type, const Variant& value) {
  Workbook& wb = *workbook_;
  if (wb.Detached()) detail::Detached();
  const std::string n = CStr(name);
  if (n.empty() || n.size() > 255) RaiseError(errnum::InvalidProcedureCall);
  if (detail::BoolOr(linkToContent, false)) RaiseError(errnum::InvalidProcedureCall);  // links need a file
  // One look-up per name, so that a workbook of many properties opens in linear time; the
  // keys are made again should the list have been changed past this call.
  auto& keys = wb.PropertyKeys();
  // DocumentProperty::Delete leaves the keys alone: after one of three is deleted, three keys face
  // two properties, and the differing sizes cause the keys to be made again.
  if (keys.size() != wb.PropertyList().size()) {
    keys.clear();
    for (const auto& p : wb.PropertyList()) keys.insert(detail::Lower(p->Name()));
  }
  if (keys.count(detail::Lower(n))) RaiseError(errnum::InvalidProcedureCall);
  if (!detail::IsGiven(type)) RaiseError(errnum::ArgumentNotOptional);
  const std::int32_t t = CLng(type);
  if (t < xl::PropertyTypeNumber || t > xl::PropertyTypeFloat) RaiseError(errnum::InvalidProcedureCall);
  Ref<host::DocumentProperty> p = MakeRef<host::DocumentProperty>(
      &wb, n, t, DocumentProperty::Coerce(value.IsMissing() ? Variant() : value, t));
  wb.PropertyList().push_back(p);
  // Added together with the list entry so that the sizes stay equal and the next call can use the
  // keys as they are.
  keys.insert(detail::Lower(n));
  wb.Saved = false;
  return p;
}

Ref<host::DocumentProperty> DocumentProperties::Item(const Variant& index) const {
  const auto& list = workbook_->PropertyList();
  // Names are compared without case, as in Add, so at most one property added there can match.
  if (index.IsString()) {
    for (const auto& p : list)
      if (EqualNoCase(p->Name(), index.AsString())) return p;
    RaiseError(errnum::InvalidProcedureCall);
  }
  const std::int32_t i = CLng(DefaultValue(index));
  if (i < 1 || i > static_cast<std::int32_t>(list.size())) RaiseError(errnum::InvalidProcedureCall);
  return list[i - 1];
}

std::int32_t DocumentProperties::Count() const {
  return static_cast<std::int32_t>(workbook_->PropertyList().size());
}

}  // namespace platform::host
