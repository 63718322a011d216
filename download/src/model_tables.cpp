// Member tables of the download object model's public classes.
#include <string>

#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cdata_sources.h"
#include "cvdl/classes.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "platform/automation/convert.h"

#include "member_table.h"

namespace cvdl {

namespace pa = platform::automation;
using member_table::CollectionExists;
using member_table::CollectionMembers;
using member_table::kFirst;
using member_table::ObjectArg;
using member_table::RegisterCreatable;
using member_table::TableOf;
using pa::Args;
using pa::P;
using pa::Variant;

namespace {

pa::Object* CallerArg(const Variant& v) { return v.IsObject() ? v.AsObject() : nullptr; }

// The session's error record as late-bound callers read it: a copy with its four fields.
class SessionErrorRecord : public pa::Object {
 public:
  explicit SessionErrorRecord(cvdlSessionError record) : record_(std::move(record)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<SessionErrorRecord>("cvdlSessionError")
            .PropertyGet("ErrorType", kFirst, [](SessionErrorRecord& o) { return o.record_.ErrorType; })
            .PropertyGet("ErrorNumber", kFirst + 1, [](SessionErrorRecord& o) { return o.record_.ErrorNumber; })
            .PropertyGet("ErrorDescription", kFirst + 2,
                         [](SessionErrorRecord& o) { return o.record_.ErrorDescription; })
            .PropertyGet("NewVersionAvailable", kFirst + 3,
                         [](SessionErrorRecord& o) { return o.record_.NewVersionAvailable; })
            .Build();
    return &info;
  }

