// Member tables: every object of the model can be called by name or DISPID.
#include <string>
#include <vector>

#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/host/worksheet_function.h"

namespace platform::host {

using namespace platform::automation;

namespace {

// Reads an argument that may hold an object of class T. An omitted or Empty argument gives null,
// which callers take as "not given"; a plain value, Nothing or an object of another class raises
// TypeMismatch. The pointer is borrowed: no reference is added here, so it must not outlive the
// Variant it came from.
template <class T>
T* ObjectArg(const Variant& v) {
  // Has to come first: neither a missing nor an Empty argument is an object, so the next test
  // would turn an omitted optional argument into a type mismatch.
  if (v.IsMissing() || v.IsEmpty()) return nullptr;
  // Nothing is an object value without an object behind it. It is refused rather than treated like
  // an omitted argument, so passing Nothing explicitly and leaving the argument out have different
  // results.
  if (!v.IsObject() || v.IsNothing()) RaiseError(errnum::TypeMismatch);
  // The class is checked at run time: a Worksheet passed where a Range is expected comes out of
  // the cast as null and raises TypeMismatch on the next line.
  T* p = dynamic_cast<T*>(v.AsObject());
  if (!p) RaiseError(errnum::TypeMismatch);
  return p;
}

// Same rules as ObjectArg, but the result holds its own reference, for objects kept in a list or
// an options structure. An omitted argument gives an empty Ref, so test it before use unless a
// missing argument has been ruled out beforehand.
template <class T>
Ref<T> RefArg(const Variant& v) {
  return Ref<T>(ObjectArg<T>(v));
}

// Builds a parameter list in which every entry is optional. The order of the names fixes the
// positions the lambdas read: with {"Before", "After"}, x[0] is Before and x[1] is After.
// Inserting a name in the middle shifts the later indexes, and the lambda beside the list has to
// follow.
std::vector<ParamInfo> Optional(std::initializer_list<const char*> names) {
  std::vector<ParamInfo> out;
  for (const char* n : names) out.push_back(P(n).Opt());
  return out;
}

// Arg1 and 29 more optional arguments, as worksheet functions take them.
std::vector<ParamInfo> FunctionArgs() {
  // Arg1 is the one entry without Opt(), so the list itself demands a single argument. Functions
  // that need more, such as Intersect and Union, check the number themselves.
  std::vector<ParamInfo> out{P("Arg1")};
  // Runs from 2 to 30 inclusive, which adds 29 entries to Arg1 and makes 30 in total.
  for (int i = 2; i <= 30; ++i) out.push_back(P("Arg" + std::to_string(i)).Opt());
  return out;
}

// Copies the arguments that were passed and closes the gaps: for (A, missing, C) the result has
// two elements, with C at index 1. The original positions are lost, so this suits functions that
// treat their arguments as a plain list, not those where the position has a meaning. Arguments
// before index from are skipped.
std::vector<Variant> Given(Args& a, std::size_t from = 0) {
  std::vector<Variant> out;
  for (std::size_t i = from; i < a.size(); ++i)
    if (!a.IsMissing(i)) out.push_back(a[i]);
  // May be empty when nothing from index from onwards was given; the size is for the caller to
  // check.
  return out;
}

// Resolves Range(cell1, cell2) called on the application instead of on a sheet. A single text is
// left to Application::Range, and the other forms are resolved on the active sheet.
Ref<Range> RangeOf(Application& app, const Variant& cell1, const Variant& cell2) {
  // Both conditions matter: "A1" alone goes to the application, while "A1" with "B2" are two
  // corners and go to the sheet's two-argument form below, as does a cell1 that is an object.
  if (cell1.IsString() && !detail::IsGiven(cell2)) return app.Range(cell1.AsString());
  Ref<Worksheet> ws = app.ActiveSheet();
  // Tested after the text form, since that form does not use ws. Fail has to leave the function,
  // because the next line dereferences ws.
  if (!ws) detail::Fail("Method 'Range' of object '_Global' failed");
  return ws->Range(cell1, cell2);
}

}  // namespace

// Returns the table through which Application's members are called by name or DISPID. The table is
// a function-local static: it is built on the first call, C++ makes that initialization run once
// even with several threads, and the returned address stays valid for later callers, who must not
// free it. The lambdas capture nothing and get the object at each call, so one table serves every
// instance. The other GetClassInfo methods here work the same way.
const ClassInfo* Application::GetClassInfo() const {
  // The lambda is called on the spot to initialize the static. It is used instead of a single
  // chained expression because the parameter list of Run is put together with a loop halfway
  // through the table.
  static const ClassInfo info = [] {
    // Within a class, the get and let entries of a property share one DISPID, and different
    // members have different ones. Across classes the numbers repeat: 0x100 is Workbooks here but
    // Count in the Workbooks table. A new member needs a number that is free in its own class, and
    // changing an existing number redirects callers that hold on to it.
    ClassInfo::Builder<Application> b("Application");
    // DispIdValue marks the default member, the one meant when the object is used without a member
    // name. For Application that is Name.
    b.PropertyGet("Name", DispIdValue, [](Application& a) { return a.Name(); })
        .PropertyGet("Workbooks", 0x100, [](Application& a) { return a.Workbooks(); })
        .PropertyGet("ActiveWorkbook", 0x101, [](Application& a) { return a.ActiveWorkbook(); })
        .PropertyGet("ActiveSheet", 0x102, [](Application& a) { return a.ActiveSheet(); })
        .PropertyGet("ActiveCell", 0x103, [](Application& a) { return a.ActiveCell(); })
        .PropertyGet("Selection", 0x104, [](Application& a) { return a.Selection(); })
        .PropertyGet("ActiveWindow", 0x105, [](Application& a) { return a.ActiveWindow(); })
        .PropertyGet("ThisWorkbook", 0x106, [](Application& a) { return a.ThisWorkbook(); })
        .PropertyGet("ScreenUpdating", 0x107, [](Application& a) { return a.ScreenUpdating; })
        .PropertyLet("ScreenUpdating", 0x107, [](Application& a, Variant& v) { a.ScreenUpdating = CBool(v); })
        .PropertyGet("DisplayAlerts", 0x108, [](Application& a) { return a.DisplayAlerts; })
        .PropertyLet("DisplayAlerts", 0x108, [](Application& a, Variant& v) { a.DisplayAlerts = CBool(v); })
        .PropertyGet("EnableEvents", 0x109, [](Application& a) { return a.EnableEvents; })
        .PropertyLet("EnableEvents", 0x109, [](Application& a, Variant& v) { a.EnableEvents = CBool(v); })
        .PropertyGet("Visible", 0x10A, [](Application& a) { return a.Visible; })
        .PropertyLet("Visible", 0x10A, [](Application& a, Variant& v) { a.Visible = CBool(v); })
        .PropertyGet("StatusBar", 0x10B, [](Application& a) { return a.StatusBar.Get(); })
        .PropertyLet("StatusBar", 0x10B,
                     [](Application& a, Variant& v) {
                       // The type is tested before the conversion because CStr would turn a
                       // Boolean into text. A Boolean of either value is stored as False; any
                       // other value is stored as its text, so 5 is kept as "5".
                       a.StatusBar = v.Type() == VarType::Boolean ? Variant(false) : Variant(CStr(v));
                     })
        .PropertyGet("CutCopyMode", 0x10C, [](Application& a) { return a.CutCopyMode; })
        .PropertyLet("CutCopyMode", 0x10C,
                     [](Application& a, Variant& v) {
                       // A Boolean is used as it is; other values are converted to a Long and
                       // count as on when they are not zero, so 0 switches the mode off and 1 or 2
                       // switches it on. The change goes through SetCutCopyMode, not through an
                       // assignment to the field as for ScreenUpdating.
                       a.SetCutCopyMode(v.Type() == VarType::Boolean ? v.AsBoolean() : CLng(v) != 0);
                     })
        .PropertyGet("Calculation", 0x10D, [](Application& a) { return a.Calculation; })
        .PropertyLet("Calculation", 0x10D, [](Application& a, Variant& v) { a.Calculation = CLng(v); })
        .PropertyGet("ReferenceStyle", 0x10E, [](Application& a) { return a.ReferenceStyle; })
        .PropertyLet("ReferenceStyle", 0x10E, [](Application& a, Variant& v) { a.ReferenceStyle = CLng(v); })
        .PropertyGet("Version", 0x10F, [](Application& a) { return a.Version(); })
        .PropertyGet("International", 0x110, {P("Index").Opt()},
                     [](Application& a, Args& x) { return a.International(CLng(x[0])); })
        .PropertyGet("Range", 0x111, {P("Cell1"), P("Cell2").Opt()},
                     [](Application& a, Args& x) { return RangeOf(a, x[0], x[1]); })
        .Method("Intersect", 0x112, FunctionArgs(),
                [](Application& a, Args& x) {
                  // The type is written host::Range because Application has a member function
                  // Range, which would hide the class name inside this method.
                  std::vector<Ref<host::Range>> list;
                  // Given has already dropped the omitted arguments, so a gap between two ranges
                  // leaves no hole in the list. RefArg raises TypeMismatch for an argument that is
                  // not a Range, before Intersect is called.
                  for (const Variant& v : Given(x)) list.push_back(RefArg<host::Range>(v));
                  // The parameter list requires just Arg1, so the minimum of two is enforced here,
                  // after the gaps are closed: (A) raises the error, (A, missing, B) passes with
                  // two ranges.
                  if (list.size() < 2) RaiseError(errnum::ArgumentNotOptional);
                  return a.Intersect(list);
                })
        .Method("Union", 0x113, FunctionArgs(),
                [](Application& a, Args& x) {
                  // Same preparation as for Intersect: gaps closed, each argument checked to be a
                  // Range, at least two required.
                  std::vector<Ref<host::Range>> list;
                  for (const Variant& v : Given(x)) list.push_back(RefArg<host::Range>(v));
                  if (list.size() < 2) RaiseError(errnum::ArgumentNotOptional);
                  return a.Union(list);
                })
        .PropertyGet("WorksheetFunction", 0x114, [](Application& a) { return a.WorksheetFunction(); })
        .Method("Quit", 0x116, [](Application& a) { a.Quit(); })
        .Method("Calculate", 0x131, [](Application& a) { a.Calculate(); })
        .PropertyGet("Worksheets", 0x117, {P("Index").Opt()},
                     [](Application& a, Args& x) -> Variant {
                       // Worksheets without a workbook in front means those of the active
                       // workbook. The lambda states Variant as its return type because the
                       // branches return different types, the collection or one of its items, and
                       // a deduced type would have to be the same in both.
                       Ref<Workbook> wb = a.ActiveWorkbook();
                       // Without an active workbook there is nothing to ask, and the calls below
                       // would go through an empty Ref.
                       if (!wb) RaiseError(errnum::ObjectRequired);
                       if (x.IsMissing(0)) return wb->Worksheets();
                       return wb->Worksheets()->Item(x[0]);
                     })
        .PropertyGet("Sheets", 0x118, {P("Index").Opt()},
                     [](Application& a, Args& x) -> Variant {
                       Ref<Workbook> wb = a.ActiveWorkbook();
                       if (!wb) RaiseError(errnum::ObjectRequired);
                       if (x.IsMissing(0)) return wb->Sheets();
                       // The lookup is Entry, the same call that stands behind the Item member of
                       // Sheets and behind Workbook.Sheets. Sheets(i) therefore picks the same
                       // element by any of these routes within one workbook.
                       return wb->Sheets()->Entry(x[0]);
                     })
        .PropertyGet("ActiveChart", 0x11A,
                     [](Application& a) -> Variant {
                       Ref<host::Chart> c = a.ActiveChart();
                       // An empty Ref is turned into Nothing explicitly, so that a caller without
                       // an active chart receives an object value it can test with Is Nothing.
                       return c ? Variant(c) : Variant::Nothing();
                     })
        .PropertyGet("Charts", 0x11B, {P("Index").Opt()},
                     [](Application& a, Args& x) -> Variant {
                       // Follows the pattern of Worksheets and Sheets above: the active workbook
                       // is required, no index gives the collection, an index gives one chart.
                       Ref<Workbook> wb = a.ActiveWorkbook();
                       if (!wb) RaiseError(errnum::ObjectRequired);
                       if (x.IsMissing(0)) return wb->Charts();
                       return wb->Charts()->Item(x[0]);
                     })
        .PropertyGet("Cells", 0x119, [](Application& a) {
          // This entry declares no parameters, unlike Cells on Worksheet and Range: it hands back
          // the Range of the active sheet's cells and takes no row or column itself.
          Ref<Worksheet> ws = a.ActiveSheet();
          if (!ws) RaiseError(errnum::ObjectRequired);
          return ws->Cells();
        });
    // The builder is a named variable, so the table can go on in separate statements up to Build.
    // FromReferenceStyle is converted to a Long here; the three optional arguments are passed on
    // as they came, which leaves ConvertFormula able to see that one was omitted.
    b.Method("ConvertFormula", 0x130,
             {P("Formula"), P("FromReferenceStyle"), P("ToReferenceStyle").Opt(), P("ToAbsolute").Opt(),
              P("RelativeTo").Opt()},
             [](Application& a, Args& x) { return a.ConvertFormula(x[0], CLng(x[1]), x[2], x[3], x[4]); });
    // Macro takes index 0, which puts Arg1 at index 1. It is marked ByVal; the arguments added by
    // the loop are not, in keeping with the lambda writing their values back after the call.
    std::vector<ParamInfo> run{P("Macro").ByVal()};
    for (int i = 1; i <= 30; ++i) run.push_back(P("Arg" + std::to_string(i)).Opt());
    b.Method("Run", 0x115, run, [](Application& a, Args& x) {
      // The arguments are copied without the macro name, and omitted ones are copied too. Given
      // must not be used here: closing the gaps would move later arguments to other parameters of
      // the macro and break the write-back below.
      std::vector<Variant> list;
      for (std::size_t i = 1; i < x.size(); ++i) list.push_back(x[i]);
      // The result is held back until the arguments have been written back. Run gets the list
      // itself, so values that it changes there can reach the caller.
      Variant result = a.Run(CStr(x[0]), list);
      // Undoes the offset of the copy: list[0] returns to x[1], list[1] to x[2]. The loop runs
      // over the length of the list after the call, so Run may change elements but must not add
      // any, or the index would pass the end of x.
      for (std::size_t i = 0; i < list.size(); ++i) x[i + 1] = list[i];
      return result;
    });
    return b.Build();
  }();
  return &info;
}

// Item is the default member, so an index applied to the collection itself means Item. Open
// declares the long positional parameter list so that an argument given by position, such as
// ReadOnly in third place, lands at the right index.
const ClassInfo* Workbooks::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Workbooks>("Workbooks")
          .PropertyGet("Item", DispIdValue, {P("Index")}, [](Workbooks& w, Args& x) { return w.Item(x[0]); })
          .PropertyGet("Count", 0x100, [](Workbooks& w) { return w.Count(); })
          .Method("Add", 0x101, {P("Template").Opt()}, [](Workbooks& w, Args&) { return w.Add(); })
          .Method("Open", 0x102,
                  {P("Filename"), P("UpdateLinks").Opt(), P("ReadOnly").Opt(), P("Format").Opt(),
                   P("Password").Opt(), P("WriteResPassword").Opt(), P("IgnoreReadOnlyRecommended").Opt(),
                   P("Origin").Opt(), P("Delimiter").Opt(), P("Editable").Opt(), P("Notify").Opt(),
                   P("Converter").Opt(), P("AddToMru").Opt(), P("Local").Opt(), P("CorruptLoad").Opt()},
                  [](Workbooks& w, Args& x) {
                    // ReadOnly is x[2] because UpdateLinks lies between it and Filename; when
                    // omitted it counts as False. The file is opened by detail::OpenWorkbook,
                    // which gets the application that this collection belongs to.
                    return detail::OpenWorkbook(*w.Application(), CStr(x[0]), detail::BoolOr(x[2], false));
                  })
          .Method("Close", 0x103, [](Workbooks& w) { w.Close(); })
          .PropertyGet("Application", 0x104, [](Workbooks& w) { return w.Application(); })
          .Build();
  return &info;
}

