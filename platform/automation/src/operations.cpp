/*
 * Carries out arithmetic, concatenation and comparison on Variants whose types are known only at
 * run time. Operators first pass each operand through Operand, which resolves default members,
 * then deal with Null, and only then convert to Num. Add, subtract and multiply meet in Arith,
 * which picks the result type from both kinds and widens integers that do not fit; the comparison
 * operators all rest on Compare. Null has to be dealt with before ToNum, which rejects it as a
 * type mismatch.
 */
#include "platform/automation/operations.h"

#include <cmath>
#include <limits>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"

namespace platform::automation {

namespace rt = platform::runtime;

namespace {

[[noreturn]] void Mismatch() { RaiseError(errnum::TypeMismatch); }
[[noreturn]] void Overflow() { RaiseError(errnum::Overflow); }

enum class Op { Add, Sub, Mul };

// Numeric operand kinds, in the order of the + and - precision ranking.
enum class Kind { Byte, Integer, Long, Single, Double, Currency, Date };

// Only the field that belongs to kind is meaningful; the other two stay zero. Reading i is
// therefore right only for Byte, Integer and Long.
struct Num {
  Kind kind;
  std::int64_t i = 0;   // Byte, Integer, Long
  double d = 0.0;       // Single, Double, Date
  std::int64_t cy = 0;  // Currency, scaled by 10,000

