// Shared by the source classes whose downloads are not built yet.
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/data_source_base.h"

namespace cvdl {

// The record a source leaves in the session while its download is not built yet.
inline constexpr std::int32_t kNotImplemented = static_cast<std::int32_t>(0x80004001u);
inline constexpr const char* kNotImplementedText = "not implemented yet";

// The constants of a source of the common shape with only the three fixed settings.
DataSourceTraits SourceConstants(std::string class_name, std::string name, std::string description,
                                 std::string section, std::int32_t price_data_type,
                                 const std::string& name_setting, const std::string& description_setting,
                                 const std::string& data_server, bool uses_http = true);

// Records {cvdlSessionErrorVB, 0x80004001, "not implemented yet"} as the session's error; the
// session reports it with its `Done`. Nothing is raised, so no dialog comes up.
void ReportNotImplemented(CSession* Session);

}  // namespace cvdl