// The numeric and Boolean settings are converted before the setter is called, so a value that
// cannot be converted raises its error before the window is changed. Zoom is the exception:
// SetZoom receives the Variant as it was passed and has to deal with its type itself. The table
// has no default member.
const ClassInfo* Window::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Window>("Window")
          .PropertyGet("Zoom", 0x100, [](Window& w) { return w.Zoom(); })
          .PropertyLet("Zoom", 0x100, [](Window& w, Variant& v) { w.SetZoom(v); })
          .PropertyGet("FreezePanes", 0x101, [](Window& w) { return w.FreezePanes(); })
          .PropertyLet("FreezePanes", 0x101, [](Window& w, Variant& v) { w.SetFreezePanes(CBool(v)); })
          .PropertyGet("SplitRow", 0x102, [](Window& w) { return w.SplitRow(); })
          .PropertyLet("SplitRow", 0x102, [](Window& w, Variant& v) { w.SetSplitRow(CLng(v)); })
          .PropertyGet("SplitColumn", 0x103, [](Window& w) { return w.SplitColumn(); })
          .PropertyLet("SplitColumn", 0x103, [](Window& w, Variant& v) { w.SetSplitColumn(CLng(v)); })
          .PropertyGet("ScrollRow", 0x104, [](Window& w) { return w.ScrollRow(); })
          .PropertyLet("ScrollRow", 0x104, [](Window& w, Variant& v) { w.SetScrollRow(CLng(v)); })
          .PropertyGet("ScrollColumn", 0x105, [](Window& w) { return w.ScrollColumn(); })
          .PropertyLet("ScrollColumn", 0x105, [](Window& w, Variant& v) { w.SetScrollColumn(CLng(v)); })
          .PropertyGet("DisplayGridlines", 0x106, [](Window& w) { return w.DisplayGridlines(); })
          .PropertyLet("DisplayGridlines", 0x106,
                       [](Window& w, Variant& v) { w.SetDisplayGridlines(CBool(v)); })
          .Build();
  return &info;
}

