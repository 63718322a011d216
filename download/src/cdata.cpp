#include "cvdl/cdata.h"

#include "common/traced_procedure.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "platform/automation/error.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

std::string CDataField::Name() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.Name");
  std::string result;
  frame.Step([&] { result = name_; });
  return frame.Result(result);
}

void CDataField::Name(const std::string& name) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.Name");
  frame.Step([&] { name_ = name; });
  frame.Exit();
}

std::int32_t CDataField::DataType() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.DataType");
  std::int32_t result = 0;
  frame.Step([&] { result = type_; });
  return frame.Result(result);
}

void CDataField::DataType(std::int32_t type) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.DataType");
  frame.Step([&] { type_ = type; });
  frame.Exit();
}

Variant CDataField::Data() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.Data");
  Variant result;
  frame.Step([&] { result = data_; });
  return frame.Result(result);
}

void CDataField::Data(const Variant& data) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataField.Data");
  frame.Step([&] { data_ = data; });
  frame.Exit();
}

CDataFields::CDataFields() : items_(MakeRef<Collection>()) {}

void CDataFields::Add(CDataField* CDaItem, const Variant& VarKey) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Add");
  frame.Step([&] { items_->Add(Variant::FromObject(CDaItem), VarKey); });
  frame.Exit();
}

void CDataFields::Remove(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Remove");
  frame.Step([&] { items_->Remove(VarIndex); });
  frame.Exit();
}

Ref<CDataField> CDataFields::Item(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Item");
  Ref<CDataField> result;
  frame.Step([&] {
    auto* field = dynamic_cast<CDataField*>(items_->Item(VarIndex).AsObject());
    if (!field) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
    result = Ref<CDataField>(field);
  });
  return frame.Result(result);
}

std::int32_t CDataFields::Count() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Count");
  std::int32_t result = 0;
  frame.Step([&] { result = items_->Count(); });
  return frame.Result(result);
}

void CDataFields::Clear() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Clear");
  frame.Step([&] { items_ = MakeRef<Collection>(); });
  frame.Exit();
}

Ref<Collection> CDataFields::NewEnum() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.NewEnum");
  Ref<Collection> result;
  frame.Step([&] { result = items_; });
  return frame.Result(result);
}

bool CDataFields::Exists(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataFields.Exists");
  bool result = false;
  frame.Step([&] { result = items_->Count() > 0 && items_->Exists(VarIndex); });
  return frame.Result(result);
}

CData::CData() : values_(MakeRef<CParameters>()) {}

CData::~CData() = default;

Ref<CParameters> CData::Values() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CData.Values");
  Ref<CParameters> result;
  frame.Step([&] { result = values_; });
  return frame.Result(result);
}

}  // namespace cvdl
