// Registration of the download library's public classes ("cvdl.<class>") with a class
// registry, so that automation clients can create them and call them by name.
#pragma once

#include "platform/automation/class_registry.h"

namespace cvdl {

void RegisterClasses(
    platform::automation::ClassRegistry& registry = platform::automation::ClassRegistry::Instance());

// The download object model's classes (data, sources, sessions); part of `RegisterClasses`.
void RegisterModelClasses(platform::automation::ClassRegistry& registry);

}  // namespace cvdl