 private:
  cvdlSessionError record_;
};

pa::ClassInfo MakeDataFieldInfo() {
  return pa::ClassInfo::Builder<CDataField>("CDataField")
      .ProgId("cvdl.CDataField")
      .PropertyGet("Name", kFirst, [](CDataField& o) { return o.Name(); })
      .PropertyLet("Name", kFirst, [](CDataField& o, Variant& v) { o.Name(pa::CStr(v)); })
      .PropertyGet("DataType", kFirst + 1, [](CDataField& o) { return o.DataType(); })
      .PropertyLet("DataType", kFirst + 1, [](CDataField& o, Variant& v) { o.DataType(pa::CLng(v)); })
      .PropertyGet("Data", kFirst + 2, [](CDataField& o) { return o.Data(); })
      .PropertyLet("Data", kFirst + 2, [](CDataField& o, Variant& v) { o.Data(v); })
      .Build();
}

pa::ClassInfo MakeDataFieldsInfo() {
  pa::ClassInfo::Builder<CDataFields> builder("CDataFields");
  builder.ProgId("cvdl.CDataFields");
  CollectionMembers<CDataField>(builder, "CDaItem");
  return CollectionExists(builder).Build();
}

pa::ClassInfo MakeDataInfo() {
  return pa::ClassInfo::Builder<CData>("CData")
      .ProgId("cvdl.CData")
      .PropertyGet("Values", kFirst, [](CData& o) { return o.Values(); })
      .Build();
}

pa::ClassInfo MakeProgressCallBackInfo() {
  return pa::ClassInfo::Builder<IProgressCallBack>("IProgressCallBack")
      .ProgId("cvdl.IProgressCallBack")
      .Method("start", kFirst, {P("Caller")}, [](IProgressCallBack& o, Args& a) { o.Start(CallerArg(a[0])); })
      .Method("Progress", kFirst + 1, {P("Caller"), P("lPercent").ByVal(), P("sStatusText")},
              [](IProgressCallBack& o, Args& a) { o.Progress(CallerArg(a[0]), pa::CLng(a[1]), pa::CStr(a[2])); })
      .Method("DataReady", kFirst + 2, {P("Caller")},
              [](IProgressCallBack& o, Args& a) { o.DataReady(CallerArg(a[0])); })
      .Method("Done", kFirst + 3, {P("Caller"), P("ErrNumber").ByVal()},
              [](IProgressCallBack& o, Args& a) { o.Done(CallerArg(a[0]), pa::CLng(a[1])); })
      .Build();
}

pa::ClassInfo MakeDataSourcesInfo() {
  pa::ClassInfo::Builder<CDataSources> builder("CDataSources");
  builder.ProgId("cvdl.CDataSources");
  return CollectionMembers<CDataSource>(builder, "CDaItem").Build();  // no Exists
}

pa::ClassInfo MakeSessionInfo() {
  return pa::ClassInfo::Builder<CSession>("CSession")
      .ProgId("cvdl.CSession")
      .PropertyGet("Error", kFirst,
                   [](CSession& o) { return pa::Ref<pa::Object>(pa::MakeRef<SessionErrorRecord>(o.Error())); })
      .PropertyGet("Status", kFirst + 1, [](CSession& o) { return o.Status(); })
      .PropertyGet("UserData", kFirst + 2, [](CSession& o) { return o.UserData(); })
      .PropertySet("UserData", kFirst + 2, [](CSession& o, Variant& v) { o.UserData(v); })
      .PropertyLet("UserData", kFirst + 2, [](CSession& o, Variant& v) { o.UserData(v); })
      .PropertyGet("Tag", kFirst + 3, [](CSession& o) { return o.Tag(); })
      .PropertyLet("Tag", kFirst + 3, [](CSession& o, Variant& v) { o.Tag(v); })
      .PropertySet("Tag", kFirst + 3, [](CSession& o, Variant& v) { o.Tag(v); })
      .PropertySet("Progressor", kFirst + 4,
                   [](CSession& o, Variant& v) { o.Progressor(ObjectArg<IProgressCallBack>(v)); })
      .PropertyGet("Progressor", kFirst + 4, [](CSession& o) { return o.Progressor(); })
      .PropertyGet("ID", kFirst + 5, [](CSession& o) { return o.ID(); })
      .PropertyGet("DataSource", kFirst + 6, [](CSession& o) { return o.DataSource(); })
      .PropertySet("DataSource", kFirst + 6,
                   [](CSession& o, Variant& v) { o.DataSource(ObjectArg<CDataSource>(v)); })
      .PropertyGet("Parameters", kFirst + 7, [](CSession& o) { return o.Parameters(); })
      .Method("start", kFirst + 8, [](CSession& o) { o.Start(); })
      .PropertyGet("Data", kFirst + 9, [](CSession& o) { return o.Data(); })
      .PropertySet("Data", kFirst + 9, [](CSession& o, Variant& v) { o.Data(ObjectArg<CData>(v)); })
      .Method("NextTick", kFirst + 10, [](CSession& o) { o.NextTick(); })
      .Method("Abort", kFirst + 11, [](CSession& o) { o.Abort(); })
      .Method("Done", kFirst + 12, [](CSession& o) { o.Done(); })
      .Build();
}

pa::ClassInfo MakeSessionsInfo() {
  pa::ClassInfo::Builder<CSessions> builder("CSessions");
  builder.ProgId("cvdl.CSessions");
  CollectionMembers<CSession>(builder, "CSeItem");
  return CollectionExists(builder).Build();
}

}  // namespace

pa::ClassInfo MakeDataSourceInfo(const std::string& class_name) {
  return pa::ClassInfo::Builder<CDataSource>(class_name)
      .ProgId("cvdl." + class_name)
      .PropertyGet("PriceDataType", kFirst, [](CDataSource& o) { return o.PriceDataType(); })
      .PropertyGet("DataFields", kFirst + 1, [](CDataSource& o) { return o.DataFields(); })
      .PropertyGet("Description", kFirst + 2, [](CDataSource& o) { return o.Description(); })
      .PropertyGet("Name", kFirst + 3, [](CDataSource& o) { return o.Name(); })
      .PropertyGet("Parameters", kFirst + 4, [](CDataSource& o) { return o.Parameters(); })
      .Method("Download", kFirst + 5, {P("Session")},
              [](CDataSource& o, Args& a) { o.Download(ObjectArg<CSession>(a[0])); })
      .Method("Abort", kFirst + 6, [](CDataSource& o) { o.Abort(); })
      .Method("Search", kFirst + 7, {P("Parameters")},
              [](CDataSource& o, Args& a) { return o.Search(ObjectArg<CParameters>(a[0])); })
      .Method("CreateSession", kFirst + 8, [](CDataSource& o) { return o.CreateSession(); })
      .Method("Clone", kFirst + 9, [](CDataSource& o) { return o.Clone(); })
      .Build();
}

const pa::ClassInfo* CDataField::GetClassInfo() const { return TableOf<MakeDataFieldInfo>(); }

const pa::ClassInfo* CDataFields::GetClassInfo() const { return TableOf<MakeDataFieldsInfo>(); }

const pa::ClassInfo* CData::GetClassInfo() const { return TableOf<MakeDataInfo>(); }

const pa::ClassInfo* IProgressCallBack::GetClassInfo() const { return TableOf<MakeProgressCallBackInfo>(); }

const pa::ClassInfo* CDataSource::GetClassInfo() const {
  static const pa::ClassInfo info = MakeDataSourceInfo("CDataSource");
  return &info;
}

const pa::ClassInfo* CDataSources::GetClassInfo() const { return TableOf<MakeDataSourcesInfo>(); }

const pa::ClassInfo* CSession::GetClassInfo() const { return TableOf<MakeSessionInfo>(); }

const pa::ClassInfo* CSessions::GetClassInfo() const { return TableOf<MakeSessionsInfo>(); }

void RegisterModelClasses(pa::ClassRegistry& registry) {
  RegisterCreatable<CDataField>(registry, *CDataField().GetClassInfo());
  RegisterCreatable<CDataFields>(registry, *CDataFields().GetClassInfo());
  RegisterCreatable<CData>(registry, *CData().GetClassInfo());
  RegisterCreatable<IProgressCallBack>(registry, *IProgressCallBack().GetClassInfo());
  RegisterCreatable<CDataSource>(registry, *CDataSource().GetClassInfo());
  RegisterCreatable<CDataSources>(registry, *CDataSources().GetClassInfo());
  RegisterCreatable<CSession>(registry, *CSession().GetClassInfo());
  RegisterCreatable<CSessions>(registry, *CSessions().GetClassInfo());
}

}  // namespace cvdl
