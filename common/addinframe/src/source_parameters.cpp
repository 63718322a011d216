// The calls by name on the download manager, its sources and a session's parameters.
#include "common/source_parameters.h"

#include "common/late_bound.h"
#include "cvdl/interface.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"

namespace common {

namespace pa = platform::automation;
using pa::Variant;

// Finds the source by name through the manager's late-bound collection and asks it for a session.
// SourceParameterRows and ParameterList both start here, and each call runs CreateSession again
// instead of reusing an earlier result.
Variant SourceSession(pa::Object& manager, const std::string& source) {
  const Variant sources = Get(manager, "DataSources");
  const Variant found = pa::CallByName(ObjectIn(sources), "Item", pa::MemberKind::Method, source);
  return pa::CallByName(ObjectIn(found), "CreateSession", pa::MemberKind::Method);
}

// Hands `take` the names of the sources whose price data type `offered` accepts, in the order the
// collection yields them.
void ForEachOfferedSource(pa::Object& manager, const std::function<bool(std::int32_t)>& offered,
                          const std::function<void(const std::string&)>& take) {
  const Variant sources = Get(manager, "DataSources");
  ForEach(ObjectIn(sources), [&](const Variant& item) {
    pa::Object& source = ObjectIn(item);
    if (offered(pa::CLng(Get(source, "PriceDataType")))) take(pa::CStr(Get(source, "Name")));
  });
}

// Turns a session's parameters into grid rows under one category. An empty `wanted` lets every
// parameter through; `date_text` is called unchecked, so it must not be null once a date parameter
// occurs.
std::vector<PropertyRecord> SourceParameterRows(pa::Object& manager, const std::string& source,
                                                const std::string& category,
                                                std::string (*date_text)(const Variant&),
                                                const std::function<bool(const std::string&)>& wanted) {
  std::vector<PropertyRecord> rows;
  Variant session = SourceSession(manager, source);
  const Variant parameters = Get(ObjectIn(session), "Parameters");
  ForEach(ObjectIn(parameters), [&](const Variant& item) {
    pa::Object& parameter = ObjectIn(item);
    const std::string name = pa::CStr(Get(parameter, "Name"));
    // Leaves only the callback: this parameter gets no row and the walk goes on.
    if (wanted && !wanted(name)) return;
    // These defaults survive for the types the switch does not name, whose value is never read.
    PropertyRecord record{category, name, kKindNone, Variant(""), false};
    switch (pa::CLng(Get(parameter, "ParameterType"))) {
      case cvdl::cvdlParameterTypeNumber:
        record.Kind = kKindNumber;
        record.Value = Get(parameter, "Value");
        break;
      case cvdl::cvdlParameterTypeString:
        record.Kind = kKindText;
        record.Value = Get(parameter, "Value");
        break;
      case cvdl::cvdlParameterTypeList:
        record.Kind = kKindList;
        record.Value = Get(parameter, "Value");
        break;
      case cvdl::cvdlParameterTypeDate:
        record.Kind = kKindDate;
        record.Value = Variant(date_text(Get(parameter, "Value")));
        break;
      case cvdl::cvdlParameterTypeBool:
        record.Kind = kKindBool;
        record.Value = Variant(pa::CBool(Get(parameter, "Value")) ? "True" : "False");
        break;
      default:  // text, data fields and any other type: read-only, without a value
        break;
    }
    rows.push_back(std::move(record));
  });
  return rows;
}

// Joins a list parameter's available values with "|". The result is empty when no parameter has
// the name, it is not of list type, or its values are no array.
std::string ParameterList(pa::Object& manager, const std::string& source, const std::string& name) {
  std::string list;
  Variant session = SourceSession(manager, source);
  const Variant parameters = Get(ObjectIn(session), "Parameters");
  ForEach(ObjectIn(parameters), [&](const Variant& item) {
    pa::Object& parameter = ObjectIn(item);
    if (pa::CStr(Get(parameter, "Name")) != name) return;
    if (pa::CLng(Get(parameter, "ParameterType")) != cvdl::cvdlParameterTypeList) return;
    const Variant values = Get(parameter, "AvailableValues");
    if (!values.IsArray()) return;
    for (const Variant& value : values.Array().Elements()) list += pa::CStr(value) + "|";
  });
  // Drops the separator after the last value: "A" and "B" build "A|B|" and return "A|B". The check
  // matters because `pop_back` on an empty string is undefined.
  if (!list.empty()) list.pop_back();
  return list;
}

std::string DateTextBeforeTime(const Variant& value) {
  std::string text = pa::CStr(value);
  const std::size_t blank = text.find(' ');
  // `blank` counts from 0, so the text is cut only when at least six characters precede the first
  // blank. "1/2/24 10:00" has it at 6 and gives "1/2/24"; "1 May 2024" has it at 1 and stays
  // whole.
  if (blank != std::string::npos && blank + 1 >= 7) return text.substr(0, blank);
  return text;
}

}  // namespace common
