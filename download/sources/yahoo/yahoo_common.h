#pragma once

// What the Yahoo sources share.

#include <cstdint>

#include "cvdl/data_source_base.h"

namespace cvdl::yahoo {

// Every Yahoo source shows one caption as both its NAME and DESCRIPTION settings and keeps
// "YAHOO" as its DATASERVER.
DataSourceTraits YahooConstants(const char* class_name, const char* name, const char* description,
                                const char* section, std::int32_t price_data_type, const char* caption);

// The dividends sources choose their server again at their next download (the history host
// changed).
void ForgetDividendsHost();

}  // namespace cvdl::yahoo
