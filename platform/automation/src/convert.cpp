/*
 * Converts Variants from one automation type to another by VB's rules. CDbl is the common path:
 * the other numeric conversions fall back on it for types they do not treat themselves, then round
 * and check the range of the result. Currency and the integer types have direct paths where a
 * Double would lose digits or is not needed. An object stands for its default value, except where
 * ChangeType is asked for an object. A value that does not fit raises Overflow, one of an
 * unsuitable kind TypeMismatch, and Null InvalidUseOfNull.
 */
#include "platform/automation/convert.h"

#include <cmath>
#include <limits>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"

namespace platform::automation {

namespace rt = platform::runtime;

namespace {

constexpr double CurrencyScale = 10000.0;
// Largest Currency amount: 922,337,203,685,477.5807.
constexpr double CurrencyLimit = 922337203685477.5807;

// Being noreturn, these two may end a switch case or a function without a return statement after
// them.
[[noreturn]] void Mismatch() { RaiseError(errnum::TypeMismatch); }
[[noreturn]] void Overflow() { RaiseError(errnum::Overflow); }

double TextToDouble(const std::string& text) {
  if (auto n = rt::ParseNumber(text)) return *n;
  Mismatch();
}

// Half to even, as the default floating-point rounding mode does.
double RoundEven(double x) { return std::nearbyint(x); }

// Rounds first and checks the range afterwards: for a 16-bit result 32767.4 becomes 32767 and
// fits, while 32767.5 becomes 32768 and overflows. The negated test also turns NaN into Overflow,
// and it must precede the cast, which is undefined for values out of range. Int must be narrow
// enough for a Double to hold its limits exactly, as 8, 16 and 32 bits are.
template <class Int>
Int RoundToInt(double x) {
  const double r = RoundEven(x);
  if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        r <= static_cast<double>(std::numeric_limits<Int>::max())))
    Overflow();
  return static_cast<Int>(r);
}

// The value a conversion reads: an object's default member, anything else as it is.
const Variant& Resolve(const Variant& v, Variant& holder) {
  // The result may refer to holder, so the caller declares holder beside it and keeps it for as
  // long as the value is read.
  if (!v.IsObject()) return v;
  holder = DefaultValue(v);
  return holder;
}

}  // namespace

std::int32_t RoundToLong(double x) { return RoundToInt<std::int32_t>(x); }

double CDbl(const Variant& in) {
  Variant holder;
  const Variant& v = Resolve(in, holder);
  switch (v.Type()) {
    case VarType::Empty:
      return 0.0;
    case VarType::Null:
      RaiseError(errnum::InvalidUseOfNull);
    case VarType::Integer:
      return v.AsInteger();
    case VarType::Long:
      return v.AsLong();
    case VarType::Single:
      return v.AsSingle();
    case VarType::Double:
      return v.AsDouble();
    case VarType::Date:
      return v.AsDate();
    case VarType::Currency:
      // The stored integer counts ten-thousandths: 12345 gives 1.2345.
      return static_cast<double>(v.AsCurrency()) / CurrencyScale;
    case VarType::Boolean:
      // True is -1 in VB, all bits set, and the integer conversions follow suit.
      return v.AsBoolean() ? -1.0 : 0.0;
    case VarType::Byte:
      return v.AsByte();
    case VarType::String:
      return TextToDouble(v.AsString());
    // Error values and arrays end here.
    default:
      Mismatch();
  }
}

float CSng(const Variant& v) {
  if (v.Type() == VarType::Single) return v.AsSingle();
  const double d = CDbl(v);
  // Only finite values can overflow; an infinity or NaN passes into the Single as it is.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Overflow();
  return static_cast<float>(d);
}

