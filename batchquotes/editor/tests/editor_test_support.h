// Fixture of the record editor's tests: a project in the active workbook, and either the real
// download manager or a stand-in manager ("cvdl.CManager" registered in-process for the test)
// whose sources and session parameters a test lays down.
#pragma once

#include <string>
#include <vector>

#include "massivo/frm_master.h"
#include "massivo_test_support.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/safearray.h"
#include "platform/ui/form.h"

namespace massivo::testing {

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

class EditorTest : public MassivoTest {
 protected:
  void TearDown() override {
    if (fake_) pa::ClassRegistry::Instance().Unregister("cvdl.CManager");
    MassivoTest::TearDown();
  }

  // The editor's manager becomes a stand-in with these sources.
  void UseFakeSources(std::vector<Ref<FakeSource>> sources) {
    fake_ = true;
    pa::ClassRegistry::Instance().Register("cvdl.CManager", "", [sources] {
      auto manager = pa::MakeRef<FakeManager>();
      for (const Ref<FakeSource>& s : sources)
        manager->sources->Add(Variant(Ref<pa::Object>(s)),
                              Variant(pa::CStr(pa::CallByName(*s, "Name", pa::MemberKind::PropertyGet))));
      return Ref<pa::Object>(manager);
    });
  }

  frmMaster& Editor() { return TheRecordEditor(); }
  pu::PropertyGrid& Grid() { return Editor().VSFlexGrid1; }

  // The grid row whose caption (column 2) is `caption`, -1 for none.
  int RowOf(const std::string& caption) {
    for (int r = 1; r < Grid().Rows(); ++r)
      if (!Grid().IsSubtotal(r) && Grid().TextMatrix(r, 2) == caption) return r;
    return -1;
  }
  // The grid's captions and values of the property rows, and the headings as "[category]".
  std::vector<std::string> GridLines() {
    std::vector<std::string> lines;
    for (int r = 1; r < Grid().Rows(); ++r) {
      if (Grid().IsSubtotal(r)) {
        lines.push_back("[" + Grid().TextMatrix(r, 1) + "]");
      } else {
        lines.push_back(Grid().TextMatrix(r, 2) + "=" + Grid().TextMatrix(r, 3));
      }
    }
    return lines;
  }
  // The record behind a grid row.
  const PropertyRecord& RecordAt(int row) {
    return Editor().Props()[static_cast<std::size_t>(pa::CLng(Grid().RowData(row)) - 1)];
  }
  // A ticker-table row of the project, columns 1 to 9, as the cells' values in text.
  std::vector<std::string> TableRow(ph::Worksheet& settings, int row) {
    std::vector<std::string> cells;
    for (int c = 1; c <= 9; ++c) cells.push_back(pa::CStr(settings.Cells(row, c)->Value()));
    return cells;
  }

  bool fake_ = false;
};

}  // namespace massivo::testing
