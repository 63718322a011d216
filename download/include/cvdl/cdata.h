// Downloaded data as named, typed columns: CDataField (one column), CDataFields (the keyed
// collection of a table's columns) and CData (one download's result: a CParameters whose items
// each hold a CDataFields as their value).
//
// The classes store what they are given and never look at it. Every operation is traced
// (`cvdl.CDataField.<member>`, `cvdl.CDataFields.<member>`, `cvdl.CData.Values`) and hands
// run-time errors to the library's error handler; on abort it returns its default result.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/collection.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CParameters;

enum cvdlDataType : std::int32_t {
  cvdlDataTypeDate = 1,
  cvdlDataTypeDecimal = 2,
  cvdlDataTypeString = 3,
  cvdlDataTypeLong = 4,
};

class CDataField : public platform::automation::Object {
 public:
  std::string Name();
  void Name(const std::string& name);
  std::int32_t DataType();
  void DataType(std::int32_t type);  // any number is accepted
  // Get returns a copy; Let stores a copy (an array per column or one value).
  platform::automation::Variant Data();
  void Data(const platform::automation::Variant& data);

  // The member table for calls by name (ProgID "cvdl.CDataField").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  std::string name_;
  std::int32_t type_ = 0;
  platform::automation::Variant data_;
};

// Keys are stored unchanged and compare without regard to letter case; order of adding.
class CDataFields : public platform::automation::Object {
 public:
  CDataFields();

  // A key already present is an error (457); without a key the field has none.
  void Add(CDataField* CDaItem,
           const platform::automation::Variant& VarKey = platform::automation::Variant::Missing());
  // By key (any case) or 1-based position.
  void Remove(const platform::automation::Variant& VarIndex);
  // By key (any case) or 1-based position; a missing one is reported and gives no object.
  platform::automation::Ref<CDataField> Item(const platform::automation::Variant& VarIndex);
  std::int32_t Count();
  void Clear();
  platform::automation::Ref<platform::automation::Collection> NewEnum();
  // False for an empty collection; a failed look-up is not an error.
  bool Exists(const platform::automation::Variant& VarIndex);

  // The member table for calls by name (ProgID "cvdl.CDataFields").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  platform::automation::Ref<platform::automation::Collection> items_;
};

class CData : public platform::automation::Object {
 public:
  CData();
  ~CData() override;
  // The result's items (always the same object); each item's value is a CDataFields.
  platform::automation::Ref<CParameters> Values();

  // The member table for calls by name (ProgID "cvdl.CData").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  platform::automation::Ref<CParameters> values_;
};

}  // namespace cvdl
