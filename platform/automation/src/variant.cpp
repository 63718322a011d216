/*
 * Implements the parts of Variant that own storage, check the type or name it. Text and arrays sit
 * in allocations of their own, one per Variant, while objects are shared by reference count. type_
 * says which member of bits_ is valid and heap_ whether there is something to release, so the two
 * must change together. CopyHeap and FreeHeap both branch on type_, so a new owning type needs a
 * case in each.
 */
#include "platform/automation/variant.h"

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace platform::automation {

Variant::Variant(const char* v) : Variant(std::string(v)) {}
Variant::Variant(std::string_view v) : Variant(std::string(v)) {}
Variant::Variant(std::string v) : type_(VarType::String), heap_(true) {
  bits_.str = new std::string(std::move(v));
}
Variant::Variant(SafeArray array) : type_(VarType::Array), heap_(true) {
  bits_.arr = new SafeArray(std::move(array));
}

// Nothing is type Object with a null pointer and heap_ not set here, since CopyHeap and FreeHeap
// call through bits_.obj without a null check.
Variant::Variant(Object* object, ObjectTag) noexcept : type_(VarType::Object) {
  bits_.i64 = 0;
  bits_.obj = object;
  if (object) {
    object->AddRef();
    heap_ = true;
  }
}

Variant Variant::Currency(std::int64_t scaled) noexcept { return Variant(VarType::Currency, scaled); }

// Built as a Double and retagged, because both types keep their value in the same floating-point
// member.
Variant Variant::Date(double date) noexcept {
  Variant v(date);
  v.type_ = VarType::Date;
  return v;
}

Variant Variant::ErrorValue(std::int32_t code) noexcept {
  Variant v(code);
  v.type_ = VarType::Error;
  return v;
}

// The copy is made before anything changes, so a failed allocation leaves the target intact; the
// old value goes when copy leaves scope.
Variant& Variant::AssignSlow(const Variant& o) {
  if (this != &o) {
    Variant copy(o);
    swap(copy);
  }
  return *this;
}

// Expects type_ to be set already and, for an object, bits_.obj too, since that case only adds a
// reference.
void Variant::CopyHeap(const Variant& o) {
  switch (type_) {
    case VarType::String:
      bits_.str = new std::string(*o.bits_.str);
      break;
    case VarType::Array:
      bits_.arr = new SafeArray(*o.bits_.arr);
      break;
    case VarType::Object:
      bits_.obj->AddRef();
      break;
    default:
      break;
  }
}

// Leaves type_ and bits_ as they were, so the caller must overwrite them or end the Variant's
// life.
void Variant::FreeHeap() noexcept {
  switch (type_) {
    case VarType::String:
      delete bits_.str;
      break;
    case VarType::Array:
      delete bits_.arr;
      break;
    case VarType::Object:
      bits_.obj->Release();
      break;
    default:
      break;
  }
}

std::uint16_t Variant::TypeCode() const noexcept {
  if (type_ == VarType::Array)
    return static_cast<std::uint16_t>(VarType::Array) | static_cast<std::uint16_t>(bits_.arr->ElementType());
  return static_cast<std::uint16_t>(type_);
}

// Goes by the type alone: Date and Boolean count, while Empty and text such as "12" do not.
bool Variant::IsNumber() const noexcept {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

SafeArray& Variant::Array() {
  if (type_ != VarType::Array) RaiseError(errnum::TypeMismatch);
  return *bits_.arr;
}

const SafeArray& Variant::Array() const {
  if (type_ != VarType::Array) RaiseError(errnum::TypeMismatch);
  return *bits_.arr;
}

static const char* ScalarTypeName(VarType t) {
  switch (t) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Integer:
      return "Integer";
    case VarType::Long:
      return "Long";
    case VarType::Single:
      return "Single";
    case VarType::Double:
      return "Double";
    case VarType::Currency:
      return "Currency";
    case VarType::Date:
      return "Date";
    case VarType::String:
      return "String";
    case VarType::Object:
      return "Object";
    case VarType::Error:
      return "Error";
    case VarType::Boolean:
      return "Boolean";
    case VarType::Variant:
      return "Variant";
    case VarType::Byte:
      return "Byte";
    default:
      return "Unknown";
  }
}

// An array is named after its element type, so an array of Doubles gives "Double()".
std::string TypeName(const Variant& v) {
  if (v.IsArray()) return std::string(ScalarTypeName(v.Array().ElementType())) + "()";
  if (v.IsObject()) {
    if (v.IsNothing()) return "Nothing";
    const ClassInfo* info = v.AsObject()->GetClassInfo();
    return info ? info->Name() : "Object";
  }
  return ScalarTypeName(v.Type());
}

}  // namespace platform::automation
