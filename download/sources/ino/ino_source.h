// What the four INO sources share beside their text procedures: their constants, their
// request parameters and the request path they build.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cvdl/data_source_base.h"

namespace cvdl {
class CSession;
}

namespace cvdl::ino {

// The constants of an INO source: caption "INO " and `words`, section "<key>/PARAMETERS",
// the three fixed settings, `Start` when the request's Internet session opens.
DataSourceTraits InoTraits(const char* class_name, const char* key, const char* words,
                           std::int32_t price_data_type);

// The request parameter EXCHANGE: a list of `codes`, value and default empty.
ParameterDef ExchangeParameter(std::initializer_list<const char*> codes);
// The request parameter TICKER: a text, value and default empty.
ParameterDef TickerParameter();

// A request value of the session as text; a parameter it lacks reads as "".
std::string RequestValue(CSession* session, const char* name);

// "<path><EXCHANGE>_<TICKER>", both values encoded.
std::string ContractResource(const char* path, const std::string& exchange, const std::string& ticker);

}  // namespace cvdl::ino
