// The library's one-call Open dialog.
#include "open_file_name.h"

#include "common/file_open_save_dialog.h"
#include "hdvo/library.h"
#include "platform/ui/file_dialog.h"
#include "trace.h"

namespace hdvo {

namespace pu = platform::ui;

bool OPENFILENAME(const std::string& filter, std::string& fileName) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("OPENFILENAME"));
  bool chosen = false;
  frame.Step([&] {
    common::CFileOpenSaveDialog dialog("Hdvo4");
    dialog.CenterDialog(true);
    dialog.CenterOnOwner(true);
    dialog.Init(filter, 1, "", "", "", 0,
                static_cast<std::int32_t>(pu::OFN_EXPLORER | pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY));
    dialog.MaxFileSize(255);
    if (dialog.Show(0)) {
      fileName = dialog.GetNextFileName(1);
      chosen = true;
    }
  });
  return frame.Result(chosen);
}

}  // namespace hdvo
