#include "platform/ui/html_help.h"

#include <filesystem>
#include <string>

#include "platform/system/paths.h"
#include "platform/system/shell.h"
#include "platform/ui/modal_driver.h"

namespace platform::ui {

std::intptr_t HtmlHelp(std::intptr_t /*caller*/, std::string_view file, unsigned command,
                       std::string_view data) {
  if (command != HH_DISPLAY_TOPIC) return 0;
  // "Help.chm::/Topic.htm" carries its topic in the file name.
  std::string_view topic = data;
  const std::size_t marker = file.find("::");
  if (marker != std::string_view::npos) {
    if (topic.empty()) topic = file.substr(marker + 2);
    file = file.substr(0, marker);
  }
  if (!topic.empty() && topic.front() == '/') topic.remove_prefix(1);
  CurrentModalDriver().ShowHelp(file, topic);
  // The file goes to the opener as a document, so a help path that names a program never
  // starts it.
  const std::string path = platform::system::MapPath(file);
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return 0;
  platform::system::LaunchRequest request;
  request.argv = {std::string(platform::system::kOpener), path};
  request.searchPath = true;
  if (platform::system::CurrentLauncher().Launch(request).error != 0) return 0;
  return 0x4848;  // one viewer window for every help file
}

}  // namespace platform::ui
