// Member tables of the download object model's public classes.
#include <string>

#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cdata_sources.h"
#include "cvdl/classes.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/source_dde.h"
#include "member_table.h"
#include "platform/automation/accessors.h"
#include "platform/automation/convert.h"
#include "progress_callback_class.h"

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

// The session's error record as late-bound callers read it: a copy with its four fields.
class SessionErrorRecord : public pa::Object {
 public:
  // Takes the record by value and moves it in: later errors in the session do not change an object
  // the caller already holds, and reading Error again makes a new one.
  explicit SessionErrorRecord(cvdlSessionError record) : record_(std::move(record)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    // Built inside the member function because its lambdas read the private record_. The table has
    // no ProgID and RegisterModelClasses leaves the class out; a caller gets such an object from a
    // session's Error property.
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<SessionErrorRecord>("cvdlSessionError")
            .PropertyGet("ErrorType", kFirst, [](SessionErrorRecord& o) { return o.record_.ErrorType; })
            .PropertyGet("ErrorNumber", kFirst + 1,
                         [](SessionErrorRecord& o) { return o.record_.ErrorNumber; })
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

// The Property calls add to the builder in place; only the reference returned by the last one is
// used, to chain Build.
pa::ClassInfo MakeDataFieldInfo() {
  pa::ClassInfo::Builder<CDataField> builder("CDataField");
  builder.ProgId("cvdl.CDataField");
  pa::Property(builder, MARKETBOOK_ACCESSORS(CDataField, Name), kFirst);
  pa::Property(builder, MARKETBOOK_ACCESSORS(CDataField, DataType), kFirst + 1);
  return pa::Property(builder, MARKETBOOK_ACCESSORS(CDataField, Data), kFirst + 2).Build();
}

pa::ClassInfo MakeDataFieldsInfo() {
  pa::ClassInfo::Builder<CDataFields> builder("CDataFields");
  builder.ProgId("cvdl.CDataFields");
  CollectionMembers<CDataField>(builder, "CDaItem");
  return CollectionExists(builder).Build();
}

// Values has a getter alone, so a late-bound caller cannot assign it.
pa::ClassInfo MakeDataInfo() {
  return pa::ClassInfo::Builder<CData>("CData")
      .ProgId("cvdl.CData")
      .PropertyGet("Values", kFirst, [](CData& o) { return o.Values(); })
      .Build();
}

// The members and their numbers come from ProgressCallBackMembers; only the class name and the
// ProgID are set here.
pa::ClassInfo MakeProgressCallBackInfo() {
  pa::ClassInfo::Builder<ProgressCallBackClass> builder("IProgressCallBack");
  builder.ProgId("cvdl.IProgressCallBack");
  return ProgressCallBackMembers(builder).Build();
}

// Leaving out CollectionExists keeps kFirst + 4 unused in this table, so a late-bound call to
// Exists finds no member.
pa::ClassInfo MakeDataSourcesInfo() {
  pa::ClassInfo::Builder<CDataSources> builder("CDataSources");
  builder.ProgId("cvdl.CDataSources");
  return CollectionMembers<CDataSource>(builder, "CDaItem").Build();  // no Exists
}

// The members of CSession, for its own table and those of the classes that implement it.
// Progressor, DataSource and Data are set with an object of their own class, or Nothing.
template <class C>
pa::ClassInfo::Builder<C>& SessionMembers(pa::ClassInfo::Builder<C>& builder) {
  // Fills the builder in place and returns it. The members here take kFirst to kFirst + 12, so a
  // class that adds its own must begin at kFirst + 13. C is the concrete class, so the lambdas
  // call its methods without a cast.
  builder
      .PropertyGet("Error", kFirst,
                   [](C& o) { return pa::Ref<pa::Object>(pa::MakeRef<SessionErrorRecord>(o.Error())); })
      .PropertyGet("Status", kFirst + 1, [](C& o) { return o.Status(); });
  pa::VariantProperty(builder, MARKETBOOK_ACCESSORS(C, UserData), kFirst + 2);
  pa::VariantProperty(builder, MARKETBOOK_ACCESSORS(C, Tag), kFirst + 3);
  pa::ObjectProperty(builder, MARKETBOOK_ACCESSORS(C, Progressor), kFirst + 4);
  // ID, like Parameters, Status and Error, gets no setter, so a late-bound caller can only read
  // it.
  builder.PropertyGet("ID", kFirst + 5, [](C& o) { return o.ID(); });
  pa::ObjectProperty(builder, MARKETBOOK_ACCESSORS(C, DataSource), kFirst + 6);
  builder.PropertyGet("Parameters", kFirst + 7, [](C& o) { return o.Parameters(); })
      .Method("start", kFirst + 8, [](C& o) { o.Start(); });
  return pa::ObjectProperty(builder, MARKETBOOK_ACCESSORS(C, Data), kFirst + 9)
      .Method("NextTick", kFirst + 10, [](C& o) { o.NextTick(); })
      .Method("Abort", kFirst + 11, [](C& o) { o.Abort(); })
      .Method("Done", kFirst + 12, [](C& o) { o.Done(); });
}

// For CSession itself the shared list is the whole table.
pa::ClassInfo MakeSessionInfo() {
  pa::ClassInfo::Builder<CSession> builder("CSession");
  builder.ProgId("cvdl.CSession");
  return SessionMembers(builder).Build();
}

// The DDE session's own members come after those of CSession, which callers use the most.
pa::ClassInfo MakeSessionDDEInfo() {
  // The shared members keep the same numbers as in the CSession table, so a caller that stored the
  // number of Start or Data for one class reaches the same member in the other.
  pa::ClassInfo::Builder<CSessionDDE> builder("CSessionDDE");
  builder.ProgId("cvdl.CSessionDDE");
  SessionMembers(builder)
      .PropertyGet("HAResult", kFirst + 13, [](CSessionDDE& o) { return o.HAResult(); })
      .PropertyGet("ConvID", kFirst + 14, [](CSessionDDE& o) { return o.ConvID(); });
  // SessionType takes the last number, kFirst + 15. The builder already holds everything added by
  // the chain above, whose result was dropped.
  return pa::Property(builder, MARKETBOOK_ACCESSORS(CSessionDDE, SessionType), kFirst + 15).Build();
}

pa::ClassInfo MakeSessionsInfo() {
  pa::ClassInfo::Builder<CSessions> builder("CSessions");
  builder.ProgId("cvdl.CSessions");
  CollectionMembers<CSession>(builder, "CSeItem");
  return CollectionExists(builder).Build();
}

}  // namespace

// Not in the unnamed namespace, unlike the other Make functions here, so other sources can build
// the same member list under their own class name. The name also makes the ProgID: "CDataSource"
// gives "cvdl.CDataSource". Each call builds a new table by value, so the caller must keep it for
// as long as pointers to it are in use.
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

// The table is built at the first call; if several threads arrive together, one builds it and the
// others wait, as the language guarantees for a static local.
const pa::ClassInfo* CDataField::GetClassInfo() const { return TableOf<MakeDataFieldInfo>(); }

const pa::ClassInfo* CDataFields::GetClassInfo() const { return TableOf<MakeDataFieldsInfo>(); }

const pa::ClassInfo* CData::GetClassInfo() const { return TableOf<MakeDataInfo>(); }

// Gives the same table that RegisterModelClasses passes to the registry for this class.
const pa::ClassInfo* ProgressCallBackClass::GetClassInfo() const {
  return TableOf<MakeProgressCallBackInfo>();
}

const pa::ClassInfo* CDataSource::GetClassInfo() const {
  // TableOf accepts only a Make function without parameters, and this one takes the class name, so
  // the static is kept here. It must be static because its address is returned.
  static const pa::ClassInfo info = MakeDataSourceInfo("CDataSource");
  return &info;
}

const pa::ClassInfo* CDataSources::GetClassInfo() const { return TableOf<MakeDataSourcesInfo>(); }

const pa::ClassInfo* CSession::GetClassInfo() const { return TableOf<MakeSessionInfo>(); }

const pa::ClassInfo* CSessionDDE::GetClassInfo() const { return TableOf<MakeSessionDDEInfo>(); }

const pa::ClassInfo* CSessions::GetClassInfo() const { return TableOf<MakeSessionsInfo>(); }

// Most lines get the table from a temporary object, the progress callback and the DDE session
// straight from TableOf without building one. Both ways lead to the same static table, since
// GetClassInfo returns it too. A public class added to this model needs a line here to be created
// by its ProgID; a table alone does not register it.
void RegisterModelClasses(pa::ClassRegistry& registry) {
  RegisterCreatable<CDataField>(registry, *CDataField().GetClassInfo());
  RegisterCreatable<CDataFields>(registry, *CDataFields().GetClassInfo());
  RegisterCreatable<CData>(registry, *CData().GetClassInfo());
  RegisterCreatable<ProgressCallBackClass>(registry, *TableOf<MakeProgressCallBackInfo>());
  RegisterCreatable<CDataSource>(registry, *CDataSource().GetClassInfo());
  RegisterCreatable<CDataSources>(registry, *CDataSources().GetClassInfo());
  RegisterCreatable<CSession>(registry, *CSession().GetClassInfo());
  RegisterCreatable<CSessions>(registry, *CSessions().GetClassInfo());
  // Registered under its own ProgID beside CSession, so a client can create a DDE session directly
  // as well.
  RegisterCreatable<CSessionDDE>(registry, *TableOf<MakeSessionDDEInfo>());
}

}  // namespace cvdl
