// Variant arithmetic and comparison with the automation runtime's rules.
//
// Operands: Empty counts as 0 (as "" against a text in + and comparisons); Boolean True is -1;
// text is read as a number by the regional settings (13 when it is none), except that two texts
// added are joined; an object contributes its default member; an error value or an array
// raises 13; Null makes the result Null.
//
// Result types of +, - and *: the more precise operand type in the order Byte, Integer, Long,
// Single, Double, Currency (+, -) or Byte, Integer, Long, Single, Currency, Double (*); Single
// with Long gives Double; Booleans and Empty count as Integer; text as Double. A Byte, Integer
// or Long result that overflows widens to Integer, Long and Double, a Single result to Double;
// a Double or Currency overflow raises 6. With a Date operand, + and - give a Date (Date - Date
// a Double; a Date out of range widens to Double), * treats the Date as Double.
//
// Division (/) always gives a Double: x / 0 raises 11, 0 / 0 raises 6. Integer division (\)
// and Mod round their operands half to even to Long (Byte, Integer and Long stay as they are)
// and give the wider integer type; a zero divisor raises 11. Power (^) gives a Double.
//
// Comparison: Null on either side gives Null (a condition holding Null is not taken). Two texts
// compare as texts (binary or text compare), Empty against a text as "", and a number against a
// text is always the smaller, whatever the text holds. Numbers compare by value.
#pragma once

#include <cmath>
#include <span>

#include "platform/automation/variant.h"
#include "platform/runtime/strings.h"

namespace platform::automation {

Variant AddSlow(const Variant& x, const Variant& y);
Variant SubSlow(const Variant& x, const Variant& y);
Variant MulSlow(const Variant& x, const Variant& y);
Variant DivSlow(const Variant& x, const Variant& y);

// a + b. Doubles take an inline path; everything else goes through the full rules.
inline Variant Add(const Variant& a, const Variant& b) {
  if (a.Type() == VarType::Double && b.Type() == VarType::Double) {
    const double r = a.AsDouble() + b.AsDouble();
    if (!std::isinf(r)) [[likely]]
      return Variant(r);
  }
  return AddSlow(a, b);
}

inline Variant Sub(const Variant& a, const Variant& b) {
  if (a.Type() == VarType::Double && b.Type() == VarType::Double) {
    const double r = a.AsDouble() - b.AsDouble();
    if (!std::isinf(r)) [[likely]]
      return Variant(r);
  }
  return SubSlow(a, b);
}

inline Variant Mul(const Variant& a, const Variant& b) {
  if (a.Type() == VarType::Double && b.Type() == VarType::Double) {
    const double r = a.AsDouble() * b.AsDouble();
    if (!std::isinf(r)) [[likely]]
      return Variant(r);
  }
  return MulSlow(a, b);
}

inline Variant Div(const Variant& a, const Variant& b) {
  if (a.Type() == VarType::Double && b.Type() == VarType::Double && b.AsDouble() != 0.0) {
    const double r = a.AsDouble() / b.AsDouble();
    if (!std::isinf(r)) [[likely]]
      return Variant(r);
  }
  return DivSlow(a, b);
}

// The automation call forms: the result goes into `result`, which may be one of the operands.
inline void VarAdd(const Variant& a, const Variant& b, Variant& result) {
  if (a.Type() == VarType::Double && b.Type() == VarType::Double) {
    const double r = a.AsDouble() + b.AsDouble();
    if (!std::isinf(r)) [[likely]] {
      result.SetDouble(r);
      return;
    }
  }
  result = AddSlow(a, b);
}

// out[i] = a[i] + b[i] for whole series of equal length (9 otherwise); `out` may be `a` or
// `b`. Same results as VarAdd element by element, reading ahead of the loop so long series run
// at memory speed.
void AddElements(std::span<const Variant> a, std::span<const Variant> b, std::span<Variant> out);

Variant IntDiv(const Variant& x, const Variant& y);  // x \ y
Variant Mod(const Variant& x, const Variant& y);
Variant Pow(const Variant& x, const Variant& y);  // x ^ y
Variant Neg(const Variant& x);                    // -x
Variant Abs(const Variant& x);
// x & y: both as text; Null only when both are Null.
Variant Concat(const Variant& x, const Variant& y);

enum class CompareResult { Less = 0, Equal = 1, Greater = 2, Null = 3 };

CompareResult Compare(const Variant& x, const Variant& y,
                      platform::runtime::CompareMethod method = platform::runtime::CompareMethod::Binary);

// The comparison operators: Boolean, or Null when either side is Null.
Variant Eq(const Variant& a, const Variant& b);
Variant Ne(const Variant& a, const Variant& b);
Variant Lt(const Variant& a, const Variant& b);
Variant Le(const Variant& a, const Variant& b);
Variant Gt(const Variant& a, const Variant& b);
Variant Ge(const Variant& a, const Variant& b);

// Whether a condition is taken: Null is not; anything else as CBool.
bool IsTrue(const Variant& condition);

}  // namespace platform::automation