std::int64_t CCur(const Variant& v) {
  switch (v.Type()) {
    case VarType::Currency:
      return v.AsCurrency();
    case VarType::Integer:
      // Integer sources are scaled in 64 bits, which is exact and cannot overflow: the largest
      // Long gives 21,474,836,470,000.
      return std::int64_t{v.AsInteger()} * 10000;
    case VarType::Long:
      return std::int64_t{v.AsLong()} * 10000;
    case VarType::Byte:
      return std::int64_t{v.AsByte()} * 10000;
    case VarType::Boolean:
      return v.AsBoolean() ? -10000 : 0;
    case VarType::String: {
      // Read from the digits: through a Double, amounts above 2^53 / 10,000 lose digits.
      if (const auto amount = rt::ParseCurrency(v.AsString())) return *amount;
      Mismatch();
    }
    default:
      break;
  }
  const double d = CDbl(v);
  // Written as a negation so that NaN, which fails every comparison, is refused as well.
  if (!(std::fabs(d) <= CurrencyLimit)) Overflow();
  // Scale in long double so amounts near the limit keep their last digit.
  const long double scaled = std::nearbyint(static_cast<long double>(d) * 10000.0L);
  // CurrencyLimit is not exact as a Double: it rounds to 922337203685477.625, so that amount
  // passes the check above. With an 80-bit long double it scales to 9223372036854776250, beyond 64
  // bits, and is stopped here before the cast.
  if (scaled > 9223372036854775807.0L || scaled < -9223372036854775808.0L) Overflow();
  return static_cast<std::int64_t>(scaled);
}

std::int32_t CLng(const Variant& v) {
  switch (v.Type()) {
    case VarType::Long:
      return v.AsLong();
    case VarType::Integer:
      return v.AsInteger();
    case VarType::Byte:
      return v.AsByte();
    case VarType::Boolean:
      return v.AsBoolean() ? -1 : 0;
    case VarType::Currency: {
      // Round the scaled amount half to even without going through a Double.
      const std::int64_t c = v.AsCurrency();
      // Division truncates toward zero and the remainder takes the sign of c, hence one test for
      // each side. At exactly half, only an odd q moves: 25000 (2.5) stays 2, 35000 (3.5) becomes
      // 4, and -35000 becomes -4.
      std::int64_t q = c / 10000, r = c % 10000;
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      // Checked after rounding, since that can carry past the limit: 2147483647.5 rounds to
      // 2147483648 and overflows.
      if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max())
        Overflow();
      return static_cast<std::int32_t>(q);
    }
    default:
      return RoundToInt<std::int32_t>(CDbl(v));
  }
}

std::int16_t CInt(const Variant& v) {
  switch (v.Type()) {
    case VarType::Integer:
      return v.AsInteger();
    case VarType::Long:
    case VarType::Currency:
    case VarType::Byte:
    case VarType::Boolean: {
      // Going through CLng keeps the exact Currency rounding, so 32767.5 becomes 32768 and
      // overflows below. A value too large even for a Long already raises Overflow inside CLng.
      const std::int32_t l = CLng(v);
      if (l < std::numeric_limits<std::int16_t>::min() || l > std::numeric_limits<std::int16_t>::max())
        Overflow();
      return static_cast<std::int16_t>(l);
    }
    default:
      return RoundToInt<std::int16_t>(CDbl(v));
  }
}

std::uint8_t CByte(const Variant& v) {
  switch (v.Type()) {
    case VarType::Byte:
      return v.AsByte();
    case VarType::Integer:
    case VarType::Long:
    case VarType::Currency:
    case VarType::Boolean: {
      const std::int32_t l = CLng(v);
      if (l < 0 || l > 255) Overflow();
      return static_cast<std::uint8_t>(l);
    }
    default:
      // Rounding precedes the range check here as well: -0.4 gives 0, while 255.5 rounds to 256
      // and overflows.
      return RoundToInt<std::uint8_t>(CDbl(v));
  }
}

bool CBool(const Variant& in) {
  Variant holder;
  const Variant& v = Resolve(in, holder);
  switch (v.Type()) {
    case VarType::Boolean:
      return v.AsBoolean();
    case VarType::String: {
      // The words are matched first, ignoring outer spaces and case; other text must be a number,
      // so "0" is False, "2" is True and "abc" raises TypeMismatch.
      const std::string t = rt::Trim(v.AsString());
      if (rt::StrComp(t, "True", rt::CompareMethod::Text) == 0) return true;
      if (rt::StrComp(t, "False", rt::CompareMethod::Text) == 0) return false;
      return TextToDouble(v.AsString()) != 0.0;
    }
    case VarType::Currency:
      // The scaled integer is zero exactly when the amount is, so no division is needed.
      return v.AsCurrency() != 0;
    default:
      return CDbl(v) != 0.0;
  }
}

