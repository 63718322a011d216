// Stand-ins for the download library's objects in tests of the libraries that call it by name:
// a manager (`DataSources`), its sources (`Name`, `PriceDataType`, `CreateSession`, their own
// settings `Parameters`), their
// sessions (`Parameters`, and for a run `Start`, `Status`, `Error`, `Data`, `Progressor`, `ID`,
// `Done`) and parameters (`Name`, `ParameterType`, `Value`, `AvailableValues`), with the lists a
// test lays down. `FakeManagerRegistration` registers "cvdl.CManager" and "cvdl.CSessions"
// in-process for as long as it lives, so a library's `CreateObject` gets the stand-ins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cvdl/interface.h"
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
  const FakeParameterDef& Def() const { return def_; }
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeParameter>("CParameter")
            .PropertyGet("Name", 1, [](FakeParameter& o) { return Variant(o.def_.name); })
            .PropertyGet("ParameterType", 2, [](FakeParameter& o) { return Variant(o.def_.type); })
            .PropertyGet("Value", 3, [](FakeParameter& o) { return o.def_.value; })
            .PropertyLet("Value", 3, [](FakeParameter& o, Variant& v) { o.def_.value = v; })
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

// A session's parameters: `Item` by a name not there adds a text parameter of that name, as the
// download library's do.
class FakeParameters : public pa::Collection {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeParameters>("CParameters")
            .Method("Item", pa::DispIdValue, {pa::P("Index")},
                    [](FakeParameters& o, pa::Args& a) -> Variant {
                      if (a[0].IsString() && !o.Exists(a[0]))
                        o.Add(Variant(Ref<pa::Object>(pa::MakeRef<FakeParameter>(
                                  FakeParameterDef{a[0].AsString(), 2, Variant(""), {}}))),
                              a[0]);
                      return o.Item(a[0]);
                    })
            .PropertyGet("Count", 2, [](FakeParameters& o) { return Variant(o.Count()); })
            .Build();
    return &info;
  }
};

// What a started stand-in session comes to: its error record and its result (none for no
// data); `done` False leaves it Busy until the caller ends it.
struct FakeOutcome {
  std::int32_t error_type = 0;
  std::string error_description;
  Ref<pa::Object> data;
  bool done = true;
  std::function<void()> started;  // called as the session starts
};

class FakeSessionError : public pa::Object {
 public:
  FakeSessionError(std::int32_t type, std::string description)
      : type_(type), description_(std::move(description)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeSessionError>("cvdlSessionError")
            .PropertyGet("ErrorType", 1, [](FakeSessionError& o) { return Variant(o.type_); })
            .PropertyGet("ErrorDescription", 2, [](FakeSessionError& o) { return Variant(o.description_); })
            .Build();
    return &info;
  }

 private:
  std::int32_t type_;
  std::string description_;
};

class FakeSession : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeSession>("CSession")
            .PropertyGet("Parameters", 1, [](FakeSession& o) { return Variant(o.parameters); })
            .Method("Start", 2,
                    [](FakeSession& o) {
                      if (o.outcome.started) o.outcome.started();
                      o.status = 2;
                      if (o.outcome.done) o.status = 4;
                    })
            .PropertyGet("Status", 3, [](FakeSession& o) { return Variant(o.status); })
            .PropertyGet("Error", 4,
                         [](FakeSession& o) {
                           return Variant(Ref<pa::Object>(pa::MakeRef<FakeSessionError>(
                               o.outcome.error_type, o.outcome.error_description)));
                         })
            .PropertyGet(
                "Data", 5,
                [](FakeSession& o) { return o.outcome.data ? Variant(o.outcome.data) : Variant::Nothing(); })
            .PropertyGet("Progressor", 6, [](FakeSession& o) { return o.progressor; })
            .PropertySet("Progressor", 6, [](FakeSession& o, Variant& v) { o.progressor = v; })
            .PropertyGet("ID", 7, [](FakeSession& o) { return Variant(o.id); })
            .Method("Done", 8,
                    [](FakeSession& o) {
                      o.status = 4;
                      ++o.done_calls;
                    })
            .Build();
    return &info;
  }
  // The value of a parameter the caller set (Empty when none is there).
  Variant Value(const std::string& name) const {
    if (!parameters->Exists(Variant(name))) return Variant();
    return pa::CallByName(*parameters->Item(Variant(name)).AsObject(), "Value", pa::MemberKind::PropertyGet);
  }
  Ref<FakeParameters> parameters = pa::MakeRef<FakeParameters>();
  FakeOutcome outcome;
  std::int32_t status = 1;
  std::int32_t id = 0;
  int done_calls = 0;
  Variant progressor;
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
                      static std::int32_t last_id = 0x1000;
                      session->id = ++last_id;
                      session->outcome = o.outcome;
                      o.made.push_back(session);
                      for (const FakeParameterDef& def : o.parameters_)
                        session->parameters->Add(Variant(Ref<pa::Object>(pa::MakeRef<FakeParameter>(def))),
                                                 Variant(def.name));
                      return Variant(Ref<pa::Object>(session));
                    })
            .PropertyGet("Parameters", 4, [](FakeSource& o) { return Variant(o.settings); })
            .Build();
    return &info;
  }
  // One of the source's own settings parameters (`DATASERVER`, say).
  FakeSource& Setting(const std::string& name, const std::string& value) {
    settings->Add(
        Variant(Ref<pa::Object>(pa::MakeRef<FakeParameter>(FakeParameterDef{name, 2, Variant(value), {}}))),
        Variant(name));
    return *this;
  }
  // The source's own settings parameters.
  Ref<FakeParameters> settings = pa::MakeRef<FakeParameters>();
  int sessions = 0;
  // What its sessions come to when started, and the sessions it made.
  FakeOutcome outcome;
  std::vector<Ref<FakeSession>> made;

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

// The parameter types a test lays down, short.
inline constexpr std::int32_t kString = cvdl::cvdlParameterTypeString;
inline constexpr std::int32_t kNumber = cvdl::cvdlParameterTypeNumber;
inline constexpr std::int32_t kList = cvdl::cvdlParameterTypeList;
inline constexpr std::int32_t kDate = cvdl::cvdlParameterTypeDate;
inline constexpr std::int32_t kBool = cvdl::cvdlParameterTypeBool;

// "cvdl.CManager" made in-process as a stand-in manager with these sources, until destroyed.
class FakeManagerRegistration {
 public:
  explicit FakeManagerRegistration(std::vector<Ref<FakeSource>> sources) {
    pa::ClassRegistry::Instance().Register(cvdl::kCManagerProgId, "", [sources = std::move(sources)] {
      auto manager = pa::MakeRef<FakeManager>();
      for (const Ref<FakeSource>& s : sources)
        manager->sources->Add(Variant(Ref<pa::Object>(s)),
                              Variant(pa::CStr(pa::CallByName(*s, "Name", pa::MemberKind::PropertyGet))));
      return Ref<pa::Object>(manager);
    });
    pa::ClassRegistry::Instance().Register(cvdl::kCSessionsProgId, "",
                                           [] { return Ref<pa::Object>(pa::MakeRef<pa::Collection>()); });
  }
  ~FakeManagerRegistration() {
    pa::ClassRegistry::Instance().Unregister(cvdl::kCManagerProgId);
    pa::ClassRegistry::Instance().Unregister(cvdl::kCSessionsProgId);
  }
  FakeManagerRegistration(const FakeManagerRegistration&) = delete;
  FakeManagerRegistration& operator=(const FakeManagerRegistration&) = delete;
};

}  // namespace common::testing
