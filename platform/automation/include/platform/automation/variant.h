// The automation Variant: a value of any automation type. Arrays are copied with the Variant,
// objects are shared, strings are owned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/automation/object.h"

namespace platform::automation {

class SafeArray;

// Type codes as automation numbers them (the `VarType` function); an array reports
// `Array` plus its element type.
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,  // 16-bit
  Long = 3,     // 32-bit
  Single = 4,
  Double = 5,
  Currency = 6,  // 64-bit scaled by 10,000
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,  // element type of a Variant array only
  Byte = 17,
  Array = 0x2000,
};

// Worksheet error values (`CVErr`).
enum class CellError : std::int32_t {
  Null = 2000,
  Div0 = 2007,
  Value = 2015,
  Ref = 2023,
  Name = 2029,
  Num = 2036,
  NA = 2042,
};

// The code of the error value that marks an optional argument the caller left out.
inline constexpr std::int32_t MissingArgumentCode = static_cast<std::int32_t>(0x80020004u);

class Variant {
 public:
  Variant() noexcept : type_(VarType::Empty) { bits_.i64 = 0; }
  Variant(std::int16_t v) noexcept : type_(VarType::Integer) {
    bits_.i64 = 0;
    bits_.i2 = v;
  }
  Variant(std::int32_t v) noexcept : type_(VarType::Long) {
    bits_.i64 = 0;
    bits_.i4 = v;
  }
  Variant(float v) noexcept : type_(VarType::Single) {
    bits_.i64 = 0;
    bits_.r4 = v;
  }
  Variant(double v) noexcept : type_(VarType::Double) { bits_.r8 = v; }
  Variant(bool v) noexcept : type_(VarType::Boolean) {
    bits_.i64 = 0;
    bits_.b = v;
  }
  Variant(std::uint8_t v) noexcept : type_(VarType::Byte) {
    bits_.i64 = 0;
    bits_.ui1 = v;
  }
  Variant(const char* v);
  Variant(std::string_view v);
  Variant(std::string v);
  Variant(SafeArray array);
  template <class T>
  Variant(const Ref<T>& object) noexcept : Variant(static_cast<Object*>(object.get()), ObjectTag{}) {}

  static Variant Null() noexcept { return Variant(VarType::Null, 0); }
  static Variant Currency(std::int64_t scaled) noexcept;  // the amount × 10,000
  static Variant Date(double date) noexcept;
  static Variant ErrorValue(std::int32_t code) noexcept;  // CVErr(code)
  static Variant ErrorValue(CellError e) noexcept { return ErrorValue(static_cast<std::int32_t>(e)); }
  static Variant Missing() noexcept { return ErrorValue(MissingArgumentCode); }
  static Variant Nothing() noexcept { return Variant(static_cast<Object*>(nullptr), ObjectTag{}); }
  static Variant FromObject(Object* object) noexcept { return Variant(object, ObjectTag{}); }

  Variant(const Variant& o) : type_(o.type_), heap_(o.heap_), bits_(o.bits_) {
    if (heap_) CopyHeap(o);
  }
  Variant(Variant&& o) noexcept : type_(o.type_), heap_(o.heap_), bits_(o.bits_) {
    o.type_ = VarType::Empty;
    o.heap_ = false;
  }
  Variant& operator=(const Variant& o) {
    if (!heap_ && !o.heap_) {
      type_ = o.type_;
      bits_ = o.bits_;
      return *this;
    }
    return AssignSlow(o);
  }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      if (heap_) FreeHeap();
      type_ = o.type_;
      heap_ = o.heap_;
      bits_ = o.bits_;
      o.type_ = VarType::Empty;
      o.heap_ = false;
    }
    return *this;
  }
  // Stores a Double in place: the result slot of element arithmetic.
  void SetDouble(double v) noexcept {
    if (heap_) FreeHeap();
    type_ = VarType::Double;
    heap_ = false;
    bits_.r8 = v;
  }
  ~Variant() {
    if (heap_) FreeHeap();
  }

  // The type code; for arrays `Array` + element type.
  std::uint16_t TypeCode() const noexcept;
  VarType Type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsArray() const noexcept { return type_ == VarType::Array; }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsNothing() const noexcept { return type_ == VarType::Object && bits_.obj == nullptr; }
  bool IsString() const noexcept { return type_ == VarType::String; }
  bool IsError() const noexcept { return type_ == VarType::Error; }
  bool IsMissing() const noexcept { return IsError() && bits_.i4 == MissingArgumentCode; }
  // Integer, Long, Single, Double, Currency, Date, Boolean or Byte.
  bool IsNumber() const noexcept;

  // Direct access to the stored value; the type must match (checked in debug builds).
  std::int16_t AsInteger() const noexcept { return bits_.i2; }
  std::int32_t AsLong() const noexcept { return bits_.i4; }
  float AsSingle() const noexcept { return bits_.r4; }
  double AsDouble() const noexcept { return bits_.r8; }
  double AsDate() const noexcept { return bits_.r8; }
  std::int64_t AsCurrency() const noexcept { return bits_.i64; }
  bool AsBoolean() const noexcept { return bits_.b; }
  std::uint8_t AsByte() const noexcept { return bits_.ui1; }
  std::int32_t AsErrorCode() const noexcept { return bits_.i4; }
  const std::string& AsString() const noexcept { return *bits_.str; }
  std::string& AsString() noexcept { return *bits_.str; }
  Object* AsObject() const noexcept { return bits_.obj; }

  // The array held, by reference; error 13 when the Variant holds no array.
  SafeArray& Array();
  const SafeArray& Array() const;

  void Clear() noexcept { *this = Variant(); }
  void swap(Variant& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(heap_, o.heap_);
    std::swap(bits_, o.bits_);
  }

 private:
  friend struct VariantBulkAccess;  // the bulk moves of variant_bulk.h
  struct ObjectTag {};
  Variant(VarType t, std::int64_t bits) noexcept : type_(t) { bits_.i64 = bits; }
  Variant(Object* object, ObjectTag) noexcept;

  void CopyHeap(const Variant& o);
  Variant& AssignSlow(const Variant& o);
  void FreeHeap() noexcept;

  VarType type_;
  bool heap_ = false;  // owns a string or an array, or holds a reference to an object
  union Bits {
    std::int16_t i2;
    std::int32_t i4;
    float r4;
    double r8;
    std::int64_t i64;
    bool b;
    std::uint8_t ui1;
    std::string* str;
    SafeArray* arr;
    Object* obj;
  } bits_;
};

// The VB name of a Variant's type ("Double", "String", "Variant()", the class's name ...).
std::string TypeName(const Variant& v);

}  // namespace platform::automation
