// Ccvdl: the data-source lists made from a download manager's sources.
#include "massivo/ccvdl.h"

#include <functional>
#include <string>

#include "cvdl/interface.h"
#include "late_bound.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace massivo {

namespace pa = platform::automation;
using pa::Variant;

namespace {

// Reports any failure of the class under one error number, with the member's name in the source
// text. Callers clear the pending error first, so the original number and text do not reach the
// client. Being noreturn, it can end a catch block of a function that must return a value.
[[noreturn]] void Fail(const char* member) {
  pa::RaiseError(kCcvdlFailure, "Ccvdl component failure", std::string("Massivo.Ccvdl.") + member);
}

// What the list builders need of one source, with the object itself kept so that a session can be
// made from it.
struct Source {
  Variant object;
  std::string name;
  std::string description;
  std::int32_t flags = 0;
};

// Reads each source through late-bound properties and calls the visitor at once, in collection
// order. A visitor that returns early merely skips that source; an error it raises ends the walk.
void ForEachSource(pa::Object& manager, const std::function<void(const Source&)>& visit) {
  const Variant sources = Get(manager, "DataSources");
  ForEach(ObjectIn(sources), [&](const Variant& item) {
    pa::Object& source = ObjectIn(item);
    Source s;
    s.object = item;
    s.flags = pa::CLng(Get(source, "PriceDataType"));
    s.name = pa::CStr(Get(source, "Name"));
    s.description = pa::CStr(Get(source, "Description"));
    visit(s);
  });
}

// The parameters of a new session of the source (never started).
Variant SessionParameters(const Source& source, Variant& session) {
  // The session goes to the caller's variable, which keeps it alive while its parameters are being
  // read.
  session = pa::CallByName(ObjectIn(source.object), "CreateSession", pa::MemberKind::Method);
  return Get(ObjectIn(session), "Parameters");
}

bool HasAdjustment(const Variant& parameters) {
  return pa::CBool(pa::CallByName(ObjectIn(parameters), "Exists", pa::MemberKind::Method, "ADJUST VALUES"));
}

}  // namespace

// Creates the download manager by its ProgID; when that fails, construction itself fails with the
// component error.
Ccvdl::Ccvdl() {
  try {
    m_Manager = pa::CreateObject(cvdl::kCManagerProgId);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    Fail("Class_Initialize");
  }
}

Ccvdl::Ccvdl(pa::Ref<pa::Object> manager) : m_Manager(std::move(manager)) {}

Ccvdl::~Ccvdl() = default;

// Builds a 1-based table of three rows (name, description, adjustment) with one column per entry.
// The result stays Empty when no source qualifies.
Variant Ccvdl::varDataSource() {
  try {
    Variant result;
    std::int32_t n = 0;
    pa::SafeArray table;
    auto grow = [&] {
      ++n;
      if (n == 1) {
        table = pa::SafeArray(pa::VarType::Variant, {pa::ArrayBound{1, 3}, pa::ArrayBound{1, 1}});
      } else {
        // Entries are columns because a preserving resize changes the last dimension only; name,
        // description and adjustment keep their rows as n grows.
        table.ReDimPreserve({pa::ArrayBound{1, 3}, pa::ArrayBound{1, n}});
      }
    };
    ForEachSource(*m_Manager, [&](const Source& s) {
      if ((s.flags & (cvdl::cvdlPriceDataTypeStocks | cvdl::cvdlPriceDataTypeCommodities)) == 0 ||
          s.name == "DDE")
        return;
      grow();
      table.Set(1, n, Variant(s.name));
      table.Set(2, n, Variant(s.description));
      Variant session;
      const Variant parameters = SessionParameters(s, session);
      // A source with the adjustment parameter takes two columns, one for each choice. One such
      // source followed by a plain one gives n = 3.
      if (HasAdjustment(parameters)) {
        table.Set(3, n, Variant("NO ADJUST VALUES"));
        grow();
        table.Set(1, n, Variant(s.name));
        table.Set(2, n, Variant(s.description));
        table.Set(3, n, Variant("ADJUST VALUES"));
      } else {
        table.Set(3, n, Variant(""));
      }
    });
    if (n > 0) result = Variant(std::move(table));
    return result;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    Fail("varDataSource");
  }
}

// Answers by trying to read the source collection. Any exception counts as not started, since
// nothing may leave a noexcept function.
bool Ccvdl::ManagerStarted() const noexcept {
  if (!m_Manager) return false;
  try {
    const Variant sources = Get(*m_Manager, "DataSources");
    return sources.IsObject() && !sources.IsNothing();
  } catch (...) {
    pa::Err().Clear();
    return false;
  }
}

// Joins the entries with bars. Unlike the table, it also takes dividend sources and does not leave
// out "DDE", and it raises the component error instead of returning Empty when nothing qualifies.
Variant Ccvdl::strDataSource() {
  try {
    std::string text;
    ForEachSource(*m_Manager, [&](const Source& s) {
      if ((s.flags & (cvdl::cvdlPriceDataTypeStocks | cvdl::cvdlPriceDataTypeCommodities |
                      cvdl::cvdlPriceDataTypeDividends)) == 0)
        return;
      // A source S with list values A and B adds "S|S(A)|S(B)|"; the adjustment parameter adds two
      // more entries after them.
      text += s.name + "|";
      Variant session;
      const Variant parameters = SessionParameters(s, session);
      ForEach(ObjectIn(parameters), [&](const Variant& item) {
        pa::Object& parameter = ObjectIn(item);
        if (pa::CLng(Get(parameter, "ParameterType")) != cvdl::cvdlParameterTypeList) return;
        const Variant values = Get(parameter, "AvailableValues");
        if (!values.IsArray()) return;
        for (const Variant& value : values.Array().Elements()) text += s.name + "(" + pa::CStr(value) + ")|";
      });
      if (HasAdjustment(parameters)) text += s.name + "(NO ADJUST VALUES)|" + s.name + "(ADJUST VALUES)|";
    });
    // Nothing qualified: no last character to take away.
    if (text.empty()) pa::RaiseError(pa::errnum::InvalidProcedureCall);
    // Every piece ends in a bar, so exactly one is left over at the end.
    text.pop_back();
    return Variant(std::move(text));
  } catch (const pa::Error&) {
    pa::Err().Clear();
    Fail("strDataSource");
  }
}

}  // namespace massivo
