// The member table of Class2: every member of _Class2 under its name and the DISPID of its place
// in the interface.
#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "qvor/class2.h"

namespace qvor {

namespace pa = platform::automation;

namespace {

// GetSection gets this number, GetValueString 0x60030001, and so on in the order of the calls in
// MakeClassInfo.
constexpr pa::DispId kFirstDispId = 0x60030000;

std::vector<pa::ParamInfo> Params(std::initializer_list<const char*> names) {
  std::vector<pa::ParamInfo> params;
  for (const char* n : names) params.push_back(pa::P(n));
  return params;
}

// `prefix`, then `first`..`last` numbered after `stem`, then `suffix`.
std::vector<pa::ParamInfo> NumberedParams(const std::vector<std::string>& prefix, const char* stem, int first,
                                          int last, const std::vector<std::string>& suffix = {}) {
  std::vector<pa::ParamInfo> params;
  for (const auto& n : prefix) params.push_back(pa::P(n));
  // The stem "Key" with 1 to 3 gives Key1, Key2 and Key3.
  for (int i = first; i <= last; ++i) params.push_back(pa::P(stem + std::to_string(i)));
  for (const auto& n : suffix) params.push_back(pa::P(n));
  return params;
}

// Converts instead of demanding a string, so a caller may pass the number 12 where "12" is meant.
std::string Text(pa::Args& a, std::size_t i) { return pa::CStr(a[i]); }

// The key arguments a[from] ... a[from + n - 1], read and written back as one block.
struct KeyBlock {
  // The form methods take a pointer to consecutive Variants, so the arguments are copied into a
  // vector of their own first. What a method changes there stays unseen by the caller until
  // WriteBack.
  KeyBlock(pa::Args& a, std::size_t from, std::size_t n) : args(a), first(from), values(n) {
    for (std::size_t i = 0; i < n; ++i) values[i] = a[from + i];
  }
  // Runs after the method has returned. If the method raises, this step is skipped and the
  // caller's key arguments keep their old values.
  void WriteBack() {
    for (std::size_t i = 0; i < values.size(); ++i) args[first + i] = values[i];
  }
  // Only a reference: a block must not outlive the call whose arguments it was made from.
  pa::Args& args;
  std::size_t first;
  std::vector<Variant> values;
};

pa::ClassInfo MakeClassInfo() {
  // Each registration below takes the next id, so the order of the calls is part of the interface.
  // Inserting, removing or moving one shifts the ids of those after it, and clients bound by
  // number would then reach the wrong member.
  pa::DispId id = kFirstDispId;
  pa::ClassInfo::Builder<Class2> b("Class2");
  b.ProgId(kClass2ProgId).Clsid(kClass2Clsid).Iid(kClass2Iid);
  b.Method("GetSection", id++, Params({"strSection", "strFile"}),
           [](Class2& o, pa::Args& a) { return o.GetSection(Text(a, 0), Text(a, 1)); });
  b.Method("GetValueString", id++, Params({"strSection", "strKey", "strFile"}),
           [](Class2& o, pa::Args& a) { return o.GetValueString(Text(a, 0), Text(a, 1), Text(a, 2)); });
  b.Method("SetValue", id++, Params({"strSection", "strKey", "StrValue", "strFile"}),
           [](Class2& o, pa::Args& a) { return o.SetValue(Text(a, 0), Text(a, 1), Text(a, 2), Text(a, 3)); });
  b.Method("GetValueInteger", id++, Params({"strSection", "strKey", "strFile"}),
           [](Class2& o, pa::Args& a) { return o.GetValueInteger(Text(a, 0), Text(a, 1), Text(a, 2)); });
  // The first three arguments go through as Variants, so PerezapisMas itself has to deal with
  // their types; only the mask is turned into text here.
  b.Method("PerezapisMas", id++, Params({"MyMas", "MyN", "MyLen", "Maska"}),
           [](Class2& o, pa::Args& a) { return o.PerezapisMas(a[0], a[1], a[2], Text(a, 3)); });
  // The last two parameters default to a Long 0, so a caller who leaves them out gets the same
  // result as one who passes 0.
  b.Method("ZapolnMas", id++,
           {pa::P("strFile"), pa::P("Prizn"), pa::P("Kol2").Opt(Variant(std::int32_t{0})),
            pa::P("ColP2").Opt(Variant(std::int32_t{0}))},
           [](Class2& o, pa::Args& a) {
             // CInt holds Prizn to 16 bits and raises an overflow beyond that, while the other two
             // numbers may use the full 32.
             return o.ZapolnMas(Text(a, 0), pa::CInt(a[1]), pa::CLng(a[2]), pa::CLng(a[3]));
           });
  // Key1 to Key16 are a[0] to a[15], which puts Kuda at a[16].
  b.Method("ReadParForm9", id++, NumberedParams({}, "Key", 1, 16, {"Kuda"}), [](Class2& o, pa::Args& a) {
    KeyBlock keys(a, 0, 16);
    o.ReadParForm9(keys.values.data(), Text(a, 16));
    keys.WriteBack();
  });
  // MyColor comes first and moves everything up by one: the keys start at a[1] and Kuda is a[17].
  b.Method("ReadParForm3", id++, NumberedParams({"MyColor"}, "Key", 1, 16, {"Kuda"}),
           [](Class2& o, pa::Args& a) {
             KeyBlock keys(a, 1, 16);
             o.ReadParForm3(Text(a, 0), keys.values.data(), Text(a, 17));
             keys.WriteBack();
           });
  b.Method("ReadReestrFuncLag", id++, Params({"NameFunc"}),
           [](Class2& o, pa::Args& a) { return o.ReadReestrFuncLag(Text(a, 0)); });
  b.Method("WriteReestrFuncLag", id++, Params({"NameFunc", "myText"}),
           [](Class2& o, pa::Args& a) { o.WriteReestrFuncLag(Text(a, 0), Text(a, 1)); });
  b.Method("ReadReestrFuncMacro", id++, Params({"NameFunc"}),
           [](Class2& o, pa::Args& a) { return o.ReadReestrFuncMacro(Text(a, 0)); });
  b.Method("SaveReestrFuncMacro", id++, Params({"NameFile"}),
           [](Class2& o, pa::Args& a) { return o.SaveReestrFuncMacro(a[0]); });
  b.Method("OpenReestrFuncMacro", id++, Params({"NameFile"}),
           [](Class2& o, pa::Args& a) { return o.OpenReestrFuncMacro(a[0]); });
  b.Method("DelReestrFuncMacro", id++, Params({"NameFunc"}),
           [](Class2& o, pa::Args& a) { o.DelReestrFuncMacro(Text(a, 0)); });
  b.Method("WriteReestrFuncMacro", id++, Params({"NameFunc", "myText"}),
           [](Class2& o, pa::Args& a) { o.WriteReestrFuncMacro(Text(a, 0), Text(a, 1)); });
  b.Method("InitListBoxMacro", id++, [](Class2& o) { return o.InitListBoxMacro(); });
  // The writing members take the keys as input only, so there is no WriteBack here.
  b.Method("WriteParForm9", id++, NumberedParams({}, "Key", 1, 16, {"Kuda"}), [](Class2& o, pa::Args& a) {
    KeyBlock keys(a, 0, 16);
    o.WriteParForm9(keys.values.data(), Text(a, 16));
  });
  b.Method("WriteParForm3", id++, NumberedParams({}, "Key", 1, 16, {"Kuda"}), [](Class2& o, pa::Args& a) {
    KeyBlock keys(a, 0, 16);
    o.WriteParForm3(keys.values.data(), Text(a, 16));
  });
  b.Method("DeleteParForm3", id++, Params({"Kuda"}),
           [](Class2& o, pa::Args& a) { o.DeleteParForm3(Text(a, 0)); });
  // a[1] and a[2] are passed on unconverted: the method puts its result into a[1], and a text copy
  // would lose it.
  b.Method("MyReadReestrNameFunc", id++, Params({"Kuda", "GlobalNameFunction", "MyNameFunction"}),
           [](Class2& o, pa::Args& a) { o.MyReadReestrNameFunc(Text(a, 0), a[1], a[2]); });
  b.Method("MyWriteReestrNameFunc", id++, Params({"Kuda", "GlobalNameFunction"}),
           [](Class2& o, pa::Args& a) { o.MyWriteReestrNameFunc(Text(a, 0), a[1]); });
  b.Method("MyWriteReestrTypeFunc", id++, Params({"Kuda", "GlobalTypeFunction"}),
           [](Class2& o, pa::Args& a) { o.MyWriteReestrTypeFunc(Text(a, 0), a[1]); });
  b.Method("MyReadReestrTypeFunc", id++, Params({"Kuda", "GlobalTypeFunction", "MyTypeFunction"}),
           [](Class2& o, pa::Args& a) { o.MyReadReestrTypeFunc(Text(a, 0), a[1], a[2]); });
  b.Method("MyWriteReestrParam", id++, Params({"Kuda", "NamePar", "Parametr"}),
           [](Class2& o, pa::Args& a) { o.MyWriteReestrParam(Text(a, 0), a[1], a[2]); });
  // Parametr works both ways: the value passed in serves as the default, and the stored text
  // replaces it when the key exists.
  b.Method("MyReadReestrParam", id++, Params({"Kuda", "NamePar", "Parametr"}),
           [](Class2& o, pa::Args& a) { o.MyReadReestrParam(Text(a, 0), a[1], a[2]); });
  // NamePar is optional without a default value, so a missing name can be told from "". Left out,
  // it means the whole section; an empty text is refused as a key.
  b.Method("MyDeleleReestrParam", id++, {pa::P("Kuda"), pa::P("NamePar").Opt()}, [](Class2& o, pa::Args& a) {
    o.MyDeleleReestrParam(Text(a, 0), a[1]);
    return Variant();
  });
  b.Method("ReadParIntrad2", id++, NumberedParams({}, "Key", 1, 8), [](Class2& o, pa::Args& a) {
    KeyBlock keys(a, 0, 8);
    o.ReadParIntrad2(keys.values.data());
    keys.WriteBack();
  });
  // Two Key and thirteen Che parameters make the 15 values of the block, with Che1 at index 2.
  b.Method("ReadParIntrad3", id++, NumberedParams({"Key2", "Key3"}, "Che", 1, 13),
           [](Class2& o, pa::Args& a) {
             KeyBlock keys(a, 0, 15);
             o.ReadParIntrad3(keys.values.data());
             keys.WriteBack();
           });
  b.Method("WriteParIntrad2", id++, NumberedParams({}, "Key", 1, 8), [](Class2& o, pa::Args& a) {
    KeyBlock keys(a, 0, 8);
    o.WriteParIntrad2(keys.values.data());
  });
  b.Method("WriteParIntrad3", id++, NumberedParams({"Key2", "Key3"}, "Che", 1, 13),
           [](Class2& o, pa::Args& a) {
             KeyBlock keys(a, 0, 15);
             o.WriteParIntrad3(keys.values.data());
           });
  return b.Build();
}

pa::Ref<pa::Object> NewClass2() { return pa::MakeRef<Class2>(); }

}  // namespace

const pa::ClassInfo* Class2::GetClassInfo() const {
  // Built on the first call and shared by all objects of the class; being static, it keeps the
  // returned pointer valid after the object is gone.
  static const pa::ClassInfo info = MakeClassInfo();
  return &info;
}

// The temporary object serves only to reach GetClassInfo and dies at the end of the statement; the
// reference registered stays good because the info is static.
void RegisterClasses(pa::ClassRegistry& registry) { registry.Register(*Class2().GetClassInfo(), NewClass2); }

}  // namespace qvor
