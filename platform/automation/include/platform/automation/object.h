// Reference-counted automation objects. Variants share objects: copying a Variant that holds
// an object adds a reference, it never copies the object.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/automation/error.h"

namespace platform::automation {

class ClassInfo;

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  void AddRef() noexcept { ++refs_; }
  void Release() noexcept {
    if (--refs_ == 0) delete this;
  }
  std::int32_t RefCount() const noexcept { return refs_; }

  // The member table through which the object is called by name or DISPID; nullptr for an
  // object that offers no late-bound calls.
  virtual const ClassInfo* GetClassInfo() const { return nullptr; }

 private:
  std::int32_t refs_ = 0;
};

// An owning reference to an automation object (intrusive reference count).
template <class T>
class Ref {
 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) noexcept : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.get())) {}
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const noexcept { return p_; }
  // A member called through no object is run-time error 91, as in the automation languages,
  // which the caller's error trap reports: a step that left a reference unset after an ignored
  // error must not crash the steps after it.
  T* operator->() const {
    if (!p_) [[unlikely]]
      RaiseError(errnum::ObjectNotSet);
    return p_;
  }
  T& operator*() const {
    if (!p_) [[unlikely]]
      RaiseError(errnum::ObjectNotSet);
    return *p_;
  }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform::automation
