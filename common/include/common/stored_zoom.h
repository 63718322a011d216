// The zoom an add-in's settings store for its windows.
#pragma once

#include <string>

namespace common {

// The stored "txtZoom" of the settings `application` / `section` when it is a number a window
// takes (10 to 400), else the default 80: a value edited in the registry, or a number a settings
// dialog let through, never stops the command that sets the zoom.
double StoredZoom(const std::string& application, const std::string& section);

}  // namespace common
