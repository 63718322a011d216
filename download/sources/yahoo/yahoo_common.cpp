/*
 * Builds a Yahoo source's traits through SourceConstants, handing it the one caption twice and the
 * fixed data server name.
 */
#include "yahoo_common.h"

#include "source_stub.h"

namespace cvdl::yahoo {

DataSourceTraits YahooConstants(const char* class_name, const char* name, const char* description,
                                const char* section, std::int32_t price_data_type, const char* caption) {
  return SourceConstants(class_name, name, description, section, price_data_type, caption, caption, "YAHOO");
}

}  // namespace cvdl::yahoo
