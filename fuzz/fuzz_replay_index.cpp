// The replay server's index file: any text either reads or is refused with a message naming
// its line, never anything else. Every reply read names a file inside the folder (never an
// absolute path nor one with ".."), carries that file's bytes, a target starting with "/", an
// upper-case method and a content type; reading the same index again gives the same replies.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "replay/replay.h"

namespace fs = std::filesystem;

namespace {

// The folder the index is read from, with a few reply files (and one outside it).
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path root = fs::path(fuzz::PrivateHome()) / "replay";
    fs::create_directories(root / "folder" / "sub");
    std::ofstream(root / "outside.txt") << "outside";
    std::ofstream(root / "folder" / "a.html") << "<html>a</html>";
    std::ofstream(root / "folder" / "sub" / "b.csv", std::ios::binary) << "1,2\r\n3,4\r\n";
    std::ofstream empty(root / "folder" / "empty.txt");
    return root / "folder";
  }();
  return folder;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = Folder();
  const std::string index(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder / "replies.txt", std::ios::binary | std::ios::trunc) << index;
  std::vector<replay::Reply> replies;
  try {
    replies = replay::ReadIndex(folder);
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    FUZZ_CHECK(message.find("replies.txt:") != std::string::npos, "a refusal names no line", "index", index,
               "message", message);
    return 0;
  }
  for (const replay::Reply& r : replies) {
    const fs::path file(r.file);
    FUZZ_CHECK(!file.is_absolute() && !file.has_root_directory(), "a reply file outside the folder", "file",
               r.file);
    for (const fs::path& part : file)
      FUZZ_CHECK(part != "..", "a reply file climbs out of the folder", "file", r.file);
    FUZZ_CHECK(r.body == Read(folder / file), "a reply's body is not its file", "file", r.file);
    FUZZ_CHECK(!r.target.empty() && r.target[0] == '/', "a target that is no path", "target", r.target);
    FUZZ_CHECK(!r.method.empty(), "a reply without a method", "index", index);
    for (const char c : r.method)
      FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "a method in lower case", "method", r.method);
    FUZZ_CHECK(!r.contentType.empty(), "a reply without a content type", "file", r.file);
  }
  const std::vector<replay::Reply> again = replay::ReadIndex(folder);
  FUZZ_CHECK(again.size() == replies.size(), "the same index read differently", "index", index);
  for (std::size_t i = 0; i < again.size(); ++i)
    FUZZ_CHECK(again[i].method == replies[i].method && again[i].target == replies[i].target &&
                   again[i].body == replies[i].body && again[i].basicAuth == replies[i].basicAuth,
               "the same index read differently", "index", index);
  return 0;
}