// Name is the default member and has no let entry, so the table offers no way to assign it. Close
// and SaveAs hand on their first two arguments as Variants, which keeps an omitted SaveChanges
// distinct from False. An omitted index for Windows counts as 1. ReadOnly is read from the record
// that detail::GetWorkbookFile returns for the workbook, whereas Saved is a field of the workbook.
const ClassInfo* Workbook::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Workbook>("Workbook")
          .PropertyGet("Name", DispIdValue, [](Workbook& w) { return w.Name(); })
          .PropertyGet("Path", 0x100, [](Workbook& w) { return w.Path(); })
          .PropertyGet("FullName", 0x101, [](Workbook& w) { return w.FullName(); })
          .PropertyGet("Sheets", 0x102, {P("Index").Opt()},
                       [](Workbook& w, Args& x) -> Variant {
                         // Here, as for Charts and Worksheets below, a call without an index
                         // returns the collection and a call with one returns an element. No check
                         // for an active workbook is needed, since w is the workbook.
                         if (x.IsMissing(0)) return w.Sheets();
                         return w.Sheets()->Entry(x[0]);
                       })
          .PropertyGet("Charts", 0x120, {P("Index").Opt()},
                       [](Workbook& w, Args& x) -> Variant {
                         if (x.IsMissing(0)) return w.Charts();
                         return w.Charts()->Item(x[0]);
                       })
          .PropertyGet("Worksheets", 0x103, {P("Index").Opt()},
                       [](Workbook& w, Args& x) -> Variant {
                         if (x.IsMissing(0)) return w.Worksheets();
                         return w.Worksheets()->Item(x[0]);
                       })
          .PropertyGet("Names", 0x104, [](Workbook& w) { return w.Names(); })
          .PropertyGet("CustomDocumentProperties", 0x105,
                       [](Workbook& w) { return w.CustomDocumentProperties(); })
          .PropertyGet("ActiveSheet", 0x106, [](Workbook& w) { return w.ActiveSheet(); })
          .Method("Activate", 0x107, [](Workbook& w) { w.Activate(); })
          .Method("Close", 0x108, {P("SaveChanges").Opt(), P("Filename").Opt(), P("RouteWorkbook").Opt()},
                  [](Workbook& w, Args& x) { w.Close(x[0], x[1]); })
          .Method("Save", 0x10D, [](Workbook& w) { w.Save(); })
          .Method("SaveAs", 0x10E,
                  {P("Filename").Opt(), P("FileFormat").Opt(), P("Password").Opt(),
                   P("WriteResPassword").Opt(), P("ReadOnlyRecommended").Opt(), P("CreateBackup").Opt(),
                   P("AccessMode").Opt(), P("ConflictResolution").Opt(), P("AddToMru").Opt(),
                   P("TextCodepage").Opt(), P("TextVisualLayout").Opt(), P("Local").Opt()},
                  [](Workbook& w, Args& x) { w.SaveAs(x[0], x[1]); })
          .PropertyGet("Saved", 0x109, [](Workbook& w) { return w.Saved; })
          .PropertyLet("Saved", 0x109, [](Workbook& w, Variant& v) { w.Saved = CBool(v); })
          .PropertyGet("Application", 0x10A, [](Workbook& w) { return w.Application(); })
          .PropertyGet("Windows", 0x10B, {P("Index").Opt()},
                       [](Workbook& w, Args& x) { return w.Windows(detail::LongOr(x[0], 1)); })
          .PropertyGet("IsAddin", 0x10C, [](Workbook& w) { return w.IsAddin(); })
          .PropertyGet("ReadOnly", 0x10F, [](Workbook& w) { return detail::GetWorkbookFile(w).readOnly; })
          .Build();
  return &info;
}

