// The built-in macros a macro list can name: one entry per lower-case macro name. An entry's
// procedure receives the item's argument slots (texts, by reference; it may overwrite them).
#pragma once

#include <span>
#include <string_view>

#include "massivo/ctavex.h"

namespace massivo {

struct IndicatorMember;

struct MacroEntry {
  std::string_view name;  // lower case
  void (*run)(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry);
  const IndicatorMember* indicator = nullptr;  // the constants of an indicator macro
};

// Every built-in macro.
std::span<const MacroEntry> BuiltInMacros();
// The entry of a lower-case name; nullptr for a name that is none.
const MacroEntry* FindBuiltInMacro(std::string_view lowerName);

}  // namespace massivo
