// What the download library's callers name of it without linking it: the ProgIDs of the classes
// they create at run time, and the enumerations they compare a source's or a parameter's
// numbers with when they call it by name.
#pragma once

#include <cstdint>

namespace cvdl {

// The download manager (its data sources, by name and in order) and the session collection.
inline constexpr const char* kCManagerProgId = "cvdl.CManager";
inline constexpr const char* kCSessionsProgId = "cvdl.CSessions";

// Bit flags; a source's PriceDataType is the sum of those that describe it.
enum cvdlPriceDataType : std::int32_t {
  cvdlPriceDataTypeNone = 0,
  cvdlPriceDataTypeStocks = 1,
  cvdlPriceDataTypeFutures = 2,
  cvdlPriceDataTypeOptions = 4,
  cvdlPriceDataTypeVolatility = 8,
  cvdlPriceDataTypeIndicies = 16,
  cvdlPriceDataTypeDividends = 32,
  cvdlPriceDataTypeCommodities = 64,
  cvdlPriceDataTypeCurrency = 128,
  cvdlPriceDataAny = 255,
  cvdlPriceDataTypeHistorical = 256,
  cvdlPriceDataTypeRealtime = 512,
  cvdlPriceDataTypeOptionsByUnderlying = 65536,
  cvdlPriceDataTypeOptionsByTicker = 131072,
};

// A parameter's ParameterType.
enum cvdlParameterType : std::int32_t {
  cvdlParameterTypeNumber = 1,
  cvdlParameterTypeString = 2,
  cvdlParameterTypeList = 3,
  cvdlParameterTypeDate = 4,
  cvdlParameterTypeBool = 5,
  cvdlParameterTypeText = 6,
  cvdlParameterTypeDataFields = 7,
};

}  // namespace cvdl
