// The add-in's one-call Open dialog for a single existing file.
#include <string>

#include "common/file_open_save_dialog.h"
#include "common/traced_procedure.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/ui/file_dialog.h"

namespace massivo {

namespace pu = platform::ui;

bool OPENFILENAME(const std::string& filter, std::string& fileName) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.ModuleFunctions.OPENFILENAME");
  bool chosen = false;
  frame.Step([&] {
    common::CFileOpenSaveDialog dialog("Massivo");
    dialog.CenterDialog(true);
    // Filter 3 as the add-in has always opened it, whatever the filter holds.
    dialog.Init(filter, 3, "", "", "", 0,
                static_cast<std::int32_t>(pu::OFN_EXPLORER | pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY));
    dialog.MaxFileSize(255);
    if (dialog.Show(0)) {
      fileName = dialog.GetNextFileName(1);
      chosen = true;
    }
  });
  return frame.Result(chosen);
}

}  // namespace massivo
