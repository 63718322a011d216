/*
 * Reads numbers written with a point under the user's regional settings and builds the error
 * record and the result object that price sources hand to a session. ReadPointNumber does the
 * conversion and reports failure by its return value; PointNumber wraps it for callers that want a
 * run-time error instead.
 */
#include "web_common.h"

#include <cmath>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "platform/automation/error.h"
#include "platform/runtime/numtext.h"

namespace cvdl::web {

namespace pa = platform::automation;
namespace rt = platform::runtime;

bool ReadPointNumber(std::string_view text, double& value) {
  const std::string separator = DecimalSeparator();
  std::optional<double> number;
  // The copy is needed only when a point has to be replaced: with "," as separator, "12.5" is
  // parsed as "12,5".
  if (separator == "." || text.find('.') == std::string_view::npos) {
    number = rt::ParseNumber(text);
  } else {
    std::string local;
    local.reserve(text.size() + 4);
    for (const char c : text) {
      if (c == '.')
        local += separator;
      else
        local += c;
    }
    number = rt::ParseNumber(local);
  }
  // On failure `value` keeps what the caller had in it.
  if (!number) return false;
  value = *number;
  return true;
}

double PointNumber(std::string_view text) {
  double value = 0;
  if (!ReadPointNumber(text, value)) pa::RaiseError(pa::errnum::TypeMismatch);
  return value;
}

std::int32_t WholeNumber(std::string_view text) {
  const std::optional<double> number = rt::ParseNumber(text);
  if (!number) pa::RaiseError(pa::errnum::TypeMismatch);
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
  // range is tested after rounding, so 32767.4 passes and 32767.5 overflows.
  const double rounded = std::nearbyint(*number);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) pa::RaiseError(pa::errnum::Overflow);
  return static_cast<std::int32_t>(rounded);
}

void RecordInvalidData(CSession* session) {
  cvdlSessionError& record = session->ErrorRecord();
  record.ErrorType = cvdlSessionErrorParsing;
  record.ErrorNumber = -1;
  record.ErrorDescription = "Invalid data format";
}

pa::Ref<CData> HistoricalData(const pa::Ref<CDataFields>& fields) {
  auto data = pa::MakeRef<CData>();
  const pa::Ref<CParameter> item = data->Values()->Item(pa::Variant("HISTORICAL"));
  item->ParameterType(cvdlParameterTypeDataFields);
  item->SetValue(pa::Variant(fields));
  item->Editable(false);
  return data;
}

pa::Variant RequestValue(CSession* session, const char* name) {
  return session->Parameters()->Item(pa::Variant(name))->Value();
}

}  // namespace cvdl::web
