// The dispatch table's entries for the chart macros: the item's argument slots 1 to 9, by
// reference; the macro's text is not used.
#include "massivo/ctavex.h"
#include "massivo/macro_table.h"

namespace massivo {

void RunLineChart(Ctavex& runner, MacroSlots& s, const MacroEntry&) {
  runner.LineChart(s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
}

void RunStockChart(Ctavex& runner, MacroSlots& s, const MacroEntry&) {
  runner.StockChart(s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
}

}  // namespace massivo
