// What the add-ins' source dialogs read of the download library's objects, called by name: the
// manager's data sources in its order, and the request parameters of a new session of one of
// them (never started, so nothing is downloaded) as property rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/property_grid_editor.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace common {

// A new session of the manager's source of that name.
platform::automation::Variant SourceSession(platform::automation::Object& manager, const std::string& source);

// `take` gets the name of each of the manager's sources, in its order, whose PriceDataType
// `offered` accepts.
void ForEachOfferedSource(platform::automation::Object& manager,
                          const std::function<bool(std::int32_t price_data_type)>& offered,
                          const std::function<void(const std::string& name)>& take);

// The request parameters of a new session of the source, in their order, as property rows under
// `category`, each edited by its type (number, text and list with their values, a date as
// `date_text` writes it, True|False; any other type read-only and empty). `wanted`, when given,
// picks the parameters by name.
std::vector<PropertyRecord> SourceParameterRows(
    platform::automation::Object& manager, const std::string& source, const std::string& category,
    std::string (*date_text)(const platform::automation::Variant& value),
    const std::function<bool(const std::string& name)>& wanted = {});

// The "|"-separated available values of the source's list parameter of that name; "" when it
// has none or no such list parameter.
std::string ParameterList(platform::automation::Object& manager, const std::string& source,
                          const std::string& name);

// A date parameter's text without its time: the part before the first blank when that blank
// stands at the seventh character or later.
std::string DateTextBeforeTime(const platform::automation::Variant& value);

}  // namespace common
