// The settings file with hostile shapes: one key holding elements nested thousands of levels
// deep (100,000 levels make a 700 KB file), and one element with very many attributes. Loading
// from the file, parsing the text and rendering it back must stay linear in the file's size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cvdl/cxml_settings.h"

namespace {

// Each level adds seven bytes, three for the opening tag and four for the closing one, so 20,000
// levels add 140,000 bytes to a short fixed frame. All the tags open before the first one closes,
// which makes a single chain with no siblings; a depth of 0 leaves the key empty.
std::string Nested(std::size_t depth) {
  std::string text =
      "<?xml version=\"1.0\"?>\r\n<sections name=\"XML settings file\">"
      "<section name=\"s\"><key name=\"k\">";
  // The spare 64 bytes hold the 29 bytes that close the key, section and root, so the appends
  // below never reallocate.
  text.reserve(text.size() + depth * 7 + 64);
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  text += "</key></section></sections>\r\n";
  return text;
}

// The names are numbered because XML forbids the same attribute twice on one element: a count of 2
// gives a0 and a1, both holding "1".
std::string ManyAttributes(std::size_t count) {
  std::string text = "<sections name=\"XML settings file\"><section name=\"s\"";
  for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
  text += "/></sections>";
  return text;
}

// Owns a fresh directory with the one settings file in it and removes both when destroyed, so it
// must outlive every load from Path().
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/mbsettings-XXXXXX";
    // mkdtemp overwrites the six X's in place, so the buffer must be writable and holds the real
    // directory name afterwards.
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    path_ = dir_ + "/CVDL.Settings.xml";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the constructor returns.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

void BM_LoadNestedFile(benchmark::State& state) {
  const std::string text = Nested(static_cast<std::size_t>(state.range(0)));
  TempFile file(text);
  for (auto _ : state) {
    // A new object on each pass keeps one load from building on the last; its construction and
    // destruction are part of the measured time.
    cvdl::CXMLSettings settings;
    settings.FileName(file.Path());
    settings.LoadFile();
    benchmark::DoNotOptimize(settings.Loaded());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadNestedFile)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RenderNested(benchmark::State& state) {
  const std::string text = Nested(static_cast<std::size_t>(state.range(0)));
  cvdl::CXMLSettings settings;
  // Parsed once, ahead of the loop, so that only the rendering is timed.
  settings.XMLString(text);
  std::size_t rendered = 0;
  for (auto _ : state) {
    const std::string out = settings.XMLString();
    rendered = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rendered_bytes"] = static_cast<double>(rendered);
}
BENCHMARK(BM_RenderNested)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LoadManyAttributes(benchmark::State& state) {
  const std::string text = ManyAttributes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    cvdl::CXMLSettings settings;
    settings.XMLString(text);
    benchmark::DoNotOptimize(settings.Loaded());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadManyAttributes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
