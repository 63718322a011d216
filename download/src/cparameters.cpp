/*
 * Keeps parameters under upper-case keys and saves or loads the whole list in one section of the
 * settings. Item creates what it does not find, so reading an unknown name adds an entry; Exists
 * asks without adding. LoadValues handles just the parameters already in the list, so names have
 * to be added before it runs.
 */
#include "cvdl/cparameters.h"

#include "common/traced_procedure.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "keyed_collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

namespace {

// The members shared with the other keyed collections, traced as "cvdl.CParameters.<member>".
KeyedCollection Keyed(Ref<Collection>& items) { return {items, "cvdl.CParameters"}; }

CParameter* AsParameter(const Variant& item) {
  // An object of another type gives null here and is reported as ObjectNotSet.
  auto* parameter = dynamic_cast<CParameter*>(item.AsObject());
  if (!parameter) platform::automation::RaiseError(platform::automation::errnum::ObjectNotSet);
  return parameter;
}

}  // namespace

CParameters::CParameters() : items_(MakeRef<Collection>()) {}

void CParameters::Add(CParameter* CPaItem, const Variant& VarKey) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameters.Add");
  frame.Step([&] {
    // A missing key passes through unchanged, as there is no text to convert; a real key such as
    // "Ticker" becomes "TICKER".
    const Variant key =
        VarKey.IsMissing() ? VarKey : Variant(platform::runtime::UCase(platform::automation::CStr(VarKey)));
    items_->Add(Variant::FromObject(CPaItem), key);
  });
  frame.Exit();
}

void CParameters::Remove(const Variant& VarIndex) { Keyed(items_).Remove(VarIndex); }

Ref<CParameter> CParameters::Item(const Variant& VarIndex) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameters.Item");
  Ref<CParameter> result;
  frame.Step([&] {
    // A number is a key here as well, not a position: 1 looks for "1".
    const std::string name = platform::automation::CStr(VarIndex);
    const Variant key(platform::runtime::UCase(name));
    if (items_->Exists(key)) {
      result = Ref<CParameter>(AsParameter(items_->Item(key)));
      return;
    }
    auto created = MakeRef<CParameter>();
    // The name is passed in the caller's spelling while the key is upper case: "Period" is stored
    // under "PERIOD".
    created->Name(name);
    items_->Add(Variant(created), key);
    result = created;
  });
  return frame.Result(result);
}

std::int32_t CParameters::Count() { return Keyed(items_).Count(); }
void CParameters::Clear() { Keyed(items_).Clear(); }
Ref<Collection> CParameters::NewEnum() { return Keyed(items_).NewEnum(); }
bool CParameters::Exists(const Variant& VarIndex) { return Keyed(items_).Exists(VarIndex); }

void CParameters::SaveValues(CXMLSettings* oSettings, const std::string& Section) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameters.SaveValues");
  const Ref<Collection> items = items_;  // a call-back cannot pull the list away mid-walk
  for (const Variant& item : *items) {
    if (!frame.Step([&] { AsParameter(item)->SaveValue(oSettings, Section); })) break;
  }
  frame.Exit();
}

void CParameters::LoadValues(CXMLSettings* oSettings, const std::string& Section) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameters.LoadValues");
  const Ref<Collection> items = items_;
  for (const Variant& item : *items) {
    const bool go_on = frame.Step([&] {
      CParameter* parameter = AsParameter(item);
      // The present value serves as the default for the setting. An object value has no text form,
      // so ParameterText raises before LoadValue is reached.
      parameter->LoadValue(oSettings, Section, ParameterText(parameter->Value()));
    });
    if (!go_on) break;
  }
  frame.Exit();
}

}  // namespace cvdl
