// The dispatch table of the macro runner: one entry per built-in macro name.
#include "massivo/macro_table.h"

#include <algorithm>
#include <vector>

#include "../export/data_macros.h"
#include "../export/export_data.h"
#include "massivo/indicator_members.h"

namespace massivo {

namespace {

// Finds a macro's handler by name in one sorted table. The table is built on the first request and
// then kept unchanged, so pointers into it stay valid. Fixed entries name their own handler, while
// the indicators share one that reads its record through the entry's pointer.
void RunNothing(Ctavex&, MacroSlots&, const MacroEntry&) {}

void RunIndicatorEntry(Ctavex& runner, MacroSlots& slots, const MacroEntry& entry) {
  RunIndicator(runner, slots, *entry.indicator);
}

std::vector<MacroEntry> MakeTable() {
  std::vector<MacroEntry> table = {
      {"nomacro", RunNothing},
      {"linechart", RunLineChart},
      {"stockchart", RunStockChart},
      {"exportdata", RunExportData},
      {"copydata", RunCopyData},
      {"tickerheader", RunTickerHeader},
      {"createsummary", RunCreateSummary},
      {"transposedata", RunTransposeData},
  };
  // The entry keeps the member's address, so IndicatorMembers() must refer to storage that
  // outlives the table.
  for (const IndicatorMember& member : IndicatorMembers())
    table.push_back({member.macro, RunIndicatorEntry, &member});
  std::sort(table.begin(), table.end(),
            [](const MacroEntry& a, const MacroEntry& b) { return a.name < b.name; });
  return table;
}

const std::vector<MacroEntry>& Table() {
  static const std::vector<MacroEntry> table = MakeTable();
  return table;
}

}  // namespace

std::span<const MacroEntry> BuiltInMacros() { return Table(); }

// The match is exact, so the caller lowers the name first. The search relies on the sort in
// MakeTable and may stop at a later name, hence the equality test.
const MacroEntry* FindBuiltInMacro(std::string_view lowerName) {
  const auto& table = Table();
  auto it = std::lower_bound(table.begin(), table.end(), lowerName,
                             [](const MacroEntry& e, std::string_view name) { return e.name < name; });
  return it != table.end() && it->name == lowerName ? &*it : nullptr;
}

}  // namespace massivo