// Item goes through Entry and passes the index on unconverted, so what kinds of index are accepted
// is decided there. Add reads Before, After and Count from positions 0 to 2 and passes them on as
// they came, omitted ones included.
const ClassInfo* Sheets::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Sheets>("Sheets")
          .PropertyGet("Item", DispIdValue, {P("Index")}, [](Sheets& s, Args& x) { return s.Entry(x[0]); })
          .PropertyGet("Count", 0x100, [](Sheets& s) { return s.Count(); })
          .Method("Add", 0x101, Optional({"Before", "After", "Count", "Type"}),
                  [](Sheets& s, Args& x) { return s.Add(x[0], x[1], x[2]); })
          .PropertyGet("Parent", 0x102, [](Sheets& s) { return s.Parent(); })
          .Build();
  return &info;
}

// Name is the default member and can be assigned. Range, Cells, Rows and Columns turn the several
// ways of addressing a part of the sheet into calls of the typed methods, and most of the logic in
// this table is about telling these forms apart: no index, a number or a text.
const ClassInfo* Worksheet::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Worksheet>("Worksheet")
          .PropertyGet("Name", DispIdValue, [](Worksheet& w) { return w.Name(); })
          .PropertyLet("Name", DispIdValue, [](Worksheet& w, Variant& v) { w.SetName(CStr(v)); })
          .PropertyGet("Visible", 0x100, [](Worksheet& w) { return w.Visible(); })
          .PropertyLet("Visible", 0x100, [](Worksheet& w, Variant& v) { w.SetVisible(v); })
          .PropertyGet("Index", 0x101, [](Worksheet& w) { return w.Index(); })
          .Method("Activate", 0x102, [](Worksheet& w) { w.Activate(); })
          .Method("Select", 0x103, {P("Replace").Opt()}, [](Worksheet& w, Args&) { w.Select(); })
          .Method("Delete", 0x104, [](Worksheet& w) { w.Delete(); })
          .Method("Copy", 0x105, Optional({"Before", "After"}),
                  [](Worksheet& w, Args& x) { w.Copy(x[0], x[1]); })
          .Method("Move", 0x106, Optional({"Before", "After"}),
                  [](Worksheet& w, Args& x) { w.Move(x[0], x[1]); })
          .PropertyGet("Range", 0x107, {P("Cell1"), P("Cell2").Opt()},
                       [](Worksheet& w, Args& x) { return w.Range(x[0], x[1]); })
          .PropertyGet("Cells", 0x108, Optional({"RowIndex", "ColumnIndex"}),
                       [](Worksheet& w, Args& x) {
                         // Cells has three forms, tested from the fewest arguments up: none gives
                         // the whole grid, a row index alone is a single running index for Item,
                         // and two indexes are a row and a column.
                         if (x.IsMissing(0)) return w.Cells();
                         if (x.IsMissing(1)) return w.Cells()->Item(CLng(x[0]));
                         // The column may be a number or a text with column letters; the row is
                         // converted to a number in either case.
                         Variant col = x[1];
                         if (col.IsString()) {
                           // The text is parsed as an A1 reference, whatever the application's
                           // ReferenceStyle says.
                           auto ref = ParseReference(col.AsString(), xl::A1);
                           // The reference must cover whole columns, so a text such as "C5" that
                           // names a cell is refused with the error below. The test for a failed
                           // parse stands first because the second half dereferences ref.
                           if (!ref || !ref->areas.front().WholeColumns())
                             detail::Fail("Application-defined or object-defined error");
                           // The left edge of the first area serves as the column number, in the
                           // same place where a numeric ColumnIndex goes below. For a text that
                           // spans several columns, the leftmost one counts.
                           return w.Cells(CLng(x[0]), ref->areas.front().left);
                         }
                         // CLng also converts a fractional column; it rounds to the nearest whole
                         // number and does not cut off.
                         return w.Cells(CLng(x[0]), CLng(col));
                       })
          .PropertyGet("Rows", 0x109, {P("Index").Opt()},
                       [](Worksheet& w, Args& x) -> Variant {
                         if (x.IsMissing(0)) return w.Rows();
                         // A text is read as an address on this sheet and then widened to full
                         // rows, so "2:4" and "A2:B4" both give rows 2 to 4.
                         if (x[0].IsString()) return w.Range(x[0])->EntireRow();
                         return w.Rows()->Item(CLng(x[0]));
                       })
          .PropertyGet("Columns", 0x10A, {P("Index").Opt()},
                       [](Worksheet& w, Args& x) -> Variant {
                         if (x.IsMissing(0)) return w.Columns();
                         // A text has to be told apart before CLng, which would raise a type
                         // mismatch for column letters.
                         if (x[0].IsString()) {
                           std::string t = x[0].AsString();
                           // A single column is doubled into the form of an address: "C" becomes
                           // "C:C", while "B:D" already has its colon and stays as it is. The
                           // right-hand side is complete before it is appended, so using t on both
                           // sides is well defined.
                           if (t.find(':') == std::string::npos) t += ":" + t;
                           // EntireColumn widens an address that covers part of the columns, so
                           // "A1:C3" gives columns A to C in full.
                           return w.Range(t)->EntireColumn();
                         }
                         return w.Columns()->Item(CLng(x[0]));
                       })
          .PropertyGet("UsedRange", 0x10B, [](Worksheet& w) { return w.UsedRange(); })
          .PropertyGet("AutoFilterMode", 0x10C, [](Worksheet& w) { return w.AutoFilterMode(); })
          .PropertyLet("AutoFilterMode", 0x10C,
                       [](Worksheet& w, Variant& v) { w.SetAutoFilterMode(CBool(v)); })
          .PropertyGet("Parent", 0x10D, [](Worksheet& w) { return w.Parent(); })
          .Method("ChartObjects", 0x10E, {P("Index").Opt()},
                  [](Worksheet& w, Args& x) -> Variant {
                    if (x.IsMissing(0)) return w.ChartObjects();
                    // The item found is put into a new reference-counted ChartObject at each call.
                    // Two calls with the same index therefore return two objects, which should not
                    // be compared by identity.
                    return MakeRef<ChartObject>(w.ChartObjects()->Item(x[0]));
                  })
          .PropertyGet("Shapes", 0x10F, [](Worksheet& w) { return w.Shapes(); })
          .Build();
  return &info;
}

