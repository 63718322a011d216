// The portfolio library's one-call Open dialog for a single existing file.
#pragma once

#include <string>

namespace hdvo {

// Shows the Open dialog with `filter` ("description|pattern|..."), its first pair selected:
// Explorer style, centred on its owner, the file must exist, no read-only box, 255 characters
// of path. True with the chosen full path in `fileName`; False, `fileName` unchanged, on
// Cancel. Its errors name "Hdvo4". Traced.
bool OPENFILENAME(const std::string& filter, std::string& fileName);

}  // namespace hdvo
