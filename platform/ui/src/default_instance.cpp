#include "platform/ui/default_instance.h"

#include <map>
#include <utility>

namespace platform::ui {

namespace {

std::map<std::type_index, automation::Ref<Form>>& Instances() {
  static std::map<std::type_index, automation::Ref<Form>> instances;
  return instances;
}

}  // namespace

namespace detail {

Form* FindDefaultInstance(std::type_index type) {
  auto& instances = Instances();
  auto it = instances.find(type);
  if (it == instances.end()) return nullptr;
  Form* form = it->second.get();
  if (form->WasUnloaded() && !form->IsBusy()) return nullptr;
  return form;
}

void SetDefaultInstance(std::type_index type, automation::Ref<Form> form) {
  // Swap first, release after: the old form's destructor may touch the registry's neighbours.
  automation::Ref<Form> old = std::move(Instances()[type]);
  Instances()[type] = std::move(form);
}

}  // namespace detail

void ReleaseDefaultInstances() {
  auto instances = std::move(Instances());
  Instances().clear();
}

}  // namespace platform::ui
