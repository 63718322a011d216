// What the update passes share: trace names of the window, and reading a session's error and
// result through the download library's objects, called by name.
#pragma once

#include <optional>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/runtime/strings.h"
#include "request_collections.h"

namespace hdvo::update {

inline std::string WindowTrace(const char* procedure) {
  return std::string("Hdvo4.ProgressBarWindow.") + procedure;
}

// The description of the session's error; none when its error record holds none.
std::optional<std::string> SessionError(platform::automation::Object& session);
// The data fields of the result item of that name; none when the session has no data, no such
// item, or an item holding nothing.
platform::automation::Ref<platform::automation::Object> ResultItem(platform::automation::Object& session,
                                                                   const char* item);
bool FieldExists(platform::automation::Object& fields, const char* name);
platform::automation::Variant FieldData(platform::automation::Object& fields, const char* name);
// Whether a note says the request failed: "Error:" in any letter case.
bool HoldsError(const std::string& note);
// A request's note into the row's status cell and, when a price was read and the note tells no
// failure, its price into the row's last price.
void WriteQuote(platform::host::Worksheet& ws, std::int32_t row, const CName& request);
// SERVICE, TOPIC, ITEM, PERIOD and TYPE from a ";"-separated parameter text; 9 for fewer than
// five parts.
void SetDdeParameters(platform::automation::Object& parameters, const std::string& text);

}  // namespace hdvo::update
