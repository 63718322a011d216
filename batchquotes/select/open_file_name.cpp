// The add-in's one-call Open dialog for a single existing file.
#include <string>

#include "common/file_open_save_dialog.h"
#include "common/traced_procedure.h"
#include "massivo/library.h"
#include "massivo/modules.h"

namespace massivo {

bool OPENFILENAME(const std::string& filter, std::string& fileName) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleFunctions.OPENFILENAME");
  bool chosen = false;
  // Filter 3 as the add-in has always opened it, whatever the filter holds.
  frame.Step([&] { chosen = common::OpenExistingFile("Massivo", filter, 3, false, fileName); });
  return frame.Result(chosen);
}

}  // namespace massivo
