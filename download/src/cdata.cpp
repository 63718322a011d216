/*
 * Holds what a download yields: single fields, a keyed list of fields, and a data object that
 * carries a parameter list. Field properties go through TracedGet and TracedLet, while the list
 * lends its Collection to a short-lived KeyedCollection for each call, so the elements themselves
 * live in items_. Both constructors create their container at once, so neither starts out null.
 */
#include "cvdl/cdata.h"

#include "cvdl/cparameters.h"
#include "keyed_collection.h"
#include "traced_property.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

namespace {

// The members shared with the other keyed collections, traced as "cvdl.CDataFields.<member>".
KeyedCollection Keyed(Ref<Collection>& items) { return {items, "cvdl.CDataFields"}; }

}  // namespace

std::string CDataField::Name() { return TracedGet("cvdl.CDataField.Name", name_); }

void CDataField::Name(const std::string& name) {
  TracedLet("cvdl.CDataField.Name", [&] { name_ = name; });
}

std::int32_t CDataField::DataType() { return TracedGet("cvdl.CDataField.DataType", type_); }

void CDataField::DataType(std::int32_t type) {
  TracedLet("cvdl.CDataField.DataType", [&] { type_ = type; });
}

Variant CDataField::Data() { return TracedGet("cvdl.CDataField.Data", data_); }

void CDataField::Data(const Variant& data) {
  TracedLet("cvdl.CDataField.Data", [&] { data_ = data; });
}

CDataFields::CDataFields() : items_(MakeRef<Collection>()) {}

void CDataFields::Add(CDataField* CDaItem, const Variant& VarKey) { Keyed(items_).Add(CDaItem, VarKey); }
void CDataFields::Remove(const Variant& VarIndex) { Keyed(items_).Remove(VarIndex); }
Ref<CDataField> CDataFields::Item(const Variant& VarIndex) {
  return Keyed(items_).Item<CDataField>(VarIndex);
}
std::int32_t CDataFields::Count() { return Keyed(items_).Count(); }
void CDataFields::Clear() { Keyed(items_).Clear(); }
Ref<Collection> CDataFields::NewEnum() { return Keyed(items_).NewEnum(); }
bool CDataFields::Exists(const Variant& VarIndex) { return Keyed(items_).Exists(VarIndex); }

CData::CData() : values_(MakeRef<CParameters>()) {}

// Defaulted here, where cparameters.h is included and CParameters is complete.
CData::~CData() = default;

// Hands out the list made by the constructor, not a copy: what a caller adds through it stays in
// this object.
Ref<CParameters> CData::Values() { return TracedGet("cvdl.CData.Values", values_); }

}  // namespace cvdl
