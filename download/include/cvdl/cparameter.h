// CParameter: one named, typed value — a request parameter of a session, a settings
// parameter of a data source, or an item of a session's result (its value a CDataFields).
//
// The type is stored, never interpreted. While the parameter is not editable, writes to its
// name, value, type, default and available values are accepted and have no effect. Every
// operation is traced (`cvdl.CParameter.<member>`) and hands run-time errors to the library's
// error handler; on abort it returns its default result.
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/interface.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CXMLSettings;

class CParameter : public platform::automation::Object {
 public:
  CParameter() = default;

  bool Editable();
  platform::automation::Variant DefaultValue();
  platform::automation::Variant AvailableValues();
  std::int32_t ParameterType();
  void ParameterType(std::int32_t type);  // any number is accepted
  // Get: an object value is the same object; Let: a copy of a plain value; Set: an object.
  platform::automation::Variant Value();
  void Value(const platform::automation::Variant& value);
  void SetValue(const platform::automation::Variant& object);
  std::string Name();

  // Writes the value, as regional text, under the parameter's name into the section. A value
  // without a text form (Null, an object, an array) is reported and not saved. A protected
  // parameter's text is stored in the current user's protected form (an empty text as it is);
  // when it cannot be protected, nothing is stored.
  void SaveValue(CXMLSettings* oSettings, const std::string& Section);
  // Reads the saved text back through `Value` (so a locked parameter keeps its value); a
  // missing key or one without text gives `Default`. The result is always a string. A protected
  // parameter opens a protected text with the current user's key and takes a clear text (as
  // saved before values were protected) as it is; a text that does not open loads empty, and
  // the event log says so without the text.
  void LoadValue(CXMLSettings* oSettings, const std::string& Section, const std::string& Default = "");

  // The member table for calls by name (ProgID "cvdl.CParameter").
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // For the library only: describing a parameter. `Editable` always takes effect; the others
  // only while editable.
  void Editable(bool editable);
  void DefaultValue(const platform::automation::Variant& value);
  void AvailableValues(const platform::automation::Variant& values);
  void Name(const std::string& name);
  // Whether the value is a secret kept protected in the settings (an account password).
  bool Protected() const noexcept { return protected_; }
  void Protected(bool value) noexcept { protected_ = value; }

 private:
  std::string name_;
  platform::automation::Variant value_;
  std::int32_t type_ = 0;
  platform::automation::Variant available_;
  platform::automation::Variant default_;
  bool editable_ = true;
  bool protected_ = false;
};

// The text a parameter value is saved as: the regional text of strings, numbers, dates and
// Booleans, "" for Empty; Null, objects and arrays raise a run-time error.
std::string ParameterText(const platform::automation::Variant& value);

}  // namespace cvdl