// The members pass most values on as Variants, so type checks and conversions lie with Range's own
// methods. Value has an optional parameter in its let entry as well, which is why the assigned
// value is fetched with x.Value() there: x[0] is the RangeValueDataType argument.
// NumberFormatLocal uses the same methods as NumberFormat, and Parent returns the same worksheet
// as the Worksheet property.
const ClassInfo* Range::GetClassInfo() const {
  static const ClassInfo info = [] {
    ClassInfo::Builder<Range> b("Range");
    b.PropertyGet("_Default", DispIdValue, Optional({"RowIndex", "ColumnIndex"}),
                  [](Range& r, Args& x) -> Variant {
                    // The default member does double duty: without an index it reads the value of
                    // the range, with one index it is Item, with two it is Cells. Thus r alone
                    // yields a value, but r(2, 3) yields a Range, hence the Variant return type.
                    if (x.IsMissing(0)) return r.Value();
                    if (x.IsMissing(1)) return r.Item(CLng(x[0]));
                    return r.Cells(CLng(x[0]), CLng(x[1]));
                  })
        .PropertyLet("_Default", DispIdValue, [](Range& r, Variant& v) { r.SetValue(v); })
        .PropertyGet("Value", 0x100, {P("RangeValueDataType").Opt()},
                     [](Range& r, Args&) { return r.Value(); })
        .PropertyLet("Value", 0x100, {P("RangeValueDataType").Opt()},
                     [](Range& r, Args& x) { r.SetValue(x.Value()); })
        .PropertyGet("Value2", 0x101, [](Range& r) { return r.Value2(); })
        .PropertyLet("Value2", 0x101, [](Range& r, Variant& v) { r.SetValue2(v); })
        .PropertyGet("Formula", 0x102, [](Range& r) { return r.Formula(); })
        .PropertyLet("Formula", 0x102, [](Range& r, Variant& v) { r.SetFormula(v); })
        .PropertyGet("FormulaLocal", 0x103, [](Range& r) { return r.FormulaLocal(); })
        .PropertyLet("FormulaLocal", 0x103, [](Range& r, Variant& v) { r.SetFormulaLocal(v); })
        .PropertyGet("FormulaR1C1", 0x140, [](Range& r) { return r.FormulaR1C1(); })
        .PropertyLet("FormulaR1C1", 0x140, [](Range& r, Variant& v) { r.SetFormulaR1C1(v); })
        .PropertyGet("HasFormula", 0x141, [](Range& r) { return r.HasFormula(); })
        .Method("Insert", 0x142, Optional({"Shift", "CopyOrigin"}),
                [](Range& r, Args& x) { r.Insert(x[0], x[1]); })
        .Method("Delete", 0x143, Optional({"Shift"}), [](Range& r, Args& x) { r.Delete(x[0]); })
        .Method("Copy", 0x144, Optional({"Destination"}), [](Range& r, Args& x) { r.Copy(x[0]); })
        .Method("PasteSpecial", 0x145, Optional({"Paste", "Operation", "SkipBlanks", "Transpose"}),
                [](Range& r, Args& x) { r.PasteSpecial(x[0], x[1], x[2], x[3]); })
        .PropertyGet("Text", 0x104, [](Range& r) { return r.Text(); })
        .PropertyGet("NumberFormat", 0x105, [](Range& r) { return r.NumberFormat(); })
        .PropertyLet("NumberFormat", 0x105, [](Range& r, Variant& v) { r.SetNumberFormat(v); })
        .PropertyGet("NumberFormatLocal", 0x106, [](Range& r) { return r.NumberFormat(); })
        .PropertyLet("NumberFormatLocal", 0x106, [](Range& r, Variant& v) { r.SetNumberFormat(v); })
        .PropertyGet("HorizontalAlignment", 0x107, [](Range& r) { return r.HorizontalAlignment(); })
        .PropertyLet("HorizontalAlignment", 0x107, [](Range& r, Variant& v) { r.SetHorizontalAlignment(v); })
        .PropertyGet("VerticalAlignment", 0x108, [](Range& r) { return r.VerticalAlignment(); })
        .PropertyLet("VerticalAlignment", 0x108, [](Range& r, Variant& v) { r.SetVerticalAlignment(v); })
        .PropertyGet("WrapText", 0x109, [](Range& r) { return r.WrapText(); })
        .PropertyLet("WrapText", 0x109, [](Range& r, Variant& v) { r.SetWrapText(v); })
        .PropertyGet("Font", 0x10A, [](Range& r) { return r.Font(); })
        .PropertyGet("Interior", 0x10B, [](Range& r) { return r.Interior(); })
        .PropertyGet("Borders", 0x10C, {P("Index").Opt()},
                     [](Range& r, Args& x) -> Variant {
                       // Without an index the caller gets the collection, whose own LineStyle,
                       // Weight and Color entries work on the border that All() returns; with an
                       // index it gets a single Border.
                       if (x.IsMissing(0)) return r.Borders();
                       return r.Borders()->Item(CLng(x[0]));
                     })
        .PropertyGet("FormatConditions", 0x10D, [](Range& r) { return r.FormatConditions(); })
        .PropertyGet("MergeCells", 0x160, [](Range& r) { return r.MergeCells(); })
        .PropertyLet("MergeCells", 0x160, [](Range& r, Variant& v) { r.SetMergeCells(v); })
        .PropertyGet(
            "Offset", 0x10E, Optional({"RowOffset", "ColumnOffset"}),
            [](Range& r, Args& x) { return r.Offset(detail::LongOr(x[0], 0), detail::LongOr(x[1], 0)); })
        .PropertyGet("Resize", 0x10F, Optional({"RowSize", "ColumnSize"}),
                     [](Range& r, Args& x) { return r.Resize(x[0], x[1]); })
        .PropertyGet("Cells", 0x110, Optional({"RowIndex", "ColumnIndex"}),
                     [](Range& r, Args& x) {
                       // The same three forms as for Cells on Worksheet, but relative to this
                       // range, and the column is converted with CLng, so column letters raise a
                       // type mismatch here.
                       if (x.IsMissing(0)) return r.Cells();
                       if (x.IsMissing(1)) return r.Item(CLng(x[0]));
                       return r.Cells(CLng(x[0]), CLng(x[1]));
                     })
        .PropertyGet("Item", 0x111, {P("RowIndex"), P("ColumnIndex").Opt()},
                     [](Range& r, Args& x) {
                       // RowIndex is required for Item, so there is no branch for a call without
                       // arguments as in Cells.
                       if (x.IsMissing(1)) return r.Item(CLng(x[0]));
                       return r.Cells(CLng(x[0]), CLng(x[1]));
                     })
        .PropertyGet("Rows", 0x112, {P("Index").Opt()},
                     [](Range& r, Args& x) { return x.IsMissing(0) ? r.Rows() : r.Rows()->Item(CLng(x[0])); })
        .PropertyGet(
            "Columns", 0x113, {P("Index").Opt()},
            [](Range& r, Args& x) { return x.IsMissing(0) ? r.Columns() : r.Columns()->Item(CLng(x[0])); })
        .PropertyGet("Count", 0x114, [](Range& r) { return r.Count(); })
        .PropertyGet("Row", 0x115, [](Range& r) { return r.Row(); })
        .PropertyGet("Column", 0x116, [](Range& r) { return r.Column(); })
        .PropertyGet("Areas", 0x117, [](Range& r) { return r.Areas(); })
        .PropertyGet("End", 0x118, {P("Direction")}, [](Range& r, Args& x) { return r.End(CLng(x[0])); })
        .PropertyGet("EntireRow", 0x119, [](Range& r) { return r.EntireRow(); })
        .PropertyGet("EntireColumn", 0x11A, [](Range& r) { return r.EntireColumn(); })
        .Method("Clear", 0x11B, [](Range& r) { r.Clear(); })
        .Method("ClearContents", 0x11C, [](Range& r) { r.ClearContents(); })
        .Method("ClearFormats", 0x11D, [](Range& r) { r.ClearFormats(); })
        .Method("Select", 0x11E, [](Range& r) { r.Select(); })
        .Method("Activate", 0x11F, [](Range& r) { r.Activate(); })
        .PropertyGet("Top", 0x120, [](Range& r) { return r.Top(); })
        .PropertyGet("Left", 0x121, [](Range& r) { return r.Left(); })
        .PropertyGet("Width", 0x122, [](Range& r) { return r.Width(); })
        .PropertyGet("Height", 0x123, [](Range& r) { return r.Height(); })
        .PropertyGet("ColumnWidth", 0x124, [](Range& r) { return r.ColumnWidth(); })
        .PropertyLet("ColumnWidth", 0x124, [](Range& r, Variant& v) { r.SetColumnWidth(v); })
        .PropertyGet("RowHeight", 0x125, [](Range& r) { return r.RowHeight(); })
        .PropertyLet("RowHeight", 0x125, [](Range& r, Variant& v) { r.SetRowHeight(v); })
        .PropertyGet("Hidden", 0x126, [](Range& r) { return r.Hidden(); })
        .PropertyLet("Hidden", 0x126, [](Range& r, Variant& v) { r.SetHidden(v); })
        .Method("AutoFit", 0x127, [](Range& r) { r.AutoFit(); })
        .Method("SpecialCells", 0x128, {P("Type"), P("Value").Opt()},
                [](Range& r, Args& x) { return r.SpecialCells(CLng(x[0])); })
        .Method(
            "Find", 0x129,
            {P("What"), P("After").Opt(), P("LookIn").Opt(), P("LookAt").Opt(), P("SearchOrder").Opt(),
             P("SearchDirection").Opt(), P("MatchCase").Opt(), P("MatchByte").Opt(), P("SearchFormat").Opt()},
            [](Range& r, Args& x) {
              // The options start with the defaults of FindOptions, and the arguments are laid
              // over them. The indexes follow the declared parameters, starting at 1 because What
              // is x[0].
              FindOptions o;
              // Stays an empty Ref when After is omitted; an argument that is not a Range raises
              // TypeMismatch before the search begins.
              o.after = RefArg<host::Range>(x[1]);
              // The present value of the field is the fallback, so an omitted argument leaves the
              // default of FindOptions in place. That default is then kept in one spot and not
              // repeated here.
              o.lookIn = detail::LongOr(x[2], o.lookIn);
              o.lookAt = detail::LongOr(x[3], o.lookAt);
              o.searchOrder = detail::LongOr(x[4], o.searchOrder);
              o.searchDirection = detail::LongOr(x[5], o.searchDirection);
              o.matchCase = detail::BoolOr(x[6], false);
              return r.Find(x[0], o);
            })
        .Method("Sort", 0x12A,
                Optional({"Key1", "Order1", "Key2", "Type", "Order2", "Key3", "Order3", "Header",
                          "OrderCustom", "MatchCase", "Orientation"}),
                [](Range& r, Args& x) {
                  // Collects the arguments of Sort into options. Apart from the keys, every field
                  // that is set gets an explicit default here for an omitted argument.
                  SortOptions o;
                  // Fetched once for the key lambda below, which refers to it. The type is written
                  // host::Worksheet because Range has a member function Worksheet that hides the
                  // class name.
                  Ref<host::Worksheet> ws = r.Worksheet();
                  // A sort key may be given as a Range or as an address. An address is resolved on
                  // the sheet of the range being sorted, not on the active sheet, so sorting a
                  // sheet in the background finds the right cells. An omitted key becomes an empty
                  // Ref.
                  auto key = [&](const Variant& v) -> Ref<host::Range> {
                    if (v.IsString()) return ws->Range(v);
                    return RefArg<host::Range>(v);
                  };
                  o.key1 = key(x[0]);
                  o.order1 = detail::LongOr(x[1], xl::Ascending);
                  o.key2 = key(x[2]);
                  // Order2 is x[4], not x[3]: Type stands between Key2 and Order2 in the parameter
                  // list. The pairs after it are shifted accordingly, with Key3 at x[5] and Order3
                  // at x[6].
                  o.order2 = detail::LongOr(x[4], xl::Ascending);
                  o.key3 = key(x[5]);
                  o.order3 = detail::LongOr(x[6], xl::Ascending);
                  // Without a Header argument the range counts as having no header row, so the
                  // first row is not set apart.
                  o.header = detail::LongOr(x[7], xl::No);
                  // Index 9, since OrderCustom takes index 8.
                  o.matchCase = detail::BoolOr(x[9], false);
                  o.orientation = detail::LongOr(x[10], xl::TopToBottom);
                  r.Sort(o);
                })
        .Method("AutoFilter", 0x12B,
                Optional({"Field", "Criteria1", "Operator", "Criteria2", "VisibleDropDown"}),
                [](Range& r, Args& x) { r.AutoFilter(x[0], x[1]); })
        .PropertyGet("Address", 0x12C,
                     Optional({"RowAbsolute", "ColumnAbsolute", "ReferenceStyle", "External", "RelativeTo"}),
                     [](Range& r, Args& x) {
                       // The defaults make a call without arguments return an absolute A1 address
                       // without the sheet, such as $B$2. RelativeTo is passed as a borrowed
                       // pointer, null when omitted; the argument in x holds the object for the
                       // length of the call.
                       return r.Address(detail::BoolOr(x[0], true), detail::BoolOr(x[1], true),
                                        detail::LongOr(x[2], xl::A1), detail::BoolOr(x[3], false),
                                        ObjectArg<host::Range>(x[4]));
                     })
        .PropertyGet("Worksheet", 0x12D, [](Range& r) { return r.Worksheet(); })
        .PropertyGet("Parent", 0x12E, [](Range& r) { return r.Worksheet(); });
    return b.Build();
  }();
  return &info;
}

