// Conversions between Variant types with the automation runtime's rules: integer forms round
// half to even, a value out of range raises 6 (overflow), a value of the wrong kind 13 (type
// mismatch), Null 94 (invalid use of Null). Text is read and written by the regional settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace platform::automation {

double CDbl(const Variant& in);
float CSng(const Variant& v);
std::int64_t CCur(const Variant& v);  // the amount × 10,000
std::int32_t CLng(const Variant& v);
std::int16_t CInt(const Variant& v);
std::uint8_t CByte(const Variant& v);
bool CBool(const Variant& in);    // text "True"/"False" in any case, or a number
double CDate(const Variant& in);  // a number, or a date text by the regional settings
// Empty gives "", a Boolean "True"/"False", an error value "Error 2042", numbers and dates
// their regional text. Null raises 94; an array 13.
std::string CStr(const Variant& in);

// The value converted to `type` (a scalar type or Variant, which returns the value as is).
Variant ChangeType(const Variant& v, VarType type);

// Whether the value is a number, or text that reads as one; Empty counts as numeric, Null and
// the empty text do not.
bool IsNumeric(const Variant& v);
// Whether the value is a date, or text that reads as one.
bool IsDate(const Variant& v);

// Rounds half to even into the 32-bit range; overflow 6 (NaN too).
std::int32_t RoundToLong(double x);

}  // namespace platform::automation
