/*
 * Builds the traits of a source from plain constants and writes the fixed "not implemented" error
 * into a session.
 */
#include "source_stub.h"

#include <utility>

#include "cvdl/csession.h"

namespace cvdl {

DataSourceTraits SourceConstants(std::string class_name, std::string name, std::string description,
                                 std::string section, std::int32_t price_data_type,
                                 const std::string& name_setting, const std::string& description_setting,
                                 const std::string& data_server, bool uses_http) {
  DataSourceTraits traits;
  traits.ClassName = std::move(class_name);
  traits.Name = std::move(name);
  traits.Description = std::move(description);
  traits.Section = std::move(section);
  traits.PriceDataType = price_data_type;
  // The settings come from StandardSettings, built from the three setting texts; the other traits
  // are taken over as passed.
  traits.Settings = StandardSettings(name_setting, description_setting, data_server);
  traits.UsesHttp = uses_http;
  return traits;
}

void ReportNotImplemented(CSession* Session) {
  // A reference, so the assignments overwrite the session's own record. Session must not be null.
  cvdlSessionError& record = Session->ErrorRecord();
  record.ErrorType = cvdlSessionErrorVB;
  record.ErrorNumber = kNotImplemented;
  record.ErrorDescription = kNotImplementedText;
}

}  // namespace cvdl