// The index is converted to a Long, so an area can be picked by its number but not by a name.
const ClassInfo* Areas::GetClassInfo() const {
  static const ClassInfo info = ClassInfo::Builder<Areas>("Areas")
                                    .PropertyGet("Item", DispIdValue, {P("Index")},
                                                 [](Areas& a, Args& x) { return a.Item(CLng(x[0])); })
                                    .PropertyGet("Count", 0x100, [](Areas& a) { return a.Count(); })
                                    .Build();
  return &info;
}

// Names come in pairs of a general and a local parameter, either of which may be used. Item falls
// back to IndexLocal when Index is omitted, and Add chooses among its alternatives in the order
// described below.
const ClassInfo* Names::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Names>("Names")
          .Method("Item", DispIdValue, Optional({"Index", "IndexLocal", "RefersTo"}),
                  [](Names& n, Args& x) { return n.Item(x.IsMissing(0) ? x[1] : x[0]); })
          .PropertyGet("Count", 0x100, [](Names& n) { return n.Count(); })
          .Method(
              "Add", 0x101,
              Optional({"Name", "RefersTo", "Visible", "MacroType", "ShortcutKey", "Category", "NameLocal",
                        "RefersToLocal", "CategoryLocal", "RefersToR1C1", "RefersToR1C1Local"}),
              [](Names& n, Args& x) {
                // Name wins over NameLocal, which is at index 6. The reference points into x and
                // is valid for the length of the call.
                const Variant& name = x.IsMissing(0) ? x[6] : x[0];
                // Both names are optional in the parameter list because either will do, so the
                // rule that one of them must be there is checked here.
                if (name.IsMissing()) RaiseError(errnum::ArgumentNotOptional);
                // A name is visible unless the caller says otherwise.
                const Variant visible = x.IsMissing(2) ? Variant(true) : x[2];
                // The first reference given decides, in the order RefersTo, RefersToLocal,
                // RefersToR1C1, RefersToR1C1Local; further ones are ignored. With both RefersTo
                // and RefersToR1C1 given, the A1 text is used. The first two go to Add and the
                // last two to AddR1C1, since the notations are parsed differently.
                if (!x.IsMissing(1)) return n.Add(name, x[1], visible);
                if (!x.IsMissing(7)) return n.Add(name, x[7], visible);
                if (!x.IsMissing(9)) return n.AddR1C1(name, x[9], visible);
                if (!x.IsMissing(10)) return n.AddR1C1(name, x[10], visible);
                // Reached when a name was given but no reference. RaiseError must not return, as
                // the lambda has no value to return after it.
                RaiseError(errnum::ArgumentNotOptional);
              })
          .Build();
  return &info;
}

