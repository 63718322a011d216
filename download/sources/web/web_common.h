// Shared by the CBOE, Google and Pifin sources: the error trap of a small traced conversion,
// number texts read by the regional settings, and the records and results they hand over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/traced_procedure.h"
#include "cvdl/library.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CData;
class CDataFields;
class CSession;

namespace web {

// Runs `body` as the traced procedure `trace_name`; on abort its result is `fallback`.
template <class T, class Body>
T Trapped(const std::string& trace_name, T fallback, Body&& body) {
  common::TracedProcedure frame(ErrHandler(), trace_name);
  T result = std::move(fallback);
  frame.Step([&] { result = body(); });
  return frame.Result(std::move(result));
}

// The text with every "." replaced by the user's decimal separator, read by the regional
// settings; false when it is no number.
bool ReadPointNumber(std::string_view text, double& value);
// The same, raising 13 (type mismatch) for a text that is no number.
double PointNumber(std::string_view text);
// A whole number text (CInt's reading): 13 for no number, 6 beyond the 16-bit range.
std::int32_t WholeNumber(std::string_view text);

// The record of a reply the source cannot read: {cvdlSessionErrorParsing, -1, "Invalid data
// format"}; `NewVersionAvailable` is left as it is.
void RecordInvalidData(CSession* session);

// A new CData whose item "HISTORICAL" holds `fields` (typed DataFields, not editable).
platform::automation::Ref<CData> HistoricalData(const platform::automation::Ref<CDataFields>& fields);

// A request value of a session (keys in any case).
platform::automation::Variant RequestValue(CSession* session, const char* name);

}  // namespace web
}  // namespace cvdl
