// What the record editor reads of the download library's objects, called by name: the manager's
// data sources in their order, a source looked up by name, and the parameters of a new session
// of it (never started, so nothing is downloaded).
#pragma once

#include <cstdint>
#include <string>

#include "late_bound.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace massivo::editor {

// cvdlPriceDataType bits the editor offers sources for.
inline constexpr std::int32_t kStocks = 1;
inline constexpr std::int32_t kDividends = 32;
inline constexpr std::int32_t kCommodities = 64;

// cvdlParameterType.
inline constexpr std::int32_t kParameterNumber = 1;
inline constexpr std::int32_t kParameterString = 2;
inline constexpr std::int32_t kParameterList = 3;
inline constexpr std::int32_t kParameterDate = 4;
inline constexpr std::int32_t kParameterBool = 5;

// Calls by name on the download library's objects (late_bound.h).
using massivo::ForEach;
using massivo::Get;
using massivo::ObjectIn;

// A new session of the manager's source of that name, and its parameters.
platform::automation::Variant SessionOf(platform::automation::Object& manager, const std::string& source);

}  // namespace massivo::editor
