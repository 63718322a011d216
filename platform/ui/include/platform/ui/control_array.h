// Control arrays: controls of one kind sharing a name and told apart by an index.
//
//   ControlArray<CommandButton> cmdColor{*this, "cmdColor"};
//   // in the form's constructor: the design-time elements and the array's handlers
//   cmdColor.Add(0); cmdColor.Add(1);
//   cmdColor.Handle(&CommandButton::Click, [this](int index) { cmdColor_Click(index); });
//
// `Handle` wires a handler to every element, including elements loaded later. `Load(index)`
// (the `Load` statement for an element) creates a new element at run time with the properties
// of the lowest element, invisible; such elements go when the form unloads.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/errors.h"
#include "platform/ui/form.h"

namespace platform::ui {

class ControlArrayBase {
 public:
  ControlArrayBase(Form& form, std::string name);
  virtual ~ControlArrayBase();
  ControlArrayBase(const ControlArrayBase&) = delete;
  ControlArrayBase& operator=(const ControlArrayBase&) = delete;

  const std::string& Name() const noexcept { return name_; }

 protected:
  friend class Form;
  // Drops the elements loaded at run time (the form is unloading).
  virtual void UnloadRuntimeElements() = 0;
  // Loads the form when it is not loaded (see form.h).
  void TouchForm() const;
  // Copies the lowest element's properties into a new one (visible off, tab index next).
  static void CopyElement(Control& to, const Control& from);
  [[noreturn]] void RaiseMissing(int index) const;
  [[noreturn]] static void RaiseBadIndex();
  [[noreturn]] static void RaiseAlreadyLoaded();
  [[noreturn]] static void RaiseDesignElement();

  Form& form_;
  std::string name_;
};

template <class T>
class ControlArray : public ControlArrayBase {
 public:
  ControlArray(Form& form, std::string name) : ControlArrayBase(form, std::move(name)) {}

  // A design-time element; call it in the form's constructor. Raises 360 for an index in use.
  T& Add(int index) { return Create(index, true); }

  // The `Load` statement: a run-time element at `index`. Raises 360 for an index in use and 5
  // for a negative index or an array without elements.
  T& Load(int index) {
    TouchForm();
    if (elements_.empty()) RaiseBadIndex();
    const T& lowest = *elements_.begin()->second.control;
    T& element = Create(index, false);
    CopyElement(element, lowest);
    return element;
  }

  // The `Unload` statement for an element: 340 when it does not exist, 362 for a design-time
  // element.
  void Unload(int index) {
    auto it = elements_.find(index);
    if (it == elements_.end()) RaiseMissing(index);
    if (it->second.design) RaiseDesignElement();
    elements_.erase(it);
  }

  // The element at `index`; 340 when there is none.
  T& operator()(int index) const {
    TouchForm();
    auto it = elements_.find(index);
    if (it == elements_.end()) RaiseMissing(index);
    return *it->second.control;
  }
  T& operator[](int index) const { return (*this)(index); }

  bool Exists(int index) const { return elements_.count(index) != 0; }
  int Count() const noexcept { return static_cast<int>(elements_.size()); }
  // The lowest and highest index; 340 for an array without elements.
  int LBound() const {
    if (elements_.empty()) RaiseMissing(0);
    return elements_.begin()->first;
  }
  int UBound() const {
    if (elements_.empty()) RaiseMissing(0);
    return elements_.rbegin()->first;
  }
  // The indexes in use, ascending.
  std::vector<int> Indexes() const {
    std::vector<int> out;
    out.reserve(elements_.size());
    for (const auto& [index, element] : elements_) out.push_back(index);
    return out;
  }

  // Wires `handler` to the event `event` of every element, present and future.
  template <class E, class F>
  void Handle(E T::*event, F handler) {
    std::function<void(T&)> wire = [event, handler](T& element) { (element.*event) = handler; };
    for (auto& [index, element] : elements_) wire(*element.control);
    wiring_.push_back(std::move(wire));
  }

 protected:
  void UnloadRuntimeElements() override {
    for (auto it = elements_.begin(); it != elements_.end();) {
      it = it->second.design ? std::next(it) : elements_.erase(it);
    }
  }

 private:
  struct Element {
    std::unique_ptr<T> control;
    bool design = false;
  };

  T& Create(int index, bool design) {
    if (index < 0) RaiseBadIndex();
    if (elements_.count(index) != 0) RaiseAlreadyLoaded();
    auto control = std::make_unique<T>(form_, name_, index);
    for (const auto& wire : wiring_) wire(*control);
    T& ref = *control;
    elements_.emplace(index, Element{std::move(control), design});
    return ref;
  }

  std::map<int, Element> elements_;
  std::vector<std::function<void(T&)>> wiring_;
};

}  // namespace platform::ui