double CDate(const Variant& in) {
  Variant holder;
  const Variant& v = Resolve(in, holder);
  double d;
  if (v.Type() == VarType::String) {
    auto parsed = rt::ParseDate(v.AsString());
    if (!parsed) Mismatch();
    d = *parsed;
  } else {
    // Any other value is read as a day count with the time of day as its fraction, so Empty gives
    // 0 and Null raises an error.
    d = CDbl(v);
  }
  // The margin of 1e-8 days, just under a millisecond, lets a value through that arithmetic has
  // pushed slightly past MaxDate. NaN fails the test and overflows.
  if (!(d >= rt::MinDate && d < rt::MaxDate + 1e-8)) Overflow();
  return d;
}

std::string CStr(const Variant& in) {
  Variant holder;
  const Variant& v = Resolve(in, holder);
  switch (v.Type()) {
    case VarType::Empty:
      return std::string();
    case VarType::Null:
      RaiseError(errnum::InvalidUseOfNull);
    case VarType::Integer:
      return std::to_string(v.AsInteger());
    case VarType::Long:
      return std::to_string(v.AsLong());
    case VarType::Byte:
      return std::to_string(v.AsByte());
    case VarType::Single:
      return rt::FormatSingle(v.AsSingle());
    case VarType::Double:
      return rt::FormatDouble(v.AsDouble());
    case VarType::Currency:
      return rt::FormatCurrency(v.AsCurrency());
    case VarType::Date:
      return rt::FormatDate(v.AsDate());
    case VarType::Boolean:
      return v.AsBoolean() ? "True" : "False";
    case VarType::String:
      return v.AsString();
    case VarType::Error:
      // Error values have a text form although they have no numeric one: code 2042 gives "Error
      // 2042", while CDbl raises TypeMismatch for it.
      return "Error " + std::to_string(v.AsErrorCode());
    default:
      Mismatch();
  }
}

// Picks the conversion by target type, and errors of that conversion pass through. Targets Empty
// and Null discard the value without looking at it, and target Variant returns a copy of whatever
// it holds, arrays included. Array codes are no valid target and end in TypeMismatch, even when v
// is an array.
Variant ChangeType(const Variant& v, VarType type) {
  switch (type) {
    case VarType::Variant:
      return v;
    case VarType::Empty:
      return Variant();
    case VarType::Null:
      return Variant::Null();
    case VarType::Integer:
      return Variant(CInt(v));
    case VarType::Long:
      return Variant(CLng(v));
    case VarType::Single:
      return Variant(CSng(v));
    case VarType::Double:
      return Variant(CDbl(v));
    case VarType::Currency:
      return Variant::Currency(CCur(v));
    case VarType::Date:
      return Variant::Date(CDate(v));
    case VarType::String:
      return Variant(CStr(v));
    case VarType::Boolean:
      return Variant(CBool(v));
    case VarType::Byte:
      return Variant(CByte(v));
    case VarType::Object:
      // The object itself is wanted here, so its default value is not read and nothing is
      // converted into an object.
      if (!v.IsObject()) RaiseError(errnum::TypeMismatch);
      return v;
    case VarType::Error:
      if (!v.IsError()) RaiseError(errnum::TypeMismatch);
      return v;
    default:
      Mismatch();
  }
}

// Tests without converting or raising on the type. The answer is narrower than what CDbl accepts:
// a Date gives False, and so does an object, whose default value is not consulted. Empty counts as
// numeric because it reads as 0.
bool IsNumeric(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean:
    case VarType::Byte:
      return true;
    case VarType::String:
      return rt::IsNumericText(v.AsString());
    default:
      return false;
  }
}

// A plain number gives False, although CDate would take it as a day count.
bool IsDate(const Variant& v) {
  if (v.Type() == VarType::Date) return true;
  if (v.Type() == VarType::String) return rt::IsDateText(v.AsString());
  return false;
}

}  // namespace platform::automation
