// The "RunOnlyMacros" run over the ticker table: for every ticker row, its data sheet made
// active, its macro list run and its status written. The progress window calls it once the
// table has passed its check.
#pragma once

#include "platform/host/fwd.h"

namespace massivo {

class CMassivo;

// A row's data sheet that does not exist is added (empty); a row without one stops the run
// (message 5 with its name). The run also stops when the user
// chose to stop after a failed list ("StopProcess": that row's status is not written). The
// host's screen updating is as it was afterwards.
void RunOnlyMacrosOfRows(CMassivo& owner, platform::host::Workbook& project,
                         platform::host::Worksheet& settings);

}  // namespace massivo
