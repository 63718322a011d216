// Member tables of the settings and parameter classes, and registration of every public class.
#include <string>
#include <vector>

#include "cvdl/classes.h"
#include "cvdl/cmanager.h"
#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/cxml_settings.h"
#include "member_table.h"
#include "platform/automation/accessors.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"

namespace cvdl {

namespace pa = platform::automation;
using member_table::kFirst;
using member_table::ObjectArg;
using member_table::RegisterCreatable;
using member_table::TableOf;
using pa::Args;
using pa::P;
using pa::Variant;

namespace {

// A String array 0..n-1 of the names, or an erased one when there are none.
Variant NamesArray(const std::vector<std::string>& names) {
  // Keeps this form, without bounds, when there are no names; Vector would otherwise be asked for
  // an upper bound of 0 - 1 = -1.
  pa::SafeArray array(pa::VarType::String);
  if (!names.empty()) {
    // The upper bound is inclusive: three names give the bounds 0 and 2.
    array = pa::SafeArray::Vector(0, static_cast<std::int32_t>(names.size()) - 1, pa::VarType::String);
    for (std::size_t i = 0; i < names.size(); ++i) array.Set(static_cast<std::int32_t>(i), Variant(names[i]));
  }
  return Variant(std::move(array));
}

// Property is a free function that changes the builder it is given and returns it, so the method
// chain can go on from the second call. String arguments pass through CStr before the settings
// object is called, so one that does not convert fails before the method starts.
pa::ClassInfo MakeSettingsInfo() {
  pa::ClassInfo::Builder<CXMLSettings> builder("CXMLSettings");
  builder.ProgId("cvdl.CXMLSettings");
  pa::Property(builder, MARKETBOOK_ACCESSORS(CXMLSettings, FileName), kFirst);
  return pa::Property(builder, MARKETBOOK_ACCESSORS(CXMLSettings, XMLString), kFirst + 1)
      .Method("DeleteKey", kFirst + 2, {P("Section").ByVal(), P("Key").ByVal()},
              [](CXMLSettings& o, Args& a) { o.DeleteKey(pa::CStr(a[0]), pa::CStr(a[1])); })
      .Method("DeleteSection", kFirst + 3, {P("Section")},
              [](CXMLSettings& o, Args& a) { o.DeleteSection(pa::CStr(a[0])); })
      .Method("EnumerateAllKeys", kFirst + 4, {P("Section"), P("Keys")},
              [](CXMLSettings& o, Args& a) {
                // The C++ method fills a vector; the late-bound caller gets the names in the Keys
                // argument and the count as the return value. If the look-up throws on an object
                // that is not loaded, a[1] keeps what the caller passed.
                std::vector<std::string> keys;
                // A loaded object erases the list before the look-up, which may still fail.
                if (o.Loaded()) a[1] = NamesArray(keys);
                // The section is converted only now, after the erase, so on a loaded object a
                // Section that does not convert also leaves an erased list.
                const std::int32_t n = o.EnumerateAllKeys(pa::CStr(a[0]), keys);
                a[1] = NamesArray(keys);
                return n;
              })
      .Method("EnumerateAllSections", kFirst + 5, {P("Sections")},
              [](CXMLSettings& o, Args& a) {
                // Same order as in EnumerateAllKeys, but the list is the first argument here:
                // erased beforehand on a loaded object, filled only once the call has returned.
                std::vector<std::string> sections;
                if (o.Loaded()) a[0] = NamesArray(sections);
                const std::int32_t n = o.EnumerateAllSections(sections);
                a[0] = NamesArray(sections);
                return n;
              })
      .Method("GetSetting", kFirst + 6, {P("Section"), P("Key"), P("Default").Opt(Variant(""))},
              [](CXMLSettings& o, Args& a) {
                // An omitted Default arrives as the empty string given to Opt, so a[2] is
                // converted without a test for a missing argument.
                return o.GetSetting(pa::CStr(a[0]), pa::CStr(a[1]), pa::CStr(a[2]));
              })
      .Method("LoadFile", kFirst + 7, [](CXMLSettings& o) { o.LoadFile(); })
      .Method("SaveFile", kFirst + 8, {P("FileName").Opt(Variant(""))},
              [](CXMLSettings& o, Args& a) { o.SaveFile(pa::CStr(a[0])); })
      .Method("SaveSetting", kFirst + 9, {P("Section").ByVal(), P("Key").ByVal(), P("Value").ByVal()},
              [](CXMLSettings& o, Args& a) { o.SaveSetting(pa::CStr(a[0]), pa::CStr(a[1]), pa::CStr(a[2])); })
      .Build();
}

// Editable, DefaultValue, AvailableValues and Name are entered with a getter alone, so late-bound
// callers can read them but not assign them.
pa::ClassInfo MakeParameterInfo() {
  pa::ClassInfo::Builder<CParameter> builder("CParameter");
  builder.ProgId("cvdl.CParameter")
      .PropertyGet("Editable", kFirst, [](CParameter& o) { return o.Editable(); })
      .PropertyGet("DefaultValue", kFirst + 1, [](CParameter& o) { return o.DefaultValue(); })
      .PropertyGet("AvailableValues", kFirst + 2, [](CParameter& o) { return o.AvailableValues(); });
  // As the default member, ParameterType is what a caller gets when it names no member, not Value.
  // It uses up no number after kFirst, so Value follows AvailableValues directly at kFirst + 3.
  pa::Property(builder, MARKETBOOK_ACCESSORS(CParameter, ParameterType), pa::DispIdValue);
  // Let hands the value to Value, Set the object to SetValue.
  return pa::Property(builder, MARKETBOOK_ACCESSORS(CParameter, Value), kFirst + 3)
      .PropertySet("Value", kFirst + 3, [](CParameter& o, Variant& v) { o.SetValue(v); })
      .PropertyGet("Name", kFirst + 4, [](CParameter& o) { return o.Name(); })
      .Method("SaveValue", kFirst + 5, {P("oSettings"), P("Section")},
              [](CParameter& o, Args& a) { o.SaveValue(ObjectArg<CXMLSettings>(a[0]), pa::CStr(a[1])); })
      .Method("LoadValue", kFirst + 6, {P("oSettings"), P("Section"), P("Default").Opt(Variant(""))},
              [](CParameter& o, Args& a) {
                o.LoadValue(ObjectArg<CXMLSettings>(a[0]), pa::CStr(a[1]), pa::CStr(a[2]));
              })
      .Build();
}

// The shared collection members take kFirst to kFirst + 4, so this class's own begin at kFirst +
// 5. A member added to the shared helpers with the next number would collide with SaveValues.
pa::ClassInfo MakeParametersInfo() {
  pa::ClassInfo::Builder<CParameters> builder("CParameters");
  builder.ProgId("cvdl.CParameters");
  // The call fills the builder in place, so its returned reference can be dropped. CParameter is
  // the class that Add accepts as its item.
  member_table::CollectionMembers<CParameter>(builder, "CPaItem");
  return member_table::CollectionExists(builder)
      .Method("SaveValues", kFirst + 5, {P("oSettings"), P("Section")},
              [](CParameters& o, Args& a) { o.SaveValues(ObjectArg<CXMLSettings>(a[0]), pa::CStr(a[1])); })
      .Method("LoadValues", kFirst + 6, {P("oSettings"), P("Section")},
              [](CParameters& o, Args& a) { o.LoadValues(ObjectArg<CXMLSettings>(a[0]), pa::CStr(a[1])); })
      .Build();
}

}  // namespace

// TableOf keeps a separate static for each Make function, so the three classes here never share a
// table, while all objects of one class do.
const pa::ClassInfo* CXMLSettings::GetClassInfo() const { return TableOf<MakeSettingsInfo>(); }

const pa::ClassInfo* CParameter::GetClassInfo() const { return TableOf<MakeParameterInfo>(); }

const pa::ClassInfo* CParameters::GetClassInfo() const { return TableOf<MakeParametersInfo>(); }

// A temporary object is built just to call GetClassInfo; the table it returns is static and stays
// valid after the object is gone. The constructors of these classes therefore run during
// registration.
void RegisterClasses(pa::ClassRegistry& registry) {
  RegisterCreatable<CXMLSettings>(registry, *CXMLSettings().GetClassInfo());
  RegisterCreatable<CParameter>(registry, *CParameter().GetClassInfo());
  RegisterCreatable<CParameters>(registry, *CParameters().GetClassInfo());
  // The object model and then the manager with its data sources, so this one function reaches all
  // three groups.
  RegisterModelClasses(registry);
  RegisterManagerClasses(registry);
}

}  // namespace cvdl
