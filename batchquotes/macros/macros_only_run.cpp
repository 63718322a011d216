// The "RunOnlyMacros" walk over the ticker rows, as the progress window runs it.
#include "massivo/macros_only_run.h"

#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/windows.h"

namespace massivo {

void RunOnlyMacrosOfRows(CMassivo& owner, platform::host::Workbook& project,
                         platform::host::Worksheet& settings) {
  TheProgressWindow().RunRows("RunOnlyMacros", owner, project, settings);
}

}  // namespace massivo
