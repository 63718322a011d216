/*
 * Builds the pieces an INO source needs around its parsing: the traits passed to its constructor,
 * the definitions of its two request parameters, and, during a fetch, the parameter values and the
 * path to download. The functions keep no state, so their order does not matter except that
 * RequestValue supplies what ContractResource joins.
 */
#include "ino_source.h"

#include <utility>

#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/sources_ino.h"
#include "cvdl/wininet.h"
#include "ino_text.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"

namespace cvdl {

namespace ino {

using platform::automation::SafeArray;
using platform::automation::Variant;

DataSourceTraits InoTraits(const char* class_name, const char* key, const char* words,
                           std::int32_t price_data_type) {
  const std::string caption = std::string("INO ") + words;
  DataSourceTraits traits;
  traits.ClassName = class_name;
  traits.Name = key;
  traits.Description = caption;
  traits.Section = std::string(key) + "/PARAMETERS";
  traits.PriceDataType = price_data_type;
  traits.Settings = StandardSettings(caption, caption, "INO");
  traits.StartState = wisSessionOpened;
  return traits;
}

ParameterDef ExchangeParameter(std::initializer_list<const char*> codes) {
  // The upper bound is the count less one, so the list needs at least one code; six codes give the
  // bounds 0 to 5.
  SafeArray values = SafeArray::Vector(0, static_cast<std::int32_t>(codes.size()) - 1);
  std::int32_t i = 0;
  for (const char* code : codes) values.At(i++) = Variant(code);
  return {"EXCHANGE", cvdlParameterTypeList, Variant(""), Variant(std::move(values)), true};
}

ParameterDef TickerParameter() { return {"TICKER", cvdlParameterTypeString, Variant(""), Variant(), true}; }

std::string RequestValue(CSession* session, const char* name) {
  return platform::automation::CStr(session->Parameters()->Item(Variant(name))->Value());
}

std::string ContractResource(const char* path, const std::string& exchange, const std::string& ticker) {
  // Encoding is applied to each value before joining, so the underscore between them stays
  // literal.
  return path + EncodeRequestValue(exchange) + "_" + EncodeRequestValue(ticker);
}

}  // namespace ino
}  // namespace cvdl