  double AsDouble() const {
    switch (kind) {
      case Kind::Byte:
      case Kind::Integer:
      case Kind::Long:
        return static_cast<double>(i);
      case Kind::Currency:
        return static_cast<double>(cy) / 10000.0;
      default:
        return d;
    }
  }
  std::int64_t AsCurrency() const {
    switch (kind) {
      case Kind::Byte:
      case Kind::Integer:
      case Kind::Long:
        // Cannot overflow: the widest integer kind is a 32-bit Long, and 2^31 times 10,000 is far
        // below 2^63.
        return i * 10000;
      case Kind::Currency:
        return cy;
      default:
        // Goes through CCur, so its rounding and range errors apply to floating-point operands.
        return CCur(Variant(d));
    }
  }
};

Num IntNum(Kind k, std::int64_t i) { return Num{k, i}; }
Num DblNum(Kind k, double d) {
  Num n{k};
  n.d = d;
  return n;
}

// Objects give their default member's value; arrays and error values take part in no
// arithmetic.
Variant Operand(const Variant& v) {
  // The default member may itself give an array or an error value, so the check comes after it is
  // read.
  Variant r = v.IsObject() ? DefaultValue(v) : v;
  if (r.IsArray() || r.IsError() || r.IsObject()) Mismatch();
  return r;
}

// A non-Null scalar as a number; text is read by the regional settings.
Num ToNum(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
      // Empty counts as an Integer, so Empty plus a Byte gives an Integer.
      return IntNum(Kind::Integer, 0);
    case VarType::Boolean:
      // True is -1, so True + True gives -2.
      return IntNum(Kind::Integer, v.AsBoolean() ? -1 : 0);
    case VarType::Byte:
      return IntNum(Kind::Byte, v.AsByte());
    case VarType::Integer:
      return IntNum(Kind::Integer, v.AsInteger());
    case VarType::Long:
      return IntNum(Kind::Long, v.AsLong());
    case VarType::Single:
      return DblNum(Kind::Single, v.AsSingle());
    case VarType::Double:
      return DblNum(Kind::Double, v.AsDouble());
    case VarType::Date:
      return DblNum(Kind::Date, v.AsDate());
    case VarType::String:
      // Text becomes a Double whatever it holds: "3" * 2 gives the Double 6.
      return DblNum(Kind::Double, CDbl(v));
    case VarType::Currency: {
      Num n{Kind::Currency};
      n.cy = v.AsCurrency();
      return n;
    }
    default:
      Mismatch();
  }
}

// An integer result in the narrowest of `kind` and the wider types that holds it.
Variant WidenInteger(Kind kind, std::int64_t r) {
  // Never narrows below `kind`. Bytes 200 + 100 give the Integer 300, Bytes 5 - 10 give the
  // Integer -5, Integers 32767 + 1 give the Long 32768, and a result beyond Long becomes a Double
  // instead of an overflow error.
  if (kind == Kind::Byte && r >= 0 && r <= 255) return Variant(static_cast<std::uint8_t>(r));
  if (kind <= Kind::Integer && r >= std::numeric_limits<std::int16_t>::min() &&
      r <= std::numeric_limits<std::int16_t>::max())
    return Variant(static_cast<std::int16_t>(r));
  if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
    return Variant(static_cast<std::int32_t>(r));
  return Variant(static_cast<double>(r));
}

// Floating-point results that are infinite or not a number become the Overflow error instead of
// being stored.
Variant CheckedDouble(double r) {
  if (std::isinf(r) || std::isnan(r)) Overflow();
  return Variant(r);
}

// For + and - the enum order puts Currency above Double; for * this ranking swaps them, so
// Currency * Double gives a Double while Currency + Double gives Currency.
int MulRank(Kind k) {
  switch (k) {
    case Kind::Currency:
      return 4;  // between Single and Double for *
    case Kind::Double:
      return 5;
    default:
      return static_cast<int>(k);
  }
}

// Rounds a product of two scaled amounts back to the 10,000 scale, half to even.
std::int64_t CurrencyProduct(std::int64_t a, std::int64_t b) {
  // Two 64-bit factors need up to 127 bits before the extra scale is divided out.
  const __int128 p = static_cast<__int128>(a) * b;
  __int128 q = p / 10000, r = p % 10000;
  // The remainder has the sign of the product, hence one test for each direction. For 0.0001 * 0.5
  // the scaled product is 5000, q is 0 and even, and the result stays 0; for 0.0003 * 0.5 it is
  // 15000, q is 1 and odd, and the result is 2, or 0.0002.
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
    Overflow();
  return static_cast<std::int64_t>(q);
}

// Works out the result kind first and then calculates in that kind. Dates come first for + and -,
// because they are Doubles whose result type depends on the range and on whether both sides are
// dates.
Variant Arith(Op op, const Num& a, const Num& b) {
  const bool anyDate = a.kind == Kind::Date || b.kind == Kind::Date;
  if (anyDate && op != Op::Mul) {
    const double r = op == Op::Add ? a.AsDouble() + b.AsDouble() : a.AsDouble() - b.AsDouble();
    // The difference of two dates is a number of days, not a date.
    if (op == Op::Sub && a.kind == Kind::Date && b.kind == Kind::Date) return CheckedDouble(r);
    // A sum or difference outside the range a Date can hold is returned as a plain Double.
    if (r >= rt::MinDate && r <= rt::MaxDate) return Variant::Date(r);
    return CheckedDouble(r);
  }

  Kind kind;
  if (op == Op::Mul) {
    // Multiplying treats a Date as an ordinary Double.
    const Kind ka = a.kind == Kind::Date ? Kind::Double : a.kind;
    const Kind kb = b.kind == Kind::Date ? Kind::Double : b.kind;
    kind = MulRank(ka) >= MulRank(kb) ? ka : kb;
  } else {
    // Relies on the declaration order of Kind; inserting or moving an enumerator changes result
    // types.
    kind = a.kind >= b.kind ? a.kind : b.kind;
  }
  // A float has 24 significant bits and cannot hold every Long, 16777217 for one, so this pair is
  // calculated in Double.
  if ((a.kind == Kind::Single && b.kind == Kind::Long) || (a.kind == Kind::Long && b.kind == Kind::Single))
    kind = Kind::Double;

  switch (kind) {
    case Kind::Byte:
    case Kind::Integer:
    case Kind::Long: {
      // Operands are at most 32 bits wide, so even a product stays within 2^62 and int64_t cannot
      // overflow.
      const std::int64_t r = op == Op::Add ? a.i + b.i : op == Op::Sub ? a.i - b.i : a.i * b.i;
      return WidenInteger(kind, r);
    }
    case Kind::Single: {
      const float fa = static_cast<float>(a.AsDouble()), fb = static_cast<float>(b.AsDouble());
      const float r = op == Op::Add ? fa + fb : op == Op::Sub ? fa - fb : fa * fb;
      if (!std::isinf(r)) return Variant(r);
      // A Single that overflows is calculated again in double and returned as a Double: 3E38 +
      // 3E38 gives 6E38. CheckedDouble raises only if that is infinite too.
      const double dr = op == Op::Add ? double{fa} + fb : op == Op::Sub ? double{fa} - fb : double{fa} * fb;
      return CheckedDouble(dr);
    }
    case Kind::Currency: {
      const std::int64_t ca = a.AsCurrency(), cb = b.AsCurrency();
      std::int64_t r;
      if (op == Op::Mul) return Variant::Currency(CurrencyProduct(ca, cb));
      // Unlike integers, Currency has no wider type to move to, so leaving 64 bits is an error.
      if (op == Op::Add ? __builtin_add_overflow(ca, cb, &r) : __builtin_sub_overflow(ca, cb, &r)) Overflow();
      return Variant::Currency(r);
    }
    default: {
      const double da = a.AsDouble(), db = b.AsDouble();
      return CheckedDouble(op == Op::Add ? da + db : op == Op::Sub ? da - db : da * db);
    }
  }
}

// The integer operand of \ and Mod: Byte, Integer and Long as they are, anything else rounded
// to Long.
Num ToIntegerNum(const Variant& v) {
  // Empty and Boolean pass through as Integer, which keeps the result type narrow; a Double of 7.6
  // becomes the Long 8 before the division.
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
      return ToNum(v);
    default:
      return IntNum(Kind::Long, CLng(v));
  }
}

}  // namespace

