// The member tables of CMassivo and Ccvdl: every member under its name and DISPID, and the
// registration of both classes.
#include <string>

#include "massivo/ccvdl.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "platform/automation/accessors.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Args;
using pa::P;

namespace {

// Lets callers reach CMassivo and Ccvdl by member name or number: each entry pairs a name and a
// DISPID with a lambda that converts the Variant arguments and calls the C++ member. Text,
// SheetArg and BookArg refuse or adapt arguments before the member starts, and Text turns a
// missing one into an empty string. GetClassInfo gives a live object its table, while
// RegisterClasses gives the registry tables and factories. Automation clients may have a DISPID
// compiled in, so a number has to stay with its member.
std::string Text(Args& a, std::size_t i) { return a.IsMissing(i) ? std::string() : pa::CStr(a[i]); }

// Two errors keep the cases apart: a value that is no object, or is Nothing, gives ObjectRequired,
// and an object of another class gives TypeMismatch. The result refers to the caller's object and
// takes no ownership.
ph::Worksheet& SheetArg(const Variant& value) {
  if (!value.IsObject() || value.IsNothing()) pa::RaiseError(pa::errnum::ObjectRequired);
  auto* sheet = dynamic_cast<ph::Worksheet*>(value.AsObject());
  if (!sheet) pa::RaiseError(pa::errnum::TypeMismatch);
  return *sheet;
}

// Follows the same rules as SheetArg. The null test after the cast matters because a worksheet
// passed as a workbook casts to null, which must not be dereferenced.
ph::Workbook& BookArg(const Variant& value) {
  if (!value.IsObject() || value.IsNothing()) pa::RaiseError(pa::errnum::ObjectRequired);
  auto* book = dynamic_cast<ph::Workbook*>(value.AsObject());
  if (!book) pa::RaiseError(pa::errnum::TypeMismatch);
  return *book;
}

// The entries are not sorted by DISPID and the numbers have gaps: 0x60030013 is followed by
// 0x60030016, and 0x60030008 comes after 0x60030021. Search the whole table before giving a number
// to a new member.
pa::ClassInfo MakeCMassivoInfo() {
  pa::ClassInfo::Builder<CMassivo> b("CMassivo");
  b.ProgId(kCMassivoProgId).Clsid(kCMassivoClsid).Iid(kCMassivoIid);
  // An unset reference goes out as Nothing, so the caller still gets an object value that it can
  // test.
  b.PropertyGet("m_ObjExcelApplication", 0x40030000, [](CMassivo& o) {
    return o.m_ObjExcelApplication ? Variant(o.m_ObjExcelApplication) : Variant::Nothing();
  });
  // Uses the ExcelApplication setter instead of assigning the field, so both property names take
  // the same path. Get and set share one DISPID and are told apart by the kind of call.
  b.PropertySet("m_ObjExcelApplication", 0x40030000, [](CMassivo& o, Variant& v) { o.ExcelApplication(v); });
  pa::Property(b, MARKETBOOK_ACCESSORS(CMassivo, Path), 0x68030004);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(CMassivo, ExcelApplication), 0x68030002);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(CMassivo, ThisWorkbookApplication), 0x68030001);
  pa::Property(b, MARKETBOOK_ACCESSORS(CMassivo, RefEditInputs), 0x68030000);
  b.Method("CreateNewDownloaderProject", 0x60030007, [](CMassivo& o) { o.CreateNewDownloaderProject(); });
  b.Method("RefreshData", 0x60030009, [](CMassivo& o) { o.RefreshData(); });
  b.Method("UpdateData", 0x6003000a, [](CMassivo& o) { o.UpdateData(); });
  b.Method("RunOnlyMacros", 0x6003000b, [](CMassivo& o) { o.RunOnlyMacros(); });
  b.Method("UpdateMyData", 0x6003000d, {P("myAction")},
           [](CMassivo& o, Args& a) { o.UpdateMyData(Text(a, 0)); });
  b.Method("ContinueExecution", 0x6003000e, {P("myQuestion"), P("AdditionalInformation1").Opt()},
           [](CMassivo& o, Args& a) { return o.ContinueExecution(pa::CInt(a[0]), Text(a, 1)); });
  b.Method("TWP", 0x6003000f, {P("Id")}, [](CMassivo& o, Args& a) { return o.TWP(Text(a, 0)); });
  b.Method("SetCorrectDateFormat", 0x60030010, [](CMassivo& o) { o.SetCorrectDateFormat(); });
  b.Method("Successor", 0x60030011, [](CMassivo& o) { return o.Successor(); });
  // Omitted texts reach myBreak as empty strings, so it cannot tell them from texts passed empty.
  b.Method(
      "myBreak", 0x60030012,
      {P("Id"), P("AdditionalInformation1").Opt(), P("AdditionalInformation2").Opt(),
       P("AdditionalInformation3").Opt()},
      [](CMassivo& o, Args& a) { return o.myBreak(pa::CInt(a[0]), Text(a, 1), Text(a, 2), Text(a, 3)); });
  b.Method("ActivatePrefferedSheet", 0x60030013, [](CMassivo& o) { o.ActivatePrefferedSheet(); });
  b.Method("ErrorAddress", 0x60030016, {P("myAddress")},
           [](CMassivo& o, Args& a) { return o.ErrorAddress(Text(a, 0)); });
  b.Method("FetchivoSettingsAreOk", 0x60030017, [](CMassivo& o) { return o.FetchivoSettingsAreOk(); });
  // Row and column go through CLng, not CInt, because a worksheet row can lie above 32767, the
  // limit of a 16-bit Integer.
  b.Method(
      "SettingsValue", 0x60030018, {P("mySettings"), P("myRow"), P("myColumn")},
      [](CMassivo& o, Args& a) { return o.SettingsValue(SheetArg(a[0]), pa::CLng(a[1]), pa::CLng(a[2])); });
  b.Method("ConsistFrom", 0x60030019, {P("myParameter"), P("myValue")},
           [](CMassivo& o, Args& a) { return o.ConsistFrom(Text(a, 0), Text(a, 1)); });
  b.Method("GotoLastCell", 0x60030021, {P("myWorkbookName"), P("mySheet"), P("myAddress")},
           [](CMassivo& o, Args& a) { return o.GotoLastCell(Text(a, 0), Text(a, 1), Text(a, 2)); });
  b.Method("ReplaceTickerOnProject", 0x60030008,
           {P("Ticker"), P("StartDate"), P("EndDate"), P("Periodicity"), P("DataDirection"),
            P("DataLocation"), P("DataBeginning"), P("DataSource"), P("DataFields"), P("myRow").Opt()},
           [](CMassivo& o, Args& a) {
             // The dates are converted here, so a value that is no date fails before the project
             // is touched. A call without myRow, the tenth argument, works on row 3.
             o.ReplaceTickerOnProject(Text(a, 0), pa::CDate(a[1]), pa::CDate(a[2]), Text(a, 3), Text(a, 4),
                                      Text(a, 5), Text(a, 6), Text(a, 7), Text(a, 8),
                                      a.IsMissing(9) ? 3 : pa::CLng(a[9]));
           });
  b.Method("ShowRefEditInterface", 0x6003000c, [](CMassivo& o) { return o.ShowRefEditInterface(); });
  b.Method("MasterMassivo", 0x6003001f, [](CMassivo& o) { o.MasterMassivo(); });
  b.Method("AddNewRecord", 0x60030020,
           {P("Ticker"), P("StartDate"), P("EndDate"), P("Periodicity"), P("DataDirection"),
            P("DataLocation"), P("DataBeginning"), P("DataSource"), P("DataFields")},
           [](CMassivo& o, Args& a) {
             // StartDate and EndDate stay text here, unlike in ReplaceTickerOnProject, so this
             // entry does not reject a value for not being a date.
             o.AddNewRecord(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4), Text(a, 5),
                            Text(a, 6), Text(a, 7), Text(a, 8));
           });
  b.Method("UnloadfrmMaster", 0x60030022, [](CMassivo& o) { o.UnloadfrmMaster(); });
  b.Method("SelectiveUpdateMassivon", 0x60030023, [](CMassivo& o) { return o.SelectiveUpdateMassivon(); });
  b.Method("ShowConverterFromMassivo1IntoMassivo2", 0x60030025,
           [](CMassivo& o) { return o.ShowConverterFromMassivo1IntoMassivo2(); });
  b.Method("RunAllMacros", 0x6003001a, {P("myWorkbook"), P("mySettings"), P("mySheet"), P("myRow")},
           [](CMassivo& o, Args& a) {
             // The member takes references, so a workbook or sheet that is Nothing is an error
             // here. C++ does not fix the order in which arguments are evaluated, so with both
             // wrong either error may come first.
             return o.RunAllMacros(BookArg(a[0]), SheetArg(a[1]), Text(a, 2), pa::CLng(a[3]));
           });
  b.Method("WriteLastStatusMsg", 0x6003001b,
           {P("myMsgN"), P("myRow"), P("mySettings"), P("MyMessage").Opt(), P("IsError").Opt(Variant(false)),
            P("IsMacroMessage").Opt(Variant(false))},
           [](CMassivo& o, Args& a) {
             // A value that is no object, or is Nothing, becomes a null pointer, which the member
             // refuses only when it has to write the status cell. An object of another class still
             // fails in SheetArg.
             ph::Worksheet* sheet = a[2].IsObject() && !a[2].IsNothing() ? &SheetArg(a[2]) : nullptr;
             // MyMessage is passed as the raw Variant and not through Text, because the member
             // uses IsMissing to choose between a numbered message and free text. An empty string
             // would lose that difference.
             return o.WriteLastStatusMsg(pa::CLng(a[0]), pa::CLng(a[1]), sheet, a[3], pa::CBool(a[4]),
                                         pa::CBool(a[5]));
           });
  b.Method("myTwoDigits", 0x6003001c, {P("myDigit")},
           [](CMassivo& o, Args& a) { return o.myTwoDigits(pa::CInt(a[0])); });
  b.Method("RunMyMacro", 0x6003001d, {P("myMacroName")}, [](CMassivo& o, Args& a) {
    // RunMyMacro takes its list by reference and rewrites it, so it needs a variable of its own
    // here, copied back only after the call.
    std::string list = Text(a, 0);
    std::string verdict = o.RunMyMacro(list);
    if (!a.IsMissing(0)) a[0] = list;  // the list comes back without its line breaks
    return verdict;
  });
  return b.Build();
}