// The default member, RefersTo and Value read the same text, and assigning to RefersTo or Value
// has the same effect. The name itself comes from NameText, because in C++ a member function
// cannot bear the name of its class. Renaming goes through Rename, whereas Visible is a plain
// field.
const ClassInfo* Name::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Name>("Name")
          .PropertyGet("_Default", DispIdValue, [](Name& n) { return n.RefersTo(); })
          .PropertyGet("Name", 0x100, [](Name& n) { return n.NameText(); })
          .PropertyLet("Name", 0x100, [](Name& n, Variant& v) { n.Rename(CStr(v)); })
          .PropertyGet("RefersTo", 0x101, [](Name& n) { return n.RefersTo(); })
          .PropertyLet("RefersTo", 0x101, [](Name& n, Variant& v) { n.SetRefersTo(v); })
          .PropertyGet("RefersToR1C1", 0x102, [](Name& n) { return n.RefersToR1C1(); })
          .PropertyLet("RefersToR1C1", 0x102, [](Name& n, Variant& v) { n.SetRefersToR1C1(v); })
          .PropertyGet("RefersToRange", 0x103, [](Name& n) { return n.RefersToRange(); })
          .PropertyGet("Value", 0x104, [](Name& n) { return n.RefersTo(); })
          .PropertyLet("Value", 0x104, [](Name& n, Variant& v) { n.SetRefersTo(v); })
          .PropertyGet("Visible", 0x105, [](Name& n) { return n.Visible; })
          .PropertyLet("Visible", 0x105, [](Name& n, Variant& v) { n.Visible = CBool(v); })
          .PropertyGet("Index", 0x106, [](Name& n) { return n.Index(); })
          .Method("Delete", 0x107, [](Name& n) { n.Delete(); })
          .Build();
  return &info;
}

// Name and LinkToContent are required by Add; Type and Value are optional and passed on as they
// came, so that Add on the collection can see whether they were given. Item leaves its index
// unconverted too.
const ClassInfo* DocumentProperties::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<DocumentProperties>("DocumentProperties")
          .PropertyGet("Item", DispIdValue, {P("Index")},
                       [](DocumentProperties& p, Args& x) { return p.Item(x[0]); })
          .PropertyGet("Count", 0x100, [](DocumentProperties& p) { return p.Count(); })
          .Method("Add", 0x101,
                  {P("Name"), P("LinkToContent"), P("Type").Opt(), P("Value").Opt(), P("LinkSource").Opt()},
                  [](DocumentProperties& p, Args& x) { return p.Add(x[0], x[1], x[2], x[3]); })
          .Build();
  return &info;
}

// Value is the default member, so assigning to the property object without a member name sets its
// value. Name, Type and LinkToContent have no let entry and are fixed as far as callers of this
// table are concerned.
const ClassInfo* DocumentProperty::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<DocumentProperty>("DocumentProperty")
          .PropertyGet("Value", DispIdValue, [](DocumentProperty& p) { return p.Value(); })
          .PropertyLet("Value", DispIdValue, [](DocumentProperty& p, Variant& v) { p.SetValue(v); })
          .PropertyGet("Name", 0x100, [](DocumentProperty& p) { return p.Name(); })
          .PropertyGet("Type", 0x101, [](DocumentProperty& p) { return p.Type(); })
          .PropertyGet("LinkToContent", 0x102, [](DocumentProperty& p) { return p.LinkToContent; })
          .Method("Delete", 0x103, [](DocumentProperty& p) { p.Delete(); })
          .Build();
  return &info;
}

// The setters receive the Variant as it was assigned, without CBool or CLng in between, so Font's
// methods decide what they accept and which errors they raise. Color and ColorIndex are separate
// entries with their own methods. There is no default member, so a caller has to name the
// property.
const ClassInfo* Font::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Font>("Font")
          .PropertyGet("Bold", 0x100, [](Font& f) { return f.Bold(); })
          .PropertyLet("Bold", 0x100, [](Font& f, Variant& v) { f.SetBold(v); })
          .PropertyGet("Italic", 0x101, [](Font& f) { return f.Italic(); })
          .PropertyLet("Italic", 0x101, [](Font& f, Variant& v) { f.SetItalic(v); })
          .PropertyGet("Color", 0x102, [](Font& f) { return f.Color(); })
          .PropertyLet("Color", 0x102, [](Font& f, Variant& v) { f.SetColor(v); })
          .PropertyGet("ColorIndex", 0x103, [](Font& f) { return f.ColorIndex(); })
          .PropertyLet("ColorIndex", 0x103, [](Font& f, Variant& v) { f.SetColorIndex(v); })
          .PropertyGet("Name", 0x104, [](Font& f) { return f.Name(); })
          .PropertyLet("Name", 0x104, [](Font& f, Variant& v) { f.SetName(v); })
          .PropertyGet("Size", 0x105, [](Font& f) { return f.Size(); })
          .PropertyLet("Size", 0x105, [](Font& f, Variant& v) { f.SetSize(v); })
          .PropertyGet("Underline", 0x106, [](Font& f) { return f.Underline(); })
          .PropertyLet("Underline", 0x106, [](Font& f, Variant& v) { f.SetUnderline(v); })
          .PropertyGet("FontStyle", 0x107, [](Font& f) { return f.FontStyle(); })
          .PropertyLet("FontStyle", 0x107, [](Font& f, Variant& v) { f.SetFontStyle(v); })
          .Build();
  return &info;
}