// The order of the tests decides the meaning. Null wins over everything, two texts are joined ("1"
// + "2" gives "12"), and text with a number is added as numbers ("1" + 2 gives the Double 3).
Variant AddSlow(const Variant& x, const Variant& y) {
  Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.IsString() && b.IsString()) return Variant(a.AsString() + b.AsString());
  // Empty beside text acts as empty text; without these two lines the text would have to convert
  // to a number.
  if (a.IsString() && b.IsEmpty()) return a;
  if (b.IsString() && a.IsEmpty()) return b;
  return Arith(Op::Add, ToNum(a), ToNum(b));
}

Variant SubSlow(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  return Arith(Op::Sub, ToNum(a), ToNum(b));
}

Variant MulSlow(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  return Arith(Op::Mul, ToNum(a), ToNum(b));
}

// The result is always a Double, even for two integers that divide evenly.
Variant DivSlow(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const double da = ToNum(a).AsDouble(), db = ToNum(b).AsDouble();
  // 0 / 0 raises Overflow, and any other dividend over zero raises DivisionByZero.
  if (db == 0.0) RaiseError(da == 0.0 ? errnum::Overflow : errnum::DivisionByZero);
  return CheckedDouble(da / db);
}

void AddElements(std::span<const Variant> a, std::span<const Variant> b, std::span<Variant> out) {
  if (a.size() != out.size() || b.size() != out.size()) RaiseError(errnum::SubscriptOutOfRange);
  // Four Variants share a cache line: ask for the lines a few kilobytes ahead, once per line.
  constexpr std::size_t kAhead = 256;
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The index test asks once for every four elements, and the bound keeps the addresses inside
    // the spans. The last 256 elements need no request of their own, since earlier turns made it.
    if ((i & 3) == 0 && i + kAhead < n) {
      __builtin_prefetch(&a[i + kAhead]);
      __builtin_prefetch(&b[i + kAhead]);
      __builtin_prefetch(&out[i + kAhead], 1);
    }
    VarAdd(a[i], b[i], out[i]);
  }
}

Variant IntDiv(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const Num na = ToIntegerNum(a), nb = ToIntegerNum(b);
  if (nb.i == 0) RaiseError(errnum::DivisionByZero);
  return WidenInteger(na.kind >= nb.kind ? na.kind : nb.kind, na.i / nb.i);
}

// The remainder takes the sign of the dividend, so -7 Mod 3 gives -1. Both operands are rounded to
// whole numbers first.
Variant Mod(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const Num na = ToIntegerNum(a), nb = ToIntegerNum(b);
  if (nb.i == 0) RaiseError(errnum::DivisionByZero);
  return WidenInteger(na.kind >= nb.kind ? na.kind : nb.kind, na.i % nb.i);
}

Variant Pow(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const double base = ToNum(a).AsDouble(), exponent = ToNum(b).AsDouble();
  // These cases have no finite real result, such as (-8) ^ 0.5 or 0 ^ -1. They are refused before
  // std::pow, since CheckedDouble would report Overflow instead.
  if ((base < 0.0 && exponent != std::trunc(exponent)) || (base == 0.0 && exponent < 0.0))
    RaiseError(errnum::InvalidProcedureCall);
  return CheckedDouble(std::pow(base, exponent));
}

Variant Neg(const Variant& x) {
  Variant a = Operand(x);
  if (a.IsNull()) return a;
  const Num n = ToNum(a);
  switch (n.kind) {
    case Kind::Byte:
    case Kind::Integer:
      // A Byte has no negative values, so it is negated as an Integer. Negating the Integer -32768
      // gives 32768, which WidenInteger returns as a Long.
      return WidenInteger(Kind::Integer, -n.i);
    case Kind::Long:
      return WidenInteger(Kind::Long, -n.i);
    case Kind::Single:
      return Variant(-static_cast<float>(n.d));
    case Kind::Date:
      return Variant::Date(-n.d);
    case Kind::Currency:
      // The lowest 64-bit value has no positive counterpart, and negating it would be undefined
      // behaviour.
      if (n.cy == std::numeric_limits<std::int64_t>::min()) Overflow();
      return Variant::Currency(-n.cy);
    default:
      return Variant(-n.d);
  }
}