pa::ClassInfo MakeCcvdlInfo() {
  pa::ClassInfo::Builder<Ccvdl> b("Ccvdl");
  b.ProgId(kCcvdlProgId).Clsid(kCcvdlClsid).Iid(kCcvdlIid);
  b.Method("varDataSource", 0x60030002, [](Ccvdl& o) { return o.varDataSource(); });
  b.Method("strDataSource", 0x60030003, [](Ccvdl& o) { return o.strDataSource(); });
  return b.Build();
}

}  // namespace

// The table is built on the first call and lives until the process ends, so the pointer stays
// valid and the objects of this class share one table.
const pa::ClassInfo* CMassivo::GetClassInfo() const {
  static const pa::ClassInfo info = MakeCMassivoInfo();
  return &info;
}

const pa::ClassInfo* Ccvdl::GetClassInfo() const {
  static const pa::ClassInfo info = MakeCcvdlInfo();
  return &info;
}

void RegisterClasses(pa::ClassRegistry& registry) {
  // These are separate copies of the tables that GetClassInfo returns, made by the same functions,
  // so an edit there reaches both. Their addresses differ, so do not identify a class by comparing
  // table pointers.
  static const pa::ClassInfo massivo = MakeCMassivoInfo();
  static const pa::ClassInfo lists = MakeCcvdlInfo();
  // The factory makes a new controller on each call. Controllers have their own fields but share
  // what is kept in State().
  registry.Register(massivo, [] { return Ref<pa::Object>(pa::MakeRef<CMassivo>()); });
  registry.Register(lists, [] { return Ref<pa::Object>(pa::MakeRef<Ccvdl>()); });
  RegisterCtavex(registry);
}

}  // namespace massivo
