// Stand-ins for the download library's objects in tests of the libraries that call it by name:
// a manager (`DataSources`), its sources (`Name`, `PriceDataType`, `CreateSession`), their
// sessions (`Parameters`) and parameters (`Name`, `ParameterType`, `Value`, `AvailableValues`),
// with the lists a test lays down. `FakeManagerRegistration` registers "cvdl.CManager" in-process
// for as long as it lives, so a library's `CreateObject("cvdl.CManager")` gets the stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/object.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"

namespace common::testing {

namespace pa = platform::automation;
using pa::Ref;
using pa::Variant;

// A session parameter as the download library offers it.
struct FakeParameterDef {
  std::string name;
  std::int32_t type;  // cvdlParameterType
  Variant value;
  std::vector<std::string> available;  // list parameters
};

class FakeParameter : public pa::Object {
 public:
  explicit FakeParameter(FakeParameterDef def) : def_(std::move(def)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeParameter>("CParameter")
            .PropertyGet("Name", 1, [](FakeParameter& o) { return Variant(o.def_.name); })
            .PropertyGet("ParameterType", 2, [](FakeParameter& o) { return Variant(o.def_.type); })
            .PropertyGet("Value", 3, [](FakeParameter& o) { return o.def_.value; })
            .PropertyGet("AvailableValues", 4,
                         [](FakeParameter& o) {
                           if (o.def_.available.empty()) return Variant();
                           pa::SafeArray values = pa::SafeArray::Vector(
                               0, static_cast<std::int32_t>(o.def_.available.size()) - 1);
                           for (std::size_t i = 0; i < o.def_.available.size(); ++i)
                             values.Set(static_cast<std::int32_t>(i), Variant(o.def_.available[i]));
                           return Variant(std::move(values));
                         })
            .Build();
    return &info;
  }

 private:
  FakeParameterDef def_;
};

class FakeSession : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeSession>("CSession")
            .PropertyGet("Parameters", 1, [](FakeSession& o) { return Variant(o.parameters); })
            .Build();
    return &info;
  }
  Ref<pa::Collection> parameters = pa::MakeRef<pa::Collection>();
};

class FakeSource : public pa::Object {
 public:
  FakeSource(std::string name, std::int32_t flags, std::vector<FakeParameterDef> parameters)
      : name_(std::move(name)), flags_(flags), parameters_(std::move(parameters)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeSource>("CDataSource")
            .PropertyGet("Name", 1, [](FakeSource& o) { return Variant(o.name_); })
            .PropertyGet("PriceDataType", 2, [](FakeSource& o) { return Variant(o.flags_); })
            .Method("CreateSession", 3,
                    [](FakeSource& o) {
                      ++o.sessions;
                      auto session = pa::MakeRef<FakeSession>();
                      for (const FakeParameterDef& def : o.parameters_)
                        session->parameters->Add(Variant(Ref<pa::Object>(pa::MakeRef<FakeParameter>(def))),
                                                 Variant(def.name));
                      return Variant(Ref<pa::Object>(session));
                    })
            .Build();
    return &info;
  }
  int sessions = 0;

 private:
  std::string name_;
  std::int32_t flags_;
  std::vector<FakeParameterDef> parameters_;
};

class FakeManager : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeManager>("CManager")
            .PropertyGet("DataSources", 1, [](FakeManager& o) { return Variant(o.sources); })
            .Build();
    return &info;
  }
  Ref<pa::Collection> sources = pa::MakeRef<pa::Collection>();
};

inline constexpr std::int32_t kString = 2;
inline constexpr std::int32_t kNumber = 1;
inline constexpr std::int32_t kList = 3;
inline constexpr std::int32_t kDate = 4;
inline constexpr std::int32_t kBool = 5;

// "cvdl.CManager" made in-process as a stand-in manager with these sources, until destroyed.
class FakeManagerRegistration {
 public:
  explicit FakeManagerRegistration(std::vector<Ref<FakeSource>> sources) {
    pa::ClassRegistry::Instance().Register("cvdl.CManager", "", [sources] {
      auto manager = pa::MakeRef<FakeManager>();
      for (const Ref<FakeSource>& s : sources)
        manager->sources->Add(Variant(Ref<pa::Object>(s)),
                              Variant(pa::CStr(pa::CallByName(*s, "Name", pa::MemberKind::PropertyGet))));
      return Ref<pa::Object>(manager);
    });
  }
  ~FakeManagerRegistration() { pa::ClassRegistry::Instance().Unregister("cvdl.CManager"); }
  FakeManagerRegistration(const FakeManagerRegistration&) = delete;
  FakeManagerRegistration& operator=(const FakeManagerRegistration&) = delete;
};

}  // namespace common::testing
