// The member table of COptions (its 29 members in their slot order) and its registration.
#include <string>

#include "options/coptions.h"
#include "platform/automation/accessors.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/worksheet.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Args;
using pa::P;

namespace {

// Binds each COptions member name and id to a lambda that converts the caller's Variant arguments
// to C++ types and calls the member. Text, SheetArg and RequiredSheet hold the conversions the
// lambdas share, so an omitted text argument reaches a member as an empty string. MakeCOptionsInfo
// feeds both GetClassInfo and RegisterClasses, so an instance and the registry describe the same
// members with the same ids.
std::string Text(Args& a, std::size_t i) { return a.IsMissing(i) ? std::string() : pa::CStr(a[i]); }

// Null stands for Nothing and for a value that is no object at all; an object of another class
// raises TypeMismatch. Null is let through because WriteLastStatusMsg needs its sheet only when it
// writes the status down, and checks it there.
ph::Worksheet* SheetArg(const Variant& value) {
  if (!value.IsObject() || value.IsNothing()) return nullptr;
  auto* sheet = dynamic_cast<ph::Worksheet*>(value.AsObject());
  if (!sheet) pa::RaiseError(pa::errnum::TypeMismatch);
  return sheet;
}

// For members that take the sheet by reference: the null from SheetArg becomes ObjectRequired
// here, before it could be dereferenced. A number therefore raises ObjectRequired, a workbook
// TypeMismatch.
ph::Worksheet& RequiredSheet(const Variant& value) {
  ph::Worksheet* sheet = SheetArg(value);
  if (!sheet) pa::RaiseError(pa::errnum::ObjectRequired);
  return *sheet;
}

// The low digits of the ids form one sequence through fields, properties and methods, 0x00 to
// 0x1c, which makes 29. Callers may hold on to an id, so an existing one must keep its number and
// its member.
pa::ClassInfo MakeCOptionsInfo() {
  pa::ClassInfo::Builder<COptions> b("COptions");
  b.ProgId(kCOptionsProgId);
  // 1-7: the colours, public variables.
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonTickerForeColor), 0x40030000);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonTickerBackColor), 0x40030001);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonCallsForeColor), 0x40030002);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonPutsForeColor), 0x40030003);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonTitleForeColor), 0x40030004);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonValueForeColorM), 0x40030005);
  pa::Property(b, MARKETBOOK_FIELD(COptions, m_LonZibraBackColor), 0x40030006);
  // 8-11: the properties.
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(COptions, ExcelApplication), 0x68030007);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(COptions, ThisWorkbookApplication), 0x68030008);
  pa::Property(b, MARKETBOOK_ACCESSORS(COptions, Path), 0x68030009);
  pa::Property(b, MARKETBOOK_ACCESSORS(COptions, RefEditInputs), 0x6803000a);
  // 12-29: the methods.
  b.Method("UpdateAllStrikivo", 0x6003000b, [](COptions& o) { o.UpdateAllStrikivo(); });
  b.Method("MasterOptions", 0x6003000c, [](COptions& o) { o.MasterOptions(); });
  b.Method("ReplaceTickerOnProject", 0x6003000d,
           {P("UnderlineTicker"), P("Ticker"), P("DataLocation"), P("DataBeginning"), P("DataSource"),
            P("myRow").Opt()},
           [](COptions& o, Args& a) {
             // An omitted myRow means 3, the first record row: row 1 of the table is the title and
             // row 2 holds the defaults.
             o.ReplaceTickerOnProject(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4),
                                      a.IsMissing(5) ? 3 : pa::CLng(a[5]));
           });
  b.Method("CreateNewDownloaderProject", 0x6003000e, [](COptions& o) { o.CreateNewDownloaderProject(); });
  b.Method("ContinueExecution", 0x6003000f, {P("myQuestion"), P("AdditionalInformation1").Opt()},
           [](COptions& o, Args& a) { return o.ContinueExecution(pa::CInt(a[0]), Text(a, 1)); });
  b.Method("TWP", 0x60030010, {P("Id")}, [](COptions& o, Args& a) { return o.TWP(Text(a, 0)); });
  // One list serves myBreak and myReturnTxtError, which take the same arguments. An omitted
  // addition arrives as an empty string and so removes its placeholder from the text.
  const std::vector<pa::ParamInfo> message_params = {P("Id"), P("AdditionalInformation1").Opt(),
                                                     P("AdditionalInformation2").Opt(),
                                                     P("AdditionalInformation3").Opt()};
  b.Method("myBreak", 0x60030011, message_params, [](COptions& o, Args& a) {
    return o.myBreak(pa::CInt(a[0]), Text(a, 1), Text(a, 2), Text(a, 3));
  });
  b.Method("myReturnTxtError", 0x60030012, message_params, [](COptions& o, Args& a) {
    return o.myReturnTxtError(pa::CInt(a[0]), Text(a, 1), Text(a, 2), Text(a, 3));
  });
  b.Method("AddNewRecord", 0x60030013,
           {P("UnderlineTicker"), P("Ticker"), P("DataLocation"), P("DataBeginning"), P("PriceSource")},
           [](COptions& o, Args& a) {
             o.AddNewRecord(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3), Text(a, 4));
           });
  b.Method("WriteLastStatusMsg", 0x60030014,
           {P("myMsgN"), P("myRow"), P("mySettings"), P("MyMessage").Opt(), P("IsError").Opt(Variant(false)),
            P("IsMacroMessage").Opt(Variant(false))},
           [](COptions& o, Args& a) {
             // The message goes on as the raw Variant, not through Text, because the member treats
             // a missing message differently from an empty one. The two flags have declared
             // defaults, so CBool gets False when they are omitted.
             return o.WriteLastStatusMsg(pa::CInt(a[0]), pa::CInt(a[1]), SheetArg(a[2]), a[3],
                                         pa::CBool(a[4]), pa::CBool(a[5]));
           });
  b.Method("SettingsStrikivo", 0x60030015, [](COptions& o) { o.SettingsStrikivo(); });
  b.Method("ForeColor_BackColor_frmSettings", 0x60030016,
           {P("TickerForeColor"), P("TickerBackColor"), P("CallsForeColor"), P("PutsForeColor"),
            P("TitleForeColor"), P("ValueForeColorM"), P("ZibraBackColor")},
           [](COptions& o, Args& a) {
             o.ForeColor_BackColor_frmSettings(pa::CLng(a[0]), pa::CLng(a[1]), pa::CLng(a[2]), pa::CLng(a[3]),
                                               pa::CLng(a[4]), pa::CLng(a[5]), pa::CLng(a[6]));
           });
  b.Method("ShowRefEditInterface", 0x60030017, [](COptions& o) { return o.ShowRefEditInterface(); });
  b.Method("UnloadfrmMaster", 0x60030018, [](COptions& o) { o.UnloadfrmMaster(); });
  b.Method("SelectiveUpdateStrikivo", 0x60030019, [](COptions& o) { return o.SelectiveUpdateStrikivo(); });
  b.Method("FetchivoSettingsAreOk", 0x6003001a, [](COptions& o) { return o.FetchivoSettingsAreOk(); });
  b.Method("SettingsValue", 0x6003001b, {P("mySettings"), P("myRow"), P("myColumn")},
           [](COptions& o, Args& a) {
             // SettingsValue reads from the sheet in any case, so a missing sheet is refused here.
             return o.SettingsValue(RequiredSheet(a[0]), pa::CInt(a[1]), pa::CInt(a[2]));
           });
  b.Method("ErrorAddress", 0x6003001c, {P("myAddress")},
           [](COptions& o, Args& a) { return o.ErrorAddress(Text(a, 0)); });
  return b.Build();
}

}  // namespace

const pa::ClassInfo* COptions::GetClassInfo() const {
  // Built on the first call and kept, so later calls return the same address.
  static const pa::ClassInfo info = MakeCOptionsInfo();
  return &info;
}

void RegisterClasses(pa::ClassRegistry& registry) {
  // A second static description, separate from the one in GetClassInfo but built by the same
  // function. The factory makes a new COptions on each call, so creators do not share an instance.
  static const pa::ClassInfo info = MakeCOptionsInfo();
  registry.Register(info, [] { return Ref<pa::Object>(pa::MakeRef<COptions>()); });
}

}  // namespace options
