#include "cvdl/cparameter.h"

#include "common/traced_procedure.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace cvdl {

using platform::automation::RaiseError;
using platform::automation::Variant;
namespace errnum = platform::automation::errnum;

std::string ParameterText(const Variant& value) {
  if (value.IsObject()) RaiseError(errnum::TypeMismatch);
  return platform::automation::CStr(value);
}

bool CParameter::Editable() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Editable");
  bool result = false;
  frame.Step([&] { result = editable_; });
  return frame.Result(result);
}

void CParameter::Editable(bool editable) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Editable");
  frame.Step([&] { editable_ = editable; });
  frame.Exit();
}

Variant CParameter::DefaultValue() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.DefaultValue");
  Variant result;
  frame.Step([&] { result = default_; });
  return frame.Result(result);
}

void CParameter::DefaultValue(const Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.DefaultValue");
  frame.Step([&] {
    if (editable_) default_ = value;
  });
  frame.Exit();
}

Variant CParameter::AvailableValues() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.AvailableValues");
  Variant result;
  frame.Step([&] { result = available_; });
  return frame.Result(result);
}

void CParameter::AvailableValues(const Variant& values) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.AvailableValues");
  frame.Step([&] {
    if (editable_) available_ = values;
  });
  frame.Exit();
}

std::int32_t CParameter::ParameterType() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.ParameterType");
  std::int32_t result = 0;
  frame.Step([&] { result = type_; });
  return frame.Result(result);
}

void CParameter::ParameterType(std::int32_t type) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.ParameterType");
  frame.Step([&] {
    if (editable_) type_ = type;
  });
  frame.Exit();
}

Variant CParameter::Value() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Value");
  Variant result;
  frame.Step([&] { result = value_; });
  return frame.Result(result);
}

void CParameter::Value(const Variant& value) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Value");
  frame.Step([&] {
    if (editable_) value_ = value;
  });
  frame.Exit();
}

void CParameter::SetValue(const Variant& object) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Value");
  frame.Step([&] {
    if (!object.IsObject()) RaiseError(errnum::ObjectRequired);
    if (editable_) value_ = object;
  });
  frame.Exit();
}

std::string CParameter::Name() {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Name");
  std::string result;
  frame.Step([&] { result = name_; });
  return frame.Result(result);
}

void CParameter::Name(const std::string& name) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.Name");
  frame.Step([&] {
    if (editable_) name_ = name;
  });
  frame.Exit();
}

void CParameter::SaveValue(CXMLSettings* oSettings, const std::string& Section) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.SaveValue");
  // Conversion and save are one statement: a value without a text form saves nothing.
  frame.Step([&] {
    const std::string text = ParameterText(value_);
    if (!oSettings) RaiseError(errnum::ObjectNotSet);
    oSettings->SaveSetting(Section, name_, text);
  });
  frame.Exit();
}

void CParameter::LoadValue(CXMLSettings* oSettings, const std::string& Section,
                           const std::string& Default) {
  common::TracedProcedure frame(ErrHandler(), "cvdl.CParameter.LoadValue");
  std::string name;
  std::string text;
  frame.Step([&] { name = name_; });
  frame.Step([&] {
    if (!oSettings) RaiseError(errnum::ObjectNotSet);
    text = oSettings->GetSetting(Section, name, Default);
  });
  frame.Step([&] { Value(Variant(text)); });
  frame.Exit();
}

}  // namespace cvdl
