// The data macros' entries in the macro runner's dispatch table.
#include "data_macros.h"

namespace massivo {

void RunCopyData(Ctavex& runner, MacroSlots& slots, const MacroEntry&) {
  CopyData(runner, slots[1], slots[2], slots[3]);
}

void RunTickerHeader(Ctavex& runner, MacroSlots&, const MacroEntry&) { TickerHeader(runner); }

void RunCreateSummary(Ctavex& runner, MacroSlots&, const MacroEntry&) { CreateSummary(runner); }

void RunTransposeData(Ctavex& runner, MacroSlots& slots, const MacroEntry&) {
  if (slots[1].empty() && slots[2].empty() && slots[3].empty()) slots[1] = "Data";
  TransposeData(runner, slots[1], slots[2], slots[3]);
}

}  // namespace massivo
