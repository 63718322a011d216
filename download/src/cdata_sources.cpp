#include "cvdl/cdata_sources.h"

#include "common/traced_procedure.h"
#include "cvdl/library.h"
#include "platform/automation/error.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

CDataSources::CDataSources() : items_(MakeRef<Collection>()) {}

void CDataSources::Add(CDataSource* CDaItem, const Variant& VarKey) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.Add");
  frame.Step([&] { items_->Add(Variant::FromObject(CDaItem), VarKey); });
  frame.Exit();
}

void CDataSources::Remove(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.Remove");
  frame.Step([&] { items_->Remove(VarIndex); });
  frame.Exit();
}

Ref<CDataSource> CDataSources::Item(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.Item");
  Ref<CDataSource> result;
  frame.Step([&] {
    auto* source = dynamic_cast<CDataSource*>(items_->Item(VarIndex).AsObject());
    if (!source) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
    result = Ref<CDataSource>(source);
  });
  return frame.Result(result);
}

std::int32_t CDataSources::Count() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.Count");
  std::int32_t result = 0;
  frame.Step([&] { result = items_->Count(); });
  return frame.Result(result);
}

void CDataSources::Clear() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.Clear");
  frame.Step([&] { items_ = MakeRef<Collection>(); });
  frame.Exit();
}

Ref<Collection> CDataSources::NewEnum() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CDataSources.NewEnum");
  Ref<Collection> result;
  frame.Step([&] { result = items_; });
  return frame.Result(result);
}

}  // namespace cvdl
