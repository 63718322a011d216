// The export folder argument of the macro "exportdata": any text is taken apart without a fault
// into a drive and the folders made in turn, each ending with "\" and each the next one's start;
// and when the drive is a letter, every folder lies within that drive's root folder, whatever
// ".." or "/" the text holds.
#include <cstdint>
#include <string>
#include <string_view>

#include "export_data.h"
#include "fuzz_support.h"
#include "platform/system/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string without_colons(input);
  std::erase(without_colons, ':');
  std::size_t pieces = 1;
  for (char c : without_colons) pieces += c == '\\';

  const massivo::ExportFolderPlan plan = massivo::PlanExportFolder(input);
  FUZZ_CHECK(plan.folders.size() == pieces, "one folder per piece", "input", input);
  FUZZ_CHECK(plan.drive.find_first_of(":\\") == std::string::npos, "the drive is one piece", "drive",
             plan.drive);
  for (std::size_t i = 0; i < plan.folders.size(); ++i) {
    const std::string& folder = plan.folders[i];
    FUZZ_CHECK(!folder.empty() && folder.back() == '\\', "a folder ends with a backslash", "folder", folder);
    if (i > 0)
      FUZZ_CHECK(folder.starts_with(plan.folders[i - 1]), "folders grow piece by piece", "folder", folder);
  }

  const bool letter = plan.drive.size() == 1 && ((plan.drive[0] >= 'A' && plan.drive[0] <= 'Z') ||
                                                 (plan.drive[0] >= 'a' && plan.drive[0] <= 'z'));
  if (!letter) return 0;
  const std::string root = platform::system::DriveRoot(plan.drive[0]);
  for (const std::string& folder : plan.folders) {
    if (folder.find('\0') != std::string::npos) continue;
    const std::string mapped = platform::system::MapPath(folder);
    FUZZ_CHECK(mapped == root || (mapped.starts_with(root) && mapped[root.size()] == '/'),
               "a folder stays on its drive", "folder", folder, "mapped", mapped);
    FUZZ_CHECK(massivo::InsideDrive(folder, plan.drive[0]), "a folder is inside its drive", "folder", folder);
  }
  return 0;
}
