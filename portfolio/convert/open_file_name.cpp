// The library's one-call Open dialog.
#include "open_file_name.h"

#include "common/file_open_save_dialog.h"
#include "hdvo/library.h"
#include "trace.h"

namespace hdvo {

// Runs the shared file-open dialog inside one traced step and reports whether a file was chosen;
// `chosen` starts false, so a step that fails gives False.
bool OPENFILENAME(const std::string& filter, std::string& fileName) {
  TracedProcedure frame(ErrHandler(), ModuleTrace("OPENFILENAME"));
  bool chosen = false;
  frame.Step([&] { chosen = common::OpenExistingFile("Hdvo4", filter, 1, true, fileName); });
  return frame.Result(chosen);
}

}  // namespace hdvo
