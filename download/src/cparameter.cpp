/*
 * Models one named value with its type, default and permitted values, and moves it to and from the
 * settings as text. The editable_ flag gates the other setters: while it is false they leave the
 * parameter as it was, and the gate itself raises no error. SaveValue turns the value into text
 * and protects it when protected_ is set; LoadValue undoes that and stores the result through the
 * Value setter, so the same gate applies.
 */
#include "cvdl/cparameter.h"

#include <optional>

#include "common/traced_procedure.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/system/data_protection.h"
#include "platform/system/event_log.h"
#include "traced_property.h"

namespace cvdl {

using platform::automation::RaiseError;
using platform::automation::Variant;
namespace errnum = platform::automation::errnum;

std::string ParameterText(const Variant& value) {
  // Objects are refused before CStr sees them, so a parameter that holds one cannot be saved.
  if (value.IsObject()) RaiseError(errnum::TypeMismatch);
  return platform::automation::CStr(value);
}

bool CParameter::Editable() { return TracedGet("cvdl.CParameter.Editable", editable_); }

void CParameter::Editable(bool editable) {
  // Not gated by its own flag, otherwise a parameter once locked could never be opened again.
  TracedLet("cvdl.CParameter.Editable", [&] { editable_ = editable; });
}

Variant CParameter::DefaultValue() { return TracedGet("cvdl.CParameter.DefaultValue", default_); }

void CParameter::DefaultValue(const Variant& value) {
  TracedLet("cvdl.CParameter.DefaultValue", [&] {
    if (editable_) default_ = value;
  });
}

Variant CParameter::AvailableValues() { return TracedGet("cvdl.CParameter.AvailableValues", available_); }

void CParameter::AvailableValues(const Variant& values) {
  TracedLet("cvdl.CParameter.AvailableValues", [&] {
    if (editable_) available_ = values;
  });
}

std::int32_t CParameter::ParameterType() { return TracedGet("cvdl.CParameter.ParameterType", type_); }

void CParameter::ParameterType(std::int32_t type) {
  TracedLet("cvdl.CParameter.ParameterType", [&] {
    if (editable_) type_ = type;
  });
}

Variant CParameter::Value() { return TracedGet("cvdl.CParameter.Value", value_); }

void CParameter::Value(const Variant& value) {
  TracedLet("cvdl.CParameter.Value", [&] {
    if (editable_) value_ = value;
  });
}

void CParameter::SetValue(const Variant& object) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Value");
  frame.Step([&] {
    // Checked ahead of the flag: a non-object raises even when the parameter is locked.
    if (!object.IsObject()) RaiseError(errnum::ObjectRequired);
    if (editable_) value_ = object;
  });
  frame.Exit();
}

std::string CParameter::Name() { return TracedGet("cvdl.CParameter.Name", name_); }

void CParameter::Name(const std::string& name) {
  TracedLet("cvdl.CParameter.Name", [&] {
    if (editable_) name_ = name;
  });
}

void CParameter::SaveValue(CXMLSettings* oSettings, const std::string& Section) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.SaveValue");
  // Conversion and save are one statement: a value without a text form saves nothing.
  frame.Step([&] {
    std::string text = ParameterText(value_);
    if (!oSettings) RaiseError(errnum::ObjectNotSet);
    // Empty text is stored as it is, without going through the protection.
    if (protected_ && !text.empty()) text = platform::system::ProtectText(text);
    oSettings->SaveSetting(Section, name_, text);
  });
  frame.Exit();
}

void CParameter::LoadValue(CXMLSettings* oSettings, const std::string& Section, const std::string& Default) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.LoadValue");
  std::string name;
  std::string text;
  frame.Step([&] { name = name_; });
  frame.Step([&] {
    if (!oSettings) RaiseError(errnum::ObjectNotSet);
    text = oSettings->GetSetting(Section, name, Default);
    if (protected_) {
      std::optional<std::string> clear = platform::system::UnprotectText(text);
      if (!clear) {
        platform::system::ReportEvent(platform::system::EventType::Warning,
                                      ErrHandler().Profile().ApplicationTitle,
                                      "The protected setting " + name + " of " + Section +
                                          " could not be opened with this user's key and was loaded empty.");
      }
      // Text that cannot be opened counts as empty; the stored form must not pass for the value.
      text = clear ? std::move(*clear) : std::string();
    }
  });
  // The value returns as a string whatever it was before: the number 5 is saved as "5" and loaded
  // as the text "5". A locked parameter keeps its present value.
  frame.Step([&] { Value(Variant(text)); });
  frame.Exit();
}

}  // namespace cvdl
