// CParameters: the keyed collection of CParameter. Keys are stored in upper case and compare
// without regard to letter case; order is the order of adding. `Item` never fails for a
// missing name: it creates, adds and returns an empty parameter of that name. Every operation
// is traced (`cvdl.CParameters.<member>`) and hands run-time errors to the error handler.
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/cparameter.h"
#include "platform/automation/collection.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CXMLSettings;

class CParameters : public platform::automation::Object {
 public:
  CParameters();

  // Adds under the key in upper case; a key already present is an error (457).
  void Add(CParameter* CPaItem,
           const platform::automation::Variant& VarKey = platform::automation::Variant::Missing());
  // By key (any case) or 1-based position.
  void Remove(const platform::automation::Variant& VarIndex);
  // By name only (a number is taken as its text); creates the parameter when missing.
  platform::automation::Ref<CParameter> Item(const platform::automation::Variant& VarIndex);
  std::int32_t Count();
  void Clear();
  // The parameters in order (Variants holding CParameter objects).
  platform::automation::Ref<platform::automation::Collection> NewEnum();
  // By key (any case) or 1-based position; False on an empty collection.
  bool Exists(const platform::automation::Variant& VarIndex);

  void SaveValues(CXMLSettings* oSettings, const std::string& Section);
  // Each parameter's LoadValue with its own current value, as text, as the default.
  void LoadValues(CXMLSettings* oSettings, const std::string& Section);

  // The member table for calls by name (ProgID "cvdl.CParameters").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  platform::automation::Ref<platform::automation::Collection> items_;
};

}  // namespace cvdl