// As in Font, values are passed on unconverted and there is no default member.
const ClassInfo* Interior::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Interior>("Interior")
          .PropertyGet("Color", 0x100, [](Interior& i) { return i.Color(); })
          .PropertyLet("Color", 0x100, [](Interior& i, Variant& v) { i.SetColor(v); })
          .PropertyGet("ColorIndex", 0x101, [](Interior& i) { return i.ColorIndex(); })
          .PropertyLet("ColorIndex", 0x101, [](Interior& i, Variant& v) { i.SetColorIndex(v); })
          .PropertyGet("Pattern", 0x102, [](Interior& i) { return i.Pattern(); })
          .PropertyLet("Pattern", 0x102, [](Interior& i, Variant& v) { i.SetPattern(v); })
          .Build();
  return &info;
}

// Describes a single border. Borders below forwards its own format entries to such an object, so a
// format property added here needs a counterpart there to be available on the whole collection.
const ClassInfo* Border::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Border>("Border")
          .PropertyGet("LineStyle", 0x100, [](Border& b) { return b.LineStyle(); })
          .PropertyLet("LineStyle", 0x100, [](Border& b, Variant& v) { b.SetLineStyle(v); })
          .PropertyGet("Weight", 0x101, [](Border& b) { return b.Weight(); })
          .PropertyLet("Weight", 0x101, [](Border& b, Variant& v) { b.SetWeight(v); })
          .PropertyGet("Color", 0x102, [](Border& b) { return b.Color(); })
          .PropertyLet("Color", 0x102, [](Border& b, Variant& v) { b.SetColor(v); })
          .PropertyGet("ColorIndex", 0x103, [](Border& b) { return b.ColorIndex(); })
          .PropertyLet("ColorIndex", 0x103, [](Border& b, Variant& v) { b.SetColorIndex(v); })
          .Build();
  return &info;
}

// Item returns one border by its number, while the format entries on the collection itself work
// through the Border from All(), so range.Borders.Weight = x needs no loop in the caller. Count is
// the constant 6, whatever range the collection belongs to.
const ClassInfo* Borders::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Borders>("Borders")
          .PropertyGet("Item", DispIdValue, {P("Index")},
                       [](Borders& b, Args& x) { return b.Item(CLng(x[0])); })
          .PropertyGet("Count", 0x100, [](Borders&) { return std::int32_t{6}; })
          .PropertyGet("LineStyle", 0x101, [](Borders& b) { return b.All()->LineStyle(); })
          .PropertyLet("LineStyle", 0x101, [](Borders& b, Variant& v) { b.All()->SetLineStyle(v); })
          .PropertyGet("Weight", 0x102, [](Borders& b) { return b.All()->Weight(); })
          .PropertyLet("Weight", 0x102, [](Borders& b, Variant& v) { b.All()->SetWeight(v); })
          .PropertyGet("Color", 0x103, [](Borders& b) { return b.All()->Color(); })
          .PropertyLet("Color", 0x103, [](Borders& b, Variant& v) { b.All()->SetColor(v); })
          .PropertyGet("ColorIndex", 0x104, [](Borders& b) { return b.All()->ColorIndex(); })
          .PropertyLet("ColorIndex", 0x104, [](Borders& b, Variant& v) { b.All()->SetColorIndex(v); })
          .Build();
  return &info;
}

// In Add the type is converted at once, because it is required; the operator and the two formulas
// stay Variants, so an omitted one can still be recognized. Delete here is called on the
// collection, in contrast to Delete on a single FormatCondition.
const ClassInfo* FormatConditions::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<FormatConditions>("FormatConditions")
          .PropertyGet("Item", DispIdValue, {P("Index")},
                       [](FormatConditions& f, Args& x) { return f.Item(CLng(x[0])); })
          .PropertyGet("Count", 0x100, [](FormatConditions& f) { return f.Count(); })
          .Method("Add", 0x101, {P("Type"), P("Operator").Opt(), P("Formula1").Opt(), P("Formula2").Opt()},
                  [](FormatConditions& f, Args& x) { return f.Add(CLng(x[0]), x[1], x[2], x[3]); })
          .Method("Delete", 0x102, [](FormatConditions& f) { f.Delete(); })
          .Build();
  return &info;
}

// Type, operator and formulas can be read but not assigned through this table. What a caller can
// alter on an existing condition is its look, through the objects that Font and Interior return.
const ClassInfo* FormatCondition::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<FormatCondition>("FormatCondition")
          .PropertyGet("Type", 0x100, [](FormatCondition& f) { return f.Type(); })
          .PropertyGet("Operator", 0x101, [](FormatCondition& f) { return f.Operator(); })
          .PropertyGet("Formula1", 0x102, [](FormatCondition& f) { return f.Formula1(); })
          .PropertyGet("Formula2", 0x103, [](FormatCondition& f) { return f.Formula2(); })
          .PropertyGet("Font", 0x104, [](FormatCondition& f) { return f.Font(); })
          .PropertyGet("Interior", 0x105, [](FormatCondition& f) { return f.Interior(); })
          .Method("Delete", 0x106, [](FormatCondition& f) { f.Delete(); })
          .Build();
  return &info;
}

// The functions from Min to CountA take their arguments as a list through Given, so an omitted
// argument is dropped and is not counted as a blank. Match and Index read theirs by position and
// must not use Given, since the second and third arguments mean different things.
const ClassInfo* WorksheetFunction::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<WorksheetFunction>("WorksheetFunction")
          .Method("Min", 0x100, FunctionArgs(), [](WorksheetFunction& f, Args& x) { return f.Min(Given(x)); })
          .Method("Max", 0x101, FunctionArgs(), [](WorksheetFunction& f, Args& x) { return f.Max(Given(x)); })
          .Method("Sum", 0x102, FunctionArgs(), [](WorksheetFunction& f, Args& x) { return f.Sum(Given(x)); })
          .Method("Average", 0x103, FunctionArgs(),
                  [](WorksheetFunction& f, Args& x) { return f.Average(Given(x)); })
          .Method("Count", 0x104, FunctionArgs(),
                  [](WorksheetFunction& f, Args& x) { return f.Count(Given(x)); })
          .Method("CountA", 0x105, FunctionArgs(),
                  [](WorksheetFunction& f, Args& x) { return f.CountA(Given(x)); })
          .Method("Match", 0x106, {P("Arg1"), P("Arg2"), P("Arg3").Opt()},
                  [](WorksheetFunction& f, Args& x) {
                    // An omitted match type counts as 1, as in the worksheet function MATCH: the
                    // approximate match, which expects values in ascending order. An exact match
                    // has to be asked for with 0.
                    return f.Match(x[0], x[1], x.IsMissing(2) ? Variant(1) : x[2]);
                  })
          .Method("Index", 0x107, {P("Arg1"), P("Arg2"), P("Arg3").Opt()},
                  [](WorksheetFunction& f, Args& x) { return f.Index(x[0], x[1], x[2]); })
          .Build();
  return &info;
}

}  // namespace platform::host