Variant Abs(const Variant& x) {
  Variant a = Operand(x);
  if (a.IsNull()) return a;
  const Num n = ToNum(a);
  switch (n.kind) {
    case Kind::Byte:
      // Returned as it is, which keeps the Byte type that WidenInteger with Integer would lose.
      return a;
    case Kind::Integer:
      return WidenInteger(Kind::Integer, n.i < 0 ? -n.i : n.i);
    case Kind::Long:
      return WidenInteger(Kind::Long, n.i < 0 ? -n.i : n.i);
    case Kind::Single:
      return Variant(std::fabs(static_cast<float>(n.d)));
    case Kind::Currency:
      if (n.cy == std::numeric_limits<std::int64_t>::min()) Overflow();
      return Variant::Currency(n.cy < 0 ? -n.cy : n.cy);
    default:
      // Dates, Doubles and text end here, so the absolute value of a Date is a plain Double.
      return Variant(std::fabs(n.d));
  }
}

Variant Concat(const Variant& x, const Variant& y) {
  const Variant a = Operand(x), b = Operand(y);
  // Null wins only when both sides are Null; a single Null is joined as empty text.
  if (a.IsNull() && b.IsNull()) return Variant::Null();
  return Variant((a.IsNull() ? std::string() : CStr(a)) + (b.IsNull() ? std::string() : CStr(b)));
}

// Gives Null when either side is Null, so callers must check for that before reading an order into
// the result.
CompareResult Compare(const Variant& x, const Variant& y, rt::CompareMethod method) {
  const Variant a = Operand(x), b = Operand(y);
  if (a.IsNull() || b.IsNull()) return CompareResult::Null;
  // Empty takes the type of the other side: empty text beside text, and 0 beside a number.
  const bool ta = a.IsString() || (a.IsEmpty() && b.IsString());
  const bool tb = b.IsString() || (b.IsEmpty() && a.IsString());
  if (ta && tb) {
    static const std::string empty;
    const int c =
        rt::StrComp(a.IsString() ? a.AsString() : empty, b.IsString() ? b.AsString() : empty, method);
    return c < 0 ? CompareResult::Less : c > 0 ? CompareResult::Greater : CompareResult::Equal;
  }
  // A number is less than any text.
  if (ta) return CompareResult::Greater;
  if (tb) return CompareResult::Less;
  const Num na = ToNum(a), nb = ToNum(b);
  // Two Currency values compare by their scaled integers, which is exact.
  if (na.kind == Kind::Currency && nb.kind == Kind::Currency)
    return na.cy < nb.cy   ? CompareResult::Less
           : na.cy > nb.cy ? CompareResult::Greater
                           : CompareResult::Equal;
  // Where long double is wider than double, this keeps large Currency amounts that differ in their
  // last digits from comparing equal after rounding.
  auto exact = [](const Num& n) -> long double {
    if (n.kind == Kind::Currency) return static_cast<long double>(n.cy) / 10000.0L;
    if (n.kind <= Kind::Long) return static_cast<long double>(n.i);
    return n.d;
  };
  const long double la = exact(na), lb = exact(nb);
  return la < lb ? CompareResult::Less : la > lb ? CompareResult::Greater : CompareResult::Equal;
}

namespace {
// Passes Null on as the result, so a comparison with Null is neither true nor false; pred sees
// only a real order.
template <class Pred>
Variant CompareOp(const Variant& a, const Variant& b, Pred pred) {
  const CompareResult r = Compare(a, b);
  if (r == CompareResult::Null) return Variant::Null();
  return Variant(pred(r));
}
}  // namespace

Variant Eq(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r == CompareResult::Equal; });
}
Variant Ne(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r != CompareResult::Equal; });
}
Variant Lt(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r == CompareResult::Less; });
}
Variant Le(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r != CompareResult::Greater; });
}
Variant Gt(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r == CompareResult::Greater; });
}
Variant Ge(const Variant& a, const Variant& b) {
  return CompareOp(a, b, [](CompareResult r) { return r != CompareResult::Less; });
}

// Null counts as false here, so both a condition and its Null-valued opposite fail.
bool IsTrue(const Variant& condition) { return !condition.IsNull() && CBool(condition); }

}  // namespace platform::automation
